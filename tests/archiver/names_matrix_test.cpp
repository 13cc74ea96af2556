// Which entries the shipped definitions reach, with the real archivers, in a
// UTF-8 locale of glibc's own (C.UTF-8), in en_US.UTF-8 (which zip switches
// to when it is installed) and in POSIX: zips made on MS-DOS, Unix and NTFS
// (by version 5.0) with names in CP437, CP866, Shift-JIS and UTF-8, marked
// UTF-8, with a Unicode path field or neither; the arj and lzh names in
// other code pages.  For each entry: View, Unpack, Unpack of all marked,
// Unpack all (F6) and Delete.  Unpacked files are named as the list shows
// them, in the locale's code page, or by their stored bytes where it cannot
// write them; where no form reaches an entry the message names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/names_browser.h"
#include "support/listing.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

// glibc keeps the list it makes of LOCPATH at each look-up of a locale; the
// en_US.UTF-8 column sets LOCPATH, so the leak check passes over that list.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {
constexpr uint8_t Down = 80, F5 = 63, F6 = 64, F8 = 66, F10 = 68;

struct Locale {
    const char* name;
    bool utf8;
};
const Locale locales[] = {{"C.UTF-8", true}, {"en_US.UTF-8", true}, {"POSIX", false}};

struct Fixture {
    const char* file;
    // Its archiver matches names only converted to the locale's code page.
    bool locale_bound;
};
const Fixture fixtures[] = {
    {"dos-cp437.zip", false},  {"dos-cp866.zip", false},  {"dos-sjis.zip", false},  {"dos-utf8.zip", false},
    {"unix-cp437.zip", false}, {"unix-cp866.zip", false}, {"unix-sjis.zip", false}, {"unix-utf8.zip", false},
    {"ntfs-cp437.zip", false}, {"ntfs-cp866.zip", false}, {"ntfs-sjis.zip", false}, {"ntfs-utf8.zip", false},
    {"cp866.arj", false},      {"cp850.arj", false},     {"latin1.lzh", true},
};

// en_US.UTF-8 built once, beside the build, where the machine lacks it.
std::string en_us_folder() {
    static std::string folder = [] {
        std::string dir = std::string(VM_BUILD_DIR) + "/locales";
        struct stat st {};
        if (stat((dir + "/en_US.UTF-8").c_str(), &st) != 0) {
            // Tests run side by side: each builds its own, the first in place wins.
            std::string mine = dir + "/building-" + std::to_string(getpid());
            mkdir(dir.c_str(), 0755);
            mkdir(mine.c_str(), 0755);
            run_process({"/bin/sh", "-c", "localedef -i en_US -f UTF-8 \"$0\"/en_US.UTF-8 && mv -T \"$0\"/en_US.UTF-8 \"$1\"/en_US.UTF-8",
                         mine, dir});
            run_process({"/bin/rm", "-rf", mine});
        }
        return stat((dir + "/en_US.UTF-8").c_str(), &st) == 0 ? dir : std::string();
    }();
    return folder;
}

struct Entry {
    std::string stored, shown;
    CodePage page;
};

using Browser = NamesBrowser;

