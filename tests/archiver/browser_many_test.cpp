// Unpack, Unpack all and Delete of marked entries and of folders through the
// browser, with the real archivers of the shipped definitions: where the
// files land, the question before a file of the user's is replaced, what the
// archive holds afterwards, a cancel, and where the bar stands after each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/real_archives.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {
using namespace key;

// At each key read: the key bar's row, the name under the bar, its row and
// the first list row.
struct RecordingFrontend : MemoryFrontend {
    std::vector<std::string> bars, selected, tops;
    std::vector<int> bar_rows;
    bool read_key(KeyStroke& key) override {
        bars.push_back(row_text(24));
        tops.push_back(row_text(3));
        bar_rows.push_back(-1);
        std::string under;
        for (int r = 3; r < 22 && !shown.empty(); ++r)
            if ((shown[static_cast<size_t>(r * last.columns + 1)].attr & 0xF0) == 0x30) {
                bar_rows.back() = r;
                under = row_text(r).substr(0, row_text(r).find_last_not_of(" ║") + 1);
                under = under.substr(under.find_last_of(' ') + 1);
            }
        selected.push_back(under);
        return MemoryFrontend::read_key(key);
    }
};

// A browser on test.EXT made by the kind's archiver; keys are queued as
// characters (Enter, Esc, Backspace, letters) or scan codes.
struct Browser {
    TempDir dir, cwd;
    RecordingFrontend frontend;
    Console console{frontend};
    std::string archive;

    Browser(const std::string& ext, const std::vector<std::string>& names) : archive(make_archive(ext, dir, names)) {
        configure(std::string(VM_SOURCE_DIR) + "/archivers.def");
    }
    void configure(const std::string& definitions) {
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", definitions + "\n" + dir.file("view") + "\ntrue\n");
    }
    void keys(const std::vector<int>& keys) {
        for (int k : keys) k < 0 ? frontend.type(static_cast<uint8_t>(-k)) : frontend.press(static_cast<uint8_t>(k));
    }
    // Runs the queued keys, then F10, from the current directory `cwd`.
    std::unique_ptr<ABM> run(std::chrono::milliseconds progress_delay = progress_never) {
        frontend.press(F10);
        return run_browser_in(console, dir.file("vm"), archive, cwd.path, progress_delay);
    }
    // The name under the bar when F10 was read.
    std::string selected_at_end() const { return frontend.selected.back(); }
};

// A character typed, as against a scan code.
constexpr int typed(uint8_t c) { return -c; }

const std::vector<std::string> tree = {"inc/linux/a.h", "inc/linux/net/b.h", "inc/c.h", "top.txt"};
// Flat kinds: a name that is a pattern to the archiver (arc keeps its
// entries sorted, so this is their order in either kind).
const std::vector<std::string> flat = {"*.txt", "a.txt", "b.dat", "c.dat"};

// In inc/ of the folder view: the folder row linux/, then c.h.
const std::vector<int> into_inc = {F2, typed(Backspace)};
}  // namespace

TEST(BrowserMany, MarkedEntriesAndAFolderRowLandWithThePathsBelowTheFolderShown) {
    const std::map<std::string, std::string> linux_files = {{"linux", "(folder)"},
                                                            {"linux/a.h", bytes_of("inc/linux/a.h")},
                                                            {"linux/net", "(folder)"},
                                                            {"linux/net/b.h", bytes_of("inc/linux/net/b.h")}};
    std::map<std::string, std::string> linux_and_c = linux_files;
    linux_and_c["c.h"] = bytes_of("inc/c.h");
    struct Case {
        std::string ext;
        std::vector<std::string> names;
        std::vector<int> keys;  // before F5
        std::map<std::string, std::string> lands;
        std::string message, selected;
    };
    std::vector<Case> cases;
    for (const char* ext : {"zip", "lzh", "arj"}) {
        // linux/ and c.h marked; Insert on the last row leaves the bar there.
        std::vector<int> marks = into_inc;
        marks.insert(marks.end(), {Insert, Insert});
        cases.push_back({ext, tree, marks, linux_and_c, "Unpacked 3 files below the current directory (", "*c.h"});
        // The folder row alone.
        cases.push_back({ext, tree, into_inc, linux_files, "Unpacked 2 files below the current directory (", "linux/"});
    }
    for (const char* ext : {"arc", "zoo"})
        cases.push_back({ext, flat, {Insert, Down, Down, Insert}, {{"*.txt", bytes_of("*.txt")}, {"c.dat", bytes_of("c.dat")}},
                         "Unpacked 2 files below the current directory (", "*c.dat"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + " " + std::to_string(c.keys.size()));
        Browser b(c.ext, c.names);
        std::vector<std::string> beside = b.dir.list();
        b.keys(c.keys);
        b.keys({F5});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message.substr(0, c.message.size()), c.message) << abm->message;
        EXPECT_EQ(files_in(b.cwd), c.lands);
        EXPECT_EQ(b.dir.list(), beside);
        // The bar stays where it was before F5.
        EXPECT_EQ(b.selected_at_end(), c.selected);
        EXPECT_EQ(b.frontend.selected.at(c.keys.size()), c.selected);
    }
}

