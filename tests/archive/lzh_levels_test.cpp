// lzh archives as the LHA programs of other systems wrote them: headers
// built byte by byte (support/lzh_headers.cpp), listed as lhasa, jlha or
// 7-Zip list them (the lister each was checked against is named beside it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/lzh_headers.h"

namespace {
std::vector<std::string> all_lines(ArcBrowser& a) {
    std::vector<std::string> lines;
    std::string line;
    lines.push_back(a.top_report(line));
    while (a.next(line)) lines.push_back(line);
    lines.push_back(a.bottom_report(line));
    return lines;
}

std::vector<std::string> listing(const Bytes& b) {
    ArcBrowser a("memory", b.data(), b.size());
    return all_lines(a);
}

const std::map<std::string, Bytes>& fixtures() {
    static const std::map<std::string, Bytes> all = [] {
        std::map<std::string, Bytes> m;
        for (auto& [name, bytes] : lzh_fixtures()) m[name] = bytes;
        return m;
    }();
    return all;
}

struct InUtc {
    InUtc() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
}  // namespace

TEST(LzhLevels, EachListsAsTheOtherListersListIt) {
    InUtc utc;
    const std::map<std::string, std::vector<std::string>> expected = {
        // lhasa, jlha and 7zz: a first byte of 0x1A is no ARC archive here.
        {"four-char.lzh", {"lzh: memory", "180,180,100,05-06-93,14:07,gpl2", "180,180,100%, , ,1 file"}},
        // lhasa, jlha, 7zz: nothing after the closing zero byte.
        {"trailing-junk.lzh",
         {"lzh: memory", "5,5,100,05-06-93,14:07,a.txt", "3,3,100,26-06-19,18:48,b.txt", "8,8,100%, , ,2 files"}},
        {"trailing-zeros.lzh", {"lzh: memory", "5,5,100,26-06-19,18:48,a.txt", "5,5,100%, , ,1 file"}},
        // lhasa, jlha (7zz reads no level 3).
        {"level3.lzh",
         {"lzh: memory", "68,68,100,26-06-19,18:48,GPL-2.gz", "0,0,  0,26-06-19,18:48,subdir/",
          "0,0,  0,26-06-19,18:48,subdir/subdir2/", "12,12,100,26-06-19,18:48,subdir/subdir2/HELLO.TXT",
          "80,80, 50%, , ,4 files"}},
        // lhasa, 7zz (jlha lists nothing).
        {"os9-level2.lzh",
         {"lzh: memory", "40,40,100,26-06-19,18:48,gpl-2.gz", "40,40,100,26-06-19,18:48,readme",
          "80,80,100%, , ,2 files"}},
        // lhasa; 7zz takes the level-1 times alone, jlha none.
        {"unix-times.lzh",
         {"lzh: memory", "6,6,100,04-03-75,03:06,old.txt", "6,6,100,26-06-19,18:48,new.txt",
          "6,6,100,04-03-75,03:06,zero.txt", "18,18,100%, , ,3 files"}},
        // lhasa, jlha (7zz opens neither).
        {"larc.lzs",
         {"lzh: memory", "9,9, 99,05-06-93,14:07,larc.txt", "4,4,100,05-06-93,14:07,stored.txt",
          "13,13, 99%, , ,2 files"}},
        {"pmarc.pma",
         {"lzh: memory", "9,9, 99,05-06-93,14:07,pmarc.txt", "4,4,100,05-06-93,14:07,stored.txt",
          "13,13, 99%, , ,2 files"}},
        // jlha (lhasa and 7zz take the 32-bit fields, and at level 3 7zz stops).
        {"big-sizes.lzh",
         {"lzh: memory", "4718592000,7,  0,26-06-19,18:48,big3.bin",
          "4718592000,4294967301, 91,26-06-19,18:48,big2.bin", "9437184000,4294967308, 45%, , ,2 files"}},
        {"big-level2.lzh",
         {"lzh: memory", "4718592000,7,  0,26-06-19,18:48,big2.bin", "3,3,100,26-06-19,18:48,after.txt",
          "4718592003,10, 50%, , ,2 files"}},
        // jlha: at level 1 the 64-bit packed size counts the data alone.
        {"big-level1.lzh",
         {"lzh: memory", "4718592000,7,  0,05-06-93,14:07,big1.bin", "3,3,100,05-06-93,14:07,after.txt",
          "4718592003,10, 50%, , ,2 files"}},
    };
    ASSERT_EQ(expected.size(), fixtures().size());
    for (const auto& [name, lines] : expected) EXPECT_EQ(listing(fixtures().at(name)), lines) << name;
}

TEST(LzhLevels, AZeroFirstByteEndsTheWalkAtEveryLevel) {
    // A level-2 header of 256 bytes has a zero first byte: jlha ends there
    // (which is why the writers never make one), and so does the walk.
    InUtc utc;
    LzhHeader first;
    first.extended = {{1, "first.txt"}};
    first.packed = first.original = first.data = 6;
    LzhHeader padded = first;
    padded.extended = {{1, "second.txt"}, {0x3f, std::string(256 - 24 - 2 - 5 - 3 - 13, 'x')}};
    Bytes b = lzh_header(first);
    ASSERT_EQ(lzh_header(padded).size(), 256u + 6);
    b.add(lzh_header(padded)).u8(0);
    std::vector<std::string> lines = listing(b);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "6,6,100,01-01-70,00:00,first.txt");
}