class NamesMatrix : public testing::TestWithParam<std::tuple<Fixture, Locale>> {
protected:
    void SetUp() override {
        locale = std::get<1>(GetParam());
        fixture = std::get<0>(GetParam());
        if (std::string(locale.name) == "en_US.UTF-8") {
            if (en_us_folder().empty()) GTEST_SKIP() << "no en_US.UTF-8 can be built here";
            setenv("LOCPATH", en_us_folder().c_str(), 1);
        }
        setenv("LC_ALL", locale.name, 1);
        // The entries as the list shows them, read as the browser reads them.
        Browser b(fixture.file);
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        for (int32_t i = 0; i < static_cast<int32_t>(abm->items.size()); ++i) {
            Entry e;
            e.stored = abm->entry_name(i);
            e.shown = abm->shown_name(e.stored);
            e.page = abm->code_page_of(e.stored);
            entries.push_back(e);
        }
    }
    void TearDown() override {
        unsetenv("LOCPATH");
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    bool reached(const Entry& e) const { return locale.utf8 || !fixture.locale_bound || is_ascii(e.stored); }
    // Where the entry's file lands: as shown in a UTF-8 locale; by its
    // stored bytes (folders split as the list splits them) in another.
    std::string landing(const Entry& e) const {
        if (locale.utf8 || is_ascii(e.shown)) return e.shown;
        std::string path = e.stored;
        backslashes_to_slashes(path, 0, e.page);
        return path;
    }
    static std::string last_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

    Locale locale{};
    Fixture fixture{};
    std::vector<Entry> entries;
};

TEST_P(NamesMatrix, ViewAndUnpackReachEachEntryAndNameItsFileAsShown) {
    Browser b(fixture.file);
    for (size_t i = 0; i < entries.size(); ++i) {
        b.frontend.type(13);
        b.frontend.press(F5);
        b.frontend.press(Down);
    }
    b.frontend.press(F10);
    b.run();
    std::string views;
    for (const Entry& e : entries)
        if (reached(e)) views += e.shown + "\n";
    EXPECT_EQ(contents(b.viewed), views);
    for (const Entry& e : entries) {
        std::string file = b.cwd.file(last_name(landing(e)));
        EXPECT_EQ(contents(file), reached(e) ? e.shown + "\n" : "") << e.shown;
    }
}

TEST_P(NamesMatrix, UnpackOfAllMarkedAndUnpackAllReachEachEntry) {
    for (bool whole : {false, true}) {
        Browser b(fixture.file);
        whole ? b.frontend.press(F6) : (b.frontend.type('*'), b.frontend.press(F5));
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        std::string folder = whole ? b.cwd.file(std::string(fixture.file).substr(0, std::string(fixture.file).find('.'))) + "/"
                                   : b.cwd.path + "/";
        size_t landed = 0;
        for (const Entry& e : entries) {
            EXPECT_EQ(contents(folder + landing(e)), reached(e) ? e.shown + "\n" : "") << e.shown << " " << abm->message;
            landed += reached(e) ? 1 : 0;
        }
        EXPECT_EQ(abm->message.find("Unpacked " + std::to_string(landed) + " file"), 0u) << abm->message;
        bool any_unreached = landed < entries.size();
        EXPECT_EQ(abm->message.find("not extracted") != std::string::npos, any_unreached) << abm->message;
        bool any_stored = !locale.utf8 && std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            return reached(e) && !is_ascii(e.shown);
        });
        EXPECT_EQ(abm->message.find("by their stored bytes") != std::string::npos ||
                      abm->message.find("by its stored bytes") != std::string::npos,
                  any_stored)
            << abm->message;
    }
}

TEST_P(NamesMatrix, DeleteRemovesEachEntryAlone) {
    for (size_t i = 0; i < entries.size(); ++i) {
        Browser b(fixture.file);
        std::vector<std::string> before = names_listed(b.archive);
        for (size_t k = 0; k < i; ++k) b.frontend.press(Down);
        b.frontend.press(F8);
        b.frontend.type('y');
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        std::vector<std::string> expected = before;
        if (reached(entries[i])) expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(names_listed(b.archive), expected) << entries[i].shown << ": " << abm->message;
    }
}

// unzip warns of the "/" it drops from an absolute name: the files still
// land, and the other entries of the run with them.
TEST(NamesOfMany, AnAbsoluteNameDoesNotFailUnpackOfManyAsAWhole) {
    for (bool whole : {false, true}) {
        Browser b("absolute.zip");
        whole ? b.frontend.press(F6) : (b.frontend.type('*'), b.frontend.press(F5));
        b.frontend.press(F10);
        std::unique_ptr<ABM> abm = b.run();
        std::string folder = b.cwd.path + (whole ? "/absolute/" : "/");
        EXPECT_EQ(abm->message.find("Unpacked 2 files"), 0u) << abm->message;
        EXPECT_EQ(contents(folder + "abs/top.txt"), "/abs/top.txt\n");
        EXPECT_EQ(contents(folder + "plain.txt"), "plain.txt\n");
    }
}

// Names that the locale cannot write stay; the rest of the marks go.
TEST(NamesOfMany, ADeleteOfManyPassesOverTheNamesNoFormReaches) {
    setenv("LC_ALL", "POSIX", 1);
    Browser b("latin1.lzh");
    b.frontend.type('*');
    b.frontend.press(F8);
    b.frontend.type('y');
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(names_listed(b.archive), (std::vector<std::string>{"tree/sub/gr\xF6\xDF" "e.txt", "tree/caf\xE9.txt"}));
    EXPECT_NE(abm->message.find("was kept: the name cannot be written in the locale's code page"), std::string::npos)
        << abm->message;
    EXPECT_NE(abm->message.find("the others were deleted"), std::string::npos) << abm->message;
}

std::string case_name(const testing::TestParamInfo<std::tuple<Fixture, Locale>>& info) {
    std::string name = std::string(std::get<0>(info.param).file) + "_" + std::get<1>(info.param).name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Archivers, NamesMatrix, testing::Combine(testing::ValuesIn(fixtures), testing::ValuesIn(locales)),
                         case_name);
}  // namespace
