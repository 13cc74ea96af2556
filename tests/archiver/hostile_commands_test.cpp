// Archives crafted as an attacker would, through the real archivers of the
// shipped definitions: what lands, what is swept, what a delete keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/stale_folders.h"
#include "support/process.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
class HostileCommands : public WithShippedDefinitions {};

// Adds the files of `from` (in that order) to a new archive with the real archiver.
std::string archive_of(const std::string& extension, const TempDir& from, const std::vector<std::string>& names,
                       const TempDir& into) {
    // The extension also picks the archiver below; whatever is not zip, lzh or 7z goes to arj.
    std::string archive = into.file("test." + extension);
    std::vector<std::string> argv = extension == "zip"   ? std::vector<std::string>{"/usr/bin/zip", "-q", archive}
                                    : extension == "lzh" ? std::vector<std::string>{"/usr/bin/jlha", "aq", archive}
                                    : extension == "7z"  ? std::vector<std::string>{"/usr/bin/7zz", "a", "-bso0", archive}
                                                         : std::vector<std::string>{"/usr/bin/arj", "a", "-y", archive};
    argv.insert(argv.end(), names.begin(), names.end());
    // Run inside `from`, so the entries get the bare names and not the path of the temporary
    // folder.
    ProcessResult r = run_process(argv, from.path);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return archive;
}

// lstat looks at a link itself, not its target. A missing file gives 0, the same as a file without
// any permission bits.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
}  // namespace

TEST_F(HostileCommands, UnpackedFilesLoseSetuidSetgidAndStickyAndTakeTheUmask) {
    struct Case {
        const char* name;
        // The landed mode is the stored one without the three special bits and without the umask's
        // bits: 06777 becomes 0777, then 0755; 0666 becomes 0644; 0640 has nothing to lose.
        mode_t stored, landed;  // under a umask of 022
    } cases[] = {{"suid", 06777, 0755}, {"sgid", 02755, 0755}, {"sticky", 01777, 0755},
                 {"open", 0777, 0755},  {"rw", 0666, 0644},    {"plain", 0640, 0640}};
    mode_t was = umask(022);
    for (const char* extension : {"zip", "lzh", "arj"}) {
        TempDir files, dir;
        std::vector<std::string> names;
        for (const Case& c : cases) {
            files.write(c.name, c.name);
            // chmod is not subject to the umask, so the file gets exactly the stored mode. It has
            // to come before archive_of, which records the mode in the archive.
            chmod(files.file(c.name).c_str(), c.stored);
            names.push_back(c.name);
        }
        std::string archive = archive_of(extension, files, names, dir);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(extension) + " " + c.name);
            TempDir cwd;
            // unpack_entry puts the file into the current folder, hence a new one for each case.
            ASSERT_EQ(chdir(cwd.path.c_str()), 0);
            ArcManager m(archive.c_str());
            testing::internal::CaptureStdout();
            int arrived = m.unpack_entry(c.name);
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(arrived, 1) << m.trouble;
            // jlha gives every file the umask's mode; the others restore the stored one.
            if (std::string(extension) == "lzh")
                EXPECT_EQ(mode_of(cwd.file(c.name)) & 07022, 0u);
            else
                EXPECT_EQ(mode_of(cwd.file(c.name)), c.landed);
        }
    }
    // The umask belongs to the whole process, so later tests would inherit 022.
    umask(was);
}

