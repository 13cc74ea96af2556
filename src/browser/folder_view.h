// What the folder view lists: one folder's ".." row (below the top), then
// its subfolders, then its files, each in archive order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/folder_index.h"
#include "browser/list_model.h"

class FolderView : public ListModel {
public:
    bool is_open() const { return open; }
    void close() { open = false; subfolders.clear(); files.clear(); }
    // Lists the folder: one pass over the folders and one over the entries.
    void show(const FolderIndex& index, uint32_t folder);
    uint32_t folder() const { return at; }

    size_t size() const override { return (up ? 1 : 0) + subfolders.size() + files.size(); }
    ViewRow row(size_t i) const override;
    bool shows_paths() const override { return false; }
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
