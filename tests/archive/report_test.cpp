#include <gtest/gtest.h>

#include <string>

#include "archive/arc_browser.h"
#include "archive/ratio.h"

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
}
