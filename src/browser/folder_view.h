// What the folder view lists: one folder's ".." row (below the top), then
// its subfolders, then its files, each in archive order or in the order chosen.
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
    // Lists the folder: one pass over the folders and one over the entries,
    // in `order` when it holds them (a sort), else in archive order.
    void show(const FolderIndex& index, uint32_t folder, const std::vector<uint32_t>& order = {});
    const std::vector<uint32_t>& folder_rows() const { return subfolders; }
    void order_folders(std::vector<uint32_t> folders) { subfolders = std::move(folders); }
    // The folders and the files each the other way round.
    void reverse();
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
