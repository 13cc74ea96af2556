// What an Add puts into the archive: each file of the disk and the stored
// name it gets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct AddItem {
    std::string source;  // on the disk, relative to the current directory
    std::string stored;  // its name in the archive, in the archive's code page
    std::string staged;  // the name the archiver is given, below the staging folder
    uint64_t size = 0;   // what the entry must hold
    // A link that the archiver stores as a link: staged as a link to `target`.
    bool link = false;
    std::string target;
    bool exists = false;  // the archive holds an entry of that name
    // An empty folder, stored as a folder entry (`stored` ends in '/').
    bool folder = false;
};

struct AddPlan {
    std::vector<AddItem> items;
    int64_t existing = 0;  // items whose name the archive holds
    // Empty folders that the kind's archiver cannot store.
    int64_t folders_left_out = 0;
    int64_t folders() const {
        return std::count_if(items.begin(), items.end(), [](const AddItem& item) { return item.folder; });
    }
};
