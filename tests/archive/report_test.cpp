#include <gtest/gtest.h>

#include <string>

#include "archive/arc_browser.h"
#include "archive/ratio.h"
#include "archive/report_format.h"

TEST(Ratio, ExtendedPrecisionFigures) {
    struct Case {
        int32_t original, packed;
        uint32_t ratio;
    } cases[] = {
        {0, 55, 0}, {3, 1, 33}, {3, 10, 333}, {100, 100, 100}, {9, 9, 99}, {15, 15, 99}, {18, 18, 99},
        {1160, 42, 3}, {10, 5, 50}, {1, 0, 0}, {2000000000, 2000000000, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_ratio(c.original, c.packed), c.ratio) << c.original << "/" << c.packed;
}

namespace {
// The figure as the x87 extended format gives it, the way the listing has
// always computed it: both sizes rounded to single precision, then
// packed / (original / 100) with a 64-bit significand, truncated.
uint32_t x87_ratio(int32_t original, int32_t packed) {
    if (original == 0) return 0;
    volatile float o = static_cast<float>(original);
    volatile float p = static_cast<float>(packed);
    long double per_cent = static_cast<long double>(o) / 100.0L;
    long double quotient = static_cast<long double>(p) / per_cent;
    return static_cast<uint32_t>(static_cast<int64_t>(quotient));
}

void expect_as_x87(int32_t original, int32_t packed, uint64_t& checked) {
    ++checked;
    ASSERT_EQ(entry_ratio(original, packed), x87_ratio(original, packed)) << original << "/" << packed;
}
}  // namespace

TEST(Ratio, EveryFigureIsTheExtendedPrecisionOne) {
    uint64_t checked = 0;
    // Every pair of small sizes, where the quotients that are whole numbers
    // (the stored files above all) lie close together.
    for (int32_t o = -300; o <= 1200; ++o)
        for (int32_t p = -300; p <= 1200; ++p) expect_as_x87(o, p, checked);
    // Whole-number quotients of larger sizes, where the rounding of
    // original / 100 decides between k and k - 1.
    for (int64_t o = 1; o < (int64_t{1} << 31); o = o * 3 / 2 + 7)
        for (int64_t k : {1, 2, 4, 50, 64, 99, 100, 128, 200, 255, 256, 1000, 4096, 65536})
            for (int64_t p = o * k / 100 - 2; p <= o * k / 100 + 2; ++p)
                if (p >= INT32_MIN && p <= INT32_MAX) {
                    expect_as_x87(static_cast<int32_t>(o), static_cast<int32_t>(p), checked);
                    expect_as_x87(static_cast<int32_t>(-o), static_cast<int32_t>(p), checked);
                }
    // Both sizes equal (a stored file) over the whole range, around each
    // power of two and where single precision starts to round.
    for (int shift = 0; shift < 31; ++shift)
        for (int64_t delta = -70; delta <= 70; ++delta) {
            int64_t v = (int64_t{1} << shift) + delta;
            if (v < INT32_MIN || v > INT32_MAX) continue;
            int32_t x = static_cast<int32_t>(v);
            expect_as_x87(x, x, checked);
            expect_as_x87(x, x / 2, checked);
            expect_as_x87(x, 1, checked);
            expect_as_x87(1, x, checked);
            expect_as_x87(x, INT32_MAX, checked);
            expect_as_x87(x, INT32_MIN, checked);
        }
    for (int32_t edge : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, -1, 1, 0, 16777216, 16777217, 100})
        for (int32_t other : {INT32_MIN, INT32_MAX, -1, 0, 1, 99, 100, 101, 16777217, 33554431})
            expect_as_x87(edge, other, checked), expect_as_x87(other, edge, checked);
    // And a few million pairs drawn at random, sizes of every magnitude.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto draw = [&] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return static_cast<int32_t>(static_cast<uint32_t>(state) >> (state >> 59));
    };
    for (int i = 0; i < 3000000; ++i) {
        int32_t o = draw(), p = draw();
        expect_as_x87(o, p, checked);
        expect_as_x87(o, static_cast<int32_t>(static_cast<int64_t>(o) * (i % 300) / 100), checked);
    }
    EXPECT_GT(checked, 8000000u);
}

