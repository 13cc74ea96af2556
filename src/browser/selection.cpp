// Keeping the selection inside the window of rows.
#include "browser/selection.h"

#include <algorithm>

void Selection::reset(int rows) {
    current = previous = top = 0;
    bottom = rows - 1;
}

void Selection::keep_in_window(int32_t count, int rows) {
    current = std::clamp(current, 0, std::max(count - 1, 0));
    if (current < top) top = current;
    if (current > top + rows - 1) top = current - rows + 1;
    top = std::max(0, std::min(top, count - rows));
    bottom = top + rows - 1;
}
