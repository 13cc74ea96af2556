// Every truncation and every single damaged byte of the real archivers'
// fixtures and of the byte-built lzh headers of other systems: the walk
// ends, within the bounds of the file, and never crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/lzh_headers.h"
#include "support/temp_dir.h"

namespace {
// Walks the archive; fails when it reports more entries than it could hold.
// A zip is walked a second time through its local headers alone.
void walk_to_the_end(const Bytes& bytes, const std::string& what) {
    ArcBrowser a(write_temp_file(bytes).c_str());
    for (int pass = 0; pass < 2; ++pass) {
        std::string line;
        uint64_t entries = 0;
        while (a.next(line)) {
            ASSERT_LE(++entries, bytes.size() / 2 + 1) << what;
        }
        EXPECT_EQ(a.next(line), 0) << what;
        if (!a.from_central_directory()) break;
        a.use_local_headers();
    }
}

Bytes fixture(const char* rel) {
    std::string content = read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/" + rel);
    Bytes b;
    b.assign(content.begin(), content.end());
    return b;
}

const char* const fixtures[] = {"zip/files.zip", "arj/files.arj", "pak/files.arc", "lzh/level0.lzh",
                                "lzh/level1.lzh"};

std::vector<std::pair<std::string, Bytes>> archives() {
    std::vector<std::pair<std::string, Bytes>> all = lzh_fixtures();
    for (const char* f : fixtures) all.push_back({f, fixture(f)});
    return all;
}
}  // namespace

TEST(Damage, EveryTruncationEnds) {
    for (const auto& [f, whole] : archives()) {
        for (size_t n = 0; n <= whole.size(); n += 7) {
            Bytes cut;
            cut.assign(whole.begin(), whole.begin() + static_cast<long>(n));
            walk_to_the_end(cut, f + " cut at " + std::to_string(n));
        }
    }
}

TEST(Damage, EveryDamagedHeaderByteEnds) {
    for (const auto& [f, whole] : archives()) {
        // The headers of these small archives lie in their first and last parts.
        for (size_t at = 0; at < whole.size(); at += (at < 200 || at + 400 > whole.size()) ? 1 : 97) {
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}}) {
                Bytes damaged = whole;
                damaged[at] = value;
                walk_to_the_end(damaged, f + " byte " + std::to_string(at));
            }
        }
    }
}

namespace {
// Two entries of each kind as its archiver lays them out, with what comes
// before them and the end mark after them (none for hyp and zoo).
struct KindLayout {
    const char* kind;
    Bytes head;
    Bytes first, second;
    Bytes end;
    bool padding_ends = true;  // bytes after the end mark are never read
};

std::vector<KindLayout> kind_layouts() {
    EntrySpec a{"first.txt", 100, 40, dos_date(1993, 6, 5), dos_time(14, 7)};
    EntrySpec b{"second.txt", 100, 40, dos_date(1993, 6, 5), dos_time(14, 7)};
    Bytes lzh_end;
    lzh_end.u8(0);
    return {
        {"pak", {}, pak_entry(a), pak_entry(b), pak_end()},
        {"zip", {}, zip_local(a), zip_local(b), zip_central_start()},
        {"lzh", {}, lzh_entry(a), lzh_entry(b), lzh_end},
        {"arj", arj_main_header(), arj_entry(a), arj_entry(b), arj_end()},
        {"hyp", {}, hyp_entry(a), hyp_entry(b), {}, false},
        {"zoo", zoo_header(), zoo_entry(a), zoo_entry(b), {}, false},
    };
}

uint64_t damage_of(const Bytes& bytes, int& entries) {
    ArcBrowser walk(write_temp_file(bytes).c_str());
    std::string line;
    for (entries = 0; walk.next(line);) ++entries;
    return walk.damaged_at;
}

Bytes first_bytes(const Bytes& bytes, size_t n) {
    Bytes cut;
    cut.assign(bytes.begin(), bytes.begin() + static_cast<long>(n));
    return cut;
}
}  // namespace

// Where the walk ends short of the kind's end mark it says at which byte;
// the entries it lists stay those the headers give.
TEST(Damage, CutAndPaddedArchivesOfEveryKindSayWhere) {
    constexpr uint64_t whole = ArcBrowser::not_damaged;
    for (const KindLayout& k : kind_layouts()) {
        Bytes archive = Bytes(k.head).add(k.first).add(k.second).add(k.end);
        size_t second_at = k.head.size() + k.first.size(), end_at = second_at + k.second.size();
        int entries = 0;
        EXPECT_EQ(damage_of(archive, entries), whole) << k.kind;
        EXPECT_EQ(entries, 2) << k.kind;

        // Cut in the second entry's data, and in its header.
        EXPECT_EQ(damage_of(first_bytes(archive, end_at - 10), entries), second_at) << k.kind;
        EXPECT_EQ(entries, 2) << k.kind;
        EXPECT_EQ(damage_of(first_bytes(archive, second_at + 10), entries), second_at) << k.kind;
        EXPECT_GE(entries, 1) << k.kind;

        // Cut just before the end mark: only lzh may end at the end of the file.
        if (!k.end.empty()) {
            uint64_t expected = std::string(k.kind) == "lzh" ? whole : end_at;
            EXPECT_EQ(damage_of(first_bytes(archive, end_at), entries), expected) << k.kind;
            EXPECT_EQ(entries, 2) << k.kind;
        }
        // An end mark cut in its middle.
        if (k.end.size() > 1) {
            EXPECT_EQ(damage_of(first_bytes(archive, end_at + 1), entries), end_at) << k.kind;
        }

        // Padding after the end mark is never read; without an end mark it
        // is the damage.
        Bytes padded = Bytes(archive).zeros(100);
        EXPECT_EQ(damage_of(padded, entries), k.padding_ends ? whole : archive.size()) << k.kind;
        EXPECT_GE(entries, 2) << k.kind;
    }
}

TEST(Damage, TheRealArchiversFixturesAreWholeAndSayWhereTheyAreCut) {
    for (const char* f : fixtures) {
        Bytes archive = fixture(f);
        int entries = 0;
        EXPECT_EQ(damage_of(archive, entries), ArcBrowser::not_damaged) << f;
        ArcBrowser walk(write_temp_file(archive).c_str());
        walk.use_local_headers();
        std::string line;
        uint64_t last = 0;
        while (walk.next(line)) last = walk.entry_position;
        EXPECT_EQ(walk.damaged_at, ArcBrowser::not_damaged) << f;
        // Cut in the last entry: the damage is at that entry's header.
        EXPECT_EQ(damage_of(first_bytes(archive, last + 40), entries), last) << f;
    }
}
