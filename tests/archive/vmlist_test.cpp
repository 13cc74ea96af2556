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

#include "support/builders.h"
#include "support/process.h"

namespace {
std::string vmlist() { return std::string(VM_BUILD_DIR) + "/vmlist"; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(Vmlist, ListsTheRealArchiversFixturesAsExpected) {
    const char* fixtures[][3] = {
        {"zip", "files.zip", "files.list"},     {"arj", "files.arj", "files.list"},
        {"pak", "files.arc", "files.list"},     {"lzh", "level0.lzh", "level0.list"},
        {"lzh", "level1.lzh", "level1.list"},
    };
    for (auto& f : fixtures) {
        std::string dir = std::string("fixtures/") + f[0];
        ProcessResult r = run_process({vmlist(), f[1]}, dir, {"TZ=UTC"});
        EXPECT_EQ(r.status, 0) << f[1];
        EXPECT_EQ(r.out, read_file(dir + "/" + f[2])) << f[1];
        EXPECT_EQ(r.err, "");
    }
}

TEST(Vmlist, ExitStatusesAndMessages) {
    ProcessResult none = run_process({vmlist()});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "usage: vmlist [--names=CP|auto] FILE\n");

    ProcessResult missing = run_process({vmlist(), "/nonexistent/x.zip"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "vmlist: cannot open /nonexistent/x.zip\n");
    EXPECT_EQ(missing.out, "");

    Bytes text;
    text.text("just some text\n");
    std::string path = write_temp_file(text, "notes.txt");
    ProcessResult plain = run_process({vmlist(), path});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "vmlist: " + path + ": not a recognised archive\n");
}

namespace {
// What vmlist writes to a terminal.
std::string listed_on_a_terminal(const std::string& path) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    EXPECT_GE(pid, 0);
    if (pid == 0) {
        execl(vmlist().c_str(), "vmlist", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buf[512];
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

    ProcessResult piped = run_process({vmlist(), path});
    EXPECT_NE(piped.out.find("evil\x1b]0;title\x07\x7f.txt"), std::string::npos);

    std::string seen = listed_on_a_terminal(path);
    EXPECT_NE(seen.find("evil?]0;title??.txt"), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\x1b'), std::string::npos);
}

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
    EXPECT_EQ(seen.find('\x9b'), std::string::npos);
    EXPECT_EQ(seen.find("\xc2\x9b"), std::string::npos);
}
