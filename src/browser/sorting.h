// The order of the list: the key chosen with Ctrl+F3 to Ctrl+F8 and whether
// it is reversed, the sort made in slices once the directory is read, and
// the flat list's and the folder view's rows in the order shown.  The keys
// come from the reader's entries; the browser keeps the bar and the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "browser/console.h"
#include "browser/entry_list.h"
#include "browser/flat_list.h"
#include "browser/folder_index.h"
#include "browser/folder_view.h"
#include "browser/list_sort.h"

class Sorting {
public:
    Sorting(ArcBrowser& reader, const EntryList& items, FlatList& flat, const FolderIndex& folders,
            FolderView& folder_view)
        : reader(reader), items(items), flat(flat), folders(folders), folder_view(folder_view) {}

    static SortKey key_for(uint8_t scan);  // of Ctrl+F3 to Ctrl+F8
    // Another order, or the one chosen reversed (the same key again).
    void choose(SortKey key);
    SortKey chosen() const { return sort_by; }
    bool reversed() const { return sort_reversed; }
    // The order chosen is not yet the one shown.
    bool pending() const { return order_stale || shown_by != sort_by || flat.reversed != sort_reversed; }

    // The names read differently now (another code page): an order by
    // name is made again.
    void names_changed();
    // The list is read again: the order chosen is made again once it is
    // there, and the bar then keeps its row.
    void list_cleared();
    // Sorts the whole list (read to its end) until `until`; true when the
    // order chosen is made, for show().
    bool work(ListSort::Clock::time_point until);
    // The order made, in the flat list and in the folder view; false when
    // the bar keeps its row (the list was read again), true when it follows
    // its entry.
    bool show();
    // The folder's rows, in the order shown.
    void show_folder(uint32_t folder);

    // The order in the bottom frame line.
    std::vector<Cell> label(uint8_t attr) const;
    // Rows of the flat list above `row` whose entries are among `going`.
    int32_t flat_rows_before(int32_t row, const std::vector<int32_t>& going) const;

private:
    void key_of(uint32_t entry, std::string& key);
    std::vector<uint32_t> sorted_folders(const std::vector<uint32_t>& rows) const;

    ArcBrowser& reader;
    const EntryList& items;
    FlatList& flat;
    const FolderIndex& folders;
    FolderView& folder_view;

    ListSort sort;
    SortKey sort_by = SortKey::Archive;
    bool sort_reversed = false;
    SortKey shown_by = SortKey::Archive;  // the order flat.order holds
    bool order_stale = false;             // the names it was made from read differently now
    bool keeps_rows = false;              // the list was read again: the bar keeps its row
};
