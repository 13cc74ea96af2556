// The folder view, find, the marks and paging, on the in-memory console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/find.h"
#include "browser/memory_frontend.h"
#include "browser/name_cells.h"
#include "support/browser_run.h"
#include "support/list_browser.h"
#include "support/builders.h"
#include "support/temp_dir.h"

namespace {
using namespace key;

EntrySpec file(const std::string& name, uint32_t size) { return {name, size, size, dos_date(1993, 6, 5), dos_time(14, 7)}; }

// Stored folders (src/sub/, docs/), folders only implied (src, deep/er),
// a folder with nothing in it, and files at the top.
Bytes tree() {
    return zip_of({file("readme.txt", 100), file("src/a.c", 200), file("src/sub/", 0), file("src/sub/b.h", 300),
                   file("docs/", 0), file("docs/x.txt", 400), file("only/", 0), file("deep/er/c.txt", 500),
                   file("z.txt", 600)});
}
}  // namespace

TEST(FolderView, ShowsOneFolderEnterAndLeave) {
    Browser b(tree());
    std::string flat = b.row(3) + b.row(10) + b.row(22) + b.row(23);
    b.press(F2);
    EXPECT_EQ(b.list_rows(7), (std::vector<std::string>{
                                  "      500      500  66%       3 entries  src/",
                                  "      400      400  50%         1 entry  docs/",
                                  "        0        0   0%       0 entries  only/",
                                  "      500      500 100%         1 entry  deep/",
                                  "      100      100 100%  05-06-93 14:07  readme.txt",
                                  "      600      600 100%  05-06-93 14:07  z.txt",
                                  "",
                              }));
    EXPECT_EQ(b.bar_row(), 4);  // still on readme.txt
    EXPECT_EQ(b.totals(), "     2100     2100  66%                  9 entries of 9");
    EXPECT_NE(b.frame().find("╚ / ═"), std::string::npos);

    // Into src: "..", its subfolder, then its file; the path below.
    for (int i = 0; i < 4; ++i) b.press(Up);
    b.type(Enter);
    EXPECT_EQ(b.list_rows(4), (std::vector<std::string>{
                                  "                                         ..",
                                  "      300      300  50%         1 entry  sub/",
                                  "      200      200 100%  05-06-93 14:07  a.c",
                                  "",
                              }));
    EXPECT_EQ(b.totals(), "      500      500  66%                  3 entries of 9");
    EXPECT_NE(b.frame().find("╚ /src/ ═"), std::string::npos);
    // Right opens, Left goes up with the bar on the folder left.
    b.press(Down);
    b.press(Right);
    EXPECT_NE(b.frame().find("╚ /src/sub/ ═"), std::string::npos);
    EXPECT_EQ(b.list_row(1).substr(41, 4), "b.h ");
    b.press(Left);
    EXPECT_EQ(b.bar_row(), 1);
    EXPECT_EQ(b.list_row(1).substr(41, 4), "sub/");
    // Backspace, and Enter on "..", go up too.
    b.type(Backspace);
    EXPECT_EQ(b.bar_row(), 0);
    b.type(Enter);
    b.press(Up);
    b.type(Enter);
    EXPECT_EQ(b.bar_row(), 0);
    EXPECT_NE(b.frame().find("╚ / ═"), std::string::npos);
    // Left at the top moves the bar as in the flat list.
    b.press(Down);
    b.press(Left);
    EXPECT_EQ(b.bar_row(), 0);

    // Back to the flat list: cell for cell as it was, bar on the folder's first entry.
    b.press(F2);
    EXPECT_EQ(b.abm->current, 1);
    b.press(Up);
    EXPECT_EQ(b.row(3) + b.row(10) + b.row(22) + b.row(23), flat);
}

