// Delete, all or nothing: the archiver works on a copy of the archive in a
// private folder beside it, and the copy takes the archive's place, by
// rename, only when vm's own reader lists it as the archive less the one
// entry.  Whatever else the archiver leaves (backups, temporary files) goes
// with the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/kinds.h"
#include "archiver/arc_manager.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/delete_check.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/stop_signals.h"

namespace {
// Copies the file's bytes to a new file, readable by the user only, and
// flushes it to the disk; errno tells why when it fails.
bool copy_bytes(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool good = out >= 0;
    std::vector<char> chunk(1 << 16);
    while (good) {
        ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            good = n == 0;
            break;
        }
        good = write_all(out, chunk.data(), static_cast<size_t>(n));
        // A hangup, SIGTERM or Ctrl+C does not wait for a large copy.
        if (good && command_should_end()) good = false, errno = EINTR;
    }
    int saved = errno;
    if (out >= 0) {
        if (good && fsync(out) != 0) good = false, saved = errno;
        if (close(out) != 0 && good) good = false, saved = errno;
    }
    close(in);
    errno = saved;
    return good;
}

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

std::string because(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

// Asked to stop before the archive is replaced: it stays as it was.
bool cancelled(std::string& trouble) {
    if (!command_should_end()) return false;
    trouble = "the delete was cancelled before the archive was replaced";
    return true;
}

// Removed, with all it holds, however the delete ends.
struct FolderOnLoan {
    std::string path;
    ~FolderOnLoan() { remove_private_folder(path); }
};
}  // namespace

int ArcManager::delete_entry(const char* name, int64_t ordinal) {
    trouble.clear();
    in.close();
    bool deleted = command_available(kw_delete) && delete_on_copy(name, ordinal);
    if (!deleted) trouble += "; nothing was changed";
    in.open(arc_name.c_str());
    detect();
    return deleted ? 1 : 0;
}

bool ArcManager::delete_on_copy(const char* name, int64_t ordinal) {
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
    if (!copy_bytes(archive, copy)) {
        if (!cancelled(trouble)) trouble = because("no copy of the archive can be made beside it");
        return false;
    }
    // The archiver runs inside the folder, where it keeps its temporary
    // files and where zip looks for files of the names given.
    SavedLocation saved;
    save_drive_dir(saved);
    if (set_drive_dir(folder.path.c_str()))
        run_command_on(kw_delete, copy.c_str(), name);
    else
        trouble = because("the private folder cannot be entered");
    restore_drive_dir(saved);
    // The archiver's words name the copy; the user knows the archive.
    for (size_t at = trouble.find(copy); at != std::string::npos; at = trouble.find(copy, at + archive.size()))
        trouble.replace(at, copy.size(), archive);
    if (!trouble.empty() || cancelled(trouble)) return false;

    if (access(copy.c_str(), F_OK) != 0) {
        // The archiver removed an archive it had emptied, as arj does.
        if (!holds_only(archive, name)) {
            trouble = "the archiver would have removed the whole archive";
            return false;
        }
        if (unlink(archive.c_str()) != 0) {
            trouble = because("the emptied archive cannot be removed");
            return false;
        }
        return true;
    }
    trouble = check_after_delete(archive, copy, name, ordinal);
    if (!trouble.empty() || cancelled(trouble)) return false;
    if (!put_in_place(copy, archive, was)) {
        trouble = because("the new archive cannot take the old one's place");
        return false;
    }
    return true;
}
