#include "archiver/change_on_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/kinds.h"
#include "archiver/copy_file.h"
#include "archiver/current_dir.h"
#include "archiver/file_calls.h"
#include "archiver/private_folder.h"
#include "archiver/stop_signals.h"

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
    good = good && copy_rest(in, out);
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

// The archiver removed the copy it emptied, and the archive may go too: it
// goes unless it changed meanwhile.  False, with `trouble`, when it stays.
bool remove_emptied(const std::string& archive, const struct stat& copied, std::string& trouble) {
    if (!unchanged_since(archive, copied)) {
        trouble = changed_meanwhile;
        return false;
    }
    if (unlink(archive.c_str()) != 0) {
        trouble = because("the emptied archive cannot be removed");
        return false;
    }
    return true;
}

// Removed, with all it holds, however the change ends.
struct FolderOnLoan {
    std::string path;
    ~FolderOnLoan() { remove_private_folder(path); }
};
}  // namespace

bool ChangeOnCopy::make(const ArcBrowser& opened, const Progress& progress, std::string& trouble,
                        bool& cancelled) const {
    // Asked during the copy (no entry done yet) and during the check (all
    // done but the check).
    auto still = [&](int64_t done) {
        if (!progress || progress(done, all, first)) return true;
        cancelled = true;
        return false;
    };
    std::string archive = resolved_path(opened.arc_name.c_str());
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
    std::string copy = folder.path + "/archive." + kind_name(opened.kind);
    struct stat copied {};
    if (!copy_bytes(archive, copy, [&] { return still(0) && !command_should_end(); }, copied)) {
        if (!stopped_by_signal(what, trouble))
            trouble = cancelled ? "cancelled" : because("no copy of the archive can be made beside it");
        return false;
    }
    std::string run_in = prepare(folder.path);
    if (stopped_by_signal(what, trouble) || run_in.empty()) return false;
    SavedLocation saved;
    save_drive_dir(saved);
    if (set_drive_dir(run_in.c_str()))
        run(copy);
    else
        trouble = because("the private folder cannot be entered");
    restore_drive_dir(saved);
    // The archiver's words name the copy; the user knows the archive.
    for (size_t at = trouble.find(copy); at != std::string::npos; at = trouble.find(copy, at + archive.size()))
        trouble.replace(at, copy.size(), archive);
    if (!trouble.empty() || stopped_by_signal(what, trouble)) return false;
    // Checked before the lists are compared (which reads the archive as it
    // is now) and again just before it is replaced.
    if (!unchanged_since(archive, copied)) {
        trouble = changed_meanwhile;
        return false;
    }
    if (access(copy.c_str(), F_OK) != 0) {
        trouble = emptied ? emptied(archive) : "the archiver left no archive";
        return trouble.empty() && remove_emptied(archive, copied, trouble);
    }
    trouble = keep_program(archive, copy, opened.archive_start, opened.kind);
    if (!trouble.empty()) return false;
    trouble = check(archive, copy, [&] { return still(all) && !command_should_end(); });
    if (cancelled) trouble = "cancelled";
    if (!trouble.empty() || stopped_by_signal(what, trouble)) return false;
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
