// The rows of whichever list is shown, the flat one or a folder: what each
// row is, how it is drawn and marked, and the keys of the folder view and
// of the marks.
#include <fnmatch.h>

#include <algorithm>
#include <limits>
#include <string>

#include "archive/report_format.h"
#include "browser/abm.h"
#include "browser/name_cells.h"
#include "browser/palette.h"
#include "browser/prompt_line.h"
#include "text/code_page.h"

namespace {
constexpr uint8_t attr_list = Palette::list, attr_marked = Palette::marked;
constexpr char mark_character = '*';

// A row's sizes, ratio, date and time: the name begins after them.
size_t figures_width() {
    static const size_t width = [] {
        std::string line;
        append_screen_entry(line, 0, 0, 0, 1, 1, 0, 0, 0);
        return line.size();
    }();
    return width;
}

// A folder row's figures: its sizes and ratio, and in the date and time
// columns how many entries it stands for.
// The sizes come as the archive's totals show them.
std::string folder_figures(uint64_t original, uint64_t packed, const FolderTotals& t, uint64_t below, bool packed_known) {
    std::string line;
    append_screen_entry(line, original, packed, t.average_ratio(), 0, 0, 0, 0, 0, packed_known);
    constexpr size_t stamp_at = 25;
    std::string number = std::to_string(below) + (below == 1 ? " entry" : " entries");
    size_t stamp_end = line.size() - 2;
    line.replace(stamp_at, stamp_end - stamp_at, std::string(stamp_end - stamp_at, ' '));
    if (number.size() <= stamp_end - stamp_at) line.replace(stamp_end - number.size(), number.size(), number);
    return line;
}
}  // namespace

int32_t ABM::shown_count() const { return static_cast<int32_t>(shown_list().size()); }

int32_t ABM::selected_entry() const {
    if (current < 0 || current >= shown_count()) return -1;
    ViewRow row = shown_list().row(static_cast<size_t>(current));
    return row.kind == RowKind::Entry ? static_cast<int32_t>(row.id) : -1;
}

bool ABM::row_name(int32_t row, std::string& name) {
    name.clear();
    if (row < 0 || row >= shown_count()) return false;
    const ListModel& list = shown_list();
    ViewRow r = list.row(static_cast<size_t>(row));
    if (r.kind == RowKind::Up) return false;
    if (r.kind == RowKind::Folder) {
        name = name_as_utf8(folders.name(r.id), names_code_page()) + "/";
        return true;
    }
    if (!stored_name(static_cast<int32_t>(r.id), name)) return false;
    name = list.shows_paths() ? shown_name(name) : last_shown_part(shown_name(name));
    return true;
}

// The last part of a name as shown: in the characters a name converts to,
// every slash separates.
std::string ABM::last_shown_part(const std::string& shown) {
    size_t begin = 0, end = 0;
    FolderIndex::last_part(shown, begin, end);
    return shown.substr(begin, end - begin);
}

bool ABM::row_marked(int32_t row) const {
    if (row < 0 || row >= shown_count()) return false;
    ViewRow r = shown_list().row(static_cast<size_t>(row));
    if (r.kind == RowKind::Entry) return marks.marked(r.id);
    return r.kind == RowKind::Folder && marks.folder_marked(r.id);
}

// A marked row: a colour of its own, and a mark before the name for a
// terminal without colours.
void ABM::show_mark(int row) {
    console.put_attributes(Layout::screen_row(row), Layout::list_left, console.columns() - 2, attr_marked);
    console.put_text(Layout::screen_row(row), static_cast<int>(figures_width()), &mark_character, 1, attr_marked);
}

void ABM::write_view_row(int row, int32_t index) {
    int width = console.columns() - 2;
    ViewRow r = folder_view.row(static_cast<size_t>(index));
    std::string figures, name;
    if (r.kind == RowKind::Up) {
        figures.assign(figures_width(), ' ');
        name = "..";
    } else if (r.kind == RowKind::Folder) {
        const FolderTotals& t = folders.totals(r.id);
        figures = folder_figures(shown_total(t.original), shown_total(t.packed), t, folders.below(r.id), packed_sums());
        name = name_as_utf8(folders.name(r.id), names_code_page()) + "/";
    } else {
        size_t name_at = 0;
        entry_line(static_cast<int32_t>(r.id), figures, name_at);
        std::string whole = figures.substr(name_at);
        figures.resize(name_at);
        name = last_shown_part(shown_name(whole));
    }
    std::vector<Cell> cells;
    for (char c : figures.substr(0, static_cast<size_t>(width))) cells.push_back(Cell{static_cast<char32_t>(c), attr_list});
    std::vector<Cell> shown = fit_cut_front(name_cells(name, attr_list), width - static_cast<int>(cells.size()), attr_list);
    cells.insert(cells.end(), shown.begin(), shown.end());
    console.put_cells(Layout::screen_row(row), Layout::list_left, cells.data(), static_cast<int>(cells.size()));
    if (row_marked(index)) show_mark(row);
}

