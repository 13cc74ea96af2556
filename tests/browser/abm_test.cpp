// The browser on the in-memory console: the screen cell by cell, the
// selection and scrolling, the keys, and the commands with recording tools.
#include "browser/abm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver/definitions.h"
#include "browser/cp437.h"
#include "browser/memory_frontend.h"
#include "setup/program_config.h"
#include "support/builders.h"
#include "support/temp_dir.h"

namespace {
// A cell's character as UTF-8, so that a screen compares with a literal block.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct Browser {
    TempDir dir;
    MemoryFrontend frontend;
    Console console{frontend};
    std::unique_ptr<ABM> abm;

    // An archive of `count` zip entries named entry00.txt on.
    explicit Browser(int count, const std::string& definitions = "", const std::string& viewer = "true") {
        Bytes zip;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "entry%02d.txt", i);
            zip.add(zip_local({name, static_cast<uint32_t>(100 + i), 50, dos_date(1993, 6, 5), dos_time(14, 7)}));
        }
        zip.add(zip_central_start());
        start(zip, definitions, viewer);
    }
    Browser(const Bytes& zip, const std::string& definitions, const std::string& viewer) {
        start(zip, definitions, viewer);
    }
    void start(const Bytes& zip, const std::string& definitions, const std::string& viewer) {
        std::string archive = dir.file("test.zip");
        std::string bytes(zip.begin(), zip.end());
        dir.write("test.zip", bytes);
        dir.write("archivers.def", definitions);
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", dir.file("archivers.def") + "\n" + dir.file("view") + "\n" + viewer + "\n");
        abm = std::make_unique<ABM>(console, dir.file("vm").c_str(), archive.c_str());
        abm->load_list();
        abm->draw_screen();
    }
    std::string row(int r) const {
        std::string text;
        for (int c = 0; c < screen_columns; ++c) text += utf8(cp437_to_unicode(console.at(r, c).ch));
        return text;
    }
    std::string screen() const {
        std::string text;
        for (int r = 0; r < screen_rows; ++r) text += row(r) + "\n";
        return text;
    }
    std::string raw_row(int r) const {
        std::string text;
        for (int c = 0; c < screen_columns; ++c) text += static_cast<char>(console.at(r, c).ch);
        return text;
    }
    // Runs the loop on the keys queued; the walk starts again as at start-up.
    int run() {
        abm->detect();
        return abm->run();
    }
    // The bar's list row on the screen as last shown.
    int shown_bar_row() const {
        for (int r = 0; r < 18; ++r)
            if (frontend.shown[static_cast<size_t>((r + 3) * screen_columns + 1)].attr == 0x30) return r;
        return -1;
    }
    std::string list_row(int r) const { return row(r + 3).substr(3, 78); }  // after the 3-byte side bar
    int bar_row() const {
        int found = -1;
        for (int r = 0; r < 18; ++r)
            if (console.at(r + 3, 1).attr == 0x30) found = found < 0 ? r : 99;
        return found;
    }
    void key(uint8_t scan) {
        frontend.press(scan);
        BrowserCommand c = abm->read_command();
        EXPECT_EQ(c, BrowserCommand::None);
        abm->show_selection();
    }
};

constexpr uint8_t Home = 71, Up = 72, PgUp = 73, End = 79, Down = 80, PgDn = 81, F3 = 61, F4 = 62, F5 = 63,
                  F8 = 66, F10 = 68;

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
    const char* expected =
        " Velmora/2 v0.1 (c) 2026 vm developers                 ZIP: /TMP/VM-TEST-XXXXXX \n"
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
    std::string report = "ZIP: " + b.dir.file("test.zip");
    for (char& c : report) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string shown_report = report.size() <= 40 ? std::string(40 - report.size(), ' ') + report : report.substr(0, 41);
    EXPECT_EQ(title.substr(39), (shown_report + " ").substr(0, 41));
    EXPECT_EQ(screen.substr(screen.find('\n') + 1, std::string(expected).size() - std::string(expected).find('\n') - 1),
              std::string(expected).substr(std::string(expected).find('\n') + 1));
    for (int r = 8; r <= 20; ++r) EXPECT_EQ(b.row(r), "║" + std::string(78, ' ') + "║") << r;
    EXPECT_EQ(b.row(21), "╟" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "╢");
    EXPECT_EQ(b.row(22), "║      510      250  48%                  5 files                              ║");
    EXPECT_EQ(b.row(24), "1Help   2       3View   4       5Unpack 6       7       8Delete 9       10Quit  ");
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
    for (int c : {1, 9, 17, 74, 79}) EXPECT_EQ(b.console.at(24, c).attr, 0x30) << c;
    EXPECT_EQ(b.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(b.console.cursor_x(), 75);
    EXPECT_EQ(b.console.cursor_y(), 25);
    b.key(End);
    EXPECT_EQ(b.bar_row(), 4);
    EXPECT_EQ(b.abm->top, 0);
}

