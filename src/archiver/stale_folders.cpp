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
// The process id in a name of the form `.vm-PID-XXXXXX`; 0 for any other.
long pid_in_name(const std::string& name) {
    size_t prefix = sizeof private_folder_prefix - 1;
    if (name.compare(0, prefix, private_folder_prefix) != 0) return 0;
    size_t dash = name.find('-', prefix);
    if (dash == std::string::npos || dash == prefix || dash - prefix > 9 || name.size() != dash + 7) return 0;
    long pid = 0;
    for (size_t i = prefix; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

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
        long pid = pid_in_name(name);
        if (pid <= 0) continue;
        std::string folder = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        if (!marked_for(folder, pid) || !process_is_gone(pid)) continue;
        remove_tree(folder);
        ++removed;
    }
    closedir(d);
    return removed;
}
