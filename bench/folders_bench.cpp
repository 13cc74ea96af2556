// Times the folder view, find and the marks on a large archive, on the
// in-memory console (the list logic and the screen cells, not the terminal):
//   folders_bench PROGRAM_PATH ARCHIVE
// after the whole directory is read: F2 (the first, which makes the folder
// index, and again), then opening and leaving folders;
// `*` on the flat list; a Find that matches nothing, with the longest time
// between two looks at the keyboard meanwhile.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "timed_frontend.h"

namespace {
double timed(ABM& browser, TimedFrontend& frontend, std::vector<KeyStroke> keys) {
    frontend.keys.assign(keys.begin(), keys.end());
    auto start = Clock::now();
    browser.read_command();
    browser.show_selection();
    return ms(Clock::now() - start);
}

KeyStroke scan(uint8_t code) { return KeyStroke{0, code}; }
KeyStroke ch(uint8_t code) { return KeyStroke{code, 0}; }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    TimedBrowser timed_browser(argv);
    TimedFrontend& frontend = timed_browser.frontend;
    ABM& browser = timed_browser.browser;
    double read_ms = timed_browser.read_ms;

    // The first look at the folders files every entry in the index.
    double first_f2_ms = timed(browser, frontend, {scan(60)});
    double first_back_ms = timed(browser, frontend, {scan(60)});
    double invert_ms = timed(browser, frontend, {ch('*')});
    double clear_ms = timed(browser, frontend, {ch('*')});
    double f2_ms = timed(browser, frontend, {scan(60)});
    browser.selection.current = 0;  // the first folder row
    std::vector<double> opens, leaves;
    for (int i = 0; i < 20; ++i) {
        browser.selection.current = std::min(i * 997, browser.shown_count() - 1);
        opens.push_back(timed(browser, frontend, {ch(13)}));
        leaves.push_back(timed(browser, frontend, {ch(8)}));
    }
    int32_t folders_shown = browser.shown_count();
    double back_ms = timed(browser, frontend, {scan(60)});
    // No name holds a "q": the whole list is looked through.  No key follows
    // (a key pressed meanwhile would end the search where it stands): the
    // prompt ends when the keys have run dry, after the search.
    frontend.longest = 0;
    double find_ms = timed(browser, frontend, {scan(65), ch('q')});
    double longest_gap = frontend.longest;

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::sort(opens.begin(), opens.end());
    std::sort(leaves.begin(), leaves.end());
    std::printf("%zu entries, %zu folders (%d rows at the top), read in %.0f ms\n", browser.items.size(),
                browser.folders.folders() - 1, folders_shown, read_ms);
    std::printf("first F2 after the reading %.2f ms (the folder index made), F2 back %.2f ms\n", first_f2_ms,
                first_back_ms);
    std::printf("* %.2f ms, * again %.2f ms, F2 %.2f ms, F2 back %.2f ms\n", invert_ms, clear_ms, f2_ms, back_ms);
    std::printf("open a folder: median %.2f ms, most %.2f ms; leave: median %.2f ms, most %.2f ms\n",
                opens[opens.size() / 2], opens.back(), leaves[leaves.size() / 2], leaves.back());
    std::printf("find with no match %.0f ms, longest between two looks at the keys %.1f ms\n", find_ms, longest_gap);
    std::printf("peak memory %ld KiB\n", usage.ru_maxrss);
    return 0;
}
