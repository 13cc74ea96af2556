// The screen and keyboard operations of the browser, over a logical screen
// of cells, the terminal's size but at least least_columns x least_rows.  A front end
// shows the screen and supplies the keys: the terminal, or memory in tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "browser/key.h"

// The classic screen, the default size.
constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
// The smallest logical screen: it takes the terminal's size down to this,
// and a smaller terminal shows part of it.
constexpr int least_columns = 60;
constexpr int least_rows = 8;

// How much of a character a cell holds: a character two cells wide sits in
// its Left cell, and the Right cell beside it shows nothing of its own.
enum class CellPart : uint8_t { Whole, Left, Right };

struct Cell {
    char32_t ch = ' ';  // a Unicode code point, never a control
    uint8_t attr = 0x07;
    CellPart part = CellPart::Whole;
    // Combining marks drawn over the character; later ones are dropped.
    std::array<char32_t, 2> marks{};
    bool operator==(const Cell&) const = default;
};

enum class CursorShape { Hidden = 0, Solid = 1, Normal = 2 };

// One keystroke as a PC keyboard gives it: a character code, or 0 (or 0xE0)
// and a scan code for keys that have no character; or the news that the
// terminal changed its size.
struct KeyStroke {
    uint8_t ch = 0;
    uint8_t scan = 0;
    bool resized = false;
    int columns = 0, rows = 0;  // the new size, for a front end in memory
};

struct ScreenSize {
    int columns = screen_columns;
    int rows = screen_rows;
};

// What a front end shows: the cells, row after row, and the cursor (0-based).
struct ScreenView {
    const Cell* cells;
    int columns;
    int rows;
    int cursor_row;
    int cursor_column;
    CursorShape shape;
};

class Frontend {
public:
    virtual ~Frontend() = default;
    virtual void show(const ScreenView& view) = 0;
    // False when the keyboard cannot be read (the terminal went away).
    virtual bool read_key(KeyStroke& key) = 0;
    // True when a key can be read at once.
    virtual bool key_waiting() = 0;
    // Gives the terminal back until the next show.
    virtual void suspend() = 0;
    // The terminal's size in cells.
    virtual ScreenSize size() const = 0;
};

class Console {
public:
    explicit Console(Frontend& frontend);

    // Cursor operations: 1-based column and row within the window.
    void set_attribute(uint8_t attr) { attribute = attr; }
    void clear_window();
    void move_to(int column, int row);
    // Code page 437 bytes.
    void write_text(const char* text);
    void write_text(const char* text, int length);
    void write_char(char ch);
    void write_formatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void set_window(int left, int top, int right, int bottom);
    void set_cursor_shape(CursorShape s) { shape = s; }

    // Whole-screen rectangles, 1-based and inclusive; one Cell a cell.
    int save_rect(int left, int top, int right, int bottom, Cell* buffer) const;
    int restore_rect(int left, int top, int right, int bottom, const Cell* buffer);

    // The next key, the screen shown first.  A resize comes as a key, the
    // logical screen then resized and blank.  0xE0 leads a scan code only
    // with one: typed, it begins a character as any other byte does.
    Key read_key();
    // True when a key can be read at once.
    bool key_waiting();
    // Keys read ahead, given back: read_key gives them again, in this order,
    // before what the keyboard gives next (a resize is not given back).
    void give_back(const std::vector<Key>& keys);

    // Cell operations: 0-based row and column, cursor untouched.
    void put_attributes(int row, int column, int count, uint8_t attr);
    // Code page 437 bytes, each as its glyph.
    void put_text(int row, int column, const char* text, int length, uint8_t attr);
    // Cells as they are, attributes included.
    void put_cells(int row, int column, const Cell* text, int count);
    void scroll_up(int top, int left, int bottom, int right, int lines, Cell fill);
    void scroll_down(int top, int left, int bottom, int right, int lines, Cell fill);

    // Leaves full-screen mode: the terminal's own screen comes back.
    void suspend() { frontend.suspend(); }
    void show() { frontend.show(ScreenView{cells.data(), width, height, cursor_row, cursor_column, shape}); }

    int columns() const { return width; }
    int rows() const { return height; }
    // The rows the terminal shows: fewer than rows() on a small terminal,
    // which then loses rows near the bottom but keeps the last.
    int visible_rows() const { return frontend.size().rows; }
    int visible_columns() const { return frontend.size().columns; }

    const Cell& at(int row, int column) const { return cells[static_cast<size_t>(row * width + column)]; }
    int cursor_x() const { return cursor_column - window_left + 1; }  // window-relative, 1-based
    int cursor_y() const { return cursor_row - window_top + 1; }
    CursorShape cursor_shape() const { return shape; }
    uint8_t current_attribute() const { return attribute; }

private:
    Cell& cell(int row, int column) { return cells[static_cast<size_t>(row * width + column)]; }
    void set_cell(size_t pos, const Cell& c);
    void resize_to_terminal();
    bool inside_screen(int left, int top, int right, int bottom) const;
    void advance_cursor();
    void scroll_window_up();
    void fill_row(int row, int left, int right, Cell fill);
    bool clip_scroll(int& top, int& left, int& bottom, int& right, int& lines) const;

    Frontend& frontend;
    int width = screen_columns;
    int height = screen_rows;
    std::vector<Cell> cells;
    uint8_t attribute = 0x07;
    // The window and the cursor, 0-based and inclusive.
    int window_left = 0, window_top = 0, window_right = screen_columns - 1, window_bottom = screen_rows - 1;
    int cursor_row = 0, cursor_column = 0;
    CursorShape shape = CursorShape::Normal;
    // Strokes read past a character that did not complete.
    std::deque<KeyStroke> pending;
    bool next_stroke(KeyStroke& stroke);
};
