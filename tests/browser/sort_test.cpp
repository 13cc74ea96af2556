// Sorting the list: each order and its reverse on the in-memory console, the
// folder view's folders first, the bar, the marks and Find following the
// order shown; and the sort itself against a plain one on many keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/list_sort.h"
#include "support/list_browser.h"

namespace {
using namespace key;

// The names the list rows show, from the top.
std::vector<std::string> names(const Browser& b) {
    std::vector<std::string> shown;
    for (int r = 0; r < b.abm->shown_count() && r < b.abm->list_rows(); ++r) {
        // The name after the figures, without the side bar.
        std::string text = b.row(r + 3).substr(3 + 39);
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(" \xE2\x95\x91") + 1);
        shown.push_back(text);
    }
    return shown;
}

std::string selected_name(Browser& b) {
    int32_t entry = b.abm->selected_entry();
    return entry < 0 ? "" : b.abm->entry_name(entry);
}

EntrySpec file(const std::string& name, uint32_t original, uint32_t packed, int year) {
    return {name, original, packed, dos_date(year, 6, 5), dos_time(14, 7)};
}
}  // namespace

// Every key, then the same key again; the bar stays on its entry throughout.
TEST(Sort, EachOrderAndItsReverseKeepTheBarOnItsEntry) {
    Browser b(zip_of({file("beta.txt", 300, 150, 1995), file("Alpha.c", 100, 100, 1996), file("gamma", 200, 20, 1994),
                      file("delta.a", 400, 300, 1993)}));
    struct Case {
        uint8_t key;
        const char* label;
        std::vector<std::string> order;
    } cases[] = {
        {CtrlF3, "by name", {"Alpha.c", "beta.txt", "delta.a", "gamma"}},
        {CtrlF4, "by extension", {"gamma", "delta.a", "Alpha.c", "beta.txt"}},
        {CtrlF5, "by date", {"delta.a", "gamma", "beta.txt", "Alpha.c"}},
        {CtrlF6, "by size", {"Alpha.c", "gamma", "beta.txt", "delta.a"}},
        {CtrlF8, "by ratio", {"gamma", "beta.txt", "delta.a", "Alpha.c"}},
        {CtrlF7, "archive order", {"beta.txt", "Alpha.c", "gamma", "delta.a"}},
    };
    // The first screen is in archive order and names no order.
    EXPECT_EQ(names(b), cases[5].order);
    EXPECT_EQ(b.frame().find("order"), std::string::npos) << b.frame();
    b.press(Down);
    b.press(Down);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        b.press(c.key);
        if (c.key == CtrlF7) {
            // Archive order was not the one shown: the key gives it back as it was.
            EXPECT_EQ(names(b), c.order);
            EXPECT_EQ(b.frame().find("order"), std::string::npos) << b.frame();
        } else {
            EXPECT_EQ(names(b), c.order);
            EXPECT_NE(b.frame().find(std::string(" ") + c.label + " "), std::string::npos) << b.frame();
        }
        EXPECT_EQ(selected_name(b), "gamma");
        b.press(c.key);
        std::vector<std::string> reversed(c.order.rbegin(), c.order.rend());
        EXPECT_EQ(names(b), reversed);
        EXPECT_NE(b.frame().find(std::string(c.label) + ", reversed"), std::string::npos) << b.frame();
        EXPECT_EQ(selected_name(b), "gamma");
        b.press(c.key);
        EXPECT_EQ(names(b), c.order);
    }
}

// A sort chosen while the directory is still being read waits for its end:
// the frame says so meanwhile, and the order then holds every entry.
TEST(Sort, ChosenWhileReadingItSortsTheWholeList) {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 200; ++i) entries.push_back(file("n" + std::to_string(299 - i), 10, 10, 1990));
    Browser b(zip_of(entries));
    ASSERT_FALSE(b.abm->list_complete);
    b.press(CtrlF6);
    b.press(CtrlF3);
    EXPECT_NE(b.frame().find(" sorting by name... "), std::string::npos) << b.frame();
    EXPECT_EQ(names(b)[0], "n299");
    ASSERT_TRUE(b.abm->wait_for_order());
    EXPECT_EQ(b.abm->shown_count(), 200);
    EXPECT_EQ(b.abm->entry_name(static_cast<int32_t>(b.abm->flat.row(0).id)), "n100");
    EXPECT_NE(b.frame().find(" by name "), std::string::npos) << b.frame();
    EXPECT_EQ(selected_name(b), "n299");  // the bar stays on its entry, now the last
    EXPECT_EQ(b.abm->selection.current, 199);
}

