#include "browser/memory_frontend.h"

void MemoryFrontend::show(const ScreenView& view) {
    shown.assign(view.cells, view.cells + screen_columns * screen_rows);
    last = view;
    last.cells = shown.data();
    ++shows;
}

bool MemoryFrontend::read_key(KeyStroke& key) {
    if (keys.empty()) return false;
    key = keys.front();
    keys.pop_front();
    return true;
}

std::string MemoryFrontend::row_text(int row) const {
    std::string text;
    if (shown.empty()) return text;
    for (int c = 0; c < screen_columns; ++c) text += static_cast<char>(shown[static_cast<size_t>(row * screen_columns + c)].ch);
    return text;
}

std::string MemoryFrontend::screen_text() const {
    std::string text;
    for (int r = 0; r < screen_rows; ++r) text += row_text(r) + "\n";
    return text;
}
