// Unpack and Delete with the real archivers of the shipped definition file,
// on names that are wildcard patterns or look like options, beside entries
// those patterns would match: each command reaches its entry alone, or
// changes nothing and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/listing.h"
#include "support/real_archives.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// Every path of the folder with what read_whole_file gives for it.
std::map<std::string, std::string> files_with_contents(const TempDir& dir) {
    // Comparing two of these maps checks names and contents at once, so a stray file, a lost one
    // and a changed one each make a test fail. The map sorts by name, so the order of dir.list()
    // does not matter.
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.list()) files[name] = read_whole_file(dir.file(name));
    return files;
}

// One archiver of the shipped definitions: how an archive of such names is
// made, and which of them it can reach exactly.
struct Archiver {
    // It is both the suffix after "test." and the key that picks the command in make_archive. A
    // new extension needs a branch there, because argv[0] is rewritten after the branches.
    const char* extension;
    // make_archive adds one name per run, so for the archivers it runs this is also the order of
    // the runs. For cpio the first name creates the archive and the later ones append to it.
    std::vector<std::string> names;  // in the order they are added
    // Each must also stand in names. For these the delete test expects a result of 0, an archive
    // unchanged to the byte and a message that says why.
    std::vector<std::string> inexact;  // names that its delete cannot reach alone
    // When false, only the delete test passes the archiver by; listing and unpacking are still
    // tested.
    bool can_delete = true;
};

// As a pattern "?.txt" would match "a.txt", "c.txt" and even the entry "*.txt", while "-n.txt",
// "+x.txt" and "-x" could be read as options. In "back\\slash.txt" the stored name has a single
// backslash.
const std::vector<std::string> pattern_names = {"a.txt", "*.txt", "?.txt", "[ab].txt", "back\\slash.txt",
                                                "-n.txt", "+x.txt", "-x", "c.txt"};

// Rows that leave out the last field get can_delete = true from its default. The rows copy
// pattern_names, which therefore has to be defined above them.
const Archiver archivers[] = {
    {"zip", pattern_names, {}},
    {"lzh", pattern_names, {}},
    // arj reads "\" as a folder and "[" as a pattern even when adding, and
    // an added pattern replaces the first entry it matches: "*.txt" goes first.
    {"arj", {"*.txt", "a.txt", "-n.txt", "+x.txt", "c.txt"}, {"*.txt"}},
    // arc keeps names of 8.3 characters.
    {"arc", {"a.txt", "*.txt", "?.txt", "[ab].txt", "-n.txt", "+x.txt", "c.txt"}, {"*.txt", "?.txt"}},
    {"zoo", {"a.txt", "*.txt", "?.txt", "[ab].txt", "-n.txt", "+x.txt", "c.txt"}, {}, false},
    {"tar", pattern_names, {}},
    {"tar.gz", pattern_names, {}, false},
    {"tar.zst", pattern_names, {}, false},
    {"ar", pattern_names, {}},
    {"cpio", pattern_names, {}, false},
    {"7z", pattern_names, {}},
};

