/*
 * Finds completions by scanning the typed folder once, then cutting the first match down to what
 * all matches share. An unreadable folder and one without matches both give no names and an empty
 * shared start.
 */
#include "archiver/name_completion.h"

#include <dirent.h>
#include <sys/stat.h>

Completion complete_path(const std::string& typed, bool folders_only) {
    Completion c;
    size_t slash = typed.rfind('/');
    // The slash stays with the folder: "src/ma" splits into "src/" and "ma".
    c.folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string part = typed.substr(c.folder.size());
    DIR* dir = opendir(c.folder.empty() ? "." : c.folder.c_str());
    if (!dir) return c;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, part.size(), part) != 0) continue;
        // With a part typed, a hidden name comes only if the part begins with its dot.
        if (name[0] == '.' && part.empty()) continue;
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder.
        if (folders_only && !(stat((c.folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) continue;
        c.names.push_back(name);
    }
    closedir(dir);
    if (c.names.empty()) return c;
    // Each name can only shorten this: "main.cpp" and "main.h" leave "main.".
    c.shared = c.names[0];
    for (const std::string& name : c.names) {
        size_t n = 0;
        while (n < c.shared.size() && n < name.size() && c.shared[n] == name[n]) ++n;
        c.shared.resize(n);
    }
    return c;
}
