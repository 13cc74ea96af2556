// A 7z whose packed header holds many entries: its first rows are on the
// screen, names and sizes, before the times (which come after every name in
// the header) are decoded, with the dates blank and the totals saying that
// it still reads; then the screen is the one a whole read would show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
// 30,000 files in 30 folders, solid: a header of 1.4 MB unpacked, past the
// size from which the first entries are shown early.
struct Large7z {
    TempDir dir;
    std::string path = dir.file("large.7z");
    Large7z() {
        for (int folder = 0; folder < 30; ++folder) {
            std::string name = "d" + std::to_string(folder);
            mkdir(dir.file("tree/").c_str(), 0700);
            mkdir(dir.file("tree/" + name).c_str(), 0700);
            for (int i = 0; i < 1000; ++i)
                dir.write("tree/" + name + "/f" + std::to_string(folder * 1000 + i) + ".txt", std::to_string(i) + "\n");
        }
        ProcessResult made = run_process({"/usr/bin/7zz", "a", "-bso0", "-bsp0", "-ms=on", path, "."}, dir.file("tree"));
        EXPECT_EQ(made.status, 0) << made.err;
    }
};

const Large7z& large_7z() {
    static const Large7z made;
    return made;
}

// An entry as the walk gave it.
struct Walked {
    std::string name;
    uint64_t original, packed;
    uint32_t ratio, day, month;
    int32_t year;
    uint8_t marks;
    bool operator==(const Walked&) const = default;
};

std::vector<Walked> walk(ArcBrowser& a) {
    std::vector<Walked> rows;
    std::string line;
    while (a.next(line))
        rows.push_back({std::string(a.stored_name()), a.original, a.packed, a.ratio, a.day, a.month, a.year, a.entry_marks});
    return rows;
}

// Keeps the screen each time it is shown.
struct ScreenRecorder : MemoryFrontend {
    std::vector<std::string> screens;
    void show(const ScreenView& view) override {
        MemoryFrontend::show(view);
        screens.push_back(screen_text());
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// vm's screens of the archive, from start to the end of the reading.
struct BrowserRun {
    TempDir dir;
    ScreenRecorder frontend;
    Console console{frontend};
    std::vector<std::string> screens;
    // `whole_first`: the directory is waited for before the first screen.
    BrowserRun(const std::string& archive, bool whole_first) {
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("archivers.def", "");
        dir.write("vm.cfg", dir.file("archivers.def") + "\n" + dir.file("view") + "\ntrue\n");
        ABM abm(console, dir.file("vm").c_str(), archive.c_str());
        if (whole_first) abm.whole_directory();
        abm.run();  // no keys: it reads to the end and quits
        screens = frontend.screens;
    }
};

// The date and time of a list row: 14 columns after the side bar (3 bytes
// in UTF-8) and the sizes and ratio (25 columns).
constexpr size_t stamp_at = 3 + 25, stamp_width = 14;

std::string stamp_blanked(std::string row) {
    if (row.size() > stamp_at + stamp_width) row.replace(stamp_at, stamp_width, stamp_width, ' ');
    return row;
}
}  // namespace

TEST(EarlyRows, TheFirstEntriesComeWithoutTheirTimesThenTheWalkIsTheWholeReadsOwn) {
    const std::string& path = large_7z().path;
    ArcBrowser whole(path.c_str());
    whole.whole_directory();
    ASSERT_FALSE(whole.walk_early_entries(20));  // the reading has ended: nothing early
    std::vector<Walked> all = walk(whole);
    ASSERT_EQ(all.size(), 30030u);
    bool seen = false;
    // The reading could end before the early entries are looked at, on a
    // machine that stops this thread long enough: then again.
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        ArcBrowser a(path.c_str());
        if (!a.walk_early_entries(20)) continue;
        seen = true;
        EXPECT_TRUE(a.times_to_come());
        std::vector<Walked> early = walk(a);
        ASSERT_EQ(early.size(), 20u);
        for (size_t i = 0; i < early.size(); ++i) {
            SCOPED_TRACE(all[i].name);
            Walked timeless = all[i];
            timeless.day = timeless.month = 0;
            timeless.year = 0;
            EXPECT_EQ(early[i], timeless);
        }
        // Asked for meanwhile, the whole directory is waited for.
        ASSERT_NE(a.whole_directory(), nullptr);
        EXPECT_EQ(a.whole_directory()->size(), all.size());
        a.end_early_entries();
        EXPECT_FALSE(a.times_to_come());
        EXPECT_EQ(walk(a), all);
        EXPECT_EQ(a.count, whole.count);
        EXPECT_EQ(a.ratio_sum, whole.ratio_sum);
        EXPECT_EQ(a.total_original, whole.total_original);
    }
    EXPECT_TRUE(seen);
}

TEST(EarlyRows, TheScreenShowsTheFirstRowsWithBlankDatesThenTheScreenOfTheWholeRead) {
    const std::string& path = large_7z().path;
    BrowserRun whole(path, true);
    ASSERT_FALSE(whole.screens.empty());
    std::vector<std::string> whole_first = lines_of(whole.screens.front());
    const std::string& finished = whole.screens.back();
    ASSERT_NE(finished.find("30030 files"), std::string::npos) << finished;
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        BrowserRun early(path, false);
        ASSERT_FALSE(early.screens.empty());
        // Once read, the screen is the one the whole read shows.
        EXPECT_EQ(early.screens.back(), finished);
        std::vector<std::string> first = lines_of(early.screens.front());
        ASSERT_EQ(first.size(), whole_first.size());
        // Shown before the times came, the first row has a blank date.
        if (first[3] != stamp_blanked(first[3])) continue;
        seen = true;
        EXPECT_NE(first[3].find("d0/"), std::string::npos) << first[3];
        // The whole read's first screen, but for the dates: the same rows,
        // and the totals of those rows saying that it still reads.
        for (size_t r = 0; r < first.size(); ++r) {
            bool dated = r >= 3 && whole_first[r].size() > stamp_at + 2 && whole_first[r].compare(stamp_at + 2, 1, "-") == 0;
            EXPECT_EQ(first[r], dated ? stamp_blanked(whole_first[r]) : whole_first[r]) << r;
        }
        EXPECT_NE(early.screens.front().find("files so far, reading..."), std::string::npos);
    }
    EXPECT_TRUE(seen);
}
