#include "browser/key_lines.h"

#include <algorithm>
#include <cstring>

#include "browser/keys.h"

std::vector<std::string> key_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < key_binding_count;) {
        std::string keys = key_bindings[i].key_name;
        int j = i + 1;
        for (; j < key_binding_count && std::strcmp(key_bindings[j].what, key_bindings[i].what) == 0; ++j)
            keys += std::string(", ") + key_bindings[j].key_name;
        keys.resize(std::max<size_t>(keys.size() + 1, 22), ' ');
        lines.push_back("  " + keys + key_bindings[i].what);
        i = j;
    }
    lines.push_back("  a letter or digit     Go to the next entry whose name begins with it");
    return lines;
}
