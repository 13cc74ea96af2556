// Times the sorts of a large archive's list on the in-memory console, after
// the whole directory is read:
//   sort_bench PROGRAM_PATH ARCHIVE [ORDER...]
// for each order (Ctrl+F3, F4, F5, F6, F8) the time from the key to the
// order shown, the longest time between two looks at the keyboard meanwhile
// (how long a key would wait) and the peak memory so far, and Ctrl+F3 again
// (reversed); then the same in the folder view of the top (Ctrl+F6, Ctrl+F5,
// Ctrl+F3), and the peak memory of the whole run.  With ORDERs (name,
// extension, date, size, ratio, archive, folders for F2), those keys only,
// one after another.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "timed_frontend.h"

namespace {
long peak_kib() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Order {
    uint8_t key;
    std::string name;
};

bool order_named(const std::string& name, Order& order) {
    const Order known[] = {{key::CtrlF3, "name"}, {key::CtrlF4, "extension"}, {key::CtrlF5, "date"},
                           {key::CtrlF6, "size"}, {key::CtrlF8, "ratio"},     {key::CtrlF7, "archive"},
                           {key::F2, "folders"}};
    for (const Order& k : known)
        if (k.name == name) order = k;
    return order.name == name;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::vector<Order> orders = {{key::CtrlF3, "name"}, {key::CtrlF4, "extension"},    {key::CtrlF5, "date"},
                                 {key::CtrlF6, "size"}, {key::CtrlF8, "ratio"},        {key::CtrlF3, "name"},
                                 {key::CtrlF3, "name, reversed"}, {key::F2, "folder view"}, {key::CtrlF6, "size in the folder view"},
                                 {key::CtrlF5, "date in the folder view"}, {key::CtrlF3, "name in the folder view"}};
    if (argc > 3) {
        orders.clear();
        for (int i = 3; i < argc; ++i) {
            Order order{0, ""};
            if (!order_named(argv[i], order)) {
                std::fprintf(stderr, "sort_bench: no order %s\n", argv[i]);
                return 2;
            }
            orders.push_back(order);
        }
    }
    TimedBrowser timed_browser(argv);
    TimedFrontend& frontend = timed_browser.frontend;
    ABM& browser = timed_browser.browser;
    std::printf("%zu entries read in %.0f ms, peak so far %ld KiB\n", browser.items.size(), timed_browser.read_ms,
                peak_kib());
    for (const auto& order : orders) {
        frontend.press(order.key);
        frontend.asked = false;
        frontend.longest = 0;
        auto begin = Clock::now();
        browser.read_command();
        if (!browser.wait_for_order()) return 1;
        double took = ms(Clock::now() - begin);
        std::printf("by %s: %.0f ms, longest between two looks at the keys %.1f ms, peak so far %ld KiB\n",
                    order.name.c_str(), took, frontend.longest, peak_kib());
    }
    std::printf("peak memory %ld KiB\n", peak_kib());
    return 0;
}