TEST(LzhLevels, ALevel3HeaderWhoseSizesLeadOutOfTheFileEndsCleanly) {
    LzhHeader h;
    h.level = 3;
    h.extended = {{1, "name.txt"}};
    h.packed = h.original = 3;
    Bytes good = lzh_header(h);
    good.add(lzh_header(h)).u8(0);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"total header size", 27, 0xF0},
        {"total header size below the base header", 24, 20},
        {"first extended header size", 31, 0x7F},
        {"a later extended header size", 28 + 4 + 3 + 3, 0xFF},
        {"packed size", 10, 0xFF},
    };
    for (const Case& c : cases) {
        Bytes damaged = good;
        damaged[c.at] = c.value;
        ArcBrowser a("memory", damaged.data(), damaged.size());
        std::string line;
        int listed = 0;
        while (listed < 10 && a.next(line)) ++listed;
        EXPECT_LE(listed, 2) << c.what;
        EXPECT_EQ(a.next(line), 0) << c.what;
    }
}

TEST(LzhLevels, TotalsOfThirtyTwoBitSizesWrapAsTheyAlwaysHave) {
    // Only an archive that holds a 64-bit size has 64-bit totals.
    LzhHeader h;
    h.extended = {{1, "three-gig"}};
    h.original = 3000000000u;
    Bytes narrow = lzh_header(h).add(lzh_header(h));
    EXPECT_EQ(listing(narrow).back(), "1705032704,0,  0%, , ,2 files");
    h.extended.push_back({0x42, lzh_sizes_64(0, 3000000000u)});
    Bytes wide = lzh_header(h).add(lzh_header(h));
    EXPECT_EQ(listing(wide).back(), "6000000000,0,  0%, , ,2 files");
}

TEST(LzhLevels, ASizePastFourGibibytesIsWalkedPast) {
    // A sparse file: a level-2 entry of 5,000,000,000 packed bytes, then a
    // second header beyond 2^32.
    InUtc utc;
    LzhHeader big;
    big.extended = {{1, "big.bin"}, {0x42, lzh_sizes_64(5000000000ull, 5000000000ull)}};
    big.packed = big.original = 0xFFFFFFFFu;
    LzhHeader after;
    after.extended = {{1, "after.txt"}};
    after.packed = after.original = after.data = 2;
    Bytes first = lzh_header(big), second = lzh_header(after).u8(0);
    std::string path = write_temp_file(first, "big.lzh");
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, second.data(), second.size(), static_cast<off_t>(first.size() + 5000000000ull)),
              static_cast<ssize_t>(second.size()));
    close(fd);
    ArcBrowser a(path.c_str());
    EXPECT_EQ(all_lines(a), (std::vector<std::string>{
                                "lzh: " + path,
                                "5000000000,5000000000,100,01-01-70,00:00,big.bin",
                                "2,2,100,01-01-70,00:00,after.txt",
                                "5000000002,5000000002,100%, , ,2 files",
                            }));
    unlink(path.c_str());
}
