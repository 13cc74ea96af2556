// Archives inside archives, opened with View and left with Esc, F10 or
// Backspace, and archives behind a stub: made by the real zip, jlha and arj,
// browsed with the shipped definitions; the screen is looked at whenever a
// key is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "archive/arc_browser.h"
#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/process.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {
using namespace key;

// Keeps the screen as it stood each time a key was read.
struct RecordingFrontend : MemoryFrontend {
    std::vector<std::string> screens;
    std::vector<int> bars;  // the list row of the bar, -1 for none
    bool read_key(KeyStroke& key) override {
        screens.push_back(screen_text());
        int bar = -1;
        for (int r = 0; r < 18 && !shown.empty(); ++r)
            if (shown[static_cast<size_t>((r + 3) * last.columns + 1)].attr == 0x30) bar = r;
        bars.push_back(bar);
        return MemoryFrontend::read_key(key);
    }
    std::string title(size_t k) const { return screens.at(k).substr(0, screens.at(k).find('\n')); }
    std::string bottom(size_t k) const {
        std::string s = screens.at(k);
        s.pop_back();
        return s.substr(s.rfind('\n') + 1);
    }
};

struct Nest {
    TempDir dir, cwd, staging;
    RecordingFrontend frontend;
    Console console{frontend};
    std::string viewed = dir.file("viewed");
    std::string outer = dir.file("outer.zip");

    explicit Nest(const std::string& definitions = std::string(VM_SOURCE_DIR) + "/archivers.def") {
        // jlha and arj may run past the wait before the progress line, which
        // would take the keys queued for the list.
        frontend.keys_only_when_read = true;
        dir.write("viewer", "#!/bin/sh\ncat \"$1\" >> '" + viewed + "'\n", true);
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", definitions + "\n" + dir.file("view") + "\n" + dir.file("viewer") + "\n");
    }
    // Makes `archive` in the staging folder from the files named, written
    // there first unless they are there already.
    void make(const std::vector<std::string>& tool, const std::string& archive, const std::vector<std::string>& files) {
        std::vector<std::string> argv = tool;
        argv.push_back(archive);
        for (const std::string& f : files) {
            if (access(staging.file(f).c_str(), F_OK) != 0) staging.write(f, "the text of " + f + "\n");
            argv.push_back(f);
        }
        run_process(argv, staging.path);
    }
    void type(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys) k == Enter || k == Esc || k == Backspace ? frontend.type(k) : frontend.press(k);
    }
    std::unique_ptr<ABM> run() {
        return run_browser_in(console, dir.file("vm"), outer, cwd.path);
    }
    std::string view_folder() const {
        std::vector<std::string> left = dir.list();
        std::string held;
        for (const std::string& f : left)
            if (f.rfind("view/", 0) == 0) held += f + " ";
        return held;
    }
};

const std::string sep = " \u203A ";

std::string fixture(const std::string& name) { return std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/" + name; }
}  // namespace

TEST(Nested, AZipHoldingAnLzhHoldingAnArjIsOpenedAndLeftAtEachLevel) {
    Nest n;
    n.make({"/usr/bin/arj", "a", "-y"}, "inner.arj", {"deep.txt", "deeper.txt"});
    n.make({"/usr/bin/jlha", "aq"}, "middle.lzh", {"first.txt", "inner.arj"});
    n.make({"/usr/bin/zip", "-q"}, n.outer, {"readme.txt", "middle.lzh"});
    // The screen before each key, by the key's place.
    n.type({Down, Enter,     // 0, 1: open middle.lzh
            Down, Enter,     // 2, 3: open inner.arj
            Down, Enter,     // 4, 5: view deeper.txt
            F4,              // 6: unpack deeper.txt: the bar stays where it was
            F8,              // 7: delete is refused
            Esc,             // 8: back to middle.lzh
            Backspace,       // 9: back to the outer zip
            Backspace,       // 10: nothing at the outermost
            Enter, F10,      // 11, 12: middle.lzh again, left with F10
            Esc});           // 13: Esc quits
    std::unique_ptr<ABM> abm = n.run();
    const RecordingFrontend& f = n.frontend;
    ASSERT_EQ(f.screens.size(), 14u);
    // A path too long for the title loses its start.
    EXPECT_NE(f.title(0).find("ZIP: "), std::string::npos) << f.screens[0];
    EXPECT_NE(f.title(2).find("LZH: "), std::string::npos) << f.screens[2];
    EXPECT_TRUE(f.title(2).ends_with("/outer.zip" + sep + "middle.lzh ")) << f.title(2);
    EXPECT_NE(f.title(4).find("ARJ: "), std::string::npos) << f.screens[4];
    EXPECT_TRUE(f.title(4).ends_with("outer.zip" + sep + "middle.lzh" + sep + "inner.arj ")) << f.title(4);
    EXPECT_NE(f.screens[4].find("deeper.txt"), std::string::npos);
    EXPECT_EQ(contents(n.viewed), "the text of deeper.txt\n");
    EXPECT_EQ(n.cwd.list(), std::vector<std::string>{"deeper.txt"});
    EXPECT_NE(f.bottom(8).find(" Delete `deeper.txt`: not offered inside a nested archive; nothing was changed "),
              std::string::npos)
        << f.screens[8];
    // Each list comes back as it was left, the bar where it was.
    EXPECT_EQ(f.screens[9], f.screens[3]);
    EXPECT_EQ(f.bars[9], 1);
    EXPECT_EQ(f.screens[10], f.screens[1]);
    EXPECT_EQ(f.screens[11], f.screens[1]);
    EXPECT_EQ(f.bars[11], 1);
    EXPECT_EQ(f.screens[12], f.screens[2]);
    EXPECT_EQ(f.screens[13], f.screens[1]);
    EXPECT_EQ(abm->selection.current, 1);
    // Every inner file went with its list.
    EXPECT_EQ(n.view_folder(), "");
}

