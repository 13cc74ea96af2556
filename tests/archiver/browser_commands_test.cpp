// View, Unpack and Delete through the browser with the shipped definitions
// and the real zip and unzip: what the viewer is handed, and the message
// that a command leaves when it could not do what was asked.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/process.h"
#include "support/real_archives.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {
using namespace key;

// Keeps the key bar's row as it stood at each key read.
struct RecordingFrontend : MemoryFrontend {
    // One row for each key asked for. bars[0] is the screen before the first key is taken and
    // bars[1] the screen that the first key led to, which is where a test finds the question or
    // progress line its first key opened.
    std::vector<std::string> bars;
    bool read_key(KeyStroke& key) override {
        // The row is saved before the base class takes the key, so it shows what a user would see
        // while choosing that key. Row 24 is the last of 25, counted from 0.
        bars.push_back(row_text(24));
        return MemoryFrontend::read_key(key);
    }
};

// A session with its own archive, configuration, viewer and working directory. The order of the
// members matters: `console` takes `frontend`, and `archive` and `viewed` are paths built from
// `dir`, so those must be constructed first. Keys are queued on `frontend` before run() is called.
struct Browser {
    TempDir dir, cwd;
    RecordingFrontend frontend;
    Console console{frontend};
    std::string archive = dir.file("test.zip");
    std::string viewed = dir.file("viewed");

    // A zip made by zip of the names, in this order; the viewer appends what
    // it is shown to a file.
    explicit Browser(const std::vector<std::string>& names, const std::string& definitions = "") {
        TempDir staging;
        // Each name is zipped by a run of its own, which fixes the order of the entries and so
        // their rows. The folder `one` holds a single file, so a name such as "*.txt" can match
        // nothing else on the disk. With no names no archive is made, and the test has to make
        // one.
        for (const std::string& n : names) {
            TempDir one;
            one.write(n, "the bytes of " + n + "\n");
            run_process({"/usr/bin/zip", "-q", archive, "--", n}, one.path);
        }
        // The script appends, so several views in one session add up in the order they happened.
        // If the viewer is never started the file does not exist.
        dir.write("viewer", "#!/bin/sh\ncat \"$1\" >> '" + viewed + "'\n", true);
        // An empty string picks the shipped definitions; other text is written to a file in `dir`
        // and used instead.
        std::string def = definitions.empty() ? std::string(VM_SOURCE_DIR) + "/archivers.def" : dir.file("archivers.def");
        if (!definitions.empty()) dir.write("archivers.def", definitions);
        mkdir(dir.file("view").c_str(), 0700);
        // The first three lines are read by position: the definitions, the view directory, the
        // viewer. Settings such as view_limit come after them.
        dir.write("vm.cfg", def + "\n" + dir.file("view") + "\n" + dir.file("viewer") + "\n");
    }
    // Runs the queued keys from the current directory `cwd`; gives the browser
    // as it was left.
    std::unique_ptr<ABM> run(std::chrono::milliseconds progress_delay = progress_never) {
        // With the default delay no progress line appears, so the recorded bars do not depend on
        // how fast the archiver is.
        return run_browser_in(console, dir.file("vm"), archive, cwd.path, progress_delay);
    }
};

}  // namespace

TEST(BrowserCommands, TheViewerIsHandedTheSelectedEntrysOwnBytes) {
    // unzip would extract a.txt and b.txt as well for "*.txt" as a pattern.
    Browser b({"a.txt", "*.txt", "b.txt", "[ab].txt"});
    // The rows follow the order of the names: a.txt 0, *.txt 1, b.txt 2, [ab].txt 3. The first
    // Enter views row 1. Of the next three Downs two reach row 3, and the third finds no further
    // row, so the bar stays on the last.
    b.frontend.press(Down);
    b.frontend.type(13);
    for (int k = 0; k < 3; ++k) b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    // Comparing the whole file also shows that the viewer was started exactly twice and was handed
    // no bytes of a.txt or b.txt.
    EXPECT_EQ(contents(b.viewed), "the bytes of *.txt\nthe bytes of [ab].txt\n");
    EXPECT_EQ(abm->message, "");
    EXPECT_TRUE(b.cwd.list().empty());
}

