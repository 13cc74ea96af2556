// Add templates that go wrong (add more, fewer, change or damage the copy),
// signals during a slow add, an archive or a folder that cannot be written
// and a full disk: the archive stays byte for byte as it was, nothing is left
// beside it, and `trouble` says what the archiver did.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/stop_signals.h"
#include "support/in_child.h"
#include "support/real_archives.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// A real zip of old.txt in `place`, new.txt and two.txt in `user`, and a
// definition file whose zip add template is `add`.
struct AddScene {
    TempDir tools, place, user;
    std::string archive;
    std::string before;
    explicit AddScene(const std::string& add) {
        archive = make_archive("zip", place, {"old.txt"});
        before = read_whole_file(archive);
        user.write("new.txt", "new\n");
        user.write("two.txt", "two\n");
        tools.write("archivers.def", "archiver t\nextension zip\nos2 add " + add + "\nend\n");
        load_definitions(tools.file("archivers.def").c_str());
    }
    // Adds the names from the user's folder; the trouble, or "added".
    std::string add_names(const std::string& typed = "new.txt two.txt") const {
        if (chdir(user.path.c_str()) != 0) return "no cwd";
        ArcManager m(archive.c_str());
        AddPlan plan;
        if (!m.plan_add(typed, "", plan)) return m.trouble;
        m.count_existing(plan);
        int added = m.add_entries(plan, true);
        return added ? "added" : m.trouble;
    }
};

class AddFaults : public WithShippedDefinitions {};
}  // namespace

TEST_F(AddFaults, TheArchiveStaysAsItWasAndTheTroubleIsSaid) {
    // No ";": a comment starts there in the definition file.
    const std::string zip = "zip -q -nw \"$0\" -- ";
    struct Case {
        const char* what;
        std::string add;
        std::string said;
    } cases[] = {
        {"adds more", "sh -c 'echo more > more.txt && " + zip + "more.txt \"$@\"' %a %f",
         "the archiver would have added 1 entry more than asked for; nothing was changed"},
        {"adds fewer", "sh -c '" + zip + "\"$1\"' %a %f",
         "the archiver added 1 of 2 entries: `two.txt` is missing; nothing was changed"},
        {"changes another entry", "sh -c 'echo changed > old.txt && " + zip + "old.txt \"$@\"' %a %f",
         "the archiver would have changed 1 entry besides those added; nothing was changed"},
        {"damages the copy", "sh -c '" + zip + "\"$@\" && truncate -s -40 \"$0\"' %a %f",
         "the archiver left a damaged archive; nothing was changed"},
        {"fails", "sh -c 'echo the disk is on fire >&2 && exit 2' %a %f",
         "sh ended with status 2 (the disk is on fire); nothing was changed"},
        {"removes the copy", "sh -c 'rm \"$0\"' %a %f", "the archiver left no archive; nothing was changed"},
        {"names no file", "zip -q %a", "the add template for zip lacks %a or %f (or %p), puts one where it cannot be passed as plain text, or `new.txt` is too long for a command line; nothing more was run; nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddScene s(c.add);
        testing::internal::CaptureStdout();
        std::string said = s.add_names();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(read_whole_file(s.archive), s.before);
        EXPECT_EQ(s.place.list(), std::vector<std::string>{"test.zip"});
    }
}

TEST_F(AddFaults, ASignalDuringASlowAddLeavesTheArchiveAndNothingBeside) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDir marks;
        AddScene s("sh -c 'touch " + marks.file("started") + " && sleep 20 && zip -q -nw \"$0\" -- \"$@\"' %a %f");
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            install_stop_signals();
            std::string said;
            {
                CommandUnderWay under_way;
                said = s.add_names();
            }
            marks.write("said", said);
            end_by_pending_signal();
            _exit(0);
        }
        for (int i = 0; i < 500 && access(marks.file("started").c_str(), F_OK) != 0; ++i) usleep(10000);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        if (sig == SIGINT) {
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(marks.read("said"), "sh was cancelled by Ctrl+C; nothing was changed");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        }
        EXPECT_EQ(read_whole_file(s.archive), s.before);
        EXPECT_EQ(s.place.list(), std::vector<std::string>{"test.zip"});
    }
}

TEST_F(AddFaults, AnArchiveOrFolderThatCannotBeWrittenOrAFullDiskChangesNothing) {
    AddScene s("zip -q -nw -y %a -- %f");
    auto as_nobody = [] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::printf("\n=could not become nobody");
    };
    auto add = [&] { return s.add_names(); };
    chmod(s.user.path.c_str(), 0755);
    chmod(s.place.path.c_str(), 0777);
    chmod(s.archive.c_str(), 0444);
    EXPECT_EQ(in_child(as_nobody, add), "the archive cannot be written (Permission denied); nothing was changed");
    // Root writes anywhere, so these run as nobody, who owns the archive.
    chmod(s.archive.c_str(), 0644);
    if (geteuid() == 0) EXPECT_EQ(chown(s.archive.c_str(), 65534, 65534), 0);
    chmod(s.place.path.c_str(), 0555);
    EXPECT_EQ(in_child(as_nobody, add),
              "no private folder can be made beside the archive (Permission denied); nothing was changed");
    chmod(s.place.path.c_str(), 0755);
    EXPECT_EQ(read_whole_file(s.archive), s.before);

    // A small disk that the copy and the added file fill.
    TempDir small;
    if (mount("tmpfs", small.path.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    // The file to add fills the disk when it is staged (it cannot be linked
    // across), or leaves no room for zip's output.
    struct Case {
        size_t size;
        std::string said;
    } cases[] = {
        {12000, "`big.bin` cannot be put beside the archive (No space left on device); nothing was changed"},
        {3000, "zip ended with status 14 (zip error: Output file write failure (write error on zip file)); nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        copy_file(s.archive, small.file("test.zip"));
        std::string before = read_whole_file(small.file("test.zip"));
        AddScene on_small("zip -q -nw -y %a -- %f");
        on_small.archive = small.file("test.zip");
        // Bytes that do not compress.
        std::string noise;
        for (size_t i = 0; i < c.size; ++i) noise += static_cast<char>((i * 7919 + (i >> 3) * 31 + (i * i >> 5)) & 0xff);
        on_small.user.write("big.bin", noise);
        testing::internal::CaptureStdout();
        std::string said = on_small.add_names("big.bin");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(read_whole_file(small.file("test.zip")), before);
        EXPECT_EQ(small.list(), std::vector<std::string>{"test.zip"});
    }
    umount(small.path.c_str());
}