TEST(BrowserScreen, ThirtyEntriesScrollByOneAndByTwelve) {
    Browser b(30);
    EXPECT_EQ(b.list_row(17), entry_line(17));
    for (int i = 0; i < 17; ++i) b.key(Down);
    EXPECT_EQ(b.bar_row(), 17);
    b.key(Down);
    EXPECT_EQ(b.abm->top, 1);
    EXPECT_EQ(b.list_row(16), entry_line(17));
    EXPECT_EQ(b.list_row(17), entry_line(18));
    EXPECT_EQ(b.list_row(0), entry_line(1));
    EXPECT_EQ(b.bar_row(), 17);

    Browser c(30);
    c.key(End);
    EXPECT_EQ(c.abm->top, 12);
    EXPECT_EQ(c.abm->bottom, 29);
    for (int r = 5; r <= 17; ++r) EXPECT_EQ(c.list_row(r), entry_line(r + 12)) << r;
    EXPECT_EQ(c.list_row(0), entry_line(12));
    EXPECT_EQ(c.bar_row(), 17);
    c.key(Up);
    EXPECT_EQ(c.bar_row(), 16);
    c.key(PgUp);
    EXPECT_EQ(c.abm->top, 0);
    EXPECT_EQ(c.list_row(0), entry_line(0));
    EXPECT_EQ(c.list_row(17), entry_line(17));
    EXPECT_EQ(c.bar_row(), 0);
}

TEST(BrowserScreen, HundredEntriesEndAndHome) {
    Browser b(100);
    b.key(PgDn);
    EXPECT_EQ(b.abm->top, 82);
    for (int r = 0; r < 18; ++r) EXPECT_EQ(b.list_row(r), entry_line(82 + r)) << r;
    EXPECT_EQ(b.bar_row(), 17);
    b.key(Down);  // the last entry: nothing changes
    EXPECT_EQ(b.abm->current, 99);
    b.key(Home);
    EXPECT_EQ(b.abm->top, 0);
    for (int r = 0; r < 18; ++r) EXPECT_EQ(b.list_row(r), entry_line(r)) << r;
    EXPECT_EQ(b.bar_row(), 0);
    b.key(Up);
    EXPECT_EQ(b.abm->current, 0);
}

TEST(BrowserScreen, LongEntryLineRunsIntoTheNextRow) {
    Bytes zip;
    std::string long_name = std::string(60, 'n');  // a line of 101 characters
    zip.add(zip_local({"a", 1, 1, 0, 0})).add(zip_local({"b", 1, 1, 0, 0})).add(zip_local({"c", 1, 1, 0, 0}));
    zip.add(zip_local({long_name, 1, 1, 0, 0})).add(zip_local({"short", 1, 1, 0, 0})).add(zip_central_start());
    Browser b(zip, "", "true");
    std::string line(b.abm->items.line(3));
    ASSERT_EQ(line.size(), 101u);
    EXPECT_EQ(b.raw_row(6).substr(1), line.substr(0, 79));  // covers the side bar
    EXPECT_EQ(b.raw_row(7)[0], line[79]);                  // one character left in column 1
    EXPECT_EQ(b.raw_row(7).substr(1, 46), std::string(b.abm->items.line(4)));
}

TEST(BrowserScreen, EmptyListShowsTheFrameAndOnlyQuitWorks) {
    Browser b(0, "archiver z\nextension zip\nos2 extract touch %a %f\nos2 delete touch %a %f\nend\n");
    EXPECT_EQ(b.row(22), "║        0        0   0%                  0 file                               ║");
    EXPECT_EQ(b.row(2).substr(3, 9), " Original");
    EXPECT_EQ(b.bar_row(), -1);
    for (uint8_t k : {Down, End, Up, Home, PgDn, F3, F4, F5, F8}) b.frontend.press(k);
    b.frontend.type('e');
    b.frontend.type(13);
    b.frontend.press(F10);
    EXPECT_EQ(b.run(), 1);
    EXPECT_EQ(b.abm->current, 0);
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
        return b.abm->current;
    };
    EXPECT_EQ(type('a'), 2);
    EXPECT_EQ(type('A'), 4);
    EXPECT_EQ(type('a'), 0);  // round to the first
    EXPECT_EQ(type('b'), 1);
    EXPECT_EQ(type('z'), 1);
    EXPECT_EQ(b.bar_row(), 1);
}

