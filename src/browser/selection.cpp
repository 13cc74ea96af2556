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

void Selection::move(Movement movement, int32_t count, int page) {
    int32_t last = count - 1;
    switch (movement) {
    case Movement::First: current = 0; break;
    case Movement::Up: if (current > 0) --current; break;
    case Movement::Down: if (current < last) ++current; break;
    case Movement::Last: current = last; break;
    case Movement::PageDown: current = std::min(last, current + page); break;
    case Movement::PageUp: current = std::max(0, current - page); break;
    case Movement::None: break;
    }
}