TEST(FolderView, F2KeepsTheSelectedEntryBothWays) {
    Browser b(tree());
    // From src/sub/b.h (entry 3) into its folder and back.
    for (int i = 0; i < 3; ++i) b.press(Down);
    b.press(F2);
    EXPECT_NE(b.frame().find("/src/sub/"), std::string::npos);
    EXPECT_EQ(b.abm->selected_entry(), 3);
    b.press(F2);
    EXPECT_EQ(b.abm->current, 3);
    // A stored folder entry is its folder's row in the folder above.
    b.press(Down);  // docs/
    b.press(F2);
    EXPECT_EQ(b.list_row(b.bar_row()).substr(41, 5), "docs/");
    EXPECT_NE(b.frame().find("╚ / ═"), std::string::npos);
    // A folder that is only a name opens empty: just "..".
    b.press(Down);
    b.type(Enter);
    EXPECT_EQ(b.list_rows(2), (std::vector<std::string>{"                                         ..", ""}));
    EXPECT_EQ(b.totals(), "        0        0   0%                  0 entries of 9");
    // Leaving it for the flat list puts the bar on its stored entry.
    b.press(F2);
    EXPECT_EQ(b.abm->current, 6);
}

TEST(FolderView, LzhDirectoriesFromTheExtendedHeaderAreFolders) {
    // A directory entry (-lhd- in jlha's words: no name, only a directory)
    // and a file below it, both through the directory header, 0xFF between parts.
    Bytes lzh;
    lzh.add(lzh1_entry({"", 0, 0, dos_date(1993, 6, 5), dos_time(14, 7)}, {{2, std::string("tools\xFF")}}));
    lzh.add(lzh1_entry({"run.sh", 7, 7, dos_date(1993, 6, 5), dos_time(14, 7)}, {{2, std::string("tools\xFF" "bin\xFF")}}));
    lzh.add(lzh1_entry({"top.txt", 9, 9, dos_date(1993, 6, 5), dos_time(14, 7)}, {}));
    lzh.u8(0);
    Browser b(lzh);
    ASSERT_EQ(b.abm->items.size(), 3u);
    b.press(F2);
    EXPECT_EQ(b.list_row(0).substr(41, 7), "tools/ ");
    EXPECT_NE(b.list_row(0).find("1 entry"), std::string::npos);  // bin is only implied
    EXPECT_EQ(b.list_row(1).substr(41, 8), "top.txt ");
    EXPECT_EQ(b.bar_row(), 0);  // F2 on the stored directory: its row
    b.type(Enter);
    EXPECT_EQ(b.list_row(1).substr(41, 5), "bin/ ");
    b.press(Down);
    b.type(Enter);
    EXPECT_EQ(b.list_row(1).substr(41, 7), "run.sh ");
    EXPECT_NE(b.frame().find("/tools/bin/"), std::string::npos);
}

TEST(FolderView, AfterADeleteTheFolderIsShownAgainOrTheNearestAbove) {
    const std::string definitions = "archiver zip\nextension zip\nos2 delete zip -q -d %a -- %p\nend\n";
    Browser b(definitions);
    // A zip of these files, in this order, without folder entries.
    auto zip = [&](const std::string& files) {
        std::string line = "cd '" + b.dir.path + "' && rm -f test.zip && for f in " + files +
                           "; do mkdir -p \"$(dirname $f)\" && echo x > $f; done && zip -qD test.zip " + files;
        ASSERT_EQ(std::system(line.c_str()), 0);
    };
    auto open = [&] {
        b.abm = std::make_unique<ABM>(b.console, b.dir.file("vm").c_str(), b.dir.file("test.zip").c_str());
        b.abm->progress_delay = progress_never;
    };
    // src/sub goes with its last file.
    zip("src/sub/b.h src/a.c");
    open();
    // The loop reads the list from the start, as vm does; F2 on src/sub/b.h
    // opens its folder, F8 deletes it.
    b.frontend.press(F2);
    b.frontend.press(66);
    b.frontend.type('y');
    b.abm->run();
    ASSERT_EQ(b.abm->items.size(), 1u) << b.abm->message;
    auto shown = [&](int r) { return b.frontend.row_text(r); };
    EXPECT_NE(shown(23).find("╚ /src/ ═"), std::string::npos);
    EXPECT_NE(shown(3).find("║                                         ..  "), std::string::npos);
    EXPECT_NE(shown(4).find("  a.c  "), std::string::npos);

    // The folder shown stays when it keeps entries.
    zip("src/sub/b.h src/sub/c.h");
    open();
    b.frontend.press(F2);
    b.frontend.press(66);
    b.frontend.type('y');
    b.abm->run();
    ASSERT_EQ(b.abm->items.size(), 1u) << b.abm->message;
    EXPECT_NE(shown(23).find("╚ /src/sub/ ═"), std::string::npos);
    EXPECT_NE(shown(4).find("  c.h  "), std::string::npos);
}

