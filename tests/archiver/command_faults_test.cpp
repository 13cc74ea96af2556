// Archivers that go wrong: a delete that damages the copy, fails, or removes
// other entries; a folder where no copy can be made; an extract that leaves
// no file, a link or a folder.  The archive and the user's files stay as they
// were, and `trouble` says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/shell.h"
#include "support/in_child.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
// A real zip of a.txt, b.txt and c.txt, and a definition file whose zip
// template runs a script with the archive and the name as $1 and $2.
struct Scripted {
    TempDir tools, dir;
    std::string archive = dir.file("test.zip");

    explicit Scripted(const std::string& keyword, const std::string& body) {
        TempDir staging;
        for (const char* n : {"a.txt", "b.txt", "c.txt"}) staging.write(n, std::string("the bytes of ") + n + "\n");
        run_process({"/usr/bin/zip", "-q", archive, "a.txt", "b.txt", "c.txt"}, staging.path);
        tools.write("tool", "#!/bin/sh\n" + body, true);
        tools.write("archivers.def", "archiver t\nextension zip\nos2 " + keyword + " " + tools.file("tool") +
                                         " %a %f\nend\n");
        load_definitions(tools.file("archivers.def").c_str());
    }
};

std::map<std::string, std::string> files_in(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.list()) {
        struct stat st {};
        lstat(dir.file(name).c_str(), &st);
        files[name] = S_ISREG(st.st_mode) ? read_whole_file(dir.file(name)) : "(not a file)";
    }
    return files;
}

}  // namespace

TEST(DeleteFaults, TheArchiveStaysAsItWasAndTheTroubleIsSaid) {
    struct Case {
        const char* what;
        std::string body;
        std::string said;
    } cases[] = {
        {"truncates the copy", "head -c 60 \"$1\" > \"$1.t\"; mv \"$1.t\" \"$1\"\n", "the archiver would have removed 2 entries"},
        {"fails", "echo 'first line'; echo 'the disk is on fire' >&2; exit 2\n",
         "tool ended with status 2 (the disk is on fire)"},
        {"deletes another entry", "zip -q -d \"$1\" b.txt\n", "the archiver would have removed another entry"},
        {"deletes two", "zip -q -d \"$1\" a.txt b.txt\n", "the archiver would have removed 2 entries"},
        {"deletes nothing", "true\n", "the archiver removed nothing"},
        {"removes the archive", "rm \"$1\"\n", "the archiver would have removed the whole archive"},
        {"writes a text", "echo text > \"$1\"\n", "the archiver left an archive that vm cannot read"},
        // The local headers still list what is left; the zip is damaged all the same.
        {"cuts the end of the directory", "zip -q -d \"$1\" a.txt && truncate -s -10 \"$1\"\n",
         "the archiver left a damaged archive"},
        // The archiver names the copy it worked on; the user knows the archive.
        {"names the copy", "echo \"cannot open ($1)\"; exit 3\n", "tool ended with status 3 (cannot open (ARCHIVE))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripted s("delete", c.body);
        std::string before = read_whole_file(s.archive);
        ArcManager m(s.archive.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.delete_entry("a.txt", 0), 0);
        testing::internal::GetCapturedStdout();
        std::string said = c.said;
        if (size_t at = said.find("ARCHIVE"); at != std::string::npos) said.replace(at, 7, s.archive);
        EXPECT_EQ(m.trouble, said + "; nothing was changed");
        EXPECT_EQ(read_whole_file(s.archive), before);
        EXPECT_EQ(s.dir.list(), std::vector<std::string>{"test.zip"});
        EXPECT_TRUE(m.valid());
    }
}

TEST(DeleteFaults, WhatTheArchiverLeavesBesideTheCopyGoesWithIt) {
    Scripted s("delete", "cp \"$1\" \"$1.bak\"; : > leftover.tmp; zip -q -d \"$1\" \"$2\"\n");
    ArcManager m(s.archive.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.delete_entry("b.txt", 1), 1) << m.trouble;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.dir.list(), std::vector<std::string>{"test.zip"});
    std::string line;
    std::vector<std::string> names;
    while (m.next(line)) names.push_back(m.item_name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST(DeleteFaults, NoCopyBesideTheArchiveChangesNothing) {
    Scripted s("delete", "zip -q -d \"$1\" \"$2\"\n");
    std::string before = read_whole_file(s.archive);
    auto run_delete = [&] {
        ArcManager m(s.archive.c_str());
        m.delete_entry("a.txt", 0);
        return m.trouble;
    };
    // A folder that cannot be written: root writes anywhere, so the delete
    // runs as nobody there; others lose the right to write.
    chmod(s.dir.path.c_str(), 0555);
    chmod(s.archive.c_str(), 0644);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(s.archive.c_str(), 65534, 65534), 0);  // nobody may write the archive
    }
    std::string said = in_child(
        [] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::printf("\n=could not become nobody");
        },
        run_delete);
    chmod(s.dir.path.c_str(), 0755);
    EXPECT_EQ(said, "no private folder can be made beside the archive (Permission denied); nothing was changed");
    EXPECT_EQ(read_whole_file(s.archive), before);

    // A full disk, as the copy meets it: files may grow no larger than a few bytes.
    said = in_child(
        [] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit small{16, 16};
            setrlimit(RLIMIT_FSIZE, &small);
        },
        run_delete);
    EXPECT_EQ(said, "no copy of the archive can be made beside it (File too large); nothing was changed");
    EXPECT_EQ(read_whole_file(s.archive), before);
    EXPECT_EQ(s.dir.list(), std::vector<std::string>{"test.zip"});
}