// Makes the archive with the real archiver, adding each name from a folder
// that holds only that file, so that no pattern meets another file.
std::string make_archive(const Archiver& a, const TempDir& dir) {
    std::string archive = dir.file(std::string("test.") + a.extension);
    if (std::string(a.extension) == "zoo") {
        // Zoo is the one format here built directly as bytes, with no archiver run. The name
        // "test.zoo" written next is the path already held in archive.
        Bytes zoo = zoo_of(a.names);
        dir.write("test.zoo", std::string(zoo.begin(), zoo.end()));
        return archive;
    }
    std::string ext = a.extension;
    // A compressed tar is a tar, compressed when it is whole.
    bool compressed = ext == "tar.gz" || ext == "tar.zst";
    // tar -r can append only to an uncompressed archive, so for "tar.gz" and "tar.zst" the entries
    // gather in test.tar first.
    std::string target = compressed ? dir.file("test.tar") : archive;
    for (const std::string& name : a.names) {
        TempDir one;
        one.write(name, bytes_of(name));
        std::vector<std::string> argv;
        // The "--" ends the options, so that an entry named "-x" is taken as a file to add.
        if (ext == "tar" || compressed) argv = {"tar", "-rf", target, "--", name};
        if (ext == "ar") argv = {"ar", "rc", archive, "--", name};
        if (ext == "cpio") {
            // cpio reads the names to store from its standard input. Passing the name through a
            // file keeps it out of the shell command, where "*.txt" or a backslash would have a
            // meaning of its own. -A appends, so it is left out for the first name, when there is
            // no archive yet.
            one.write("list", name + "\n");
            argv = {"sh", "-c", "cpio -o --quiet -H newc " + std::string(name == a.names[0] ? "" : "-A ") +
                                    "-F '" + archive + "' < list"};
        }
        if (ext == "zip") argv = {"zip", "-q", archive, "--", name};
        if (ext == "lzh") argv = {"jlha", "aq", archive, name};
        if (ext == "arj") argv = {"arj", "a", "-y", archive, "--", name};
        if (ext == "arc") argv = {"arc", "a", archive, name};
        // -spd turns off wildcard matching in 7zz, which "--" alone does not do; the two -bs
        // switches silence its normal output and its progress.
        if (ext == "7z") argv = {"7zz", "a", "-bso0", "-bsp0", "-spd", archive, "--", name};
        // Each branch names its program bare and gets the folder here. For cpio the program is sh,
        // so cpio itself is found through the shell's search path.
        argv[0] = "/usr/bin/" + argv[0];
        // The command runs inside the one-file folder, so the bare name finds the file and is
        // stored without a folder in front.
        ProcessResult r = run_process(argv, one.path);
        // EXPECT and not ASSERT: a failing ASSERT does a plain return, which a function that
        // returns a string cannot have.
        EXPECT_EQ(r.status, 0) << ext << " " << name << r.out << r.err;
    }
    if (compressed) {
        // gzip replaces test.tar by itself, but zstd keeps its input unless told --rm. A leftover
        // test.tar would upset the tests that allow nothing but the archive in the folder.
        ProcessResult r = run_process(ext == "tar.gz" ? std::vector<std::string>{"/usr/bin/gzip", "-q", target}
                                                      : std::vector<std::string>{"/usr/bin/zstd", "-q", "--rm", target},
                                      dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        rename((target + (ext == "tar.gz" ? ".gz" : ".zst")).c_str(), archive.c_str());
    }
    return archive;
}

// The position counts from 0 and is that of the first match, so a duplicate name would always give
// the earlier one; -1 means the name is absent. Callers use the result as the ordinal for
// delete_entry, and one also as an offset into a vector, so the name has to be there.
int64_t ordinal_of(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int64_t>(i);
    return -1;
}

// Adds nothing to its base class; it gives these tests a suite name of their own.
class RealCommands : public WithShippedDefinitions {};
}  // namespace

// The other tests that use make_archive rest on this one: an archiver that expanded a pattern or
// replaced an entry while adding would show up here as a missing or extra name. Both sides are
// sorted, so order is not checked, but a duplicate is.
TEST_F(RealCommands, TheArchivesHoldTheNamesAsAdded) {
    for (const Archiver& a : archivers) {
        TempDir dir;
        std::string archive = make_archive(a, dir);
        std::vector<std::string> listed = names_listed(archive), expected = a.names;
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << a.extension;
    }
}

