// The header variants that today's archivers write, on byte-built archives:
// zip sizes kept after the data, in zip64 fields or in the central directory,
// and lzh level-2 headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/listing.h"

namespace {
const uint32_t d93 = dos_date(1993, 6, 5), t1407 = dos_time(14, 7);

// The walk through the local headers, even where the central directory
// would be listed: the two are compared in the ZipCentral tests.
std::vector<std::string> walk(const Bytes& bytes) {
    ArcBrowser a("memory", bytes.data(), bytes.size());
    a.use_local_headers();
    std::vector<std::string> lines;
    std::string line;
    while (a.next(line)) lines.push_back(line);
    return lines;
}

struct ZipEntry {
    std::string name;
    uint64_t original, packed;
    uint16_t flags = 0;
    Bytes local_extra = {};   // extra fields of the local header
    bool local_sizes = true;  // false: the local header holds 0 (or 0xFFFFFFFF with zip64)
    bool descriptor_signature = true;
};

Bytes zip64_field(std::vector<uint64_t> values) {
    Bytes b;
    b.u16(1).u16(static_cast<uint32_t>(8 * values.size()));
    for (uint64_t v : values) b.u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32));
    return b;
}

uint32_t low(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Local headers, data and descriptors, then the central directory (in the
// order given by `central_order`, all entries when empty) and its end record.
Bytes zip_archive(const std::vector<ZipEntry>& entries, std::vector<size_t> central_order = {},
                  bool zip64_end = false) {
    Bytes b;
    std::vector<uint64_t> offsets;
    for (const ZipEntry& e : entries) {
        offsets.push_back(b.size());
        bool zip64 = !e.local_extra.empty() && e.local_extra[0] == 1;
        uint32_t original = e.local_sizes ? low(e.original) : (zip64 ? 0xFFFFFFFFu : 0);
        uint32_t packed = e.local_sizes ? low(e.packed) : (zip64 ? 0xFFFFFFFFu : 0);
        b.text("PK").u8(3).u8(4).u16(45).u16(e.flags).u16(8).u16(t1407).u16(d93).u32(0);
        b.u32(packed).u32(original).u16(static_cast<uint32_t>(e.name.size()));
        b.u16(static_cast<uint32_t>(e.local_extra.size())).text(e.name).add(e.local_extra);
        b.zeros(static_cast<size_t>(e.packed));
        if (e.flags & 8) {
            if (e.descriptor_signature) b.text("PK").u8(7).u8(8);
            b.u32(0);
            if (zip64) {
                b.u32(static_cast<uint32_t>(e.packed)).u32(0).u32(static_cast<uint32_t>(e.original)).u32(0);
            } else {
                b.u32(static_cast<uint32_t>(e.packed)).u32(static_cast<uint32_t>(e.original));
            }
        }
    }
    if (central_order.empty())
        for (size_t i = 0; i < entries.size(); ++i) central_order.push_back(i);
    uint64_t central_at = b.size();
    for (size_t i : central_order) {
        const ZipEntry& e = entries[i];
        std::vector<uint64_t> big;
        if (e.original > 0xFFFFFFFFu) big.push_back(e.original);
        if (e.packed > 0xFFFFFFFFu) big.push_back(e.packed);
        if (zip64_end) big.push_back(offsets[i]);
        Bytes extra = big.empty() ? Bytes() : zip64_field(big);
        b.text("PK").u8(1).u8(2).u16(45).u16(45).u16(e.flags).u16(8).u16(t1407).u16(d93).u32(0);
        b.u32(low(e.packed)).u32(low(e.original)).u16(static_cast<uint32_t>(e.name.size()));
        b.u16(static_cast<uint32_t>(extra.size())).u16(0).u16(0).u16(0).u32(0);
        b.u32(zip64_end ? 0xFFFFFFFFu : static_cast<uint32_t>(offsets[i])).text(e.name).add(extra);
    }
    uint64_t central_size = b.size() - central_at;
    if (zip64_end) {
        uint64_t end64_at = b.size();
        b.text("PK").u8(6).u8(6).u32(44).u32(0).u16(45).u16(45).u32(0).u32(0);
        b.u32(static_cast<uint32_t>(entries.size())).u32(0).u32(static_cast<uint32_t>(entries.size())).u32(0);
        b.u32(static_cast<uint32_t>(central_size)).u32(0).u32(static_cast<uint32_t>(central_at)).u32(0);
        b.text("PK").u8(6).u8(7).u32(0).u32(static_cast<uint32_t>(end64_at)).u32(0).u32(1);
    }
    uint32_t count = zip64_end ? 0xFFFF : static_cast<uint32_t>(entries.size());
    b.text("PK").u8(5).u8(6).u16(0).u16(0).u16(count).u16(count).u32(static_cast<uint32_t>(central_size));
    b.u32(zip64_end ? 0xFFFFFFFFu : static_cast<uint32_t>(central_at)).u16(9).text("a comment");
    return b;
}

// A level-2 lzh header: the extended headers given as (type, data) pairs.
Bytes lzh2_entry(uint32_t original, uint32_t packed, uint32_t unix_time,
                 const std::vector<std::pair<uint8_t, std::string>>& extended, int total_adjust = 0) {
    // Each size counts its type byte, its data and the size that follows.
    Bytes chain;
    chain.u16(extended.empty() ? 0 : static_cast<uint32_t>(extended[0].second.size() + 3));
    for (size_t i = 0; i < extended.size(); ++i) {
        chain.u8(extended[i].first).text(extended[i].second);
        chain.u16(i + 1 < extended.size() ? static_cast<uint32_t>(extended[i + 1].second.size() + 3) : 0);
    }
    Bytes b;
    uint32_t total = static_cast<uint32_t>(24 + chain.size()) + static_cast<uint32_t>(total_adjust);
    b.u16(total).text("-lh5-").u32(packed).u32(original).u32(unix_time).u8(0x20).u8(2).u16(0).u8('U');
    b.add(chain).zeros(packed);
    return b;
}

std::string name_of(const std::string& line) { return line.substr(line.find(',', line.find(':')) + 1); }

// Every line vmlist would print, the header and totals lines included.
std::vector<std::string> all_lines(ArcBrowser& a) {
    std::vector<std::string> lines;
    std::string line;
    lines.push_back(a.top_report(line));
    while (a.next(line)) lines.push_back(line);
    lines.push_back(a.bottom_report(line));
    return lines;
}

// The listing from the central directory, when the reader takes it, and the
// listing by the walk through the local headers.
struct BothWays {
    bool central = false;
    std::vector<std::string> listed, walked;
};

BothWays list_both_ways(const Bytes& bytes) {
    ArcBrowser a("memory", bytes.data(), bytes.size());
    BothWays both;
    both.central = a.from_central_directory();
    both.listed = all_lines(a);
    a.use_local_headers();
    both.walked = all_lines(a);
    return both;
}

std::vector<ZipEntry> three_plain() { return {{"a.txt", 11, 4}, {"sub/b.txt", 22, 6}, {"c", 0, 0}}; }

// Where the central record of `name` lies in the archive.
size_t central_record_of(const Bytes& zip, const std::string& name) {
    for (size_t at = zip.size() - 46; at-- > 0;)
        if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2 &&
            std::string(zip.begin() + static_cast<long>(at) + 46, zip.begin() + static_cast<long>(at + 46 + name.size())) == name)
            return at;
    return 0;
}
}  // namespace

