// The rows of the list shown, drawn the same way for the flat list and the
// folder view: each row's figures, name and mark come from the list model.
#include "browser/list_rows.h"

#include <algorithm>

#include "archive/report_format.h"
#include "browser/abm.h"
#include "browser/cp437.h"
#include "browser/name_cells.h"
#include "browser/palette.h"
#include "text/code_page.h"

namespace {
constexpr uint8_t attr_list = Palette::list, attr_bar = Palette::bar, attr_marked = Palette::marked,
                  attr_marked_bar = Palette::marked_bar;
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

void ListRows::draw(int row, int32_t index) {
    Console& console = abm.console;
    const ListModel& list = abm.shown_list();
    int width = console.columns() - 2;
    ViewRow r = list.row(static_cast<size_t>(index));
    std::string figures, name;
    if (r.kind == RowKind::Up) {
        figures.assign(figures_width(), ' ');
        name = "..";
    } else if (r.kind == RowKind::Folder) {
        const FolderTotals& t = abm.folders.totals(r.id);
        figures = folder_figures(abm.shown_total(t.original), abm.shown_total(t.packed), t, abm.folders.below(r.id),
                                 abm.packed_sums());
        name = name_as_utf8(abm.folders.name(r.id), abm.names_code_page()) + "/";
    } else {
        size_t name_at = 0;
        abm.entry_line(static_cast<int32_t>(r.id), figures, name_at);
        name = abm.shown_name(std::string_view(figures).substr(name_at));
        if (!list.shows_paths()) name = last_shown_part(name);
        figures.resize(name_at);
    }
    std::vector<Cell> cells = cp437_cells(std::string_view(figures).substr(0, static_cast<size_t>(width)), attr_list);
    std::vector<Cell> shown = fit_cut_front(name_cells(name, attr_list), width - static_cast<int>(cells.size()), attr_list);
    cells.insert(cells.end(), shown.begin(), shown.end());
    console.put_cells(Layout::screen_row(row), Layout::list_left, cells.data(), static_cast<int>(cells.size()));
    if (marked(index)) show_mark(row);
}

void ListRows::paint_bar(int row, bool selected) {
    uint8_t attr = selected ? attr_bar : attr_list;
    // A marked row keeps its yellow under the bar.
    if (marked(abm.selection.top + row)) attr = selected ? attr_marked_bar : attr_marked;
    abm.console.put_attributes(Layout::screen_row(row), Layout::list_left, abm.console.columns() - 2, attr);
}

bool ListRows::name(int32_t row, std::string& name) {
    name.clear();
    if (row < 0 || row >= abm.shown_count()) return false;
    const ListModel& list = abm.shown_list();
    ViewRow r = list.row(static_cast<size_t>(row));
    if (r.kind == RowKind::Up) return false;
    if (r.kind == RowKind::Folder) {
        name = name_as_utf8(abm.folders.name(r.id), abm.names_code_page()) + "/";
        return true;
    }
    if (!abm.stored_name(static_cast<int32_t>(r.id), name)) return false;
    name = list.shows_paths() ? abm.shown_name(name) : last_shown_part(abm.shown_name(name));
    return true;
}

// In the characters a name converts to, every slash separates.
std::string ListRows::last_shown_part(const std::string& shown) {
    size_t begin = 0, end = 0;
    FolderIndex::last_part(shown, begin, end);
    return shown.substr(begin, end - begin);
}

bool ListRows::marked(int32_t row) const {
    if (row < 0 || row >= abm.shown_count()) return false;
    ViewRow r = abm.shown_list().row(static_cast<size_t>(row));
    if (r.kind == RowKind::Entry) return abm.marks.marked(r.id);
    return r.kind == RowKind::Folder && abm.marks.folder_marked(r.id);
}

// A marked row: a colour of its own, and a mark before the name for a
// terminal without colours.
void ListRows::show_mark(int row) {
    Console& console = abm.console;
    console.put_attributes(Layout::screen_row(row), Layout::list_left, console.columns() - 2, attr_marked);
    console.put_text(Layout::screen_row(row), static_cast<int>(figures_width()), &mark_character, 1, attr_marked);
}

std::vector<Cell> ListRows::folder_line(uint8_t attr) {
    std::string shown;
    int room = abm.console.columns() - 2 - static_cast<int>(figures_width());
    if (name(abm.selection.current, shown) && static_cast<int>(name_cells(shown, attr).size()) > room) {
        int32_t entry = abm.selected_entry();
        if (entry >= 0 && abm.stored_name(entry, shown)) return name_cells(abm.shown_name(shown), attr);
    }
    std::string path = name_as_utf8(abm.folders.path(abm.folder_view.folder()), abm.names_code_page());
    return name_cells("/" + path + (path.empty() ? "" : "/"), attr);
}

void ListRows::add_view_totals(std::string& report) {
    const FolderView& view = abm.folder_view;
    const FolderIndex& folders = abm.folders;
    if (view.is_open()) {
        const FolderTotals& t = folders.totals(view.folder());
        report.clear();
        uint64_t below = folders.below(view.folder());
        append_screen_totals(report, abm.shown_total(t.original), abm.shown_total(t.packed), t.average_ratio(),
                             static_cast<uint32_t>(below), below == 1 ? "entry" : "entries", abm.packed_sums());
    }
    std::string marked_text;
    if (abm.marks.any()) {
        FolderTotals marked = abm.marks.totals(FolderIndex::top);
        marked_text = ", " + std::to_string(marked.count) + " marked: " + std::to_string(marked.original);
    }
    // The archive's count gives way to the marks on a row too short for
    // both: the flat list shows it, and a cut size would read as another.
    std::string of_all = " of " + std::to_string(abm.items.size());
    if (view.is_open() && report.size() + of_all.size() + marked_text.size() <= static_cast<size_t>(abm.console.columns() - 2))
        report += of_all;
    report += marked_text;
}
