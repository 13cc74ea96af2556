/*
 * Checks how str shares, grows and compares its text. Strings hold counted blocks: copies share
 * one until a write, and strings made without a text share a static one, so block addresses and
 * counts are compared as well as characters. Other tests fix how capacity grows, how fixed-size
 * strings cut their text, and how the case setting of a string decides its comparisons.
 */
#include "text/str.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Str, EmptyStringsShareTheStaticBlock) {
    str a, b;
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.block(), str::empty_block());
    EXPECT_EQ(b.block(), str::empty_block());
    int refs = str::empty_block()->refs;
    {
        // A string made from a null pointer counts as empty too, so the two add two references,
        // given back at the end of the scope.
        str c, d(static_cast<const char*>(nullptr));
        EXPECT_EQ(str::empty_block()->refs, refs + 2);
    }
    EXPECT_EQ(str::empty_block()->refs, refs);
}

// Every thread's empty strings share the one block: its count must come back.
TEST(Str, EmptyStringsOnSeveralThreadsKeepTheSharedCount) {
    int refs = str::empty_block()->refs;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Four threads change the count at once; a single lost update in these rounds would
            // leave it off at the end.
            for (int i = 0; i < 200000; ++i) {
                str a;
                str b(a);
                b = a;
                EXPECT_STREQ(b.c_str(), "");
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(str::empty_block()->refs, refs);
}

TEST(Str, CopyOnWriteLeavesTheSourceUnchanged) {
    str original("hello");
    str shared(original);
    EXPECT_EQ(shared.block(), original.block());
    EXPECT_EQ(original.block()->refs, 2);

    // Each kind of write first has to give the string a block of its own.
    str by_index(original);
    by_index[0] = 'j';
    str by_append(original);
    by_append += "!";
    str by_assign(original);
    by_assign = "other";
    EXPECT_STREQ(original.c_str(), "hello");
    EXPECT_STREQ(by_index.c_str(), "jello");
    EXPECT_STREQ(by_append.c_str(), "hello!");
    EXPECT_STREQ(by_assign.c_str(), "other");
    EXPECT_NE(by_index.block(), original.block());
    EXPECT_EQ(shared.block(), original.block());
}

TEST(Str, SelfAssignmentAndSharedAssignmentChangeNothing) {
    str a("abc");
    const strrep* block = a.block();
    str& same = a;
    // The block has one reference here, so letting go of it before taking it again would free the
    // text being assigned.
    a = same;
    str b(a);
    b = a;
    EXPECT_EQ(a.block(), block);
    EXPECT_EQ(b.block(), block);
    EXPECT_EQ(block->refs, 2);
}

TEST(Str, CapacityFollowsTheGrowthRule) {
    str three("abc");
    EXPECT_EQ(three.capacity(), 3);
    // A full block grows by 256: 3 + 256 = 259. The first append to an empty string takes just
    // what it needs, 5.
    three += 'd';
    EXPECT_STREQ(three.c_str(), "abcd");
    EXPECT_EQ(three.capacity(), 259);

    str appended;
    appended.append("12345", 5);
    EXPECT_EQ(appended.capacity(), 5);

    str indexed;
    indexed[0] = 'x';
    EXPECT_EQ(indexed.capacity(), 256);

    // An empty text gets a block of its own with room for 256, unlike a str made without one.
    str from_empty_text("");
    EXPECT_EQ(from_empty_text.capacity(), 256);
    EXPECT_NE(from_empty_text.block(), str::empty_block());
}

TEST(Str, FixedSizeStringsCutInsteadOfGrowing) {
    // With capacity 10 and increment 0, text beyond the tenth character is dropped, and an
    // assignment keeps that limit.
    str fixed("abcdefghijklmnopqrst", 10, 0);
    EXPECT_STREQ(fixed.c_str(), "abcdefghij");
    EXPECT_EQ(fixed.capacity(), 10);
    fixed += "xyz";
    EXPECT_STREQ(fixed.c_str(), "abcdefghij");
    fixed = "0123456789ABC";
    EXPECT_STREQ(fixed.c_str(), "0123456789");
    EXPECT_EQ(fixed.capacity(), 10);

    str small("ab", 4, 0);
    small.pad(8, 1, '.');
    EXPECT_STREQ(small.c_str(), "ab..");
    // The padding filled all 4 places, so the insert has no room and gives 0.
    EXPECT_EQ(small.insert(4, "z"), 0);
}

TEST(Str, GrowableCopyOfAFixedStringKeepsItsValue) {
    str fixed("abc", 5, 0);
    str copy(fixed);
    EXPECT_EQ(copy.block(), fixed.block());
    fixed[0] = 'X';
    EXPECT_STREQ(fixed.c_str(), "Xbc");
    EXPECT_STREQ(copy.c_str(), "abc");
}

TEST(Str, AppendingAStringToAnEmptyOneShares) {
    str source("text");
    str target;
    // Nothing is copied: an empty target takes a reference to the source's block.
    target += source;
    EXPECT_EQ(target.block(), source.block());
}

TEST(Str, AppendingFromItself) {
    str s("abc");
    // The text to add lies in the string's own full block of 3, so that block must last until its
    // characters are copied. The length goes from 3 to 6 to 12.
    s.append(s.c_str(), s.length());
    s.append(s.c_str(), s.length());
    EXPECT_STREQ(s.c_str(), "abcabcabcabc");
}

TEST(Str, CaseCopiesFoldAsciiLettersOnly) {
    // Bytes above 127 stay as they are, whatever letters a code page puts there.
    EXPECT_STREQ(str::upper_copy("az AZ 09 \xe4\xff").c_str(), "AZ AZ 09 \xe4\xff");
    EXPECT_STREQ(str::lower_copy("AZ az [@] \xc4").c_str(), "az az [@] \xc4");
}

TEST(Str, ComparisonsIgnoreCaseByDefault) {
    str a("Hello"), b("hELLO");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "HELLO");
    EXPECT_TRUE("hello" == a);
    EXPECT_FALSE(a != "hello");
    EXPECT_TRUE(str("abc") < "ABD");
    EXPECT_TRUE(str("b") > str("A"));
    EXPECT_TRUE(str("ab") <= "AB");

    str exact("Hello");
    exact.set_case_sensitive(true);
    EXPECT_FALSE(exact == "hello");
    EXPECT_TRUE(exact < "hello");  // 'H' orders before 'h'
    EXPECT_TRUE(str("\xe0") > "a");  // bytes order unsigned
}

TEST(Str, DefaultCaseSettingAffectsLaterStrings) {
    str before("A");
    // A string takes the default when it is made and keeps it. The default is static, so it is put
    // back at once for the other tests.
    str::set_default_case_sensitive(true);
    str after("A");
    str::set_default_case_sensitive(false);
    EXPECT_FALSE(before.case_sensitive());
    EXPECT_TRUE(after.case_sensitive());
    EXPECT_FALSE(after == "a");
    EXPECT_TRUE(before == "a");
}

TEST(Str, SubstringComparisonsUseItsCharactersOnly) {
    str s("README.TXT");
    // Just the six characters of the substring are compared, so the rest of the longer text does
    // not count.
    EXPECT_TRUE(s.sub(0, 6) == "readme.doc");
    EXPECT_TRUE(s.sub(7, 3) == "txt");
    EXPECT_TRUE(s.sub(0, 3) < "rEf");
    EXPECT_TRUE(s.sub(0, 2) == s.sub(0, 6));
}