TEST(BrowserCommands, AMessageSaysWhatACommandCouldNotDo) {
    // An extract that leaves nothing and a delete that removes whatever "?.txt"
    // matches as well.
    struct Case {
        std::vector<uint8_t> keys;  // 13 for Enter, else a scan code
        std::string message;
    } cases[] = {
        {{13}, "View `a.txt`: no file `a.txt` was extracted"},
        {{F4}, "Unpack `a.txt`: no file `a.txt` was extracted; nothing was unpacked"},
        {{F8}, "Delete `a.txt`: the archiver would have removed 3 entries; nothing was changed"},
        {{Down, F8}, "Delete `*.txt`: the archiver would have removed 4 entries; nothing was changed"},
    };
    for (const Case& c : cases) {
        // `true` ends with success but extracts nothing, so the status alone cannot reveal the
        // failure. The delete adds the pattern ?.txt, which fits a.txt, *.txt and ?.txt: three
        // entries for a.txt. For *.txt the name is itself a pattern that also fits long.txt, which
        // makes four.
        Browser b({"a.txt", "*.txt", "?.txt", "long.txt"}, "archiver t\nextension zip\nos2 extract true %a %f\n"
                                                           "os2 delete zip -q -d %a -- %f '?.txt'\nend\n");
        std::string before = read_whole_file(b.archive);
        // Enter is a character and the other keys in the table are scan codes, so they are queued
        // by different calls.
        for (uint8_t k : c.keys) k == 13 ? b.frontend.type(13) : b.frontend.press(k);
        // A delete asks first; without the y the session would end in the question and never reach
        // the archiver.
        if (c.keys.back() == F8) b.frontend.type('y');
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        // The delete that matched too much must leave the archive the same byte for byte, not
        // merely with the same entries.
        EXPECT_EQ(read_whole_file(b.archive), before);
        EXPECT_EQ(contents(b.viewed), "");
        EXPECT_TRUE(b.cwd.list().empty());
    }
}

// Enter on a folder's own entry in the flat list opens the folder view there.
TEST(BrowserCommands, EnterOnAFolderEntryOpensTheFolderViewThere) {
    Browser b({});
    TempDir staging;
    mkdir(staging.file("sub").c_str(), 0755);
    staging.write("sub/a.txt", "a\n");
    // Naming "sub" ahead of its file, without -r, stores an entry for the folder itself. It
    // becomes row 0, where the bar starts, so Enter needs no moves before it.
    run_process({"/usr/bin/zip", "-q", b.archive, "sub", "sub/a.txt"}, staging.path);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "");
    EXPECT_EQ(contents(b.viewed), "");
    ASSERT_TRUE(abm->folder_view.is_open());
    EXPECT_EQ(abm->folders.path(abm->folder_view.folder()), "sub");
    EXPECT_EQ(abm->current, 0);
    // Nor for a name that is a folder's own: "." and "..", as Python writes them.
    for (const char* name : {".", "sub/.."}) {
        // Python writes the entry under exactly the name given. The last part of "sub/.." is "..",
        // which names a folder and not a file, so there is nothing to hand to the viewer.
        Browser d({});
        ProcessResult r = run_process({"/usr/bin/python3", "-c",
                                       "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr(sys.argv[2], 'x')\n",
                                       d.archive, name});
        ASSERT_EQ(r.status, 0) << r.err;
        d.frontend.type(13);
        d.frontend.press(F10);
        EXPECT_EQ(d.run()->message, std::string("View `") + name + "`: the entry has no file name to show; nothing was run");
    }
}

TEST(BrowserCommands, AViewerThatFailsLeavesAMessage) {
    Browser b({"a.txt"});
    // Replaces the script the constructor wrote; the configuration holds its path, so it needs no
    // change. The status 3 has to come back in the message.
    b.dir.write("viewer", "#!/bin/sh\nexit 3\n", true);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "View `a.txt`: the viewer ended with status 3");
}

TEST(BrowserCommands, DeleteAndUnpackReachANameThatLooksLikeAnOption) {
    Browser b({"a.txt", "-n.txt"});
    // Row 1 is -n.txt. Once it is deleted one entry is left, so the bar stands on a.txt and F4
    // needs no key to move there.
    b.frontend.press(Down);
    b.frontend.press(F8);  // -n.txt
    b.frontend.type('y');
    b.frontend.press(F4);  // a.txt
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Unpacked `a.txt` as a.txt (19 bytes)");
    EXPECT_EQ(abm->items.size(), 1u);
    EXPECT_EQ(b.cwd.list(), std::vector<std::string>{"a.txt"});
    // The whole directory is listed, so a temporary copy of the archive left behind by the delete
    // would show. "viewed" is absent because nothing was viewed.
    EXPECT_EQ(b.dir.list(), (std::vector<std::string>{"test.zip", "view", "viewer", "vm.cfg"}));
}

TEST(BrowserCommands, ACommandTheDefinitionsLackIsSaidBesideTheTones) {
    // The definition has an extract line and no delete line, so the extension is known and just
    // this one command is lacking. The message must name that command and say that the archive is
    // as it was.
    Browser b({"a.txt"}, "archiver t\nextension zip\nos2 extract unzip -o -j -qq %a %p\nend\n");
    b.frontend.press(F8);
    b.frontend.type('y');
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Delete `a.txt`: no delete command is defined for zip archives; nothing was changed");
}

