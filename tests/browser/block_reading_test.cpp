// The browser's list read in blocks on other threads against the walk on
// its own thread: the same entries, totals, damage, names' guess and rows,
// whatever the blocks' size and the threads' count.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "browser/name_cells.h"
#include "support/browser_run.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
struct Reading {
    TempDir dir;
    MemoryFrontend frontend;
    Console console{frontend};
    std::unique_ptr<ABM> abm;

    Reading(const std::string& archive, std::optional<BlockSettings> blocks) {
        dir.write("archivers.def", "");
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", dir.file("archivers.def") + "\n" + dir.file("view") + "\ntrue\n");
        abm = std::make_unique<ABM>(console, dir.file("vm").c_str(), archive.c_str());
        abm->progress_delay = progress_never;
        abm->reading_blocks = blocks;
        abm->load_list();
        abm->draw_screen();
    }

    // What the list holds once read to its end, and the screen it shows.
    std::string read_whole() {
        abm->finish_list();
        std::string text = "entries " + std::to_string(abm->items.size()) + "\n";
        for (size_t i = 0; i < abm->items.size(); ++i) {
            std::string line;
            size_t name_at = 0;
            abm->entry_line(static_cast<int32_t>(i), line, name_at);
            text += std::to_string(abm->items.position(i)) + " " + std::to_string(abm->items.first_byte(i)) + " " +
                    line + "\n";
        }
        std::string totals;
        abm->bottom_report(totals);
        text += totals + "\ndamaged " + std::to_string(abm->damaged_at) + ", names " +
                code_page_name(abm->names_code_page()) + ", folders " + code_page_name(abm->folder_page()) +
                ", ratio " + std::to_string(abm->average_ratio()) + ", wide " + std::to_string(abm->wide_totals) + "\n";
        abm->paint();
        for (int r = 0; r < console.rows(); ++r) text += cells_text(&console.at(r, 0), static_cast<size_t>(console.columns())) + "\n";
        return text;
    }
};

BlockSettings blocks_of(size_t entries, unsigned threads) {
    BlockSettings s;
    s.threads = threads;
    s.entries = entries;
    s.least_size = 0;
    return s;
}

BlockSettings one_thread() { return blocks_of(4096, 1); }

// The kinds read in blocks, built byte by byte where the walk has something
// to get right, past the first screen: names a code page must be guessed
// for from the middle on (a '\\' after such a byte fixes how names split
// into folders), damage in the middle, headers passed over, archives cut
// short.
std::vector<std::string> built_archives() {
    std::vector<std::string> paths;
    EntrySpec e{"", 10, 4, dos_date(2001, 2, 3), dos_time(4, 5, 6)};
    auto named = [&](const std::string& name) {
        e.name = name;
        e.original += 7;
        return e;
    };
    // More entries than the first screen holds, read before the blocks.
    constexpr int lead = 25;
    auto leading = [&](Bytes& b, Bytes (*entry)(const EntrySpec&), const std::string& prefix) {
        for (int i = 0; i < lead; ++i) b.add(entry(named(prefix + std::to_string(i))));
    };
    auto lzh_of = [](const EntrySpec& s) { return lzh_entry(s); };
    auto arj_of = [](const EntrySpec& s) { return arj_entry(s); };
    auto zoo_of = [](const EntrySpec& s) { return zoo_entry(s); };
    auto pak_of = [](const EntrySpec& s) { return pak_entry(s); };
    auto hyp_of = [](const EntrySpec& s) { return hyp_entry(s); };

    Bytes lzh;
    leading(lzh, lzh_of, "dir\\file");
    lzh.add(lzh_entry(named("caf\x82\\\x8e\x9a.txt"))).add(lzh_entry(named("last.txt")));
    lzh.add(lzh_entry(named("\x8e\x9a\\b.txt"))).add(lzh_entry(named("z.txt")));
    // Bytes that pair in no double-byte code page: the guess turns after
    // the page that splits the names above was fixed.
    for (int i = 0; i < 3; ++i) lzh.add(lzh_entry(named("r\xe9sum\xe9" + std::to_string(i) + ".txt")));
    lzh.zeros(1);
    paths.push_back(write_temp_file(lzh, "names.lzh"));

    Bytes arj = arj_main_header();
    leading(arj, arj_of, "f");
    arj.add(arj_entry(named("note"), 46, 0, 2)).add(arj_entry(named("caf\x82 \x80\x81\x82")));
    for (int i = 0; i < 4; ++i) arj.add(arj_entry(named("g" + std::to_string(i))));
    arj.add(arj_end());
    paths.push_back(write_temp_file(arj, "cp437.arj"));

    Bytes arj_damaged = arj_main_header();
    leading(arj_damaged, arj_of, "a");
    arj_damaged.text("not a header at all, forty bytes of it.");
    for (int i = 0; i < 3; ++i) arj_damaged.add(arj_entry(named("b" + std::to_string(i))));
    arj_damaged.add(arj_end());
    paths.push_back(write_temp_file(arj_damaged, "damaged.arj"));

    Bytes lzh_damaged;
    leading(lzh_damaged, lzh_of, "l");
    lzh_damaged.text("garbage in the middle");
    for (int i = 0; i < 3; ++i) lzh_damaged.add(lzh_entry(named("m" + std::to_string(i))));
    lzh_damaged.zeros(1);
    paths.push_back(write_temp_file(lzh_damaged, "damaged.lzh"));

    Bytes zoo = zoo_header();
    leading(zoo, zoo_of, "y");
    for (int i = 0; i < 9; ++i) zoo.add(zoo_entry(named("z" + std::to_string(i)), i == 3 || i == 4 || i == 7));
    paths.push_back(write_temp_file(zoo, "deleted.zoo"));

    Bytes pak;
    leading(pak, pak_of, "p");
    pak.add(pak_entry(named("q")));
    pak.resize(pak.size() - 20);
    paths.push_back(write_temp_file(pak, "cut.arc"));

    Bytes lzh_cut;
    leading(lzh_cut, lzh_of, "c");
    lzh_cut.add(lzh_entry(named("d")));
    lzh_cut.resize(lzh_cut.size() - 30);
    paths.push_back(write_temp_file(lzh_cut, "cut.lzh"));

    Bytes hyp;
    leading(hyp, hyp_of, "h");
    hyp.text("??");
    for (int i = 0; i < 2; ++i) hyp.add(hyp_entry(named("k" + std::to_string(i))));
    paths.push_back(write_temp_file(hyp, "damaged.hyp"));
    return paths;
}

