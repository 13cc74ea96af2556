// vmlist's listing in blocks of entries on several threads against the walk
// on one thread: the same bytes out, the same messages and status, in every
// form, whatever the blocks' size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/block_places.h"

#include "archive/crc32.h"
#include "support/builders.h"
#include "support/process.h"

namespace {
std::string vmlist() { return std::string(VM_BUILD_DIR) + "/vmlist"; }

// An entry of 10 bytes packed in `packed`, stamped 2001-02-03 04:05:06.
EntrySpec named(const std::string& name, uint32_t packed = 4) {
    return EntrySpec{name, 10, packed, dos_date(2001, 2, 3), dos_time(4, 5, 6)};
}

// The kinds listed in blocks, built byte by byte: ASCII names, then names a
// code page must be guessed for (the guess then walks the whole directory
// before printing them), headers that are passed over, a walk that ends
// where the file does not.
std::vector<std::string> built_archives() {
    std::vector<std::string> paths;
    Bytes lzh;
    for (int i = 0; i < 7; ++i) lzh.add(lzh_entry(named("dir\\file" + std::to_string(i) + ".txt")));
    lzh.add(lzh_entry(named("caf\x82\\\x8e\x9a.txt"))).add(lzh_entry(named("last.txt"))).zeros(1);
    paths.push_back(write_temp_file(lzh, "names.lzh"));

    // Headers longer than the hundred bytes read at once, whose extended
    // headers are read further on, some of them across the end of the
    // file's window of 64 KiB.
    Bytes long_headers;
    for (int i = 0; i < 2000; ++i)
        long_headers.add(lzh1_entry(named("x"), {{1, std::string(1000, 'a') + std::to_string(i)}, {0x54, "\1\2\3\4"}}));
    long_headers.zeros(1);
    paths.push_back(write_temp_file(long_headers, "long.lzh"));

    Bytes arj = arj_main_header();
    for (int i = 0; i < 5; ++i) arj.add(arj_entry(named("f" + std::to_string(i))));
    arj.add(arj_entry(named("note"), 46, 0, 2)).add(arj_entry(named("\x80\x81\x82"))).add(arj_entry(named("g"))).add(arj_end());
    paths.push_back(write_temp_file(arj, "skips.arj"));

    Bytes zoo = zoo_header();
    for (int i = 0; i < 6; ++i) zoo.add(zoo_entry(named("z" + std::to_string(i)), i == 3));
    paths.push_back(write_temp_file(zoo, "deleted.zoo"));

    Bytes pak;
    for (int i = 0; i < 6; ++i) pak.add(pak_entry(named("p" + std::to_string(i))));
    // Cut in its last header: the damage is found in the last block.
    pak.resize(pak.size() - 20);
    paths.push_back(write_temp_file(pak, "cut.arc"));

    Bytes hyp;
    for (int i = 0; i < 5; ++i) hyp.add(hyp_entry(named("h" + std::to_string(i))));
    paths.push_back(write_temp_file(hyp, "five.hyp"));
    return paths;
}

std::vector<std::string> fixture_archives() {
    std::vector<std::string> paths;
    for (const char* dir : {"fixtures/zip", "fixtures/arj", "fixtures/pak", "fixtures/lzh", "fixtures/names"})
        for (const auto& f : std::filesystem::directory_iterator(dir)) {
            std::string ext = f.path().extension().string();
            if (ext == ".zip" || ext == ".arj" || ext == ".arc" || ext == ".lzh") paths.push_back(f.path().string());
        }
    return paths;
}

// The entry made by `make` with `data` as its stored bytes, which end it.
template <typename Make>
Bytes holding(EntrySpec e, const Bytes& data, Make make) {
    e.packed = e.original = static_cast<uint32_t>(data.size());
    Bytes entry = make(e);
    entry.resize(entry.size() - data.size());
    return entry.add(data);
}

// Headers with the check values an archiver writes, which the builders
// leave at zero: lzh's checksum of the header after its first two bytes,
// arj's CRC after its basic header.
Bytes summed(Bytes lzh) {
    uint8_t sum = 0;
    for (size_t i = 2; i < size_t{lzh[0]} + 2; ++i) sum = static_cast<uint8_t>(sum + lzh[i]);
    lzh[1] = sum;
    return lzh;
}
Bytes with_crc(Bytes arj) {
    uint32_t b = arj[2] | arj[3] << 8;
    uint32_t crc = crc32_of(arj.data() + 4, b);
    for (int i = 0; i < 4; ++i) arj[4 + b + i] = static_cast<uint8_t>(crc >> (8 * i));
    return arj;
}

// Archives whose headers a walk started in the middle of the file may
// guess wrong: each holds an archive of its own kind stored as it is, whose
// headers look as real as the outer ones, and some are damaged or cut.
std::vector<std::string> stretch_archives() {
    std::vector<std::string> paths;
    auto entries = [&](const std::string& prefix, int count, auto make) {
        Bytes b;
        for (int i = 0; i < count; ++i) b.add(make(named(prefix + std::to_string(i), 7)));
        return b;
    };
    auto lzh = [](const EntrySpec& s) { return summed(lzh_entry(s, "-lh0-")); };
    auto arj = [](const EntrySpec& s) { return with_crc(arj_entry(s)); };
    auto pak = [](const EntrySpec& s) { return pak_entry(s); };
    auto hyp = [](const EntrySpec& s) { return hyp_entry(s); };
    auto zoo = [](const EntrySpec& s) { return zoo_entry(s, s.name.back() == '3'); };

    Bytes inner_lzh = entries("in/", 40, lzh).zeros(1);
    Bytes outer_lzh = entries("a", 30, lzh);
    outer_lzh.add(holding(named("inner.lzh"), inner_lzh, lzh).add(entries("b", 30, lzh)));
    paths.push_back(write_temp_file(Bytes(outer_lzh).zeros(1), "inner.lzh"));
    // Cut inside the stored archive: its headers go on to the file's end.
    Bytes cut = outer_lzh;
    cut.resize(30 * 40 + 1000);
    paths.push_back(write_temp_file(cut, "cut.lzh"));
    // A header in the middle whose size leads into the next one's name, and
    // one that ends the walk with a zero byte: the headers after each look
    // whole, but the walk from the start never reaches them.
    Bytes astray = entries("a", 30, lzh);
    Bytes wrong = summed(lzh_entry(named("astray", 7), "-lh0-"));
    wrong[7] = 9;  // packed size 9 instead of 7: the sum no longer holds either
    astray.add(wrong).add(entries("b", 30, lzh)).zeros(1);
    paths.push_back(write_temp_file(astray, "astray.lzh"));
    // A size of 3.75 GiB in the middle: the walk leaves the file there.
    Bytes huge = entries("a", 30, lzh);
    Bytes far = lzh_entry(named("far", 0), "-lh0-");
    for (int i = 0; i < 4; ++i) far[7 + i] = static_cast<uint8_t>(0xF0000000u >> (8 * i));
    huge.add(summed(far)).add(entries("b", 30, lzh)).zeros(1);
    paths.push_back(write_temp_file(huge, "huge.lzh"));
    Bytes ended = entries("a", 30, lzh).zeros(1).add(entries("b", 30, lzh)).zeros(1);
    paths.push_back(write_temp_file(ended, "ended.lzh"));

    Bytes inner_arj = with_crc(arj_main_header()).add(entries("in", 40, arj)).add(arj_end());
    Bytes outer_arj = with_crc(arj_main_header()).add(entries("a", 20, arj));
    outer_arj.add(holding(named("inner.arj"), inner_arj, arj)).add(entries("b", 20, arj)).add(arj_end());
    paths.push_back(write_temp_file(outer_arj, "inner.arj"));

    Bytes inner_pak = entries("in", 40, pak).add(pak_end());
    Bytes outer_pak = entries("a", 20, pak).add(holding(named("inner.arc"), inner_pak, pak));
    outer_pak.add(entries("b", 20, pak)).add(pak_end());
    paths.push_back(write_temp_file(outer_pak, "inner.arc"));

    Bytes inner_hyp = entries("in", 40, hyp);
    Bytes outer_hyp = entries("a", 20, hyp).add(holding(named("inner.hyp"), inner_hyp, hyp)).add(entries("b", 20, hyp));
    paths.push_back(write_temp_file(outer_hyp, "inner.hyp"));

    // Deleted entries (the names ending in 3), and the empty entry that
    // ends a chain, which the walk passes over.
    Bytes inner_zoo = zoo_header().add(entries("in", 40, zoo));
    Bytes outer_zoo = zoo_header().add(entries("a", 20, zoo)).add(holding(named("inner.zoo"), inner_zoo, zoo));
    outer_zoo.add(entries("b", 20, zoo)).add(zoo_entry(EntrySpec{"end", 0, 0, 0, 0})).add(entries("c", 5, zoo));
    paths.push_back(write_temp_file(outer_zoo, "inner.zoo"));
    return paths;
}

std::string outcome(const ProcessResult& r) { return r.out + "\n--- stderr\n" + r.err + "--- status " + std::to_string(r.status); }
}  // namespace

