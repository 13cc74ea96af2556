/*
 * Keeps the order chosen (sort_by, sort_reversed) apart from the order shown (shown_by,
 * flat.order, flat.reversed), so the list stays usable while a sort is under way. choose changes
 * the first alone; work then builds the order in time slices, and once it returns true, show moves
 * the result into the flat list and refills an open folder view. Entries sort by keys read through
 * the reader, folders by keys made from their names, totals or newest entry.
 */
#include "browser/sorting.h"

#include <algorithm>
#include <utility>

#include "browser/key.h"
#include "text/code_page.h"

SortKey Sorting::key_for(uint8_t scan) {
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

// The same key again only flips the direction, which is a flag on the list, so the sort goes on
// undisturbed. Another key stops it, because the keys gathered so far belong to the former order.
void Sorting::choose(SortKey key) {
    if (key == sort_by) {
        sort_reversed = !sort_reversed;
    } else {
        sort_by = key;
        sort_reversed = false;
        sort.stop();
    }
}

void Sorting::names_changed() {
    if (by_name(shown_by) && !flat.order.empty()) {
        // The flag takes work past its test that the order chosen is already shown; without it the
        // old order would stay.
        order_stale = true;
        sort.stop();
    }
}

void Sorting::list_cleared() {
    flat.order.clear();
    flat.reversed = false;
    shown_by = SortKey::Archive;
    order_stale = false;
    sort.stop();
    // Must follow the resets above: pending then compares the surviving choice with plain archive
    // order. With Size chosen and shown, it is false before them and true here, so the next show
    // returns false once.
    keeps_rows = pending();
}

bool Sorting::work(ListSort::Clock::time_point until) {
    // Archive order needs no sorting; show just empties flat.order for it.
    if (sort_by == SortKey::Archive || (!order_stale && shown_by == sort_by)) return true;
    // The extension leads its key as a field of its own.
    if (!sort.running() && !sort.done()) sort.start(items.size(), sort_by == SortKey::Extension);
    return sort.work([this](uint32_t entry, std::string& key) { key_of(entry, key); }, until);
}

bool Sorting::show() {
    if (order_stale || shown_by != sort_by) {
        if (sort_by == SortKey::Archive) flat.order = {};
        else sort.take(flat.order);
        shown_by = sort_by;
        order_stale = false;
    }
    // Outside the condition above, so a mere change of direction takes effect without a new order.
    flat.reversed = sort_reversed;
    if (folder_view.is_open()) show_folder(folder_view.folder());
    return !std::exchange(keeps_rows, false);
}

// An entry's key for the order chosen.  The name is read again where Find
// reads it: as it is shown.
void Sorting::key_of(uint32_t entry, std::string& key) {
    std::string_view stored;
    if (!reader.stored_name_at(items.position(entry), stored)) return;
    switch (sort_by) {
    case SortKey::Name:
    case SortKey::Extension: {
        // Declared out here because shown may point into it until the key is appended.
        std::string converted;
        std::string_view shown = stored;
        if (!reader.shown_as_stored(stored)) shown = converted = reader.shown_name(stored);
        if (sort_by == SortKey::Name) append_name_key(key, shown);
        else append_extension_key(key, shown);
        break;
    }
    case SortKey::Time: {
        // Years before 1980 (Unix times) stay below the later ones.
        uint64_t year = static_cast<uint64_t>(std::max(reader.year + 2048, 0));
        // Packed with the year highest, so one number compares as the whole date does: 59 minutes
        // 59 seconds give 59 * 64 + 59 = 3835, below the 4096 of one hour. The clamp above keeps a
        // negative year from turning into a huge unsigned one.
        append_number_key(key, year << 26 | uint64_t{reader.month} << 22 | uint64_t{reader.day} << 17 |
                                   uint64_t{reader.hour} << 12 | uint64_t{reader.minute} << 6 | reader.second);
        break;
    }
    case SortKey::Size: append_number_key(key, reader.original); break;
    case SortKey::Ratio: append_number_key(key, reader.ratio); break;
    case SortKey::Archive: break;
    }
}

// The view is filled first, since sorted_folders takes both the rows and the folder shown from it;
// reversing comes last, over the finished order.
void Sorting::show_folder(uint32_t folder) {
    folder_view.show(folders, folder, flat.order);
    if (shown_by != SortKey::Archive && !flat.order.empty())
        folder_view.order_folders(sorted_folders(folder_view.folder_rows()));
    if (flat.reversed) folder_view.reverse();
}

// Folders sort by their names, by the sizes and ratio of all they hold, and
// by the newest entry below them; ties in archive order.
std::vector<uint32_t> Sorting::sorted_folders(const std::vector<uint32_t>& rows) const {
    std::vector<int64_t> newest;
    if (shown_by == SortKey::Time) {
        // The subfolder of the one shown that each folder lies in (a
        // parent's number is below its children's).
        uint32_t shown = folder_view.folder();
        // With folder 2 shown, folder 5 in it maps to 5, and folder 7 inside 5 takes over that 5.
        // The shown folder and those outside it keep UINT32_MAX, so entries lying directly in it
        // count for no subfolder.
        std::vector<uint32_t> under(folders.folders(), UINT32_MAX);
        for (uint32_t f = shown + 1; f < folders.folders(); ++f)
            under[f] = folders.parent(f) == shown ? f : under[folders.parent(f)];
        newest.assign(folders.folders(), -1);
        // flat.order is sorted by time here, so the last place written for a subfolder is that of
        // its newest entry.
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
        case SortKey::Name: append_name_key(key, name_as_utf8(folders.name(f), reader.names_code_page())); break;
        case SortKey::Extension:
            append_extension_key(key, name_as_utf8(folders.name(f), reader.names_code_page()));
            break;
        // A folder without entries has -1, which the added 1 turns into 0, below the 1 of the
        // first place.
        case SortKey::Time: append_number_key(key, static_cast<uint64_t>(newest[f] + 1)); break;
        case SortKey::Size: append_number_key(key, t.original); break;
        case SortKey::Ratio: append_number_key(key, t.average_ratio()); break;
        case SortKey::Archive: break;
        }
        keyed.emplace_back(std::move(key), f);
    }
    // Pairs compare by key and then by folder number, which settles equal keys.
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> sorted;
    for (const auto& k : keyed) sorted.push_back(k.second);
    return sorted;
}