TEST(BrowserMany, FilesOfTheUsersAreReplacedSkippedOrLeftAsAnsweredAndNoLinkIsFollowed) {
    struct Case {
        const char* what;
        int answer;
        std::string mine, message;
        bool net;  // linux/net/b.h landed
    } cases[] = {
        {"R", typed('r'), bytes_of("inc/linux/a.h"),
         "Unpacked 2 files below the current directory (58 bytes), 1 replaced; 1 not unpacked: ", true},
        {"S", typed('S'), "mine", "Unpacked 1 file below the current directory (31 bytes); 1 file of yours kept; "
                                  "1 not unpacked: ", true},
        {"C", typed('c'), "mine", "Unpack of 3 entries: cancelled; nothing was unpacked", false},
        {"Esc", typed(Esc), "mine", "Unpack of 3 entries: cancelled; nothing was unpacked", false},
    };
    for (const char* ext : {"zip", "arj"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ext) + " " + c.what);
            Browser b(ext, tree);
            TempDir outside;
            outside.write("c.h", "outside's own");
            mkdir(b.cwd.file("linux").c_str(), 0755);
            b.cwd.write("linux/a.h", "mine");
            ASSERT_EQ(symlink(outside.file("c.h").c_str(), b.cwd.file("c.h").c_str()), 0);
            std::vector<std::string> beside = b.dir.list();
            b.keys(into_inc);
            b.keys({Insert, Insert, F5, c.answer});
            std::unique_ptr<ABM> abm = b.run();
            EXPECT_EQ(abm->message.substr(0, c.message.size()), c.message) << abm->message;
            std::map<std::string, std::string> lands = {{"linux", "(folder)"}, {"linux/a.h", c.mine}, {"c.h", "(link)"}};
            if (c.net) lands.insert({{"linux/net", "(folder)"}, {"linux/net/b.h", bytes_of("inc/linux/net/b.h")}});
            EXPECT_EQ(files_in(b.cwd), lands);
            // The link and its target as they were; nothing written beside the archive.
            EXPECT_EQ(files_in(outside), (std::map<std::string, std::string>{{"c.h", "outside's own"}}));
            EXPECT_EQ(b.dir.list(), beside);
            // The question stood over the key bar until answered; then the bar where it was.
            EXPECT_EQ(b.frontend.bars.at(5), " 1 of the 3 files is here already: R replace them all, S skip them, "
                                             "C cancel" + std::string(4, ' '));
            EXPECT_EQ(b.selected_at_end(), "*c.h");
        }
}

TEST(BrowserMany, AFolderOfTheArchiveWhereALinkStandsIsNotEntered) {
    for (const char* ext : {"zip", "lzh", "arj", "7z"}) {
        SCOPED_TRACE(ext);
        Browser b(ext, tree);
        TempDir outside;
        ASSERT_EQ(symlink(outside.path.c_str(), b.cwd.file("linux").c_str()), 0);
        b.keys(into_inc);
        b.keys({Insert, Insert, F5});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_NE(abm->message.find("1 file below the current directory"), std::string::npos) << abm->message;
        EXPECT_EQ(files_in(b.cwd), (std::map<std::string, std::string>{{"linux", "(link)"}, {"c.h", bytes_of("inc/c.h")}}));
        EXPECT_TRUE(outside.list().empty());
    }
}

