#include "browser/keys.h"

namespace {
constexpr const char* view = "View the entry: extracted, shown with the viewer, removed";
constexpr const char* unpack = "Unpack the entry into the current directory";
constexpr const char* first = "Go to the first entry";
constexpr const char* up = "Go up one entry";
constexpr const char* down = "Go down one entry";
constexpr const char* last = "Go to the last entry";
constexpr const char* quit = "Quit (in an archive opened from another: back to it)";
constexpr const char* page = "Go one page down, up";
constexpr const char* folders = "Folders on/off; Enter/Right opens, Left/Backspace: up";
constexpr const char* find = "Find a part of a name; again: next; Shift+F7: one before";
constexpr const char* marks = "Mark: Insert one, + - by pattern (* ? [...]), * inverts";
}  // namespace

// Keys with the same text stand together: the help screen shows them on one line.
const KeyBinding key_bindings[] = {
    {false, 13, BrowserCommand::View, Movement::None, "Enter", view},
    {false, 32, BrowserCommand::View, Movement::None, "Space", view},
    {true, 61, BrowserCommand::View, Movement::None, "F3", view},
    {true, 62, BrowserCommand::Unpack, Movement::None, "F4", unpack},
    // The key bar shows "5Unpack", so F5 unpacks as well.
    {true, 63, BrowserCommand::Unpack, Movement::None, "F5", unpack},
    {true, 66, BrowserCommand::Delete, Movement::None, "F8", "Delete the entry from the archive"},
    {true, 59, BrowserCommand::Help, Movement::None, "F1", "This help"},
    {false, 27, BrowserCommand::Quit, Movement::None, "Esc", quit},
    {true, 68, BrowserCommand::Quit, Movement::None, "F10", quit},
    // Backspace leaves a folder first, then an archive opened from another.
    {false, 8, BrowserCommand::Back, Movement::None, "Backspace", "Up a folder, or back to the archive this was opened from"},
    {true, 71, BrowserCommand::None, Movement::First, "Home", first},
    {true, 73, BrowserCommand::None, Movement::First, "PgUp", first},
    {true, 72, BrowserCommand::None, Movement::Up, "Up", up},
    {true, 75, BrowserCommand::None, Movement::Up, "Left", up},
    {true, 80, BrowserCommand::None, Movement::Down, "Down", down},
    {true, 77, BrowserCommand::None, Movement::Down, "Right", down},
    {true, 79, BrowserCommand::None, Movement::Last, "End", last},
    {true, 81, BrowserCommand::None, Movement::Last, "PgDn", last},
    {false, 6, BrowserCommand::None, Movement::PageDown, "Ctrl+F", page},
    {false, 2, BrowserCommand::None, Movement::PageUp, "Ctrl+B", page},
    // In the folder view Enter and Right open a folder, Left goes up as Backspace does.
    {true, 60, BrowserCommand::Folders, Movement::None, "F2", folders},
    {true, 65, BrowserCommand::Find, Movement::None, "F7", find},
    {true, 90, BrowserCommand::FindBack, Movement::None, "Shift+F7", find},
    {true, 82, BrowserCommand::Mark, Movement::None, "Insert", marks},
    {false, '+', BrowserCommand::MarkPattern, Movement::None, "+", marks},
    {false, '-', BrowserCommand::UnmarkPattern, Movement::None, "-", marks},
    {false, '*', BrowserCommand::InvertMarks, Movement::None, "*", marks},
};
const int key_binding_count = sizeof key_bindings / sizeof key_bindings[0];

const KeyBinding* find_binding(bool extended, uint8_t code) {
    for (const KeyBinding& b : key_bindings)
        if (b.extended == extended && b.code == code) return &b;
    return nullptr;
}
