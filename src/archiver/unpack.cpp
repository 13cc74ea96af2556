// Unpack: the archiver extracts into a private folder inside the current
// directory, and only the entry's own file comes out of it, so that nothing
// else the archiver writes (other entries a pattern matched, stored folders,
// links) reaches the user's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archiver/arc_manager.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"

namespace {
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why the file cannot take the place of `target`; empty when it can.
std::string refusal(const std::string& target, const std::string& archive) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) return std::string();
    if (S_ISDIR(st.st_mode)) return "a folder of that name is here";
    if (!S_ISLNK(st.st_mode) && same_file(target, archive)) return "that is the archive itself";
    return std::string();
}
}  // namespace

int ArcManager::unpack_entry(const char* name) {
    trouble.clear();
    std::string file_name = base_name(name, code_page_of(name));
    if (file_name.empty() || file_name == "." || file_name == "..") {
        trouble = "the entry has no file name to unpack to; nothing was run";
        return 0;
    }
    std::string here = current_directory();
    std::string folder = here.empty() ? std::string() : make_private_folder(here);
    if (folder.empty()) {
        trouble = std::string("no private folder can be made in the current directory (") + std::strerror(errno) +
                  "); nothing was run";
        return 0;
    }
    extract(name, folder.c_str());
    bool arrived = false;
    if (trouble.empty()) {
        std::string found = find_extracted(folder, name, code_page_of(name), name_for_archiver(name).value_or(""));
        // The file keeps the last name the archiver gave it: a backslash in a
        // stored name is a folder to some archivers and a letter to others.
        if (!found.empty()) file_name = found.substr(found.find_last_of('/') + 1);
        std::string target = here + "/" + file_name;
        std::string refused = found.empty() ? std::string() : refusal(target, arc_name.c_str());
        if (found.empty())
            trouble = "no file " + quoted(file_name) + " was extracted";
        else if (!refused.empty())
            trouble = quoted(file_name) + " was not unpacked: " + refused;
        else if (rename(found.c_str(), target.c_str()) != 0)
            trouble = quoted(file_name) + " could not be moved into place (" + std::strerror(errno) + ")";
        else
            arrived = true;
    }
    if (!arrived) trouble += "; nothing was unpacked";
    remove_tree(folder);
    return arrived ? 1 : 0;
}