// The flat list files no entry in the folder index; the folder view files
// those read so far when it opens, and the rest as they come.
TEST(FolderView, TheIndexIsMadeWhenTheFolderViewFirstOpens) {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 3000; ++i) entries.push_back(file("d" + std::to_string(10 + i / 100) + "/f" + std::to_string(i), 1));
    Bytes zip = zip_of(entries);
    {
        Browser b(zip);
        b.press(End);
        ASSERT_TRUE(b.abm->list_complete);
        EXPECT_EQ(b.abm->folders.filed(), 0u);
        b.press(F2);  // into the last entry's folder
        EXPECT_EQ(b.abm->folders.filed(), 3000u);
        EXPECT_EQ(b.totals(), "      100      100 100%                  100 entries of 3000");
        b.type(Backspace);
        EXPECT_EQ(b.list_row(0).substr(0, 42), "      100      100 100%     100 entries  d");
        EXPECT_EQ(b.totals(), "     3000     3000 100%                  3000 entries of 3000");
    }
    {
        // Opened while the list is being read: the folders grow with it.
        Browser b(zip);
        ASSERT_FALSE(b.abm->list_complete);
        b.press(F2);
        EXPECT_EQ(b.abm->folders.filed(), b.abm->items.size());
        b.press(End);
        ASSERT_TRUE(b.abm->list_complete);
        b.type(Backspace);
        EXPECT_EQ(b.totals(), "     3000     3000 100%                  3000 entries of 3000");
        EXPECT_EQ(b.abm->folders.entries(), 3000u);
        EXPECT_EQ(b.abm->folders.below(b.abm->folders.find("d39")), 100u);
    }
}

TEST(FolderIndexTest, NamesMakeTheirFolders) {
    FolderIndex index;
    for (const char* name : {"a/b/c.txt", "a\\d.txt", "//a//b//e.txt", "a/b/", "x/", "/", "plain"})
        index.add(name, CodePage::Cp437, 10, 5, 50);
    // a, a/b, x: each once, whichever slash or doubled slash names them.
    ASSERT_EQ(index.folders(), 4u);
    EXPECT_EQ(index.path(index.folder_of(0)), "a/b");
    EXPECT_EQ(index.folder_of(1), index.find("a"));
    EXPECT_EQ(index.folder_of(2), index.find("a/b"));
    EXPECT_TRUE(index.is_folder_entry(3));
    EXPECT_EQ(index.folder_of(3), index.find("a/b"));
    EXPECT_EQ(index.path(index.folder_of(4)), "x");
    // A name of slashes only is a file at the top, as is a plain name.
    EXPECT_FALSE(index.is_folder_entry(5));
    EXPECT_EQ(index.folder_of(5), FolderIndex::top);
    EXPECT_EQ(index.folder_of(6), FolderIndex::top);
    EXPECT_EQ(index.totals(index.find("a")).count, 4u);
    EXPECT_EQ(index.below(index.find("a/b")), 2u);  // c.txt and e.txt; its own entry is not below it
    EXPECT_EQ(index.totals(FolderIndex::top).original, 70u);
    // A path that is not there any more finds the nearest folder above it.
    EXPECT_EQ(index.find("a/b/gone/deeper"), index.find("a/b"));
    EXPECT_EQ(index.find("gone"), FolderIndex::top);
}

