// The folder view opened, left and closed, with the bar kept on what it was on.
#include "browser/folder_navigation.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "browser/abm.h"
#include "browser/keys.h"

// Goes to the parent with the bar on the folder just left, whose number is taken before
// open_folder() changes the view. False, with nothing changed, when closed or at the top.
bool FolderNavigation::leave_folder() {
    FolderView& view = abm.folder_view;
    uint32_t left = view.folder();
    if (!view.is_open() || left == FolderIndex::top) return false;
    abm.open_folder(abm.folders.parent(left));
    abm.selection.current = std::max(0, view.row_of_folder(left));
    abm.paint();
    return true;
}

void FolderNavigation::open_from_flat() {
    const FolderIndex& folders = abm.folders;
    const FolderView& view = abm.folder_view;
    int32_t& current = abm.selection.current;
    int32_t entry = abm.items.empty() ? -1 : abm.selected_entry();
    if (entry < 0) {
        abm.open_folder(FolderIndex::top);
    } else if (folders.is_folder_entry(static_cast<size_t>(entry))) {
        // A stored folder entry is shown as its folder's row, in the folder above.
        uint32_t folder = folders.folder_of(static_cast<size_t>(entry));
        // For a stored entry `a/b/` this opens `a` with the bar on `b`.
        abm.open_folder(folders.parent(folder));
        current = std::max(0, view.row_of_folder(folder));
    } else {
        abm.open_folder(folders.folder_of(static_cast<size_t>(entry)));
        current = std::max(0, view.row_of_entry(entry));
    }
}

// Back in the flat list the bar is on the entry of the row, or on the first
// entry of the folder.
void FolderNavigation::back_to_flat() {
    const FolderIndex& folders = abm.folders;
    FolderView& view = abm.folder_view;
    int32_t& current = abm.selection.current;
    // A view without rows counts as its own folder, so the search below still has one to look in.
    ViewRow row = abm.shown_count() > 0 ? view.row(static_cast<size_t>(current)) : ViewRow{RowKind::Up, view.folder()};
    int32_t entry = 0;
    if (row.kind == RowKind::Entry) {
        entry = static_cast<int32_t>(row.id);
    } else {
        // The flags cover folders at every depth: with entries `x`, `a/b/c`, `a/d` the row of `a`
        // gives entry 1. With nothing inside, entry 0 stays.
        std::vector<bool> inside = folders.inside_flags(row.id);
        for (size_t e = 0; e < folders.entries(); ++e)
            if (inside[folders.folder_of(e)]) {
                entry = static_cast<int32_t>(e);
                break;
            }
    }
    view.close();
    // Entry and row differ in a sorted or reversed list: of 10 entries in reversed archive order,
    // entry 3 is row 6.
    current = abm.flat.row_of_entry(static_cast<uint32_t>(entry));
}

bool FolderNavigation::toggle_folders() {
    // Every entry has to be read first, since any later name may add to a folder.
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    if (abm.folder_view.is_open()) back_to_flat();
    else open_from_flat();
    abm.paint();
    return true;
}

// True only when a folder was opened or left; false leaves view and bar as they were.
bool FolderNavigation::folder_key(const KeyBinding& binding) {
    const FolderView& view = abm.folder_view;
    int32_t current = abm.selection.current;
    bool any_row = current >= 0 && current < abm.shown_count();
    ViewRow row = any_row ? view.row(static_cast<size_t>(current)) : ViewRow{RowKind::Entry, 0};
    bool on_folder = any_row && row.kind == RowKind::Folder;
    bool on_up = any_row && row.kind == RowKind::Up;
    bool opens = binding.command == BrowserCommand::View || (binding.extended && binding.code == key::Right);
    bool goes_up = binding.extended && binding.code == key::Left;
    if (opens && on_folder) {
        abm.open_folder(row.id);
        abm.paint();
        return true;
    }
    // The View command and Right go up only from the Up row, Left from any row below the top
    // folder.
    return ((opens && on_up) || (goes_up && view.folder() != FolderIndex::top)) && leave_folder();
}
