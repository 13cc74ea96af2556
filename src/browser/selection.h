// The selection bar and the window of rows it shows: which row is selected,
// which one was when the screen was last drawn, and the rows in the window.
// It knows nothing of what the rows hold; the browser says how many there
// are and how many fit.
#pragma once

#include <cstdint>

#include "browser/keys.h"

class Selection {
public:
    // The first row selected, at the top of a window of `rows` rows.
    void reset(int rows);
    // The one place that sets the window for the selection: `current`
    // within the list and the window, and the window full where the rows
    // allow.
    void keep_in_window(int32_t count, int rows);
    // The bar moved by a key over a list of `count` rows, a page being
    // `page` rows.
    void move(Movement movement, int32_t count, int page);
    // The window's row of a list row; 0 for one outside the window.
    int row_of(int32_t index) const { return index >= top && index <= bottom ? index - top : 0; }
    bool moved() const { return previous != current; }

    int32_t current = 0;
    int32_t previous = 0;  // where the bar was drawn last
    int32_t top = 0;
    int32_t bottom = 17;
};
