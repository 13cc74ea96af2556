/*
 * Checks writing to a str through the std::ostream that stream() gives, and the << and >> forms of
 * str itself. The tests mix stream output with calls that measure, copy or replace the string,
 * because those decide which of the output counts.
 */
#include "text/dynstream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "text/str.h"

TEST(Dynstream, IntegersAppendThroughTheStream) {
    str s;
    s << 42L;
    EXPECT_STREQ(s.c_str(), "42");
    EXPECT_EQ(s.length(), 2);
    s << 7;
    EXPECT_STREQ(s.c_str(), "427");
}

TEST(Dynstream, GrowsByTheIncrementAndKeepsOrder) {
    str s;
    std::ostream& out = s.stream();
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        char c = static_cast<char>('a' + i % 26);
        out << c;
        expected += c;
        // The first 256 characters fit exactly; the next one makes the string grow by another 256.
        if (i == 255) {
            EXPECT_EQ(s.capacity(), 256);
        }
    }
    EXPECT_EQ(s.capacity(), 512);
    EXPECT_EQ(s.length(), 300);
    EXPECT_EQ(std::string(s.c_str()), expected);
}

TEST(Dynstream, SeekFromTheEndUsesTheCapacity) {
    str s("abc");
    std::ostream& out = s.stream();
    EXPECT_EQ(static_cast<long>(out.seekp(0, std::ios::end).tellp()), s.capacity());
    EXPECT_EQ(static_cast<long>(s.stream().seekp(1, std::ios::beg).tellp()), 1);
    out.seekp(99999, std::ios::beg);
    EXPECT_TRUE(out.fail());
}

TEST(Dynstream, LengthStaysAfterItWasAsked) {
    str s("ab");
    std::ostream& out = s.stream();
    out << "cd";
    EXPECT_EQ(s.length(), 4);
    // Asking for the length settled it at 4. Later output on the old reference is not counted, and
    // a new stream() call goes on behind "abcd".
    out << "ef";
    EXPECT_EQ(s.length(), 4);
    EXPECT_STREQ(s.c_str(), "abcd");
    s.stream() << "XY";
    EXPECT_STREQ(s.c_str(), "abcdXY");
}

TEST(Dynstream, CopyMadeWhileWritingKeepsItsText) {
    str s;
    s.stream() << "hello";
    str copy(s);
    s.stream() << std::string(300, 'x');
    EXPECT_STREQ(copy.c_str(), "hello");
    EXPECT_EQ(s.length(), 305);
}

TEST(Dynstream, FixedSizeStreamStopsAtItsCapacity) {
    // A capacity of 4 with an increment of 0 cannot grow, so the stream fails at the fifth
    // character and keeps the first four.
    str fixed("", 4, 0);
    std::ostream& out = fixed.stream();
    out << "abcdef";
    EXPECT_TRUE(out.fail());
    EXPECT_STREQ(fixed.c_str(), "abcd");
}

TEST(Dynstream, StreamFormsOfStr) {
    std::ostringstream out;
    out << str("x y");
    EXPECT_EQ(out.str(), "x y");
    std::istringstream in(std::string("first line\n") + std::string(300, 'z') + "\n");
    str line;
    in >> line;
    EXPECT_STREQ(line.c_str(), "first line");
    in >> line;
    // A line is read whole, blanks included, but no more than 255 of these 300 characters are
    // taken.
    EXPECT_EQ(line.length(), 255);
}

TEST(Dynstream, AssignmentMovesTheStreamOfADyingBlock) {
    str a;
    a.stream() << "abc";
    str b("xyz");
    a = b;
    EXPECT_STREQ(a.c_str(), "xyz");
    EXPECT_STREQ(b.c_str(), "xyz");
}