// Each name is unpacked in a fresh working folder, and afterwards the whole folder is compared
// with what it held before plus that one entry. This catches both extra entries and user files
// that were overwritten.
TEST_F(RealCommands, UnpackBringsTheEntrysOwnFileAndNothingElse) {
    for (const Archiver& a : archivers) {
        TempDir dir;
        std::string archive = make_archive(a, dir);
        for (const std::string& name : a.names) {
            SCOPED_TRACE(std::string(a.extension) + " " + name);
            // The user's files, some of which the name as a pattern matches.
            TempDir cwd;
            // "[ab].txt" would match the user's "b.txt", and "*.txt" all but "x". "c.txt" is also
            // the name of an entry in every archive of the table.
            for (const char* mine : {"b.txt", "c.txt", "d.txt", "x"}) cwd.write(mine, std::string("mine: ") + mine);
            std::map<std::string, std::string> expected = files_with_contents(cwd);
            // For "c.txt" this replaces the expected "mine: c.txt", since unpacking that entry is
            // meant to overwrite the user's file of the same name.
            expected[name] = bytes_of(name);  // as a file name, "\\" is a letter
            ASSERT_EQ(chdir(cwd.path.c_str()), 0);
            ArcManager m(archive.c_str());
            // The capture works on the file descriptor, so it also takes what child processes
            // print. GoogleTest allows one capture at a time: each needs its GetCapturedStdout
            // before the next one starts.
            testing::internal::CaptureStdout();
            int arrived = m.unpack_entry(name.c_str());
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(arrived, 1) << m.trouble;
            EXPECT_EQ(m.trouble, "");
            EXPECT_EQ(files_with_contents(cwd), expected);
        }
    }
}

// The archive is made once for each archiver, and every name is deleted from a new copy of it, so
// no deletion shifts the ordinals of the next.
TEST_F(RealCommands, DeleteRemovesTheOneEntryOrChangesNothing) {
    for (const Archiver& a : archivers) {
        if (!a.can_delete) continue;
        TempDir original_dir;
        std::string original = make_archive(a, original_dir);
        for (const std::string& name : a.names) {
            SCOPED_TRACE(std::string(a.extension) + " " + name);
            TempDir dir;
            std::string archive = dir.file(std::string("test.") + a.extension);
            copy_file(original, archive);
            // A mode that a newly created file would not usually get, so a delete that rebuilds
            // the archive without restoring the mode is noticed by the check below.
            chmod(archive.c_str(), 0640);
            std::string bytes_before = read_whole_file(archive);
            std::vector<std::string> before = listing(archive);
            // Taken from the archive's own listing and not from a.names, because the archiver may
            // keep its entries in another order than they were added.
            int64_t ordinal = ordinal_of(names_listed(archive), name);
            ArcManager m(archive.c_str());
            ASSERT_EQ(chdir(dir.path.c_str()), 0);
            testing::internal::CaptureStdout();
            int deleted = m.delete_entry(name.c_str(), ordinal);
            testing::internal::GetCapturedStdout();
            bool exact = std::find(a.inexact.begin(), a.inexact.end(), name) == a.inexact.end();
            // Holds for a refusal as well as a success: no work file or backup copy may stay
            // beside the archive.
            EXPECT_EQ(dir.list(), std::vector<std::string>{"test." + std::string(a.extension)});
            if (exact) {
                EXPECT_EQ(deleted, 1) << m.trouble;
                EXPECT_EQ(m.trouble, "");
                std::vector<std::string> expected = before;
                // The old listing without the line at the ordinal must equal the new one, so the
                // remaining entries keep their order and all that listing shows of them. This
                // needs one line per entry, in the same order as names_listed gives.
                expected.erase(expected.begin() + ordinal);
                EXPECT_EQ(listing(archive), expected);
                struct stat st {};
                stat(archive.c_str(), &st);
                // The mask drops the file type from st_mode and leaves the permission bits to
                // compare.
                EXPECT_EQ(st.st_mode & 07777, 0640u);
            } else {
                EXPECT_EQ(deleted, 0);
                // Compared byte for byte, so even an archive rewritten with the same entries would
                // count as changed.
                EXPECT_EQ(read_whole_file(archive), bytes_before);
                EXPECT_NE(m.trouble.find("the archiver would have removed"), std::string::npos) << m.trouble;
                EXPECT_NE(m.trouble.find("; nothing was changed"), std::string::npos) << m.trouble;
            }
            // The reader is on the archive as it now is.
            std::string line;
            int n = 0;
            while (m.next(line)) ++n;
            // With the five entries of the arj archive, deleting "a.txt" leaves 4 to read, while
            // the refused "*.txt" leaves 5. The same m is read on purpose: it was opened before
            // the delete.
            EXPECT_EQ(n, static_cast<int>(before.size()) - deleted);
        }
    }
}