TEST(ZipCentral, ListsWhatTheWalkListsWhereTheyAgree) {
    const std::vector<std::pair<const char*, Bytes>> archives = {
        {"plain", zip_archive(three_plain())},
        {"sizes after the data", zip_archive({{"first.txt", 1000, 300, 8},
                                              {"no-signature.txt", 20, 7, 8, {}, false, false},
                                              {"plain.txt", 10, 5},
                                              {"sub/last.txt", 0, 0, 8, {}, false}})},
        {"zip64 sizes in the local header", zip_archive({{"-", 8893, 4200, 0, zip64_field({8893, 4200}), false},
                                                         {"piped", 70, 40, 8, zip64_field({0, 0}), false},
                                                         {"after", 3, 3}})},
        {"a size past 4 GiB", zip_archive({{"huge", 0x100000005ull, 4, 0, zip64_field({0x100000005ull, 4}), false},
                                           {"next", 1, 1}})},
        {"zip64 end records", zip_archive(three_plain(), {}, true)},
        {"no entries", zip_archive({})},
        {"a name with a zero byte", zip_archive({{std::string("cut\0off", 7), 3, 3}, {"x", 1, 1}})},
        {"a 16-bit count wrapped past 65535", zip_archive(std::vector<ZipEntry>(65537, ZipEntry{"e", 1, 1}))},
    };
    for (const auto& [what, zip] : archives) {
        BothWays both = list_both_ways(zip);
        EXPECT_TRUE(both.central) << what;
        EXPECT_EQ(both.listed, both.walked) << what;
        EXPECT_GE(both.listed.size(), 2u) << what;
    }
    EXPECT_EQ(list_both_ways(archives.back().second).listed.size(), 65537u + 2);
}

