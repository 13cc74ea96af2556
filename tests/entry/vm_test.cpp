// The vm program as a process, copied beside a configuration of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {
// One directory holds the copied program, its configuration, the viewer script and the log; the
// other is the working directory of each run, so a test can list it and see just what a run left
// there. The directories are declared first because the two paths after them are built from bin.
struct Program {
    TempDir bin, files;
    std::string vm = bin.file("vm");
    std::string log = bin.file("log");
    Program() {
        copy_file(std::string(VM_BUILD_DIR) + "/vm", vm);
        chmod(vm.c_str(), 0755);
        // The script puts brackets around each argument, so a name split at a space would show as
        // two pairs. It appends to the log, so a test that runs the viewer more than once must
        // remove the log between runs.
        bin.write("viewer", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> " + log + "\n", true);
    }
    void configure(const std::string& content) const { bin.write("vm.cfg", content); }
    // The order of the lines matters: the archiver definitions, then the view directory, then the
    // viewer.
    void configure_viewer() const {
        configure(std::string(VM_SOURCE_DIR) + "/archivers.def\n" + bin.file("view") + "\n" + bin.file("viewer") + "\n");
    }
    ProcessResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{vm};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_process(argv, files.path, {"TERM=xterm"});
    }
    // Empty when the viewer never ran, as one run with an argument leaves at least a pair of
    // brackets.
    std::string viewed() const { return bin.read("log"); }
};
}  // namespace

TEST(Vm, UsageWithoutAnArgument) {
    Program p;
    ProcessResult r = p.run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Velmora/2 v0.01 (c) 2026 vm developers\nRun: vm <filename.ext>\n");
    EXPECT_EQ(std::string("(c) 2026 vm developers").size(), 22u);
    EXPECT_EQ(r.err, "");
}

