#include "browser/keys.h"

namespace {
constexpr const char* view = "View the entry: extracted, shown with the viewer, removed";
constexpr const char* unpack = "Unpack the entry into the current directory";
constexpr const char* first = "Go to the first entry";
constexpr const char* up = "Go up one entry";
constexpr const char* down = "Go down one entry";
constexpr const char* last = "Go to the last entry";
constexpr const char* quit = "Quit (in an archive opened from another: back to it)";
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
    {true, 66, BrowserCommand::Delete, Movement::None, "F8", "Delete the entry from the archive"},
    {true, 67, BrowserCommand::Names, Movement::None, "F9", "Read the names in the next code page"},
    {true, 59, BrowserCommand::Help, Movement::None, "F1", "This help"},
    {false, 27, BrowserCommand::Quit, Movement::None, "Esc", quit},
    {true, 68, BrowserCommand::Quit, Movement::None, "F10", quit},
    {false, 8, BrowserCommand::Back, Movement::None, "Backspace", "Back to the archive this one was opened from"},
    {true, 71, BrowserCommand::None, Movement::First, "Home", first},
    {true, 73, BrowserCommand::None, Movement::First, "PgUp", first},
    {true, 72, BrowserCommand::None, Movement::Up, "Up", up},
    {true, 75, BrowserCommand::None, Movement::Up, "Left", up},
    {true, 80, BrowserCommand::None, Movement::Down, "Down", down},
    {true, 77, BrowserCommand::None, Movement::Down, "Right", down},
    {true, 79, BrowserCommand::None, Movement::Last, "End", last},
    {true, 81, BrowserCommand::None, Movement::Last, "PgDn", last},
};
const int key_binding_count = sizeof key_bindings / sizeof key_bindings[0];

const KeyBinding* find_binding(bool extended, uint8_t code) {
    for (const KeyBinding& b : key_bindings)
        if (b.extended == extended && b.code == code) return &b;
    return nullptr;
}
