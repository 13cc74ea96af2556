// Moving the selection bar, scrolling the list, and the keys.
#include <algorithm>
#include <limits>

#include "browser/abm.h"
#include "browser/find.h"
#include "browser/palette.h"

namespace {
const Cell scroll_fill{' ', Palette::list};
}  // namespace

int ABM::row_of(int32_t index) const { return index >= top && index <= bottom ? index - top : 0; }

bool ABM::too_small() const {
    return console.visible_columns() < least_columns || console.visible_rows() < least_rows;
}

void ABM::keep_selection_in_window() {
    int shown_rows = list_rows();
    int32_t count = shown_count();
    current = std::clamp(current, 0, std::max(count - 1, 0));
    if (current < top) top = current;
    if (current > top + shown_rows - 1) top = current - shown_rows + 1;
    top = std::max(0, std::min(top, count - shown_rows));
    bottom = top + shown_rows - 1;
}

// Moves the bar, scrolling the rows that stay on screen and drawing only
// the ones that come into the window.
void ABM::show_selection() {
    if (previous == current || too_small()) return;
    int32_t old_top = top, old_bottom = bottom;
    keep_selection_in_window();
    Layout at = layout();
    int list_top = Layout::list_top, list_left = Layout::list_left;
    int list_bottom = Layout::screen_row(at.list_rows() - 1), list_right = at.list_right();
    if (top > old_top) {
        console.scroll_up(list_top, list_left, list_bottom, list_right, top - old_top, scroll_fill);
        for (int32_t i = std::max(old_bottom, top); i <= bottom; ++i) write_item(row_of(i), i);
    } else if (top < old_top) {
        console.scroll_down(list_top, list_left, list_bottom, list_right, old_top - top, scroll_fill);
        for (int32_t i = top; i <= std::min(old_top, bottom); ++i) write_item(row_of(i), i);
    }
    paint_bar(row_of(previous), false);
    paint_bar(row_of(current), true);
    previous = current;
    show_whole_name();
}

// Selects the next row after the selection whose shown name begins with the
// character, letter case folded as Find folds it, going round to the first
// row; waits for entries not yet read.  False when the user asked to quit
// meanwhile.
bool ABM::first_character_search(char32_t typed) {
    char32_t wanted = fold_case(typed);
    std::string name;
    auto begins = [&](int32_t row) {
        // A first byte of ASCII shows as itself in every code page: most
        // rows of a long flat list are answered without reading the entry.
        ViewRow r = shown_list().row(static_cast<size_t>(row));
        if (r.kind == RowKind::Entry && shown_list().shows_paths()) {
            uint8_t first = items.first_byte(r.id);
            if (first < 0x80) return fold_case(first) == wanted;
        }
        if (!row_name(row, name)) return false;
        std::u32string shown = shown_folded(name);
        return !shown.empty() && shown[0] == wanted;
    };
    for (int32_t i = current + 1;; ++i) {
        if (i >= shown_count() && !wait_for_entries(i)) return false;
        if (i >= shown_count()) break;
        if (begins(i)) {
            current = i;
            return true;
        }
    }
    for (int32_t i = 0; i <= current && i < shown_count(); ++i)
        if (begins(i)) {
            current = i;
            return true;
        }
    return true;
}

BrowserCommand ABM::read_command() {
    Key key = console.read_key();
    // The message stays on the screen until the next key.
    if (!message.empty() && !message_seen) {
        message_seen = true;
        if (!too_small()) {
            draw_key_bar();
            show_whole_name();  // the row above the key bar, which a long message took
        }
    }
    // A keyboard that cannot be read (the terminal went away) ends the run.
    if (key.gone()) return BrowserCommand::Quit;
    if (key.resized()) {
        paint();
        return BrowserCommand::None;
    }
    const KeyBinding* binding = find_binding(key);
    if (too_small()) return binding && binding->command == BrowserCommand::Quit ? BrowserCommand::Quit : BrowserCommand::None;
    if (!binding) {
        if (key.kind == Key::Kind::Char && !first_character_search(key.ch)) return BrowserCommand::Quit;
        return BrowserCommand::None;
    }
    if (binding->command == BrowserCommand::Help) return BrowserCommand::Help;
    if (binding->command == BrowserCommand::Back && !leave_folder())
        return setting.depth > 0 ? BrowserCommand::Quit : BrowserCommand::None;
    if (binding->command == BrowserCommand::Back) return BrowserCommand::None;
    // On an empty list only Quit, Help, Add and Test do anything, and
    // Enter where the directory waits for its password.
    if (items.empty() && (binding->command == BrowserCommand::Add || binding->command == BrowserCommand::Test))
        return binding->command;
    if (items.empty() && binding->command == BrowserCommand::View && headers_encrypted && !listed_by_its_archiver())
        return binding->command;
    if (items.empty()) return binding->command == BrowserCommand::Quit ? BrowserCommand::Quit : BrowserCommand::None;
    if (binding->command == BrowserCommand::Sort) {
        choose_sort(Sorting::key_for(binding->code));
        return BrowserCommand::None;
    }
    BrowserCommand handled = BrowserCommand::None;
    if (view_key(*binding, handled)) return handled;
    // Down past the entries read so far, and End, wait for the reading.
    if (binding->movement == Movement::Down && !wait_for_entries(current + 1)) return BrowserCommand::Quit;
    if (binding->movement == Movement::Last && !wait_for_entries(std::numeric_limits<int32_t>::max()))
        return BrowserCommand::Quit;
    if (binding->movement == Movement::PageDown && !wait_for_entries(current + list_rows()))
        return BrowserCommand::Quit;
    int32_t last = shown_count() - 1;
    switch (binding->movement) {
    case Movement::First: current = 0; break;
    case Movement::Up: if (current > 0) --current; break;
    case Movement::Down: if (current < last) ++current; break;
    case Movement::Last: current = last; break;
    case Movement::PageDown: current = std::min(last, current + list_rows()); break;
    case Movement::PageUp: current = std::max(0, current - list_rows()); break;
    case Movement::None: break;
    }
    return binding->command;
}
