// vmlist as a process: listings of the archives made by the real archivers,
// exit statuses and messages, and control bytes on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/process.h"

namespace {
// The program under test is run from the build directory, so its real exit status and both output
// streams are checked.
std::string vmlist() { return std::string(VM_BUILD_DIR) + "/vmlist"; }

// Opened in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the comparison with a listing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(Vmlist, ListsTheRealArchiversFixturesAsExpected) {
    // Each row holds the fixture's directory, the archive and the expected listing.
    const char* fixtures[][3] = {
        {"zip", "files.zip", "files.list"},     {"arj", "files.arj", "files.list"},
        {"pak", "files.arc", "files.list"},     {"lzh", "level0.lzh", "level0.list"},
        {"lzh", "level1.lzh", "level1.list"},
    };
    for (auto& f : fixtures) {
        std::string dir = std::string("fixtures/") + f[0];
        // Run inside the fixture's directory, because the listing's first line repeats the
        // archive's name as it was given: a bare name matches the stored list wherever the tests
        // lie. TZ is fixed since stamps kept as Unix seconds are shown in local time.
        ProcessResult r = run_process({vmlist(), f[1]}, dir, {"TZ=UTC"});
        EXPECT_EQ(r.status, 0) << f[1];
        EXPECT_EQ(r.out, read_file(dir + "/" + f[2])) << f[1];
        EXPECT_EQ(r.err, "");
    }
}

TEST(Vmlist, ExitStatusesAndMessages) {
    ProcessResult none = run_process({vmlist()});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "usage: vmlist FILE\n");

    Bytes text;
    text.text("just some text\n");
    std::string path = write_temp_file(text, "notes.txt");

    // The reason a file cannot be opened is named.
    for (const auto& [file, reason] : std::vector<std::pair<std::string, std::string>>{
             {"/nonexistent/x.zip", "No such file or directory"}, {path + "/x.zip", "Not a directory"}}) {
        // The second path uses the text file written above as a directory, which gives the
        // system's other error.
        ProcessResult missing = run_process({vmlist(), file});
        EXPECT_EQ(missing.status, 2);
        EXPECT_EQ(missing.err, "vmlist: cannot open " + file + ": " + reason + "\n");
        EXPECT_EQ(missing.out, "");
    }
    // A file that opens but is of no known kind ends with 1; one that cannot be opened, or a wrong
    // command line, ends with 2.
    ProcessResult plain = run_process({vmlist(), path});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "vmlist: " + path + ": not a recognised archive\n");

    // A zip's mark before a header it cannot hold lists no entry, only the damage.
    Bytes cut;
    cut.text("PK\3\4garbage");
    std::string stub = write_temp_file(cut, "cut.zip");
    ProcessResult damaged = run_process({vmlist(), stub});
    // The header line and the totals are printed even with no entry between them.
    EXPECT_EQ(damaged.out, "zip: " + stub + "\n0,0,  0%, , ,0 file\n");
    EXPECT_EQ(damaged.err, "vmlist: " + stub + ": damaged at byte 0; the entries before it are listed\n");
}

