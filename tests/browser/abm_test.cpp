// The browser on the in-memory console: the screen cell by cell, the
// selection and scrolling, the keys, and the commands with recording tools.
#include "browser/abm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archiver/definitions.h"
#include "browser/key_lines.h"
#include "browser/name_cells.h"
#include "browser/memory_frontend.h"
#include "setup/program_config.h"
#include "support/browser_run.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
// Drives the browser without a terminal and checks what it draws and which tools it runs.
// `Browser` writes an archive, its definitions and a configuration to a temporary folder, then
// builds an `ABM` on a console backed by memory, loads the first screenful and draws it. Tests
// queue keys in the frontend before they call anything that reads them, then step with `key` and
// `read_command` or let `run` take the whole queue. Results are read as cells of the console, as
// cells last shown by the frontend, or from logs that small shell scripts write in place of
// archivers and viewers.
struct Browser {
    TempDir dir;
    std::string sub;  // the folder of the files below `dir`, ending in '/', or empty
    // The order of these members matters: the console is built on the frontend and the browser on
    // the console, and they are destroyed in the reverse order. The folder, declared first,
    // outlives them all.
    MemoryFrontend frontend;
    Console console{frontend};
    std::unique_ptr<ABM> abm;

    // An archive of `count` zip entries named entry00.txt on.
    explicit Browser(int count, const std::string& definitions = "", const std::string& viewer = "true") {
        Bytes zip;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "entry%02d.txt", i);
            // `entry_line` below writes the same figures as text: entry 3 has 103 bytes, 50
            // packed, and the date 05-06-93 14:07. Change the two together.
            zip.add(zip_local({name, static_cast<uint32_t>(100 + i), 50, dos_date(1993, 6, 5), dos_time(14, 7)}));
        }
        zip.add(zip_central_start());
        start(zip, definitions, viewer);
    }
    Browser(const Bytes& zip, const std::string& definitions, const std::string& viewer) {
        start(zip, definitions, viewer);
    }
    // The archive on a terminal of another size.
    Browser(const Bytes& zip, ScreenSize size, const std::string& definitions = "")
        : frontend(size.columns, size.rows) {
        start(zip, definitions, "true");
    }
    // Every file in a folder of that name below the temporary one.
    Browser(const Bytes& zip, const std::string& folder, ScreenSize size) : frontend(size.columns, size.rows) {
        // mkdir makes one level at a time, so the parents come first: for `aa/bb/` it makes `aa`,
        // then `aa/bb`. The name has to end in a slash, or its last part would not be made.
        for (size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', slash + 1))
            mkdir(dir.file(folder.substr(0, slash)).c_str(), 0700);
        sub = folder;
        start(zip, "", "true");
    }
    // The files have to be on disk before the `ABM` is made, as it is given nothing but paths. The
    // archive is called test.zip whatever kind its bytes are, so tests with other kinds rely on
    // the kind being found from the content.
    void start(const Bytes& zip, const std::string& definitions, const std::string& viewer) {
        std::string archive = dir.file(sub + "test.zip");
        std::string bytes(zip.begin(), zip.end());
        dir.write(sub + "test.zip", bytes);
        dir.write(sub + "archivers.def", definitions);
        mkdir(dir.file(sub + "view").c_str(), 0700);
        // Three lines: the definition file, the view directory and the viewer. The browser is
        // given the path `vm` and finds vm.cfg beside it.
        dir.write(sub + "vm.cfg",
                  dir.file(sub + "archivers.def") + "\n" + dir.file(sub + "view") + "\n" + viewer + "\n");
        abm = std::make_unique<ABM>(console, dir.file(sub + "vm").c_str(), archive.c_str());
        abm->progress_delay = progress_never;
        // Reads no further than the first screenful: of 5000 entries on 80 x 25 just 18 are in
        // `items` afterwards. A test that needs the rest calls `finish_list`, presses End or lets
        // `run` read on.
        abm->load_list();
        abm->draw_screen();
    }
    // A row's characters as UTF-8, so that a screen compares with a literal block.
    std::string row(int r) const { return cells_text(&console.at(r, 0), static_cast<size_t>(console.columns())); }
    std::string screen() const {
        std::string text;
        for (int r = 0; r < console.rows(); ++r) text += row(r) + "\n";
        return text;
    }
    // Runs the loop on the keys queued; the walk starts again as at start-up.
    int run() {
        abm->detect();
        return abm->run();
    }
    // The bar's list row on the screen as last shown.
    int shown_bar_row() const {
        // Column 1 is the first cell inside the frame, and the list begins at screen row 3. On 80
        // columns list row 17 is looked up at 20 * 80 + 1 = 1601. The 18 rows are those of a
        // 25-row screen; a bar further down gives -1.
        for (int r = 0; r < 18; ++r)
            if (frontend.shown[static_cast<size_t>((r + 3) * console.columns() + 1)].attr == 0x30) return r;
        return -1;
    }
    // The 78 are bytes, which equal the columns between the side bars as long as the row is ASCII.
    // Use `name_in_row` for names with other characters.
    std::string list_row(int r) const { return row(r + 3).substr(3, 78); }  // after the 3-byte side bar
    int bar_row() const {
        int found = -1;
        // A second row in the bar's colour makes the answer 99, a row no test expects, so a bar
        // left behind after a move fails the test and is not overlooked.
        for (int r = 0; r < 18; ++r)
            if (console.at(r + 3, 1).attr == 0x30) found = found < 0 ? r : 99;
        return found;
    }
    // For keys that move the bar: `read_command` changes the selection itself and returns None,
    // and `show_selection` then brings the screen up to date. A key that stands for a command,
    // such as F8, fails the check here.
    void key(uint8_t scan) {
        frontend.press(scan);
        BrowserCommand c = abm->read_command();
        EXPECT_EQ(c, BrowserCommand::None);
        abm->show_selection();
    }
};

using namespace key;

// Builds the text expected in a list row for entry `i` of the counting constructor. The ratio is
// cut, not rounded: for entry 1, 50 / 1.01 = 49.5 gives 49%, for entry 3, 50 / 1.03 = 48.5 gives
// 48%. Blanks fill it to the 78 columns that `list_row` returns.
std::string entry_line(int i) {
    char line[96];
    std::snprintf(line, sizeof line, "%9d       50 %3d%%  05-06-93 14:07  entry%02d.txt", 100 + i,
                  static_cast<int>(50.0 / ((100 + i) / 100.0)), i);
    std::string padded = line;
    padded.resize(78, ' ');
    return padded;
}
}  // namespace

TEST(BrowserScreen, FiveEntries) {
    Browser b(5);
    // The first line just shows the layout. The temporary folder has another name in each run, so
    // the comparison starts after the first line break and the title is checked separately.
    const char* expected =
        " Velmora/2 v0.1 (c) 2026 vm developers                 ZIP: /tmp/vm-test-XXXXXX \n"
        "╔══════════════════════════════════════════════════════════════════════════════╗\n"
        "║ Original   Packed Ratio   Date   Time   Name                                 ║\n"
        "║      100       50  50%  05-06-93 14:07  entry00.txt                          ║\n"
        "║      101       50  49%  05-06-93 14:07  entry01.txt                          ║\n"
        "║      102       50  49%  05-06-93 14:07  entry02.txt                          ║\n"
        "║      103       50  48%  05-06-93 14:07  entry03.txt                          ║\n"
        "║      104       50  48%  05-06-93 14:07  entry04.txt                          ║\n";
    std::string screen = b.screen();
    std::string title = b.row(0);
    EXPECT_EQ(title.substr(0, 39), " Velmora/2 v0.1 (c) 2026 vm developers ");
    // The kind in capitals, the path as it is.
    std::string report = "ZIP: " + b.dir.file("test.zip");
    // The program's title takes 39 of the 80 columns and leaves 41: 40 in which the report stands
    // at the right, and a blank at the edge. A report of 33 characters gets 7 blanks in front.
    std::string shown_report = report.size() <= 40 ? std::string(40 - report.size(), ' ') + report : report.substr(0, 41);
    EXPECT_EQ(title.substr(39), (shown_report + " ").substr(0, 41));
    EXPECT_EQ(screen.substr(screen.find('\n') + 1, std::string(expected).size() - std::string(expected).find('\n') - 1),
              std::string(expected).substr(std::string(expected).find('\n') + 1));
    // The five entries fill screen rows 3 to 7, so the other 13 of the 18 list rows must be blank
    // between their side bars.
    for (int r = 8; r <= 20; ++r) EXPECT_EQ(b.row(r), "║" + std::string(78, ' ') + "║") << r;
    EXPECT_EQ(b.row(21), "╟" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "╢");
    // The sizes are sums: 100 + 101 + 102 + 103 + 104 = 510, and 5 * 50 = 250. The ratio is not
    // 250 of 510, which would give 49%; it agrees with the mean of the rows' own figures, (50 + 49
    // + 49 + 48 + 48) / 5 = 48.8, cut to 48.
    EXPECT_EQ(b.row(22), "║      510      250  48%                  5 files                              ║");
    EXPECT_EQ(b.row(24), "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit  ");
    // The bar covers columns 2 to 79 of the first list row.
    EXPECT_EQ(b.console.at(3, 0).attr, 0x1B);
    for (int c = 1; c <= 78; ++c) EXPECT_EQ(b.console.at(3, c).attr, 0x30);
    EXPECT_EQ(b.console.at(3, 79).attr, 0x1B);
    EXPECT_EQ(b.console.at(4, 1).attr, 0x1B);
    EXPECT_EQ(b.console.at(2, 1).attr, 0x1E);
    EXPECT_EQ(b.console.at(2, 78).attr, 0x1B);
    EXPECT_EQ(b.console.at(0, 0).attr, 0x30);
    // The key numbers in grey on black, each label in black on cyan.
    for (int c : {0, 7, 8, 15, 16, 71, 72, 73}) EXPECT_EQ(b.console.at(24, c).attr, 0x07) << c;
    // A key takes eight columns: its number, a label of six and a gap, so key 2 starts at 8 and
    // key 3 at 16. The number 10 at column 72 needs two columns, and its label's colour runs on to
    // the edge.
    for (int c : {1, 9, 17, 74, 79}) EXPECT_EQ(b.console.at(24, c).attr, 0x30) << c;
    EXPECT_EQ(b.console.cursor_shape(), CursorShape::Hidden);
    // The cursor's place counts from 1, unlike `at`: y = 25 is the key bar, which `at` calls row
    // 24.
    EXPECT_EQ(b.console.cursor_x(), 75);
    EXPECT_EQ(b.console.cursor_y(), 25);
    b.key(End);
    EXPECT_EQ(b.bar_row(), 4);
    // Five entries fit in the window, so End moves the bar alone and the list does not scroll.
    EXPECT_EQ(b.abm->selection.top, 0);
}

