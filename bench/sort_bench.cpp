// Times the sorts of a large archive's list on the in-memory console, after
// the whole directory is read:
//   sort_bench PROGRAM_PATH ARCHIVE [name]
// for each order (Ctrl+F3, F4, F5, F6, F8) the time from the key to the
// order shown, the longest time between two looks at the keyboard meanwhile
// (how long a key would wait) and the peak memory so far, and Ctrl+F3 again
// (reversed); then the same in the folder view of the top (Ctrl+F6, Ctrl+F5,
// Ctrl+F3), and the peak memory of the whole run.  With `name`, only the sort by name.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "timed_frontend.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    TimedBrowser timed_browser(argv);
    TimedFrontend& frontend = timed_browser.frontend;
    ABM& browser = timed_browser.browser;
    std::printf("%zu entries read in %.0f ms\n", browser.items.size(), timed_browser.read_ms);
    struct Order {
        uint8_t key;
        const char* name;
    };
    std::vector<Order> orders = {{key::CtrlF3, "name"}, {key::CtrlF4, "extension"},    {key::CtrlF5, "date"},
                                 {key::CtrlF6, "size"}, {key::CtrlF8, "ratio"},        {key::CtrlF3, "name"},
                                 {key::CtrlF3, "name, reversed"}, {key::F2, "folder view"}, {key::CtrlF6, "size in the folder view"},
                                 {key::CtrlF5, "date in the folder view"}, {key::CtrlF3, "name in the folder view"}};
    if (argc > 3 && std::string(argv[3]) == "name") orders.resize(1);
    for (const auto& order : orders) {
        frontend.press(order.key);
        frontend.asked = false;
        frontend.longest = 0;
        auto begin = Clock::now();
        browser.read_command();
        if (!browser.wait_for_order()) return 1;
        double took = ms(Clock::now() - begin);
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("by %s: %.0f ms, longest between two looks at the keys %.1f ms, peak so far %ld KiB\n", order.name,
                    took, frontend.longest, usage.ru_maxrss);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %ld KiB\n", usage.ru_maxrss);
    return 0;
}
