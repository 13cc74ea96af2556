/*
 * Wraps C library calls so that callers get owned strings and whole writes, with empty text or
 * false for failure.
 */
#include "archiver/file_calls.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
// Takes ownership of malloc'd text; the null that getcwd and realpath return on failure becomes an
// empty string.
std::string taken(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}
}  // namespace

std::string current_directory() { return taken(getcwd(nullptr, 0)); }

std::string resolved_path(const std::string& path) { return taken(realpath(path.c_str(), nullptr)); }

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        // An interrupted write took nothing, so the same bytes are offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir && *user->pw_dir ? user->pw_dir : std::string();
}