TEST(BrowserScreen, ThirtyEntriesScrollByOneAndByTwelve) {
    Browser b(30);
    EXPECT_EQ(b.list_row(17), entry_line(17));
    for (int i = 0; i < 17; ++i) b.key(Down);
    EXPECT_EQ(b.bar_row(), 17);
    // The bar is already on the last of the 18 rows, so this Down has to move the window: entries
    // 1 to 18 are shown and the bar stays on row 17.
    b.key(Down);
    EXPECT_EQ(b.abm->selection.top, 1);
    EXPECT_EQ(b.list_row(16), entry_line(17));
    EXPECT_EQ(b.list_row(17), entry_line(18));
    EXPECT_EQ(b.list_row(0), entry_line(1));
    EXPECT_EQ(b.bar_row(), 17);

    Browser c(30);
    c.key(End);
    // The window ends with the last entry: 30 entries less 18 rows puts entry 12 at the top.
    EXPECT_EQ(c.abm->selection.top, 12);
    EXPECT_EQ(c.abm->selection.bottom, 29);
    for (int r = 5; r <= 17; ++r) EXPECT_EQ(c.list_row(r), entry_line(r + 12)) << r;
    EXPECT_EQ(c.list_row(0), entry_line(12));
    EXPECT_EQ(c.bar_row(), 17);
    // Inside the window the bar moves and the list stays, which is why row 16 is expected here and
    // not a scroll.
    c.key(Up);
    EXPECT_EQ(c.bar_row(), 16);
    c.key(Home);
    EXPECT_EQ(c.abm->selection.top, 0);
    EXPECT_EQ(c.list_row(0), entry_line(0));
    EXPECT_EQ(c.list_row(17), entry_line(17));
    EXPECT_EQ(c.bar_row(), 0);
}

TEST(BrowserScreen, HundredEntriesEndAndHome) {
    Browser b(100);
    b.key(End);
    // 100 entries less 18 rows. End also has to read the 82 entries that the first screenful left
    // unread.
    EXPECT_EQ(b.abm->selection.top, 82);
    for (int r = 0; r < 18; ++r) EXPECT_EQ(b.list_row(r), entry_line(82 + r)) << r;
    EXPECT_EQ(b.bar_row(), 17);
    b.key(Down);  // the last entry: nothing changes
    EXPECT_EQ(b.abm->selection.current, 99);
    b.key(Home);
    EXPECT_EQ(b.abm->selection.top, 0);
    for (int r = 0; r < 18; ++r) EXPECT_EQ(b.list_row(r), entry_line(r)) << r;
    EXPECT_EQ(b.bar_row(), 0);
    b.key(Up);
    EXPECT_EQ(b.abm->selection.current, 0);
}

// PgDn and PgUp move one page of 18 rows, as Ctrl+F and Ctrl+B do; Home
// and End go to the first and the last entry.
TEST(BrowserScreen, PgDnAndPgUpMoveOnePage) {
    // `current` is the entry selected after the key, each step starting from the one before. PgUp
    // from 1 stops at 0 and does not go to -17; PgDn on the last entry, 99, stays there, and PgUp
    // from it gives 99 - 18 = 81.
    struct Step {
        uint8_t key;
        int32_t current;
    } steps[] = {{PgDn, 18}, {PgDn, 36}, {Down, 37}, {PgUp, 19}, {PgUp, 1}, {PgUp, 0},
                 {End, 99},  {PgDn, 99}, {PgUp, 81}, {Home, 0}};
    Browser b(100);
    for (const Step& s : steps) {
        b.key(s.key);
        EXPECT_EQ(b.abm->selection.current, s.current) << int(s.key);
        // Compares the text under the bar as well, so a selection that moved without the list
        // being drawn again is caught.
        EXPECT_EQ(b.list_row(b.bar_row()), entry_line(s.current)) << int(s.key);
    }
}

TEST(BrowserScreen, EmptyListShowsTheFrameAndOnlyQuitWorks) {
    // Extract and delete commands are defined, so View, Unpack and Delete do nothing below for
    // want of an entry and not for want of a command.
    Browser b(0, "archiver z\nextension zip\nos2 extract touch %a %f\nos2 delete touch %a %f\nend\n");
    EXPECT_EQ(b.row(22), "║        0        0   0%                  0 file                               ║");
    EXPECT_EQ(b.row(2).substr(3, 9), " Original");
    EXPECT_EQ(b.bar_row(), -1);
    for (uint8_t k : {Down, End, Up, Home, PgDn, F3, F4, F5, F8}) b.frontend.press(k);
    b.frontend.type('e');
    b.frontend.type(13);
    b.frontend.press(F10);
    EXPECT_EQ(b.run(), 1);
    EXPECT_EQ(b.abm->selection.current, 0);
    // An empty queue shows that the keys before F10 were taken one after another and none of them
    // ended the loop early.
    EXPECT_TRUE(b.frontend.keys.empty());
    EXPECT_EQ(b.frontend.suspends, 1);  // only at the end: nothing ran
}

TEST(BrowserKeys, FirstCharacterSearchStepsThroughTheNames) {
    Bytes zip;
    for (const char* n : {"alpha", "Beta", "apple", "cherry", "avocado"}) zip.add(zip_local({n, 1, 1, 0, 0}));
    zip.add(zip_central_start());
    Browser b(zip, "", "true");
    auto type = [&](char c) {
        b.frontend.type(static_cast<uint8_t>(c));
        EXPECT_EQ(b.abm->read_command(), BrowserCommand::None);
        b.abm->show_selection();
        return b.abm->selection.current;
    };
    // The search starts after the selected entry and goes round, without regard to case. From
    // `alpha` (0) an `a` finds `apple` (2), then `avocado` (4), then `alpha` again; `z` matches
    // nothing and leaves the bar on `Beta` (1).
    EXPECT_EQ(type('a'), 2);
    EXPECT_EQ(type('A'), 4);
    EXPECT_EQ(type('a'), 0);  // round to the first
    EXPECT_EQ(type('b'), 1);
    EXPECT_EQ(type('z'), 1);
    EXPECT_EQ(b.bar_row(), 1);
}

TEST(BrowserKeys, TheKeyTable) {
    Browser b(3);
    // `extended` tells how the key arrives: `press` queues a scan code, `type` a character.
    // `read_command` just names the command and leaves it to the caller to carry it out, so Unpack
    // and Delete run nothing here.
    struct Case {
        bool extended;
        uint8_t code;
        BrowserCommand command;
    } cases[] = {
        {false, 13, BrowserCommand::View},   {false, 32, BrowserCommand::View},   {true, F3, BrowserCommand::View},
        {true, F4, BrowserCommand::Unpack},  {true, F5, BrowserCommand::Unpack},  {true, F8, BrowserCommand::Delete},
        {false, 27, BrowserCommand::Quit},   {true, F10, BrowserCommand::Quit},   {true, 59, BrowserCommand::Help},
        {true, 82, BrowserCommand::None},    {false, 'q', BrowserCommand::None},
    };
    for (const Case& c : cases) {
        if (c.extended)
            b.frontend.press(c.code);
        else
            b.frontend.type(c.code);
        EXPECT_EQ(b.abm->read_command(), c.command) << int(c.code);
    }
    // An empty queue reads as Quit. Tests rely on this when they call `run` without an F10 at the
    // end; a loop that waited for more keys would hang.
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::Quit);  // the keyboard is gone
}

namespace {
// A tool that logs its arguments, and with `show` the content of each file it is given.
std::string recorder(const TempDir& dir, const std::string& name, const std::string& log, bool show = false) {
    std::string path = dir.file(name);
    // One argument to a line, appended, so tools that share a log leave their calls in the order
    // they ran. An argument with a line break in it would read as two.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + log + "\n";
    if (show) script += "for a in \"$@\"; do [ -f \"$a\" ] && cat \"$a\" >> " + log + "; done\n";
    // The explicit exit keeps a run successful when the last `[ -f ]` test was false; its status
    // would otherwise become the script's and count as a failed archiver or viewer.
    dir.write(name, script + "exit 0\n", true);
    return path;
}
}  // namespace