TEST(UnpackFaults, NothingArrivesButTheEntrysOwnFile) {
    struct Case {
        const char* what;
        std::string body;
        std::string said;  // empty when a.txt arrives
    } cases[] = {
        {"extracts nothing", "true\n", "no file `a.txt` was extracted; nothing was unpacked"},
        {"extracts another file", "echo other > b.txt\n", "no file `a.txt` was extracted; nothing was unpacked"},
        {"makes a link", "ln -s /etc/passwd a.txt\n", "no file `a.txt` was extracted; nothing was unpacked"},
        {"makes a folder", "mkdir a.txt\n", "no file `a.txt` was extracted; nothing was unpacked"},
        {"fails after a part", "echo part > a.txt; echo 'crc error' >&2; exit 2\n",
         "tool ended with status 2 (crc error); nothing was unpacked"},
        {"extracts more", "echo mine > a.txt; echo more > b.txt; mkdir sub; echo x > sub/c.txt\n", ""},
        {"keeps the stored folder", "mkdir -p d; echo mine > d/a.txt\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripted s("extract", c.body);
        TempDir cwd;
        cwd.write("b.txt", "the user's b");
        std::map<std::string, std::string> expected = files_in(cwd);
        if (c.said.empty()) expected["a.txt"] = "mine\n";
        char* start = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(cwd.path.c_str()), 0);
        ArcManager m(s.archive.c_str());
        testing::internal::CaptureStdout();
        int arrived = m.unpack_entry(std::string(c.what) == "keeps the stored folder" ? "d/a.txt" : "a.txt");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(chdir(start), 0);
        std::free(start);
        EXPECT_EQ(arrived, c.said.empty() ? 1 : 0);
        EXPECT_EQ(m.trouble, c.said);
        EXPECT_EQ(files_in(cwd), expected);
    }
}

TEST(UnpackFaults, AFolderOfTheNameOrTheArchiveItselfIsNeverReplaced) {
    Scripted s("extract", "echo mine > \"${2##*/}\"\n");
    TempDir cwd;
    mkdir(cwd.file("a.txt").c_str(), 0755);
    char* start = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    ArcManager m(s.archive.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.unpack_entry("a.txt"), 0);
    EXPECT_EQ(m.trouble, "`a.txt` was not unpacked: a folder of that name is here; nothing was unpacked");
    ASSERT_EQ(chdir(s.dir.path.c_str()), 0);
    std::string before = read_whole_file(s.archive);
    EXPECT_EQ(m.unpack_entry("test.zip"), 0);
    EXPECT_EQ(m.trouble, "`test.zip` was not unpacked: that is the archive itself; nothing was unpacked");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(start), 0);
    std::free(start);
    EXPECT_EQ(read_whole_file(s.archive), before);
    EXPECT_EQ(s.dir.list(), std::vector<std::string>{"test.zip"});
}

