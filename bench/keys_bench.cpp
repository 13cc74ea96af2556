// Times the browser's first screen, and its answer to End (which reads the
// rest of the directory) and to Home, on a large archive, on the in-memory
// console (the list logic and the screen cells, not the terminal).
//   keys_bench PROGRAM_PATH ARCHIVE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "browser/abm.h"
#include "browser/memory_frontend.h"

namespace {
double milliseconds_for(ABM& browser, MemoryFrontend& frontend, uint8_t scan) {
    frontend.press(scan);
    auto start = std::chrono::steady_clock::now();
    browser.read_command();
    browser.show_selection();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    MemoryFrontend frontend;
    Console console(frontend);
    ABM browser(console, argv[1], argv[2]);
    auto start = std::chrono::steady_clock::now();
    browser.load_list();
    browser.draw_screen();
    auto loaded = std::chrono::steady_clock::now();
    double end_ms = milliseconds_for(browser, frontend, 79);
    double home_ms = milliseconds_for(browser, frontend, 71);
    // End waits for the whole directory: the memory is the most it takes.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu entries: list and first screen %.1f ms, End %.3f ms, Home %.3f ms, peak memory %ld KiB\n",
                browser.items.size(), std::chrono::duration<double, std::milli>(loaded - start).count(), end_ms,
                home_ms, usage.ru_maxrss);
    return 0;
}