TEST(ZipCentral, TheRealArchiversZipsListTheSameBothWays) {
    for (const char* rel : {"/tests/fixtures/zip/files.zip", "/tests/fixtures/zip/many.zip",
                            "/tests/fixtures/zip/ten.zip", "/demo/demo.zip"}) {
        std::string path = std::string(VM_SOURCE_DIR) + rel;
        ArcBrowser a(path.c_str());
        EXPECT_TRUE(a.from_central_directory()) << rel;
        std::vector<std::string> listed = all_lines(a);
        a.use_local_headers();
        EXPECT_FALSE(a.from_central_directory());
        EXPECT_EQ(listed, all_lines(a)) << rel;
        EXPECT_GE(listed.size(), 3u) << rel;
    }
}

TEST(ZipCentral, ADirectoryThatDoesNotReadWholeLeavesTheWalk) {
    Bytes good = zip_archive(three_plain());
    size_t first_record = central_record_of(good, "a.txt"), end = good.size() - 22 - 9;
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes cut_comment = good;
    cut_comment.resize(cut_comment.size() - 1);
    Bytes cut_directory = good;
    cut_directory.resize(central_record_of(good, "c") + 20);
    const std::vector<std::pair<const char*, Bytes>> archives = {
        {"a record's signature", with(central_record_of(good, "sub/b.txt") + 2, 9)},
        {"a count too high", with(end + 10, 4)},
        {"a count too low", with(end + 10, 2)},
        {"a start past the records", with(end + 16, static_cast<uint8_t>(first_record + 1))},
        {"a name running into the end record", with(central_record_of(good, "c") + 28, 40)},
        {"a comment longer than the file", cut_comment},
        {"the directory cut", cut_directory},
    };
    for (const auto& [what, zip] : archives) {
        BothWays both = list_both_ways(zip);
        EXPECT_FALSE(both.central) << what;
        EXPECT_EQ(both.listed, both.walked) << what;
    }
}

TEST(ZipCentral, WhereTheyDisagreeTheCentralDirectoryIsListed) {
    // Its order, its names and its sizes are what the archivers act on.
    Bytes zip = zip_archive({{"a", 11, 4, 8}, {"b", 22, 6, 8}, {"c", 33, 8, 8}}, {2, 0, 1}, true);
    zip[central_record_of(zip, "b") + 46] = 'B';
    zip[central_record_of(zip, "c") + 24] = 34;  // original size
    BothWays both = list_both_ways(zip);
    ASSERT_TRUE(both.central);
    EXPECT_EQ(both.listed, (std::vector<std::string>{
                               "zip: memory",
                               "34,8, 23,05-06-93,14:07,c",
                               "11,4, 36,05-06-93,14:07,a",
                               "22,6, 27,05-06-93,14:07,B",
                               "67,18, 28%, , ,3 files",
                           }));
}