TEST_F(RealCommands, DeleteWorksOnAnArchiveWhoseNameHasNoExtension) {
    // zip and arj add ".zip" or ".arj" to a name without an extension.
    for (const char* ext : {"zip", "arj", "lzh"}) {
        SCOPED_TRACE(ext);
        TempDir made, dir;
        Archiver two{ext, {"a.txt", "c.txt"}, {}};
        std::string archive = dir.file("backup");
        // Built as "test." plus the extension in its own folder and then copied, so that only the
        // delete meets the bare name "backup".
        copy_file(make_archive(two, made), archive);
        std::vector<std::string> expected = listing(archive);
        expected.erase(expected.begin());
        ArcManager m(archive.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.delete_entry("a.txt", 0), 1) << m.trouble;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(listing(archive), expected);
        // A command that had put its extension on the name would leave a second file here, such as
        // "backup.zip".
        EXPECT_EQ(dir.list(), std::vector<std::string>{"backup"});
    }
}

// 7zz packs a solid block again without the entry deleted from it: the
// entries left in the block get new packed sizes, which are no change.
TEST_F(RealCommands, DeleteFromASolidSevenZipBlock) {
    const std::vector<std::string> names{"a.txt", "b.txt", "c.txt", "d.txt"};
    // One entry from the start of the block and one from its middle, so entries are left behind
    // the gap in both cases and before it in the second.
    for (const std::string& gone : {std::string("a.txt"), std::string("c.txt")}) {
        SCOPED_TRACE(gone);
        TempDir files, dir;
        for (const std::string& n : names) files.write(n, bytes_of(n) + bytes_of(n));
        std::string archive = dir.file("solid.7z");
        // -ms=on asks for solid packing. All four files go in with a single run, unlike in
        // make_archive, because separate runs would not pack them together.
        std::vector<std::string> argv{"/usr/bin/7zz", "a", "-bso0", "-bsp0", "-ms=on", archive};
        argv.insert(argv.end(), names.begin(), names.end());
        ASSERT_EQ(run_process(argv, files.path).status, 0);
        ArcManager m(archive.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.delete_entry(gone.c_str(), ordinal_of(names, gone)), 1) << m.trouble;
        testing::internal::GetCapturedStdout();
        std::vector<std::string> left = names;
        std::erase(left, gone);
        // Only names are compared, since a comparison of packed sizes would fail for the entries
        // packed again.
        EXPECT_EQ(names_listed(archive), left);
    }
}