TEST(BrowserCommands, ViewExtractsIntoTheViewDirectoryShowsAndRemoves) {
    TempDir tools;
    std::string log = tools.file("log");
    std::string extract = tools.file("extract");
    // Writes the entry into whatever directory it is started in and logs that directory, which is
    // how the test learns the name of the private folder after it has been removed.
    tools.write("extract", "#!/bin/sh\nprintf 'content of %s\\n' \"$2\" > \"$(basename \"$2\")\"\npwd >> " + log + "\n",
                true);
    std::string viewer = recorder(tools, "viewer", log, true);
    Browser b(3, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", viewer);
    b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F10);
    EXPECT_EQ(b.run(), 1);
    // The archiver runs in a fresh folder of the view directory, named for
    // vm's process, which is gone afterwards.
    std::string log_text = tools.read("log");
    std::string folder = log_text.substr(0, log_text.find('\n'));
    // The last 11 characters are the six that differ from run to run and `/work`. The length is
    // checked first because the subtraction below would wrap around on an empty log.
    ASSERT_GT(folder.size(), 11u);
    EXPECT_EQ(folder.substr(0, folder.size() - 11), b.dir.file("view") + "/.vm-" + std::to_string(getpid()) + "-");
    EXPECT_EQ(folder.substr(folder.size() - 5), "/work");
    // The order shows the sequence: the extractor logs its directory first, then the viewer logs
    // the file's full path and the content, so the file was there when the viewer ran.
    EXPECT_EQ(log_text, folder + "\n" + folder + "/entry01.txt\ncontent of entry01.txt\n");
    EXPECT_TRUE(b.dir.list() == (std::vector<std::string>{"archivers.def", "test.zip", "view", "vm.cfg"}));
    EXPECT_EQ(b.abm->selection.current, 1);  // the bar stays where it was
    EXPECT_EQ(b.shown_bar_row(), 1);
    EXPECT_EQ(b.frontend.suspends, 2);  // around the commands, and at the end
}

TEST(BrowserCommands, ViewSkipsNamesThatLeadOutOfTheViewDirectory) {
    TempDir tools;
    std::string log = tools.file("log");
    std::string viewer = recorder(tools, "viewer", log);
    std::string extract = recorder(tools, "extract", log);
    Bytes zip;
    for (const char* n : {"../escape.txt", "/etc/passwd", "a/../../b", "..\\x", "fine/.."})
        zip.add(zip_local({n, 1, 1, 0, 0}));
    zip.add(zip_central_start());
    Browser b(zip, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", viewer);
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < i; ++k) b.frontend.press(Down);
        b.frontend.type(13);
    }
    b.run();
    // Archiver and viewer write to the same log, so an empty one means that neither was started.
    EXPECT_EQ(tools.read("log"), "");
    // Two dots lead out only as a whole part of the path. `file..txt` and `...` are ordinary
    // names, while an empty name is refused.
    EXPECT_TRUE(stays_inside("sub/dir/file..txt"));
    EXPECT_TRUE(stays_inside("..."));
    EXPECT_FALSE(stays_inside(""));
}

TEST(BrowserCommands, UnpackWithF4AndF5UsesTheStoredNameAndTheCurrentDirectory) {
    TempDir tools, cwd;
    std::string log = tools.file("log");
    std::string extract = recorder(tools, "extract", log);
    // A ratio of four digits pushes the name to the right in the line.
    Bytes zip;
    zip.add(zip_local({"wide.txt", 1, 5000, 0, 0})).add(zip_local({"second", 1, 1, 0, 0})).add(zip_central_start());
    Browser b(zip, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", "true");
    char buf[4096];
    std::string start = getcwd(buf, sizeof buf);
    // Unpack writes to the current directory, so the test moves to a scratch one. It goes back
    // before the checks on the log, because the directory belongs to the whole process and the
    // tests after this one would inherit it.
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    b.frontend.press(F4);
    b.frontend.press(Down);
    b.frontend.press(F5);
    b.run();
    ASSERT_EQ(chdir(start.c_str()), 0);
    std::string archive = b.dir.file("test.zip");
    // Two lines for each run, the archive for %a and the entry for %f. The name must come whole
    // from the entry, not from a fixed column of a list line that the ratio has pushed aside.
    EXPECT_EQ(tools.read("log"), archive + "\nwide.txt\n" + archive + "\nsecond\n");
}

TEST(BrowserCommands, DeleteReloadsTheListAndPutsTheBarOnTheFirstEntry) {
    TempDir tools;
    // Drops the only entry by rewriting the archive without it: an empty
    // zip, its end record alone.
    tools.write("delete",
                "#!/bin/sh\n"
                "printf 'PK\\005\\006\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0' > \"$1\"\n",
                true);
    Browser b(1, "archiver t\nextension zip\nos2 delete " + tools.file("delete") + " %a %f\nend\n");
    b.frontend.press(F8);
    // Delete asks first and this is its answer, so it has to be queued right behind F8. A `y` read
    // by the list would be a search for a name.
    b.frontend.type('y');
    b.run();
    EXPECT_EQ(b.abm->items.size(), 0u);
    EXPECT_TRUE(b.abm->list_complete);
    // The one entry is gone, so there is no row for a bar to stand on.
    EXPECT_EQ(b.shown_bar_row(), -1);
}

TEST(BrowserCommands, ViewDirectoryUnderHomeIsCreatedPrivate) {
    TempDir tools, home;
    std::string log = tools.file("log");
    std::string extract = recorder(tools, "extract", log);
    Browser b(1, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", "true");
    b.dir.write("vm.cfg", b.dir.file("archivers.def") + "\n~/.cache/vm/view\ntrue\n");
    // The browser was built with the configuration that `start` wrote, so the new vm.cfg has to be
    // loaded again before the run.
    ProgramConfig::load(b.dir.file("vm").c_str());
    // Copied into a string before setenv, since the text getenv points to may change with the
    // variable. HOME is put back before the checks, so a failed one does not leave later tests
    // with a folder that has been removed.
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path.c_str(), 1);
    b.frontend.type(13);
    b.run();
    setenv("HOME", saved_home.c_str(), 1);
    struct stat st {};
    ASSERT_EQ(stat(home.file(".cache/vm/view").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. The owner alone may enter, since
    // the folder will hold extracted content.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(tools.read("log"), b.dir.file("test.zip") + "\nentry00.txt\n");
}

TEST(BrowserCommands, AddBackslashAddsOneSeparatorOnly) {
    // The empty path stays empty: a separator added to it would turn it into the root directory.
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"", ""}}) {
        std::string path = in;
        EXPECT_EQ(ABM::add_backslash(path), out);
    }
}

