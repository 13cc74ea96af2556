/*
 * Keeps a copy of each screen shown and feeds queued keys to whoever reads them.
 */
#include "browser/memory_frontend.h"

#include "browser/name_cells.h"

void MemoryFrontend::show(const ScreenView& view) {
    shown.assign(view.cells, view.cells + view.columns * view.rows);
    last = view;
    // Points at the copy, so the kept view does not depend on the caller's cells.
    last.cells = shown.data();
    ++shows;
}

bool MemoryFrontend::read_key(KeyStroke& key) {
    if (keys.empty()) return false;
    key = keys.front();
    keys.pop_front();
    // Keys queued before the resize are still read at the old size.
    if (key.resized) terminal = ScreenSize{key.columns, key.rows};
    return true;
}

std::string MemoryFrontend::row_text(int row) const {
    if (shown.empty()) return {};
    return cells_text(&shown[static_cast<size_t>(row * last.columns)], static_cast<size_t>(last.columns));
}

std::string MemoryFrontend::screen_text() const {
    std::string text;
    for (int r = 0; r < last.rows; ++r) text += row_text(r) + "\n";
    return text;
}