TEST(ZipCentral, DecodeAtReadsOneCentralRecord) {
    Bytes zip = zip_archive({{"a", 11, 4}, {"b", 22, 6}, {"c", 33, 8}}, {2, 0, 1}, true);
    ArcBrowser a("memory", zip.data(), zip.size());
    ASSERT_TRUE(a.from_central_directory());
    auto [lines, positions] = walk_with_positions(a);
    std::string line;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(positions[0], central_record_of(zip, "c"));
    for (size_t i : {1, 0, 2, 1}) {
        ASSERT_EQ(a.decode_at(positions[i], line), 1);
        EXPECT_EQ(line, lines[i]);
    }
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.entry_position, positions[2]);
    // Not a record: the local header, the end record, past the file.
    for (uint64_t not_one : {uint64_t{0}, uint64_t{zip.size() - 22}, uint64_t{zip.size() + 5}})
        EXPECT_EQ(a.decode_at(not_one, line), 0) << not_one;
}


TEST(ZipVariants, SizesAfterTheDataComeFromTheCentralDirectory) {
    Bytes zip = zip_archive({
        {"first.txt", 1000, 300, 8},
        {"no-signature.txt", 20, 7, 8, {}, false, false},
        {"plain.txt", 10, 5},
        {"sub/last.txt", 0, 0, 8, {}, false},
    });
    EXPECT_EQ(walk(zip), (std::vector<std::string>{
                             "1000,300, 30,05-06-93,14:07,first.txt",
                             "20,7, 35,05-06-93,14:07,no-signature.txt",
                             "10,5, 50,05-06-93,14:07,plain.txt",
                             "0,0,  0,05-06-93,14:07,sub/last.txt",
                         }));
}

TEST(ZipVariants, Zip64SizesInTheLocalHeader) {
    // zip reading standard input: 0xFFFFFFFF in the header, the sizes in the
    // extra field; and the same written to a pipe, where the extra field holds
    // zeros and the sizes follow the data.
    Bytes zip = zip_archive({
        {"-", 8893, 4200, 0, zip64_field({8893, 4200}), false},
        {"piped", 70, 40, 8, zip64_field({0, 0}), false},
        {"after", 3, 3},
        // Small sizes give the figure of 32-bit fields, whichever field holds them.
        {"nine", 9, 9, 0, zip64_field({9, 9}), false},
    });
    EXPECT_EQ(walk(zip), (std::vector<std::string>{
                             "8893,4200, 47,05-06-93,14:07,-",
                             "70,40, 57,05-06-93,14:07,piped",
                             "3,3,100,05-06-93,14:07,after",
                             "9,9, 99,05-06-93,14:07,nine",
                         }));
}



TEST(ZipVariants, ASizePastFourGibibytesIsListedWhole) {
    // Python's zipfile and 7zz list the same sizes; the zip64 fields are in
    // the local header and in the central record.
    uint64_t huge = 0x100000005ull;
    Bytes zip = zip_archive({{"huge", huge, 4, 0, zip64_field({huge, 4}), false}, {"next", 1, 1}});
    BothWays both = list_both_ways(zip);
    ASSERT_TRUE(both.central);
    const std::vector<std::string> expected = {"zip: memory", "4294967301,4,  0,05-06-93,14:07,huge",
                                               "1,1,100,05-06-93,14:07,next", "4294967302,5, 50%, , ,2 files"};
    EXPECT_EQ(both.listed, expected);
    EXPECT_EQ(both.walked, expected);
}

TEST(ZipVariants, CentralDirectoryOutOfOrderAndFoundThroughTheZip64End) {
    Bytes zip = zip_archive({{"a", 11, 4, 8}, {"b", 22, 6, 8}, {"c", 33, 8, 8}}, {2, 0, 1}, true);
    EXPECT_EQ(walk(zip), (std::vector<std::string>{
                             "11,4, 36,05-06-93,14:07,a",
                             "22,6, 27,05-06-93,14:07,b",
                             "33,8, 24,05-06-93,14:07,c",
                         }));
}

TEST(ZipVariants, WithoutACentralDirectoryTheLocalHeaderIsAllThereIs) {
    // Cut before the central directory: the entry shows the local header's
    // sizes, and the walk ends inside the data without looping.
    Bytes zip = zip_archive({{"cut.txt", 500, 200, 8, {}, false}, {"more.txt", 500, 200, 8, {}, false}});
    zip.resize(zip.size() / 2);
    std::vector<std::string> lines = walk(zip);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0,0,  0,05-06-93,14:07,cut.txt");
}