TEST(FolderIndexTest, ANameOfThirtyThousandPartsIsOneFolderAPart) {
    // The most a zip name holds (65,535 bytes) in one-letter parts.
    std::string name;
    for (int i = 0; i < 32000; ++i) name += "a/";
    name += "f";
    FolderIndex index;
    index.add(name, CodePage::Cp437, 1, 1, 100);
    index.add(name.substr(0, name.size() - 1), CodePage::Cp437, 0, 0, 0);
    EXPECT_EQ(index.folders(), 32001u);
    EXPECT_EQ(index.path(index.folder_of(0)), name.substr(0, name.size() - 2));
    EXPECT_TRUE(index.is_folder_entry(1));
    EXPECT_EQ(index.folder_of(1), index.folder_of(0));
    EXPECT_EQ(index.totals(FolderIndex::top).count, 2u);
}

// Entries in long runs of one folder and entries that change folder at
// every step give the same answers, in order, out of order and from the end.
TEST(FolderIndexTest, EachEntrysFolderWhateverTheRunsAre) {
    struct Case {
        const char* what;
        int entries;
        int run;  // entries in one folder before the next
    } cases[] = {{"long runs", 60000, 100}, {"runs of one", 60000, 1}, {"runs of three", 60000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderIndex index;
        std::vector<std::string> folder_of;
        for (int i = 0; i < c.entries; ++i) {
            folder_of.push_back("d" + std::to_string(i / c.run % 7));
            bool folder_entry = i % 1000 == 999;
            index.add(folder_of.back() + (folder_entry ? "/" : "/f" + std::to_string(i)), CodePage::Cp437, 1, 1, 0);
        }
        ASSERT_EQ(index.entries(), static_cast<size_t>(c.entries));
        auto check = [&](size_t e) {
            ASSERT_EQ(index.path(index.folder_of(e)), folder_of[e]) << e;
            ASSERT_EQ(index.is_folder_entry(e), e % 1000 == 999) << e;
        };
        for (size_t e = 0; e < folder_of.size(); ++e) check(e);
        for (size_t e = folder_of.size(); e-- > 0;) check(e);
        for (size_t e = 0; e < folder_of.size(); e += 37) check((e * 104729) % folder_of.size());
        EXPECT_EQ(index.totals(FolderIndex::top).count, static_cast<uint64_t>(c.entries));
    }
}

TEST(Find, TheShownCharactersLetterCaseIgnored) {
    struct Case {
        const char* name;
        const char* text;
        bool found;
    } cases[] = {
        {"Ärger.txt", "ärg", true},     {"ÄRGER.TXT", "ärger.t", true}, {"Straße", "STRASSE", false},
        {"ΑΒΓ.txt", "αβγ", true},       {"Файл.doc", "файл", true},    {"plain.txt", "AIN", true},
        {"cp437 \x8E.txt", "Ä", true},  // not UTF-8: the code page 437 glyph is what shows
        {"e\xCC\x81.txt", "e.txt", false}, {"tab\there", "tab", true},
        // Printable ASCII goes a quicker way: a first character that comes again, a text at the very end.
        {"bAnAna.txt", "ana.", true},   {"abab", "BAB", true},         {"xa", "ab", false},
        {"name", "", true},             {"ab", "abc", false},          {"x.TXT", "txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(shows_text(c.name, shown_folded(c.text)), c.found) << c.name;
}

TEST(Find, AsTypedNextPreviousWrapNoMatchAndEsc) {
    Browser b(zip_of({file("one.txt", 1), file("Ärger.txt", 1), file("two.txt", 1), file("dir/ÄRGER.md", 1),
                      file("three.txt", 1)}));
    b.press(Down);
    b.press(Down);
    b.press(Down);  // the bar on entry 3
    // Typed byte by byte: each text looked for from where the search began.
    b.frontend.press(F7);
    b.frontend.type_text("ärg");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 3);  // the entry itself holds the text
    // F7 again goes on to the next, round the end with a note.
    b.frontend.press(F7);
    b.frontend.press(F7);
    b.turn();
    EXPECT_EQ(b.abm->current, 1);
    EXPECT_NE(b.frontend.row_text(24).find("went on from the top"), std::string::npos);
    EXPECT_NE(b.frontend.row_text(24).find("Find: ärg"), std::string::npos);
    // Shift+F7 the one before, round the start.
    b.frontend.press(ShiftF7);
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 3);
    // No match: said so, and the bar stays where the shorter text put it.
    b.frontend.press(F7);
    b.frontend.type_text("twx");
    b.turn();
    EXPECT_EQ(b.abm->current, 2);  // "tw" found two.txt
    EXPECT_NE(b.frontend.row_text(24).find("not found"), std::string::npos);
    // Esc goes back to where the search began.
    b.frontend.press(F7);
    b.frontend.type('o');
    b.frontend.type('n');
    b.frontend.type(Esc);
    b.turn();
    EXPECT_EQ(b.abm->current, 2);
    EXPECT_EQ(b.row(24).substr(0, 6), "1Help ");
}

TEST(Find, InAFolderOnlyItsRowsAndTheirShownNames) {
    Browser b(tree());
    b.press(F2);
    // "src" is in the path of a.c but only the folder row shows it.
    b.frontend.press(F7);
    b.frontend.type_text("src");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 0);
    b.frontend.press(F7);
    b.frontend.type_text(".TXT");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.list_row(b.bar_row()).substr(41, 10), "readme.txt");
}

