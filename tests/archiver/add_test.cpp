// Add with the real archivers of the shipped definitions: files, folders and
// patterns, at the top and into a folder, names that are patterns or look
// like options; entries that exist, replaced or skipped; links.  Whatever an
// archiver cannot store exactly is refused and the archive stays byte for
// byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/private_folder.h"
#include "archiver/typed_names.h"
#include "support/listing.h"
#include "support/real_archives.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// The user's folder the names are typed in.
struct UserFiles {
    TempDir dir;
    UserFiles() {
        for (const char* name : {"new.txt", "tree/a.txt", "tree/sub/b.txt", "x.c", "y.c", "z.h", "st*r", "q?m", "[b]",
                                 "-lead", "a b", "it's", "\xc3\xbc.txt", "\xd1\x8f.txt", "old.txt"}) {
            std::string path = dir.file(name);
            for (size_t at = path.find('/', dir.path.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
                mkdir(path.substr(0, at).c_str(), 0755);
            dir.write(name, std::string("new bytes of ") + name + "\n");
        }
    }
};

struct Added {
    int result = 0;
    std::string trouble;
    int64_t existing = 0;
};

// Plans the typed names in `cwd` and adds them.
Added add(const std::string& archive, const std::string& cwd, const std::string& typed, const std::string& into,
          bool replace = true) {
    Added a;
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    ArcManager m(archive.c_str());
    AddPlan plan;
    if (!m.plan_add(typed, into, plan)) {
        a.trouble = m.trouble;
        return a;
    }
    a.existing = m.count_existing(plan);
    testing::internal::CaptureStdout();
    a.result = m.add_entries(plan, replace);
    testing::internal::GetCapturedStdout();
    a.trouble = m.trouble;
    return a;
}

std::multiset<std::string> names_of(const std::string& archive) {
    std::vector<std::string> names = names_listed(archive);
    return {names.begin(), names.end()};
}

class Add : public WithShippedDefinitions {};

// HOME names `home` while it lives.
struct ScopedHome {
    std::optional<std::string> was;
    explicit ScopedHome(const std::string& home) {
        if (const char* h = getenv("HOME")) was = h;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() { was ? setenv("HOME", was->c_str(), 1) : unsetenv("HOME"); }
};
}  // namespace

TEST_F(Add, FilesFoldersAndPatternsWithEachArchiver) {
    const std::string hostile = "'st*r' 'q?m' '[b]' ./-lead 'a b' \"it's\" \xc3\xbc.txt";
    const std::vector<std::string> hostile_names = {"st*r", "q?m", "[b]", "-lead", "a b", "it's", "\xc3\xbc.txt"};
    struct Case {
        const char* what;
        std::string typed, into;
        std::vector<std::string> added;
    } cases[] = {
        {"one file", "new.txt", "", {"new.txt"}},
        {"a folder", "tree", "", {"tree/a.txt", "tree/sub/b.txt"}},
        {"a pattern", "*.c", "", {"x.c", "y.c"}},
        {"into a folder", "new.txt tree/a.txt", "dir/", {"dir/new.txt", "dir/tree/a.txt"}},
        {"names that are patterns or options", hostile, "", hostile_names},
    };
    struct Archiver {
        const char* ext;
        std::set<std::string> refused;  // cases it cannot store exactly
    } archivers[] = {
        {"zip", {}},
        {"lzh", {}},
        // arj reads "[b]" as a pattern of "b", with no escape.
        {"arj", {"names that are patterns or options"}},
        // arc stores the last name component alone.
        {"arc", {"a folder", "into a folder"}},
        {"7z", {}},
    };
    for (const Archiver& a : archivers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(a.ext) + ": " + c.what);
            TempDir place;
            UserFiles user;
            std::string archive = make_archive(a.ext, place, {"old.txt"});
            std::string before = read_whole_file(archive);
            Added r = add(archive, user.dir.path, c.typed, c.into);
            std::multiset<std::string> expected = {"old.txt"};
            if (a.refused.count(c.what)) {
                EXPECT_EQ(r.result, 0);
                EXPECT_NE(r.trouble.find("nothing was changed"), std::string::npos) << r.trouble;
                EXPECT_EQ(read_whole_file(archive), before);
            } else {
                EXPECT_EQ(r.result, 1) << r.trouble;
                EXPECT_EQ(r.trouble, "");
                std::string name_page = a.ext == std::string("lzh") ? "\xfc.txt" : "\xc3\xbc.txt";  // Latin-1
                for (std::string name : c.added) expected.insert(name == "\xc3\xbc.txt" ? name_page : name);
            }
            EXPECT_EQ(names_of(archive), expected);
            EXPECT_EQ(place.list(), std::vector<std::string>{std::string("test.") + a.ext}) << "left behind";
        }
    }
}

