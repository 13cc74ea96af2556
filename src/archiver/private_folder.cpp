#include "archiver/private_folder.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

std::string make_private_folder(const std::string& parent) {
    std::string folder = parent + (!parent.empty() && parent.back() == '/' ? "" : "/") + ".vm-XXXXXX";
    return mkdtemp(folder.data()) ? folder : std::string();
}

void remove_tree(const std::string& path) {
    // A folder the archiver made read-only (unzip restores stored modes)
    // is opened up first, or what it holds could not be removed.
    nftw(path.c_str(),
         [](const char* p, const struct stat* st, int type, struct FTW*) {
             if (type == FTW_D || type == FTW_DNR) chmod(p, (st->st_mode & 07777) | S_IRWXU);
             return 0;
         },
         16, FTW_PHYS);
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
}

std::string base_name(const std::string& name, CodePage page) {
    size_t slash = last_separator(name, page);
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool stays_below(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

namespace {
// A regular file reached without passing through a link: a link the archiver
// made could otherwise point anywhere.
bool plain_file_below(const std::string& folder, const std::string& relative) {
    if (!stays_below(relative)) return false;
    std::string path = folder;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            path += "/" + part;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) return false;
            if (end == std::string::npos) return S_ISREG(st.st_mode);
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}
}  // namespace

std::string find_extracted(const std::string& folder, const std::string& name, CodePage page,
                           const std::string& handed) {
    std::string with_slashes = name;
    backslashes_to_slashes(with_slashes, 0, page);
    for (const std::string& candidate : {name, with_slashes, base_name(name, page)})
        if (plain_file_below(folder, candidate)) return folder + "/" + candidate;
    if (handed.empty() || handed == name) return std::string();
    for (const std::string& candidate : {handed, base_name(handed, CodePage::Utf8)})
        if (plain_file_below(folder, candidate)) return folder + "/" + candidate;
    return std::string();
}