TEST(Marks, InsertPatternsInvertAndTheTargets) {
    Browser b(tree());
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{0}));
    b.press(Insert);
    EXPECT_EQ(b.abm->current, 1);
    // The marked row in yellow with a mark before its name; under the bar too.
    EXPECT_EQ(b.console.at(3, 5).attr, 0x1E);
    EXPECT_EQ(b.list_row(0).substr(40, 12), "*readme.txt ");
    EXPECT_EQ(b.totals(), "     2100     2100  66%                  9 files, 1 marked: 100");
    b.press(Up);
    EXPECT_EQ(b.console.at(3, 5).attr, 0x3E);
    b.press(Insert);  // unmarks
    EXPECT_EQ(b.list_row(0).substr(40, 2), " r");
    EXPECT_EQ(b.console.at(3, 5).attr, 0x1B);

    // A pattern against the whole name: * crosses slashes.
    b.frontend.type('+');
    b.frontend.type_text("*.txt");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{0, 5, 7, 8}));
    b.frontend.type('-');
    b.frontend.type_text("[a-e]*");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{0, 8}));
    // Esc leaves the marks as they are.
    b.frontend.type('+');
    b.frontend.type_text("*");
    b.frontend.type(Esc);
    b.turn();
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{0, 8}));
    b.type('*');
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(b.totals(), "     2100     2100  66%                  9 files, 7 marked: 1400");
    b.type('*');
    b.type('*');
    b.frontend.type('-');
    b.frontend.type_text("*");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_TRUE(b.abm->targets.command_targets() == std::vector<int32_t>{b.abm->current});
}

TEST(Marks, InsertOnTheLastRowLeavesTheBarOnIt) {
    for (bool folder_view : {false, true}) {
        SCOPED_TRACE(folder_view);
        Browser b(tree());
        if (folder_view) b.press(F2);
        b.press(End);
        int last = b.bar_row();
        b.press(Insert);
        EXPECT_EQ(b.bar_row(), last);
        b.press(Insert);
        EXPECT_EQ(b.bar_row(), last);
    }
}

