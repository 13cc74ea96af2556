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

}  // namespace

int32_t ABM::shown_count() const { return static_cast<int32_t>(shown_list().size()); }

int32_t ABM::selected_entry() const {
    if (selection.current < 0 || selection.current >= shown_count()) return -1;
    ViewRow row = shown_list().row(static_cast<size_t>(selection.current));
    return row.kind == RowKind::Entry ? static_cast<int32_t>(row.id) : -1;
}

// Shows the folder with the bar on its first row; the caller moves the bar and paints.
void ABM::open_folder(uint32_t folder) {
    show_folder(folder);
    selection.current = 0;
    selection.top = 0;
}

bool ABM::leave_folder() {
    uint32_t left = folder_view.folder();
    if (!folder_view.is_open() || left == FolderIndex::top) return false;
    open_folder(folders.parent(left));
    selection.current = std::max(0, folder_view.row_of_folder(left));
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
            selection.current = std::max(0, folder_view.row_of_folder(folder));
        } else {
            open_folder(folders.folder_of(static_cast<size_t>(entry)));
            selection.current = std::max(0, folder_view.row_of_entry(entry));
        }
        paint();
        return true;
    }
    // Back in the flat list the bar is on the entry of the row, or on the
    // first entry of the folder.
    ViewRow row = shown_count() > 0 ? folder_view.row(static_cast<size_t>(selection.current))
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
    selection.current = flat.row_of_entry(static_cast<uint32_t>(entry));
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
    show_folder(folders.find(reopen_path));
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
    case BrowserCommand::Find: return done(find.find_name(false));
    case BrowserCommand::FindBack: return done(find.find_name(true));
    case BrowserCommand::MarkPattern: return done(mark_commands.mark_by_pattern(true));
    case BrowserCommand::UnmarkPattern: return done(mark_commands.mark_by_pattern(false));
    case BrowserCommand::InvertMarks: return done(mark_commands.invert_marks());
    case BrowserCommand::Mark: return done(mark_commands.toggle_and_step());
    default: break;
    }
    if (!folder_view.is_open()) return false;
    bool any_row = selection.current >= 0 && selection.current < shown_count();
    ViewRow row = any_row ? folder_view.row(static_cast<size_t>(selection.current)) : ViewRow{RowKind::Entry, 0};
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
        command_targets().empty()) {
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
