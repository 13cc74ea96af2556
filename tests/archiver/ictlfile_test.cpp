/*
 * Checks how a control file is read: next_line moves to the next line that holds more than blanks
 * or a comment, and the get, copy and match calls then take text from the front of that line. Each
 * test writes its content to a temporary file and opens it with a 2048-byte line size and ";" as
 * the comment mark. Since every call uses up what it returns, the order of the expectations
 * matters.
 */
#include "archiver/ictlfile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {
struct Reader {
    // Declared before the reader, so the folder is removed only after the reader is destroyed.
    TempDir dir;
    std::unique_ptr<ictlfile> file;
    explicit Reader(const std::string& content) {
        dir.write("control", content);
        file = std::make_unique<ictlfile>(dir.file("control").c_str(), 2048, ';');
    }
};
// The expected match results are indexes into this list, which a null pointer ends.
const char* const table[] = {"dos", "os2", "archiver", "extension", "add", "extract", "delete", "end", nullptr};
}  // namespace

TEST(Ictlfile, BlankAndCommentLinesYieldNothing) {
    Reader r("\n   \n\t \t\n; a comment\n  ;another\n\r\n");
    EXPECT_FALSE(r.file->next_line());
    EXPECT_FALSE(r.file->next_line());
    EXPECT_EQ(r.file->get_word(), nullptr);
}

TEST(Ictlfile, MissingFileIsNotGood) {
    ictlfile f("/nonexistent/control", 2048, ';');
    EXPECT_FALSE(f.next_line());
    int32_t v = 5;
    EXPECT_EQ(f.get_int(v), 0);
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(v, 5);
}

TEST(Ictlfile, KeywordsMatchByPrefixInAnyCase) {
    Reader r("OS2 Extensions extractor ex END;\n");
    ASSERT_TRUE(r.file->next_line());
    EXPECT_EQ(r.file->match_keyword(table), 1);
    // The keyword must be a prefix of the word, not the reverse: "Extensions" matches "extension"
    // (3), but "ex" is too short for any entry and gives -1. The unmatched word is still used up,
    // so END comes next.
    EXPECT_EQ(r.file->match_keyword(table), 3);
    EXPECT_EQ(r.file->match_keyword(table), 5);
    EXPECT_EQ(r.file->match_keyword(table), -1);
    EXPECT_EQ(r.file->match_keyword(table), 7);
    EXPECT_EQ(r.file->match_keyword(table), -1);  // nothing left on the line
}

TEST(Ictlfile, CommentMayStartInsideAWord) {
    Reader r("extract;comment text\n");
    ASSERT_TRUE(r.file->next_line());
    EXPECT_STREQ(r.file->get_word().get(), "extract");
    EXPECT_EQ(r.file->get_word(), nullptr);
}

TEST(Ictlfile, RestKeepsTrailingBlanks) {
    Reader r("extract  unpack -x %a %f   ; the comment\n");
    ASSERT_TRUE(r.file->next_line());
    EXPECT_EQ(r.file->match_keyword(table), 5);
    // Blanks before the rest are skipped, while the three before the comment mark stay.
    EXPECT_STREQ(r.file->get_rest().get(), "unpack -x %a %f   ");
    EXPECT_EQ(r.file->get_rest(), nullptr);
}

TEST(Ictlfile, NextLineDropsTheRestOfTheLine) {
    Reader r("first line words\nsecond\n");
    ASSERT_TRUE(r.file->next_line());
    ASSERT_TRUE(r.file->next_line());
    EXPECT_STREQ(r.file->get_word().get(), "second");
    EXPECT_FALSE(r.file->next_line());
}

TEST(Ictlfile, TextModeAndTheLastLine) {
    // The 0x1A byte ends the text, so "three" is never returned.
    Reader r("one\r\ntwo\r\n\x1athree\n");
    ASSERT_TRUE(r.file->next_line());
    EXPECT_STREQ(r.file->get_rest().get(), "one");
    ASSERT_TRUE(r.file->next_line());
    EXPECT_STREQ(r.file->get_rest().get(), "two");
    EXPECT_FALSE(r.file->next_line());

    Reader unterminated("first\nlast line");
    ASSERT_TRUE(unterminated.file->next_line());
    ASSERT_TRUE(unterminated.file->next_line());
    EXPECT_STREQ(unterminated.file->get_rest().get(), "last line");
    EXPECT_FALSE(unterminated.file->next_line());
}

TEST(Ictlfile, RestOfAnOverlongLineIsDropped) {
    Reader r(std::string(3000, 'x') + " tail\nnext\n");
    ASSERT_TRUE(r.file->next_line());
    // 2047 characters fit in the 2048-byte line; the other 953 and " tail" must not turn up as a
    // line of their own.
    EXPECT_EQ(std::string(r.file->get_word().get()), std::string(2047, 'x'));
    ASSERT_TRUE(r.file->next_line());
    EXPECT_STREQ(r.file->get_word().get(), "next");
}

TEST(Ictlfile, IntegersWordsAndDelimitedTexts) {
    Reader r("12abc abc -7 +3 MiXed \"quoted ; text\" tail\n");
    ASSERT_TRUE(r.file->next_line());
    int32_t v = 0;
    // "12abc" gives 12 and is used up whole; "abc" still counts as a word read, with value 0.
    EXPECT_EQ(r.file->get_int(v), 1);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(r.file->get_int(v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r.file->get_int(v), 1);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(r.file->get_int(v), 1);
    EXPECT_EQ(v, 3);
    EXPECT_STREQ(r.file->get_lower_word().get(), "mixed");
    // Between the delimiters ";" is plain text and starts no comment.
    EXPECT_STREQ(r.file->get_delimited('"').get(), "quoted ; text");

    Reader copy("Word REST of it\n");
    ASSERT_TRUE(copy.file->next_line());
    char small[3];
    EXPECT_EQ(copy.file->copy_lower_word(small, 3), 1);
    // The copy fills all three bytes with no terminating null, and the cut-off "d" is gone rather
    // than left for copy_rest.
    EXPECT_EQ(std::string(small, 3), "wor");
    char big[10];
    EXPECT_EQ(copy.file->copy_rest(big, 10), 1);
    EXPECT_EQ(std::string(big, 10), std::string("REST of i", 9) + "t");
    EXPECT_EQ(copy.file->copy_word(big, 10), 0);
}
