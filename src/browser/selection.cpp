// Moving the selection bar, scrolling the list, and the keys.
#include <algorithm>
#include <limits>

#include "browser/abm.h"

namespace {
const Cell scroll_fill{' ', 0x1B};
constexpr int list_top = 3, list_left = 1;

uint8_t fold(int c) { return static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c); }
}  // namespace

int ABM::row_of(int32_t index) const { return index >= top && index <= bottom ? index - top : 0; }

void ABM::show_selection() {
    if (previous == current) return;
    int last_row = list_rows() - 1;
    int list_bottom = list_top + last_row, list_right = console.columns() - 2;
    if (current > previous && current > bottom) {
        console.scroll_up(list_top, list_left, list_bottom, list_right, current - bottom, scroll_fill);
        int32_t old_bottom = bottom;
        bottom = current;
        top = current - last_row;
        for (int32_t i = std::max(old_bottom, top); i <= current; ++i) write_item(row_of(i), i);
    } else if (current < previous && current < top) {
        console.scroll_down(list_top, list_left, list_bottom, list_right, top - current, scroll_fill);
        int32_t old_top = top;
        top = current;
        bottom = current + last_row;
        for (int32_t i = current; i <= std::min(old_top, bottom); ++i) write_item(row_of(i), i);
    }
    paint_bar(row_of(previous), false);
    paint_bar(row_of(current), true);
    previous = current;
    show_whole_name();
}

// Selects the next entry after the selection whose name begins with the
// character, going round to the first entry; waits for entries not yet read.
// False when the user asked to quit meanwhile.
bool ABM::first_character_search(int key) {
    uint8_t wanted = fold(key);
    for (int32_t i = current + 1;; ++i) {
        if (static_cast<size_t>(i) >= items.size() && !wait_for_entries(i)) return false;
        if (static_cast<size_t>(i) >= items.size()) break;
        if (fold(items.first_byte(static_cast<size_t>(i))) == wanted) {
            current = i;
            return true;
        }
    }
    for (int32_t i = 0; i <= current && static_cast<size_t>(i) < items.size(); ++i)
        if (fold(items.first_byte(static_cast<size_t>(i))) == wanted) {
            current = i;
            return true;
        }
    return true;
}

BrowserCommand ABM::read_command() {
    int key = console.read_key();
    // The message stays on the screen until the next key.
    if (!message.empty() && !message_seen) {
        message_seen = true;
        draw_key_bar();
    }
    // A keyboard that cannot be read (the terminal went away) ends the run.
    if (key == -1) return BrowserCommand::Quit;
    if (key == key_resized) {
        paint();
        return BrowserCommand::None;
    }
    bool extended = key == 0 || key == 224;
    if (extended) key = console.read_key();
    if (key == -1) return BrowserCommand::Quit;
    if (key == key_resized) {
        paint();
        return BrowserCommand::None;
    }
    const KeyBinding* binding = find_binding(extended, static_cast<uint8_t>(key));
    if (!binding) {
        if (!extended && !first_character_search(key)) return BrowserCommand::Quit;
        return BrowserCommand::None;
    }
    if (binding->command == BrowserCommand::Help) return BrowserCommand::Help;
    if (binding->command == BrowserCommand::Back) return depth > 0 ? BrowserCommand::Quit : BrowserCommand::None;
    // On an empty list only Quit and Help do anything.
    if (items.empty()) return binding->command == BrowserCommand::Quit ? BrowserCommand::Quit : BrowserCommand::None;
    // Down past the entries read so far, and End, wait for the reading.
    if (binding->movement == Movement::Down && !wait_for_entries(current + 1)) return BrowserCommand::Quit;
    if (binding->movement == Movement::Last && !wait_for_entries(std::numeric_limits<int32_t>::max()))
        return BrowserCommand::Quit;
    int32_t last = static_cast<int32_t>(items.size()) - 1;
    switch (binding->movement) {
    case Movement::First: current = 0; break;
    case Movement::Up: if (current > 0) --current; break;
    case Movement::Down: if (current < last) ++current; break;
    case Movement::Last: current = last; break;
    case Movement::None: break;
    }
    return binding->command;
}