namespace {
// Each entry has one byte, packed into one, so the totals line shows the number of entries twice
// and 100%; sixty names give `60 60 100%`. The date appears in the list as 20-12-26 09:30.
Bytes zip_of_names(const std::vector<std::string>& names) {
    Bytes zip;
    for (const std::string& n : names) zip.add(zip_local({n, 1, 1, dos_date(2026, 12, 20), dos_time(9, 30)}));
    zip.add(zip_central_start());
    return zip;
}

// std::string's own fill constructor repeats a single byte, and the box characters and wide
// characters used here take several in UTF-8. A count of zero or less gives an empty text.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Every row keeps its frame: the side bars and the corners where they belong.
void expect_frame_whole(const Browser& b) {
    int columns = b.console.columns(), rows = b.console.rows();
    std::string across = repeat("═", columns - 2);
    EXPECT_EQ(b.row(1), "╔" + across + "╗");
    for (int r = 2; r <= rows - 3; ++r) {
        // Counted from the bottom, the rows are the key bar, the lower frame, the totals and the
        // separator. The separator joins the sides with characters of its own and is compared
        // whole below.
        if (r == rows - 4) continue;
        EXPECT_EQ(b.console.at(r, 0).ch, U'║') << r;
        EXPECT_EQ(b.console.at(r, columns - 1).ch, U'║') << r;
    }
    EXPECT_EQ(b.row(rows - 4), "╟" + repeat("─", columns - 2) + "╢");
    // Just the corners are checked, because a long name or a code page may stand in this line
    // between them.
    EXPECT_EQ(b.console.at(rows - 2, 0).ch, U'╚');
    EXPECT_EQ(b.console.at(rows - 2, columns - 1).ch, U'╝');
}

// The text shown in a list row after the figures, blanks at the end dropped.
std::string name_in_row(const Browser& b, int list_row) {
    // Names start at column 42, and the 43 taken off are those 42 columns and the right side bar,
    // which leaves 37 cells at 80 columns. A blank row gives an empty text, as the search then
    // finds nothing and npos + 1 is 0.
    std::string text = cells_text(&b.console.at(list_row + 3, 42), static_cast<size_t>(b.console.columns() - 43));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string whole_name_shown(const Browser& b) { return b.row(b.console.rows() - 2); }

}  // namespace

TEST(BrowserScreen, FillsLargerTerminals) {
    for (ScreenSize size : {ScreenSize{120, 40}, ScreenSize{200, 60}}) {
        SCOPED_TRACE(size.columns);
        std::vector<std::string> names;
        for (int i = 0; i < 60; ++i) names.push_back("file" + std::to_string(i));
        Browser b(zip_of_names(names), size);
        ASSERT_EQ(b.console.columns(), size.columns);
        ASSERT_EQ(b.console.rows(), size.rows);
        // Seven rows are not list: the title, the upper frame and the column titles above it, the
        // separator, the totals, the lower frame and the key bar below. 40 rows leave 33 for
        // entries, 60 leave 53.
        EXPECT_EQ(b.abm->list_rows(), size.rows - 7);
        EXPECT_EQ(b.abm->name_width(), size.columns - 43);
        expect_frame_whole(b);
        // The title's report ends one column before the right edge.
        std::string title = b.row(0);
        EXPECT_EQ(title.substr(title.size() - 9), "test.zip ");
        EXPECT_EQ(b.console.at(0, size.columns - 1).ch, U' ');
        EXPECT_NE(b.console.at(0, size.columns - 2).ch, U' ');
        // The text up to `Name` fills 46 columns with the left side bar, and the right one takes
        // another: 47 in all, the rest blank.
        EXPECT_EQ(b.row(2), "║ Original   Packed Ratio   Date   Time   Name" +
                                std::string(static_cast<size_t>(size.columns - 47), ' ') + "║");
        EXPECT_EQ(b.console.at(2, size.columns - 3).attr, 0x1E);
        EXPECT_EQ(b.console.at(2, size.columns - 2).attr, 0x1B);
        // Every row between the column titles and the separator holds an entry.
        for (int r = 0; r < b.abm->list_rows(); ++r) EXPECT_EQ(name_in_row(b, r), names[static_cast<size_t>(r)]) << r;
        // Only the first screen has been read.
        std::string so_far = std::to_string(size.rows - 7);
        // Fewer than the 60 entries fit, so the reading has stopped at 33 or 53 and the line says
        // that it goes on. The 71 are bytes, three of them for the side bar.
        EXPECT_EQ(b.row(size.rows - 3).substr(0, 71), "║       " + so_far + "       " + so_far +
                                                          " 100%                  " + so_far + " files so far, reading...");
        // The key bar spans the last row; the bar the list's width.
        EXPECT_EQ(b.row(size.rows - 1), "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit" +
                                             std::string(static_cast<size_t>(size.columns - 78), ' '));
        EXPECT_EQ(b.console.at(size.rows - 1, size.columns - 1).attr, 0x30);
        for (int c = 1; c <= size.columns - 2; ++c) EXPECT_EQ(b.console.at(3, c).attr, 0x30) << c;
        EXPECT_EQ(b.console.at(3, size.columns - 1).attr, 0x1B);
        b.key(End);
        // End reads the remaining entries first, and the last window then begins at 60 - 33 = 27
        // or 60 - 53 = 7.
        EXPECT_EQ(b.abm->selection.top, 60 - b.abm->list_rows());
        EXPECT_EQ(b.bar_row(), -1);  // the bar is below the 18 rows the helper looks at
        EXPECT_EQ(b.console.at(3 + b.abm->list_rows() - 1, 1).attr, 0x30);
        EXPECT_EQ(name_in_row(b, b.abm->list_rows() - 1), "file59");
        EXPECT_EQ(b.row(size.rows - 3), "║       60       60 100%                  60 files" +
                                            std::string(static_cast<size_t>(size.columns - 51), ' ') + "║");
        expect_frame_whole(b);
    }
}

TEST(BrowserScreen, LongNamesAreCutAtTheirStartAndShownWholeBelow) {
    for (ScreenSize size : {ScreenSize{80, 25}, ScreenSize{120, 40}, ScreenSize{200, 60}}) {
        SCOPED_TRACE(size.columns);
        int width = size.columns - 43;
        // Exactly as long as the column is wide: at 80 columns 33 letters and `.txt` make 37.
        // `one_more` is a single character longer, so the two stand on either side of the limit.
        std::string exact = std::string(static_cast<size_t>(width - 4), 'e') + ".txt";
        std::string one_more = "o" + exact;
        std::string long_name;
        for (int i = 0; long_name.size() < 300; ++i) long_name += "dir" + std::to_string(i) + "/";
        long_name += "end.h";
        Browser b(zip_of_names({exact, one_more, long_name, "short"}), size);
        expect_frame_whole(b);
        EXPECT_EQ(name_in_row(b, 0), exact);
        // The mark takes a cell of its own, so a name one character too long loses two: the `o`
        // and the first `e`.
        EXPECT_EQ(name_in_row(b, 1), "…" + one_more.substr(2));
        EXPECT_EQ(name_in_row(b, 2), "…" + long_name.substr(long_name.size() - static_cast<size_t>(width - 1)));
        EXPECT_EQ(name_in_row(b, 3), "short");
        // A name that fits leaves the bottom frame plain.
        EXPECT_EQ(whole_name_shown(b), "╚" + repeat("═", size.columns - 2) + "╝");
        b.key(Down);
        // Corner, blank, name, blank and corner take width + 6 less the one already in the name,
        // that is width + 5; at 80 columns 38 characters of frame are left.
        EXPECT_EQ(whole_name_shown(b), "╚ " + one_more + " " + repeat("═", size.columns - 5 - width) + "╝");
        b.key(Down);
        std::string shown = whole_name_shown(b);
        if (static_cast<int>(long_name.size()) <= size.columns - 4) {
            EXPECT_EQ(shown, "╚ " + long_name + " " + repeat("═", size.columns - 4 - static_cast<int>(long_name.size())) + "╝");
        } else {
            // Longer than the terminal is wide: cut in its middle, both ends kept.
            size_t head = static_cast<size_t>(size.columns - 5) / 2, tail = static_cast<size_t>(size.columns - 5) - head;
            // The five cells taken off are the two corners, the two blanks and the mark. At 80
            // columns 75 remain, 37 for the beginning and 38 for the end.
            EXPECT_EQ(shown, "╚ " + long_name.substr(0, head) + "…" + long_name.substr(long_name.size() - tail) + " ╝");
        }
        expect_frame_whole(b);
        b.key(Down);
        // Back on a short name the line must be plain frame again, with nothing left of the long
        // name.
        EXPECT_EQ(whole_name_shown(b), "╚" + repeat("═", size.columns - 2) + "╝");
    }
}

TEST(BrowserScreen, ScrollingLongNamesNeverTouchesTheFrame) {
    std::vector<std::string> names;
    // The names have at least 84 characters for a column of 77, so all lose their beginning and
    // keep the `J` at the end. The escape sequence would clear a real terminal if it were passed
    // on as it is. The letter changes from entry to entry, so neighbouring rows differ.
    for (int i = 0; i < 70; ++i) names.push_back(std::string(static_cast<size_t>(80 + i), static_cast<char>('a' + i % 26)) + "\x1b[2J");
    Browser b(zip_of_names(names), ScreenSize{120, 40});
    for (uint8_t k : {Down, End, Up, Home, PgDn, PgUp}) {
        b.key(k);
        expect_frame_whole(b);
        // Column 118 is the last inside the frame at 120 columns. A `J` there shows that the name
        // fills its room to the last cell and goes no further.
        for (int r = 0; r < b.abm->list_rows(); ++r) EXPECT_EQ(b.console.at(r + 3, 118).ch, U'J') << r;
    }
}

TEST(BrowserScreen, NamesShowTheirCharacters) {
    struct Case {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"readme.txt", "readme.txt"},
        {"caf\xC3\xA9.txt", "café.txt"},
        {"cafe\xCC\x81.txt", "cafe\xCC\x81.txt"},                 // the accent sits on the e
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "日本.txt"},             // two cells each
        {"\xF0\x9F\x98\x80.png", "😀.png"},
        {"\xFF\xFE" "ab", "\u00A0■ab"},                           // not UTF-8: code page 437
        {"Gr\x94\xE1" "e.txt", "Größe.txt"},                      // a DOS name
        {std::string("ctl\x01\x08\x7f", 6), "ctl☺◘⌂"},
        {"clear\x1b[2J\x1b[H", "clear←[2J←[H"},
        {"c1\xC2\x9B" "31m", "c1\uFFFD31m"},                      // a control of the other kind
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.stored);
    Browser b(zip_of_names(names), ScreenSize{80, 25});
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(name_in_row(b, static_cast<int>(i)), cases[i].shown) << i;
    // Columns count cells: the frame after a wide name stays in its column.
    EXPECT_EQ(b.console.at(3 + 3, 42).ch, U'日');
    // A wide character takes two cells, the second marked as its right part: the two here stand at
    // 42 and 44, so the dot comes at 46 though it is the third character.
    EXPECT_EQ(b.console.at(3 + 3, 43).part, CellPart::Right);
    EXPECT_EQ(b.console.at(3 + 3, 44).ch, U'本');
    EXPECT_EQ(b.console.at(3 + 3, 46).ch, U'.');
    EXPECT_EQ(b.console.at(3 + 3, 79).ch, U'║');
    EXPECT_EQ(b.console.at(3 + 2, 45).ch, U'e');
    // The accent is kept in the cell of the letter before it and takes no column, so the dot
    // follows at 46 and not at 47.
    EXPECT_EQ(b.console.at(3 + 2, 45).marks[0], U'\u0301');
    EXPECT_EQ(b.console.at(3 + 2, 46).ch, U'.');
    // The archivers still get the stored bytes.
    EXPECT_EQ(b.abm->entry_name(1), "caf\xC3\xA9.txt");
    // The literal is in two pieces because a hex escape takes in the hex digits that follow it,
    // and `ab` would be read as part of the number.
    EXPECT_EQ(b.abm->entry_name(5), "\xFF\xFE" "ab");
}

TEST(BrowserScreen, AWideCharacterIsNeverCutInHalf) {
    // 37 cells of room: a blank stands where the half of a character would.
    std::string name = "x" + repeat("\xE6\x97\xA5", 20) + "y";  // 42 cells
    Browser b(zip_of_names({name}), ScreenSize{80, 25});
    // Of the 37 cells the mark takes one, which leaves 36. The `y` and 17 wide characters need 35;
    // an eighteenth would need 37, so the one cell over is blank and the name still ends at the
    // frame.
    EXPECT_EQ(name_in_row(b, 0), "… " + repeat("日", 17) + "y");
    EXPECT_EQ(b.console.at(3, 79).ch, U'║');
}

TEST(BrowserScreen, AResizeKeepsTheSelectionOnScreen) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("file" + std::to_string(i));
    Browser b(zip_of_names(names), ScreenSize{80, 25});
    for (int i = 0; i < 30; ++i) b.frontend.press(Down);
    for (int i = 0; i < 30; ++i) {
        b.abm->read_command();
        b.abm->show_selection();
    }
    ASSERT_EQ(b.abm->selection.current, 30);
    b.frontend.resize(132, 43);
    // No key is queued here. An empty queue reads as Quit, so None shows that the resize was taken
    // as an event of its own.
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::None);
    b.abm->show_selection();
    EXPECT_EQ(b.console.columns(), 132);
    EXPECT_EQ(b.console.rows(), 43);
    expect_frame_whole(b);
    EXPECT_EQ(b.abm->selection.current, 30);
    int row = b.abm->selection.row_of(30);
    EXPECT_EQ(name_in_row(b, row), "file30");
    EXPECT_EQ(b.console.at(row + 3, 1).attr, 0x30);
    // 43 rows less the seven outside the list give 36, and the window has to grow to all of them.
    EXPECT_EQ(b.abm->selection.bottom - b.abm->selection.top + 1, 36);
    b.frontend.resize(80, 25);
    b.abm->read_command();
    b.abm->show_selection();
    expect_frame_whole(b);
    row = b.abm->selection.row_of(30);
    // Going from 36 rows back to 18, the entry may fall outside the old window. The test asks that
    // it is visible, not on which row.
    EXPECT_TRUE(row >= 0 && row < 18);
    EXPECT_EQ(name_in_row(b, row), "file30");
    EXPECT_EQ(b.bar_row(), row);
    b.key(Down);
    EXPECT_EQ(name_in_row(b, b.bar_row()), "file31");
}

