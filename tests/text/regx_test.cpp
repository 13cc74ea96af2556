/*
 * Checks the regX pattern compiler and its search: which patterns compile, where they match and
 * how long the match is. The find helper compiles a pattern and searches once, and a table of
 * cases covers the syntax. Further tests cover case folding, bad patterns, escapes and literal
 * bytes that equal operator codes. The last two guard the remembering of failed positions, one by
 * its running time and one by comparing results with plain backtracking.
 */
#include "text/regx.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* pattern;
    const char* text;
    int32_t start;
    int32_t index;   // -1: no match
    int32_t length;  // of the match
};

int32_t find(const char* pattern, const char* text, int32_t start, int32_t* length, int exact = 1) {
    regX rx(pattern);
    // An impossible length, so that a match which leaves it unset fails the comparison.
    int32_t len = -99;
    int32_t at = rx.search(text, start, exact, len);
    if (length) *length = len;
    return at;
}
}  // namespace

TEST(Regx, MatchesTheTableOfCases) {
    // Some rows may surprise. a? does not give back what it took, so a?a fails on a single a. ^
    // holds at the start of the search, so ^b matches abc from 1. In a^ and x$y the signs are
    // plain characters. A ] right after [ closes an empty set, which matches nothing, and a range
    // may run backwards, as in [c-a]. A line feed is matched by [^a-c] but not by the dot, and $
    // leaves it out of the length.
    const Case cases[] = {
        {"ab*c", "ac", 0, 0, 2},         {"ab*c", "abc", 0, 0, 3},     {"ab*c", "xabbbc", 0, 1, 5},
        {"ab+c", "ac", 0, -1, 0},        {"ab+c", "abbc", 0, 0, 4},    {"ab?c", "ac", 0, 0, 2},
        {"ab?c", "abc", 0, 0, 3},        {"a?a", "a", 0, -1, 0},       {"a.c", "a\nc", 0, -1, 0},
        {"a.c", "abc", 0, 0, 3},         {"a$", "a", 0, 0, 1},         {"a$", "a\n", 0, 0, 1},
        {"a$", "ab", 0, -1, 0},          {"^b", "abc", 0, -1, 0},      {"^b", "abc", 1, 1, 1},
        {"[a-c]+", "xxcab", 0, 2, 3},    {"[c-a]+", "xxcab", 0, 2, 3}, {"[^a-c]", "abc\n", 0, 3, 1},
        {"[-a]+", "b-a-", 0, 1, 3},      {"[]abc]", "abc]", 0, -1, 0}, {"[]abc]", "]abc]", 0, -1, 0},
        {"$", "", 0, 0, 1},              {"$", "ab\n", 0, 2, 0},       {"$", "ab", 0, -1, 0},
        {"\\x41", "zA", 0, 1, 1},        {"\\101", "zA", 0, 1, 1},     {"\\^A", "z\x01", 0, 1, 1},
        {"a\\.c", "abc a.c", 0, 4, 3},   {"\\*", "a*", 0, 1, 1},       {"x$y", "x$y", 0, 0, 3},
        {"a^", "a^", 0, 0, 2},           {"[a-c-e]+", "-ebd", 0, 0, 3}, {"\\", "a\\", 0, 1, 1},
        {"[\\x41-C]+", "zABC", 0, 1, 3}, {"a*", "bbb", 0, 0, 1},
        // On an empty text the whole program must hold, not only its first anchor.
        {"$\n@", "", 0, -1, 0},          {"^$", "", 0, 0, 1},          {"^", "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        int32_t len = 0;
        int32_t at = find(c.pattern, c.text, c.start, &len);
        EXPECT_EQ(at, c.index) << c.pattern << " in " << c.text;
        if (c.index >= 0) {
            EXPECT_EQ(len, c.length) << c.pattern << " in " << c.text;
        }
    }
}

TEST(Regx, PlaceholdersMatchInEitherCaseWhenFolding) {
    int32_t len = 0;
    // The last argument, 0, folds case; with 1 the capital A does not match.
    EXPECT_EQ(find("%a", "unzip -o %A", 0, &len, 0), 9);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(find("%a", "unzip -o %A", 0, &len, 1), -1);
    regX rx("%a");
    EXPECT_EQ(rx.program(), "%a");
    EXPECT_EQ(rx.program().length(), 2);
}

TEST(Regx, BadPatternsFailToCompileAndNeverMatch) {
    // These are empty, have nothing to repeat or repeat a repetition. Searching with one leaves
    // the length as it was.
    for (const char* pattern : {"", "*a", "+a", "?a", "^*", "a**", "a*?"}) {
        regX rx(pattern);
        EXPECT_TRUE(rx.invalid()) << pattern;
        int32_t len = 7;
        EXPECT_EQ(rx.search("aaaa", 0, 1, len), -1) << pattern;
        EXPECT_EQ(len, 7) << pattern;
    }
    regX none;
    EXPECT_TRUE(none.invalid());
}

TEST(Regx, LiteralsWithOperatorBytesMatchOnlyThemselves) {
    // \244 is the end-anchor byte, \252 zero-or-more, \256 the wildcard.
    for (const char* pattern : {"\\244", "\\xAA", "\xae", "\xdb", "\\x10"}) {
        regX rx(pattern);
        ASSERT_FALSE(rx.invalid()) << pattern;
        int32_t len = 0;
        EXPECT_EQ(rx.search("abc", 0, 1, len), -1) << pattern;
        EXPECT_EQ(rx.search("", 0, 1, len), -1) << pattern;
    }
    int32_t len = 0;
    regX anchor_byte("x\\244");
    // As an anchor the byte would hold right behind this x; as a literal it has to be in the text.
    EXPECT_EQ(anchor_byte.search("x", 0, 1, len), -1);
    EXPECT_EQ(anchor_byte.search("yx\xa4", 0, 1, len), 1);
    EXPECT_EQ(len, 2);
    regX wildcard_byte("\xae+");
    // A wildcard would match from 0 and take all 4 characters.
    EXPECT_EQ(wildcard_byte.search("ab\xae\xae", 0, 1, len), 2);
    EXPECT_EQ(len, 2);
}

TEST(Regx, EscapesGiveTheirValues) {
    int32_t len = 0;
    EXPECT_EQ(find("\\t\\n\\s", "x\t\n ", 0, &len), 1);
    EXPECT_EQ(find("\\E\\B", "\x1b\x08", 0, &len), 0);
    EXPECT_EQ(find("a\\000b", "a", 0, &len), 0);  // the NUL cuts the pattern
    EXPECT_EQ(len, 1);
    EXPECT_EQ(find("\\x", "\x01", 0, &len), 0);  // \x with no digit is NUL: an empty program
}

TEST(Regx, AssignmentRecompiles) {
    regX rx("abc");
    rx = "b+";
    int32_t len = 0;
    EXPECT_EQ(rx.search("abbc", 0, 1, len), 1);
    EXPECT_EQ(len, 2);
    // A bad pattern displaces the good one before it; b+ is not kept.
    rx = "*";
    EXPECT_TRUE(rx.invalid());
}

TEST(Regx, ManyRepetitionsThatFailEndInGoodTime) {
    // Plain backtracking would try every way of sharing the a's among the
    // repetitions; with failures kept each position is scanned once for each.
    std::string text(100000, 'a');
    int32_t len = 0;
    EXPECT_EQ(find("a*a*a*a*a*a*b", text.c_str(), 0, &len), -1);
    EXPECT_EQ(find("[^]+.+a*.+a*^.", text.c_str(), 0, &len), -1);
    text += "b";
    EXPECT_EQ(find("a*a*a*a*a*a*b", text.c_str(), 0, &len), 0);
    EXPECT_EQ(len, 100001);
}

TEST(Regx, KeepingFailuresChangesNoResult) {
    // Small patterns and texts over a few letters, searched with plain
    // backtracking and with failures kept from the first step.
    const char* pieces[] = {"a", "b", "a*", "b*", "a+", "b+", "a?", ".", ".*", ".+", "[ab]*", "[^a]+", "$", "^"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // The fixed seed gives the same rounds in each run. The high half is used because the low
        // bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, text;
        // Each piece brings its own repetition sign, so joining them never puts two in a row. The
        // 14 has to follow the size of the table.
        for (uint32_t i = 0, n = 1 + next(6); i < n; ++i) pattern += pieces[next(14)];
        for (uint32_t i = 0, n = next(12); i < n; ++i) text += "ab\n"[next(3)];
        // An empty text needs its own case, as next(0) would divide by zero.
        int32_t start = text.empty() ? 0 : static_cast<int32_t>(next(static_cast<uint32_t>(text.size())));
        int32_t plain_length = 0, kept_length = 0;
        regXimp::steps_before_remembering = ~uint64_t{0};
        int32_t plain = find(pattern.c_str(), text.c_str(), start, &plain_length);
        regXimp::steps_before_remembering = 0;
        int32_t kept = find(pattern.c_str(), text.c_str(), start, &kept_length);
        ASSERT_EQ(kept, plain) << pattern << " in " << text << " from " << start;
        if (plain >= 0) {
            ASSERT_EQ(kept_length, plain_length) << pattern << " in " << text;
        }
    }
    // The setting is static and outlives the test, so leaving it at 0 would change how later
    // searches run.
    regXimp::steps_before_remembering = 10000;
}