TEST_F(RealCommands, DeleteLeavesAnArchiveTheUserMayNotWrite) {
    TempDir made, dir;
    Archiver two{"zip", {"a.txt", "c.txt"}, {}};
    std::string archive = dir.file("test.zip");
    copy_file(make_archive(two, made), archive);
    chmod(archive.c_str(), 0444);
    std::string before = read_whole_file(archive);
    // Root may write any file: the delete runs as a plain user then.
    bool root = geteuid() == 0;
    if (root) {
        // The folder is handed over too, so the plain user may create and rename files in it. The
        // read-only mode of the archive is then the one thing in the way, and replacing the file
        // through the folder would be caught as a change.
        ASSERT_EQ(chown(dir.path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(archive.c_str(), 65534, 65534), 0);
    }
    // The user is changed in a child process, since a root process that has called setuid cannot
    // go back, and the later tests run in the parent.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        // Status 99 sets a failed switch apart from a failed delete.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        ArcManager m(archive.c_str());
        int deleted = m.delete_entry("a.txt", 0);
        bool said = m.trouble == "the archive cannot be written (Permission denied); nothing was changed";
        // A failed EXPECT in the child would not reach the parent's results, so the outcome
        // travels as the exit status. _exit skips destructors and exit handlers, which leaves the
        // temporary folders to the parent.
        _exit(deleted == 0 && said ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // On failure the raw wait status is printed: 256 stands for exit status 1, and 25344 for 99.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_whole_file(archive), before);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"test.zip"});
}

// The count is still 1 although no archive is left: the file is gone from the folder, and the
// manager that had it open reports itself as no longer valid.
TEST_F(RealCommands, DeletingTheOnlyEntryOfAnArjRemovesTheEmptiedArchive) {
    TempDir dir;
    Archiver one{"arj", {"only.txt"}, {}};
    std::string archive = make_archive(one, dir);
    ArcManager m(archive.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.delete_entry("only.txt", 0), 1) << m.trouble;
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dir.list().empty());
    EXPECT_FALSE(m.valid());
}

// The two entries share their last name part, so a command that matched by that part alone would
// reach both. Each is unpacked and deleted in turn.
TEST_F(RealCommands, AnEntryOfTheSameNameInAFolderIsLeftAlone) {
    for (const char* ext : {"zip", "lzh", "arj"}) {
        SCOPED_TRACE(ext);
        TempDir staging, dir;
        mkdir(staging.file("sub").c_str(), 0755);
        staging.write("a.txt", "top\n");
        staging.write("sub/a.txt", "deep\n");
        std::string archive = dir.file(std::string("test.") + ext);
        std::vector<std::string> argv = std::string(ext) == "zip"   ? std::vector<std::string>{"zip", "-q", archive}
                                        : std::string(ext) == "lzh" ? std::vector<std::string>{"jlha", "aq", archive}
                                                                    : std::vector<std::string>{"arj", "a", "-y", archive};
        argv[0] = "/usr/bin/" + argv[0];
        argv.insert(argv.end(), {"a.txt", "sub/a.txt"});
        ASSERT_EQ(run_process(argv, staging.path).status, 0);
        // Read back from the archive, because the ordinals used for the delete follow its order
        // and not that of the command line.
        std::vector<std::string> names = names_listed(archive);
        ASSERT_EQ(names.size(), 2u);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            TempDir cwd;
            ASSERT_EQ(chdir(cwd.path.c_str()), 0);
            ArcManager m(archive.c_str());
            testing::internal::CaptureStdout();
            EXPECT_EQ(m.unpack_entry(name.c_str()), 1) << m.trouble;
            testing::internal::GetCapturedStdout();
            // Unpacking leaves out the folder, so "sub/a.txt" also arrives as "a.txt" and only the
            // content tells which entry it was.
            EXPECT_EQ(files_with_contents(cwd), (std::map<std::string, std::string>{{"a.txt", name == "a.txt" ? "top\n" : "deep\n"}}));

            // The delete works on a copy, so the second name still finds both entries in the
            // archive.
            TempDir copy_dir;
            std::string copy = copy_dir.file(std::string("test.") + ext);
            copy_file(archive, copy);
            ArcManager d(copy.c_str());
            testing::internal::CaptureStdout();
            EXPECT_EQ(d.delete_entry(name.c_str(), ordinal_of(names, name)), 1) << d.trouble;
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(names_listed(copy), std::vector<std::string>{name == "a.txt" ? "sub/a.txt" : "a.txt"});
        }
    }
}

