/*
 * Checks how the configuration file's name comes from the program's path, how its lines become the
 * fields of program_config, and how find_on_path searches. A test that loads writes vm.cfg into
 * its own temporary folder and passes that folder's vm to load. The results land in the global
 * program_config, so expectations must follow the load they belong to. The current directory, PATH
 * and HOME are process-wide, so tests that change them set them again afterwards.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "setup/find_on_path.h"
#include "setup/program_config.h"
#include "support/temp_dir.h"

// Only a three-character extension in the last path component is replaced: vm.exe becomes vm.cfg,
// while vm.long gains a second extension. The dots in /opt/v1.2/vm and /opt/vm.a/b belong to
// directories and must not be cut.
TEST(ProgramConfig, FileNameReplacesAThreeCharacterExtension) {
    EXPECT_EQ(ProgramConfig::file_name("build/vm"), "build/vm.cfg");
    EXPECT_EQ(ProgramConfig::file_name("/usr/bin/vm.exe"), "/usr/bin/vm.cfg");
    EXPECT_EQ(ProgramConfig::file_name("/opt/v1.2/vm"), "/opt/v1.2/vm.cfg");
    EXPECT_EQ(ProgramConfig::file_name("/opt/vm.a/b"), "/opt/vm.a/b.cfg");
    EXPECT_EQ(ProgramConfig::file_name("vm.long"), "vm.long.cfg");
    EXPECT_EQ(ProgramConfig::file_name("vm"), "vm.cfg");
}

TEST(ProgramConfig, ReadsThreeLinesInTextMode) {
    TempDir dir;
    // Carriage returns are dropped, but blanks at either end of a value stay.
    dir.write("vm.cfg", "/defs/archivers.def\r\n  /view dir  \r\nless -R\r\n\x1aignored\n");
    ProgramConfig::load(dir.file("vm").c_str());
    EXPECT_EQ(program_config.definition_file, "/defs/archivers.def");
    EXPECT_EQ(program_config.view_directory, "  /view dir  ");
    EXPECT_EQ(program_config.viewer_command, "less -R");
}

TEST(ProgramConfig, ALongLineGoesOnInTheNextValue) {
    TempDir dir;
    // A value holds at most 255 characters. Of the 300, 45 are left for the second value, and the
    // line end after them makes "second" the third.
    dir.write("vm.cfg", std::string(300, 'x') + "\nsecond\nthird\n");
    ProgramConfig::load(dir.file("vm").c_str());
    EXPECT_EQ(program_config.definition_file, std::string(255, 'x'));
    EXPECT_EQ(program_config.view_directory, std::string(45, 'x'));
    EXPECT_EQ(program_config.viewer_command, "second");
}

TEST(ProgramConfig, ShortFilesLeaveTheLaterValuesEmpty) {
    TempDir dir;
    dir.write("vm.cfg", "defs\nview");
    ProgramConfig::load(dir.file("vm").c_str());
    EXPECT_EQ(program_config.view_directory, "view");
    EXPECT_EQ(program_config.viewer_command, "");
}

namespace {
struct InDirectory {
    std::string saved;
    explicit InDirectory(const std::string& dir) {
        char buf[4096];
        saved = getcwd(buf, sizeof buf);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};
struct PathSetting {
    std::string saved;
    explicit PathSetting(const std::string& value) {
        // The old value is copied, since setenv may invalidate the pointer getenv gave.
        const char* p = std::getenv("PATH");
        saved = p ? p : "";
        setenv("PATH", value.c_str(), 1);
    }
    ~PathSetting() { setenv("PATH", saved.c_str(), 1); }
};
}  // namespace

// The help screen and View both see the view directory as expanded here.
TEST(ProgramConfig, AViewDirectoryUnderTildeIsInTheHomeDirectory) {
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        const char* configured;
        const char* home;
        std::string expected;
    } cases[] = {
        {"~/.cache/vm/view", "/home/u", "/home/u/.cache/vm/view"},
        {"~other/view", "/home/u", "~other/view"},
        {"/var/view", "/home/u", "/var/view"},
        // HOME empty or unset: the password database's home.
        {"~/view", "", std::string(getpwuid(getuid())->pw_dir) + "/view"},
        {"~/view", nullptr, std::string(getpwuid(getuid())->pw_dir) + "/view"},
    };
    for (const Case& c : cases) {
        ProgramConfig config;
        config.view_directory = c.configured;
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(config.expanded_view_directory(), c.expected) << c.configured;
    }
    setenv("HOME", home.c_str(), 1);
    // A user the password database does not know, without HOME: no view
    // directory at all, never a literal "~".
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take a user id no one has";
    // Root cannot undo setuid, so a child takes the unknown id. It exits with 0 only if the id was
    // taken, has no password entry and gave an empty directory; _exit keeps it from running the
    // test program's exit handlers.
    pid_t child = fork();
    if (child == 0) {
        unsetenv("HOME");
        ProgramConfig config;
        config.view_directory = "~/.cache/vm/view";
        _exit(setuid(54321) == 0 && !getpwuid(54321) && config.expanded_view_directory().empty() ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FindOnPath, CurrentDirectoryFirstThenPathInOrder) {
    TempDir cwd, first, second, third;
    cwd.write("both.zip", "x");
    third.write("both.zip", "x");
    third.write("third.zip", "x");
    // Both guards are declared after the TempDirs, so they are destroyed first and the test has
    // left cwd before that folder goes.
    InDirectory in(cwd.path);
    // The path has an empty element and one with a trailing slash; the search for third.zip must
    // get past both.
    PathSetting path(first.path + "::" + second.path + "/:" + third.path);
    EXPECT_EQ(find_on_path("both.zip"), cwd.file("both.zip"));
    EXPECT_EQ(find_on_path("third.zip"), third.file("third.zip"));
    EXPECT_EQ(find_on_path("missing.zip"), std::nullopt);
    EXPECT_EQ(find_on_path(third.file("third.zip")), third.file("third.zip"));
    EXPECT_EQ(find_on_path("/nonexistent/x.zip"), std::nullopt);
    EXPECT_EQ(find_on_path(""), std::nullopt);
}

TEST(ProgramConfig, AFourthLineNamesTheCodePageOfTheNames) {
    TempDir dir;
    // The cp866 case comes first, so the later two also show that a load clears the names left by
    // the one before.
    for (auto [content, names] : {std::pair<const char*, const char*>{"d\nv\nless\nnames=cp866\n", "cp866"},
                                  {"d\nv\nless\n", ""},
                                  {"d\nv\nless\nsomething else\n", ""}}) {
        dir.write("vm.cfg", content);
        ProgramConfig::load(dir.file("vm").c_str());
        EXPECT_EQ(program_config.viewer_command, "less");
        EXPECT_EQ(program_config.names, names) << content;
    }
}

TEST(ProgramConfig, AViewLimitLineSetsTheSizeOverWhichViewAsks) {
    TempDir dir;
    constexpr uint64_t gib = uint64_t(1) << 30;
    for (auto [lines, limit] : {std::pair<const char*, uint64_t>{"", gib},
                                {"view_limit=512M\n", 512u << 20},
                                {"names=cp866\nview_limit=2G\n", 2 * gib},
                                {"view_limit=4096\n", 4096},
                                {"view_limit=64k\n", 64u << 10},
                                {"view_limit=0\n", 0},
                                {"view_limit=\n", gib},
                                {"view_limit=lots\n", gib},
                                {"view_limit=5T\n", gib}}) {
        // Each load must start from the 1 GiB default again: the case without a number follows
        // view_limit=0. 512M is 512 << 20, or 536870912 bytes, while the unknown suffix T leaves
        // the default.
        dir.write("vm.cfg", std::string("d\nv\nless\n") + lines);
        ProgramConfig::load(dir.file("vm").c_str());
        EXPECT_EQ(program_config.view_limit, limit) << lines;
    }
}
