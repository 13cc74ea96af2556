// The line over the key bar while a command runs, over one entry or many: shown
// once the command has taken half a second, with the entries done of all and
// the one at hand; Esc asks the command to stop.  Meanwhile the archivers'
// output is kept off the screen (its last line still reaches the message).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "archiver/progress.h"
#include "browser/console.h"

class ProgressLine {
public:
    ProgressLine(Console& console, std::string command, std::chrono::milliseconds delay);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows how far the command has come; false once Esc was pressed.
    bool update(int64_t done, int64_t all, const std::string& name);
    // update, for a command to call.
    Progress progress() {
        return [this](int64_t done, int64_t all, const std::string& name) { return update(done, all, name); };
    }
    bool shown() const { return drawn; }

    // While it lives, the terminal shows the screen again, in the middle of
    // the command of the line shown (if one is): for a prompt that asks
    // something the command needs.
    class ScreenBack {
    public:
        ScreenBack();
        ~ScreenBack();
        ScreenBack(const ScreenBack&) = delete;
        ScreenBack& operator=(const ScreenBack&) = delete;

    private:
        int nowhere = -1;
    };

private:
    Console& console;
    std::string command;
    std::chrono::milliseconds delay;  // how long the command runs before the line shows
    std::chrono::steady_clock::time_point start;
    bool drawn = false;
    bool stopped = false;
    int screen_output = -1;  // our standard output while it is put aside
    static ProgressLine* active;  // the line of the command under way
};
