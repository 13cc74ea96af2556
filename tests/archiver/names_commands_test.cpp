// View, Unpack and Delete on names in other code pages, with the shipped
// definitions and the real archivers: jlha, which matches names converted
// from the locale, and unzip, which matches bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/names_browser.h"
#include "support/process.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {
using namespace key;

using Browser = NamesBrowser;

}  // namespace

TEST(NamesCommands, JlhaReachesTheLatin1NameItStoredThroughTheLocale) {
    setenv("LC_ALL", "C.UTF-8", 1);
    Browser b("latin1.lzh");
    b.frontend.type(13);  // tree/sub/größe.txt
    b.frontend.press(F4);
    b.frontend.press(F8);
    b.frontend.type('y');
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Deleted `tree/sub/gr\xF6\xDF" "e.txt`");
    EXPECT_EQ(contents(b.viewed), "tree/sub/größe.txt\n");
    EXPECT_EQ(contents(b.cwd.file("größe.txt")), "tree/sub/größe.txt\n");
    EXPECT_EQ(abm->items.size(), 2u);
    EXPECT_EQ(abm->entry_name(0), "tree/sub/plain.txt");
}

// The file jlha wrote has the locale's name; the message quotes it in the
// stored names' code page, as it draws the whole message in that page.
TEST(NamesCommands, TheUnpackedFileOfALocaleNameIsNamedInTheMessageAsInTheList) {
    setenv("LC_ALL", "C.UTF-8", 1);
    Browser b("latin1.lzh");
    b.cwd.write("größe.txt", "mine");
    b.frontend.press(F4);
    b.frontend.type('K');
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    EXPECT_EQ(abm->message, "Unpacked `tree/sub/gr\xF6\xDF" "e.txt` as gr\xF6\xDF" "e.txt.1 (21 bytes)");
    EXPECT_EQ(contents(b.cwd.file("größe.txt.1")), "tree/sub/größe.txt\n");
    EXPECT_EQ(contents(b.cwd.file("größe.txt")), "mine");
}

TEST(NamesCommands, ShiftJisNamesWhoseCharacterEndsInABackslash) {
    setenv("LC_ALL", "C.UTF-8", 1);
    // 表.txt: the 0x5C of 表 is no folder separator.  jlha reads the names
    // in Latin-1 and still reaches it; unzip compares the bytes.
    for (const char* fixture : {"sjis.lzh", "sjis.zip"}) {
        bool lzh = std::string(fixture) == "sjis.lzh";
        int downs = lzh ? 2 : 3;  // the zip lists readme.txt third
        for (uint8_t command : {uint8_t{13}, F4}) {
            Browser b(fixture);
            for (int k = 0; k < downs; ++k) b.frontend.press(Down);
            command == 13 ? b.frontend.type(13) : b.frontend.press(F4);
            b.frontend.press(F10);
            std::unique_ptr<ABM> abm = b.run();
            // Unpack says where the file landed.
            EXPECT_EQ(abm->message.find(command == 13 ? "" : "Unpacked "), 0u) << fixture << " " << abm->message;
            if (command == 13) {
                EXPECT_EQ(abm->message, "") << fixture;
            }
            EXPECT_EQ(abm->shown_name(abm->entry_name(downs)), "表.txt") << fixture;
            if (command == 13) {
                EXPECT_EQ(contents(b.viewed), "表.txt\n") << fixture;
            }
            // The file is named as the list shows it, in the locale's code
            // page, though jlha wrote the Latin-1 reading in UTF-8 and
            // unzip the stored bytes.
            std::string file = "表.txt";
            if (command == F4) {
                EXPECT_EQ(contents(b.cwd.file(file)), "表.txt\n") << fixture;
            }
        }
    }
}

TEST(NamesCommands, ANameTheLocaleCannotWriteRunsNothingAndSaysSo) {
    setenv("LC_ALL", "C", 1);
    Browser b("latin1.lzh");
    b.frontend.type(13);
    b.frontend.press(F10);
    std::unique_ptr<ABM> abm = b.run();
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(contents(b.viewed), "");
    EXPECT_NE(abm->message.find("the name cannot be written in the locale's code page (ANSI_X3.4-1968)"),
              std::string::npos) << abm->message;
}