TEST(BrowserCommands, UnpackAsksBeforeItReplacesAFileOfTheUsers) {
    const std::string mine = "the user's own a.txt", theirs = "the bytes of a.txt\n";
    // `files` is the whole expected content of the working directory, so a file too many fails as
    // surely as wrong bytes. An answer counts in either case, as r and K show. The x ahead of K is
    // no answer and leaves the question open.
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;  // typed after F4; none leaves the question open
        std::map<std::string, std::string> files;
        std::string message;
    } cases[] = {
        {"replace", {'r'}, {{"a.txt", theirs}}, "Unpacked `a.txt` as a.txt (19 bytes)"},
        {"keep both", {'x', 'K'}, {{"a.txt", mine}, {"a.txt.1", "older"}, {"a.txt.2", theirs}},
         "Unpacked `a.txt` as a.txt.2 (19 bytes)"},
        {"cancel", {'c'}, {{"a.txt", mine}}, "Unpack `a.txt`: cancelled; nothing was unpacked"},
        {"Esc", {27}, {{"a.txt", mine}}, "Unpack `a.txt`: cancelled; nothing was unpacked"},
        {"no answer", {}, {{"a.txt", mine}}, "Unpack `a.txt`: cancelled; nothing was unpacked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Browser b({"a.txt"});
        b.cwd.write("a.txt", mine);
        // a.txt.1 is made beforehand just for the case that expects to find it. Keep both must
        // then pass over the taken number, leave "older" alone and use a.txt.2.
        if (c.files.count("a.txt.1")) b.cwd.write("a.txt.1", "older");
        b.frontend.press(F4);
        for (uint8_t k : c.answer) b.frontend.type(k);
        // With no answer there is no F10 either: the keys run out while the question is open, and
        // that must count as a cancel, not as leave to replace.
        if (!c.answer.empty()) b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        std::map<std::string, std::string> files;
        for (const std::string& n : b.cwd.list()) files[n] = read_whole_file(b.cwd.file(n));
        EXPECT_EQ(files, c.files);
        // Until it is answered, the question stands over the key bar.
        EXPECT_EQ(b.frontend.bars.at(1), " `a.txt` is here: R replace it, K keep both: new a.txt.1, C cancel" +
                                             std::string(14, ' '));
    }
}

TEST(BrowserCommands, UnpackNeverReplacesAFolderOrALinkOfThatName) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link);
        Browser b({"a.txt"});
        b.dir.write("elsewhere", "not to be touched");
        if (link)
            ASSERT_EQ(symlink(b.dir.file("elsewhere").c_str(), b.cwd.file("a.txt").c_str()), 0);
        else
            ASSERT_EQ(mkdir(b.cwd.file("a.txt").c_str(), 0755), 0);
        // No answer is queued because no question may come up here. Replacing is not offered for a
        // folder or a link, so F10 ends the session right after the refusal.
        b.frontend.press(F4);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, std::string("Unpack `a.txt`: `a.txt` was not unpacked: a ") +
                                    (link ? "link" : "folder") + " of that name is here; nothing was unpacked");
        // Reads the file the link points to: an unpack that wrote through the link would have
        // changed it. In the folder case the file has no link to it and simply stays.
        EXPECT_EQ(read_whole_file(b.dir.file("elsewhere")), "not to be touched");
        struct stat st {};
        // lstat looks at the name itself; stat would follow the link and report the regular file
        // behind it.
        ASSERT_EQ(lstat(b.cwd.file("a.txt").c_str(), &st), 0);
        EXPECT_TRUE(link ? S_ISLNK(st.st_mode) : S_ISDIR(st.st_mode));
    }
}

TEST(BrowserCommands, UnpackAllMakesAFolderNamedAfterTheArchive) {
    Browser b({});
    TempDir staging;
    mkdir(staging.file("sub").c_str(), 0755);
    staging.write("sub/a.txt", "a\n");
    staging.write("b.txt", "bb\n");
    run_process({"/usr/bin/zip", "-q", b.archive, "sub/", "sub/a.txt", "b.txt"}, staging.path);
    // The first F6 unpacks into test/, named after test.zip. The second finds that folder there
    // and takes test-2/ instead of mixing files into the first.
    b.frontend.press(F6);
    b.frontend.press(F6);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    // The message is that of the second unpack. It counts b.txt with 3 bytes and sub/a.txt with 2;
    // the entry sub/ is made as a folder but is not counted as a file.
    EXPECT_EQ(abm->message, "Unpacked 2 files into test-2/ (5 bytes)");
    EXPECT_EQ(b.cwd.list(), (std::vector<std::string>{"test", "test-2", "test-2/b.txt", "test-2/sub", "test-2/sub/a.txt",
                                                      "test/b.txt", "test/sub", "test/sub/a.txt"}));
    EXPECT_EQ(read_whole_file(b.cwd.file("test/sub/a.txt")), "a\n");
}

