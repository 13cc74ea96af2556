/*
 * Keeps a grid of cells in memory, draws text into it, and hands it to the front end when show is
 * called or a key is awaited. Window writes follow the cursor, which wraps at the window's right
 * edge and scrolls the window at its bottom, while the cell operations take screen positions and
 * leave the cursor alone. Keys pass through one queue, pending, which is emptied before the front
 * end is asked, so strokes read too far and keys given back come first. A resize blanks the grid
 * and resets the window, so the caller must draw again after it.
 */
#include "browser/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/cp437.h"
#include "text/code_page.h"

Console::Console(Frontend& f) : frontend(f) { resize_to_terminal(); }

// Each side is raised to its least on its own: a terminal of 40 by 30 gives a grid of 60 by 30.
// The window becomes the whole screen again; the attribute and the cursor shape stay.
void Console::resize_to_terminal() {
    ScreenSize size = frontend.size();
    width = std::max(size.columns, least_columns);
    height = std::max(size.rows, least_rows);
    cells.assign(static_cast<size_t>(width * height), Cell{});
    window_left = window_top = 0;
    window_right = width - 1;
    window_bottom = height - 1;
    cursor_row = cursor_column = 0;
}

// Overwriting one half of a wide character blanks its other half, so that
// no half is ever left alone.
void Console::set_cell(size_t pos, const Cell& c) {
    Cell& old = cells[pos];
    // A Right written over a Right spares the Left before it, so a wide character can be replaced
    // by writing its Left cell and then its Right.
    if (old.part == CellPart::Right && pos > 0 && cells[pos - 1].part == CellPart::Left && c.part != CellPart::Right)
        cells[pos - 1] = Cell{' ', cells[pos - 1].attr};
    // The blank keeps the neighbour's attribute, so the colour beside the written cell does not
    // change.
    if (old.part == CellPart::Left && pos + 1 < cells.size() && cells[pos + 1].part == CellPart::Right &&
        c.part != CellPart::Left)
        cells[pos + 1] = Cell{' ', cells[pos + 1].attr};
    old = c;
}

void Console::fill_row(int row, int left, int right, Cell fill) {
    for (int c = left; c <= right; ++c) set_cell(static_cast<size_t>(row * width + c), fill);
}

void Console::clear_window() {
    for (int r = window_top; r <= window_bottom; ++r) fill_row(r, window_left, window_right, Cell{' ', attribute});
    cursor_row = window_top;
    cursor_column = window_left;
}

// A position outside the window leaves the cursor where it was; it is not moved to the nearest
// edge.
void Console::move_to(int column, int row) {
    int c = window_left + column - 1;
    int r = window_top + row - 1;
    if (c < window_left || c > window_right || r < window_top || r > window_bottom) return;
    cursor_row = r;
    cursor_column = c;
}

void Console::scroll_window_up() {
    scroll_up(window_top, window_left, window_bottom, window_right, 1, Cell{' ', attribute});
}

// The cursor moves on right after a character, so writing the window's bottom right cell scrolls
// the window at once, not at the next character.
void Console::advance_cursor() {
    if (++cursor_column <= window_right) return;
    cursor_column = window_left;
    if (cursor_row < window_bottom)
        ++cursor_row;
    else
        scroll_window_up();
}

void Console::write_text(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. A newline
        // byte is drawn as a glyph too and starts no new row.
        set_cell(static_cast<size_t>(cursor_row * width + cursor_column),
                 Cell{cp437_to_unicode(static_cast<uint8_t>(text[i])), attribute});
        advance_cursor();
    }
}

void Console::write_text(const char* text) { write_text(text, static_cast<int>(std::strlen(text))); }

void Console::write_char(char ch) { write_text(&ch, 1); }

void Console::write_formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the second pass needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        // The extra byte holds the terminator that vsnprintf writes; only the n characters before
        // it are drawn.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        write_text(text.data(), n);
    }
    va_end(again);
}

bool Console::inside_screen(int left, int top, int right, int bottom) const {
    return left >= 1 && left <= right && right <= width && top >= 1 && top <= bottom && bottom <= height;
}

// A rectangle not wholly on the screen is ignored, and the old window and cursor stay.
void Console::set_window(int left, int top, int right, int bottom) {
    if (!inside_screen(left, top, right, bottom)) return;
    window_left = left - 1;
    window_top = top - 1;
    window_right = right - 1;
    window_bottom = bottom - 1;
    cursor_row = window_top;
    cursor_column = window_left;
}

// The buffer must hold (right - left + 1) * (bottom - top + 1) cells, 2000 for 80 by 25. A result
// of 0 means that nothing was copied.
int Console::save_rect(int left, int top, int right, int bottom, Cell* buffer) const {
    if (!inside_screen(left, top, right, bottom)) return 0;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) *buffer++ = at(r, c);
    return 1;
}

// Reads the cells row by row, the order save_rect wrote them in. They go through set_cell, so a
// wide character cut by the rectangle's edge can lose its half outside.
int Console::restore_rect(int left, int top, int right, int bottom, const Cell* buffer) {
    if (!inside_screen(left, top, right, bottom)) return 0;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) set_cell(static_cast<size_t>(r * width + c), *buffer++);
    return 1;
}

bool Console::next_stroke(KeyStroke& stroke) {
    if (pending.empty()) return frontend.read_key(stroke);
    stroke = pending.front();
    pending.pop_front();
    return true;
}