TEST(LzhLevel2, NameAndDirectoryFromTheExtendedHeaders) {
    setenv("TZ", "VMT-5:30", 1);
    tzset();
    std::string long_name(90, 'n');
    Bytes b;
    // 1993-06-05 08:37:00 UTC is 14:07 half past five hours east.
    uint32_t t = 739269420;
    b.add(lzh2_entry(10, 5, t, {{0, "\x12\x34"}, {1, "a.txt"}}));
    b.add(lzh2_entry(20, 4, t, {{1, long_name}, {2, "sub\xff" "deeper\xff"}}));
    b.add(lzh2_entry(0, 0, t, {{2, "sub\xff"}}));
    b.add(lzh2_entry(30, 6, t, {{2, "dir"}, {1, "x"}}));
    b.u8(0);
    EXPECT_EQ(walk(b), (std::vector<std::string>{
                           "10,5, 50,05-06-93,14:07,a.txt",
                           "20,4, 20,05-06-93,14:07,sub/deeper/" + long_name,
                           "0,0,  0,05-06-93,14:07,sub/",
                           "30,6, 20,05-06-93,14:07,dir/x",
                       }));
    unsetenv("TZ");
    tzset();
}

TEST(LzhLevel2, DamagedHeadersStillEnd) {
    // An extended header reaching past the total size ends the chain; a total
    // size too small for the level-2 fields is read as the older layout.
    Bytes b;
    b.add(lzh2_entry(10, 5, 0, {{1, "kept"}, {2, "lost\xff"}}, -4));
    Bytes small = lzh2_entry(10, 2, 0, {});
    small[0] = 20;
    b.add(small);
    std::vector<std::string> lines = walk(b);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(name_of(lines[0]), "kept");
    EXPECT_LE(lines.size(), 3u);
}

TEST(ZipVariants, AnEntryDecodedAgainTakesTheSameCentralRecord) {
    // Two records name the first local header; the count is damaged, so the
    // local headers are walked.  Decoded again, the entry takes the first
    // record again, not the one after it.
    Bytes zip = zip_archive({{"a", 11, 4, 8, {}, false}, {"b", 22, 6, 8, {}, false}});
    zip[central_record_of(zip, "b") + 42] = 0;  // its local header offset, low byte
    zip[zip.size() - 22 - 9 + 10] = 3;          // the count
    ArcBrowser a("memory", zip.data(), zip.size());
    ASSERT_FALSE(a.from_central_directory());
    std::string first, again;
    ASSERT_EQ(a.next(first), 1);
    EXPECT_EQ(first, "11,4, 36,05-06-93,14:07,a");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(a.decode_at(0, again), 1);
        EXPECT_EQ(again, first);
    }
}

TEST(ZipVariants, ADamagedCentralRecordLeavesTheLocalSizes) {
    // zip writing to a pipe knows the original size before the data: it is
    // in the local header; a central record that cannot be read changes nothing.
    Bytes zip = zip_archive({{"piped.txt", 240, 11, 8, {}, false}});
    zip[22] = 240;  // the local original size, its low byte
    for (size_t at = zip.size() - 31; at-- > 0;)
        if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1) zip[at + 2] = 9;
    std::vector<std::string> lines = walk(zip);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 6), "240,0,");
}

TEST(ZipVariants, APackedSizeNearTwoToTheSixtyFourEndsTheWalk) {
    // The advance past such data must not wrap round to the same header.
    // 30 bytes of header, a name of 1 and an extra field of 20: the sum is 2^64.
    uint64_t wraps_to_zero = ~uint64_t{0} - 50;
    Bytes zip = zip_archive({{"x", 5, 0, 0, zip64_field({5, wraps_to_zero}), false}});
    ArcBrowser a("memory", zip.data(), zip.size());
    std::string line;
    int listed = 0;
    while (listed < 10 && a.next(line)) ++listed;
    EXPECT_EQ(listed, 1);
}