TEST(BrowserCommands, EscCancelsALongUnpackAllAndNothingIsLeft) {
    Browser b({"a.txt", "b.txt"});
    // The files are extracted before the long sleep, so they are already on the disk when Esc
    // comes. The test thus covers clearing them away and not only stopping early.
    b.dir.write("slow", "#!/bin/sh\nunzip -o -qq \"$@\"\nsleep 20\n", true);
    b.dir.write("archivers.def", "archiver t\nextension zip\nos2 extract " + b.dir.file("slow") + " %a %p\nend\n");
    // The script lies in `b.dir`, whose path is known only once `b` exists. The definitions are
    // therefore written after construction and the configuration is pointed at them.
    b.dir.write("vm.cfg", b.dir.file("archivers.def") + "\n" + b.dir.file("view") + "\n" + b.dir.file("viewer") + "\n");
    b.frontend.press(F6);
    b.frontend.type(27);
    auto began = std::chrono::steady_clock::now();
    std::unique_ptr<ABM> abm = b.run(std::chrono::milliseconds(500));
    // The script sleeps for 20 seconds, so a session that ends within 10 cannot have waited for
    // it: Esc has to end the command.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(abm->message, "Unpack of 2 entries: slow was cancelled; nothing was unpacked");
    EXPECT_TRUE(b.cwd.list().empty());
    // The progress line stood over the key bar when Esc was read.
    EXPECT_EQ(b.frontend.bars.at(1), " Unpack: 0 of 2  a.txt" + std::string(44, ' ') + "  Esc cancels ");
}

namespace {
// Lists the archive by its path instead of taking the rows from `abm`, so the tests see what was
// really stored.
std::vector<std::string> entries_of(const ABM& abm) { return names_listed(abm.arc_name.c_str()); }
}  // namespace

TEST(BrowserAdd, ShiftF1AddsTheNamesTypedAndPutsTheBarOnTheFirst) {
    Browser b({"a.txt", "b.txt"});
    b.cwd.write("new one.txt", "new\n");
    b.cwd.write("x.c", "x\n");
    b.frontend.press(ShiftF1);
    b.frontend.type_text("new");
    // The completion quotes the name because it holds a space. The pattern is typed straight after
    // it, so the completion must also leave a separator, or both would run together into one name.
    b.frontend.type('\t');  // completes to 'new one.txt'
    b.frontend.type_text("*.c");
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Added 2 files into the top");
    EXPECT_EQ(entries_of(*abm), (std::vector<std::string>{"a.txt", "b.txt", "new one.txt", "x.c"}));
    // a.txt and b.txt keep rows 0 and 1, so the first of the new entries is row 2.
    EXPECT_EQ(abm->current, 2);
}

