// ArcManager with the real archivers of the shipped definition file, and with
// a recording template for the names that must reach a command unharmed.
#include "archiver/arc_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archiver/definitions.h"
#include "archiver/shell.h"
#include "support/temp_dir.h"

namespace {
std::string source_dir() { return VM_SOURCE_DIR; }
std::string fixture(const std::string& rel) { return source_dir() + "/tests/fixtures/" + rel; }

// A failed getcwd gives "", which cannot equal a real directory, so the comparisons in the tests
// then fail instead of passing by chance.
std::string current_dir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Reads from where the browser stands to its end and keeps nothing of the lines. A second count on
// the same object needs the reading to have been started again in between, as a delete does.
int count_entries(ArcBrowser& a) {
    std::string line;
    int n = 0;
    while (a.next(line)) ++n;
    return n;
}

// Captures what is written to standard output while `f` runs.
template <class F>
std::string capture_stdout(F f) {
    // The capture works on descriptor 1, not on the stream, so what a child process prints is
    // caught along with what this process prints.
    TempDir dir;
    // Text already buffered belongs to the real standard output and has to leave before descriptor
    // 1 is pointed at the file.
    std::fflush(stdout);
    int saved = dup(1);
    FILE* out = std::fopen(dir.file("out").c_str(), "w");
    dup2(fileno(out), 1);
    f();
    // What `f` printed may still sit in the buffer. It must be flushed while descriptor 1 is still
    // the file, or it would come out on the terminal after the next line and be lacking from the
    // result.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(out);
    return dir.read("out");
}

struct RealArchive {
    const char* fixture;
    const char* entry;       // as the reader lists it
    const char* arrives_as;  // the file the extract leaves, at its stored path
};
const RealArchive real_archives[] = {
    {"zip/files.zip", "sub/xs.txt", "sub/xs.txt"},
    {"arj/files.arj", "sub/numbers.txt", "sub/numbers.txt"},
    {"pak/files.arc", "readme.txt", "readme.txt"},
    {"lzh/level0.lzh", "sub/xs.txt", "sub/xs.txt"},
    {"lzh/level1.lzh", "readme.txt", "readme.txt"},
};

class ArcManagerReal : public ::testing::Test {
protected:
    // The definitions are loaded before a test builds its ArcManager. The test then runs in a
    // fresh directory that is neither the archive's nor the target's, so a file left in the wrong
    // place shows up in elsewhere.list().
    void SetUp() override {
        load_definitions((source_dir() + "/archivers.def").c_str());
        start_dir = current_dir();
        ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
    }
    // The working directory belongs to the whole process, so it is put back before `elsewhere` is
    // destroyed and before another test starts.
    void TearDown() override { ASSERT_EQ(chdir(start_dir.c_str()), 0); }

    std::string start_dir;
    TempDir elsewhere;
};
}  // namespace

TEST_F(ArcManagerReal, ExtractsOneEntryIntoTheTargetAndComesBack) {
    for (const RealArchive& r : real_archives) {
        TempDir archive_dir, target;
        // The copy keeps the extension from the last dot on, since definitions are tied to
        // extensions: "pak/files.arc" is copied as "archive.arc" and "lzh/level0.lzh" as
        // "archive.lzh".
        std::string extension = std::string(r.fixture).substr(std::string(r.fixture).rfind('.'));
        std::string path = archive_dir.file("archive" + extension);
        copy_file(fixture(r.fixture), path);
        ArcManager m(path.c_str());
        ASSERT_TRUE(m.valid()) << r.fixture;
        capture_stdout([&] { m.extract(r.entry, target.path.c_str()); });
        EXPECT_EQ(current_dir(), elsewhere.path) << r.fixture;
        std::string arrives = r.arrives_as;
        std::vector<std::string> expected{arrives};
        // list() names folders too, each ahead of what it holds. For "sub/xs.txt" the expected
        // list is therefore "sub", "sub/xs.txt"; for "readme.txt" it is that one name.
        if (arrives.find('/') != std::string::npos) expected.insert(expected.begin(), arrives.substr(0, arrives.find('/')));
        EXPECT_EQ(target.list(), expected) << r.fixture;
        EXPECT_TRUE(elsewhere.list().empty()) << r.fixture;
    }
}

TEST_F(ArcManagerReal, ExtractWithoutTargetUsesTheCurrentDirectory) {
    TempDir archive_dir;
    std::string path = archive_dir.file("files.zip");
    copy_file(fixture("zip/files.zip"), path);
    ArcManager m(path.c_str());
    capture_stdout([&] { m.extract("readme.txt", nullptr); });
    EXPECT_EQ(elsewhere.list(), std::vector<std::string>{"readme.txt"});
}

