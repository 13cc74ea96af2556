// Marking rows by hand, by pattern and by inverting.
#include "browser/mark_commands.h"

#include <fnmatch.h>

#include <limits>
#include <vector>

#include "browser/abm.h"
#include "browser/prompt_line.h"

void MarkCommands::mark_entry(int32_t index, bool on) {
    Entry entry;
    if (index >= 0 && static_cast<size_t>(index) < abm.items.size() &&
        abm.entry_at(abm.items.position(static_cast<size_t>(index)), entry))
        abm.marks.set(static_cast<size_t>(index), on, entry.original, entry.packed, entry.ratio);
}

void MarkCommands::toggle_mark() {
    Selection& selection = abm.selection;
    Marks& marks = abm.marks;
    int32_t entry = abm.selected_entry();
    if (entry >= 0) {
        mark_entry(entry, !marks.marked(static_cast<size_t>(entry)));
    } else if (selection.current >= 0 && selection.current < abm.shown_count()) {
        ViewRow row = abm.shown_list().row(static_cast<size_t>(selection.current));
        if (row.kind == RowKind::Folder) marks.set_folder(row.id, !marks.folder_marked(row.id));
    }
    abm.shown_rows.draw(selection.row_of(selection.current), selection.current);
    // The row is written afresh; the bar stays on it until it moves, and on
    // the last row it does not move.
    abm.shown_rows.paint_bar(selection.row_of(selection.current), true);
    abm.write_totals();
}

bool MarkCommands::toggle_and_step() {
    toggle_mark();
    int32_t& current = abm.selection.current;
    if (!abm.wait_for_entries(current + 1)) return false;
    if (current + 1 < abm.shown_count()) ++current;
    return true;
}

bool MarkCommands::ask_pattern(bool on, std::string& pattern) {
    PromptLine prompt(on ? "Mark names like: " : "Unmark names like: ");
    for (;;) {
        prompt.draw(abm.console);
        Key key;
        if (!abm.read_prompt_key(key)) return false;
        if (key.resized()) continue;
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Changed) continue;
        if (taken == PromptKey::Accept) pattern = prompt.text;
        if (taken != PromptKey::Accept || prompt.text.empty()) return true;
        prompt.note = "marking...";
        prompt.draw(abm.console);
        abm.console.show();
        return true;
    }
}

// The rows whose name matches the pattern as the shell matches a name: in
// the flat list each entry's whole stored name, in a folder the name its row
// shows (without the slash of a folder).
void MarkCommands::mark_matching(const std::string& pattern, bool on) {
    std::string name;
    // Folders that match are marked together at the end: one pass over the entries.
    std::vector<bool> matched_folders(abm.folders.folders(), false);
    bool any_folder = false;
    const ListModel& list = abm.shown_list();
    for (int32_t row = 0; row < abm.shown_count(); ++row) {
        if (!abm.shown_rows.name(row, name)) continue;
        ViewRow r = list.row(static_cast<size_t>(row));
        if (r.kind == RowKind::Folder) {
            name.pop_back();
            if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) any_folder = matched_folders[r.id] = true;
            continue;
        }
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) mark_entry(static_cast<int32_t>(r.id), on);
    }
    if (any_folder) abm.marks.set_folders(std::move(matched_folders), on);
}

bool MarkCommands::mark_by_pattern(bool on) {
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    std::string pattern;
    if (!ask_pattern(on, pattern)) return false;
    if (pattern.empty()) {
        abm.draw_key_bar();
        return true;
    }
    mark_matching(pattern, on);
    abm.paint();
    return true;
}

bool MarkCommands::invert_marks() {
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    const FolderView& view = abm.folder_view;
    abm.marks.invert(view.is_open() ? view.folder() : FolderIndex::top);
    abm.paint();
    return true;
}