TEST(BrowserKeys, TheKeyTable) {
    Browser b(3);
    struct Case {
        bool extended;
        uint8_t code;
        BrowserCommand command;
    } cases[] = {
        {false, 13, BrowserCommand::View},   {false, 32, BrowserCommand::View},   {true, F3, BrowserCommand::View},
        {true, F4, BrowserCommand::Unpack},  {true, F5, BrowserCommand::Unpack},  {true, F8, BrowserCommand::Delete},
        {false, 27, BrowserCommand::Quit},   {true, F10, BrowserCommand::Quit},   {true, 59, BrowserCommand::None},
        {true, 82, BrowserCommand::None},    {false, 'q', BrowserCommand::None},
    };
    for (const Case& c : cases) {
        if (c.extended)
            b.frontend.press(c.code);
        else
            b.frontend.type(c.code);
        EXPECT_EQ(b.abm->read_command(), c.command) << int(c.code);
    }
    EXPECT_EQ(b.abm->read_command(), BrowserCommand::Quit);  // the keyboard is gone
}

namespace {
// A tool that logs its arguments, and with `show` the content of each file it is given.
std::string recorder(const TempDir& dir, const std::string& name, const std::string& log, bool show = false) {
    std::string path = dir.file(name);
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + log + "\n";
    if (show) script += "for a in \"$@\"; do [ -f \"$a\" ] && cat \"$a\" >> " + log + "; done\n";
    dir.write(name, script + "exit 0\n", true);
    return path;
}
}  // namespace

TEST(BrowserCommands, ViewExtractsIntoTheViewDirectoryShowsAndRemoves) {
    TempDir tools;
    std::string log = tools.file("log");
    std::string extract = tools.file("extract");
    tools.write("extract", "#!/bin/sh\nprintf 'content of %s\\n' \"$2\" > \"$(basename \"$2\")\"\npwd >> " + log + "\n",
                true);
    std::string viewer = recorder(tools, "viewer", log, true);
    Browser b(3, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", viewer);
    b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F10);
    EXPECT_EQ(b.run(), 1);
    // The archiver runs in a fresh folder of the view directory, which is
    // gone afterwards.
    std::string log_text = tools.read("log");
    std::string folder = log_text.substr(0, log_text.find('\n'));
    EXPECT_EQ(folder.substr(0, folder.size() - 6), b.dir.file("view") + "/vm-");
    EXPECT_EQ(log_text, folder + "\n" + folder + "/entry01.txt\ncontent of entry01.txt\n");
    EXPECT_TRUE(b.dir.list() == (std::vector<std::string>{"archivers.def", "test.zip", "view", "vm.cfg"}));
    EXPECT_EQ(b.abm->current, 0);
    EXPECT_EQ(b.shown_bar_row(), 0);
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
    EXPECT_EQ(tools.read("log"), "");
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
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    b.frontend.press(F4);
    b.frontend.press(Down);
    b.frontend.press(F5);
    b.run();
    ASSERT_EQ(chdir(start.c_str()), 0);
    std::string archive = b.dir.file("test.zip");
    EXPECT_EQ(tools.read("log"), archive + "\nwide.txt\n" + archive + "\nsecond\n");
}

TEST(BrowserCommands, DeleteReloadsTheListAndPutsTheBarOnTheFirstEntry) {
    TempDir tools;
    // Drops the only entry by rewriting the archive without it.
    tools.write("delete",
                "#!/bin/sh\n"
                "printf 'PK\\001\\002' > \"$1\"\n",
                true);
    Browser b(1, "archiver t\nextension zip\nos2 delete " + tools.file("delete") + " %a %f\nend\n");
    b.frontend.press(F8);
    b.run();
    EXPECT_EQ(b.abm->items.size(), 0u);
    EXPECT_EQ(b.shown_bar_row(), -1);
}

TEST(BrowserCommands, ViewDirectoryUnderHomeIsCreatedPrivate) {
    TempDir tools, home;
    std::string log = tools.file("log");
    std::string extract = recorder(tools, "extract", log);
    Browser b(1, "archiver t\nextension zip\nos2 extract " + extract + " %a %f\nend\n", "true");
    b.dir.write("vm.cfg", b.dir.file("archivers.def") + "\n~/.cache/vm/view\ntrue\n");
    ProgramConfig::load(b.dir.file("vm").c_str());
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path.c_str(), 1);
    b.frontend.type(13);
    b.run();
    setenv("HOME", saved_home.c_str(), 1);
    struct stat st {};
    ASSERT_EQ(stat(home.file(".cache/vm/view").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(tools.read("log"), b.dir.file("test.zip") + "\nentry00.txt\n");
}

TEST(BrowserCommands, AddBackslashAddsOneSeparatorOnly) {
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"", ""}}) {
        std::string path = in;
        EXPECT_EQ(ABM::add_backslash(path), out);
    }
}