// An extract that always gives the archive itself: each entry is the
// archive again, as in an archive crafted to hold itself.
TEST(Nested, AnArchiveThatHoldsItselfEndsAtTheDepthLimit) {
    TempDir defs;
    defs.write("archivers.def", "archiver self\nextension zip\nos2 extract cp %a %f\nend\n");
    Nest n(defs.file("archivers.def"));
    n.make({"/usr/bin/zip", "-q"}, n.outer, {"self.zip"});
    for (int k = 0; k < 9; ++k) n.type({Enter});
    n.type({Down});  // the message is read
    for (int k = 0; k < 8; ++k) n.type({Esc});
    n.type({F10});
    std::unique_ptr<ABM> abm = n.run();
    ASSERT_EQ(n.frontend.screens.size(), 19u);
    EXPECT_NE(n.frontend.title(8).find(sep + "self.zip" + sep), std::string::npos);
    EXPECT_NE(n.frontend.bottom(9).find("View `self.zip`: archives are opened 8 deep at most; this one is not opened"),
              std::string::npos)
        << n.frontend.screens[9];
    EXPECT_EQ(n.frontend.title(18), n.frontend.title(0));
    EXPECT_EQ(contents(n.viewed), "");
    EXPECT_EQ(n.view_folder(), "");
}

TEST(Nested, AFileThatIsNoArchiveGoesToTheViewerAndADamagedArchiveListsWhatItCan) {
    Nest n;
    n.make({"/usr/bin/jlha", "aq"}, "whole.lzh", {"one.txt", "two.txt", "three.txt"});
    std::string whole = n.staging.read("whole.lzh");
    // Cut inside the second entry's header.
    size_t second = whole.find("-lh", 10) - 2;
    n.staging.write("cut.lzh", whole.substr(0, second + 12));
    n.staging.write("plain.lzh", "no archive, though its name says so\n");
    n.make({"/usr/bin/zip", "-q"}, n.outer, {"cut.lzh", "plain.lzh"});
    n.type({Enter, F10, Down, Enter, F10});
    n.run();
    ASSERT_EQ(n.frontend.screens.size(), 5u);
    EXPECT_NE(n.frontend.title(1).find("LZH: "), std::string::npos);
    EXPECT_NE(n.frontend.screens[1].find("one.txt"), std::string::npos);
    EXPECT_EQ(n.frontend.screens[1].find("two.txt"), std::string::npos);
    EXPECT_EQ(contents(n.viewed), "no archive, though its name says so\n");
    EXPECT_EQ(n.view_folder(), "");
}

// An ISO image holding a zip and a 7z holding an lzh: View opens the inner
// archive through 7zz, and its files view as in any other; an encrypted 7z
// entry and a rar link carry their marks before the name.
namespace {
// Some screen's title names the kind and ends with the path.
bool some_title(const RecordingFrontend& f, const std::string& kind, const std::string& path_end) {
    for (size_t k = 0; k < f.screens.size(); ++k)
        if (f.title(k).find(kind) != std::string::npos && f.title(k).ends_with(path_end)) return true;
    return false;
}
}  // namespace

