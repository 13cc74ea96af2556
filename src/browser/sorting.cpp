// The orders of the list: Ctrl+F3 to Ctrl+F8, the sort done in slices
// between the keys, and the folder view's rows in the order chosen.
#include <chrono>
#include <limits>

#include "browser/abm.h"

SortKey ABM::sort_key_for(uint8_t scan) {
    switch (scan) {
    case key::CtrlF3: return SortKey::Name;
    case key::CtrlF4: return SortKey::Extension;
    case key::CtrlF5: return SortKey::Time;
    case key::CtrlF6: return SortKey::Size;
    case key::CtrlF8: return SortKey::Ratio;
    default: return SortKey::Archive;
    }
}

namespace {
bool by_name(SortKey key) { return key == SortKey::Name || key == SortKey::Extension; }
}  // namespace

void ABM::choose_sort(SortKey key) {
    if (key == sort_by) {
        sort_reversed = !sort_reversed;
    } else {
        sort_by = key;
        sort_reversed = false;
        sorting.stop();
    }
    // A short list is sorted at once; a long one says so until it is.
    sort_slice();
    if (order_pending() && !too_small()) show_whole_name();
}

void ABM::next_names_code_page() {
    names_asked = next_code_page(names_code_page());
    if (by_name(shown_by) && !flat.order.empty()) {
        order_stale = true;
        sorting.stop();
    }
    paint();
    sort_slice();
}

void ABM::sort_slice() {
    if (!order_pending() || !list_complete) return;
    if (sort_by != SortKey::Archive && (order_stale || shown_by != sort_by)) {
        if (!sorting.running() && !sorting.done()) sorting.start(items.size());
        auto until = ListSort::Clock::now() + std::chrono::milliseconds(slice_milliseconds);
        if (!sorting.work([this](uint32_t entry, std::string& key) { sort_key_of(entry, key); }, until)) return;
    }
    show_order();
}

bool ABM::wait_for_order() {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    while (order_pending()) {
        sort_slice();
        if (!order_pending() || !console.key_waiting()) continue;
        // Esc and F10 quit at once; other keys pressed meanwhile are dropped.
        Key key = console.read_key();
        if (key.gone() || key.is(key::Esc) || key.named(key::F10)) return false;
        if (key.resized()) paint();
    }
    return true;
}

// The new order with the bar on the row it was on (after the list was read
// again), or on the same entry or folder, at the same height on the screen.
void ABM::show_order() {
    ViewRow kept{RowKind::Up, 0};
    bool any = selection.current >= 0 && selection.current < shown_count();
    if (any) kept = shown_list().row(static_cast<size_t>(selection.current));
    int32_t height = selection.current - selection.top;
    if (order_stale || shown_by != sort_by) {
        if (sort_by == SortKey::Archive) flat.order = {};
        else sorting.take(flat.order);
        shown_by = sort_by;
        order_stale = false;
    }
    flat.reversed = sort_reversed;
    if (folder_view.is_open()) show_folder(folder_view.folder());
    if (any && !order_keeps_rows) {
        if (kept.kind == RowKind::Entry)
            selection.current = folder_view.is_open() ? folder_view.row_of_entry(static_cast<int32_t>(kept.id))
                                            : flat.row_of_entry(kept.id);
        else
            selection.current = kept.kind == RowKind::Folder ? folder_view.row_of_folder(kept.id) : 0;
        selection.current = std::max(selection.current, 0);
        selection.top = selection.current - height;
    }
    order_keeps_rows = false;
    paint();
}

