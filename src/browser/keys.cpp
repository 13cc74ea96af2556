#include "browser/keys.h"

const KeyBinding key_bindings[] = {
    {false, 13, BrowserCommand::View, Movement::None, "Enter"},
    {false, 32, BrowserCommand::View, Movement::None, "Space"},
    {false, 27, BrowserCommand::Quit, Movement::None, "Esc"},
    {true, 61, BrowserCommand::View, Movement::None, "F3"},
    {true, 62, BrowserCommand::Unpack, Movement::None, "F4"},
    // The key bar shows "5Unpack", so F5 unpacks as well.
    {true, 63, BrowserCommand::Unpack, Movement::None, "F5"},
    {true, 66, BrowserCommand::Delete, Movement::None, "F8"},
    {true, 68, BrowserCommand::Quit, Movement::None, "F10"},
    {true, 71, BrowserCommand::None, Movement::First, "Home"},
    {true, 73, BrowserCommand::None, Movement::First, "PgUp"},
    {true, 72, BrowserCommand::None, Movement::Up, "Up"},
    {true, 75, BrowserCommand::None, Movement::Up, "Left"},
    {true, 80, BrowserCommand::None, Movement::Down, "Down"},
    {true, 77, BrowserCommand::None, Movement::Down, "Right"},
    {true, 79, BrowserCommand::None, Movement::Last, "End"},
    {true, 81, BrowserCommand::None, Movement::Last, "PgDn"},
};

const int key_binding_count = static_cast<int>(sizeof key_bindings / sizeof key_bindings[0]);

const KeyBinding* find_binding(bool extended, uint8_t code) {
    for (const KeyBinding& b : key_bindings)
        if (b.extended == extended && b.code == code) return &b;
    return nullptr;
}