namespace {
bool is_plain_byte(const KeyStroke& k) { return !k.resized && k.ch != 0 && k.scan == 0; }

// The bytes that follow a UTF-8 lead byte; 0 for a byte that leads none.
int continuation_count(uint8_t lead) {
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would pass U+10FFFF, so
    // neither counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}
}  // namespace

Key Console::read_key() {
    // While strokes are pending the screen is not shown, as no wait for the keyboard lies ahead.
    if (pending.empty()) show();
    KeyStroke stroke;
    if (!next_stroke(stroke)) return Key{};
    if (stroke.resized) {
        resize_to_terminal();
        return Key{Key::Kind::Resized, 0, 0, {}};
    }
    if (stroke.ch == 0 || (stroke.ch == 0xE0 && stroke.scan != 0)) return Key{Key::Kind::Named, stroke.scan, 0, {}};
    Key key{Key::Kind::Char, 0, stroke.ch, std::string(1, static_cast<char>(stroke.ch))};
    // The bytes of one character come together; a character cut short
    // leaves its lead byte standing for itself and the rest to come after.
    int more = continuation_count(stroke.ch);
    std::vector<KeyStroke> taken;
    // Further bytes are read only when they are there already, so a lead byte typed alone does not
    // block until the next key.
    while (static_cast<int>(taken.size()) < more && (!pending.empty() || frontend.key_waiting())) {
        KeyStroke next;
        if (!next_stroke(next)) break;
        taken.push_back(next);
        // The stroke that breaks the sequence is already in taken and goes back with the others; a
        // resize met here is thus handled by the next read_key.
        if (!is_plain_byte(next) || (next.ch & 0xC0) != 0x80) break;
    }
    std::string text = key.text;
    for (const KeyStroke& k : taken) text += static_cast<char>(k.ch);
    if (static_cast<int>(taken.size()) == more && more > 0 && valid_utf8(text)) {
        // The mask leaves the lead byte's payload bits, and each byte after it adds six. For E2 82
        // AC, more is 2 and the mask 0x0F: 0x02, then 0x82, then 0x20AC.
        char32_t c = static_cast<char32_t>(stroke.ch) & (0x3F >> more);
        for (const KeyStroke& k : taken) c = (c << 6) | (k.ch & 0x3F);
        key.ch = c;
        key.text = text;
    } else {
        // Put in front, since these strokes were read before those still pending; the key returned
        // is the first byte alone.
        pending.insert(pending.begin(), taken.begin(), taken.end());
    }
    return key;
}

bool Console::key_waiting() { return !pending.empty() || frontend.key_waiting(); }

// A character goes back as the bytes of its text, which read_key joins again; a named key goes
// back as its scan code with character 0.
void Console::give_back(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        if (key.kind == Key::Kind::Named) pending.push_back(KeyStroke{0, key.scan});
        if (key.kind == Key::Kind::Char)
            for (char c : key.text) pending.push_back(KeyStroke{static_cast<uint8_t>(c), 0});
    }
}

// Only the start is checked against the width: a count past the right edge runs on into the next
// row. At width 80, column 78 and count 4 change two cells there and two in the row below. The end
// of the grid stops it, also for a row below the screen.
void Console::put_attributes(int row, int column, int count, uint8_t attr) {
    if (row < 0 || column < 0 || column >= width) return;
    size_t end = cells.size();
    for (size_t i = 0, pos = static_cast<size_t>(row * width + column); static_cast<int>(i) < count && pos < end;
         ++i, ++pos)
        cells[pos].attr = attr;
}

void Console::put_text(int row, int column, const char* text, int length, uint8_t attr) {
    if (row < 0 || column < 0 || column >= width) return;
    size_t end = cells.size();
    for (size_t i = 0, pos = static_cast<size_t>(row * width + column); static_cast<int>(i) < length && pos < end;
         ++i, ++pos)
        set_cell(pos, Cell{cp437_to_unicode(static_cast<uint8_t>(text[i])), attr});
}

// The cells are written from left to right, so the Left half of a wide character is in place
// before its Right.
void Console::put_cells(int row, int column, const Cell* text, int count) {
    if (row < 0 || column < 0 || column >= width) return;
    size_t end = cells.size();
    for (size_t i = 0, pos = static_cast<size_t>(row * width + column); static_cast<int>(i) < count && pos < end;
         ++i, ++pos)
        set_cell(pos, text[i]);
}

// Clips a scroll to the screen; false when nothing is left to move.  A count
// of lines beyond the height fills the whole rectangle.
bool Console::clip_scroll(int& top, int& left, int& bottom, int& right, int& lines) const {
    // The caller's own values are changed, so scroll_up and scroll_down go on with the clipped
    // ones. For rows 20 to 30 on a screen of 25, bottom becomes 24 and a count of 9 becomes 5.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, height - 1);
    right = std::min(right, width - 1);
    if (top > bottom || left > right || lines <= 0) return false;
    lines = std::min(lines, bottom - top + 1);
    return true;
}

void Console::scroll_up(int top, int left, int bottom, int right, int lines, Cell fill) {
    if (!clip_scroll(top, left, bottom, right, lines)) return;
    // Going down from the top reads each row before it is overwritten. With rows 0 to 4 and 2
    // lines, rows 2, 3 and 4 move to 0, 1 and 2, and rows 3 and 4 are filled.
    for (int r = top; r + lines <= bottom; ++r)
        for (int c = left; c <= right; ++c) cell(r, c) = cell(r + lines, c);
    for (int r = bottom - lines + 1; r <= bottom; ++r) fill_row(r, left, right, fill);
}

void Console::scroll_down(int top, int left, int bottom, int right, int lines, Cell fill) {
    if (!clip_scroll(top, left, bottom, right, lines)) return;
    // Going up from the bottom, for the same reason: from the top, the first rows would be copied
    // over and over.
    for (int r = bottom; r - lines >= top; --r)
        for (int c = left; c <= right; ++c) cell(r, c) = cell(r - lines, c);
    for (int r = top; r < top + lines; ++r) fill_row(r, left, right, fill);
}