namespace {
struct Reports : ArcBrowser {
    Reports() : ArcBrowser("C:\\ARC\\X.ZIP") { kind = kind_zip; }
};
}  // namespace

TEST(Reports, HeaderLine) {
    Reports r;
    std::string line;
    EXPECT_EQ(r.top_report(line), "zip: C:\\ARC\\X.ZIP");
    r.kind = kind_none;
    EXPECT_EQ(r.top_report(line), "none: C:\\ARC\\X.ZIP");
}

TEST(Reports, CommaSeparatedEntryLine) {
    Reports r;
    r.original = 12345;
    r.packed = 6789;
    r.ratio = 55;
    r.day = 5;
    r.month = 6;
    r.year = 13;
    r.hour = 14;
    r.minute = 7;
    r.item_name = "README.TXT";
    std::string line;
    EXPECT_EQ(r.item_report(line), "12345,6789, 55,05-06-93,14:07,README.TXT");
    r.ratio = 1234;
    r.year = 100;
    EXPECT_EQ(r.item_report(line), "12345,6789,1234,05-06-80,14:07,README.TXT");
    // A Unix time before 1980 shows its calendar year; sizes of 64 bits whole.
    r.year = -10;
    r.original = 4718592000u;
    r.packed = 18446744073709551615u;
    EXPECT_EQ(r.item_report(line), "4718592000,18446744073709551615,1234,05-06-70,14:07,README.TXT");
}

TEST(Reports, CommaSeparatedTotals) {
    Reports r;
    std::string line;
    EXPECT_EQ(r.bottom_report(line), "0,0,  0%, , ,0 file");
    r.count = 1;
    r.ratio_sum = 40;
    EXPECT_EQ(r.bottom_report(line), "0,0, 40%, , ,1 file");
    r.count = 3;
    r.total_original = 300;
    r.total_packed = 150;
    r.ratio_sum = 150;
    EXPECT_EQ(r.bottom_report(line), "300,150, 50%, , ,3 files");
    r.count = 2;
    r.ratio_sum = 105;
    r.total_original = 123456;
    r.total_packed = 65432;
    EXPECT_EQ(r.bottom_report(line), "123456,65432, 52%, , ,2 files");
    // Sums past 2^32 are shown whole only where an entry had a 64-bit size.
    r.total_original = 0x100000005ull;
    EXPECT_EQ(r.bottom_report(line), "5,65432, 52%, , ,2 files");
    r.wide_totals = true;
    EXPECT_EQ(r.bottom_report(line), "4294967301,65432, 52%, , ,2 files");
}

TEST(Ratio, SizesOfSixtyFourBitsGiveTheExactFigure) {
    struct Case {
        uint64_t original, packed;
        uint32_t ratio;
    } cases[] = {
        {0, 5, 0}, {9, 9, 100}, {4718592000u, 4294967301u, 91}, {3, 1, 33}, {1, 1ull << 40, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(wide_entry_ratio(c.original, c.packed), c.ratio) << c.original;
}

TEST(Reports, ScreenSizesTooLongForTheirColumnShowInKibAndNeverRunTogether) {
    struct Case {
        uint64_t original, packed;
        const char* shown;
    } cases[] = {
        {1, 1, "        1        1"},
        {999999999, 99999999, "999999999 99999999"},
        {1000000000, 100000000, "  976563K   97657K"},
        {4294967295u, 4294967295u, " 4194304K 4194304K"},
        {4718592000u, 4294967301u, " 4608000K 4194305K"},
        // Past what the K form fits, the figure takes the room it needs.
        {20000000000000ull, 1, "19531250000K        1"},
    };
    for (const Case& c : cases) {
        std::string line;
        append_screen_entry(line, c.original, c.packed, 10, 5, 6, 13, 14, 7);
        EXPECT_EQ(line, std::string(c.shown) + "  10%  05-06-93 14:07  ");
        line.clear();
        append_screen_totals(line, c.original, c.packed, 10, 2, "files");
        EXPECT_EQ(line, std::string(c.shown) + "  10%                  2 files");
    }
}