TEST(Nested, AnIsoHoldingAZipAndA7zHoldingAnLzhOpenInTheBrowser) {
    const std::string fixtures = std::string(VM_SOURCE_DIR) + "/tests/fixtures/";
    {
        Nest n;
        n.outer = n.dir.file("nested.iso");
        n.dir.write("nested.iso", contents(fixtures + "modern/nested.iso"));
        n.type({Enter, Enter, Esc, Esc});
        n.run();
        // 7zz may take long enough on a busy machine for a key to be read
        // while it runs: the inner list is looked for among the screens.
        ASSERT_GE(n.frontend.screens.size(), 2u);
        EXPECT_NE(n.frontend.title(0).find("ISO: "), std::string::npos) << n.frontend.screens[0];
        EXPECT_TRUE(some_title(n.frontend, "ZIP: ", "nested.iso" + sep + "inner.zip "));
        EXPECT_NE(contents(n.viewed).find("line 1 of the readme"), std::string::npos);
        EXPECT_EQ(n.view_folder(), "");
    }
    {
        Nest n;
        n.make({"/usr/bin/jlha", "aq"}, "inner.lzh", {"deep.txt"});
        n.outer = n.dir.file("outer.7z");
        n.make({"/usr/bin/7zz", "a", "-bso0", "-bsp0"}, n.outer, {"inner.lzh"});
        n.type({Enter, Enter, Esc, Esc});
        n.run();
        EXPECT_TRUE(some_title(n.frontend, "LZH: ", "outer.7z" + sep + "inner.lzh "));
        EXPECT_EQ(contents(n.viewed), "the text of deep.txt\n");
    }
    for (auto [archive, name, mark] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"modern/encrypted-data.7z", "docs/numbers.txt", "#"}, {"rar/rar5-unix-symlinks.rar", "symlink.txt", "@"}}) {
        Nest n;
        n.outer = fixtures + archive;
        n.type({F1, PgDn, Esc, Esc});  // the help, over its pages, says what the marks are
        n.run();
        ASSERT_EQ(n.frontend.screens.size(), 4u);
        EXPECT_NE(n.frontend.screens[0].find(mark + " " + name), std::string::npos) << n.frontend.screens[0];
        EXPECT_NE((n.frontend.screens[1] + n.frontend.screens[2]).find("# / @ before a name"), std::string::npos)
            << n.frontend.screens[1] << n.frontend.screens[2];
    }
}

// The commands on an archive behind a stub, as far as its archiver reads it:
// jlha reads an lzh behind a DOS program; arj wants an extension on the
// archive's name, which Debian's own self-extractor lacks, and says so.
TEST(SelfExtracting, ViewRunsAsTheArchiverAllows) {
    struct Case {
        std::vector<std::string> make;
        std::string archive;
        bool behind_dos_stub;
        std::string viewed;
        std::string message;
    } cases[] = {
        {{"/usr/bin/jlha", "aq"}, "made.lzh", true, "the text of a.txt\n", ""},
        {{"/usr/bin/arj", "a", "-y", "-je"}, "own", false, "",
         "View `a.txt`: arj ended with status 6 (Found     1 error(s)!)"},
    };
    for (const Case& c : cases) {
        Nest n;
        n.make(c.make, c.archive, {"a.txt"});
        std::string made = n.staging.read(c.archive);
        n.outer = n.dir.file("sfx");
        n.dir.write("sfx", c.behind_dos_stub ? "MZ" + std::string(3000, 'x') + made : made);
        n.type({Enter, F10});
        std::unique_ptr<ABM> abm = n.run();
        EXPECT_NE(n.frontend.title(0).find(", SELF-EXTRACTING: "), std::string::npos) << c.archive;
        EXPECT_EQ(contents(n.viewed), c.viewed) << c.archive;
        EXPECT_EQ(abm->message, c.message) << c.archive;
    }
}

TEST(Nested, AddIsRefusedInsideAndTestRunsThere) {
    Nest n;
    n.make({"/usr/bin/zip", "-q"}, "inner.zip", {"first.txt"});
    n.make({"/usr/bin/zip", "-q"}, n.outer, {"inner.zip"});
    n.cwd.write("new.txt", "new\n");
    std::string before = read_whole_file(n.outer);
    n.type({Enter,    // 0: open inner.zip
            ShiftF1,  // 1: refused
            ShiftF3,  // 2: the test's screen
            Esc,      // 3: its message on the inner list
            Esc, Esc});
    n.run();
    const RecordingFrontend& f = n.frontend;
    ASSERT_EQ(f.screens.size(), 6u);
    EXPECT_NE(f.bottom(2).find(" Add: not offered inside a nested archive; nothing was changed "), std::string::npos)
        << f.bottom(2);
    EXPECT_NE(f.screens[3].find("no errors"), std::string::npos) << f.screens[3];
    EXPECT_NE(f.bottom(4).find("Test: no errors"), std::string::npos) << f.bottom(4);
    EXPECT_EQ(read_whole_file(n.outer), before);
}