TEST(Marks, AFolderStandsForAllBelowIt) {
    Browser b(tree());
    b.press(F2);
    // No marks: a folder row's targets are its entries, its own stored one too.
    for (int i = 0; i < 4; ++i) b.press(Up);
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{1, 2, 3}));
    b.press(Insert);
    EXPECT_EQ(b.list_row(0).substr(40, 6), "*src/ ");
    EXPECT_EQ(b.totals(), "     2100     2100  66%                  9 entries of 9, 3 marked: 500");
    // Inside, every row shows marked; one unmarked makes the folder unmarked.
    b.press(Up);
    b.type(Enter);
    EXPECT_EQ(b.list_row(1).substr(40, 6), "*sub/ ");
    EXPECT_EQ(b.list_row(2).substr(40, 5), "*a.c ");
    b.press(Down);
    b.press(Down);
    b.press(Insert);
    b.type(Backspace);
    EXPECT_EQ(b.list_row(0).substr(40, 6), " src/ ");
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{2, 3}));
    // * in a folder inverts what it stands for alone.
    b.press(Up);
    b.type(Enter);
    b.type('*');
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{1}));
    // + in a folder matches its rows' names, a folder's without the slash.
    b.type(Backspace);
    b.frontend.type('+');
    b.frontend.type_text("d*");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{1, 4, 5, 7}));
}

TEST(Paging, CtrlFAndCtrlBMoveAPage) {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(file("f" + std::to_string(i), 1));
    Browser b(zip_of(entries));
    b.type(CtrlF);
    EXPECT_EQ(b.abm->current, 18);
    EXPECT_EQ(b.bar_row(), 17);
    b.type(CtrlF);
    b.type(CtrlF);
    EXPECT_EQ(b.abm->current, 39);
    b.type(CtrlB);
    EXPECT_EQ(b.abm->current, 21);
    b.type(CtrlB);
    b.type(CtrlB);
    EXPECT_EQ(b.abm->current, 0);
    b.press(End);
    EXPECT_EQ(b.abm->current, 39);
}

namespace {
// Keeps the title row as it stood each time a key was read.
struct TitleRecorder : MemoryFrontend {
    std::vector<std::string> titles, frames;
    bool read_key(KeyStroke& key) override {
        titles.push_back(row_text(0));
        frames.push_back(row_text(23));
        return MemoryFrontend::read_key(key);
    }
};
}  // namespace

TEST(FolderView, BackspaceLeavesAFolderBeforeItLeavesAnInnerArchive) {
    TempDir dir;
    mkdir(dir.file("a").c_str(), 0700);
    dir.write("a/b.txt", "b\n");
    std::string line = "cd '" + dir.path + "' && zip -q inner.zip a/b.txt && zip -q outer.zip inner.zip";
    ASSERT_EQ(std::system(line.c_str()), 0);
    mkdir(dir.file("view").c_str(), 0700);
    dir.write("vm.cfg", std::string(VM_SOURCE_DIR) + "/archivers.def\n" + dir.file("view") + "\ntrue\n");
    TitleRecorder frontend;
    Console console(frontend);
    ABM abm(console, dir.file("vm").c_str(), dir.file("outer.zip").c_str());
    abm.progress_delay = progress_never;
    // Open inner.zip and its folder view, which opens on a/ (b.txt is selected); then Backspace three times.
    frontend.type(Enter);
    frontend.press(F2);
    for (int i = 0; i < 3; ++i) frontend.type(Backspace);
    abm.run();
    ASSERT_EQ(frontend.titles.size(), 6u);
    EXPECT_NE(frontend.titles[2].find("inner.zip"), std::string::npos);
    EXPECT_NE(frontend.frames[2].find("╚ /a/ ═"), std::string::npos);
    // The first Backspace goes up to the top of inner.zip, the second leaves it.
    EXPECT_NE(frontend.titles[3].find("inner.zip"), std::string::npos);
    EXPECT_NE(frontend.frames[3].find("╚ / ═"), std::string::npos);
    EXPECT_EQ(frontend.titles[4].find("inner.zip"), std::string::npos) << frontend.titles[4];
    EXPECT_NE(frontend.titles[4].find("outer.zip"), std::string::npos) << frontend.titles[4];
}