// Empty folders of the tree become folder entries where the archiver stores
// them, and are left out, with the files still added, where it cannot.
TEST_F(Add, EmptyFoldersOfTheTreeAreStoredWhereTheArchiverStoresFolders) {
    const std::multiset<std::string> with_folders = {"old.txt", "tree/a.txt", "tree/sub/b.txt", "tree/empty/",
                                                     "tree/sub/deeper/"};
    struct Case {
        const char* ext;
        std::string typed;
        int result;
        std::multiset<std::string> names;
        std::string trouble;
    } cases[] = {
        {"zip", "tree", 1, with_folders, ""},
        {"lzh", "tree", 1, with_folders, ""},
        {"7z", "tree", 1, with_folders, ""},
        {"tar", "tree", 1, with_folders, ""},
        {"zip", "tree/empty", 1, {"old.txt", "tree/empty/"}, ""},
        {"arj", "tree", 1, {"old.txt", "tree/a.txt", "tree/sub/b.txt"}, ""},
        {"arj", "tree/empty", 0, {"old.txt"},
         "nothing to add: no file was named (the archiver for arj stores no folders, and an empty one holds no file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + c.typed);
        TempDir place;
        UserFiles user;
        mkdir(user.dir.file("tree/empty").c_str(), 0750);
        mkdir(user.dir.file("tree/sub/deeper").c_str(), 0755);
        std::string archive = make_archive(c.ext, place, {"old.txt"});
        Added r = add(archive, user.dir.path, c.typed, "");
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.trouble, c.trouble);
        EXPECT_EQ(names_of(archive), c.names);
        if (c.result == 0) continue;
        // Again: the folders are there, and the files ask.
        r = add(archive, user.dir.path, c.typed, "", false);
        EXPECT_EQ(r.existing, c.typed == "tree" ? 2 : 0);
        EXPECT_EQ(r.trouble, "nothing was added: every name is in the archive already");
        EXPECT_EQ(names_of(archive), c.names);
    }
}

TEST_F(Add, AnExistingNameIsReplacedWithTheNewSizeOrSkipped) {
    for (const char* ext : {"zip", "lzh", "arj", "arc", "7z"}) {
        SCOPED_TRACE(ext);
        for (bool replace : {true, false}) {
            TempDir place;
            UserFiles user;
            std::string archive = make_archive(ext, place, {"old.txt", "keep.txt"});
            Added r = add(archive, user.dir.path, "old.txt new.txt", "", replace);
            EXPECT_EQ(r.existing, 1);
            EXPECT_EQ(r.result, 1) << r.trouble;
            EXPECT_EQ(names_of(archive), (std::multiset<std::string>{"old.txt", "keep.txt", "new.txt"}));
            ArcBrowser walk(archive.c_str());
            std::string line;
            while (walk.next(line))
                if (std::string(walk.item_name.c_str()) == "old.txt")
                    EXPECT_EQ(walk.original, replace ? std::string("new bytes of old.txt\n").size()
                                                     : bytes_of("old.txt").size());
        }
    }
}

TEST_F(Add, NamesThatCannotBeAddedAreRefusedBeforeAnythingRuns) {
    TempDir place;
    UserFiles user;
    symlink("/etc/passwd", user.dir.file("tree/out").c_str());
    struct Case {
        const char* ext;
        std::string typed;
        std::string said;
    } cases[] = {
        {"lzh", "\xd1\x8f.txt", "the name `\xd1\x8f.txt` cannot be written in the archive's code page (Latin-1)"},
        {"zip", "../x", "`../x` is not below the current directory: only names below it are added"},
        {"zip", "/etc/passwd", "`/etc/passwd` is not below the current directory: only names below it are added"},
        {"zip", "*.none", "nothing matches `*.none`"},
        {"zip", "'open", "a quote (') is left open"},
        {"zip", "missing", "`missing` cannot be found (No such file or directory)"},
        // jlha reads the file a link points to: never one out of the tree.
        {"lzh", "tree", "the link `tree/out` points out of what is added, and the archiver for lzh would store the file it points to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string archive = make_archive(c.ext, place, {"old.txt"});
        Added r = add(archive, user.dir.path, c.typed, "");
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.trouble, c.said);
    }
}

