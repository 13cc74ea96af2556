// The selection and its window on their own: clamped to the list, the
// window full where the rows allow, whatever moved the bar or changed the list.
#include "browser/selection.h"

#include <gtest/gtest.h>

// With 18 rows and 100 entries the last full window starts at 82, so a bar at 120 comes back to 99
// with the top at 82. A bar at 70 under a window from 40 takes the last row, which puts the top at
// 53.
TEST(Selection, KeepsTheBarInsideAFullWindow) {
    struct Case {
        const char* what;
        int32_t current, top, count;
        int32_t want_current, want_top;
    };
    const int rows = 18;
    const Case cases[] = {
        {"an empty list", 5, 3, 0, 0, 0},
        {"a list shorter than the window", 4, 2, 10, 4, 0},
        {"the bar past the end", 120, 90, 100, 99, 82},
        {"the bar above the window", 10, 40, 100, 10, 10},
        {"the bar below the window", 70, 40, 100, 70, 53},
        {"the list shrank under the window", 30, 60, 50, 30, 30},
        {"a window that ran past the end", 95, 90, 100, 95, 82},
    };
    for (const Case& c : cases) {
        Selection s;
        s.current = c.current;
        s.top = c.top;
        s.keep_in_window(c.count, rows);
        EXPECT_EQ(s.current, c.want_current) << c.what;
        EXPECT_EQ(s.top, c.want_top) << c.what;
        // The bottom follows from the top and the rows, not from the list: with no entries at all
        // it is still 17.
        EXPECT_EQ(s.bottom, s.top + rows - 1) << c.what;
        EXPECT_EQ(s.row_of(s.current), s.current - s.top) << c.what;
    }
}

// A move past an end lands on that end and does not wrap: a page down from 20 would reach 38 and
// gives 29, a page up from 10 would reach -8 and gives 0.
TEST(Selection, MovesStopAtTheEnds) {
    struct Case {
        Movement movement;
        int32_t from, want;
    };
    const int32_t count = 30;
    const int page = 18;
    const Case cases[] = {
        {Movement::Up, 0, 0},         {Movement::Down, 29, 29},     {Movement::Down, 3, 4},
        {Movement::PageDown, 20, 29}, {Movement::PageUp, 10, 0},    {Movement::PageUp, 25, 7},
        {Movement::First, 17, 0},     {Movement::Last, 2, 29},      {Movement::None, 12, 12},
    };
    for (const Case& c : cases) {
        Selection s;
        s.current = c.from;
        s.move(c.movement, count, page);
        EXPECT_EQ(s.current, c.want) << static_cast<int>(c.movement) << " from " << c.from;
    }
}