// Made by the archivers: ASCII names past the first screen, then names of
// bytes beyond ASCII, then ASCII again.
std::vector<std::string> real_archives(const TempDir& dir) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("file" + std::to_string(i) + ".txt");
    for (const char* high : {"caf\x82.txt", "\x8e\x9a\x84.txt", "na\xefve.txt"}) names.push_back(high);
    for (int i = 0; i < 9; ++i) names.push_back("more" + std::to_string(i) + ".txt");
    for (const std::string& n : names) dir.write("files/" + n, n);
    std::vector<std::string> zip = {"/usr/bin/zip", "-q", "-X", dir.file("real.zip")}, arj = {"/usr/bin/arj", "a", "-y", dir.file("real.arj")};
    zip.insert(zip.end(), names.begin(), names.end());
    arj.insert(arj.end(), names.begin(), names.end());
    EXPECT_EQ(run_process(zip, dir.file("files")).status, 0);
    EXPECT_EQ(run_process(arj, dir.file("files")).status, 0);
    return {dir.file("real.zip"), dir.file("real.arj")};
}

std::vector<std::string> archives(const TempDir& dir) {
    std::vector<std::string> paths = built_archives();
    for (const std::string& p : real_archives(dir)) paths.push_back(p);
    paths.push_back("fixtures/zip/many.zip");
    return paths;
}
}  // namespace

TEST(BlockReading, TheListIsTheOneWalksWhateverTheBlocks) {
    TempDir dir;
    mkdir(dir.file("files").c_str(), 0700);
    for (const std::string& archive : archives(dir)) {
        std::string one = Reading(archive, one_thread()).read_whole();
        for (size_t entries : {1, 2, 3})
            for (unsigned threads : {2u, 3u})
                EXPECT_EQ(Reading(archive, blocks_of(entries, threads)).read_whole(), one)
                    << archive << " in blocks of " << entries << " on " << threads << " threads";
    }
}

TEST(BlockReading, ReadingAgainReadsTheSameList) {
    for (const char* archive : {"fixtures/zip/many.zip", "fixtures/arj/files.arj"}) {
        std::string one = Reading(archive, one_thread()).read_whole();
        // Started again before the blocks were all taken, and once after.
        Reading r(archive, blocks_of(2, 3));
        r.abm->detect();
        r.abm->load_list();
        EXPECT_EQ(r.read_whole(), one) << archive;
        r.abm->detect();
        r.abm->load_list();
        EXPECT_EQ(r.read_whole(), one) << archive;
    }
}

TEST(BlockReading, QuitWhileTheBlocksAreReadStopsTheThreads) {
    // Many entries in blocks of one: the walkers are busy when Esc or F10
    // comes as End waits for the list.
    EntrySpec e{"", 1, 1, dos_date(2001, 2, 3), dos_time(4, 5, 6)};
    Bytes lzh;
    for (int i = 0; i < 20000; ++i) {
        e.name = "entry" + std::to_string(i);
        lzh.add(lzh_entry(e));
    }
    lzh.zeros(1);
    std::string archive = write_temp_file(lzh, "many.lzh");
    for (bool f10 : {false, true}) {
        Reading r(archive, blocks_of(1, 3));
        if (f10)
            r.frontend.press(0x44);
        else
            r.frontend.type(0x1B);
        EXPECT_FALSE(r.abm->wait_for_entries(std::numeric_limits<int32_t>::max()));
        EXPECT_FALSE(r.abm->list_complete);
        EXPECT_LT(r.abm->items.size(), 20000u);
        r.abm.reset();
    }
}

TEST(BlockReading, BlocksThatDoNotFollowTheWalkLeaveTheRestToIt) {
    // A zip's blocks are placed from its first central record: a list
    // started a few entries further on meets a block that begins before the
    // place it reached, and walks on itself from there.
    TempDir dir;
    std::string files;
    for (int i = 0; i < 4200; ++i) files += "f" + std::to_string(i) + "\n";
    dir.write("names", files);
    for (int i = 0; i < 4200; ++i) dir.write("f" + std::to_string(i), "");
    ASSERT_EQ(run_process({"/bin/sh", "-c", "/usr/bin/zip -q -X many.zip -@ < names"}, dir.path).status, 0);
    auto started_later = [&](std::optional<BlockSettings> blocks) {
        Reading r(dir.file("many.zip"), blocks);
        r.abm->detect();
        for (int i = 0; i < 5; ++i) r.abm->next_entry();
        r.abm->load_list();
        return r.read_whole();
    };
    std::string one = started_later(one_thread());
    EXPECT_NE(one.find("entries 4195\n"), std::string::npos);
    EXPECT_EQ(started_later(blocks_of(4096, 3)), one);
}