TEST(FolderView, UnpackOfAFolderRowOrOfMarksKeepsThePathsBelowTheFolderShown) {
    TempDir dir, cwd;
    mkdir(dir.file("src").c_str(), 0700);
    mkdir(dir.file("src/sub").c_str(), 0700);
    dir.write("src/sub/b.h", "b\n");
    dir.write("src/a.c", "a\n");
    dir.write("top.txt", "t\n");
    ASSERT_EQ(std::system(("cd '" + dir.path + "' && zip -qD test.zip src/sub/b.h src/a.c top.txt").c_str()), 0);
    mkdir(dir.file("view").c_str(), 0700);
    dir.write("vm.cfg", std::string(VM_SOURCE_DIR) + "/archivers.def\n" + dir.file("view") + "\ntrue\n");
    MemoryFrontend frontend;
    Console console(frontend);
    char* start = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    {
        ABM abm(console, dir.file("vm").c_str(), dir.file("test.zip").c_str());
        abm.progress_delay = progress_never;
        // F2 opens src/sub (b.h is selected); up to src, the bar on sub/: F5.
        frontend.press(F2);
        frontend.type(Backspace);
        frontend.press(63);
        abm.run();
    }
    EXPECT_EQ(cwd.list(), (std::vector<std::string>{"sub", "sub/b.h"}));
    {
        ABM abm(console, dir.file("vm").c_str(), dir.file("test.zip").c_str());
        abm.progress_delay = progress_never;
        // In the flat list: mark src/a.c and top.txt, then F5.
        frontend.press(Down);
        frontend.press(Insert);
        frontend.press(Insert);
        frontend.press(63);
        abm.run();
    }
    EXPECT_EQ(cwd.list(), (std::vector<std::string>{"src", "src/a.c", "sub", "sub/b.h", "top.txt"}));
    EXPECT_EQ(chdir(start), 0);
    std::free(start);
}

// Names of another code page read in it in the folder view and for Find, as
// in the flat list: "Привет" in code page 866.
TEST(FolderView, NamesOfTheArchivesCodePageInRowsPathAndFind) {
    const std::string privet = "\x8F\xE0\xA8\xA2\xA5\xE2";
    Browser b(zip_of({file("readme.txt", 10), file(privet + "/" + privet + ".txt", 20)}));
    ASSERT_EQ(b.abm->names_code_page(), CodePage::Cp866);
    b.frontend.press(F7);
    b.frontend.type_text("\xD0\xB2\xD0\xB5\xD1\x82.TXT");  // "вет.TXT"
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 1);
    b.press(F2);
    EXPECT_EQ(b.list_rows(2), (std::vector<std::string>{"                                         ..",
                                                        "       20       20 100%  05-06-93 14:07  Привет.txt"}));
    EXPECT_NE(b.frame().find(" /Привет/ ═"), std::string::npos);
    b.type(Backspace);
    EXPECT_EQ(b.list_rows(2), (std::vector<std::string>{"       20       20 100%         1 entry  Привет/",
                                                        "       10       10 100%  05-06-93 14:07  readme.txt"}));
    b.press(Down);
    b.frontend.press(F7);
    b.frontend.type_text("\xD0\xBF\xD1\x80\xD0\xB8");  // "при"
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 0);
}

// At 80 columns a folder's totals with many marks do not fit beside the
// archive's count: the count goes, the marked size stays whole.
TEST(Marks, TheMarkedSizeIsNeverCutInAFolder) {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back(file("d/f" + std::to_string(i), 1000));
    Browser b(zip_of(entries));
    b.press(F2);
    b.type('*');
    EXPECT_EQ(b.totals(), "  1000000  1000000 100%                  1000 entries, 1000 marked: 1000000");
    // Room for both: both.
    b.type('*');
    b.press(Insert);
    EXPECT_EQ(b.totals(), "  1000000  1000000 100%                  1000 entries of 1000, 1 marked: 1000");
}

// A typed character whose UTF-8 begins with the byte 0xE0 (Thai, Devanagari)
// is text in the prompts, not the lead of a key code.
TEST(Find, TextWhoseFirstByteIs0xE0) {
    Browser b(zip_of({file("readme.txt", 10), file("\xE0\xB8\x81.txt", 20)}));  // ก.txt
    b.frontend.press(F7);
    b.frontend.type_text("\xE0\xB8\x81");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->current, 1);
    b.frontend.press(Up);
    b.turn();
    b.frontend.type('+');
    b.frontend.type_text("\xE0\xB8\x81*");
    b.frontend.type(Enter);
    b.turn();
    EXPECT_EQ(b.abm->targets.command_targets(), (std::vector<int32_t>{1}));
}

