// Unpack and Delete of many entries with the real archivers of the shipped
// definitions: paths kept below the folder shown, files of the user's never
// replaced unasked, nothing written outside, one copy for a delete that lands
// whole or not at all; the runs that take many names; and a cancel.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/private_folder.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/real_archives.h"
#include "support/listing.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
class ManyCommands : public WithShippedDefinitions {
protected:
    // Extracts the names from the archive for an unpack from inside `cwd`.
    bool extract(ArcManager& m, const TempDir& cwd, const std::vector<std::string>& names, const std::string& strip,
                 UnpackPlan& plan, const Progress& progress = {}) {
        EXPECT_EQ(chdir(cwd.path.c_str()), 0);
        testing::internal::CaptureStdout();
        bool extracted = m.extract_for_unpack(names, strip, true, ".", plan, progress);
        testing::internal::GetCapturedStdout();
        return extracted;
    }
};

const std::vector<std::string> tree = {"inc/linux/a.h", "inc/linux/net/b.h", "inc/linux/net/a.h", "inc/c.h",
                                       "top.txt"};
}  // namespace

TEST_F(ManyCommands, UnpackOfManyKeepsThePathsBelowTheFolderShown) {
    struct Case {
        std::string ext;
        std::vector<std::string> names, unpacked;
        std::string strip;
        std::map<std::string, std::string> lands;  // below the current directory
    };
    std::vector<Case> cases;
    for (const char* ext : {"zip", "lzh", "arj"}) {
        cases.push_back({ext, tree, {"inc/linux/a.h", "inc/linux/net/a.h", "inc/linux/net/b.h"}, "inc/",
                         {{"linux", "(folder)"}, {"linux/a.h", bytes_of("inc/linux/a.h")},
                          {"linux/net", "(folder)"}, {"linux/net/a.h", bytes_of("inc/linux/net/a.h")},
                          {"linux/net/b.h", bytes_of("inc/linux/net/b.h")}}});
        cases.push_back({ext, tree, {"inc/c.h", "top.txt"}, "", {{"inc", "(folder)"}, {"inc/c.h", bytes_of("inc/c.h")},
                                                                 {"top.txt", bytes_of("top.txt")}}});
    }
    // Flat archives, and names that are patterns to the archiver: only the
    // entries asked for come out.
    for (const char* ext : {"arc", "zoo"})
        cases.push_back({ext, {"a.txt", "*.txt", "b.dat", "c.dat"}, {"*.txt", "c.dat"}, "",
                         {{"*.txt", bytes_of("*.txt")}, {"c.dat", bytes_of("c.dat")}}});
    // A pattern that matches another name asked for: arc would call that one
    // not found.
    for (const char* ext : {"lzh", "arj", "arc", "zoo"}) {
        cases.push_back({ext, {"a.txt", "*.txt", "b.dat", "c.dat"}, {"*.txt", "a.txt", "b.dat"}, "",
                         {{"*.txt", bytes_of("*.txt")}, {"a.txt", bytes_of("a.txt")}, {"b.dat", bytes_of("b.dat")}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + " " + c.strip + " " + c.unpacked.front());
        TempDir dir, cwd;
        ArcManager m(make_archive(c.ext, dir, c.names).c_str());
        {
            UnpackPlan plan;
            ASSERT_TRUE(extract(m, cwd, c.unpacked, c.strip, plan)) << m.trouble;
            EXPECT_EQ(plan.missing, 0);
            EXPECT_EQ(plan.count(UnpackItem::There::Nothing), static_cast<int64_t>(c.unpacked.size()));
            UnpackResult r = move_unpacked(plan, OnExisting::Replace, m.arc_name.c_str());
            EXPECT_EQ(r.landed, static_cast<int64_t>(c.unpacked.size())) << r.trouble;
        }
        // The private folder went with the plan.
        EXPECT_EQ(files_in(cwd), c.lands);
    }
}

TEST_F(ManyCommands, FilesOfTheUsersAreReplacedOnlyWhenAskedAndLinksNeverFollowed) {
    TempDir dir, outside;
    ArcManager m(make_archive("zip", dir, tree).c_str());
    struct Case {
        OnExisting rule;
        std::map<std::string, std::string> lands;
        int64_t landed, skipped;
    } cases[] = {
        {OnExisting::Replace, {{"linux/a.h", bytes_of("inc/linux/a.h")}, {"linux/a.h.1", "mine 1"}}, 1, 0},
        {OnExisting::Skip, {{"linux/a.h", "mine"}, {"linux/a.h.1", "mine 1"}}, 0, 1},
        {OnExisting::KeepBoth,
         {{"linux/a.h", "mine"}, {"linux/a.h.1", "mine 1"}, {"linux/a.h.2", bytes_of("inc/linux/a.h")}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        TempDir cwd;
        mkdir(cwd.file("linux").c_str(), 0755);
        cwd.write("linux/a.h", "mine");
        cwd.write("linux/a.h.1", "mine 1");
        // A link where a folder of the archive would go, and a folder and a
        // link where its files would: none of them is replaced or followed.
        ASSERT_EQ(symlink(outside.path.c_str(), cwd.file("linux/net").c_str()), 0);
        mkdir(cwd.file("top.txt").c_str(), 0755);
        ASSERT_EQ(symlink(outside.file("c.h").c_str(), cwd.file("c.h").c_str()), 0);
        {
            UnpackPlan plan;
            ASSERT_TRUE(extract(m, cwd, {"inc/linux/a.h", "inc/linux/net/b.h", "inc/c.h", "top.txt", "inc/linux/"},
                                "inc/", plan));
            EXPECT_EQ(plan.count(UnpackItem::There::File), 1);
            EXPECT_EQ(plan.count(UnpackItem::There::Blocked), 3);
            UnpackResult r = move_unpacked(plan, c.rule, m.arc_name.c_str());
            EXPECT_EQ(r.landed, c.landed);
            EXPECT_EQ(r.skipped, c.skipped);
            EXPECT_EQ(r.blocked, 3);
        }
        std::map<std::string, std::string> lands = c.lands;
        lands.insert({{"linux", "(folder)"}, {"linux/net", "(link)"}, {"top.txt", "(folder)"}, {"c.h", "(link)"}});
        EXPECT_EQ(files_in(cwd), lands);
        EXPECT_TRUE(outside.list().empty());
    }
}

TEST_F(ManyCommands, NothingMovesWhenTheArchiverFailsOrTheUnpackIsCancelled) {
    TempDir dir, tools;
    ArcManager m(make_archive("zip", dir, tree).c_str());
    struct Case {
        const char* what;
        std::string tool;
        bool cancel;
        std::string said;
    } cases[] = {
        {"fails", "unzip -o -qq \"$@\"\necho broken\nexit 2\n", false, "tool ended with status 2 (broken)"},
        {"is cancelled", "unzip -o -qq \"$@\"\nsleep 20\n", true, "tool was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools.write("tool", "#!/bin/sh\n" + c.tool, true);
        tools.write("archivers.def", "archiver t\nextension zip\nos2 extract " + tools.file("tool") + " %a %p\nend\n");
        load_definitions(tools.file("archivers.def").c_str());
        TempDir cwd;
        int asked = 0;
        auto began = std::chrono::steady_clock::now();
        {
            UnpackPlan plan;
            bool extracted = extract(m, cwd, tree, "", plan, [&](int64_t, int64_t, const std::string&) {
                return !c.cancel || ++asked < 3;
            });
            EXPECT_FALSE(extracted);
        }
        EXPECT_EQ(m.trouble, c.said);
        EXPECT_EQ(m.cancelled, c.cancel);
        // The sleeping archiver was ended, not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_TRUE(cwd.list().empty());
    }
}

TEST_F(ManyCommands, DeleteOfManyLeavesTheArchiveLessExactlyThoseOrAsItWas) {
    const std::vector<std::string> names = {"a.txt", "*.txt", "?.txt", "-n.txt", "b.txt", "c.txt"};
    struct Case {
        std::string ext;
        std::vector<std::string> names, deleted;
        bool exact;
    } cases[] = {
        {"zip", names, {"*.txt", "-n.txt", "c.txt"}, true},
        {"lzh", names, {"a.txt", "?.txt", "c.txt"}, true},
        {"arj", {"*.txt", "a.txt", "b.txt", "c.txt"}, {"a.txt", "c.txt"}, true},
        {"arc", {"a.txt", "*.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt"}, true},
        // arj and arc read "*.txt" as a pattern and would remove every entry.
        {"arj", {"*.txt", "a.txt", "b.txt", "c.txt"}, {"*.txt", "c.txt"}, false},
        {"arc", {"a.txt", "*.txt", "b.txt", "c.txt"}, {"*.txt"}, false},
        // All of them: the emptied archive goes, as arj leaves it.
        {"arj", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + " " + c.deleted.front() + " " + std::to_string(c.deleted.size()));
        TempDir dir;
        std::string archive = make_archive(c.ext, dir, c.names);
        std::vector<std::string> beside = dir.list();  // the archive, and a backup jlha made
        std::string bytes_before = read_whole_file(archive);
        std::vector<std::string> order = names_listed(archive), expected = listing(archive);
        std::vector<DeleteTarget> targets;
        for (size_t i = order.size(); i-- > 0;)
            for (const std::string& d : c.deleted)
                if (order[i] == d) expected.erase(expected.begin() + static_cast<long>(i));
        for (size_t i = 0; i < order.size(); ++i)
            for (const std::string& d : c.deleted)
                if (order[i] == d) targets.push_back({d, static_cast<int64_t>(i)});
        ArcManager m(archive.c_str());
        testing::internal::CaptureStdout();
        int deleted = m.delete_entries(targets);
        testing::internal::GetCapturedStdout();
        if (c.exact) {
            EXPECT_EQ(deleted, 1) << m.trouble;
            EXPECT_EQ(listing(archive), expected);
            if (expected.empty()) beside.erase(std::find(beside.begin(), beside.end(), "test." + c.ext));
            EXPECT_EQ(dir.list(), beside);
        } else {
            EXPECT_EQ(deleted, 0);
            EXPECT_EQ(read_whole_file(archive), bytes_before);
            EXPECT_NE(m.trouble.find("the archiver would have removed"), std::string::npos) << m.trouble;
            EXPECT_EQ(dir.list(), beside);
        }
    }
}

TEST_F(ManyCommands, ACancelledDeleteChangesNothing) {
    TempDir dir, tools;
    std::string archive = make_archive("zip", dir, tree);
    std::string before = read_whole_file(archive);
    tools.write("tool", "#!/bin/sh\nzip -q -d \"$@\"\nsleep 20\n", true);
    tools.write("archivers.def", "archiver t\nextension zip\nos2 delete " + tools.file("tool") + " %a -- %p\nend\n");
    load_definitions(tools.file("archivers.def").c_str());
    ArcManager m(archive.c_str());
    int asked = 0;
    testing::internal::CaptureStdout();
    int deleted = m.delete_entries({{"inc/c.h", 3}, {"top.txt", 4}},
                                   [&](int64_t, int64_t, const std::string&) { return ++asked < 3; });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(m.cancelled);
    EXPECT_EQ(m.trouble, "tool was cancelled; nothing was changed");
    EXPECT_EQ(read_whole_file(archive), before);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"test.zip"});
}

TEST_F(ManyCommands, ANameThatStandsLastTakesManyNamesARunWithinTheLimit) {
    TempDir dir, tools;
    ArcManager m(make_archive("zip", dir, {"a.txt"}).c_str());
    // The tool writes each argument after the archive on a line, then "=".
    std::string runs = tools.file("runs");
    tools.write("tool", "#!/bin/sh\nshift\nprintf '%s\\n' \"$@\" = >> '" + runs + "'\n", true);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("name " + std::to_string(i) + (i % 7 ? "" : "'*"));
    struct Case {
        std::string words;  // after the tool
        size_t limit;
        bool one_a_run;
    } cases[] = {
        {"%a -- %f", 300, false},
        {"%a %p  ", 500, false},
        {"%a %f -v", 100000, true},  // the name is not the last word
        {"%a x%f", 100000, true},    // nor a word of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        tools.write("archivers.def", "archiver t\nextension zip\nos2 extract " + tools.file("tool") + " " + c.words +
                                         "\nend\n");
        load_definitions(tools.file("archivers.def").c_str());
        std::remove(runs.c_str());
        m.command_line_limit = c.limit;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m.run_command_over(kw_extract, m.arc_name.c_str(), names, {})) << m.trouble;
        testing::internal::GetCapturedStdout();
        // Every name reached the tool once, whole, in order.
        std::vector<std::string> got, expected;
        size_t count = 0;
        std::string text = read_whole_file(runs);
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string arg = text.substr(at, end - at);
            if (arg == "=") ++count;
            else if (arg != "--" && arg != "-v") got.push_back(arg);
        }
        for (std::string n : names) {
            if (c.words.find("%p") != std::string::npos && n.back() == '*') n.insert(n.size() - 1, "\\");
            expected.push_back(c.words.find("x%f") != std::string::npos ? "x" + n : n);
        }
        EXPECT_EQ(got, expected);
        if (c.one_a_run) {
            EXPECT_EQ(count, names.size());
        } else {
            EXPECT_GT(count, 1u);
            EXPECT_LT(count, names.size() / 3);
        }
    }
}