// `going` holds entry numbers, not rows, hence the table by entry. If the entries at rows 1, 3 and
// 8 are going, row 5 gives 2; a row past the end counts the whole list.
int32_t Sorting::flat_rows_before(int32_t row, const std::vector<int32_t>& going) const {
    std::vector<bool> gone(items.size());
    for (int32_t i : going) gone[static_cast<size_t>(i)] = true;
    int32_t before = 0;
    auto rows = static_cast<int32_t>(flat.size());
    for (int32_t r = 0; r < row && r < rows; ++r) before += gone[flat.row(static_cast<size_t>(r)).id] ? 1 : 0;
    return before;
}

// None for the archive order of the start, "sorting..." until the order
// chosen is shown.
std::vector<Cell> Sorting::label(uint8_t attr) const {
    if (sort_by == SortKey::Archive && !sort_reversed && !pending()) return {};
    std::string text = sort_by == SortKey::Archive ? sort_key_name(sort_by) : std::string("by ") + sort_key_name(sort_by);
    if (sort_reversed) text += ", reversed";
    // For a key named K this turns "by K, reversed" into "sorting by K, reversed...", while a
    // return to archive order reads "to" and its name.
    if (pending()) text = (sort_by == SortKey::Archive ? "to " : "sorting ") + text + "...";
    std::vector<Cell> cells;
    for (char c : " " + text + " ") cells.push_back(Cell{static_cast<char32_t>(c), attr});
    return cells;
}
