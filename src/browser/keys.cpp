#include "browser/keys.h"

namespace {
constexpr const char* view = "View the entry: extracted, shown with the viewer, removed";
constexpr const char* unpack = "Unpack the entry into the current directory";
// Keys that move the same way in both directions share a line of the help.
constexpr const char* one = "Go up, down one entry";
constexpr const char* ends = "Go to the first, the last entry";
constexpr const char* quit = "Quit (in an archive opened from another: back to it)";
constexpr const char* page = "Go one page down, up";
constexpr const char* folders = "Folder view on/off; Enter/Right open, Backspace/Left: up";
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
    {true, 64, BrowserCommand::UnpackAll, Movement::None, "F6", "Unpack all, into a new folder named after the archive"},
    {true, 66, BrowserCommand::Delete, Movement::None, "F8", "Delete the entry from the archive, after a question"},
    {true, 67, BrowserCommand::Names, Movement::None, "F9", "Read the names in the next code page"},
    {true, 59, BrowserCommand::Help, Movement::None, "F1", "This help"},
    {false, 27, BrowserCommand::Quit, Movement::None, "Esc", quit},
    {true, 68, BrowserCommand::Quit, Movement::None, "F10", quit},
    {true, 71, BrowserCommand::None, Movement::First, "Home", ends},
    {true, 73, BrowserCommand::None, Movement::First, "PgUp", ends},
    {true, 79, BrowserCommand::None, Movement::Last, "End", ends},
    {true, 81, BrowserCommand::None, Movement::Last, "PgDn", ends},
    {true, 72, BrowserCommand::None, Movement::Up, "Up", one},
    {true, 75, BrowserCommand::None, Movement::Up, "Left", one},
    {true, 80, BrowserCommand::None, Movement::Down, "Down", one},
    {true, 77, BrowserCommand::None, Movement::Down, "Right", one},
    {false, 6, BrowserCommand::None, Movement::PageDown, "Ctrl+F", page},
    {false, 2, BrowserCommand::None, Movement::PageUp, "Ctrl+B", page},
    // In the folder view Enter and Right open a folder, Left goes up as Backspace does.
    // Backspace leaves a folder first, then an archive opened from another.
    {true, 60, BrowserCommand::Folders, Movement::None, "F2", folders},
    {false, 8, BrowserCommand::Back, Movement::None, "Backspace", folders},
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