namespace {
// What vmlist writes to a terminal.
std::string listed_on_a_terminal(const std::string& path) {
    // forkpty gives the child a terminal as its stdin, stdout and stderr, so vmlist takes the path
    // meant for a screen. What it writes to stderr comes back mixed with the listing, and the
    // terminal may turn "\n" into "\r\n"; callers therefore search the result rather than compare
    // it whole.
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    EXPECT_GE(pid, 0);
    if (pid == 0) {
        execl(vmlist().c_str(), "vmlist", path.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves at once, without running the test program's
        // exit handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    std::string seen;
    char buf[512];
    // On Linux a read from the master fails with EIO once the child has closed its side, so an
    // error ends the loop just as 0 does. Reading comes before waitpid: a child blocked on a full
    // terminal buffer would never exit.
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    return seen;
}
}  // namespace

TEST(Vmlist, ControlBytesReachATerminalAsQuestionMarks) {
    Bytes zip;
    zip.add(zip_local({"evil\x1b]0;title\x07\x7f.txt", 1, 1, 0, 0})).add(zip_central_start());
    std::string path = write_temp_file(zip, "evil.zip");

    // Through a pipe the name passes byte for byte, so scripts get what the archive stores.
    ProcessResult piped = run_process({vmlist(), path});
    EXPECT_NE(piped.out.find("evil\x1b]0;title\x07\x7f.txt"), std::string::npos);

    // ESC, BEL and DEL each become one "?", while the printable "]0;" between them stays.
    std::string seen = listed_on_a_terminal(path);
    EXPECT_NE(seen.find("evil?]0;title??.txt"), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\x1b'), std::string::npos);
}

// Bytes 0x80 to 0x9F count as controls unless they continue a whole UTF-8 character: 0x97 stays in
// E6 97 A5 but turns to "?" in the cut E6 97, whose E6 is kept. A lone 0xE9 stays as well. The
// literals are split after \x9b because the hex escape would otherwise swallow the digits "31".
TEST(Vmlist, C1ControlsReachATerminalAsQuestionMarksAndCharactersStay) {
    // 0x9B is a CSI to a terminal, alone or written in UTF-8 (C2 9B): each
    // byte shows as "?".
    const char* cases[][2] = {
        {"csi\x9b" "31m.txt", "csi?31m.txt"},
        {"utf8 csi\xc2\x9b" "31m \xc2\x85.txt", "utf8 csi??31m ??.txt"},
        {"na\xc3\xafve \xe6\x97\xa5\xf0\x9f\x98\x80.txt", "na\xc3\xafve \xe6\x97\xa5\xf0\x9f\x98\x80.txt"},
        {"latin1 caf\xe9 \x82.txt", "latin1 caf\xe9 ?.txt"},
        {"cut \xe6\x97.txt", "cut \xe6?.txt"},
    };
    Bytes zip;
    for (const auto& c : cases) zip.add(zip_local({c[0], 1, 1, 0, 0}));
    std::string path = write_temp_file(zip.add(zip_central_start()), "c1.zip");
    std::string seen = listed_on_a_terminal(path);
    for (const auto& c : cases) EXPECT_NE(seen.find(c[1]), std::string::npos) << c[1] << "\n" << seen;
    // None of the characters that stay contains the byte 0x9B, so it may be sought in the whole
    // output.
    EXPECT_EQ(seen.find('\x9b'), std::string::npos);
    EXPECT_EQ(seen.find("\xc2\x9b"), std::string::npos);
}

TEST(Vmlist, BidirectionalControlsReachATerminalAsOnTheScreenAndAPipeAsStored) {
    // U+202E turns "txt.exe" round to read as "exe.txt"; each control shows
    // as U+FFFD, as the screen shows it (U+061C, two bytes, as "??").
    const char* cases[][2] = {
        {"report\xe2\x80\xaetxt.exe", "report\xef\xbf\xbdtxt.exe"},
        {"iso\xe2\x81\xa6x\xe2\x81\xa9 rlm\xe2\x80\x8f.txt", "iso\xef\xbf\xbdx\xef\xbf\xbd rlm\xef\xbf\xbd.txt"},
        {"alm\xd8\x9c.txt", "alm??.txt"},
    };
    Bytes zip;
    for (const auto& c : cases) zip.add(zip_local({c[0], 1, 1, 0, 0}));
    std::string path = write_temp_file(zip.add(zip_central_start()), "bidi.zip");
    std::string seen = listed_on_a_terminal(path);
    // The same file again through a pipe, where the controls must arrive unchanged.
    ProcessResult piped = run_process({vmlist(), path});
    for (const auto& c : cases) {
        EXPECT_NE(seen.find(c[1]), std::string::npos) << c[1] << "\n" << seen;
        EXPECT_NE(piped.out.find(c[0]), std::string::npos) << c[0];
    }
    EXPECT_EQ(seen.find("\xe2\x80\xae"), std::string::npos);
}

TEST(Vmlist, OptionsBeforeTheFile) {
    ProcessResult help = run_process({vmlist(), "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 tests for a prefix, so the rest of the help can grow without breaking
    // this.
    EXPECT_EQ(help.out.rfind("Usage: vmlist [OPTION]... FILE\n", 0), 0u);
    EXPECT_NE(help.out.find("\n  -h, --help             print this text and end\n"), std::string::npos);
    ProcessResult version = run_process({vmlist(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Velmora/2 v0.1\n");
    ProcessResult unknown = run_process({vmlist(), "--bogus", "x.zip"});
    // A wrong option is reported on stderr with the usage after it; stdout stays empty for whoever
    // reads the listing.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("vmlist: unknown option --bogus\nUsage: vmlist", 0), 0u);
    // "--" ends the options: the name after it is the file.
    ProcessResult dash = run_process({vmlist(), "--", "--bogus"});
    EXPECT_EQ(dash.status, 2);
    // The message about opening shows that "--bogus" was taken as a file name and not refused as
    // an option.
    EXPECT_EQ(dash.err, "vmlist: cannot open --bogus: No such file or directory\n");
}

namespace {
// The entry lines of a listing: all but the header line and the totals.
std::vector<std::string> entry_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // With fewer than two lines the range below would run backwards, so such output counts as
    // having no entries.
    if (lines.size() < 2) return {};
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}
}  // namespace

TEST(Vmlist, ADamagedArchiveIsListedAsFarAsItGoesWithAWarningAndStatusZero) {
    // Each real fixture cut 20 bytes into its last entry.
    for (const char* f : {"zip/files.zip", "arj/files.arj", "pak/files.arc", "lzh/level1.lzh"}) {
        std::string fixture = std::string("fixtures/") + f;
        ArcBrowser walk(fixture.c_str());
        // The positions wanted are those of the local headers, which lie in front of the data; the
        // cut below is measured from the last of them.
        walk.use_local_headers();
        std::string line;
        uint64_t last = 0;
        while (walk.next(line)) last = walk.entry_position;
        Bytes cut;
        // The first 20 bytes of the last header remain, so the damage must be reported at `last`,
        // where that header starts.
        cut.text(read_file(fixture).substr(0, last + 20));
        std::string path = write_temp_file(cut, "cut");
        ProcessResult r = run_process({vmlist(), path}, "", {"TZ=UTC"});
        EXPECT_EQ(r.status, 0) << f;
        EXPECT_EQ(r.err, "vmlist: " + path + ": damaged at byte " + std::to_string(last) +
                             "; the entries before it are listed\n")
            << f;
        // The entries before the cut one are listed as in the whole archive;
        // a zip header cut before its name (it has 30 bytes) lists no row.
        std::vector<std::string> whole = entry_lines(run_process({vmlist(), fixture}, "", {"TZ=UTC"}).out);
        std::vector<std::string> listed = entry_lines(r.out);
        // Evens the counts for zip, whose cut entry has no row. The added row is not compared: the
        // check below leaves out the last one of both lists.
        if (std::string(f) == "zip/files.zip") listed.push_back(whole.back());
        ASSERT_EQ(listed.size(), whole.size()) << f;
        EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end() - 1),
                  std::vector<std::string>(whole.begin(), whole.end() - 1))
            << f;
    }
    // Bytes after the end mark are no damage.
    Bytes padded;
    padded.text(read_file("fixtures/arj/files.arj")).zeros(512);
    ProcessResult r = run_process({vmlist(), write_temp_file(padded, "padded.arj")}, "", {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// Backslashes are doubled only in names that also hold a line break, where "\\n" and a real break
// must be told apart. Other names keep theirs single.
TEST(Vmlist, NamesHoldingALineBreakAreEscapedAndNoOthers) {
    const char* cases[][2] = {
        {"two\nlines.txt", "two\\nlines.txt"},
        {"dos\r\\back\\slash", "dos\\r\\\\back\\\\slash"},
        {"plain\\back\\slash", "plain\\back\\slash"},
        {"commas, in, it\n", "commas, in, it\\n"},
    };
    Bytes zip;
    for (const auto& c : cases) zip.add(zip_local({c[0], 1, 1, 0, 0}));
    ProcessResult r = run_process({vmlist(), write_temp_file(zip.add(zip_central_start()), "breaks.zip")});
    std::string expected;
    for (const auto& c : cases) expected += std::string("1,1,100,00-00-80,00:00,") + c[1] + "\n";
    // Everything up to the first line break is dropped, as it holds the temporary file's path.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), expected + "4,4,100%, , ,4 files\n");

    // Converted first, then escaped: a name of bytes that each take three
    // in UTF-8, with a line break after every one, fits its line.
    std::string blocks, shown;
    // Two stored bytes become five, three for U+2588 and two for the escape, so 600 bytes grow to
    // 1500.
    for (int i = 0; i < 300; ++i) blocks += "\xDB\n", shown += "\u2588\\n";
    // The rows point into `blocks` and `shown`, which must be filled before this and left alone
    // afterwards.
    const char* converted[][2] = {
        {"caf\x82\n\x81\\x.txt", "caf\u00E9\\n\u00FC\\\\x.txt"},
        {blocks.c_str(), shown.c_str()},
    };
    Bytes high;
    for (const auto& c : converted) high.add(zip_local({c[0], 1, 1, 0, 0}));
    r = run_process({vmlist(), "--names=cp437", write_temp_file(high.add(zip_central_start()), "high-breaks.zip")});
    expected.clear();
    for (const auto& c : converted) expected += std::string("1,1,100,00-00-80,00:00,") + c[1] + "\n";
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), expected + "2,2,100%, , ,2 files\n");
}

TEST(Vmlist, AnLzhWhoseFirstByteIsTheArcMarkIsAnLzh) {
    Bytes lzh = lzh_entry({"gpl2", 18092, 40, dos_date(1993, 6, 5), dos_time(14, 7)}).u8(0);
    // Guards the premise: the header size of a four-character name is 26, or 0x1A. If the builder
    // changed, the test would pass without testing anything.
    ASSERT_EQ(lzh[0], 0x1A);
    ProcessResult r = run_process({vmlist(), write_temp_file(lzh, "t0.lzh")}, ".", {"TZ=UTC"});
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "18092,40,  0,05-06-93,14:07,gpl2\n18092,40,  0%, , ,1 file\n");
}