// An entry's key for the order chosen.  The name is read again where Find
// reads it: as it is shown.
void ABM::sort_key_of(uint32_t entry, std::string& key) {
    std::string_view stored;
    if (!stored_name_at(items.position(entry), stored)) return;
    switch (sort_by) {
    case SortKey::Name:
    case SortKey::Extension: {
        std::string converted;
        std::string_view shown = stored;
        if (!shown_as_stored(stored)) shown = converted = shown_name(stored);
        if (sort_by == SortKey::Name) append_name_key(key, shown);
        else append_extension_key(key, shown);
        break;
    }
    case SortKey::Time: {
        // Years before 1980 (Unix times) stay below the later ones.
        uint64_t year = static_cast<uint64_t>(std::max(this->year + 2048, 0));
        append_number_key(key, year << 26 | uint64_t{month} << 22 | uint64_t{day} << 17 | uint64_t{hour} << 12 |
                                   uint64_t{minute} << 6 | second);
        break;
    }
    case SortKey::Size: append_number_key(key, original); break;
    case SortKey::Ratio: append_number_key(key, ratio); break;
    case SortKey::Archive: break;
    }
}

void ABM::show_folder(uint32_t folder) {
    folder_view.show(folders, folder, flat.order);
    if (shown_by != SortKey::Archive && !flat.order.empty())
        folder_view.order_folders(sorted_folders(folder_view.folder_rows()));
    if (flat.reversed) folder_view.reverse();
}

// Folders sort by their names, by the sizes and ratio of all they hold, and
// by the newest entry below them; ties in archive order.
std::vector<uint32_t> ABM::sorted_folders(const std::vector<uint32_t>& rows) {
    std::vector<int64_t> newest;
    if (shown_by == SortKey::Time) {
        // The subfolder of the one shown that each folder lies in (a
        // parent's number is below its children's).
        uint32_t shown = folder_view.folder();
        std::vector<uint32_t> under(folders.folders(), UINT32_MAX);
        for (uint32_t f = shown + 1; f < folders.folders(); ++f)
            under[f] = folders.parent(f) == shown ? f : under[folders.parent(f)];
        newest.assign(folders.folders(), -1);
        for (size_t place = 0; place < flat.order.size(); ++place) {
            uint32_t sub = under[folders.folder_of(flat.order[place])];
            if (sub != UINT32_MAX) newest[sub] = static_cast<int64_t>(place);
        }
    }
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (uint32_t f : rows) {
        std::string key;
        const FolderTotals& t = folders.totals(f);
        switch (shown_by) {
        case SortKey::Name: append_name_key(key, name_as_utf8(folders.name(f), names_code_page())); break;
        case SortKey::Extension: append_extension_key(key, name_as_utf8(folders.name(f), names_code_page())); break;
        case SortKey::Time: append_number_key(key, static_cast<uint64_t>(newest[f] + 1)); break;
        case SortKey::Size: append_number_key(key, t.original); break;
        case SortKey::Ratio: append_number_key(key, t.average_ratio()); break;
        case SortKey::Archive: break;
        }
        keyed.emplace_back(std::move(key), f);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> sorted;
    for (const auto& k : keyed) sorted.push_back(k.second);
    return sorted;
}

int32_t ABM::flat_rows_before(int32_t row, const std::vector<int32_t>& going) const {
    std::vector<bool> gone(items.size());
    for (int32_t i : going) gone[static_cast<size_t>(i)] = true;
    int32_t before = 0;
    for (int32_t r = 0; r < row && r < shown_count(); ++r) before += gone[flat.row(static_cast<size_t>(r)).id] ? 1 : 0;
    return before;
}

// The order in the bottom frame line: none for the archive order of the
// start, "sorting..." until the order chosen is shown.
std::vector<Cell> ABM::order_label(uint8_t attr) const {
    if (sort_by == SortKey::Archive && !sort_reversed && !order_pending()) return {};
    std::string text = sort_by == SortKey::Archive ? sort_key_name(sort_by) : std::string("by ") + sort_key_name(sort_by);
    if (sort_reversed) text += ", reversed";
    if (order_pending()) text = (sort_by == SortKey::Archive ? "to " : "sorting ") + text + "...";
    std::vector<Cell> cells;
    for (char c : " " + text + " ") cells.push_back(Cell{static_cast<char32_t>(c), attr});
    return cells;
}
