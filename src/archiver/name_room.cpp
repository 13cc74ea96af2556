/*
 * Reads a folder's name and path limits once, when constructed, and checks paths below it against
 * them without touching the disk again.
 */
#include "archiver/name_room.h"

#include <climits>
#include <unistd.h>

#include "archiver/message_text.h"

namespace {
size_t limit_of(const std::string& folder, int name, size_t otherwise) {
    long limit = pathconf(folder.c_str(), name);
    // pathconf gives -1 both on failure and when there is no limit; the constant then stands in.
    return limit > 0 ? static_cast<size_t>(limit) : otherwise;
}
}  // namespace

NameRoom::NameRoom(const std::string& folder)
    : part_max(limit_of(folder, _PC_NAME_MAX, NAME_MAX)),
      path_max(limit_of(folder, _PC_PATH_MAX, PATH_MAX)),
      folder_bytes(folder.size() + 1) {}

// With a limit of 4096 and the folder "/tmp", which counts 5 with its slash, a path of 4090 bytes
// fits and one of 4091 does not.
std::string NameRoom::too_long(std::string_view path) const {
    // PATH_MAX counts the terminating zero byte.
    if (folder_bytes + path.size() >= path_max)
        return "its path is longer than the system takes (" + counted(static_cast<int64_t>(path_max - 1), "byte", "bytes") +
               " at most)";
    for (size_t start = 0; start < path.size();) {
        // The last part has no slash after it, so the minimum turns npos into the end of the path.
        size_t end = std::min(path.find('/', start), path.size());
        if (end - start > part_max)
            return "its name is longer than the file system takes (" +
                   counted(static_cast<int64_t>(part_max), "byte", "bytes") + " a name at most)";
        start = end + 1;
    }
    return std::string();
}
