// Times View of one entry as vm runs it, on the in-memory console: the
// extract into the view directory, the viewer, the file removed and the list
// shown again.  Each run starts vm on the archive and quits; a run that Views
// the first entry first is timed against one that does not, so the start and
// the reading of the list are taken out.
//   view_time WORK_DIR ARCHIVE DEFINITIONS RUNS
// WORK_DIR gets a configuration whose viewer is `true`; prints the median of
// each and their difference.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"

namespace {
double run_ms(const std::string& config, const char* archive, bool view) {
    MemoryFrontend frontend;
    Console console(frontend);
    ABM browser(console, config.c_str(), archive);
    if (view) frontend.type(13);  // View the entry under the bar
    frontend.press(68);           // F10 quits
    auto start = std::chrono::steady_clock::now();
    browser.run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    std::string work = argv[1];
    int runs = std::max(1, std::atoi(argv[4]));
    mkdir((work + "/view").c_str(), 0700);
    std::ofstream(work + "/view_time.cfg") << argv[3] << "\n" << work << "/view\ntrue\n";
    std::string config = work + "/view_time";
    std::vector<double> with_view, without;
    for (int run = 0; run < runs; ++run) {
        without.push_back(run_ms(config, argv[2], false));
        with_view.push_back(run_ms(config, argv[2], true));
    }
    double a = median(with_view), b = median(without);
    std::printf("view %.2f ms (start, View, quit %.2f ms; start, quit %.2f ms; medians of %d runs)\n", a - b, a, b,
                runs);
    return 0;
}
