// The forms unzip and zip match, as the names matrix found them; the matrix
// (names_matrix_test.cpp) runs the archivers themselves.
#include "archiver/info_zip_names.h"

#include <gtest/gtest.h>

// The version matters as much as the system: system 0 is converted at 20 and 63 but not at 25, 26
// or 40, and system 11 at 50 but not at 20 or 63. Byte 0x8E is "Ä" in code page 437, which Latin-1
// writes as 0xC4.
TEST(InfoZipNames, UnzipReadsTheNamesOfSomeSystemsAsCodePage437InLatin1) {
    struct Case {
        uint8_t system, version;
        bool oem;
    } cases[] = {{0, 20, true}, {0, 25, false}, {0, 26, false}, {0, 40, false}, {0, 63, true}, {6, 20, true},
                 {11, 20, false}, {11, 50, true}, {11, 63, false}, {3, 30, false}, {14, 20, false}};
    for (const Case& c : cases) {
        EntryNaming naming;
        naming.made_by = c.system;
        naming.made_version = c.version;
        EXPECT_EQ(unzip_reads_oem(naming), c.oem) << int(c.system) << " " << int(c.version);
        EXPECT_EQ(unzip_form("\x8Erger.txt", naming, true), c.oem ? "\xC4rger.txt" : "\x8Erger.txt");
    }
    // Box pieces fall to "+", "-" and "¦"; 0x98 to 0xFF.
    EXPECT_EQ(oem_as_latin1("\xC5\xC4\xB3\x98\x81"), "+-\xA6\xFF\xFC");
}

TEST(InfoZipNames, UnicodePathsAndUtf8MarksInEachLocale) {
    EntryNaming path;
    path.made_by = 0;
    path.made_version = 20;
    path.unicode_path = "e😀ä.txt";
    // The Unicode path wins over the stored name "e?.txt".
    EXPECT_EQ(unzip_form("e?.txt", path, true), "e😀ä.txt");
    // Without UTF-8, a character above U+FFFF becomes #L and six hex digits, a lower one #U and
    // four.
    EXPECT_EQ(unzip_form("e?.txt", path, false), "e#L01f600#U00e4.txt");
    EntryNaming marked;
    marked.utf8 = true;
    EXPECT_EQ(zip_form("Größe.txt", marked, true), "Größe.txt");
    EXPECT_EQ(zip_form("Größe.txt", marked, false), "Gr#U00f6#U00dfe.txt");
    EXPECT_EQ(zip_form("plain.txt", marked, false), "plain.txt");
    // Unmarked bytes pass through unchanged. The literal is split because "e" would otherwise be
    // read as part of the hex escape.
    EXPECT_EQ(zip_form("Gr\xF6\xDF" "e.txt", EntryNaming{}, false), "Gr\xF6\xDF" "e.txt");
    // A lone 0xFF is not valid UTF-8, so there is no escaped form.
    EXPECT_EQ(hash_escaped("\xFF"), std::nullopt);
}
