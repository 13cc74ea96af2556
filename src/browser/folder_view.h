// What the folder view lists: one folder's ".." row (below the top), then
// its subfolders, then its files, each in archive order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/folder_index.h"

enum class RowKind { Entry, Folder, Up };

struct ViewRow {
    RowKind kind;
    uint32_t id;  // the entry's index, or the folder's number
};

class FolderView {
public:
    bool is_open() const { return open; }
    void close() { open = false; subfolders.clear(); files.clear(); }
    // Lists the folder: one pass over the folders and one over the entries.
    void show(const FolderIndex& index, uint32_t folder);
    uint32_t folder() const { return at; }

    size_t size() const { return (up ? 1 : 0) + subfolders.size() + files.size(); }
    ViewRow row(size_t i) const;
    // The row that shows the entry, or the folder; -1 when none does.
    int32_t row_of_entry(int32_t entry) const;
    int32_t row_of_folder(uint32_t folder) const;

private:
    bool open = false;
    uint32_t at = FolderIndex::top;
    bool up = false;
    std::vector<uint32_t> subfolders;
    std::vector<int32_t> files;
};