TEST_F(RealCommands, AnAbsoluteStoredNameUnpacksWithoutItsLeadingSlash) {
    for (const char* ext : {"zip", "lzh"}) {
        SCOPED_TRACE(ext);
        TempDir staging, dir;
        std::string archive = dir.file(std::string("test.") + ext);
        staging.write("b.txt", "b\n");
        std::string absolute;
        if (std::string(ext) == "lzh") {
            // jlha keeps an absolute name as it is given.
            absolute = staging.file("abs.txt");
            staging.write("abs.txt", "absolute\n");
            ASSERT_EQ(run_process({"/usr/bin/jlha", "aq", archive, absolute, "b.txt"}, staging.path).status, 0);
            // Removed so that the lstat below can tell whether unpacking wrote to the absolute
            // path; the staging folder still exists, so such a write could succeed.
            unlink(absolute.c_str());
        } else {
            // zip drops a leading "/": the name is stored with a letter in
            // its place, which is then made a "/" in both headers.
            std::string top = "vm-absolute-" + std::to_string(getpid());
            absolute = "/" + top + "/abs.txt";
            mkdir(staging.file("X" + top).c_str(), 0755);
            staging.write("X" + top + "/abs.txt", "absolute\n");
            ASSERT_EQ(run_process({"/usr/bin/zip", "-q", archive, "X" + top + "/abs.txt", "b.txt"}, staging.path).status,
                      0);
            std::string bytes = read_whole_file(archive);
            // One letter is exchanged for another, so lengths and offsets in the zip stay right,
            // and its checksums cover the data and not the names. The search may start again at
            // the same place, because the "X" it looks for is gone from there.
            for (size_t at = bytes.find("X" + top); at != std::string::npos; at = bytes.find("X" + top, at))
                bytes[at] = '/';
            dir.write("test.zip", bytes);
        }
        ASSERT_EQ(names_listed(archive), (std::vector<std::string>{absolute, "b.txt"}));

        TempDir cwd;
        ASSERT_EQ(chdir(cwd.path.c_str()), 0);
        ArcManager m(archive.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.unpack_entry(absolute.c_str()), 1) << m.trouble;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(m.trouble, "");
        EXPECT_EQ(files_with_contents(cwd), (std::map<std::string, std::string>{{"abs.txt", "absolute\n"}}));
        struct stat st {};
        // lstat also finds a dangling link, so its failure means that nothing at all lies at that
        // path.
        EXPECT_NE(lstat(absolute.c_str(), &st), 0) << "the archiver wrote at the absolute path";

        testing::internal::CaptureStdout();
        // The same manager that unpacked now deletes. Ordinal 0 is the absolute name, as the check
        // of the listing above made sure.
        EXPECT_EQ(m.delete_entry(absolute.c_str(), 0), 1) << m.trouble;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(names_listed(archive), std::vector<std::string>{"b.txt"});
        EXPECT_EQ(dir.list(), std::vector<std::string>{std::string("test.") + ext});
    }
}