// What the bottom frame line shows in the folder view: the selected row's
// whole stored name when its row cuts it, else the folder's path.
std::vector<Cell> ABM::folder_line(uint8_t attr) {
    std::string name;
    int room = console.columns() - 2 - static_cast<int>(figures_width());
    if (row_name(current, name) && static_cast<int>(name_cells(name, attr).size()) > room) {
        int32_t entry = selected_entry();
        if (entry >= 0 && stored_name(entry, name)) return name_cells(shown_name(name), attr);
    }
    std::string path = name_as_utf8(folders.path(folder_view.folder()), names_code_page());
    return name_cells("/" + path + (path.empty() ? "" : "/"), attr);
}

void ABM::add_view_totals(std::string& report) {
    if (folder_view.is_open()) {
        const FolderTotals& t = folders.totals(folder_view.folder());
        report.clear();
        uint64_t below = folders.below(folder_view.folder());
        append_screen_totals(report, shown_total(t.original), shown_total(t.packed), t.average_ratio(),
                             static_cast<uint32_t>(below),
                             below == 1 ? "entry" : "entries", packed_sums());
    }
    std::string marked_text;
    if (marks.any()) {
        FolderTotals marked = marks.totals(FolderIndex::top);
        marked_text = ", " + std::to_string(marked.count) + " marked: " + std::to_string(marked.original);
    }
    // The archive's count gives way to the marks on a row too short for
    // both: the flat list shows it, and a cut size would read as another.
    std::string of_all = " of " + std::to_string(items.size());
    if (folder_view.is_open() && report.size() + of_all.size() + marked_text.size() <= static_cast<size_t>(console.columns() - 2))
        report += of_all;
    report += marked_text;
}

// Shows the folder with the bar on its first row; the caller moves the bar and paints.
void ABM::open_folder(uint32_t folder) {
    sorting.show_folder(folder);
    current = 0;
    top = 0;
}

bool ABM::leave_folder() {
    uint32_t left = folder_view.folder();
    if (!folder_view.is_open() || left == FolderIndex::top) return false;
    open_folder(folders.parent(left));
    current = std::max(0, folder_view.row_of_folder(left));
    paint();
    return true;
}

bool ABM::toggle_folders() {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    if (!folder_view.is_open()) {
        int32_t entry = items.empty() ? -1 : selected_entry();
        if (entry < 0) {
            open_folder(FolderIndex::top);
        } else if (folders.is_folder_entry(static_cast<size_t>(entry))) {
            // A stored folder entry is shown as its folder's row, in the folder above.
            uint32_t folder = folders.folder_of(static_cast<size_t>(entry));
            open_folder(folders.parent(folder));
            current = std::max(0, folder_view.row_of_folder(folder));
        } else {
            open_folder(folders.folder_of(static_cast<size_t>(entry)));
            current = std::max(0, folder_view.row_of_entry(entry));
        }
        paint();
        return true;
    }
    // Back in the flat list the bar is on the entry of the row, or on the
    // first entry of the folder.
    ViewRow row = shown_count() > 0 ? folder_view.row(static_cast<size_t>(current))
                                    : ViewRow{RowKind::Up, folder_view.folder()};
    int32_t entry = 0;
    if (row.kind == RowKind::Entry) {
        entry = static_cast<int32_t>(row.id);
    } else {
        uint32_t folder = row.id;
        std::vector<bool> inside = folders.inside_flags(folder);
        for (size_t e = 0; e < folders.entries(); ++e)
            if (inside[folders.folder_of(e)]) {
                entry = static_cast<int32_t>(e);
                break;
            }
    }
    folder_view.close();
    current = flat.row_of_entry(static_cast<uint32_t>(entry));
    paint();
    return true;
}

void ABM::reopen_folder_view() {
    reopen_folder = false;
    if (!wait_for_order()) {
        quit_asked = true;
        return;
    }
    // The folder again, or the nearest one above it that is still there.
    sorting.show_folder(folders.find(reopen_path));
}

void ABM::mark_entry(int32_t index, bool on) {
    Entry entry;
    if (index >= 0 && static_cast<size_t>(index) < items.size() &&
        entry_at(items.position(static_cast<size_t>(index)), entry))
        marks.set(static_cast<size_t>(index), on, entry.original, entry.packed, entry.ratio);
}