// The folder view: ".." first, then the folders, then the files, both in the
// order chosen; the bar stays on its folder.
TEST(Sort, TheFolderViewListsFoldersFirstEachInTheOrder) {
    Browser b(zip_of({file("top/big/x.bin", 900, 900, 1992), file("top/small/y.bin", 10, 10, 1999),
                      file("top/z.txt", 500, 500, 1995), file("top/a.txt", 50, 50, 1996),
                      file("top/mid/w.bin", 400, 400, 1991)}));
    b.press(F2);  // in top/big/
    b.press(Left);  // up into top/, on big/
    ASSERT_EQ(names(b), (std::vector<std::string>{"..", "big/", "small/", "mid/", "z.txt", "a.txt"}));
    struct Case {
        uint8_t key;
        std::vector<std::string> rows;
    } cases[] = {
        {CtrlF3, {"..", "big/", "mid/", "small/", "a.txt", "z.txt"}},
        {CtrlF3, {"..", "small/", "mid/", "big/", "z.txt", "a.txt"}},
        {CtrlF6, {"..", "small/", "mid/", "big/", "a.txt", "z.txt"}},
        {CtrlF6, {"..", "big/", "mid/", "small/", "z.txt", "a.txt"}},
        // A folder is as new as the newest entry below it.
        {CtrlF5, {"..", "mid/", "big/", "small/", "z.txt", "a.txt"}},
        {CtrlF7, {"..", "big/", "small/", "mid/", "z.txt", "a.txt"}},
    };
    for (const Case& c : cases) {
        b.press(c.key);
        EXPECT_EQ(names(b), c.rows);
        ASSERT_GE(b.abm->selection.current, 0);
        EXPECT_EQ(names(b)[static_cast<size_t>(b.abm->selection.current)], "big/");
    }
    // Back in the flat list the order is the same, on the same entry.
    b.press(CtrlF3);
    b.press(F2);
    EXPECT_EQ(names(b), (std::vector<std::string>{"top/a.txt", "top/big/x.bin", "top/mid/w.bin", "top/small/y.bin",
                                                   "top/z.txt"}));
    EXPECT_EQ(selected_name(b), "top/big/x.bin");
}

// Insert moves down the order shown; Find and the first letter go to the next
// row shown; the marks stay on their entries when the order changes.
TEST(Sort, MarksFindAndTheFirstLetterFollowTheOrderShown) {
    Browser b(zip_of({file("c1.txt", 3, 3, 1990), file("a1.txt", 1, 1, 1990), file("b1.txt", 2, 2, 1990),
                      file("a2.txt", 4, 4, 1990)}));
    b.press(CtrlF3);
    b.press(CtrlF3);  // a2 a1 b1 c1 reversed: c1 b1 a2 a1
    ASSERT_EQ(names(b), (std::vector<std::string>{"c1.txt", "b1.txt", "a2.txt", "a1.txt"}));
    b.press(Insert);
    EXPECT_EQ(selected_name(b), "b1.txt");
    b.frontend.type('a');
    b.abm->read_command();
    EXPECT_EQ(selected_name(b), "a2.txt");
    b.frontend.press(F7);
    b.frontend.type_text("1.t");
    b.frontend.type(Enter);
    b.abm->read_command();
    EXPECT_EQ(selected_name(b), "a1.txt");
    EXPECT_EQ(b.abm->targets.command_targets(), std::vector<int32_t>{0});  // c1, the marked one
    b.press(CtrlF6);
    EXPECT_EQ(names(b), (std::vector<std::string>{"a1.txt", "b1.txt", "*c1.txt", "a2.txt"}));
    EXPECT_TRUE(b.abm->marks.marked(0));
    EXPECT_EQ(selected_name(b), "a1.txt");
}

