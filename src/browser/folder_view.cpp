/*
 * Lists one folder of the index as rows, and finds the row of an entry or a folder again. show
 * fills two vectors, and the row functions count over them in one layout: "..", subfolders, files.
 * Whoever changes that layout must change row, both lookups and size together.
 */
#include "browser/folder_view.h"

#include <algorithm>

void FolderView::show(const FolderIndex& index, uint32_t folder, const std::vector<uint32_t>& order) {
    open = true;
    at = folder;
    up = folder != FolderIndex::top;
    subfolders.clear();
    files.clear();
    // Starting past the folder itself relies on subfolders having higher numbers than their
    // parent.
    for (uint32_t f = folder + 1; f < index.folders(); ++f)
        if (index.parent(f) == folder) subfolders.push_back(f);
    // An order of another length, such as the default empty one, is ignored.
    bool ordered = order.size() == index.entries();
    for (size_t i = 0; i < index.entries(); ++i) {
        size_t e = ordered ? order[i] : i;
        if (index.folder_of(e) == folder && !index.is_folder_entry(e)) files.push_back(static_cast<int32_t>(e));
    }
}

void FolderView::reverse() {
    std::reverse(subfolders.begin(), subfolders.end());
    std::reverse(files.begin(), files.end());
}

ViewRow FolderView::row(size_t i) const {
    if (up && i == 0) return {RowKind::Up, at};
    // With ".." and two subfolders, row 3 becomes 2 and so files[0].
    if (up) --i;
    if (i < subfolders.size()) return {RowKind::Folder, subfolders[i]};
    return {RowKind::Entry, static_cast<uint32_t>(files[i - subfolders.size()])};
}

int32_t FolderView::row_of_entry(int32_t entry) const {
    auto found = std::find(files.begin(), files.end(), entry);
    if (found == files.end()) return -1;
    return static_cast<int32_t>((up ? 1 : 0) + subfolders.size() + static_cast<size_t>(found - files.begin()));
}

int32_t FolderView::row_of_folder(uint32_t folder) const {
    auto found = std::find(subfolders.begin(), subfolders.end(), folder);
    if (found == subfolders.end()) return -1;
    return static_cast<int32_t>((up ? 1 : 0) + static_cast<size_t>(found - subfolders.begin()));
}