TEST_F(ManyCommands, WholeFoldersAndNearlyAllOfTheArchiveComeOutByPatternsAndOnlyTheEntriesAskedForLand) {
    // Unzip matches every entry against every name: a folder whose files are
    // all asked for goes as its own pattern, nearly all of the archive as one
    // "*".  The tool notes each run's argument count and first two words.
    TempDir staging, dir, tools;
    std::vector<std::string> names;
    for (int i = 0; i < 1200; ++i) {
        // A folder's pattern matches only below it: "d1*/*" would match d10 and d11.
        std::string folder = i / 100 == 1 ? "d1*" : "d" + std::to_string(i / 100);
        mkdir(staging.file(folder).c_str(), 0755);
        names.push_back(folder + "/" + (i == 7 ? "*.txt" : "f" + std::to_string(i) + ".txt"));
        staging.write(names.back(), bytes_of(names.back()));
    }
    std::string archive = dir.file("test.zip");
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    ASSERT_EQ(run_process({"/usr/bin/zip", "-q", archive, "-@"}, staging.path, {}, list).status, 0);
    const std::string unzip = "exec unzip -o -qq \"$@\"\n";
    struct Case {
        const char* what;
        size_t wanted;  // the first so many names
        std::string tool;
        std::string runs;  // the argument count and the first two words, one line a run
    } cases[] = {
        {"nearly all: one pattern", 1100, unzip, "2 * \n"},
        {"half: each whole folder's pattern", 600, unzip, "7 d0/* d1\\*/*\n"},
        {"a folder asked for in part goes by its names", 550, unzip, "56 d0/* d1\\*/*\n"},
        // When that run fails, every name is asked for as it would be.
        {"the patterns fail", 600, "case \"$2\" in *'*') exit 3;; esac\n" + unzip, "7 d0/* d1\\*/*\n601 d0/f0.txt d0/f1.txt\n"},
        // Only what arrives counts: the names a pattern did not bring out are asked for.
        {"a pattern brings out nothing", 600, "case \"$3\" in *'/*') a=$1 b=$2; shift 3; set -- \"$a\" \"$b\" \"$@\";; esac\n" + unzip,
         "7 d0/* d1\\*/*\n101 d1\\*/f100.txt d1\\*/f101.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools.write("tool", "#!/bin/sh\nprintf '%s %s %s\\n' $# \"$2\" \"$3\" >> '" + tools.file("runs") + "'\n" + c.tool, true);
        tools.write("archivers.def", "archiver t\nextension zip\nos2 extract " + tools.file("tool") + " %a %p\nend\n");
        load_definitions(tools.file("archivers.def").c_str());
        std::remove(tools.file("runs").c_str());
        TempDir cwd;
        ArcManager m(archive.c_str());
        std::vector<std::string> wanted(names.begin(), names.begin() + static_cast<long>(c.wanted));
        {
            UnpackPlan plan;
            ASSERT_TRUE(extract(m, cwd, wanted, "", plan)) << m.trouble;
            EXPECT_EQ(move_unpacked(plan, OnExisting::Replace, archive).landed, static_cast<int64_t>(c.wanted));
        }
        EXPECT_EQ(read_whole_file(tools.file("runs")), c.runs);
        std::map<std::string, std::string> expected;
        for (const std::string& n : wanted) {
            expected[n.substr(0, n.find('/'))] = "(folder)";
            expected[n] = bytes_of(n);
        }
        EXPECT_EQ(files_in(cwd), expected);
    }
}

// The progress counts every name asked for, folders and names given twice
// among them, as the messages of Unpack of many and Unpack all count them.
TEST_F(ManyCommands, TheProgressCountsEveryNameAskedFor) {
    TempDir dir, cwd;
    ArcManager m(make_archive("zip", dir, tree).c_str());
    std::vector<std::string> names = {"inc/", "inc/linux/", "top.txt", "top.txt", "inc/c.h"};
    std::vector<std::pair<int64_t, int64_t>> told;
    UnpackPlan plan;
    EXPECT_TRUE(extract(m, cwd, names, "", plan, [&](int64_t done, int64_t all, const std::string&) {
        told.push_back({done, all});
        return true;
    }));
    ASSERT_FALSE(told.empty());
    for (const auto& [done, all] : told) EXPECT_EQ(all, 5);
    EXPECT_EQ(told.front().first, 3);
    EXPECT_EQ(told.back().first, 5);
}

// Unpack to a folder given by its path: the files land below it, nothing in
// the current directory, and the private folder goes.
TEST_F(ManyCommands, UnpackIntoAFolderGivenByItsPathLandsOnlyThere) {
    TempDir dir, cwd, elsewhere;
    ArcManager m(make_archive("zip", dir, tree).c_str());
    EXPECT_EQ(chdir(cwd.path.c_str()), 0);
    {
        UnpackPlan plan;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m.extract_for_unpack({"inc/c.h", "top.txt"}, "", true, elsewhere.path, plan));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(plan.folder.compare(0, elsewhere.path.size(), elsewhere.path), 0);
        UnpackResult result = move_unpacked(plan, OnExisting::Replace, dir.file("test.zip"));
        EXPECT_EQ(result.landed, 2);
    }
    EXPECT_EQ(files_in(elsewhere), (std::map<std::string, std::string>{
                                       {"inc", "(folder)"}, {"inc/c.h", bytes_of("inc/c.h")}, {"top.txt", bytes_of("top.txt")}}));
    EXPECT_TRUE(cwd.list().empty());
}

