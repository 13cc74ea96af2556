// View, Unpack and Delete through the browser with the shipped definitions
// and the real zip and unzip: what the viewer is handed, and the message
// that a command leaves when it could not do what was asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
constexpr uint8_t Down = 80, F4 = 62, F8 = 66, F10 = 68;  // scan codes

struct Browser {
    TempDir dir, cwd;
    MemoryFrontend frontend;
    Console console{frontend};
    std::string archive = dir.file("test.zip");
    std::string viewed = dir.file("viewed");

    // A zip made by zip of the names, in this order; the viewer appends what
    // it is shown to a file.
    explicit Browser(const std::vector<std::string>& names, const std::string& definitions = "") {
        TempDir staging;
        for (const std::string& n : names) {
            TempDir one;
            one.write(n, "the bytes of " + n + "\n");
            run_process({"/usr/bin/zip", "-q", archive, "--", n}, one.path);
        }
        dir.write("viewer", "#!/bin/sh\ncat \"$1\" >> '" + viewed + "'\n", true);
        std::string def = definitions.empty() ? std::string(VM_SOURCE_DIR) + "/archivers.def" : dir.file("archivers.def");
        if (!definitions.empty()) dir.write("archivers.def", definitions);
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", def + "\n" + dir.file("view") + "\n" + dir.file("viewer") + "\n");
    }
    // Runs the queued keys from the current directory `cwd`; gives the browser
    // as it was left.
    std::unique_ptr<ABM> run() {
        char* start = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(cwd.path.c_str()), 0);
        auto abm = std::make_unique<ABM>(console, dir.file("vm").c_str(), archive.c_str());
        testing::internal::CaptureStdout();
        abm->run();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(chdir(start), 0);
        std::free(start);
        return abm;
    }
};

std::string contents(const std::string& path) { return access(path.c_str(), F_OK) == 0 ? read_whole_file(path) : ""; }
}  // namespace

TEST(BrowserCommands, TheViewerIsHandedTheSelectedEntrysOwnBytes) {
    // unzip would extract a.txt and b.txt as well for "*.txt" as a pattern.
    Browser b({"a.txt", "*.txt", "b.txt", "[ab].txt"});
    b.frontend.press(Down);
    b.frontend.type(13);
    for (int k = 0; k < 3; ++k) b.frontend.press(Down);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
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
        Browser b({"a.txt", "*.txt", "?.txt", "long.txt"}, "archiver t\nextension zip\nos2 extract true %a %f\n"
                                                           "os2 delete zip -q -d %a -- %f '?.txt'\nend\n");
        std::string before = read_whole_file(b.archive);
        for (uint8_t k : c.keys) k == 13 ? b.frontend.type(13) : b.frontend.press(k);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        EXPECT_EQ(abm->message, c.message);
        EXPECT_EQ(read_whole_file(b.archive), before);
        EXPECT_EQ(contents(b.viewed), "");
        EXPECT_TRUE(b.cwd.list().empty());
    }
}

TEST(BrowserCommands, ViewOfAFolderEntrySaysItHasNoFileToShow) {
    Browser b({});
    TempDir staging;
    mkdir(staging.file("sub").c_str(), 0755);
    staging.write("sub/a.txt", "a\n");
    run_process({"/usr/bin/zip", "-q", b.archive, "sub", "sub/a.txt"}, staging.path);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "View `sub/`: the entry has no file name to show; nothing was run");
    EXPECT_EQ(contents(b.viewed), "");
}

TEST(BrowserCommands, AViewerThatFailsLeavesAMessage) {
    Browser b({"a.txt"});
    b.dir.write("viewer", "#!/bin/sh\nexit 3\n", true);
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "View `a.txt`: the viewer ended with status 3");
}

TEST(BrowserCommands, DeleteAndUnpackReachANameThatLooksLikeAnOption) {
    Browser b({"a.txt", "-n.txt"});
    b.frontend.press(Down);
    b.frontend.press(F8);  // -n.txt
    b.frontend.press(F4);  // a.txt
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Unpacked `a.txt` as a.txt (19 bytes)");
    EXPECT_EQ(abm->items.size(), 1u);
    EXPECT_EQ(b.cwd.list(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(b.dir.list(), (std::vector<std::string>{"test.zip", "view", "viewer", "vm.cfg"}));
}

TEST(BrowserCommands, ACommandTheDefinitionsLackIsSaidBesideTheTones) {
    Browser b({"a.txt"}, "archiver t\nextension zip\nos2 extract unzip -o -j -qq %a %p\nend\n");
    b.frontend.press(F8);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Delete `a.txt`: no delete command is defined for zip archives; nothing was changed");
}
