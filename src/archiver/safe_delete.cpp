// Delete and Add, all or nothing: the archiver works on a copy of the
// archive in a private folder beside it, and the copy takes the archive's
// place, by rename, only when vm's own reader lists it as the archive less
// exactly the entries asked for (or with exactly the files added).  Whatever
// else the archiver leaves (backups, temporary files) goes with the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/kinds.h"
#include "archiver/arc_manager.h"
#include "archiver/copy_file.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/delete_check.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/stop_signals.h"

namespace {
constexpr size_t copy_step = 64 << 20;

// Up to one step of the copy: the kernel copies within itself where it can,
// else a buffer at a time.  The bytes copied, 0 at the end, -1 on failure.
ssize_t copy_some(int in, int out, std::vector<char>& buffer, bool& in_kernel) {
    if (in_kernel) {
        ssize_t n;
        do n = copy_file_range(in, nullptr, out, nullptr, copy_step, 0);
        while (n < 0 && errno == EINTR);
        if (n >= 0 || !(errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) return n;
        in_kernel = false;
    }
    buffer.resize(1 << 16);
    size_t done = 0;
    while (done < copy_step) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        if (!write_all(out, buffer.data(), static_cast<size_t>(n))) return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool copy_bytes(const std::string& from, const std::string& to, const std::function<bool()>& keep_going,
                struct stat& copied) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    if (fstat(in, &copied) != 0) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool good = out >= 0, in_kernel = true;
    std::vector<char> buffer;
    for (bool first = true; good; first = false) {
        if (!first && keep_going && !keep_going()) {
            good = false;
            errno = ECANCELED;
            break;
        }
        ssize_t n = copy_some(in, out, buffer, in_kernel);
        if (n <= 0) {
            good = n == 0;
            break;
        }
    }
    int saved = errno;
    if (out >= 0 && close(out) != 0 && good) good = false, saved = errno;
    close(in);
    errno = saved;
    return good;
}

namespace {
// Gives the copy the archive's mode (and, for root, its owner), flushes it
// and renames it over the archive.
bool put_in_place(const std::string& copy, const std::string& archive, const struct stat& was) {
    int fd = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool good = geteuid() != 0 || fchown(fd, was.st_uid, was.st_gid) == 0;
    good = good && fchmod(fd, was.st_mode & 07777) == 0 && fsync(fd) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    return good && rename(copy.c_str(), archive.c_str()) == 0;
}

// The archive is the file that was copied, as it was: nothing wrote to it,
// replaced or renamed it meanwhile.
bool unchanged_since(const std::string& archive, const struct stat& copied) {
    struct stat now {};
    return stat(archive.c_str(), &now) == 0 && now.st_dev == copied.st_dev && now.st_ino == copied.st_ino &&
           now.st_size == copied.st_size && now.st_mtim.tv_sec == copied.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == copied.st_mtim.tv_nsec && now.st_ctim.tv_sec == copied.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == copied.st_ctim.tv_nsec;
}

constexpr char changed_meanwhile[] = "the archive changed meanwhile (while the archiver worked on a copy of it)";

// The file's first `count` bytes; fewer when it is shorter.
std::string first_bytes(const std::string& path, uint64_t count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? pread(fd, bytes.data(), bytes.size(), 0) : -1;
    if (fd >= 0) close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Puts `program` before the copy's bytes, in the copy's place.
bool put_before(const std::string& program, const std::string& copy) {
    std::string joined = copy + ".program";
    int out = open(joined.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int in = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    bool good = out >= 0 && in >= 0 && write_all(out, program.data(), program.size());
    std::vector<char> buffer;
    bool in_kernel = true;
    for (ssize_t n = 1; good && n > 0;) {
        n = copy_some(in, out, buffer, in_kernel);
        good = n >= 0;
    }
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0) good = false;
    return good && rename(joined.c_str(), copy.c_str()) == 0;
}

// A self-extracting archive (or one behind a script) keeps the bytes before
// the archive through a delete: arj and jlha write the archive without them,
// and they are put back; a zip cannot have them put back (its offsets count
// from the file's start), and zip keeps them itself.  Empty when the copy
// has them as the archive had; otherwise why it is not put in its place.
// `length` and `kind` are the archive's, as it was read.
std::string keep_program(const std::string& archive, const std::string& copy, uint64_t length, int32_t kind) {
    if (length == 0) return std::string();
    std::string program = first_bytes(archive, length);
    ArcBrowser after(copy.c_str());
    if (after.valid() && after.archive_start == length && first_bytes(copy, length) == program) return std::string();
    bool scanned_for = kind == kind_lzh || kind == kind_arj;
    if (after.valid() && after.archive_start == 0 && scanned_for && put_before(program, copy)) {
        ArcBrowser restored(copy.c_str());
        if (restored.valid() && restored.archive_start == length) return std::string();
    }
    return "the archiver dropped the program before the archive (it is self-extracting), and it cannot be put back";
}

std::string because(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

// Asked to stop before the archive is replaced: it stays as it was.
bool stopped_by_signal(const char* what, std::string& trouble) {
    if (!command_should_end()) return false;
    trouble = std::string("the ") + what + " was cancelled before the archive was replaced";
    return true;
}

// Removed, with all it holds, however the delete ends.
struct FolderOnLoan {
    std::string path;
    ~FolderOnLoan() { remove_private_folder(path); }
};
}  // namespace

int ArcManager::delete_entry(const char* name, int64_t ordinal, const Progress& progress) {
    return delete_entries({DeleteTarget{name, ordinal}}, progress);
}

int ArcManager::delete_entries(const std::vector<DeleteTarget>& targets, const Progress& progress) {
    trouble.clear();
    passed_over.clear();
    cancelled = false;
    in.close();
    bool deleted = command_available(kw_delete) && delete_on_copy(targets, progress);
    if (!deleted) trouble += "; nothing was changed";
    in.open(arc_name.c_str());
    detect();
    return deleted ? 1 : 0;
}

bool ArcManager::delete_on_copy(const std::vector<DeleteTarget>& asked, const Progress& progress) {
    // Each name once: entries of one name go in one removal.  Names that no
    // form reaches stay in the archive, and the rest are still deleted.
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::vector<DeleteTarget> targets;
    for (const DeleteTarget& t : asked) {
        if (!archiver_form(t.name, kw_delete)) {
            if (passed_over.empty()) passed_over = quoted(t.name) + " was kept: " + unreachable_why();
            continue;
        }
        targets.push_back(t);
        if (seen.insert(t.name).second) names.push_back(t.name);
    }
    if (targets.empty()) {
        trouble = passed_over;
        passed_over.clear();
        return false;
    }
    ChangeOnCopy change;
    change.what = "delete";
    change.all = static_cast<int64_t>(targets.size());
    change.first = targets.empty() ? std::string() : targets.front().name;
    // The archiver runs inside the folder, where it keeps its temporary
    // files and where zip looks for files of the names given.
    change.prepare = [](const std::string& folder) { return folder; };
    change.run = [&](const std::string& copy) { run_command_over(kw_delete, copy.c_str(), names, progress); };
    change.check = [&](const std::string& archive, const std::string& copy, const std::function<bool()>& keep_going) {
        return check_after_delete(archive, copy, targets, keep_going);
    };
    change.emptied = [&](const std::string& archive, const struct stat& copied) {
        // The archiver removed an archive it had emptied, as arj does.
        if (!holds_only(archive, targets)) {
            trouble = "the archiver would have removed the whole archive";
            return false;
        }
        if (archive_start > 0) {
            trouble = "the archiver would have removed the whole file, the program before the archive with it";
            return false;
        }
        if (!unchanged_since(archive, copied)) {
            trouble = changed_meanwhile;
            return false;
        }
        if (unlink(archive.c_str()) != 0) {
            trouble = because("the emptied archive cannot be removed");
            return false;
        }
        return true;
    };
    delete_repacks_encrypted = repacks_encrypted_block(targets);
    bool changed = change_on_copy(change, progress);
    delete_repacks_encrypted = false;
    return changed;
}

bool ArcManager::repacks_encrypted_block(const std::vector<DeleteTarget>& targets) const {
    const DirectoryListing* directory = whole_directory();
    if (!directory || PasswordForms[kind].way != PasswordForm::Way::Stdin) return false;
    // The archiver removes every entry of a name given.
    std::set<std::string_view> names;
    std::vector<bool> going(directory->size());
    for (const DeleteTarget& t : targets) {
        names.insert(t.name);
        if (t.ordinal >= 0 && static_cast<uint64_t>(t.ordinal) < going.size()) going[static_cast<size_t>(t.ordinal)] = true;
    }
    for (size_t i = 0; i < going.size(); ++i)
        if (names.count(directory->name(directory->entry(i)))) going[i] = true;
    std::set<uint32_t> opened;
    for (size_t i = 0; i < going.size(); ++i) {
        const DirectoryEntry& e = directory->entry(i);
        if (going[i] && e.encrypted && e.block != DirectoryEntry::no_block) opened.insert(e.block);
    }
    for (size_t i = 0; i < going.size(); ++i)
        if (!going[i] && opened.count(directory->entry(i).block)) return true;
    return false;
}

bool ArcManager::change_on_copy(const ChangeOnCopy& change, const Progress& progress) {
    // Asked during the copy (no entry done yet) and during the check (all
    // done but the check).
    auto still = [&](int64_t done) {
        if (!progress || progress(done, change.all, change.first)) return true;
        cancelled = true;
        return false;
    };
    std::string archive = resolved_path(arc_name.c_str());
    struct stat was {};
    if (archive.empty() || stat(archive.c_str(), &was) != 0) {
        trouble = because("the archive cannot be found");
        return false;
    }
    // An archive the user may not write is left as it is, as the archivers
    // themselves leave it: the copy must not get round its protection.
    if (access(archive.c_str(), W_OK) != 0) {
        trouble = because("the archive cannot be written");
        return false;
    }
    std::string made = make_private_folder(folder_of(archive));
    if (made.empty()) {
        trouble = because("no private folder can be made beside the archive");
        return false;
    }
    FolderOnLoan folder{made};
    // The copy is named for its kind: zip and arj add their extension to
    // an archive name that has none, and would then miss the copy.
    std::string copy = folder.path + "/archive." + kind_name(kind);
    struct stat copied {};
    if (!copy_bytes(archive, copy, [&] { return still(0) && !command_should_end(); }, copied)) {
        if (!stopped_by_signal(change.what, trouble))
            trouble = cancelled ? "cancelled" : because("no copy of the archive can be made beside it");
        return false;
    }
    std::string run_in = change.prepare(folder.path);
    if (stopped_by_signal(change.what, trouble) || run_in.empty()) return false;
    SavedLocation saved;
    save_drive_dir(saved);
    if (set_drive_dir(run_in.c_str()))
        change.run(copy);
    else
        trouble = because("the private folder cannot be entered");
    restore_drive_dir(saved);
    // The archiver's words name the copy; the user knows the archive.
    for (size_t at = trouble.find(copy); at != std::string::npos; at = trouble.find(copy, at + archive.size()))
        trouble.replace(at, copy.size(), archive);
    if (!trouble.empty() || stopped_by_signal(change.what, trouble)) return false;
    // Checked before the lists are compared (which reads the archive as it
    // is now) and again just before it is replaced.
    if (!unchanged_since(archive, copied)) {
        trouble = changed_meanwhile;
        return false;
    }
    if (access(copy.c_str(), F_OK) != 0) {
        if (change.emptied) return change.emptied(archive, copied);
        trouble = "the archiver left no archive";
        return false;
    }
    trouble = keep_program(archive, copy, archive_start, kind);
    if (!trouble.empty()) return false;
    trouble = change.check(archive, copy, [&] { return still(change.all) && !command_should_end(); });
    if (cancelled) trouble = "cancelled";
    if (!trouble.empty() || stopped_by_signal(change.what, trouble)) return false;
    if (!unchanged_since(archive, copied)) {
        trouble = changed_meanwhile;
        return false;
    }
    if (!put_in_place(copy, archive, was)) {
        trouble = because("the new archive cannot take the old one's place");
        return false;
    }
    return true;
}
