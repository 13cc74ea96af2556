#include "browser/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

Console::Console(Frontend& f) : frontend(f), cells(static_cast<size_t>(screen_columns * screen_rows)) {}

void Console::fill_row(int row, int left, int right, Cell fill) {
    for (int c = left; c <= right; ++c) cell(row, c) = fill;
}

void Console::clear_window() {
    for (int r = window_top; r <= window_bottom; ++r) fill_row(r, window_left, window_right, Cell{' ', attribute});
    cursor_row = window_top;
    cursor_column = window_left;
}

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
        cell(cursor_row, cursor_column) = Cell{static_cast<uint8_t>(text[i]), attribute};
        advance_cursor();
    }
}

void Console::write_text(const char* text) { write_text(text, static_cast<int>(std::strlen(text))); }

void Console::write_char(char ch) { write_text(&ch, 1); }

void Console::write_formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        write_text(text.data(), n);
    }
    va_end(again);
}

void Console::set_window(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > screen_columns || top < 1 || top > bottom || bottom > screen_rows) return;
    window_left = left - 1;
    window_top = top - 1;
    window_right = right - 1;
    window_bottom = bottom - 1;
    cursor_row = window_top;
    cursor_column = window_left;
}

namespace {
bool inside_screen(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= screen_columns && top >= 1 && top <= bottom && bottom <= screen_rows;
}
}  // namespace

int Console::save_rect(int left, int top, int right, int bottom, uint8_t* buffer) const {
    if (!inside_screen(left, top, right, bottom)) return 0;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            *buffer++ = at(r, c).ch;
            *buffer++ = at(r, c).attr;
        }
    return 1;
}

int Console::restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!inside_screen(left, top, right, bottom)) return 0;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            cell(r, c) = Cell{buffer[0], buffer[1]};
            buffer += 2;
        }
    return 1;
}

int Console::read_key() {
    if (scan_pending) {
        scan_pending = false;
        return pending_scan;
    }
    show();
    KeyStroke key;
    if (!frontend.read_key(key)) return -1;
    if (key.ch == 0 || key.ch == 0xE0) {
        pending_scan = key.scan;
        scan_pending = true;
        return 0;
    }
    return key.ch;
}

void Console::put_attributes(int row, int column, int count, uint8_t attr) {
    if (row < 0 || column < 0 || column >= screen_columns) return;
    for (int i = 0, pos = row * screen_columns + column; i < count && pos < screen_columns * screen_rows; ++i, ++pos)
        cells[static_cast<size_t>(pos)].attr = attr;
}

void Console::put_text(int row, int column, const char* text, int length, uint8_t attr) {
    if (row < 0 || column < 0 || column >= screen_columns) return;
    for (int i = 0, pos = row * screen_columns + column; i < length && pos < screen_columns * screen_rows; ++i, ++pos)
        cells[static_cast<size_t>(pos)] = Cell{static_cast<uint8_t>(text[i]), attr};
}

namespace {
// Clips a scroll to the screen; false when nothing is left to move.  A count
// of lines beyond the height fills the whole rectangle.
bool clip_scroll(int& top, int& left, int& bottom, int& right, int& lines) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, screen_rows - 1);
    right = std::min(right, screen_columns - 1);
    if (top > bottom || left > right || lines <= 0) return false;
    lines = std::min(lines, bottom - top + 1);
    return true;
}
}  // namespace

void Console::scroll_up(int top, int left, int bottom, int right, int lines, Cell fill) {
    if (!clip_scroll(top, left, bottom, right, lines)) return;
    for (int r = top; r + lines <= bottom; ++r)
        for (int c = left; c <= right; ++c) cell(r, c) = cell(r + lines, c);
    for (int r = bottom - lines + 1; r <= bottom; ++r) fill_row(r, left, right, fill);
}

void Console::scroll_down(int top, int left, int bottom, int right, int lines, Cell fill) {
    if (!clip_scroll(top, left, bottom, right, lines)) return;
    for (int r = bottom; r - lines >= top; --r)
        for (int c = left; c <= right; ++c) cell(r, c) = cell(r - lines, c);
    for (int r = top; r < top + lines; ++r) fill_row(r, left, right, fill);
}
