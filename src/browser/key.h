// A key as every loop of the browser reads it: a character (the bytes of
// one UTF-8 character put together), a key without a character by its PC
// scan code, the news of a new terminal size, or a keyboard gone.
#pragma once

#include <cstdint>
#include <string>

// The keys by name: scan codes of the keys without a character, and the
// character codes that act as keys.
namespace key {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Insert = 82;
// Shift+F1 to Shift+F10 are 84 to 93.
constexpr uint8_t F11 = 133;
constexpr uint8_t ShiftF1 = 84, ShiftF3 = 86, ShiftF5 = 88, ShiftF6 = 89, ShiftF7 = 90;
// Ctrl+F1 to Ctrl+F10 are 94 to 103.
constexpr uint8_t CtrlF3 = 96, CtrlF4 = 97, CtrlF5 = 98, CtrlF6 = 99, CtrlF7 = 100, CtrlF8 = 101;
constexpr uint8_t CtrlB = 2, CtrlF = 6, Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Rubout = 127;
}  // namespace key

struct Key {
    enum class Kind : uint8_t { Char, Named, Resized, Gone };
    Kind kind = Kind::Gone;
    uint8_t scan = 0;   // a named key's scan code (0: one the terminal gave no name)
    char32_t ch = 0;    // a character's code point; a byte that starts no UTF-8 character stands for itself
    std::string text;   // the bytes typed for the character

    bool is(char32_t c) const { return kind == Kind::Char && ch == c; }
    bool named(uint8_t s) const { return kind == Kind::Named && scan == s; }
    bool resized() const { return kind == Kind::Resized; }
    bool gone() const { return kind == Kind::Gone; }
};
