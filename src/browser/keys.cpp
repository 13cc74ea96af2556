#include "browser/keys.h"

const KeyBinding key_bindings[] = {
    {false, 13, BrowserCommand::View, Movement::None},
    {false, 32, BrowserCommand::View, Movement::None},
    {false, 27, BrowserCommand::Quit, Movement::None},
    {true, 61, BrowserCommand::View, Movement::None},
    {true, 62, BrowserCommand::Unpack, Movement::None},
    // The key bar shows "5Unpack", so F5 unpacks as well.
    {true, 63, BrowserCommand::Unpack, Movement::None},
    {true, 66, BrowserCommand::Delete, Movement::None},
    {true, 68, BrowserCommand::Quit, Movement::None},
    {true, 71, BrowserCommand::None, Movement::First},
    {true, 73, BrowserCommand::None, Movement::First},
    {true, 72, BrowserCommand::None, Movement::Up},
    {true, 75, BrowserCommand::None, Movement::Up},
    {true, 80, BrowserCommand::None, Movement::Down},
    {true, 77, BrowserCommand::None, Movement::Down},
    {true, 79, BrowserCommand::None, Movement::Last},
    {true, 81, BrowserCommand::None, Movement::Last},
};

const KeyBinding* find_binding(bool extended, uint8_t code) {
    for (const KeyBinding& b : key_bindings)
        if (b.extended == extended && b.code == code) return &b;
    return nullptr;
}