TEST(UnpackFaults, FoldersTheArchiverMadeReadOnlyGoAsWell) {
    // Removing what a folder holds needs the right to write it; as root that
    // is never missing, so the unpack runs as nobody.
    Scripted s("extract", "echo mine > a.txt; mkdir -p d/e; echo x > d/e/f; chmod 0500 d/e d; chmod 0 d/e\n");
    TempDir cwd;
    chmod(cwd.path.c_str(), 0777);
    chmod(s.dir.path.c_str(), 0755);
    chmod(s.tools.path.c_str(), 0755);
    std::string said = in_child(
        [] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::printf("\n=could not become nobody");
        },
        [&] {
            if (chdir(cwd.path.c_str()) != 0) return std::string("no cwd");
            ArcManager m(s.archive.c_str());
            return std::to_string(m.unpack_entry("a.txt")) + " " + m.trouble;
        });
    EXPECT_EQ(said, "1 ");
    EXPECT_EQ(cwd.list(), std::vector<std::string>{"a.txt"});
}

TEST(ShellEchoed, TheOutputIsShownAsItComesAndItsLastLineKept) {
    testing::internal::CaptureStdout();
    ShellRun run = run_shell_echoed("echo one; echo two >&2; printf 'three\\n\\n  \\n'; exit 3");
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, "one\ntwo\nthree\n\n  \n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.last_line, "three");
    // Something the command left running with the pipe open does not keep
    // vm waiting once the command itself has ended.
    // (Not captured: a capture keeps a copy of the test's own output open,
    // which the sleeper would inherit.)
    time_t began = time(nullptr);
    run = run_shell_echoed("sleep 8 & echo started");
    EXPECT_LT(time(nullptr) - began, 5);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.last_line, "started");
}

TEST(ShellEchoed, NothingItWritesDrivesTheTerminal) {
    // What arj and jlha print holds the names: each sequence as they print it.
    struct Case {
        const char* printed;  // printf text
        std::string shown;
    } cases[] = {
        {"Extracting \\033]52;c;aGk=\\007 OK\\n", "Extracting ?]52;c;aGk=? OK\n"},   // OSC 52: the clipboard
        {"delete \\033]2;TITLE\\033\\\\\\n", "delete ?]2;TITLE?\\\n"},                // OSC 2: the title
        {"\\033[2J\\033[31m\\b\\177 x\\r\\n", "?[2J?[31m?? x\r\n"},                   // clear, colour, BS, DEL
        {"\\302\\233""2J \\233""2J\\tend\\n", "??2J ?2J\tend\n"},                      // C1 CSI, UTF-8 and raw
        {"a\\342\\200\\256b \\303\\251\\n", "a\xEF\xBF\xBD" "b \xC3\xA9\n"},           // RLO; an é stays
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        run_shell_echoed((std::string("printf '") + c.printed + "'").c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown) << c.printed;
    }
    // A character split between two writes arrives whole.
    testing::internal::CaptureStdout();
    run_shell_echoed("printf '\\303'; sleep 0.2; printf '\\251\\n'");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\xC3\xA9\n");
}

TEST(ShellEchoed, AVmKilledWhileItRunsLeavesNothingOfTheCommandRunning) {
    TempDir dir;
    // The shell starts the sleeper as a child of its own, as a template of
    // several commands does.
    std::string line = "sleep 30 & echo $! > " + dir.file("pid") + "; wait; sleep 30";
    pid_t vm = fork();
    if (vm == 0) {
        run_shell_echoed(line.c_str());
        _exit(0);
    }
    for (int i = 0; i < 200 && dir.read("pid").empty(); ++i) usleep(20000);
    ASSERT_FALSE(dir.read("pid").empty());
    pid_t sleeper = static_cast<pid_t>(std::stol(dir.read("pid")));
    kill(vm, SIGKILL);
    waitpid(vm, nullptr, 0);
    auto running = [](pid_t pid) {
        std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
        size_t after = stat.rfind(')');
        return after != std::string::npos && stat.size() > after + 2 && stat[after + 2] != 'Z';
    };
    for (int i = 0; i < 100 && running(sleeper); ++i) usleep(20000);
    EXPECT_FALSE(running(sleeper)) << "the command's sleeper outlived vm";
}