TEST(BrowserMany, DeleteOfMarkedEntriesLeavesTheArchiveLessExactlyThoseOrAsItWas) {
    struct Case {
        std::string ext;
        std::vector<std::string> names, marked;
        bool exact;
        std::string message;
    };
    std::vector<Case> cases;
    for (const char* ext : {"zip", "lzh", "arj", "arc", "7z"})
        cases.push_back({ext, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, {"b.txt", "d.txt"}, true, "Deleted 2 entries"});
    // "*.txt" is a pattern to arj and arc: the copy would lose every entry
    // (arj then removes the copy itself).
    for (const char* ext : {"arj", "arc"})
        cases.push_back({ext, {"*.txt", "a.txt", "b.dat", "c.txt"}, {"*.txt", "b.dat"}, false,
                         std::string("Delete of 2 entries: the archiver would have removed ") +
                             (ext == std::string("arj") ? "the whole archive" : "4 entries") + "; nothing was changed"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + " " + c.names.front());
        Browser b(c.ext, c.names);
        std::vector<std::string> beside = b.dir.list();
        std::string before = read_whole_file(b.archive);
        // The archivers keep their own order: Insert on each entry to mark,
        // Down past the others.  The bar ends on the last entry.
        std::vector<std::string> lines = listing(b.archive), expected;
        std::string last;
        for (const std::string& line : lines) {
            last = line.substr(line.find(" | ") + 3);
            bool marked = std::find(c.marked.begin(), c.marked.end(), last) != c.marked.end();
            b.keys({marked ? Insert : Down});
            if (!marked || !c.exact) expected.push_back(line);
        }
        b.keys({F8, typed('y')});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(listing(b.archive), expected);
        if (!c.exact) {
            EXPECT_EQ(read_whole_file(b.archive), before);
        }
        // Marks of a delete that changed nothing stay, for the next try.
        EXPECT_EQ(abm->marks.entries().size(), c.exact ? 0u : c.marked.size());
        EXPECT_EQ(b.dir.list(), beside);
        // On the entry it was on (none of the deleted), or the last.
        bool last_gone = c.exact && std::find(c.marked.begin(), c.marked.end(), last) != c.marked.end();
        // A row still marked shows the mark before its name.
        bool last_marked = !c.exact && std::find(c.marked.begin(), c.marked.end(), last) != c.marked.end();
        EXPECT_EQ(b.selected_at_end(),
                  last_gone ? expected.back().substr(expected.back().find(" | ") + 3) : (last_marked ? "*" : "") + last);
    }
}

TEST(BrowserMany, EscDuringASlowDeleteChangesNothing) {
    Browser b("zip", tree);
    b.dir.write("slow", "#!/bin/sh\nsleep 20\nexec zip -q -d \"$@\"\n", true);
    b.dir.write("archivers.def", "archiver t\nextension zip\nos2 delete " + b.dir.file("slow") + " %a -- %p\nend\n");
    b.configure(b.dir.file("archivers.def"));
    std::vector<std::string> beside = b.dir.list();
    std::string before = read_whole_file(b.archive);
    b.keys({Down, Down, Insert, Insert, F8, typed('y'), typed(Esc)});
    auto began = std::chrono::steady_clock::now();
    std::unique_ptr<ABM> abm = b.run(std::chrono::milliseconds(500));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(abm->message, "Delete of 2 entries: slow was cancelled; nothing was changed");
    EXPECT_EQ(abm->marks.entries().size(), 2u);
    EXPECT_EQ(read_whole_file(b.archive), before);
    EXPECT_EQ(b.dir.list(), beside);
    // Both still marked, the bar on the second.
    EXPECT_EQ(b.selected_at_end(), "*top.txt");
}