TEST(BrowserScreen, AMessageStandsOverTheKeyBarUntilTheNextKey) {
    Browser b(3);
    std::string before = b.screen();
    // The escape character is shown as one cell and not sent to the terminal: with the blank in
    // front the text takes 42 cells, and the message's colour fills the other 38.
    b.abm->message = "Cannot view entry\x1b[2J: no extract command";
    b.abm->draw_screen();
    EXPECT_EQ(b.row(24), " Cannot view entry←[2J: no extract command" + std::string(80 - 42, ' '));
    EXPECT_EQ(b.console.at(24, 0).attr, 0x4F);
    EXPECT_EQ(b.console.at(24, 79).attr, 0x4F);
    b.key(Down);
    EXPECT_EQ(b.row(24), "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit  ");
    EXPECT_EQ(b.console.at(24, 0).attr, 0x07);
    // The Down above took the message away but also moved the bar; going back up makes the whole
    // screen comparable with the one saved at the start.
    b.key(Up);
    EXPECT_EQ(b.screen(), before);
    b.frontend.resize(80, 25);  // a screen drawn again leaves it gone
    b.abm->read_command();
    EXPECT_EQ(b.screen(), before);
}

TEST(BrowserScreen, ALongNameInAMessageLosesItsMiddleAndTheReasonStaysWhole) {
    Browser b(3);
    std::string reason = "`: the archiver would have removed 3 entries; nothing was changed";
    // The letters tell the ends of the name apart. `a…z` can be found only if the cut lies inside
    // the name and something of both ends is kept.
    b.abm->message = "Delete `" + std::string(60, 'a') + std::string(40, 'z') + reason;
    b.abm->draw_screen();
    std::string row = b.row(24);
    EXPECT_EQ(row.substr(0, 10), " Delete `a");
    EXPECT_EQ(row.substr(row.size() - reason.size()), reason);
    EXPECT_NE(row.find("a\xE2\x80\xA6z"), std::string::npos) << row;  // the name cut in its middle
    // Without a quoted name a message too long for its row takes the row
    // above as well, and is whole.
    b.abm->message = std::string(50, 'x') + std::string(50, 'y');
    b.abm->draw_screen();
    // A blank comes first, which leaves 79 cells: 50 x and 29 y. The other 21 y go on in the row
    // below. With no blank to break at, the text is split at the edge.
    EXPECT_EQ(b.row(23), " " + std::string(50, 'x') + std::string(29, 'y'));
    EXPECT_EQ(b.row(24), " " + std::string(21, 'y') + std::string(58, ' '));
}

// At 60 columns the keys' texts break at blanks: their rows, joined with a
// blank, give each text whole.
TEST(BrowserHelp, AtSixtyColumnsTheKeysBreakBetweenWords) {
    // Sixty rows, so that the keys' texts fit on the first page and the loop below can read them
    // in one go.
    Browser b(zip_of_names({"a", "b"}), ScreenSize{60, 60});
    // Queued beforehand because `show_help` does not return until a key leaves it.
    b.frontend.type('x');
    b.abm->show_help();
    // The rows with their runs of blanks made one: a word cut over two rows
    // would read as two.
    std::string shown;
    for (int r = 3; r < 60; ++r) {
        // Read from the frontend, which still has the help as last shown; the console holds the
        // list again by now. The keys end where the row of the archive's path begins.
        std::string row = b.frontend.row_text(r);
        if (row.rfind(" Archive", 0) == 0) break;
        // The blank added to the row keeps its last word apart from the first of the next row. A
        // blank is then kept only after another character, so padding and indents shrink to one.
        for (char c : row + " ")
            if (c != ' ' || (!shown.empty() && shown.back() != ' ')) shown += c;
    }
    for (const KeyGroup& g : key_groups())
        if (g.command != BrowserCommand::Help) EXPECT_NE(shown.find(g.what), std::string::npos) << g.what;
}

TEST(BrowserHelp, F1ShowsKeysFilesAndCommandsAndAnyKeyReturns) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("file" + std::to_string(i));
    Browser b(zip_of_names(names), ScreenSize{100, 40}, "archiver z\nextension zip\nos2 extract unzip %a %f\nend\n");
    // Far enough to scroll the list, so the comparison after the help also covers a window that
    // does not begin at entry 0.
    for (int i = 0; i < 25; ++i) b.key(Down);
    std::string list = b.screen();
    b.frontend.press(F1);
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::Help);
    b.frontend.type('x');
    b.abm->show_help();
    std::string help = b.frontend.screen_text();
    for (const char* text : {"Enter, Space, F3", "View the entry", "F4, F5", "F8", "Delete the entry", "Esc, F10",
                             "Home, End", "PgDn, PgUp", "F1", "A letter or digit"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_NE(help.find(b.dir.file("test.zip")), std::string::npos);
    EXPECT_NE(help.find("Configuration file   " + b.dir.file("vm.cfg")), std::string::npos);
    EXPECT_NE(help.find("Definition file      " + b.dir.file("archivers.def")), std::string::npos);
    EXPECT_NE(help.find("View directory       " + b.dir.file("view")), std::string::npos);
    // The definitions have an extract command and no delete. View and Unpack both depend on
    // extract, so both are offered.
    EXPECT_NE(help.find("Commands for zip     View yes, Unpack yes, Delete no"), std::string::npos);
    // `show_help` leaves the list in the console and the help on the frontend, which is why the
    // two are read from different places here.
    EXPECT_EQ(b.screen(), list);
    EXPECT_EQ(b.abm->selection.current, 25);
}

TEST(BrowserHelp, EveryKeyLineIsWholeAtEightyColumns) {
    Browser b(zip_of_names({"a"}), ScreenSize{80, 25});
    // The keys go on over the next page.
    std::string help;
    // The help begins at its first page on every call, so page 1 is reached by a call of its own
    // with one PgDn ahead of the key that leaves.
    for (int page = 0; page < 2; ++page) {
        for (int k = 0; k < page; ++k) b.frontend.press(PgDn);
        b.frontend.type('x');
        b.abm->show_help();
        help += b.frontend.screen_text();
    }
    EXPECT_NE(help.find("Go to the next entry whose name begins with it"), std::string::npos);
    EXPECT_NE(help.find("Ctrl+F3..F8        Sort by name, extension"), std::string::npos) << help;
    EXPECT_EQ(help.find("\xE2\x80\xA6"), std::string::npos) << help;  // no line cut with a "..." mark
}

TEST(BrowserHelp, F1InTheRunLoopOnAnEmptyList) {
    Browser b(0);
    b.frontend.press(F1);
    b.frontend.press(Down);  // leaves the help
    b.frontend.press(F10);
    EXPECT_EQ(b.run(), 1);
    // The help used up the Down and the loop the F10. A key left over would mean that the loop
    // ended too early.
    EXPECT_TRUE(b.frontend.keys.empty());
}

namespace {
// Takes a function for the names, so a test can place one odd name at a chosen position among
// thousands.
Bytes zip_of_count(int count, const std::function<std::string(int)>& name) {
    Bytes zip;
    for (int i = 0; i < count; ++i) zip.add(zip_local({name(i), 1, 1, 0, 0}));
    zip.add(zip_central_start());
    return zip;
}

std::string numbered(int i) {
    std::string name = "n";
    return name += std::to_string(i);
}
}  // namespace

TEST(BrowserReading, TheFirstScreenComesBeforeTheRestIsRead) {
    Browser b(zip_of_count(5000, numbered), ScreenSize{80, 25});
    EXPECT_EQ(b.abm->items.size(), 18u);
    EXPECT_FALSE(b.abm->list_complete);
    EXPECT_EQ(b.row(22), "║       18       18 100%                  18 files so far, reading...          ║");
    EXPECT_EQ(name_in_row(b, 17), "n17");
    // With no key waiting the run loop reads on, then the keyboard is gone.
    b.abm->slice_milliseconds = 0;
    EXPECT_EQ(b.run(), 1);
    EXPECT_TRUE(b.abm->list_complete);
    EXPECT_EQ(b.abm->items.size(), 5000u);
    EXPECT_EQ(b.frontend.row_text(22), "║     5000     5000 100%                  5000 files                           ║");
    EXPECT_GT(b.frontend.shows, 3);  // the count moved on the screen
}

TEST(BrowserReading, EndAndASearchPastWhatIsReadWaitForTheReading) {
    Browser b(zip_of_count(5000, [](int i) { return i == 3000 ? std::string("zebra") : numbered(i); }),
              ScreenSize{80, 25});
    b.abm->slice_milliseconds = 0;
    b.frontend.type('z');
    // `zebra` is entry 3000 and 18 have been read. The search must go on through the slices and
    // not report that there is no match in what it has so far.
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::None);
    b.abm->show_selection();
    EXPECT_EQ(b.abm->selection.current, 3000);
    EXPECT_EQ(name_in_row(b, b.bar_row()), "zebra");
    b.key(End);
    EXPECT_TRUE(b.abm->list_complete);
    EXPECT_EQ(b.abm->selection.current, 4999);
    EXPECT_EQ(name_in_row(b, 17), "n4999");
    // The line now says `files` without `so far`, since End has read the list to its last entry.
    EXPECT_EQ(b.row(22).substr(0, 55), "║     5000     5000 100%                  5000 files ");
}

