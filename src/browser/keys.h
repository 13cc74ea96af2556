// The browser's keys: what each key does, in one table, which the key
// handling and the help screen both read.
#pragma once

#include <cstdint>

#include "browser/key.h"

enum class BrowserCommand {
    None = -1, View = 0, Unpack = 1, Delete = 2, Quit = 3, Help = 4, Back = 5, UnpackAll = 6, Names = 7,
    UnpackTo, UnpackAllTo,
    // Handled in the list itself: the folder view, find and the marks.
    Folders, Find, FindBack, Mark, MarkPattern, UnmarkPattern, InvertMarks, ForgetPassword, Sort,
    // Also on an empty list.
    Add, Test
};

enum class Movement { None, First, Up, Down, Last, PageUp, PageDown };

struct KeyBinding {
    bool extended;  // a key that comes as 0 (or 0xE0) and a scan code
    uint8_t code;   // the character code, or the scan code
    BrowserCommand command;
    Movement movement;
    const char* key_name;
    const char* what;  // what the key does, for the help screen
};

extern const KeyBinding key_bindings[];
extern const int key_binding_count;

// The binding of a key, or null for a key without one.
const KeyBinding* find_binding(bool extended, uint8_t code);
const KeyBinding* find_binding(const Key& key);
