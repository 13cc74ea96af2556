/*
 * Ties each key to a command or a movement and to its help text, and looks keys up in that one
 * table. A Key is first sorted by its kind into scan code or character, then the table is searched
 * for that pair. key_groups walks the same table and joins neighbours with equal texts, so the
 * order of the rows is also the order of the help. A row moved away from the others with its text
 * would split their help line.
 */
#include "browser/keys.h"

namespace {
constexpr const char* view = "View the entry: extracted, shown with the viewer, removed";
constexpr const char* unpack = "Unpack the entry into the current directory";
// Keys that move the same way in both directions share a line of the help.
constexpr const char* one = "Go up, down one entry";
// The words follow the order of the rows, Home before End, since the help lists the keys in that
// order.
constexpr const char* ends = "Go to the first, the last entry";
constexpr const char* quit = "Quit (in an archive opened from another: back to it)";
// "Down" comes first because the PgDn row stands before the PgUp row.
constexpr const char* page = "Go one page down, up";
// Must differ from the text above: the Ctrl+F and Ctrl+B rows follow PgUp directly and would
// otherwise join its help line.
constexpr const char* page_as_less = "Go one page down, up, as in less";
// Only the F2 and Backspace rows carry this text. Enter, Right and Left have rows with their list
// meaning, so their use in folders is told here.
constexpr const char* folders =
    "Folder view on/off; Enter/Right open a folder; Backspace/Left go up one folder, and Backspace out of an "
    "archive opened from another";
constexpr const char* find = "Find a part of a name; again: next; Shift+F7: one before";
// Six rows share this text, but only the first has a key name, "Ctrl+F3..F8"; the five empty names
// add nothing to the help line.
constexpr const char* sort = "Sort by name, extension, date, size, archive order, ratio; again: reversed";
constexpr const char* marks = "Mark: Insert one, + - by pattern (* ? [...]), * inverts";
}  // namespace

// Keys with the same text stand together: the help screen shows them on one line.
const KeyBinding key_bindings[] = {
    {false, key::Enter, BrowserCommand::View, Movement::None, "Enter", view},
    {false, 32, BrowserCommand::View, Movement::None, "Space", view},
    {true, key::F3, BrowserCommand::View, Movement::None, "F3", view},
    {true, key::F4, BrowserCommand::Unpack, Movement::None, "F4", unpack},
    // The key bar shows "5Unpack", so F5 unpacks as well.
    {true, key::F5, BrowserCommand::Unpack, Movement::None, "F5", unpack},
    {true, key::F6, BrowserCommand::UnpackAll, Movement::None, "F6", "Unpack all, into a new folder named after the archive"},
    {true, key::ShiftF1, BrowserCommand::Add, Movement::None, "Shift+F1", "Add files, folders or patterns into the folder shown"},
    {true, key::ShiftF3, BrowserCommand::Test, Movement::None, "Shift+F3", "Test the archive with its own archiver"},
    {true, key::ShiftF5, BrowserCommand::UnpackTo, Movement::None, "Shift+F5",
     "Unpack the entry (or the marks) into a folder you name"},
    {true, key::ShiftF6, BrowserCommand::UnpackAllTo, Movement::None, "Shift+F6", "Unpack all into a folder you name"},
    {true, key::F8, BrowserCommand::Delete, Movement::None, "F8", "Delete the entry from the archive, after a question"},
    {true, key::F9, BrowserCommand::Names, Movement::None, "F9", "Read the names in the next code page"},
    {true, key::F11, BrowserCommand::ForgetPassword, Movement::None, "F11", "Forget the password of the entries marked # (encrypted)"},
    {true, key::F1, BrowserCommand::Help, Movement::None, "F1", "This help"},
    {false, key::Esc, BrowserCommand::Quit, Movement::None, "Esc", quit},
    {true, key::F10, BrowserCommand::Quit, Movement::None, "F10", quit},
    {true, key::Home, BrowserCommand::None, Movement::First, "Home", ends},
    {true, key::End, BrowserCommand::None, Movement::Last, "End", ends},
    {true, key::Up, BrowserCommand::None, Movement::Up, "Up", one},
    {true, key::Left, BrowserCommand::None, Movement::Up, "Left", one},
    {true, key::Down, BrowserCommand::None, Movement::Down, "Down", one},
    {true, key::Right, BrowserCommand::None, Movement::Down, "Right", one},
    // PgUp and PgDn page, as in every file manager and in less.
    {true, key::PgDn, BrowserCommand::None, Movement::PageDown, "PgDn", page},
    {true, key::PgUp, BrowserCommand::None, Movement::PageUp, "PgUp", page},
    {false, key::CtrlF, BrowserCommand::None, Movement::PageDown, "Ctrl+F", page_as_less},
    {false, key::CtrlB, BrowserCommand::None, Movement::PageUp, "Ctrl+B", page_as_less},
    // In the folder view Enter and Right open a folder, Left goes up as Backspace does.
    // Backspace leaves a folder first, then an archive opened from another.
    {true, key::F2, BrowserCommand::Folders, Movement::None, "F2", folders},
    {false, key::Backspace, BrowserCommand::Back, Movement::None, "Backspace", folders},
    {true, key::F7, BrowserCommand::Find, Movement::None, "F7", find},
    {true, key::ShiftF7, BrowserCommand::FindBack, Movement::None, "Shift+F7", find},
    {true, key::Insert, BrowserCommand::Mark, Movement::None, "Insert", marks},
    {false, '+', BrowserCommand::MarkPattern, Movement::None, "+", marks},
    {false, '-', BrowserCommand::UnmarkPattern, Movement::None, "-", marks},
    {false, '*', BrowserCommand::InvertMarks, Movement::None, "*", marks},
    // The sort keys of two-panel file managers, on one line of the help; the
    // same key again reverses.
    {true, key::CtrlF3, BrowserCommand::Sort, Movement::None, "Ctrl+F3..F8", sort},
    {true, key::CtrlF4, BrowserCommand::Sort, Movement::None, "", sort},
    {true, key::CtrlF5, BrowserCommand::Sort, Movement::None, "", sort},
    {true, key::CtrlF6, BrowserCommand::Sort, Movement::None, "", sort},
    {true, key::CtrlF7, BrowserCommand::Sort, Movement::None, "", sort},
    {true, key::CtrlF8, BrowserCommand::Sort, Movement::None, "", sort},
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the rows are given. A new row is counted by itself.
const int key_binding_count = sizeof key_bindings / sizeof key_bindings[0];

// The flag is part of the match, since scan codes and characters overlap: 60 is F2 as a scan code
// but "<" as a character, which has no row. The result points into the table itself, so the caller
// must not free it.
const KeyBinding* find_binding(bool extended, uint8_t code) {
    for (const KeyBinding& b : key_bindings)
        if (b.extended == extended && b.code == code) return &b;
    return nullptr;
}

// A resize or a lost keyboard is neither kind tested here and gives null, as does a named key with
// scan code 0, which no row has.
const KeyBinding* find_binding(const Key& key) {
    if (key.kind == Key::Kind::Named) return find_binding(true, key.scan);
    // The bound has to be tested before the cast to eight bits: U+0120 would be cut to 32 and act
    // as Space, opening the viewer.
    if (key.kind == Key::Kind::Char && key.ch < 0x80) return find_binding(false, static_cast<uint8_t>(key.ch));
    return nullptr;
}