TEST_F(ArcManagerReal, TargetThatCannotBeEnteredRunsNothing) {
    TempDir archive_dir;
    std::string path = archive_dir.file("files.zip");
    copy_file(fixture("zip/files.zip"), path);
    ArcManager m(path.c_str());
    // When the target cannot be entered the command must not run at all. Had it run from the
    // unchanged directory, readme.txt would have landed in `elsewhere`.
    capture_stdout([&] { m.extract("readme.txt", "/nonexistent/view"); });
    EXPECT_EQ(current_dir(), elsewhere.path);
    EXPECT_TRUE(elsewhere.list().empty());
}

TEST_F(ArcManagerReal, DeleteRemovesOneEntryAndReadsTheArchiveAgain) {
    for (const RealArchive& r : real_archives) {
        TempDir archive_dir;
        std::string extension = std::string(r.fixture).substr(std::string(r.fixture).rfind('.'));
        std::string path = archive_dir.file("archive" + extension);
        copy_file(fixture(r.fixture), path);
        ArcManager m(path.c_str());
        // This count leaves the browser at its end. The zero count checked after the delete, and
        // the second full count, show that the reading has begun again on the changed archive.
        int before = count_entries(m);
        capture_stdout([&] { m.delete_entry(r.entry); });
        EXPECT_TRUE(m.valid()) << r.fixture;
        EXPECT_EQ(m.count, 0);
        EXPECT_EQ(count_entries(m), before - 1) << r.fixture;
        EXPECT_TRUE(elsewhere.list().empty()) << r.fixture;
    }
}

namespace {
// A template that records each of its arguments, NUL-separated.
class ArcManagerRecording : public ::testing::Test {
protected:
    void SetUp() override {
        // NUL is the one byte an argument cannot hold, so names with spaces or newlines can still
        // be told apart. The redirection truncates the file, so it holds the arguments of the
        // latest run.
        dir.write("record", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD_TO\"\n", true);
        // The extract line carries both %a and %f, while the delete line has no %a. One definition
        // thus serves the tests of a complete template and of one that cannot be filled in.
        dir.write("archivers.def", "archiver recorder\nextension zip\nos2 extract " + dir.file("record") +
                                       " %a %f\nos2 delete " + dir.file("record") + " %f\nend\n");
        load_definitions(dir.file("archivers.def").c_str());
        // The script inherits this variable. The last argument makes it replace the value an
        // earlier test left, which named a file in another directory.
        setenv("RECORD_TO", dir.file("args").c_str(), 1);
        archive = dir.file("files.zip");
        copy_file(fixture("zip/files.zip"), archive);
        start_dir = current_dir();
        ASSERT_EQ(chdir(work.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(start_dir.c_str()), 0); }

    // Splits at each NUL: "a", NUL, "b", NUL gives two arguments, and two NULs in a row give an
    // empty one. Bytes after the last NUL would be dropped.
    std::vector<std::string> recorded() {
        std::vector<std::string> args;
        std::string all = dir.read("args");
        for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(all.substr(start, end - start));
        return args;
    }

    TempDir dir, work;
    std::string archive, start_dir;
};
}  // namespace

TEST_F(ArcManagerRecording, HostileNamesArriveAsExactlyOneArgument) {
    // Several of these would create a file "pwned" in `work` if sh ran any part of them. "%f %a"
    // checks that a value once put in is not searched for placeholders again.
    const char* names[] = {
        "a;touch pwned",  "a|touch pwned", "a&touch pwned",  "$(touch pwned)", "`touch pwned`",
        "it's",           "say \"hi\"",    "with  spaces",   "new\nline",      "-rf",
        "'; touch pwned; '", "a>pwned",    "%f %a",          "back\\slash",    "*",
    };
    ArcManager m(archive.c_str());
    for (const char* name : names) {
        // Without this, a run that never reached the script could pass on the arguments recorded
        // for the name before.
        unlink(dir.file("args").c_str());
        std::string out = capture_stdout([&] { EXPECT_TRUE(m.run_command(5, name).done()); });
        // The script sends its output to its own file, so this newline comes from run_command and
        // not from the command.
        EXPECT_EQ(out, "\n");
        EXPECT_EQ(recorded(), (std::vector<std::string>{archive, name})) << name;
        EXPECT_TRUE(work.list().empty()) << name;
    }
}

TEST_F(ArcManagerRecording, ArchivePathHoldingAPlaceholderKeepsIt) {
    // The value for %a itself holds "%f", a space and a quote. If the name were filled in by
    // searching the already expanded line, "entry" would land inside the path.
    std::string odd = dir.file("odd %f name's.zip");
    copy_file(archive, odd);
    ArcManager m(odd.c_str());
    capture_stdout([&] { m.run_command(5, "entry"); });
    EXPECT_EQ(recorded(), (std::vector<std::string>{odd, "entry"}));
}

TEST_F(ArcManagerRecording, OnlyTheFirstPlaceholdersOfTheTemplateAreReplaced) {
    ArcManager m(archive.c_str());
    // make_command changes the string in place. %A and %F count as %a and %f, and the second %a
    // stays as it is because the first place was already taken by %A.
    str twice("cmd %A %a %F");
    EXPECT_EQ(m.make_command(twice, "n"), 1);
    EXPECT_EQ(std::string(twice.c_str()), "cmd '" + archive + "' %a 'n'");
    str no_name("cmd %a");
    EXPECT_EQ(m.make_command(no_name, "n"), 0);
}

TEST_F(ArcManagerRecording, TemplateWithoutANameRunsNothingAndRingsNothing) {
    ArcManager m(archive.c_str());
    // The empty output sets this apart from an undefined command, which rings: here a template
    // exists but lacks a placeholder.
    std::string out = capture_stdout([&] { EXPECT_EQ(m.run_command(6, "x").kind, CommandOutcome::Kind::Failed); });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::ifstream(dir.file("args")).good());
}

