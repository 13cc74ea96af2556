#include "archiver/stale_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "archiver/private_folder.h"

namespace {
// The mark holds exactly what make_private_folder wrote for that id, in a
// plain file of the user's.
bool marked_for(const std::string& folder, long pid) {
    int fd = open((folder + "/" + private_folder_mark).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char text[32];
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() ? read(fd, text, sizeof text) : -1;
    close(fd);
    return n > 0 && std::string(text, static_cast<size_t>(n)) == private_folder_mark_text(pid);
}

// The folder's device and inode were recorded, with that id and name, when a
// vm made it: a plain file of the user's outside any folder an archive fills.
bool recorded(const struct stat& folder, long pid, const std::string& name) {
    std::string record = private_folder_record(folder.st_dev, folder.st_ino);
    int fd = record.empty() ? -1 : open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char text[64];
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() ? read(fd, text, sizeof text) : -1;
    close(fd);
    return n > 0 && std::string(text, static_cast<size_t>(n)) == private_folder_record_text(pid, name);
}

bool process_is_gone(long pid) {
    return pid != static_cast<long>(getpid()) && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
}  // namespace

int remove_stale_private_folders(const std::string& dir) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    int removed = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        long pid = private_folder_pid(name);
        if (pid <= 0) continue;
        std::string folder = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        if (!recorded(st, pid, name) || !marked_for(folder, pid) || !process_is_gone(pid)) continue;
        unlink(private_folder_record(st.st_dev, st.st_ino).c_str());
        remove_tree(folder);
        ++removed;
    }
    closedir(d);
    return removed;
}