TEST(VmlistBlocks, ListAsTheWalkOnOneThreadInEveryForm) {
    std::vector<std::string> archives = fixture_archives();
    for (const std::string& p : built_archives()) archives.push_back(p);
    // A zip cut inside its directory is walked by its local headers, on one thread.
    std::string cut = write_temp_file(Bytes(), "cut.zip");
    std::filesystem::copy_file("fixtures/zip/files.zip", cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 30);
    archives.push_back(cut);
    const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--csv"}, {"--names=auto"}, {"--names=cp866"}};
    for (const std::string& archive : archives) {
        for (const auto& form : forms) {
            std::vector<std::string> argv = {vmlist()};
            argv.insert(argv.end(), form.begin(), form.end());
            argv.push_back(archive);
            std::string one = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=1"}));
            for (const char* block : {"VMLIST_BLOCK=1", "VMLIST_BLOCK=2", "VMLIST_BLOCK=3"}) {
                std::string blocks = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=3", block}));
                EXPECT_EQ(blocks, one) << archive << " " << (form.empty() ? "" : form[0]) << " " << block;
            }
        }
    }
}

TEST(VmlistBlocks, AReaderThatStopsReadingEndsTheListing) {
    // The threads that decode the blocks wait for the writer: a pipe closed
    // after the first line must end the listing, not leave it waiting.
    std::string line = "VMLIST_THREADS=4 VMLIST_BLOCK=1 '" + vmlist() + "' fixtures/zip/many.zip | head -1";
    ProcessResult r = run_process({"/bin/sh", "-c", line}, "", {"TZ=UTC", "PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 5), "zip: ");
}

TEST(VmlistBlocks, PlacesFoundInStretchesOnThreadsListAsTheWalkOnOneThread) {
    // Stretches of a few headers each, so that most start inside an entry,
    // many inside the stored archive.
    const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--csv"}, {"--names=auto"}, {"--names=cp866"}};
    for (const std::string& archive : stretch_archives()) {
        for (const auto& form : forms) {
            std::vector<std::string> argv = {vmlist()};
            argv.insert(argv.end(), form.begin(), form.end());
            argv.push_back(archive);
            std::string one = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=1"}));
            for (const char* stretch : {"VMLIST_STRETCH=61", "VMLIST_STRETCH=400"})
                for (const char* block : {"VMLIST_BLOCK=1", "VMLIST_BLOCK=7"}) {
                    std::string blocks = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=4", stretch, block}));
                    EXPECT_EQ(blocks, one) << archive << " " << (form.empty() ? "" : form[0]) << " " << stretch << " " << block;
                }
        }
    }
}

namespace {
// Every place the finder publishes, as "offset" or "offset last".
std::vector<std::string> places_of(const std::string& archive, size_t entries, const char* threads, const char* stretch) {
    setenv("VMLIST_THREADS", threads, 1);
    setenv("VMLIST_STRETCH", stretch, 1);
    ArcBrowser a(archive.c_str());
    std::vector<std::string> places;
    BlockPlaces finder(a, entries);
    bool started = finder.start([&](const ArcBrowser::WalkPlace& place, bool last) {
        places.push_back(std::to_string(place.offset) + (last ? " last" : ""));
        return true;
    });
    finder.join();
    unsetenv("VMLIST_THREADS");
    unsetenv("VMLIST_STRETCH");
    if (!started) places.push_back("not started");
    return places;
}
}  // namespace

TEST(VmlistBlocks, PlacesFoundInStretchesAreThoseOfTheOneWalk) {
    // A listing checks that each block starts where the one before ended,
    // so a wrong place would cost time, not a line: the places themselves
    // are compared here.
    for (const std::string& archive : stretch_archives())
        for (size_t entries : {1, 7}) {
            std::vector<std::string> one = places_of(archive, entries, "1", "61");
            ASSERT_FALSE(one.empty()) << archive;
            EXPECT_EQ(one.back().find(" last") != std::string::npos, true) << archive;
            for (const char* stretch : {"61", "400"})
                EXPECT_EQ(places_of(archive, entries, "4", stretch), one) << archive << " " << entries << " " << stretch;
        }
}