// No configuration is written here, so the program finds none beside itself. The message is
// expected on standard output, not on standard error.
TEST(Vm, MissingConfigurationEndsWithStatus2BeforeTheViewer) {
    Program p;
    p.files.write("notes.txt", "plain text\n");
    ProcessResult r = p.run({"notes.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Can't open config file: " + p.bin.file("vm.cfg") + "\n");
    EXPECT_EQ(p.viewed(), "");
}

// The names hold spaces, quotes and shell operators. If one were pasted into a shell command
// unquoted, it would be split or would run its touch, and either shows in the log or in the
// working directory.
TEST(Vm, ViewerGetsTheNameAsTypedAsOneArgument) {
    Program p;
    p.configure_viewer();
    const char* names[] = {"notes.txt", "with space.txt", "it's.txt", "say \"x\".txt", "a;touch pwned",
                           "$(touch pwned)", "`touch pwned`", "a|b&c>d", "not-there.zip"};
    for (const char* name : names) {
        // The name left out here has no file behind it and still has to reach the viewer, although
        // it ends like an archive.
        if (std::string(name) != "not-there.zip") p.files.write(name, "plain text\n");
        unlink(p.log.c_str());
        ProcessResult r = p.run({name, "second-argument-ignored"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "") << name;  // the terminal is never touched
        std::string expected = "[";
        expected += name;
        expected += "]";
        EXPECT_EQ(p.viewed(), expected) << name;
    }
    std::vector<std::string> listed = p.files.list();
    // Whole names are compared, so the test's own files, such as the one named "a;touch pwned", do
    // not count.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "pwned"), 0);
}

// With the viewer's line absent, a command made of an empty viewer and the file name would run the
// file itself. The file is therefore an executable script, and its directory leads PATH; had it
// run, a file named "ran" would stand beside it.
TEST(Vm, ConfigurationOfTwoLinesRunsNoViewer) {
    Program p;
    p.configure("defs\nview\n");
    p.files.write("danger", "#!/bin/sh\ntouch ran\n", true);
    ProcessResult r = run_process({p.vm, "danger"}, p.files.path, {"PATH=" + p.files.path + ":/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(p.files.list(), std::vector<std::string>{"danger"});
}

// The line of 300 characters takes up two values, so the script's path, written second, is read as
// the third value, the viewer. The last line then comes too late to be used.
TEST(Vm, LongConfigurationLineShiftsTheLaterValues) {
    Program p;
    p.configure(std::string(300, 'd') + "\n" + p.bin.file("viewer") + "\nnot the viewer\n");
    p.files.write("notes.txt", "x");
    p.run({"notes.txt"});
    EXPECT_EQ(p.viewed(), "[notes.txt]");
}

// With no keyboard to read, vm draws its first screen and quits; the title
// names the archive it opened, its path as it is (in capitals it would name
// another file).
TEST(Vm, ArchiveFoundInTheCurrentDirectoryBeforeThePath) {
    Program p;
    p.configure_viewer();
    // The first two directories stay empty, so the search has to go on past them to the third. The
    // archive both.zip lies there and in the working directory, and the title tells which copy was
    // opened.
    TempDir first, second, third;
    std::string zip = std::string(VM_SOURCE_DIR) + "/tests/fixtures/zip/ten.zip";
    copy_file(zip, p.files.file("both.zip"));
    copy_file(zip, third.file("both.zip"));
    copy_file(zip, third.file("third.zip"));
    std::string path = "PATH=" + first.path + ":" + second.path + ":" + third.path;
    ProcessResult here = run_process({p.vm, "both.zip"}, p.files.path, {"TERM=xterm", path});
    EXPECT_NE(here.out.find("ZIP: " + p.files.file("both.zip")), std::string::npos);
    ProcessResult far = run_process({p.vm, "third.zip"}, p.files.path, {"TERM=xterm", path});
    EXPECT_NE(far.out.find("ZIP: " + third.file("third.zip")), std::string::npos);
    // An archive that is found is opened by vm itself and not handed to the viewer.
    EXPECT_EQ(p.viewed(), "");
}

// Options come before the file; --help and --version print and end, an
// unknown option is named on standard error with the usage, status 2.
TEST(Vm, OptionsBeforeTheFile) {
    Program p;
    p.configure_viewer();
    // A file of this name exists, yet the bare word must still be read as the option.
    p.files.write("--help", "a file of that name\n");
    p.files.write("notes.txt", "plain text\n");
    for (const char* help : {"--help", "-h"}) {
        ProcessResult r = p.run({help});
        EXPECT_EQ(r.status, 0) << help;
        // Finding the text at position 0 means that the output begins with it.
        EXPECT_EQ(r.out.rfind("Usage: vm [OPTION]... FILE\n", 0), 0u) << help;
        EXPECT_NE(r.out.find("\n  F8                    Delete the entry from the archive, after a question\n"), std::string::npos);
        EXPECT_NE(r.out.find("\n  " + p.bin.file("vm.cfg") + "\n"), std::string::npos);
        EXPECT_NE(r.out.find("\n  --version              print the version and end\n"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    ProcessResult version = p.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Velmora/2 v0.1\n");

    // The last of these looks like a file name, but its leading dash makes it an option. Each run
    // also names a readable file, so the empty log checked after the loop shows that the error
    // stops the run before the viewer.
    for (const char* unknown : {"--bogus", "-x", "--help=yes", "-n.txt"}) {
        ProcessResult r = p.run({unknown, "notes.txt"});
        EXPECT_EQ(r.status, 2) << unknown;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                  std::string("vm: ") + (unknown == std::string("--help=yes") ? "option --help takes no value"
                                                                              : "unknown option " + std::string(unknown)));
        EXPECT_NE(r.err.find("\nUsage: vm [OPTION]... FILE\n"), std::string::npos);
    }
    EXPECT_EQ(p.viewed(), "");

    // A file of an option's name, and options after the file, reach the viewer.
    struct Case {
        // After "--" a name with a leading dash is handed on as "./--help", so that the viewer
        // cannot take it for an option of its own; notes.txt needs no such prefix and stays as
        // typed.
        std::vector<std::string> args;
        std::string viewed;
    } files[] = {
        {{"./--help"}, "[./--help]"},
        {{"--", "--help"}, "[./--help]"},
        {{"notes.txt", "--help"}, "[notes.txt]"},
        {{"--", "notes.txt"}, "[notes.txt]"},
    };
    for (const Case& c : files) {
        unlink(p.log.c_str());
        ProcessResult r = p.run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(p.viewed(), c.viewed) << c.args[0];
    }
}

// The bad value must end the run even though a good file follows it; the same file is then viewed
// once the value is a known one, so only the code page makes the difference.
TEST(Vm, AnUnknownCodePageInTheNamesOptionEndsWithStatus2) {
    Program p;
    p.configure_viewer();
    p.files.write("notes.txt", "plain text\n");
    ProcessResult r = p.run({"--names=cp9999", "notes.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "vm: unknown code page in --names=cp9999\n");
    EXPECT_EQ(p.viewed(), "");
    // A known one: the file after it is handed to the viewer as before.
    r = p.run({"--names=cp866", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(p.viewed(), "[notes.txt]");
}
