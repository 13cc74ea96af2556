// Where the parts of the browser's screen stand, from the console's size:
// the title, the frame and column heads, the list, the totals, the bottom
// frame line (which shows a long name whole) and the key bar.  Rows and
// columns 0-based.
#pragma once

struct Layout {
    int columns;
    int rows;

    static constexpr int list_top = 3;  // the screen row of the first list row
    static constexpr int list_left = 1;
    int list_rows() const { return rows - 7; }
    int list_right() const { return columns - 2; }
    // The screen row of list row `row`; list_rows() is the totals' row.
    static constexpr int screen_row(int row) { return list_top + row; }
    int totals_row() const { return rows - 3; }
    int frame_bottom() const { return rows - 2; }
    int key_bar() const { return rows - 1; }
};
