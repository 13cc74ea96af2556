// The finder of the blocks' places alone, with nothing decoding behind it:
// the time from start() to the last place, and how many places, for each
// archive named.  VMLIST_THREADS and VMLIST_STRETCH set its threads and
// stretches as they do for vmlist.
//
//     build-bench/bench/places_bench [ENTRIES] ARCHIVE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/arc_browser.h"
#include "archive/block_places.h"

int main(int argc, char** argv) {
    int first = 1;
    size_t entries = 4096;
    if (argc > 1 && std::string(argv[1]).find_first_not_of("0123456789") == std::string::npos) {
        entries = std::strtoul(argv[1], nullptr, 10);
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        ArcBrowser a(argv[i]);
        if (!a.walks_in_blocks()) {
            std::printf("%s: not walked in blocks\n", argv[i]);
            continue;
        }
        size_t places = 0;
        auto start = std::chrono::steady_clock::now();
        BlockPlaces finder(a, entries);
        if (!finder.start([&](const ArcBrowser::WalkPlace&, bool) { return ++places, true; })) return 1;
        finder.join();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %zu places in %.1f ms\n", argv[i], places, ms);
    }
    return 0;
}