// A definition without "folders stored" leaves empty folders out, and the
// message says so.
TEST(BrowserAdd, TheMessageCountsTheEmptyFoldersAddedOrLeftOut) {
    struct Case {
        std::string definitions;
        std::string message;
        std::vector<std::string> entries;
    } cases[] = {
        {"", "Added 1 file and 1 folder into the top", {"a.txt", "tree/empty/", "tree/f.txt"}},
        {"archiver t\nextension zip\nos2 add zip -q -nw -y %a -- %f\nend\n",
         "Added 1 file into the top; 1 empty folder left out: the archiver for zip stores no folders", {"a.txt", "tree/f.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Browser b({"a.txt"}, c.definitions);
        // tree holds a file and so needs no entry of its own, while tree/empty would vanish
        // without one. That is why the message speaks of one folder and not of two.
        mkdir(b.cwd.file("tree").c_str(), 0755);
        mkdir(b.cwd.file("tree/empty").c_str(), 0755);
        b.cwd.write("tree/f.txt", "f\n");
        b.frontend.press(ShiftF1);
        b.frontend.type_text("tree");
        b.frontend.type(13);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        std::vector<std::string> entries = entries_of(*abm);
        // The order in which an archiver walks a folder is not what is tested here, so both lists
        // are compared sorted.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(BrowserAdd, NamesThatExistAreReplacedSkippedOrNothingChanges) {
    struct Case {
        char answer;
        std::string message;
        std::vector<std::string> names;
        // The size of a.txt tells whose bytes the archive holds: 7 for the new file "new a" with
        // two newlines, 19 for the entry it was made with.
        size_t a_size;
    } cases[] = {
        {'R', "Added 2 files into the top, 1 replaced", {"a.txt", "b.txt", "new.txt"}, 7},
        {'S', "Added 1 file into the top; 1 in the archive already skipped", {"a.txt", "b.txt", "new.txt"}, 19},
        {'C', "Add of 2 files: cancelled; nothing was changed", {"a.txt", "b.txt"}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Browser b({"a.txt", "b.txt"});
        std::string before = read_whole_file(b.archive);
        b.cwd.write("a.txt", "new a\n\n");
        b.cwd.write("new.txt", "new\n");
        b.frontend.press(ShiftF1);
        b.frontend.type_text("a.txt new.txt");
        b.frontend.type(13);
        // The question comes after Enter has ended the prompt, so the answer is queued behind it.
        // In the R case both files count as added and the replaced one is among them: 2 added, 1
        // replaced.
        b.frontend.type(static_cast<uint8_t>(c.answer));
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(entries_of(*abm), c.names);
        // A cancel must leave the file itself alone. Equal names and sizes would not show that it
        // had been written anew.
        if (c.answer == 'C') EXPECT_EQ(read_whole_file(b.archive), before);
        // A fresh reader over the file on the disk gives the stored size, independent of what the
        // browser holds in memory.
        ArcBrowser walk(b.archive.c_str());
        std::string line;
        while (walk.next(line))
            if (std::string(walk.item_name.c_str()) == "a.txt") EXPECT_EQ(walk.original, c.a_size);
    }
}

TEST(BrowserAdd, IntoTheFolderShownAndWhereNoAddIsDefined) {
    Browser b({"a.txt"});
    // This goes into the same test.zip, after a.txt, so the archive has one entry at the top and
    // one in sub/.
    make_archive("zip", b.dir, {"sub/x.txt"});
    mkdir(b.cwd.file("src").c_str(), 0755);
    b.cwd.write("src/n.c", "n\n");
    b.frontend.press(F2);    // the folder view: sub/ and a.txt
    b.frontend.press(Home);  // sub/
    b.frontend.type(13);     // into it
    b.frontend.press(ShiftF1);
    b.frontend.type_text("src");
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Added 1 file into sub/");
    EXPECT_EQ(entries_of(*abm), (std::vector<std::string>{"a.txt", "sub/x.txt", "sub/src/n.c"}));
    EXPECT_EQ(abm->targets.shown_folder(), "sub/");
    // A folder's row stands for no entry of the archive, hence -1, although the new file lies
    // below that folder.
    EXPECT_EQ(abm->selected_entry(), -1) << "the bar is on the folder src/";
    EXPECT_EQ(abm->current, 1) << "the rows: .., src/, x.txt";

    Browser without({"a.txt"}, "archiver t\nextension zip\nos2 extract unzip -o -qq %a %p\nend\n");
    without.cwd.write("n.txt", "n\n");
    without.frontend.press(ShiftF1);
    // No prompt opens when the add command is lacking, so nothing is typed and F10 goes straight
    // to the list.
    without.frontend.press(F10);
    abm = without.run();
    EXPECT_EQ(abm->message, "Add: no add command is defined for zip archives (its archiver cannot add); nothing was changed");
}

TEST(BrowserTest, ShiftF3SaysNoErrorsOrMarksTheBadEntriesAndShowsTheOutput) {
    Browser good({"a.txt", "b.txt"});
    good.frontend.press(ShiftF3);
    // The result stays on the screen until a key is pressed; this key is used up there and does
    // not reach the list.
    good.frontend.type('x');  // back to the list
    good.frontend.press(F10);
    std::unique_ptr<ABM> abm = good.run();
    EXPECT_EQ(abm->message, "Test: no errors");

    Browser bad({"a.txt", "b.txt"});
    std::string bytes = read_whole_file(bad.archive);
    // find stops at the b of "bytes", so the next byte is y, and flipping the bit 0x20 makes it Y.
    // The length stays the same and only the checksum can tell. This needs the entry to be stored
    // uncompressed, since its text is searched for as it stands.
    bytes[bytes.find("bytes of b.txt") + 1] ^= 0x20;
    bad.dir.write("test.zip", bytes);
    bad.frontend.press(ShiftF3);
    bad.frontend.type('v');   // the output in the viewer
    bad.frontend.type('x');
    bad.frontend.press(F10);
    abm = bad.run();
    EXPECT_EQ(abm->message, "Test: 1 entry bad, marked");
    EXPECT_FALSE(abm->marks.marked(0));
    EXPECT_TRUE(abm->marks.marked(1));
    // The saved output must name the bad entry and give unzip's reason, so v has to hand the
    // viewer the archiver's own words and not just the summary.
    EXPECT_NE(contents(bad.viewed).find("b.txt"), std::string::npos) << contents(bad.viewed);
    EXPECT_NE(contents(bad.viewed).find("bad CRC"), std::string::npos);
}

TEST(BrowserCommands, ViewAsksFirstForAnEntryOverTheViewLimit) {
    struct Case {
        const char* limit_line;  // the configuration's line after the third
        std::vector<uint8_t> keys;
        std::string viewed, message;
    } cases[] = {
        {"view_limit=10\n", {'c'}, "", "View `a.txt`: cancelled; nothing was run"},
        {"view_limit=10\n", {27}, "", "View `a.txt`: cancelled; nothing was run"},
        {"view_limit=10\n", {'v'}, "the bytes of a.txt\n", ""},
        {"view_limit=1K\n", {}, "the bytes of a.txt\n", ""},  // 19 bytes: within it, no question
        {"view_limit=0\n", {}, "the bytes of a.txt\n", ""},   // no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit_line);
        Browser b({"a.txt"});
        // The setting is appended as a fourth line, behind the three that are read by position.
        b.dir.write("vm.cfg", read_whole_file(b.dir.file("vm.cfg")) + c.limit_line);
        b.frontend.type(13);
        // In the cases without keys the F10 comes directly after Enter. If a question did come up
        // there, it would take the F10 and the entry would not be viewed.
        for (uint8_t k : c.keys) b.frontend.type(k);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(contents(b.viewed), c.viewed);
        EXPECT_EQ(abm->message, c.message);
        // Bar 1 is the read after Enter, so it shows the question. The entry has 19 bytes: 13 of
        // "the bytes of ", 5 of the name and the newline.
        if (!c.keys.empty())
            EXPECT_NE(b.frontend.bars.at(1).find("`a.txt` is 19 bytes, over the view limit of 10: V view it, C cancel"),
                      std::string::npos)
                << b.frontend.bars.at(1);
    }
}

TEST(BrowserCommands, KeysTypedWhileASlowCommandRunsActAfterIt) {
    // The progress line shows (after half a second) and reads the keys for
    // an Esc: the others wait for the list, in their order.
    TempDir tools;
    // The pause of 0.8 seconds is longer than the delay of half a second, so the progress line is
    // up for about 0.3 seconds. A pause shorter than the delay would leave nothing to test. The
    // script has a directory of its own because the definitions need its path before `b` exists.
    tools.write("slow", "#!/bin/sh\nsleep 0.8\nexec unzip -o -qq \"$1\" \"$2\"\n", true);
    Browser b({"a.txt", "b.txt"}, "archiver slow\nextension zip\nos2 extract " + tools.file("slow") + " %a %p\nend\n");
    b.frontend.type(13);
    b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run(std::chrono::milliseconds(500));
    // Had Down or the second Enter been lost or taken out of order, b.txt would be absent or a.txt
    // would appear twice.
    EXPECT_EQ(contents(b.viewed), "the bytes of a.txt\nthe bytes of b.txt\n");
    EXPECT_EQ(abm->message, "");
    bool shown = false;
    // The number of key reads made while the line shows depends on timing, so any recorded bar may
    // hold it.
    for (const std::string& bar : b.frontend.bars) shown = shown || bar.find("Esc cancels") != std::string::npos;
    EXPECT_TRUE(shown) << "the keys were not read while the line showed";
}

// Every loop that reads keys reads a typed character whose first byte is
// 0xE0 (Thai ก) as that character, whole, and a Home that comes as 0xE0 and
// its scan code as Home.
TEST(BrowserKeys, EveryLoopReadsATypedE0CharacterAndAnE0Home) {
    // The character is three bytes in UTF-8, and the first, 0xE0, is also the byte that introduces
    // an extended key. What follows it has to decide between the two.
    const std::string thai = "\xE0\xB8\x81";
    enum Input { Thai, E0Home };
    // The character is queued as text, byte by byte, while Home is a single stroke with 0xE0 as
    // its character and the scan code beside it.
    auto give = [&](Browser& b, Input input) {
        if (input == Thai) b.frontend.type_text(thai);
        else b.frontend.keys.push_back(KeyStroke{0xE0, Home});
    };
    // The keys run in the order `before`, the input, `after`: `before` opens the loop under test
    // and `after` shows what state the input left. `check` sees the finished session.
    struct Case {
        const char* loop;
        Input input;
        std::vector<KeyStroke> before, after;
        std::function<void(Browser&, ABM&)> check;
    };
    // A stroke holds a character and a scan code. A zero character marks a key known by its scan
    // code alone, as opposed to the Home with 0xE0.
    auto stroke = [](uint8_t scan) { return KeyStroke{0, scan}; };
    auto typed = [](uint8_t ch) { return KeyStroke{ch, 0}; };
    auto at = [](int32_t row) { return [row](Browser&, ABM& abm) { EXPECT_EQ(abm.current, row); }; };
    auto kept_both = [](Browser& b, ABM& abm) {
        EXPECT_EQ(abm.message, "Unpacked `a.txt` as a.txt.1 (19 bytes)");
        EXPECT_EQ(b.cwd.list(), (std::vector<std::string>{"a.txt", "a.txt.1"}));
    };
    // The list has a.txt on row 0 and the Thai name on row 1, so the final row tells how the input
    // was read. In the list the typed character leads to row 1, while Home after Down goes back to
    // row 0.
    const Case cases[] = {
        {"list", Thai, {}, {}, at(1)},
        {"list", E0Home, {stroke(Down)}, {}, at(0)},
        // Find takes the character as text; Home ends it where it found.
        {"find", Thai, {stroke(F7)}, {typed(Enter)}, at(1)},
        {"find", E0Home, {stroke(F7), typed('g')}, {stroke(Down)}, at(1)},
        // Home ends the prompt: * then inverts the marks of the list.
        {"mark pattern", Thai, {typed('+')}, {typed('*'), typed(Enter)},
         [](Browser&, ABM& abm) {
             // The pattern typed is the Thai character followed by *, which fits the second name
             // alone. If a byte of the character were lost, row 1 would not be marked.
             EXPECT_FALSE(abm.marks.marked(0));
             EXPECT_TRUE(abm.marks.marked(1));
         }},
        {"mark pattern", E0Home, {typed('+')}, {typed('*'), typed(Enter)},
         [](Browser&, ABM& abm) { EXPECT_TRUE(abm.marks.marked(0) && abm.marks.marked(1)); }},
        // Neither is an answer: the question waits for K.
        {"question", Thai, {stroke(F4)}, {typed('k')}, kept_both},
        {"question", E0Home, {stroke(F4)}, {typed('k')}, kept_both},
        // Either returns to the list, which then takes Down.
        {"help", Thai, {stroke(F1)}, {stroke(Down)}, at(1)},
        {"help", E0Home, {stroke(F1)}, {stroke(Down)}, at(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loop) + (c.input == Thai ? " typed E0 B8 81" : " E0 Home"));
        Browser b({"a.txt", thai + ".txt"});
        // This file makes F4 ask its question; the cases that unpack nothing are not affected by
        // it.
        b.cwd.write("a.txt", "mine");
        for (const KeyStroke& k : c.before) b.frontend.keys.push_back(k);
        give(b, c.input);
        for (const KeyStroke& k : c.after) b.frontend.keys.push_back(k);
        std::unique_ptr<ABM> abm = b.run();
        c.check(b, *abm);
    }
    // The progress line gives either back to the list and the command goes on.
    for (Input input : {Thai, E0Home}) {
        Browser b({"a.txt", thai + ".txt"});
        // The script sleeps before it extracts and the delay is zero, so the progress line is
        // there when the input is read. If the input were taken for Esc, the unpack would be
        // cancelled and the message would differ.
        b.dir.write("slow", "#!/bin/sh\nsleep 0.3\nunzip -o -qq \"$@\"\n", true);
        b.dir.write("archivers.def", "archiver t\nextension zip\nos2 extract " + b.dir.file("slow") + " %a %p\nend\n");
        b.dir.write("vm.cfg", b.dir.file("archivers.def") + "\n" + b.dir.file("view") + "\n" + b.dir.file("viewer") + "\n");
        b.frontend.press(F6);
        give(b, input);
        std::unique_ptr<ABM> abm = b.run(std::chrono::milliseconds(0));
        // The first 24 characters end inside the folder's name, which is enough to tell a finished
        // unpack from a cancelled one.
        EXPECT_EQ(abm->message.substr(0, 24), "Unpacked 2 files into te") << input;
        EXPECT_NE(b.frontend.bars.at(1).find("Esc cancels"), std::string::npos) << b.frontend.bars.at(1);
    }
}

// At 60 columns the question keeps every choice whole: the subject loses
// its middle, and a choice too long for the line drops what follows its colon.
TEST(BrowserCommands, TheUnpackQuestionKeepsItsChoicesOnANarrowLine) {
    struct Case {
        std::string name, bar;
    } cases[] = {
        {"a.txt", " `a.txt` is here: R replace it, K keep both, C cancel"},
        {"a-long-name-of-a-file.txt", " `a-long-na…t` is here: R replace it, K keep both, C cancel"},
    };
    for (const Case& c : cases) {
        Browser b({c.name});
        b.cwd.write(c.name, "mine");
        // The full question for a.txt takes 66 columns. Without the new name after "K keep both"
        // it takes 53 and fits in 60. The longer file name is cut to nine characters, an ellipsis
        // and its last letter, which gives 59.
        b.frontend.resize(60, 25);
        b.frontend.press(F4);
        b.frontend.type('c');
        b.frontend.press(F10);
        b.run();
        // Three keys are read: F4, c and F10. The last bar belongs to F10, when the list is back,
        // so the one before it holds the question. The index below needs at least that many bars.
        ASSERT_GE(b.frontend.bars.size(), 3u);
        std::string bar = b.frontend.bars[b.frontend.bars.size() - 2];
        EXPECT_EQ(bar.substr(0, bar.find_last_not_of(' ') + 1), c.bar.substr(0, c.bar.find_last_not_of(' ') + 1));
    }
}

// A zip (written by Python: no file of such names can be made here to add)
// with a name longer than the system's path limit and one whose last part
// is longer than a name may be: unzip fails or warns on them for every
// extract.  The other entries still come out, and the message says why the
// long ones did not.
TEST(BrowserCommands, NamesTooLongForTheFileSystemLeaveTheOthersUnpacked) {
    // The two names break different limits. The first is a single path of 5,000 bytes. The second
    // is 302 bytes in all, far below the limit for a path, but its last part alone has 300.
    const std::string path_long(5000, 'x'), part_long = "d/" + std::string(300, 'y');
    const std::string path_why = "its path is longer than the system takes (4,095 bytes at most)";
    const std::string part_why = "its name is longer than the file system takes (255 bytes a name at most)";
    struct Case {
        int extra;  // entries more, which make the extract of all one pattern
        std::vector<uint8_t> keys;  // typed below 32 or '*', else scan codes
        std::string message;
        std::vector<std::string> landed;
    } cases[] = {
        {0, {'*', F5}, "Unpacked 2 files below the current directory (8 bytes); 2 entries not extracted (`" + path_long + "`: " + path_why + ")",
         {"a.txt", "b.txt"}},
        {0, {F6}, "Unpacked 2 files into test/ (8 bytes); 2 entries not extracted (`" + path_long + "`: " + path_why + ")",
         {"test", "test/a.txt", "test/b.txt"}},
        {0, {Down, F4}, "Unpack `" + path_long + "`: " + path_why + "; nothing was unpacked", {}},
        {0, {Down, 13}, "View `" + path_long + "`: " + path_why + "; nothing was run", {}},
        {0, {Down, Down, F4}, "Unpack `" + part_long + "`: " + part_why + "; nothing was unpacked", {}},
        {0, {End, F4}, "Unpacked `b.txt` as b.txt (4 bytes)", {"b.txt"}},
        {120, {F6}, "Unpacked 122 files into test/ (488 bytes); 2 entries not extracted (`" + path_long + "`: " + path_why + ")",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        Browser b({});
        b.dir.write("viewer", "#!/bin/sh\nexit 0\n", true);
        ProcessResult made = run_process({"/usr/bin/python3", "-c",
                                          "import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                          "    z.writestr('a.txt', 'aaa\\n'); z.writestr('x' * 5000, 'long\\n')\n"
                                          "    z.writestr('d/' + 'y' * 300, 'part\\n')\n"
                                          "    for i in range(int(sys.argv[2])): z.writestr('many/%03d' % i, '%03d\\n' % i)\n"
                                          "    z.writestr('b.txt', 'bbb\\n')\n",
                                          b.archive, std::to_string(c.extra)});
        ASSERT_EQ(made.status, 0) << made.err;
        // Characters and scan codes share one list here. This works because the scan codes used in
        // the table are neither below 32 nor equal to '*'; a new key that breaks this would be
        // queued as a character.
        for (uint8_t k : c.keys) k < 32 || k == '*' ? b.frontend.type(k) : b.frontend.press(k);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        std::vector<std::string> landed = b.cwd.list();
        // The byte counts follow from four bytes a file: two files give 8, and 120 more give 122
        // files and 488 bytes. The large case compares the number of paths and one file's content
        // instead of a list of 124 names.
        if (c.extra == 0) EXPECT_EQ(landed, c.landed);
        else EXPECT_EQ(landed.size(), 1u + 1 + 2 + c.extra);  // test/, test/many/, the files
        if (c.extra > 0) EXPECT_EQ(read_whole_file(b.cwd.file("test/many/007")), "007\n");
    }
}

// The view directory on a small disk of its own: an entry larger than its
// free space is not extracted, and one that fits is shown.
TEST(BrowserCommands, ViewSaysWhenTheEntryIsLargerThanTheFreeSpace) {
    struct Case {
        int row;  // of the entry viewed
        std::string viewed, message;
    } cases[] = {
        {0, "", "View `big.bin`: the entry (200,000 bytes) is larger than the free space in the view directory "
                "(65,536 bytes); nothing was run"},
        {1, "aaa\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Browser b({});
        // Declared after `b`, so it is destroyed first and the disk is unmounted before the
        // directory beneath it goes away. `at` stays empty until the mount has worked, so a
        // skipped test unmounts nothing.
        struct Mounted {
            std::string at;
            ~Mounted() {
                if (!at.empty()) umount(at.c_str());
            }
        } small;
        // 64k is the 65,536 bytes of the message. Mounting needs rights that a test run may lack,
        // and then the test is skipped instead of failing.
        if (mount("tmpfs", b.dir.file("view").c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        small.at = b.dir.file("view");
        // The 200,000 zero bytes compress to very little, so the archive's own size gives no hint.
        // The size listed for the entry has to be compared with the free space.
        ProcessResult made = run_process({"/usr/bin/python3", "-c",
                                          "import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                          "    z.writestr('big.bin', bytes(200000)); z.writestr('a.txt', 'aaa\\n')\n",
                                          b.archive});
        ASSERT_EQ(made.status, 0) << made.err;
        if (c.row) b.frontend.press(Down);
        b.frontend.type(13);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(contents(b.viewed), c.viewed);
        // Nothing is left in the view directory.
        std::vector<std::string> left = {"test.zip", "view", "viewer", "vm.cfg"};
        // The list is sorted, and "viewed" comes between "view" and "viewer", which is position 2.
        // The file exists only if the viewer ran.
        if (!c.viewed.empty()) left.insert(left.begin() + 2, "viewed");
        EXPECT_EQ(b.dir.list(), left);
    }
}