// A folder that is new to the destination lands whole, as the very folder
// the archiver made, with the modes a file and a folder made there would
// have; any other folder lands file by file.  Each folder of the archive is
// one case: what stands at the destination before the plan and after it,
// and what the archiver brings that was not asked for.
TEST_F(ManyCommands, AFolderNewToTheDestinationLandsWholeAndNoOtherDoes) {
    TempDir staging, dir, tools, outside;
    struct Case {
        const char* folder;
        std::vector<std::string> files;  // asked for, below the folder
        std::string before;              // at the destination before the plan: "mine" a/mine.txt, "file" the first
                                         // file, "link" the folder a link outside; "late" a link made after the plan
        std::string extra;               // in the archive but not asked for: "file" or "link"
        bool whole;
        std::map<std::string, std::string> lands;  // besides the files asked for
    } cases[] = {
        {"new", {"a.txt", "sub/b.txt"}, "", "", true, {{"new/sub", "(folder)"}, {"new/empty", "(folder)"}}},
        {"part", {"a.txt", "b.txt"}, "mine", "", false, {{"part/mine.txt", "mine"}}},
        {"there", {"a.txt", "b.txt"}, "file", "", false, {{"there/a.txt", "mine"}}},
        {"linked", {"a.txt"}, "link", "", false, {{"linked", "(link)"}}},
        {"late", {"a.txt"}, "late", "", false, {{"late", "(link)"}}},
        {"extra", {"a.txt"}, "", "file", false, {}},
        {"withlink", {"a.txt"}, "", "link", false, {}},
    };
    mode_t was = umask(022);
    // Stored folders asked for: one that holds a file, one that is empty.
    std::vector<std::string> names = {"top.txt", "new/sub/", "new/empty/"};
    staging.write("top.txt", bytes_of("top.txt"));
    mkdir(staging.file("new").c_str(), 0755);
    mkdir(staging.file("new/empty").c_str(), 0755);
    for (const Case& c : cases) {
        mkdir(staging.file(c.folder).c_str(), 0755);
        for (const std::string& f : c.files) {
            std::string name = std::string(c.folder) + "/" + f;
            mkdir(staging.file(folder_of(name)).c_str(), 0755);
            staging.write(name, bytes_of(name));
            names.push_back(name);
        }
        if (c.extra == "file") staging.write(std::string(c.folder) + "/x.txt", "not asked for");
        if (c.extra == "link") {
            ASSERT_EQ(symlink(outside.path.c_str(), staging.file(std::string(c.folder) + "/x").c_str()), 0);
        }
    }
    // Stored modes the user's umask would not give: the archivers restore them.
    chmod(staging.file("new/a.txt").c_str(), 06777);
    chmod(staging.file("new/sub").c_str(), 0700);
    std::string archive = dir.file("test.zip");
    ASSERT_EQ(run_process({"/usr/bin/zip", "-q", "-r", "-y", archive, "."}, staging.path).status, 0);
    // The archiver brings out the whole archive, whatever it is asked for.
    tools.write("tool", "#!/bin/sh\nexec unzip -o -qq \"$1\"\n", true);
    tools.write("archivers.def", "archiver t\nextension zip\nos2 extract " + tools.file("tool") + " %a %p\nend\n");
    load_definitions(tools.file("archivers.def").c_str());

    TempDir cwd;
    for (const Case& c : cases) {
        std::string folder = cwd.file(c.folder);
        if (c.before == "mine" || c.before == "file") mkdir(folder.c_str(), 0755);
        if (c.before == "mine") cwd.write(std::string(c.folder) + "/mine.txt", "mine");
        if (c.before == "file") cwd.write(std::string(c.folder) + "/" + c.files[0], "mine");
        if (c.before == "link") {
            ASSERT_EQ(symlink(outside.path.c_str(), folder.c_str()), 0);
        }
    }
    ArcManager m(archive.c_str());
    std::map<std::string, ino_t> made;  // the archiver's folders, by name
    UnpackResult r;
    {
        UnpackPlan plan;
        ASSERT_TRUE(extract(m, cwd, names, "", plan)) << m.trouble;
        EXPECT_EQ(plan.count(UnpackItem::There::File), 1);
        for (const Case& c : cases) {
            struct stat st {};
            if (lstat((plan.folder + "/" + c.folder).c_str(), &st) == 0) made[c.folder] = st.st_ino;
            if (c.before == "late") {
                ASSERT_EQ(symlink(outside.path.c_str(), cwd.file(c.folder).c_str()), 0);
            }
        }
        r = move_unpacked(plan, OnExisting::Skip, archive);
    }
    EXPECT_EQ(r.landed, 8) << r.trouble;
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.blocked, 2);
    std::map<std::string, std::string> lands = {{"top.txt", bytes_of("top.txt")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        struct stat st {};
        EXPECT_EQ(lstat(cwd.file(c.folder).c_str(), &st) == 0 && st.st_ino == made[c.folder], c.whole);
        lands[c.folder] = "(folder)";
        if (c.before != "link" && c.before != "late")
            for (const std::string& f : c.files) lands[std::string(c.folder) + "/" + f] = bytes_of(std::string(c.folder) + "/" + f);
        for (const auto& [path, what] : c.lands) lands[path] = what;
    }
    EXPECT_EQ(files_in(cwd), lands);
    EXPECT_TRUE(outside.list().empty());
    for (const char* path : {"new", "new/a.txt", "new/sub"}) {
        struct stat st {};
        EXPECT_EQ(lstat(cwd.file(path).c_str(), &st) == 0 ? st.st_mode & 07777 : 0, 0755u) << path;
    }
    umask(was);
}