TEST(BrowserReading, EscAndF10QuitAtOnceWhileEndWaits) {
    for (bool esc : {true, false}) {
        Browser b(zip_of_count(20000, numbered), ScreenSize{80, 25});
        b.abm->slice_milliseconds = 0;  // 1024 entries a slice
        b.frontend.press(End);
        if (esc) b.frontend.type(27);
        else b.frontend.press(F10);
        EXPECT_EQ(b.abm->read_command(), BrowserCommand::Quit);
        EXPECT_FALSE(b.abm->list_complete);
        // 18 entries from the first screen and two slices make 18 + 2 * 1024 = 2066, so the key
        // has to be noticed after two slices at the latest. Reading all 20000 would take about
        // twenty.
        EXPECT_LT(b.abm->items.size(), 2100u);
    }
}

// While End waits for the reading, a typed character whose first byte is
// 0xE0 and a Home that comes as 0xE0 and its scan code are dropped whole.
TEST(BrowserReading, KeysPressedWhileEndWaitsAreDroppedWhole) {
    // The second value is no key: its `ch` of 0 picks the typed text in the branch below, the
    // first the two-part Home.
    for (KeyStroke home : {KeyStroke{0xE0, Home}, KeyStroke{0, 0}}) {
        Browser b(zip_of_count(20000, numbered), ScreenSize{80, 25});
        b.abm->slice_milliseconds = 0;
        b.frontend.press(End);
        if (home.ch) b.frontend.keys.push_back(home);
        else b.frontend.type_text("\xE0\xB8\x81");
        EXPECT_EQ(b.abm->read_command(), BrowserCommand::None);
        EXPECT_TRUE(b.abm->list_complete);
        // If just the first byte were dropped, the Home's scan code or the rest of the character
        // would be read as a key of its own, and could move the bar or stay in the queue.
        EXPECT_EQ(b.abm->selection.current, 19999);
        EXPECT_TRUE(b.frontend.keys.empty());
    }
}

TEST(BrowserReading, RowsDecodedAgainAgreeWithTheWalkOnEveryKind) {
    const uint32_t d = dos_date(2026, 12, 20), t = dos_time(9, 30);
    auto entries = [&](const std::function<Bytes(const EntrySpec&)>& entry) {
        Bytes b;
        // Forty entries are more than the 18 of the first screen, so the list is still unfinished
        // when a row is decoded again below.
        for (int i = 0; i < 40; ++i) b.add(entry({"name" + std::to_string(i) + ".txt", 100u + static_cast<uint32_t>(i), 50, d, t}));
        return b;
    };
    std::vector<Bytes> archives;
    archives.push_back(entries([](const EntrySpec& e) { return pak_entry(e); }).add(pak_end()));
    archives.push_back(entries([](const EntrySpec& e) { return zip_local(e); }).add(zip_central_start()));
    archives.push_back(entries([](const EntrySpec& e) { return lzh_entry(e); }).add(Bytes().u8(0)));
    archives.push_back(Bytes(arj_main_header()).add(entries([](const EntrySpec& e) { return arj_entry(e); })).add(arj_end()));
    // This kind and the next get no end record; their lists end with the file.
    archives.push_back(entries([](const EntrySpec& e) { return hyp_entry(e); }));
    archives.push_back(Bytes(zoo_header()).add(entries([](const EntrySpec& e) { return zoo_entry(e); })));
    for (const char* fixture : {"zip/files.zip", "zip/many.zip", "lzh/level0.lzh", "lzh/level1.lzh", "arj/files.arj",
                                "pak/files.arc"}) {
        std::string bytes = read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/" + fixture);
        Bytes raw;
        raw.insert(raw.end(), bytes.begin(), bytes.end());
        archives.push_back(raw);
    }
    for (size_t k = 0; k < archives.size(); ++k) {
        SCOPED_TRACE(k);
        // Whatever the kind, the file is called test.zip, so the right reader can be chosen only
        // from the content.
        Browser b(archives[k], ScreenSize{80, 25});
        // The whole walk, line by line, from a second reader of the same file.
        ABM walker(b.console, b.dir.file("vm").c_str(), b.dir.file("test.zip").c_str());
        std::vector<std::string> walked;
        std::string line;
        while (walker.next(line)) walked.push_back(line);
        ASSERT_GT(walked.size(), 1u);
        // A row decoded again in the middle of the reading leaves the walk as it was.
        size_t name_at = 0;
        // Asked for while the reading stands in the middle of the file. If it moved the place from
        // which the walk goes on, entries would be missing or doubled after `finish_list`.
        ASSERT_TRUE(b.abm->entry_line(0, line, name_at));
        b.abm->finish_list();
        ASSERT_EQ(b.abm->items.size(), walked.size());
        for (size_t i = 0; i < walked.size(); ++i) {
            ASSERT_TRUE(b.abm->entry_line(static_cast<int32_t>(i), line, name_at));
            EXPECT_EQ(line, walked[i]) << i;
        }
        // The rows were decoded a second time above; equal totals show that this does not count an
        // entry twice.
        EXPECT_EQ(b.abm->count, walker.count);
        EXPECT_EQ(b.abm->total_original, walker.total_original);
    }
}

namespace {
// The names a recorder's log holds, the archive paths left out.
std::string names_in_log(const std::string& log) {
    std::string names;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find('/') == std::string::npos) names += (names.empty() ? "" : " ") + line;
    return names;
}

// The name in the one list row the bar is on; "no bar" or "two bars" else.
std::string selected_in(const Cell* cells, int columns, int list_rows) {
    int found = -1;
    for (int r = 0; r < list_rows; ++r)
        if (cells[(r + 3) * columns + 1].attr == 0x30) {
            if (found >= 0) return "two bars";
            found = r;
        }
    if (found < 0) return "no bar";
    std::string text = cells_text(&cells[(found + 3) * columns + 42], static_cast<size_t>(columns - 43));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
// On the screen as drawn, and as last shown.
std::string selected_on_screen(const Browser& b) {
    return selected_in(&b.console.at(0, 0), b.console.columns(), b.abm->list_rows());
}
std::string selected_as_shown(const Browser& b) {
    return selected_in(b.frontend.shown.data(), b.frontend.last.columns, b.abm->list_rows());
}

std::vector<std::string> numbered_names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("file" + std::to_string(i));
    return names;
}
}  // namespace

TEST(BrowserSizes, TheSelectedEntryIsOnScreenAfterEveryKeyAndEveryResize) {
    std::vector<std::string> names = numbered_names(40);
    Browser b(zip_of_names(names), ScreenSize{80, 25});
    // Read to the end first, so that the sizes and keys are tried on a complete list and not mixed
    // with the reading.
    b.abm->finish_list();
    // 80 x 21 after Home and 17 Downs, and sizes down to the least.
    std::vector<uint8_t> keys{Home};
    for (int i = 0; i < 17; ++i) keys.push_back(Down);
    for (int i = 0; i < 6; ++i) keys.push_back(Up);
    keys.insert(keys.end(), {End, Up, Up, PgUp, Down, Down, PgDn});
    // Rows less seven give lists of 14, 8, 18, 1, 2, 36 and 17 rows. With a single row each move
    // has to scroll. All are shorter than the 40 entries, so End never shows the whole list.
    for (ScreenSize size : {ScreenSize{80, 21}, ScreenSize{60, 15}, ScreenSize{80, 25}, ScreenSize{60, 8},
                            ScreenSize{61, 9}, ScreenSize{132, 43}, ScreenSize{80, 24}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        b.frontend.resize(size.columns, size.rows);
        EXPECT_EQ(b.abm->read_command(), BrowserCommand::None);
        ASSERT_EQ(b.console.rows(), size.rows);
        EXPECT_EQ(selected_on_screen(b), names[static_cast<size_t>(b.abm->selection.current)]) << "after the resize";
        expect_frame_whole(b);
        for (size_t k = 0; k < keys.size(); ++k) {
            b.key(keys[k]);
            EXPECT_EQ(selected_on_screen(b), names[static_cast<size_t>(b.abm->selection.current)]) << "key " << k;
        }
        EXPECT_EQ(b.row(size.rows - 1).substr(0, 5), "1Help");
    }
}

TEST(BrowserSizes, BelowTheLeastSizeALineAsksForALargerTerminal) {
    std::vector<std::string> names = numbered_names(30);
    Browser b(zip_of_names(names), ScreenSize{80, 25});
    for (int i = 0; i < 20; ++i) b.key(Down);
    // One size is a column too narrow and the other a row too low (59 x 25 and 80 x 7), so the two
    // limits are tested apart.
    for (ScreenSize size : {ScreenSize{least_columns - 1, 25}, ScreenSize{80, least_rows - 1}}) {
        b.frontend.resize(size.columns, size.rows);
        b.abm->read_command();
        EXPECT_EQ(b.row(0).substr(0, 40), "Please make the terminal at least 60 x 8");
        EXPECT_EQ(b.row(1), std::string(static_cast<size_t>(b.console.columns()), ' '));
        b.key(Home);  // moves nothing while the list cannot be seen
        EXPECT_EQ(b.abm->selection.current, 20);
    }
    // Quit still has to work while the list cannot be shown, or the user could not leave at this
    // size.
    b.frontend.press(F10);
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::Quit);
    b.frontend.resize(80, 25);
    b.abm->read_command();
    // The selection outlasted both small sizes, and the bar comes back on the entry it was on.
    EXPECT_EQ(selected_on_screen(b), "file20");
}

