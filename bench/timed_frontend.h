// A front end in memory that notes the longest time between two questions
// for a key: how long a key would wait, for the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>

#include "browser/abm.h"
#include "browser/memory_frontend.h"

using Clock = std::chrono::steady_clock;
inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class TimedFrontend : public MemoryFrontend {
public:
    bool key_waiting() override {
        auto now = Clock::now();
        if (asked) longest = std::max(longest, ms(now - last_asked));
        asked = true;
        last_asked = now;
        return MemoryFrontend::key_waiting();
    }
    bool read_key(KeyStroke& key) override {
        bool read = MemoryFrontend::read_key(key);
        asked = false;  // the time of a key's own work is not a wait
        return read;
    }
    bool asked = false;
    Clock::time_point last_asked;
    double longest = 0;
};


// The browser on that front end, on the archive of `argv[2]` with the
// configuration of `argv[1]`: its first screen and the rest of the directory
// read, and how long that took.
struct TimedBrowser {
    TimedFrontend frontend;
    Console console{frontend};
    ABM browser;
    double read_ms = 0;

    TimedBrowser(char** argv) : browser(console, argv[1], argv[2]) {
        auto start = Clock::now();
        browser.load_list();
        browser.draw_screen();
        browser.finish_list();
        read_ms = ms(Clock::now() - start);
    }
};