TEST(BrowserMany, UnpackAllTwiceMakesAThenA2WithThePaths) {
    for (const char* ext : {"zip", "lzh", "arj", "arc", "zoo", "7z"}) {
        SCOPED_TRACE(ext);
        bool folders = std::string(ext) != "arc" && std::string(ext) != "zoo";
        const std::vector<std::string>& names = folders ? tree : flat;
        Browser b(ext, names);
        b.keys({Down, F6, F6});
        std::unique_ptr<ABM> abm = b.run();
        const std::string said = "Unpacked 4 files into test-2/ (";
        EXPECT_EQ(abm->message.substr(0, said.size()), said) << abm->message;
        std::map<std::string, std::string> expected;
        for (const char* into : {"test", "test-2"}) {
            expected[into] = "(folder)";
            for (const std::string& n : names) {
                for (size_t slash = n.find('/'); slash != std::string::npos; slash = n.find('/', slash + 1))
                    expected[std::string(into) + "/" + n.substr(0, slash)] = "(folder)";
                expected[std::string(into) + "/" + n] = bytes_of(n);
            }
        }
        EXPECT_EQ(files_in(b.cwd), expected);
        EXPECT_EQ(b.selected_at_end(), folders ? "inc/linux/net/b.h" : "a.txt");
    }
}

TEST(BrowserMany, ThePlaceAndTheWindowAreKeptOnALongList) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("f" + std::to_string(10 + i));
    Browser b("zip", names);
    // f43 and f44 marked, the bar on f45 in a window scrolled down.
    b.keys({End, Up, Up, Up, Up, Up, Up, Insert, Insert});
    b.keys({F5, F8, typed('y'), F6});
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message.substr(0, 33), "Unpacked 38 files into test/ (646") << abm->message;
    const RecordingFrontend& f = b.frontend;
    // The question of the Delete reads a key of its own.
    size_t at_f5 = 9, after_f5 = 10, after_f8 = 12, after_f6 = 13;
    ASSERT_EQ(f.selected.size(), 14u);
    EXPECT_EQ(f.selected[at_f5], "f45");
    EXPECT_EQ(f.tops[at_f5].find("f10"), std::string::npos);
    // Unpack keeps the bar and the window; Delete keeps the bar on its entry.
    EXPECT_EQ(f.selected[after_f5], "f45");
    EXPECT_EQ(f.bar_rows[after_f5], f.bar_rows[at_f5]);
    EXPECT_EQ(f.tops[after_f5], f.tops[at_f5]);
    EXPECT_EQ(f.selected[after_f8], "f45");
    EXPECT_EQ(f.selected[after_f6], "f45");
    EXPECT_EQ(f.bar_rows[after_f6], f.bar_rows[after_f8]);
    EXPECT_EQ(f.tops[after_f6], f.tops[after_f8]);
    EXPECT_EQ(files_in(b.cwd).count("f43"), 1u);
    EXPECT_EQ(files_in(b.cwd).count("test/f43"), 0u);
}

TEST(BrowserMany, DeleteInAFolderLeavesTheBarOnTheRowThatFollowed) {
    struct Case {
        std::vector<int> keys;  // in inc/, before F8
        std::string message, selected;
        std::vector<std::string> left;
    } cases[] = {
        // linux/ marked, the bar on c.h: c.h stays selected.
        {{Insert}, "Deleted 2 entries", "c.h", {"inc/c.h", "top.txt"}},
        // c.h and linux/ marked, the bar on c.h: the folder shown is gone, the one above it shows.
        {{Insert, Insert}, "Deleted 3 entries", "top.txt", {"top.txt"}},
        // The last row c.h marked alone, a delete of the selected entry: the bar on the row before.
        {{Down, Insert}, "Deleted `inc/c.h`", "linux/", {"inc/linux/a.h", "inc/linux/net/b.h", "top.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Browser b("zip", tree);
        b.keys(into_inc);
        b.keys(c.keys);
        b.keys({F8, typed('y')});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        std::vector<std::string> left;
        for (const std::string& line : listing(b.archive)) left.push_back(line.substr(line.find(" | ") + 3));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(b.selected_at_end(), c.selected);
    }
}

// Every Delete asks first, on the key bar's line, naming what goes: Y or
// Enter deletes, N, Esc or F10 keeps all.
TEST(BrowserMany, EveryDeleteAsksNamingWhatGoes) {
    int64_t linux_bytes = static_cast<int64_t>(bytes_of("inc/linux/a.h").size() + bytes_of("inc/linux/net/b.h").size());
    struct Case {
        std::vector<int> keys;  // before F8
        std::string asked;
        size_t left;  // of the four, after a yes
    } cases[] = {
        {{}, "Delete `inc/linux/a.h`?", 3},
        {into_inc, "Delete 2 entries (" + std::to_string(linux_bytes) + " bytes) below `inc/linux/`?", 2},
        {{Insert, Insert}, "Delete 2 marked entries (" + std::to_string(linux_bytes) + " bytes)?", 2},
    };
    struct Reply {
        int key;
        bool deletes;
    } replies[] = {{typed('y'), true}, {typed(13), true}, {typed('n'), false}, {typed(Esc), false}, {F10, false}};
    for (const Case& c : cases) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(c.asked + " " + std::to_string(r.key));
            Browser b("zip", tree);
            b.keys(c.keys);
            b.keys({F8, r.key});
            std::unique_ptr<ABM> abm = b.run();
            const std::vector<std::string>& bars = b.frontend.bars;
            ASSERT_GE(bars.size(), 2u);
            EXPECT_EQ(bars[bars.size() - 2].find(" " + c.asked + " Y delete, N keep all"), 0u) << bars[bars.size() - 2];
            EXPECT_EQ(names_listed(b.archive).size(), r.deletes ? c.left : 4u);
            if (!r.deletes) EXPECT_EQ(abm->message, "Nothing was deleted");
        }
    }
}