// The sort in slices against a plain sort of the whole keys: names sharing
// long starts, so that ties go on over several passes, groups too large to
// sort at once, equal keys (archive order), and every slice cut short; keys
// led by an extension as a field, and more extensions than the fields'
// numbers hold (the keys then sorted whole, from the start or late); every
// name twice, the most tied groups there can be.
TEST(Sort, SlicedSortAgreesWithAPlainSort) {
    std::mt19937 random(7);
    enum Keys { Names, Extensions };
    struct Case {
        const char* what;
        size_t count;
        std::function<std::string(size_t)> name;
        bool cut_short;
        Keys keys = Names;
    } cases[] = {
        {"long shared starts", 70000,
         [&](size_t) { return "usr/include/c++/12/bits/" + std::to_string(random() % 5000) + ".h"; }, false},
        {"short and equal", 50000, [&](size_t) { return std::string(random() % 3, 'a'); }, false},
        {"non-ASCII and case", 5000,
         [&](size_t) {
             const char* parts[] = {"\xC3\x84rger", "\xC3\xA4rger", "Arger", "arger/", "z", "\xD0\x9C\xD0\xBE"};
             return std::string(parts[random() % 6]) + parts[random() % 6];
         },
         true},
        {"one entry", 1, [&](size_t) { return std::string("x"); }, true},
        {"none", 0, [&](size_t) { return std::string(); }, true},
        {"extensions, ties by their names", 70000,
         [&](size_t) {
             const char* ends[] = {".c", ".h", ".H", "", ".tar.gz", ".d/x", ".\xC3\x84", "."};
             return "src/d" + std::to_string(random() % 300) + "/f" + std::to_string(random() % 1000) + ends[random() % 8];
         },
         false, Extensions},
        {"one extension", 50000, [&](size_t i) { return "dir" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt"; },
         true, Extensions},
        // A name that ends with the first pass ties with the longer ones it
        // begins, past an extension longer than theirs.
        {"names ending with the first pass", 4000,
         [&](size_t i) {
             size_t base = i % 30 / 3;
             const char* ends[] = {"", "q.b", "a.b"};
             return i < 3000 ? "f" + std::to_string(i) + ".aaaaaa" : "x" + std::string(base, 'y') + ".b" + ends[i % 3];
         },
         false, Extensions},
        // Every name twice: tied to the ends of their keys, met apart (all
        // once, then all again) or one after the other, where the next pass
        // begins where the two part.
        {"every name twice, apart", 40000,
         [&](size_t i) { return "dir" + std::to_string(i % 20000 / 100) + "/file" + std::to_string(i % 20000) + ".txt"; },
         true},
        {"every name twice, apart, by extension", 40000,
         [&](size_t i) { return "d" + std::to_string(i % 20000 / 100) + "/f" + std::to_string(i % 20000) + (i % 3 ? ".c" : ".h"); },
         false, Extensions},
        {"every name twice in a row, parting late", 30000,
         [&](size_t i) {
             return "a/long/shared/folder/" + std::to_string(i / 2 % 5000) + "/more/of/it/" + (i % 4 == 3 ? "x" : "");
         },
         true},
        {"more extensions than numbered, late", 12000,
         [&](size_t i) { return i < 6000 ? "a" + std::to_string(i % 7) + ".c" : "b." + std::to_string(i); },
         true, Extensions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keys(c.count);
        for (size_t i = 0; i < c.count; ++i) {
            if (c.keys == Names) append_name_key(keys[i], c.name(i));
            else append_extension_key(keys[i], c.name(i));
        }
        std::vector<uint32_t> expected(c.count);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        ListSort sort;
        sort.start(c.count, c.keys == Extensions);
        auto key_of = [&](uint32_t entry, std::string& key) { key = keys[entry]; };
        int slices = 0;
        while (!sort.work(key_of, c.cut_short ? ListSort::Clock::time_point{} : ListSort::Clock::now() + std::chrono::hours(1)))
            ++slices;
        std::vector<uint32_t> order;
        sort.take(order);
        EXPECT_EQ(order, expected);
        if (c.cut_short && c.count > 1000) {
            EXPECT_GT(slices, 10);
        }
    }
}

// Keys compare as the names show: case folded, a folder's entries together,
// the extension after the last dot of the last part, numbers by value.
TEST(Sort, KeysCompareAsTheNamesShow) {
    auto name = [](const std::string& n) {
        std::string k;
        append_name_key(k, n);
        return k;
    };
    auto extension = [](const std::string& n) {
        std::string k;
        append_extension_key(k, n);
        return k;
    };
    auto number = [](uint64_t v) {
        std::string k;
        append_number_key(k, v);
        return k;
    };
    EXPECT_EQ(name("README"), name("readme"));
    EXPECT_EQ(name("\xC3\x84rger"), name("\xC3\xA4rger"));  // Ä and ä
    EXPECT_LT(name("a/z"), name("a-b"));
    EXPECT_LT(name("a"), name("a.txt"));
    EXPECT_LT(name("z"), name("\xC3\xA4"));
    EXPECT_LT(extension("b.c"), extension("a.txt"));
    EXPECT_LT(extension("x.d/noext"), extension("a.c"));  // a dot in a folder's name is no extension
    EXPECT_LT(extension("a.tar.gz"), extension("a.txt"));
    EXPECT_LT(number(9), number(10));
    EXPECT_LT(number(0), number(1));
    EXPECT_LT(number(127), number(128));
    EXPECT_LT(number(UINT64_MAX - 1), number(UINT64_MAX));
}
