// The front end on the user's terminal, through ncurses.  Full-screen mode
// starts at the first show; suspend gives the terminal back as it was.
#pragma once

#include <vector>

#include "browser/console.h"

class TerminalFrontend : public Frontend {
public:
    TerminalFrontend() = default;
    TerminalFrontend(const TerminalFrontend&) = delete;
    TerminalFrontend& operator=(const TerminalFrontend&) = delete;
    ~TerminalFrontend() override;

    void show(const ScreenView& view) override;
    bool read_key(KeyStroke& key) override;
    bool key_waiting() override;
    void suspend() override;
    ScreenSize size() const override;

private:
    bool start();
    void draw(bool everything);
    int put_cell(int row, int column, const Cell& cell);
    int terminal_row(int row) const;

    bool started = false;  // ncurses has been set up
    bool failed = false;   // the terminal cannot be used
    std::vector<Cell> wanted;
    std::vector<Cell> drawn;
    bool drawn_valid = false;
    ScreenView view{};
    int color_mode = 0;  // 16, 8 or 0 colours
    mutable ScreenSize reported;  // the size given before full-screen mode started
};