// A .deb is an ar of three members; Enter opens its data.tar.xz as a tar.xz.
TEST(Nested, ADebOpensItsDataTarAndACompressedTarRefusesDeleteInWords) {
    Nest n;
    n.outer = n.dir.file("fixture.deb");
    copy_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/fixture.deb", n.outer);
    n.type({Down, Down, Enter,  // 0, 1, 2: open data.tar.xz
            Esc,                // 3: back to the .deb
            Esc});              // 4: quit
    n.run();
    const RecordingFrontend& f = n.frontend;
    ASSERT_EQ(f.screens.size(), 5u);
    EXPECT_NE(f.title(0).find("AR: "), std::string::npos) << f.screens[0];
    for (const char* member : {"debian-binary", "control.tar.xz", "data.tar.xz"})
        EXPECT_NE(f.screens[0].find(member), std::string::npos) << member;
    EXPECT_NE(f.title(3).find("TAR.XZ: "), std::string::npos) << f.screens[3];
    EXPECT_TRUE(f.title(3).ends_with("fixture.deb" + sep + "data.tar.xz ")) << f.title(3);
    EXPECT_NE(f.screens[3].find("./usr/share/doc/vm-fixture/README"), std::string::npos) << f.screens[3];
    // No packed size of its own: "-" in the packed and ratio columns.
    EXPECT_NE(f.screens[3].find("       18        -   -   06-05-24"), std::string::npos) << f.screens[3];

    Nest t;
    t.outer = t.dir.file("gnu.tar.gz");
    copy_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/gnu.tar.gz", t.outer);
    t.type({F8, Esc});
    t.run();
    ASSERT_EQ(t.frontend.screens.size(), 2u);
    // The message takes the two rows below the frame.
    const std::string& shown = t.frontend.screens[1];
    EXPECT_NE(shown.find("Delete is not offered for tar.gz archives: no archiver"), std::string::npos) << shown;
    EXPECT_NE(shown.find("removes an entry from a compressed stream; nothing was changed"), std::string::npos) << shown;
    EXPECT_EQ(read_whole_file(t.outer), read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/gnu.tar.gz"));
}

// The shipped templates on the stream kinds: a compressed cpio (which GNU
// cpio cannot read itself) through bsdcat, a hard link whose target is not
// asked for, an entry the damage cuts.
TEST(StreamCommands, ACompressedCpioAndAHardLinkAreViewedAndUnpackedWithTheShippedTemplates) {
    std::string readme;
    for (int i = 0; i < 20; ++i) readme += "Hello from the stream fixtures.\n";
    struct Case {
        std::string archive, title;
        std::vector<uint8_t> keys;  // from the first entry
        std::string viewed;
        std::vector<std::string> unpacked;
        std::string message;
    } cases[] = {
        // GNU cpio writes readme.txt, which has a hard link in the tree, last.
        {"initramfs.cpio.gz", "CPIO, GZIP: ", {End, Enter}, readme, {}, ""},
        {"payload.cpio.zst", "CPIO, ZSTD: ", {Down, F4}, "", {"numbers.txt"},
         "Unpacked `sub/numbers.txt` as numbers.txt (1,092 bytes)"},
        {"links.tar", "TAR: ", {Down, Enter}, "the target's text\n", {}, ""},
        // The target comes out too, but only the link lands.
        {"links.tar", "TAR: ", {Down, F4}, "", {"link.txt"}, "Unpacked `link.txt` as link.txt (18 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        Nest n;
        n.outer = n.dir.file(c.archive);
        copy_file(fixture(c.archive), n.outer);
        for (uint8_t k : c.keys) n.type({k});
        n.type({Esc});
        auto abm = n.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_NE(n.frontend.title(0).find(c.title), std::string::npos) << n.frontend.title(0);
        EXPECT_EQ(contents(n.viewed), c.viewed);
        EXPECT_EQ(n.cwd.list(), c.unpacked);
        if (c.archive == "links.tar" && !c.unpacked.empty()) {
            EXPECT_EQ(contents(n.cwd.file("link.txt")), "the target's text\n");
        }
    }
}

TEST(StreamCommands, ViewAndUnpackOfTheEntryTheDamageCutsSayItIsCut) {
    std::string archive = fixture("cut.tar.gz");
    ArcBrowser listed(archive.c_str());
    std::string line;
    while (listed.next(line)) {
    }
    std::string said = "the entry is cut, damaged at byte " + std::to_string(listed.damaged_at);
    for (uint8_t key : {Enter, F4}) {
        Nest n;
        n.outer = n.dir.file("cut.tar.gz");
        copy_file(archive, n.outer);
        n.type({End, key, Esc});
        auto abm = n.run();
        EXPECT_NE(abm->message.find(said), std::string::npos) << abm->message;
        // The entry before it is whole.
        Nest whole;
        whole.outer = whole.dir.file("cut.tar.gz");
        copy_file(archive, whole.outer);
        whole.type({End, Up, key, Esc});
        EXPECT_EQ(whole.run()->message.find("the entry is cut"), std::string::npos);
    }
}
