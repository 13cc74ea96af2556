/*
 * Joins neighbouring rows of the key table that carry the same text, and pads the groups into
 * lines of plain text.
 */
#include "browser/key_lines.h"

#include <algorithm>
#include <cstring>

std::vector<KeyGroup> key_groups() {
    std::vector<KeyGroup> groups;
    for (int i = 0; i < key_binding_count;) {
        KeyGroup group{key_bindings[i].key_name, key_bindings[i].what, key_bindings[i].command};
        // Only the rows that follow directly are compared, so equal texts further apart would give
        // two groups.
        int j = i + 1;
        // A key without a name of its own is in the first one's ("Ctrl+F3..F8").
        for (; j < key_binding_count && std::strcmp(key_bindings[j].what, key_bindings[i].what) == 0; ++j)
            if (*key_bindings[j].key_name) group.keys += std::string(", ") + key_bindings[j].key_name;
        groups.push_back(group);
        i = j;
    }
    groups.push_back({"A letter or digit", "Go to the next entry whose name begins with it (not + - *)",
                      BrowserCommand::None});
    return groups;
}

std::vector<std::string> key_lines() {
    std::vector<std::string> lines;
    for (const KeyGroup& g : key_groups()) {
        std::string keys = g.keys;
        // At least one blank always follows the keys: two characters are padded to 22, thirty
        // become 31.
        keys.resize(std::max<size_t>(keys.size() + 1, 22), ' ');
        lines.push_back("  " + keys + g.what);
    }
    return lines;
}
