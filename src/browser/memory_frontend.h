// A front end in memory: the screen as last shown, a terminal size, and a
// queue of keys.  When the queue runs dry the keyboard reads as gone.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "browser/console.h"

class MemoryFrontend : public Frontend {
public:
    explicit MemoryFrontend(int columns = screen_columns, int rows = screen_rows) : terminal{columns, rows} {}

    void show(const ScreenView& view) override;
    bool read_key(KeyStroke& key) override;
    bool key_waiting() override { return !keys_only_when_read && !keys.empty(); }
    void suspend() override { ++suspends; }
    ScreenSize size() const override { return terminal; }

    void type(uint8_t ch) { keys.push_back(KeyStroke{ch, 0}); }
    void press(uint8_t scan) { keys.push_back(KeyStroke{0, scan}); }
    void type_text(const std::string& text) {
        for (char c : text) type(static_cast<uint8_t>(c));
    }
    // The terminal takes the new size when the queue reaches this point.
    void resize(int columns, int rows) { keys.push_back(KeyStroke{0, 0, true, columns, rows}); }

    // One shown row as UTF-8 text, and all rows as lines of text.
    std::string row_text(int row) const;
    std::string screen_text() const;

    std::vector<Cell> shown;
    ScreenView last{};
    std::deque<KeyStroke> keys;
    // The queued keys wait for the loops that read a key: a command that
    // looks for Esc meanwhile (a slow archiver, a loaded machine) finds none.
    bool keys_only_when_read = false;
    int shows = 0;
    int suspends = 0;

private:
    ScreenSize terminal;
};
