#include "archiver/destination.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace {
bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string complete_folder(const std::string& typed) {
    size_t slash = typed.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string part = slash == std::string::npos ? typed : typed.substr(slash + 1);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return typed;
    std::vector<std::string> found;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, part.size(), part) != 0) continue;
        if (name[0] == '.' && (part.empty() || part[0] != '.')) continue;
        if (is_folder(folder + name)) found.push_back(name);
    }
    closedir(dir);
    if (found.empty()) return typed;
    if (found.size() == 1) return folder + found[0] + "/";
    std::string shared = found[0];
    for (const std::string& name : found) {
        size_t n = 0;
        while (n < shared.size() && n < name.size() && shared[n] == name[n]) ++n;
        shared.resize(n);
    }
    return folder + shared;
}

DestinationState destination_state(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? DestinationState::Missing : DestinationState::NotAFolder;
    return S_ISDIR(st.st_mode) ? DestinationState::Folder : DestinationState::NotAFolder;
}

bool make_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return is_folder(path) || (errno = ENOTDIR, false);
}