TEST(BrowserPlace, ViewAndUnpackKeepTheBarAndTheWindow) {
    TempDir tools, cwd;
    std::string extract = recorder(tools, "extract", tools.file("log"));
    Browser b(40, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n");
    char buf[4096];
    std::string start = getcwd(buf, sizeof buf);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    for (int i = 0; i < 25; ++i) b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F4);
    b.frontend.press(F1);
    b.frontend.type('x');  // leaves the help
    b.frontend.press(F10);
    b.run();
    ASSERT_EQ(chdir(start.c_str()), 0);
    EXPECT_EQ(b.abm->selection.current, 25);
    // 25 Downs with 18 rows leave the bar on the last row: 25 - 17 = 8. View, Unpack and the help
    // must all bring back this window and not just the entry.
    EXPECT_EQ(b.abm->selection.top, 8);
    EXPECT_EQ(b.shown_bar_row(), 17);
    EXPECT_NE(b.abm->message.find("was extracted"), std::string::npos) << b.abm->message;  // a message kept it too
}

namespace {
// A zip of the names made by the real zip, and the shipped definitions.
Bytes real_zip(const std::vector<std::string>& names) {
    TempDir made;
    std::vector<std::string> argv{"/usr/bin/zip", "-q", "made.zip"};
    for (const std::string& n : names) {
        made.write(n, n + "\n");
        argv.push_back(n);
    }
    // EXPECT and not ASSERT, because an ASSERT returns without a value and is allowed only in void
    // functions.
    EXPECT_EQ(run_process(argv, made.path).status, 0);
    std::string bytes = made.read("made.zip");
    Bytes zip;
    zip.assign(bytes.begin(), bytes.end());
    return zip;
}

std::string shipped_definitions() { return read_whole_file(std::string(VM_SOURCE_DIR) + "/archivers.def"); }
}  // namespace

