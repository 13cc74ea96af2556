// Test with each kind's own archiver: a good archive has no errors, one
// damaged by a flipped byte in an entry's data has that entry named bad; Esc
// (the progress saying no) ends a long test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/test_report.h"
#include "support/real_archives.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// Has archivers test good and damaged archives through `ArcManager::test_archive` and compares the
// result with the report. `tested` opens an archive in a fresh manager and gives back both: 1 and
// a clean report for a good archive, 0 and the bad entry's name once a byte of its data is
// changed. One test loads definitions of its own to reach a cancelled command and a kind without
// one. `named_bad`, which picks entries out of an archiver's output, is checked on plain text
// without an archive.
class TestCommand : public WithShippedDefinitions {};

// The report is returned and the 1 or 0 goes out through `result`. Standard output is captured
// around the call so that what the archiver prints stays out of the test log.
TestReport tested(const std::string& archive, int& result) {
    ArcManager m(archive.c_str());
    TestReport report;
    testing::internal::CaptureStdout();
    result = m.test_archive(report);
    testing::internal::GetCapturedStdout();
    return report;
}
}  // namespace

TEST_F(TestCommand, AGoodArchiveHasNoErrorsAndADamagedOneNamesItsBadEntry) {
    for (const char* ext : {"zip", "lzh", "arj", "pak", "zoo"}) {
        SCOPED_TRACE(ext);
        TempDir dir;
        // `ext` is a plain pointer, so one side has to be a std::string for the texts to be
        // compared and not their addresses.
        std::string archive = make_archive(ext == std::string("pak") ? "arc" : ext, dir, {"a.txt", "b.txt", "c.txt"});
        int result = 0;
        TestReport good = tested(archive, result);
        EXPECT_EQ(result, 1) << good.output;
        EXPECT_TRUE(good.clean());
        EXPECT_FALSE(good.output.empty());

        std::string bytes = read_whole_file(archive);
        size_t at = bytes.find("bytes of b.txt");
        ASSERT_NE(at, std::string::npos) << "b.txt is not stored as it is";
        // One bit of the `y` in `bytes` changes (0x79 to 0x59, a capital Y). The length stays the
        // same, so the headers still fit and just the checksum of b.txt is wrong.
        bytes[at + 1] ^= 0x20;
        dir.write("bad." + std::string(ext), bytes);
        TestReport bad = tested(dir.file("bad." + std::string(ext)), result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(bad.bad, std::vector<std::string>{"b.txt"}) << bad.output;
        EXPECT_NE(bad.status, 0);
    }
}

TEST_F(TestCommand, NoTestCommandIsSaidAndALongTestEnds) {
    TempDir dir;
    std::string archive = make_archive("zip", dir, {"a.txt"});
    // The sleep of 20 seconds is longer than the 10 allowed below, so the test passes only if the
    // command is really ended early.
    dir.write("archivers.def", "archiver t\nextension zip\nos2 test sleep 20 && true %a\nend\n");
    load_definitions(dir.file("archivers.def").c_str());
    ArcManager m(archive.c_str());
    TestReport report;
    time_t began = time(nullptr);
    EXPECT_EQ(m.test_archive(report, [](int64_t, int64_t, const std::string&) { return false; }), 0);
    EXPECT_LT(time(nullptr) - began, 10);
    EXPECT_TRUE(m.cancelled);
    EXPECT_EQ(m.trouble, "sleep was cancelled");

    load_definitions(dir.file("none.def").c_str());
    ArcManager without(archive.c_str());
    EXPECT_EQ(without.test_archive(report), 0);
    EXPECT_EQ(without.trouble, "no test command for this kind");
}

TEST(NamedBad, ALineThatTellsOfAFailureNamesTheLongestEntryStandingAsAWord) {
    std::vector<std::string> names = {"a.txt", "data.txt", "sub/a.txt", "ok"};
    struct Case {
        const char* output;
        std::vector<size_t> bad;
    } cases[] = {
        {"data.txt   bad CRC 1234 (should be 5678)\n", {1}},
        {"Testing sub/a.txt   CRC error!\nTesting a.txt   OK\n", {2}},
        {"WARNING: File a.txt fails CRC check\n", {0}},
        {"a.txt... Checksum failed!\r\n", {0}},
        {"No errors detected in compressed data of /x/ok.\nok okay\n", {}},
        {"At least one error was detected in /x/ok.\n", {}},
    };
    // The numbers are indexes into `names`. `data.txt` must not also report `a.txt`, which is its
    // ending, and `ok` must not be found in the archive's own path /x/ok, even on a line that
    // tells of an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(named_bad(c.output, names, names, "/x/ok"), c.bad);
    }
}

// 7zz tests 7z, cab and ISO images, lsar rar: the fixtures test clean; a rar
// whose stored data has a flipped byte names that file bad.
TEST_F(TestCommand, SevenZipCabIsoAndRarTestWithTheirArchivers) {
    const std::string fixtures = std::string(VM_SOURCE_DIR) + "/tests/fixtures/";
    for (const char* name : {"modern/solid.7z", "modern/files.cab", "modern/xorriso.iso", "rar/rar5-stored.rar",
                             "rar/rar4-compressed-dirs.rar"}) {
        SCOPED_TRACE(name);
        int result = 0;
        TestReport good = tested(fixtures + name, result);
        EXPECT_EQ(result, 1) << good.output;
        EXPECT_TRUE(good.clean()) << good.output;
    }
    TempDir dir;
    std::string bytes = read_whole_file(fixtures + "rar/rar5-stored.rar");
    size_t at = bytes.find("hello libarchive");
    ASSERT_NE(at, std::string::npos);
    // Turns the `h` of the stored text into `H`. This works because the entry is stored, so its
    // text stands in the archive as it is.
    bytes[at] ^= 0x20;
    dir.write("bad.rar", bytes);
    int result = 0;
    TestReport bad = tested(dir.file("bad.rar"), result);
    EXPECT_EQ(result, 0) << bad.output;
    EXPECT_EQ(bad.bad, std::vector<std::string>{"helloworld.txt"}) << bad.output;
}
