// Commands that are ended part way (asked to stop, or a Ctrl+C) and the
// private folders that a vm killed part way leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "archiver/private_folder.h"
#include "archiver/shell.h"
#include "archiver/stale_folders.h"
#include "archiver/stop_signals.h"
#include "support/temp_dir.h"

namespace {
// A process that is running, or gone (a zombie counts as gone).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    return stat >> pid_field >> name >> state && state != "Z";
}

// The command starts a sleeper of its own besides the shell and says so in
// a file; gives the sleeper's process id once it is there.
struct SleepingCommand {
    TempDir dir;
    std::string line = "sleep 30 & echo $! > " + dir.file("pid") + "; wait";
    bool started() const { return access(dir.file("pid").c_str(), F_OK) == 0 && !dir.read("pid").empty(); }
    pid_t sleeper() const { return static_cast<pid_t>(std::stol(dir.read("pid"))); }
};

// A process id that no process has: a child that has ended and been reaped.
pid_t gone_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A folder laid out as make_private_folder lays it out, with that mark, and
// recorded as it records it unless `forged` (as an archive would bring it).
std::string private_folder_of(const TempDir& dir, const std::string& name, const std::string& mark,
                              bool forged = false) {
    std::string folder = dir.file(name);
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/work").c_str(), 0700);
    std::ofstream(folder + "/" + private_folder_mark) << mark;
    struct stat st {};
    lstat(folder.c_str(), &st);
    std::string record = private_folder_record(st.st_dev, st.st_ino);
    if (!forged && private_folder_pid(name) > 0) {
        mkdir(folder_of(folder_of(record)).c_str(), 0700);
        mkdir(folder_of(record).c_str(), 0700);
        std::ofstream(record) << private_folder_record_text(private_folder_pid(name), name);
    }
    return folder;
}
}  // namespace

TEST(CommandEnded, WhenAskedToStopItsWholeProcessGroupEnds) {
    SleepingCommand c;
    time_t began = time(nullptr);
    int asked = 0;
    ShellRun run = run_shell_echoed(c.line.c_str(), [&] {
        ++asked;
        return !c.started();
    });
    EXPECT_LT(time(nullptr) - began, 10);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.why_ended, "cancelled");
    EXPECT_EQ(run.status, -1);
    EXPECT_GE(asked, 2);
    ASSERT_TRUE(c.started());
    EXPECT_FALSE(running(c.sleeper())) << "what the command started is still running";

    // Asked before it starts, nothing runs.
    TempDir dir;
    run = run_shell_echoed(("touch " + dir.file("ran")).c_str(), [] { return false; });
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(dir.list().empty());
}

TEST(CommandEnded, CtrlCCancelsTheCommandAndTheNextOneRuns) {
    install_stop_signals();
    SleepingCommand c;
    bool sent = false;
    // As the terminal would: SIGINT to vm while the command runs.
    ShellRun run = run_shell_echoed(c.line.c_str(), [&] {
        if (c.started() && !sent) sent = raise(SIGINT) == 0;
        return true;
    });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.why_ended, "cancelled by Ctrl+C");
    ASSERT_TRUE(c.started());
    EXPECT_FALSE(running(c.sleeper()));
    EXPECT_EQ(pending_stop_signal(), 0);

    testing::internal::CaptureStdout();
    run = run_shell_echoed("echo fine");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.last_line, "fine");
}

TEST(StaleFolders, OnlyAMarkedFolderOfTheUsersOfAProcessThatIsGoneIsRemoved) {
    TempDir dir;
    pid_t gone = gone_pid();
    std::string mark = private_folder_mark_text(gone), g = std::to_string(gone);
    // A vm that made its folder and was killed before it could remove it.
    pid_t killed = fork();
    if (killed == 0) {
        std::string made = make_private_folder(dir.path);
        std::ofstream(made + "/partly extracted") << "x";
        _exit(made.empty() ? 1 : 0);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string killed_folder = dir.list().at(0);
    EXPECT_EQ(killed_folder.rfind(".vm-" + std::to_string(killed) + "-", 0), 0u) << killed_folder;

    private_folder_of(dir, ".vm-" + g + "-gone01", mark);  // removed
    // Left alone:
    private_folder_of(dir, ".vm-" + g + "-forged", mark, true);  // no record: an archive brought it
    std::string live = private_folder_of(dir, ".vm-" + std::to_string(getpid()) + "-mine01",
                                         private_folder_mark_text(getpid()));  // this process
    private_folder_of(dir, ".vm-1-init01", private_folder_mark_text(1));      // a live process
    mkdir(dir.file(".vm-" + g + "-nomark").c_str(), 0700);                   // no mark: not vm's
    private_folder_of(dir, ".vm-" + g + "-wrong1", "vm 1\n");               // the mark names another
    std::string linked = private_folder_of(dir, ".vm-" + g + "-link01", "");  // the mark is a link
    unlink((linked + "/" + private_folder_mark).c_str());
    symlink((live + "/" + private_folder_mark).c_str(), (linked + "/" + private_folder_mark).c_str());
    dir.write(".vm-" + g + "-file01", mark);                                       // a file
    symlink(live.c_str(), dir.file(".vm-" + g + "-slink1").c_str());              // a link to a folder
    private_folder_of(dir, ".vm-x" + g + "-other1", mark);                        // another form of name
    private_folder_of(dir, ".vm-" + g + "-longer-name", mark);
    if (geteuid() == 0) {  // another user's
        std::string foreign = private_folder_of(dir, ".vm-" + g + "-nobody", mark);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }
    dir.write("mine.txt", "the user's");

    std::vector<std::string> expected;
    for (const std::string& name : dir.list())
        if (name.rfind(killed_folder, 0) != 0 && name.rfind(".vm-" + g + "-gone01", 0) != 0) expected.push_back(name);
    EXPECT_EQ(remove_stale_private_folders(dir.path), 2);
    EXPECT_EQ(dir.list(), expected);
}