TEST_F(Add, ALinkIsStoredAsALinkByZipAndAsTheFileInsideTheTreeByTheOthers) {
    for (const char* ext : {"zip", "lzh", "arj"}) {
        SCOPED_TRACE(ext);
        TempDir place;
        UserFiles user;
        symlink("a.txt", user.dir.file("tree/inside").c_str());
        if (ext == std::string("zip")) symlink("/etc/passwd", user.dir.file("tree/out").c_str());
        std::string archive = make_archive(ext, place, {"old.txt"});
        Added r = add(archive, user.dir.path, "tree", "");
        ASSERT_EQ(r.result, 1) << r.trouble;
        ArcBrowser walk(archive.c_str());
        std::string line;
        std::set<std::string> seen;
        while (walk.next(line)) {
            std::string name = walk.item_name.c_str();
            seen.insert(name);
            // zip -y keeps the link's text; jlha and arj the file inside the tree.
            if (name == "tree/inside")
                EXPECT_EQ(walk.original, ext == std::string("zip") ? 5u : std::string("new bytes of tree/a.txt\n").size());
            if (name == "tree/out") EXPECT_EQ(walk.original, std::string("/etc/passwd").size());
        }
        EXPECT_TRUE(seen.count("tree/inside"));
    }
}

TEST_F(Add, TabCompletesTheLastWordAsTheShellDoes) {
    TempDir dir;
    for (const char* name : {"alpha.txt", "alpine/f.c", "beta one.txt", "it's", ".hidden", "my dir/f.c", "home/docs/d.txt",
                             "home/my notes.txt"}) {
        std::string path = dir.file(name);
        for (size_t at = path.find('/', dir.path.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0755);
        dir.write(name, "x");
    }
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    const std::string home = dir.file("home");
    ScopedHome scoped(home);
    struct Case {
        std::string typed;
        std::string completed;
    } cases[] = {
        {"a", "alp"},
        {"alpi", "alpine/"},
        {"alpine/", "alpine/f.c "},
        {"x be", "x 'beta one.txt' "},
        {"'beta", "'beta one.txt' "},
        {"it", "'it'\\''s' "},
        {"al*", "al*"},
        {"zz", "zz"},
        {"", ""},  // names beginning with a dot only when typed
        {".h", ".hidden "},
        // A folder whose name needs quotes keeps its quote open.
        {"my", "'my dir/"},
        {"'my dir/", "'my dir/f.c' "},
        // "~" is the home as the shell reads it; quoted it is a name.
        {"~", home + "/"},
        {"~/do", home + "/docs/"},
        {"x ~/my", "x '" + home + "/my notes.txt' "},
        {"'~/do", "'~/do"},
        {"a~", "a~"},
    };
    for (const Case& c : cases) EXPECT_EQ(complete_last_word(c.typed), c.completed) << c.typed;
}

// "~/" typed is the home, as the shell reads it: a file there is added
// when the home lies in the current directory, by its path below it.
TEST_F(Add, AHomeTypedAsTildeIsTheHomeBelowTheCurrentDirectory) {
    UserFiles user;
    TempDir elsewhere;
    struct Case {
        std::string home, typed;
        std::string added, trouble;
    } cases[] = {
        {user.dir.path, "~/new.txt", "new.txt", ""},
        {user.dir.path + "/tree", "~/a.txt", "tree/a.txt", ""},
        {elsewhere.path, "~/new.txt", "",
         "`" + elsewhere.path + "/new.txt` is not below the current directory: only names below it are added"},
        {user.dir.path, "'~/new.txt'", "", "`~/new.txt` cannot be found (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " in " + c.home);
        TempDir place;
        std::string archive = make_archive("zip", place, {"old.txt"});
        ScopedHome home(c.home);
        Added r = add(archive, user.dir.path, c.typed, "");
        EXPECT_EQ(r.trouble, c.trouble);
        std::multiset<std::string> expected = {"old.txt"};
        if (!c.added.empty()) expected.insert(c.added);
        EXPECT_EQ(names_of(archive), expected);
    }
}

TEST_F(Add, ANameGoesInTheCodePageOfTheArchivesNames) {
    // A zip whose one name is in code page 437 (0x81 is ü there): zip stores
    // the bytes it is given, so vm stages the file under the name in 437.
    TempDir place, old;
    UserFiles user;
    old.write("\x81.old", "x");
    std::string archive = place.file("test.zip");
    testing::internal::CaptureStdout();
    ASSERT_EQ(std::system(("cd '" + old.path + "' && zip -q '" + archive + "' \x81.old").c_str()), 0);
    testing::internal::GetCapturedStdout();
    Added r = add(archive, user.dir.path, "\xc3\xbc.txt", "");
    EXPECT_EQ(r.result, 1) << r.trouble;
    EXPECT_EQ(names_of(archive), (std::multiset<std::string>{"\x81.old", "\x81.txt"}));
    r = add(archive, user.dir.path, "\xd1\x8f.txt", "");
    EXPECT_EQ(r.trouble, "the name `\xd1\x8f.txt` cannot be written in the archive's code page (CP437)");
}
