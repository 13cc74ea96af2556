/*
 * Checks the editing and searching calls of str: replacing by pattern, assigning to a substring,
 * inserting, padding, stripping, finding and joining. The edits work on the string in place, while
 * the padded and stripped copies are new strings. Results are checked together with the counts and
 * positions the calls report.
 */
#include <gtest/gtest.h>

#include "text/regx.h"
#include "text/str.h"

TEST(Edit, ReplaceTakesTheFirstPlaceholderOnlyInEitherCase) {
    regX a("%a");
    str twice("arc x %a %f %a");
    EXPECT_EQ(twice.replace(a, "/tmp/x.arc", 0, 1), 1);
    EXPECT_STREQ(twice.c_str(), "arc x /tmp/x.arc %f %a");

    str upper("arc x %A");
    EXPECT_EQ(upper.replace(a, "P"), 1);
    EXPECT_STREQ(upper.c_str(), "arc x P");

    str none("arc x %f");
    EXPECT_EQ(none.replace(a, "P"), 0);
    EXPECT_STREQ(none.c_str(), "arc x %f");
}

TEST(Edit, ReplaceAllContinuesBehindEachReplacement) {
    regX a("a");
    str s("banana");
    // The scan resumes behind the inserted text, so the new a's are not matched again: three
    // matches turn 6 characters into 9.
    EXPECT_EQ(s.replace_all(a, "aa"), 3);
    EXPECT_STREQ(s.c_str(), "baanaanaa");
    str t("one two two");
    EXPECT_EQ(t.replace_all("TWO", "2"), 2);
    EXPECT_STREQ(t.c_str(), "one 2 2");
    // A lone * does not compile, so nothing is replaced.
    EXPECT_EQ(t.replace(regX("*"), "x"), 0);
}

TEST(Edit, ReplaceAllWithEmptyMatchesEnds) {
    regX end("$");
    str s("a\nb\n");
    // Before a line feed $ matches no characters, so the scan has to step on by itself or it would
    // find the same place for ever.
    EXPECT_EQ(s.replace_all(end, ""), 3);  // before each line feed and at the end
    EXPECT_STREQ(s.c_str(), "a\nb\n");
}

TEST(Edit, SubstringAssignment) {
    str s("abcde");
    // The range is clipped to the text: 5 - 2 leaves 3. What is assigned may be longer or shorter
    // than the range, and a negative start changes nothing.
    EXPECT_EQ(s.sub(2, 100).effective_length(), 3);
    str shared(s);
    s.sub(2, 100) = "XYZ";
    EXPECT_STREQ(s.c_str(), "abXYZ");
    EXPECT_STREQ(shared.c_str(), "abcde");
    s.sub(2, 100) = "1234";
    EXPECT_STREQ(s.c_str(), "ab1234");
    s.sub(2, 100) = "-";
    EXPECT_STREQ(s.c_str(), "ab-");
    s.sub(-1, 2) = "zz";
    EXPECT_STREQ(s.c_str(), "ab-");
    str part(s.sub(1, 2));
    EXPECT_STREQ(part.c_str(), "b-");
}

TEST(Edit, InsertRemovePadStrip) {
    str s("abc");
    // Inserting at the length appends; one place further, at 6 of 5 characters, is refused.
    EXPECT_EQ(s.insert(3, "de"), 1);
    EXPECT_STREQ(s.c_str(), "abcde");
    EXPECT_EQ(s.insert(6, "x"), 0);
    EXPECT_EQ(s.insert(0, '>'), 1);
    EXPECT_STREQ(s.c_str(), ">abcde");
    s.remove(2, 100);
    EXPECT_STREQ(s.c_str(), ">a");
    s.remove(2, 1);
    EXPECT_STREQ(s.c_str(), ">a");

    str p("ab");
    // Mode 0 works on the left, 1 on the right and 2 on both sides. Of the 3 characters to add
    // here, one goes left and two go right.
    EXPECT_STREQ(p.pad(5, 2, '*').c_str(), "*ab**");
    EXPECT_STREQ(str("ab").pad(4, 1, '.').c_str(), "ab..");
    EXPECT_STREQ(str("ab").pad(4, 0, ' ').c_str(), "  ab");
    EXPECT_STREQ(str("ab").pad(1, 0, ' ').c_str(), "ab");

    EXPECT_STREQ(str("xxx").strip(2, 'x').c_str(), "");
    EXPECT_STREQ(str("--a-b--").strip(0, '-').c_str(), "a-b--");
    EXPECT_STREQ(str("--a-b--").strip(1, '-').c_str(), "--a-b");
    EXPECT_STREQ(str("--a--").strip(7, '-').c_str(), "--a--");
    EXPECT_STREQ(str(" \t a b\t ").strip_set(2, " \t").c_str(), "a b");
    EXPECT_STREQ(padded_copy(str("7"), 3, 0, '0').c_str(), "007");
    EXPECT_STREQ(stripped_copy(str("..x"), 0, '.').c_str(), "x");
    EXPECT_STREQ(set_stripped_copy(str("ab-x-ba"), 2, "ab").c_str(), "-x-");
}

TEST(Edit, FindAndMatch) {
    str s("Make The Thing");
    EXPECT_EQ(s.find("the"), 5);
    EXPECT_EQ(s.find("THE", 6), -1);
    EXPECT_EQ(s.find("th", 6), 9);
    EXPECT_EQ(s.find(""), 0);
    int32_t pos = 0;
    EXPECT_EQ(s.find_next("ing", pos), 1);
    // The position comes back as the start of the match, not its end.
    EXPECT_EQ(pos, 11);
    EXPECT_TRUE(s.contains("MAKE"));
    EXPECT_FALSE(s.contains("make", 1));

    regX word("t[a-z]+");
    str got;
    pos = 0;
    EXPECT_EQ(s.match(word, &got, pos), 1);
    EXPECT_STREQ(got.c_str(), "The");
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(s.search(word, 6), 9);
    // A match that fails also empties the text and sets the position to -1.
    EXPECT_EQ(s.match(regX("q+"), &got, pos), 0);
    EXPECT_STREQ(got.c_str(), "");
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(s.match(word, 6), 1);
}

TEST(Edit, Concatenation) {
    str a("ab"), b("cd");
    str ab = a + b;
    EXPECT_STREQ(ab.c_str(), "abcd");
    // A joined string gets just the room it needs, 2 + 2, but an empty result gets 256.
    EXPECT_EQ(ab.capacity(), 4);
    EXPECT_STREQ((a + "x").c_str(), "abx");
    EXPECT_STREQ((a + 'y').c_str(), "aby");
    EXPECT_STREQ(("<" + b).c_str(), "<cd");
    EXPECT_STREQ((a + b.sub(1, 5)).c_str(), "abd");
    EXPECT_STREQ(("[" + a.sub(0, 1)).c_str(), "[a");
    EXPECT_STREQ((a.sub(1, 1) + "]").c_str(), "b]");
    EXPECT_STREQ((a.sub(0, 1) + b.sub(0, 1)).c_str(), "ac");
    EXPECT_EQ((str() + "").capacity(), 256);
    str c;
    c << a << "-" << 'z' << b.sub(0, 1);
    EXPECT_STREQ(c.c_str(), "ab-zc");
}
