// The screen and keyboard operations of the browser, over an 80 x 25 logical
// screen of (character, attribute) cells.  A front end shows the screen and
// supplies the keys: the terminal, or memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

enum class CursorShape { Hidden = 0, Solid = 1, Normal = 2 };

// One keystroke as a PC keyboard gives it: a character code, or 0 (or 0xE0)
// and a scan code for keys that have no character.
struct KeyStroke {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

// What a front end shows: the cells, row after row, and the cursor (0-based).
struct ScreenView {
    const Cell* cells;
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
    // Gives the terminal back until the next show.
    virtual void suspend() = 0;
};

class Console {
public:
    explicit Console(Frontend& frontend);

    // Cursor operations: 1-based column and row within the window.
    void set_attribute(uint8_t attr) { attribute = attr; }
    void clear_window();
    void move_to(int column, int row);
    void write_text(const char* text);
    void write_text(const char* text, int length);
    void write_char(char ch);
    void write_formatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void set_window(int left, int top, int right, int bottom);
    void set_cursor_shape(CursorShape s) { shape = s; }

    // Whole-screen rectangles, 1-based and inclusive; 2 bytes a cell.
    int save_rect(int left, int top, int right, int bottom, uint8_t* buffer) const;
    int restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer);

    // A character code; 0 and then the scan code for keys without one; -1
    // when the keyboard cannot be read.  Shows the screen first.
    int read_key();

    // Cell operations: 0-based row and column, cursor untouched.
    void put_attributes(int row, int column, int count, uint8_t attr);
    void put_text(int row, int column, const char* text, int length, uint8_t attr);
    void scroll_up(int top, int left, int bottom, int right, int lines, Cell fill);
    void scroll_down(int top, int left, int bottom, int right, int lines, Cell fill);

    // Leaves full-screen mode: the terminal's own screen comes back.
    void suspend() { frontend.suspend(); }
    void show() { frontend.show(ScreenView{cells.data(), cursor_row, cursor_column, shape}); }

    const Cell& at(int row, int column) const { return cells[static_cast<size_t>(row * screen_columns + column)]; }
    int cursor_x() const { return cursor_column - window_left + 1; }  // window-relative, 1-based
    int cursor_y() const { return cursor_row - window_top + 1; }
    CursorShape cursor_shape() const { return shape; }
    uint8_t current_attribute() const { return attribute; }

private:
    Cell& cell(int row, int column) { return cells[static_cast<size_t>(row * screen_columns + column)]; }
    void advance_cursor();
    void scroll_window_up();
    void fill_row(int row, int left, int right, Cell fill);

    Frontend& frontend;
    std::vector<Cell> cells;
    uint8_t attribute = 0x07;
    // The window and the cursor, 0-based and inclusive.
    int window_left = 0, window_top = 0, window_right = screen_columns - 1, window_bottom = screen_rows - 1;
    int cursor_row = 0, cursor_column = 0;
    CursorShape shape = CursorShape::Normal;
    bool scan_pending = false;
    uint8_t pending_scan = 0;
};
