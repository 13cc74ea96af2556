/*
 * Looks a name up on disk and gives the first candidate that exists, passed through resolved_path,
 * or nothing when none does.
 */
#include "setup/find_on_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "archiver/file_calls.h"

namespace {
// Existing is enough: a directory passes too, and no permission to run is asked for. A link whose
// target is gone does not count.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string qualified(const std::string& path) {
    std::string real = resolved_path(path);
    return real.empty() ? path : real;
}
}  // namespace

std::optional<std::string> find_on_path(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name[0] == '/') return exists(name) ? std::optional<std::string>(qualified(name)) : std::nullopt;
    if (std::string cwd = current_directory(); !cwd.empty()) {
        std::string candidate = joined(cwd, name);
        if (exists(candidate)) return qualified(candidate);
    }
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "";
    size_t start = 0;
    // With "<=" the last entry needs no colon after it: "/bin:/usr/bin" has 13 characters, its
    // entries start at 0 and 5, and start 14 ends the loop. An unset PATH gives one empty entry,
    // which is skipped.
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        std::string dir = entries.substr(start, end - start);
        // An empty entry stands for the current directory, already tried.
        if (!dir.empty()) {
            std::string candidate = joined(dir, name);
            if (exists(candidate)) return qualified(candidate);
        }
        start = end + 1;
    }
    return std::nullopt;
}