// After a Delete of marked rows the bar stays on the entry it was on, or on
// the next one left when that one went, in the flat list and in the folder
// view alike.
TEST(BrowserMany, AfterADeleteOfMarksTheBarStaysOnItsEntry) {
    const std::vector<std::string> six = {"d/f1", "d/f2", "d/f3", "d/f4", "d/f5", "d/f6"};
    // f3 and f5 marked; the bar then on f6, or back on f5.
    const std::vector<int> mark = {Down, Down, Insert, Down, Insert};
    struct Case {
        bool folder_view;
        std::vector<int> after_marks;
        std::string selected;
    } cases[] = {
        {false, {}, "d/f6"}, {false, {Up}, "d/f6"}, {false, {Up, Up}, "d/f4"},
        {true, {}, "f6"},    {true, {Up}, "f6"},    {true, {Up, Up}, "f4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder_view) + " " + c.selected);
        Browser b("zip", six);
        if (c.folder_view) b.keys({F2});
        b.keys(mark);
        b.keys(c.after_marks);
        b.keys({F8, typed('y')});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, "Deleted 2 entries");
        EXPECT_EQ(names_listed(b.archive), (std::vector<std::string>{"d/f1", "d/f2", "d/f4", "d/f6"}));
        EXPECT_EQ(b.selected_at_end(), c.selected);
    }
}