TEST(FolderView, AShiftJisBackslashThatEndsACharacterIsNoFolder) {
    // 表 is 0x95 0x5C and ソ 0x83 0x5C: in this lzh's level-0 names they are
    // characters, while the other backslashes separate folders.
    std::string lzh = read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/names/sjis.lzh");
    Bytes bytes;
    bytes.text(lzh);
    Browser b(bytes);
    b.abm->finish_list();
    auto name_of = [](const std::string& row) { return row.substr(row.find_last_of(' ') + 1); };
    // F2 keeps the selected entry, 表/日本語.txt: its folder opens.
    b.press(F2);
    EXPECT_EQ(name_of(b.list_rows(2)[1]), "日本語.txt");
    EXPECT_NE(b.frame().find("/表/"), std::string::npos) << b.frame();
    b.press(Left);
    std::vector<std::string> names;
    for (const std::string& r : b.list_rows(4)) names.push_back(name_of(r));
    EXPECT_EQ(names, (std::vector<std::string>{"表/", "ソフト/", "表.txt", "readme.txt"}));
}

// The first letter typed finds a row by the character its name shows, the
// letter case folded as Find folds it, in the flat list and in a folder.
TEST(FirstLetter, FindsTheShownCharacterInBothViews) {
    struct Case {
        const char* page;
        std::vector<std::string> names;
        std::string typed, found;
    } cases[] = {
        {"ASCII", {"readme.txt", "beta.txt"}, "B", "beta.txt"},
        {"CP437", {"readme.txt", "\x8Epfel.txt"}, "\xC3\xA4", "Äpfel.txt"},  // ä finds Ä
        {"CP866", {"readme.txt", "\x8F\xE0\xA8\xA2\xA5\xE2.txt"}, "\xD0\xBF", "Привет.txt"},  // п
        {"Shift-JIS", {"readme.txt", "\x90\xE0\x96\xBE.txt", "\x83\x5C\x83\x74\x83\x67.txt"}, "\xE3\x82\xBD",
         "ソフト.txt"},
    };
    for (const Case& c : cases)
        for (bool folders : {false, true}) {
            SCOPED_TRACE(std::string(c.page) + (folders ? " folder view" : " flat list"));
            std::vector<EntrySpec> entries;
            for (const std::string& n : c.names) entries.push_back(file(n, 10));
            Browser b(zip_of(entries));
            if (folders) b.press(F2);
            b.frontend.type_text(c.typed);
            EXPECT_EQ(b.turn(), BrowserCommand::None);
            ASSERT_GE(b.bar_row(), 0);
            EXPECT_NE(b.list_row(b.bar_row()).find(c.found), std::string::npos) << b.list_row(b.bar_row());
            EXPECT_TRUE(b.frontend.keys.empty());
        }
}

// An order put between the rows and the entries: the rows, the bar's entry,
// the first letter and the marks all follow it.
TEST(FlatList, RowsFollowAnOrderOfTheEntries) {
    Browser b(zip_of({file("a.txt", 1), file("b.txt", 2), file("c.txt", 3)}));
    b.abm->flat.order = {2, 0, 1};
    b.abm->draw_screen();
    EXPECT_EQ(b.list_rows(3), (std::vector<std::string>{"        3        3 100%  05-06-93 14:07  c.txt",
                                                        "        1        1 100%  05-06-93 14:07  a.txt",
                                                        "        2        2 100%  05-06-93 14:07  b.txt"}));
    EXPECT_EQ(b.abm->selected_entry(), 2);
    b.type('b');
    EXPECT_EQ(b.abm->current, 2);
    EXPECT_EQ(b.abm->selected_entry(), 1);
    b.press(Insert);
    EXPECT_TRUE(b.abm->marks.marked(1));
    EXPECT_EQ(b.abm->targets.command_targets(), std::vector<int32_t>{1});
}
