// Times the first screen of an archive opened from an entry of another, from
// the moment its extraction ends, on the in-memory console (the list and the
// screen cells, not the terminal).
//   nested_time WORK_DIR OUTER_ARCHIVE RUNS
// The outer archive's first entry must be the inner archive.  WORK_DIR gets
// a configuration of its own, whose extract command (unzip) writes the time
// at its end; prints each run's figure and their mean, smallest and largest.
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
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Takes the time of the first screen that shows the inner archive's title
// (its path has the separator) with the key bar below.
struct TimingFrontend : MemoryFrontend {
    double shown_at = 0;
    void show(const ScreenView& view) override {
        MemoryFrontend::show(view);
        if (shown_at == 0 && row_text(0).find("\u203A") != std::string::npos &&
            row_text(view.rows - 1).find("Quit") != std::string::npos)
            shown_at = now_ms();
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string work = argv[1], outer = argv[2], stamp = work + "/extracted-at";
    int runs = std::max(1, std::atoi(argv[3]));
    mkdir((work + "/view").c_str(), 0700);
    std::ofstream(work + "/archivers.def")
        << "archiver timed unzip\nextension zip\nos2 extract sh -c 'unzip -o -j -qq \"$1\" \"$2\" && "
           "date +%s%N > "
        << stamp << "' sh %a %p\nend\n";
    std::ofstream(work + "/nested_time.cfg") << work << "/archivers.def\n" << work << "/view\ntrue\n";
    std::vector<double> figures;
    for (int run = 0; run < runs; ++run) {
        TimingFrontend frontend;
        Console console(frontend);
        ABM browser(console, (work + "/nested_time").c_str(), outer.c_str());
        frontend.type(13);    // View the first entry: the inner archive opens
        frontend.press(68);   // F10 leaves it
        frontend.press(68);   // and the outer one
        std::fflush(stdout);
        browser.run();
        long long extracted_ns = 0;
        std::ifstream(stamp) >> extracted_ns;
        if (frontend.shown_at == 0 || extracted_ns == 0) {
            std::fprintf(stderr, "nested_time: the inner archive was not shown\n");
            return 1;
        }
        figures.push_back(frontend.shown_at - static_cast<double>(extracted_ns) / 1e6);
    }
    double sum = 0;
    for (double f : figures) sum += f;
    std::printf("first screen of the inner archive after its extraction: mean %.1f ms, min %.1f, max %.1f (%d runs)\n",
                sum / runs, *std::min_element(figures.begin(), figures.end()),
                *std::max_element(figures.begin(), figures.end()), runs);
    return 0;
}