TEST_F(RealCommands, AZipBehindAScriptUnpacksThoughUnzipWarnsOfTheBytesBeforeIt) {
    // What installers do: a script, then the zip, with offsets not adjusted
    // (no zip -A); unzip ends with status 1 and extracts all the same.
    TempDir staging, dir;
    staging.write("a.txt", "the a\n");
    staging.write("b.txt", "the b\n");
    ASSERT_EQ(run_process({"/usr/bin/zip", "-q", staging.file("a.zip"), "a.txt", "b.txt"}, staging.path).status, 0);
    std::string archive = dir.file("pre.zip");
    dir.write("pre.zip", "#!/bin/sh\necho installing\nexit 0\n" + read_whole_file(staging.file("a.zip")));
    ArcManager m(archive.c_str());
    ASSERT_EQ(m.kind, kind_zip);
    TempDir cwd;
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.unpack_entry("b.txt"), 1) << m.trouble;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(files_with_contents(cwd), (std::map<std::string, std::string>{{"b.txt", "the b\n"}}));
    // Status 1 from another program is still a failure.
    dir.write("odd", "#!/bin/sh\nunzip -o -qq \"$@\"\necho odd\nexit 1\n", true);
    dir.write("archivers.def", "archiver z\nextension zip\nos2 extract " + dir.file("odd") + " %a %p\nend\n");
    // m was opened before these definitions were loaded, yet the message below names the new
    // program: the command is looked up when unpack_entry runs.
    load_definitions(dir.file("archivers.def").c_str());
    TempDir other;
    ASSERT_EQ(chdir(other.path.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.unpack_entry("a.txt"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.trouble, "odd ended with status 1 (odd); nothing was unpacked");
}

// rar through unar then bsdtar, cab and ISO through 7zz: every plain file of
// these fixtures unpacks whole, solid rar 4 and rar 5 among them; Delete
// says in words that nothing here removes an entry, and changes nothing.
TEST_F(RealCommands, RarCabAndIsoFilesUnpackAndDeleteSaysWhyNot) {
    // VM_SOURCE_DIR comes from the build as a string, so the fixtures are found whatever the
    // working folder is, which the loop below keeps changing.
    const std::string source = VM_SOURCE_DIR;
    for (std::string path :
         {source + "/tests/fixtures/rar/rar4-solid.rar", source + "/tests/fixtures/rar/rar5-solid-utf8.rar",
          source + "/tests/fixtures/rar/rar4-unicode-names.rar", source + "/tests/fixtures/rar/rar4-sfx.exe",
          source + "/tests/fixtures/rar/rar2-dos-comments.rar", source + "/tests/fixtures/modern/files.cab",
          source + "/tests/fixtures/names/cp850.cab",
          source + "/tests/fixtures/modern/xorriso.iso", source + "/tests/fixtures/modern/rockridge.iso"}) {
        SCOPED_TRACE(path);
        std::vector<std::pair<std::string, uint64_t>> files;
        {
            ArcBrowser a(path.c_str());
            std::string line;
            while (a.next(line)) {
                std::string name = a.item_name.c_str();
                // Folders, which end in "/", links and encrypted entries are left out; for the
                // rest the size from the listing is kept to check the unpacked file.
                if (name.back() != '/' && !(a.entry_marks & entry_link) && !(a.entry_marks & entry_encrypted)) files.push_back({name, a.original});
            }
        }
        // Without this a fixture that cannot be read would pass with nothing checked, and files[0]
        // further down needs at least one element.
        ASSERT_FALSE(files.empty());
        for (auto& [name, size] : files) {
            SCOPED_TRACE(name);
            TempDir cwd;
            ASSERT_EQ(chdir(cwd.path.c_str()), 0);
            ArcManager m(path.c_str());
            testing::internal::CaptureStdout();
            int arrived = m.unpack_entry(name.c_str());
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(arrived, 1) << m.trouble;
            // For "sub/a.txt" the slash is at 3 and the name starts at 4. Without a slash rfind
            // gives npos, and adding 1 wraps to 0, so the whole name is kept.
            std::string last = name.substr(name.rfind('/') + 1);
            EXPECT_EQ(cwd.list(), std::vector<std::string>{last});
            // Only the length is compared with the listing, not the content.
            EXPECT_EQ(read_whole_file(cwd.file(last)).size(), size);
        }
        // The fixture with the .exe name is only unpacked; the delete check is not made for it.
        if (path.find(".exe") != std::string::npos) continue;
        TempDir dir;
        std::string copy = dir.file(path.substr(path.rfind('/') + 1));
        copy_file(path, copy);
        ArcManager m(copy.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.delete_entry(files[0].first.c_str(), 0), 0);
        testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with these words.
        EXPECT_EQ(m.trouble.rfind("no archiver here removes ", 0), 0u) << m.trouble;
        EXPECT_EQ(read_whole_file(copy), read_whole_file(path));
    }
}