// In a sorted list the place kept after a Delete is in the order shown, and
// the list read again is sorted again: names reversed, f6 first.
TEST(BrowserMany, AfterADeleteInASortedListTheBarKeepsItsPlaceInThatOrder) {
    const std::vector<std::string> six = {"d/f1", "d/f2", "d/f3", "d/f4", "d/f5", "d/f6"};
    constexpr int CtrlF3 = 96;
    struct Case {
        std::vector<int> keys;  // after the sort, before F8
        std::string message, selected;
        std::vector<std::string> left;
    } cases[] = {
        // The bar on f4: the row after it shows f3.
        {{Down, Down}, "Deleted `d/f4`", "d/f3", {"d/f1", "d/f2", "d/f3", "d/f5", "d/f6"}},
        // f5 and f3 marked, the bar on f2: it stays there.
        {{Down, Insert, Down, Insert}, "Deleted 2 entries", "d/f2", {"d/f1", "d/f2", "d/f4", "d/f6"}},
        {{F2, Down, Insert, Down, Insert}, "Deleted 2 entries", "f2", {"d/f1", "d/f2", "d/f4", "d/f6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " " + c.selected);
        Browser b("zip", six);
        // The bar stays on f1, now the last row; Home takes it to f6.
        b.keys({CtrlF3, CtrlF3, Home});
        b.keys(c.keys);
        b.keys({F8, typed('y')});
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(names_listed(b.archive), c.left);
        EXPECT_EQ(b.selected_at_end(), c.selected);
        EXPECT_TRUE(abm->sorting.reversed() && !abm->sorting.pending());
    }
}

// Shift+F5 and Shift+F6 ask for the folder on a prompt line filled with the
// current directory; Tab completes a folder's name; a folder that is not
// there is made after a question.
TEST(BrowserMany, UnpackToAFolderNamedOnThePromptLine) {
    constexpr int ShiftF5 = 88, ShiftF6 = 89, Tab = 9;
    struct Case {
        std::vector<int> keys;  // after the prompt, with its text cleared
        std::map<std::string, std::string> lands;  // below the current directory
        std::string message;
    } cases[] = {
        // The selected entry alone, by its name, into a new folder made after a yes.
        {{ShiftF5, -1, typed('y')}, {{"new", "(folder)"}, {"new/deep", "(folder)"}, {"new/deep/a.h", bytes_of("inc/linux/a.h")}},
         "Unpacked `inc/linux/a.h` as CWD/new/deep/a.h ("},
        // No: nothing is made, nothing lands.
        {{ShiftF5, -1, typed('n')}, {}, "Unpack to `CWD/new/deep`: no folder was made; nothing was unpacked"},
        // Esc on the prompt line: nothing.
        {{ShiftF5, typed(Esc)}, {}, ""},
        // Tab completes "al" to the folder alpha/; the whole archive lands there.
        {{ShiftF6, -2}, {{"alpha", "(folder)"}, {"alpha/inc", "(folder)"}, {"alpha/inc/c.h", bytes_of("inc/c.h")},
                         {"alpha/inc/linux", "(folder)"}, {"alpha/inc/linux/a.h", bytes_of("inc/linux/a.h")},
                         {"alpha/inc/linux/net", "(folder)"}, {"alpha/inc/linux/net/b.h", bytes_of("inc/linux/net/b.h")},
                         {"alpha/top.txt", bytes_of("top.txt")}},
         "Unpacked 4 files into CWD/alpha/ ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Browser b("zip", tree);
        mkdir(b.cwd.file("alpha").c_str(), 0755);
        for (int k : c.keys) {
            if (k == -1) {
                b.frontend.type_text("new/deep");
                b.frontend.type(13);
            } else if (k == -2) {
                b.frontend.type_text("al");
                b.frontend.type(Tab);
                b.frontend.type(13);
            } else {
                b.keys({k});
            }
        }
        std::unique_ptr<ABM> abm = b.run();
        std::map<std::string, std::string> lands = c.lands;
        if (lands.count("alpha") == 0) lands["alpha"] = "(folder)";
        EXPECT_EQ(files_in(b.cwd), lands);
        std::string said = c.message;
        if (size_t at = said.find("CWD"); at != std::string::npos) said.replace(at, 3, b.cwd.path);
        EXPECT_EQ(abm->message.substr(0, said.size()), said) << abm->message;
    }
}

TEST(BrowserMany, EscDuringASlowAddOrTestChangesNothing) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::string message;
    } cases[] = {
        {"add", {key::ShiftF1, typed('n'), typed('e'), typed('w'), typed(Enter), typed(Esc)},
         "Add of 1 file: slow was cancelled; nothing was changed"},
        {"test", {key::ShiftF3, typed(Esc)}, "Test: slow was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Browser b("zip", tree);
        b.cwd.write("new", "new\n");
        b.dir.write("slow", "#!/bin/sh\nsleep 20\n", true);
        b.dir.write("archivers.def", "archiver t\nextension zip\nos2 add " + b.dir.file("slow") + " %a %f\nos2 test " +
                                         b.dir.file("slow") + " %a\nend\n");
        b.configure(b.dir.file("archivers.def"));
        std::vector<std::string> beside = b.dir.list();
        std::string before = read_whole_file(b.archive);
        b.keys(c.keys);
        auto began = std::chrono::steady_clock::now();
        std::unique_ptr<ABM> abm = b.run(std::chrono::milliseconds(500));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(read_whole_file(b.archive), before);
        EXPECT_EQ(b.dir.list(), beside);
    }
}