void ABM::toggle_mark() {
    int32_t entry = selected_entry();
    if (entry >= 0) {
        mark_entry(entry, !marks.marked(static_cast<size_t>(entry)));
    } else if (current >= 0 && current < shown_count()) {
        ViewRow row = shown_list().row(static_cast<size_t>(current));
        if (row.kind == RowKind::Folder) marks.set_folder(row.id, !marks.folder_marked(row.id));
    }
    write_item(row_of(current), current);
    // The row is written afresh; the bar stays on it until it moves, and on
    // the last row it does not move.
    paint_bar(row_of(current), true);
    write_totals();
}

// The rows whose name matches the pattern as the shell matches a name: in
// the flat list each entry's whole stored name, in a folder the name its row
// shows (without the slash of a folder).
bool ABM::mark_by_pattern(bool on) {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    PromptLine prompt(on ? "Mark names like: " : "Unmark names like: ");
    for (;;) {
        prompt.draw(console);
        Key key;
        if (!read_prompt_key(key)) return false;
        if (key.resized()) continue;
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Changed) continue;
        if (taken != PromptKey::Accept || prompt.text.empty()) {
            draw_key_bar();
            return true;
        }
        break;
    }
    prompt.note = "marking...";
    prompt.draw(console);
    console.show();
    std::string name;
    // Folders that match are marked together at the end: one pass over the entries.
    std::vector<bool> matched_folders(folders.folders(), false);
    bool any_folder = false;
    const ListModel& list = shown_list();
    for (int32_t row = 0; row < shown_count(); ++row) {
        if (!row_name(row, name)) continue;
        ViewRow r = list.row(static_cast<size_t>(row));
        if (r.kind == RowKind::Folder) {
            name.pop_back();
            if (fnmatch(prompt.text.c_str(), name.c_str(), 0) == 0) any_folder = matched_folders[r.id] = true;
            continue;
        }
        if (fnmatch(prompt.text.c_str(), name.c_str(), 0) == 0) mark_entry(static_cast<int32_t>(r.id), on);
    }
    if (any_folder) marks.set_folders(std::move(matched_folders), on);
    paint();
    return true;
}

// In a folder the marks of all the folder stands for; in the flat list all.
bool ABM::invert_marks() {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    marks.invert(folder_view.is_open() ? folder_view.folder() : FolderIndex::top);
    paint();
    return true;
}

// The keys of the folder view and of the marks; false when the key is left
// to the usual handling.  `result` says whether to quit.
bool ABM::view_key(const KeyBinding& binding, BrowserCommand& result) {
    result = BrowserCommand::None;
    auto done = [&](bool going_on) {
        if (!going_on) result = BrowserCommand::Quit;
        return true;
    };
    switch (binding.command) {
    case BrowserCommand::Folders: return done(toggle_folders());
    case BrowserCommand::Find: return done(find_name(false));
    case BrowserCommand::FindBack: return done(find_name(true));
    case BrowserCommand::MarkPattern: return done(mark_by_pattern(true));
    case BrowserCommand::UnmarkPattern: return done(mark_by_pattern(false));
    case BrowserCommand::InvertMarks: return done(invert_marks());
    case BrowserCommand::Mark: {
        toggle_mark();
        if (!wait_for_entries(current + 1)) return done(false);
        if (current + 1 < shown_count()) ++current;
        return true;
    }
    default: break;
    }
    if (!folder_view.is_open()) return false;
    bool any_row = current >= 0 && current < shown_count();
    ViewRow row = any_row ? folder_view.row(static_cast<size_t>(current)) : ViewRow{RowKind::Entry, 0};
    bool on_folder = any_row && row.kind == RowKind::Folder;
    bool on_up = any_row && row.kind == RowKind::Up;
    bool opens = binding.command == BrowserCommand::View || (binding.extended && binding.code == key::Right);
    bool goes_up = binding.extended && binding.code == key::Left;
    if (opens && on_folder) {
        open_folder(row.id);
        paint();
        return true;
    }
    if ((opens && on_up) || (goes_up && folder_view.folder() != FolderIndex::top)) return leave_folder();
    // A folder row stands for its entries; the ".." row for none.
    if ((binding.command == BrowserCommand::Unpack || binding.command == BrowserCommand::Delete) &&
        targets.command_targets().empty()) {
        message = std::string(binding.command == BrowserCommand::Unpack ? "Unpack" : "Delete") +
                  ": the .. row stands for no entry; nothing was run";
        message_seen = false;
        draw_key_bar();
        return true;
    }
    return false;
}

bool ABM::read_prompt_key(Key& key) {
    key = console.read_key();
    if (key.gone()) return false;
    if (key.resized()) paint();
    return true;
}
