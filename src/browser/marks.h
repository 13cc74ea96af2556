// The marked entries: one bit an entry, and per folder the count and sizes
// of its marked entries, so that the totals of what is marked need no walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/folder_index.h"

class Marks {
public:
    explicit Marks(const FolderIndex& folders) : folders(folders) {}
    void clear();

    bool marked(size_t entry) const {
        return entry / 64 < bits.size() && (bits[entry / 64] >> (entry % 64) & 1) != 0;
    }
    bool any() const { return marked_count > 0; }
    // Marks or unmarks one entry, given its sizes.
    void set(size_t entry, bool on, uint64_t original, uint64_t packed, uint32_t ratio);
    // Marks or unmarks every entry the folder stands for.
    void set_folder(uint32_t folder, bool on);
    // The same for every folder chosen (one flag a folder), in one pass over the entries.
    void set_folders(std::vector<bool> chosen, bool on);
    // Every entry the folder stands for that is marked becomes unmarked,
    // and every other one marked.
    void invert(uint32_t folder);
    // A folder whose entries are all marked (and which has some).
    bool folder_marked(uint32_t folder) const;
    // Of the marked entries of the folder and all inside it.
    FolderTotals totals(uint32_t folder) const;
    // The marked entries, in archive order.
    std::vector<int32_t> entries() const;

private:
    void grow(size_t entries);
    void count_marked();
    const FolderTotals& own(uint32_t folder) const;

    const FolderIndex& folders;
    std::vector<uint64_t> bits;
    std::vector<FolderTotals> own_marked;  // per folder, of the entries it holds itself
    uint64_t marked_count = 0;
};