TEST_F(ArcManagerRecording, UnavailableCommandRingsThreeBellsAndRunsNothing) {
    // Loading again replaces the fixture's definitions. An extract line that starts with "---" is
    // treated like one that was never given, as the message shows.
    dir.write("archivers.def", "archiver none\nextension zip\nos2 extract ---off %a %f\nend\n");
    load_definitions(dir.file("archivers.def").c_str());
    ArcManager m(archive.c_str());
    TempDir target;
    std::string out = capture_stdout([&] { EXPECT_EQ(m.extract("x", target.path.c_str()).words, "no extract command is defined for zip archives"); });
    EXPECT_EQ(out, "\a\a\a");
    EXPECT_EQ(current_dir(), work.path);
    EXPECT_TRUE(target.list().empty());

    // The extension alone is not enough: with no archive at the path the command fails with the
    // same three bells.
    ArcManager gone("/nonexistent/archive.zip");
    out = capture_stdout([&] { EXPECT_EQ(gone.run_command(5, "x").kind, CommandOutcome::Kind::Failed); });
    EXPECT_EQ(out, "\a\a\a");
}

TEST_F(ArcManagerRecording, PlaceholdersInsideQuotesStayPlainText) {
    // A template may quote its placeholders; the name still arrives whole and
    // nothing in it is expanded.
    const char* name = "$(touch pwned) `touch pwned` \"q\" 'it''s' \\ $HOME";
    const std::string record = dir.file("record");
    // `args` is what the recorder must receive. In the last case the quoted part and the bare y
    // form a single shell word, so the archive's path arrives as "x", the path and "y" in one
    // argument.
    struct Case {
        std::string template_text;
        std::vector<std::string> args;
    } cases[] = {
        {record + " \"%a\" \"%f\"", {archive, name}},
        {record + " '%a' '%f'", {archive, name}},
        {record + " \"x%a\"y 'pre-%f-post'", {"x" + archive + "y", std::string("pre-") + name + "-post"}},
    };
    ArcManager m(archive.c_str());
    for (const Case& c : cases) {
        unlink(dir.file("args").c_str());
        str line(c.template_text.c_str());
        ASSERT_EQ(m.make_command(line, name), 1) << c.template_text;
        // The finished line goes through a real shell, so the test covers how sh reads the quoting
        // and not just how the line looks.
        run_shell(line.c_str());
        EXPECT_EQ(recorded(), c.args) << c.template_text;
        EXPECT_TRUE(work.list().empty()) << c.template_text;
    }
}

TEST_F(ArcManagerRecording, PlaceholdersWhereNoQuotingHoldsAreRefused) {
    // Inside a command substitution, a here-document or a comment, after a
    // line joined by a backslash, or right after a backslash or a '$', sh
    // would read the value as more than text.
    const char* templates[] = {
        "cmd %a \"$(echo %f)\"", "cmd %a `echo %f`", "cmd %a \\%f",  "cmd %a ${x:-%f}",
        "cmd %a $%f",            "# cmd %a %f",      "cat <<E %a %f", "cmd \"%a\" \"\\%f\"",
        "x\\\n# %a %f",
    };
    ArcManager m(archive.c_str());
    for (const char* t : templates) {
        str line(t);
        // A refusal returns 0 and leaves the template untouched, so no half-filled line is left
        // for a caller to run.
        EXPECT_EQ(m.make_command(line, "$(touch pwned)"), 0) << t;
        EXPECT_STREQ(line.c_str(), t);
    }
}