TEST_F(HostileCommands, AnArchiveChangedWhileTheDeleteRanIsNotReplaced) {
    TempDir files, dir, tools;
    files.write("a.txt", "a");
    files.write("b.txt", "b");
    std::string archive = archive_of("zip", files, {"a.txt", "b.txt"}, dir);
    // While the archiver works on the copy, someone adds to the archive itself.
    files.write("new.txt", "added meanwhile");
    // The script reaches the archive by its full path, while $1 is the copy it was given. The
    // subshell keeps the cd to itself, and exec makes the status of zip that of the tool, so the
    // delete on the copy succeeds and only the change to the archive can stop it.
    tools.write("slow-delete",
                "#!/bin/sh\n(cd '" + files.path + "' && zip -q '" + archive + "' new.txt)\nexec zip -q -d \"$1\" \"$2\"\n",
                true);
    tools.write("archivers.def", "archiver z\nextension zip\nos2 delete " + tools.file("slow-delete") + " %a %f\nend\n");
    // This load replaces the tables, so zip's delete is now the script.
    load_definitions(tools.file("archivers.def").c_str());
    ArcManager m(archive.c_str());
    testing::internal::CaptureStdout();
    int deleted = m.delete_entry("a.txt");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(m.trouble, "the archive changed meanwhile (while the archiver worked on a copy of it); nothing was changed");
    ProcessResult listed = run_process({"/usr/bin/unzip", "-Z1", archive});
    // Both halves count: a.txt is still there, so the edited copy was dropped, and new.txt was not
    // lost.
    EXPECT_EQ(listed.out, "a.txt\nb.txt\nnew.txt\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"test.zip"});
}

TEST_F(HostileCommands, AForgedPrivateFolderIsNeitherUnpackedNorSweptAway) {
    TempDir files, dir, cwd;
    // The mark file below repeats the number in this name, so the folder looks like a private one
    // in both name and content.
    std::string forged = ".vm-3999999-abcdef";
    mkdir(files.file(forged).c_str(), 0700);
    mkdir(files.file(forged + "/work").c_str(), 0700);
    files.write(forged + "/vm-private-folder", "vm 3999999\n");
    files.write(forged + "/work/important-report.txt", "the user's work");
    files.write("ok.txt", "ok");
    std::vector<std::string> names = {forged + "/vm-private-folder", forged + "/work/important-report.txt", "ok.txt"};
    std::string archive = archive_of("zip", files, names, dir);

    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    ArcManager m(archive.c_str());
    UnpackResult result;
    {
        UnpackPlan plan;
        testing::internal::CaptureStdout();
        // All three names are asked for, so the refusal has to come when the files are moved: two
        // lie under the forged folder and are blocked, and ok.txt alone lands.
        bool extracted = m.extract_for_unpack(names, "", true, ".", plan);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(extracted) << m.trouble;
        result = move_unpacked(plan, OnExisting::Replace, archive);
    }
    EXPECT_EQ(result.landed, 1);
    EXPECT_EQ(result.blocked, 2);
    EXPECT_NE(result.trouble.find("a name of the form of vm's private folders is never unpacked"), std::string::npos);
    EXPECT_EQ(cwd.list(), std::vector<std::string>{"ok.txt"});

    // Brought by another tool, mark and all: a later vm leaves it.
    ProcessResult r = run_process({"/usr/bin/unzip", "-o", "-qq", archive}, cwd.path);
    ASSERT_EQ(r.status, 0) << r.err;
    // The folder now lies in cwd with its mark; the result 0 and the report still readable
    // afterwards show that it was left alone.
    EXPECT_EQ(remove_stale_private_folders(cwd.path), 0);
    EXPECT_EQ(read_whole_file(cwd.file(forged + "/work/important-report.txt")), "the user's work");
}

// A self-extracting archive is a program followed by the archive. A delete has to edit the second
// part, keep the first byte for byte, and leave something that still unpacks.
TEST_F(HostileCommands, DeleteKeepsTheProgramOfASelfExtractingArchive) {
    struct Case {
        const char* extension;
        bool real_program;  // arj a -je makes one that runs here
    } cases[] = {{"arj", true}, {"lzh", false}, {"zip", false}, {"7z", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        TempDir files, dir;
        files.write("a.txt", "one\n");
        files.write("b.txt", "two\n");
        std::string archive = dir.file("sfx");
        if (c.real_program) {
            ProcessResult r = run_process({"/usr/bin/arj", "a", "-je", "-y", archive, "a.txt", "b.txt"}, files.path);
            ASSERT_EQ(r.status, 0) << r.out;
        } else {
            // A program of 512 bytes before an archive the real archiver made.
            std::string plain = archive_of(c.extension, files, {"a.txt", "b.txt"}, dir);
            // 2 + 510 = 512 bytes. It never runs; it only has to stand before the archive.
            std::string program = "MZ" + std::string(510, '\x90');
            dir.write("sfx", program + read_whole_file(plain));
            unlink(plain.c_str());
            // The offsets stored in a zip are counted from before the program was put in front;
            // zip -A adjusts them to the new start.
            if (std::string(c.extension) == "zip") run_process({"/usr/bin/zip", "-A", "-q", archive});
        }
        std::string before = read_whole_file(archive);
        ArcManager m(archive.c_str());
        ASSERT_TRUE(m.self_extracting || m.archive_start > 0);
        // Taken before the delete, because `m` is asked again afterwards and must still report the
        // same start.
        uint64_t program_length = m.archive_start;
        testing::internal::CaptureStdout();
        int deleted = m.delete_entry("a.txt");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(deleted, 1) << m.trouble;
        std::string after = read_whole_file(archive);
        EXPECT_EQ(after.substr(0, program_length), before.substr(0, program_length)) << "the program changed";
        EXPECT_EQ(m.archive_start, program_length);
        // The archiver unpacks what is left through the program before it
        // (arj adds ".arj" to the name of its own self-extractor, which has
        // none, and finds no archive: that one is run below instead).
        if (!c.real_program) {
            TempDir cwd;
            ASSERT_EQ(chdir(cwd.path.c_str()), 0);
            ArcManager left(archive.c_str());
            testing::internal::CaptureStdout();
            EXPECT_EQ(left.unpack_entry("b.txt"), 1) << left.trouble;
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(read_whole_file(cwd.file("b.txt")), "two\n");
            // Leaves cwd before it goes out of scope, so the process does not stay in a folder
            // that is about to go.
            ASSERT_EQ(chdir("/"), 0);
        }
        if (c.real_program) {
            TempDir out;
            // The archive runs as its own extractor, and the entry that was deleted must not come
            // out.
            ProcessResult r = run_process({archive, "-y"}, out.path);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(out.list(), std::vector<std::string>{"b.txt"});
        }
    }
}

TEST_F(HostileCommands, ANameTooLongForTheSystemLeavesTheOtherEntriesWorking) {
    TempDir dir, cwd, view;
    std::string archive = dir.file("long.zip");
    // No file of such a name can be made here to add: Python writes the zip.
    ProcessResult made = run_process({"/usr/bin/python3", "-c",
                                      "import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    z.writestr('a.txt', 'aaa\\n'); z.writestr('x' * 5000, 'long\\n')\n"
                                      "    z.writestr('b.txt', 'bbb\\n')\n",
                                      archive});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    ArcManager m(archive.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.unpack_entry("a.txt"), 1) << m.trouble;  // Unpack
    // Goes to `view`, apart from cwd, so the listing of `view` below shows what this call alone
    // brought.
    m.extract("b.txt", view.path.c_str());                 // View
    EXPECT_EQ(m.trouble, "");
    UnpackPlan plan;
    bool extracted = m.extract_for_unpack({"a.txt", "b.txt"}, "", true, ".", plan);  // Unpack of marked entries
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_whole_file(cwd.file("a.txt")), "aaa\n");
    EXPECT_EQ(view.list(), std::vector<std::string>{"b.txt"});
    ASSERT_TRUE(extracted) << m.trouble;
    // One item for each name asked for; the long entry adds none.
    EXPECT_EQ(plan.items.size(), 2u);
}
