// A front end in memory: the screen as last shown, and a queue of keys.
// When the queue runs dry the keyboard reads as gone.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "browser/console.h"

class MemoryFrontend : public Frontend {
public:
    void show(const ScreenView& view) override;
    bool read_key(KeyStroke& key) override;
    void suspend() override { ++suspends; }

    void type(uint8_t ch) { keys.push_back(KeyStroke{ch, 0}); }
    void press(uint8_t scan) { keys.push_back(KeyStroke{0, scan}); }
    void type_text(const std::string& text) {
        for (char c : text) type(static_cast<uint8_t>(c));
    }

    // The characters of one shown row, and all 25 as lines of text.
    std::string row_text(int row) const;
    std::string screen_text() const;

    std::vector<Cell> shown;
    ScreenView last{};
    std::deque<KeyStroke> keys;
    int shows = 0;
    int suspends = 0;
};