TEST(BrowserPlace, AfterDeleteTheBarStandsOnTheEntryThatFollowed) {
    struct Case {
        int count, downs;
        const char* selected;  // afterwards
    } cases[] = {
        {30, 25, "f26.txt"},  // past the first screen that the reading gives at once
        {30, 29, "f28.txt"},  // the last: the one before it
        {30, 0, "f01.txt"},
        {1, 0, nullptr},  // the only one: an empty list without a bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downs);
        std::vector<std::string> names;
        // Two digits for each number, so the names also sort in the order of their entries.
        for (int i = 0; i < c.count; ++i) names.push_back((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt");
        Browser b(real_zip(names), shipped_definitions(), "true");
        for (int i = 0; i < c.downs; ++i) b.frontend.press(Down);
        // Three keys for three readers: F8 starts the Delete, `y` answers its question and F10
        // ends the loop once the list has been read again.
        b.frontend.press(F8);
        b.frontend.type('y');
        b.frontend.press(F10);
        b.run();
        // A Delete of one entry ends with a message, as one of many does.
        std::string deleted = names[static_cast<size_t>(c.downs)];
        EXPECT_EQ(b.abm->message, "Deleted `" + deleted + "`");
        // After the entry at 25 has gone, f26 has moved up to 25. The last entry has none behind
        // it, so the bar goes back to f28 at 28.
        EXPECT_EQ(selected_as_shown(b), c.selected ? c.selected : "no bar");
        if (c.selected) {
            EXPECT_EQ(b.abm->entry_name(b.abm->selection.current), c.selected);
        }
        // The reload does not have to read the whole list, so the rest is read before the entries
        // are counted.
        b.abm->finish_list();
        EXPECT_EQ(b.abm->items.size(), static_cast<size_t>(c.count - 1));
    }
}

TEST(BrowserMessages, AtEightyColumnsTheReasonIsAlwaysWhole) {
    std::string name(200, 'n');
    // The marked ends show which part of the name is on the screen: `first` at the beginning,
    // `last.` at the end, and the n between them may go.
    name.replace(0, 5, "first").replace(195, 5, "last.");
    const std::string folder_reason = "a folder of that name is here; nothing was unpacked";
    struct Case {
        std::string message, reason;
        int rows;
    } cases[] = {
        // The quoted name gives way in its middle, in one row.
        {"Delete `" + name + "`: the archiver would have removed 3 entries; nothing was changed",
         "`: the archiver would have removed 3 entries; nothing was changed", 1},
        // A short name and a long reason: two rows, whole.
        {"Unpack `e.xml`: `e.xml` was not unpacked: " + folder_reason, "", 2},
        // A long name and a long reason: two rows, the name cut in its middle.
        {"View `" + name + "`: unzip ended with status 11 (caution: filename not matched: " + name + ")",
         "`: unzip ended with status 11 (caution: filename not matched: first", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Browser b(3);
        // Saved before the message is set, since it covers the key bar and, with two rows, the
        // frame line above it.
        std::string frame = b.row(23), keys = b.row(24);
        b.abm->message = c.message;
        b.abm->draw_screen();
        auto trimmed = [&](int r) {
            std::string t = b.row(r).substr(1);
            return t.substr(0, t.find_last_not_of(' ') + 1);
        };
        // Two rows are joined with a blank because the message breaks at one, which is dropped at
        // the end of the row.
        std::string shown = c.rows == 1 ? trimmed(24) : trimmed(23) + " " + trimmed(24);
        EXPECT_EQ(b.row(23) == frame, c.rows == 1);
        EXPECT_EQ(b.console.at(24 - c.rows + 1, 0).attr, 0x4F);
        if (c.reason.empty()) {
            EXPECT_EQ(shown, c.message);
        } else {
            // Compares up to the first letter of the quoted name: for `Delete` the first nine
            // characters. The command and the start of the name must be left as they are.
            EXPECT_EQ(shown.substr(0, c.message.find('`') + 2), c.message.substr(0, c.message.find('`') + 2));
            EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
            EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;  // the name's middle
        }
        // The next key gives back the frame line and the key bar.
        b.key(Down);
        EXPECT_EQ(b.row(23), frame);
        EXPECT_EQ(b.row(24), keys);
    }
}

namespace {
// A folder of 200 characters: five parts of 39 and their slashes.
std::string long_folder() {
    std::string folder;
    for (char c : std::string("abcde")) folder += std::string(39, c) + "/";
    return folder;
}
}  // namespace

TEST(BrowserHelp, LongPathsStandWholeOverTheRowsAndPagesTheyNeed) {
    std::string folder = long_folder();
    for (ScreenSize size : {ScreenSize{80, 25}, ScreenSize{80, 54}}) {
        SCOPED_TRACE(size.rows);
        // The rows of each page in turn, the title and the key row left out;
        // the bar of the last page.
        std::vector<std::string> rows;
        std::string last_bar;
        Browser b(zip_of_names({"a"}), folder, size);
        std::string path = b.dir.file(folder + "test.zip");
        for (int page = 0; page < 4; ++page) {
            // Each call starts at the first page, so page 2 takes two PgDn. The loop ends at the
            // page whose last row offers no next one.
            for (int k = 0; k < page; ++k) b.frontend.press(PgDn);
            b.frontend.type('x');
            b.abm->show_help();
            for (int r = 2; r < size.rows - 1; ++r) rows.push_back(b.frontend.row_text(r));
            last_bar = b.frontend.row_text(size.rows - 1);
            if (last_bar.find("next page") == std::string::npos) break;
        }
        // A path's label row and the rows below it that have no label.
        auto shown = [&](const std::string& label) {
            size_t r = 0;
            while (r < rows.size() && rows[r].rfind(" " + label, 0) != 0) ++r;
            std::string text;
            // Values start at column 22, behind the labels. A row that begins with 22 blanks goes
            // on with the value above it, and the next label ends it, so a path spread over
            // several rows is put together again.
            for (size_t k = r; k < rows.size() && (k == r || rows[k].rfind(std::string(22, ' '), 0) == 0); ++k) {
                std::string part = rows[k].substr(22);
                text += part.substr(0, part.find_last_not_of(' ') + 1);
            }
            return text;
        };
        std::string dir = path.substr(0, path.size() - std::string("test.zip").size());
        EXPECT_EQ(shown("Archive"), path);
        EXPECT_EQ(shown("Configuration file"), dir + "vm.cfg");
        EXPECT_EQ(shown("Definition file"), dir + "archivers.def");
        EXPECT_EQ(shown("View directory"), dir + "view");
        EXPECT_NE(shown("Commands for zip"), "");
        // At 25 rows the help needs more than one page, so the last one offers the way back. At 54
        // rows one page is enough, and any key returns.
        EXPECT_EQ(last_bar.find(size.rows == 25 ? " PgUp: back" : " Any key returns to the list"), 0u) << last_bar;
    }
}

TEST(BrowserScreen, ALongArchivePathLosesItsBeginningInTheTitle) {
    Browser b(zip_of_names({"a"}), long_folder(), ScreenSize{80, 25});
    std::string title = b.row(0);
    EXPECT_EQ(title.substr(0, 39), " Velmora/2 v0.1 (c) 2026 vm developers ");
    // Eight bytes are six cells here: the five of `ZIP: ` and the mark, which has three bytes in
    // UTF-8.
    EXPECT_EQ(title.substr(39, 8), "ZIP: \xE2\x80\xA6");
    // The end of the path is kept, so the archive's own name can be read however deep its folder
    // is.
    EXPECT_EQ(title.substr(title.size() - 15), "eeeee/test.zip ");
}

TEST(BrowserDamage, TheTotalsSayWhereAndCommandsSayTheEntryIsCut) {
    TempDir tools;
    std::string extract = recorder(tools, "extract", tools.file("log"));
    std::string remove = recorder(tools, "delete", tools.file("log"));
    Bytes zip = zip_of_names({"whole.txt"});
    // Takes the start of the central directory off again, so that a further entry can follow the
    // first directly.
    zip.resize(zip.size() - zip_central_start().size());
    // The damage is reported where the cut entry begins, not where the file ends, so the offset is
    // noted before the entry is added. Its last 20 bytes are then taken away.
    size_t cut_at = zip.size();
    zip.add(zip_local({"cut.txt", 100, 60, 0, 0}));
    zip.resize(zip.size() - 20);
    std::string definitions =
        "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nos2 delete " + remove + " %a %f\nend\n";
    std::string damage = "damaged at byte " + std::to_string(cut_at);
    // A key of 0 stands for View, which is started by Enter, a typed character and not a scan
    // code.
    for (auto [key, command] : std::vector<std::pair<uint8_t, std::string>>{{0, "View"}, {F4, "Unpack"}, {F8, "Delete"}}) {
        Browser b(zip, definitions, "true");
        b.abm->finish_list();
        b.abm->draw_screen();
        EXPECT_NE(b.row(22).find("2 files  " + damage), std::string::npos) << b.row(22);
        // A command on the whole entry says nothing of the damage; on the cut
        // one it runs, and its message says the entry is cut.
        if (key == 0) {
            b.frontend.type(13);
            b.frontend.press(Down);
            b.frontend.type(13);
        } else {
            b.frontend.press(Down);
            b.frontend.press(key);
            if (key == F8) b.frontend.type('y');
        }
        b.frontend.press(F10);
        b.run();
        std::string said = command + " `cut.txt`: the entry is cut, " + damage + "; ";
        EXPECT_EQ(b.abm->message.substr(0, said.size()), said) << b.abm->message;
    }
    // The log is shared by the three rounds: View ran on both entries, then Unpack and Delete on
    // the cut one. It shows that a cut entry is still handed to the archiver.
    EXPECT_EQ(names_in_log(tools.read("log")), "whole.txt cut.txt cut.txt cut.txt");
}

// A zip that is its central directory alone: no command runs an archiver.
TEST(BrowserDamage, CommandsOnAZipWhoseDataLieOutsideTheFileRunNothing) {
    TempDir tools;
    std::string log = tools.file("log");
    std::string extract = recorder(tools, "extract", log), remove = recorder(tools, "delete", log);
    std::string zip = read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/zip/ten.zip");
    // Drops what comes before the first central record. The directory still names its ten entries,
    // but the places it gives for their data no longer fit the file.
    std::string directory = zip.substr(zip.find(std::string("PK\x01\x02", 4)));
    Bytes directory_only;
    directory_only.assign(directory.begin(), directory.end());
    std::string definitions =
        "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nos2 delete " + remove + " %a %f\nend\n";
    struct Case {
        uint8_t key;
        std::string said;
    } cases[] = {
        {0, "View `file01.txt`: the entry's data lie outside the file; nothing was run"},
        {F4, "Unpack `file01.txt`: the entry's data lie outside the file; nothing was unpacked"},
        {F8, "Delete `file01.txt`: the entry's data lie outside the file; nothing was changed"},
    };
    for (const Case& c : cases) {
        Browser b(directory_only, definitions, "true");
        b.abm->finish_list();
        if (c.key == 0) {
            b.frontend.type(13);
        } else {
            // No `y` follows F8 here: the refusal must come without an answer to any question, and
            // F10 is the next key in the queue.
            b.frontend.press(c.key);
        }
        b.frontend.press(F10);
        b.run();
        // All ten are listed, so the commands are refused for the missing data and not because the
        // list is empty.
        EXPECT_EQ(b.abm->items.size(), 10u);
        EXPECT_EQ(b.abm->message, c.said);
    }
    EXPECT_EQ(tools.read("log"), "");
}

TEST(BrowserCommands, AnLzhWhoseFirstByteIsTheArcMarkIsBrowsedAndDeletedFromAsAnLzh) {
    // Level-0 headers of four-character names are 26 bytes long, 0x1A.
    auto entry = [](const char* name) { return lzh_entry({name, 10, 4, dos_date(1993, 6, 5), dos_time(14, 7)}); };
    // The archive after the Delete also starts with a four-character name and so with the same
    // first byte: reading it again puts the kind to the same test a second time.
    Bytes both = entry("gpl2").add(entry("abcd")).u8(0), left = entry("abcd").u8(0);
    TempDir tools;
    tools.write("left.lzh", std::string(left.begin(), left.end()));
    tools.write("delete", "#!/bin/sh\ncp " + tools.file("left.lzh") + " \"$1\"\n", true);
    // The commands are defined for lzh while the file is called test.zip, so the Delete can be
    // found only by the kind read from the content.
    Browser b(both, "archiver t\nextension lzh\nos2 delete " + tools.file("delete") + " %a %f\nend\n", "true");
    ASSERT_EQ(b.abm->kind, kind_lzh);
    EXPECT_EQ(b.list_row(0).substr(0, 45), "       10        4  40%  05-06-93 14:07  gpl2");
    b.frontend.press(F8);
    b.frontend.type('y');
    b.run();
    EXPECT_EQ(b.abm->message, "Deleted `gpl2`");
    ASSERT_EQ(b.abm->items.size(), 1u);
    std::string line;
    size_t name_at = 0;
    ASSERT_TRUE(b.abm->entry_line(0, line, name_at));
    EXPECT_EQ(line, "       10        4  40%  05-06-93 14:07  abcd");
}

TEST(BrowserScreen, F9ReadsTheNamesInTheNextCodePageShownInTheFrame) {
    // A Russian name in code page 866 and one in ASCII: the guess reads
    // CP866 and says so in the bottom frame line.
    Browser b(zip_of_names({"\x8F\xE0\xA8\xA2\xA5\xE2.txt", "readme.txt"}), ScreenSize{80, 25});
    EXPECT_EQ(name_in_row(b, 0), "Привет.txt");
    // 70 characters of frame, the code page with its blanks (7), one more frame character and the
    // two corners make 80.
    EXPECT_EQ(b.row(23), "╚" + repeat("═", 70) + " CP866 ═╝");
    // F9 steps on to CP1252, then Latin-1; the bar stays where it was.
    EXPECT_EQ(find_binding(true, 67)->command, BrowserCommand::Names);
    // Moved off the first entry, so that a change of code page which put the bar back to the start
    // would be noticed.
    b.abm->selection.current = 1;
    b.abm->next_names_code_page();
    b.abm->next_names_code_page();
    EXPECT_EQ(name_in_row(b, 0), "\uFFFDà¨¢¥â.txt");  // 0x8F is a control in Latin-1
    EXPECT_EQ(b.row(23), "╚" + repeat("═", 68) + " Latin-1 ═╝");
    EXPECT_EQ(b.abm->selection.current, 1);
}

TEST(BrowserScreen, TheWholeFrameWithShiftJisNames) {
    auto sjis = [](const char* bytes) { return std::string(bytes); };
    // 表 ends in 0x5C; the first name is too long for its row.
    std::string longest = sjis("\x92\xB7\x82\xA2\x96\xBC\x91\x4F/") + repeat("\x95\x5C", 20) + ".txt";
    Browser b(zip_of_names({longest, sjis("\x83\x5C\x83\x74\x83\x67/\x90\xE0\x96\xBE\x8F\x91.txt"), "readme.txt"}),
              ScreenSize{80, 25});
    std::string rows;
    // Starts below the title, whose path changes with the temporary folder. The lower frame has
    // room for the whole name and the code page together.
    for (int r = 1; r <= 24; ++r) rows += b.row(r) + "\n";
    EXPECT_EQ(rows,
              "╔══════════════════════════════════════════════════════════════════════════════╗\n"
              "║ Original   Packed Ratio   Date   Time   Name                                 ║\n"
              "║        1        1 100%  20-12-26 09:30  …表表表表表表表表表表表表表表表表.txt║\n"
              "║        1        1 100%  20-12-26 09:30  ソフト/説明書.txt                    ║\n"
              "║        1        1 100%  20-12-26 09:30  readme.txt                           ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "║                                                                              ║\n"
              "╟──────────────────────────────────────────────────────────────────────────────╢\n"
              "║        3        3 100%                  3 files                              ║\n"
              "╚ 長い名前/表表表表表表表表表表表表表表表表表表表表.txt ═══════════ Shift-JIS ═╝\n"
              "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit  \n");
}

TEST(BrowserScreen, ANamesLineInTheConfigurationChoosesTheCodePage) {
    Browser b(zip_of_names({"\x8F\xE0\xA8\xA2\xA5\xE2.txt"}), ScreenSize{80, 25});
    // Writes vm.cfg with a fourth line and makes a new browser on the same console, since the line
    // has to be in the file before the browser is built. The archive stays the same, so a
    // difference in the names comes from that line.
    auto restart = [&](const std::string& names_line) {
        b.dir.write("vm.cfg", b.dir.file("archivers.def") + "\n" + b.dir.file("view") + "\ntrue\n" + names_line + "\n");
        b.abm = std::make_unique<ABM>(b.console, b.dir.file("vm").c_str(), b.dir.file("test.zip").c_str());
        b.abm->load_list();
        b.abm->draw_screen();
    };
    restart("names=cp437");
    EXPECT_EQ(b.abm->names_asked, CodePage::Cp437);
    // The same bytes as in the Cyrillic name, read as the line asks; the guess alone would have
    // chosen CP866.
    EXPECT_EQ(name_in_row(b, 0), "Åα¿óÑΓ.txt");
    EXPECT_EQ(b.row(23), "╚" + repeat("═", 70) + " CP437 ═╝");  // chosen, so named
    restart("names=klingon");
    // An unknown code page leaves the choice empty, so the names fall back to the guess, and the
    // message repeats the word that was not understood.
    EXPECT_FALSE(b.abm->names_asked.has_value());
    EXPECT_EQ(name_in_row(b, 0), "Привет.txt");
    EXPECT_NE(b.abm->message.find("the names line asks for a code page vm does not know (klingon)"), std::string::npos);
}
