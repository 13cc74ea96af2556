/*
 * Completes a typed folder name, tells what stands at a path, and makes a folder with its missing
 * parents.
 */
#include "archiver/destination.h"

#include <sys/stat.h>

#include <cerrno>

#include "archiver/name_completion.h"

std::string complete_folder(const std::string& typed) {
    Completion c = complete_path(typed, true);
    if (c.names.empty()) return typed;
    if (c.names.size() == 1) return c.folder + c.names[0] + "/";
    return c.folder + c.shared;
}

DestinationState destination_state(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? DestinationState::Missing : DestinationState::NotAFolder;
    return S_ISDIR(st.st_mode) ? DestinationState::Folder : DestinationState::NotAFolder;
}

bool make_folders(const std::string& path) {
    // The search starts at 1 to skip a leading "/": "/a/b" makes "/a", then "/a/b". EEXIST also
    // comes back for a plain file, hence the last look at the path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return destination_state(path) == DestinationState::Folder || (errno = ENOTDIR, false);
}
