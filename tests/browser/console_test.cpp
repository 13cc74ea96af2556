/*
 * Drives a Console over an in-memory frontend and checks the cells, cursor and keys that come out.
 * Screen tests write through the console, then read the result back cell by cell; key tests queue
 * strokes in the frontend and take them with read_key. Two ways of counting meet here: move_to,
 * set_window, save_rect and restore_rect count columns and rows from 1, column first, while
 * put_text, put_cells, the scrolls and at count from 0, row first.
 */
#include "browser/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/memory_frontend.h"

namespace {
struct Screen : ::testing::Test {
    MemoryFrontend frontend;
    Console console{frontend};
    // Takes a row counted from 0, so row(23) is what move_to calls row 24. Each character is
    // narrowed to a char, which suits rows of ASCII text.
    std::string row(int r) {
        std::string text;
        for (int c = 0; c < screen_columns; ++c) text += static_cast<char>(console.at(r, c).ch);
        return text;
    }
};
// Exactly one full row; the two halves differ so that a row shifted sideways would not compare
// equal.
const std::string eighty = std::string(40, 'a') + std::string(40, 'b');
}  // namespace

// The 80th character fills the last column and the cursor wraps at once to column 1 of the next
// row. That row exists, so nothing scrolls.
TEST_F(Screen, WritingARowFromRow24MovesToRow25WithoutScrolling) {
    console.move_to(1, 24);
    console.write_text(eighty.c_str());
    EXPECT_EQ(console.cursor_x(), 1);
    EXPECT_EQ(console.cursor_y(), 25);
    EXPECT_EQ(row(23), eighty);
    EXPECT_EQ(row(24), std::string(80, ' '));
}

// Here the wrap has no row to go to: "top" is pushed off, the text moves up to row 24, and the new
// bottom row is blank in the current attribute, 0x1B.
TEST_F(Screen, WritingARowFromRow25ScrollsTheWindow) {
    console.move_to(1, 1);
    console.write_text("top");
    console.set_attribute(0x1B);
    console.move_to(1, 25);
    console.write_text(eighty.c_str());
    EXPECT_EQ(row(23), eighty);
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(console.at(24, 0).attr, 0x1B);
    EXPECT_EQ(row(0), std::string(80, ' '));
    EXPECT_EQ(console.cursor_y(), 25);
}

// A bad coordinate drops the whole move instead of being clamped: move_to(81, 1) leaves y at 6
// although row 1 is valid.
TEST_F(Screen, MovesOutsideTheWindowAreIgnored) {
    console.move_to(5, 6);
    console.move_to(81, 1);
    console.move_to(1, 26);
    console.move_to(0, 3);
    EXPECT_EQ(console.cursor_x(), 5);
    EXPECT_EQ(console.cursor_y(), 6);
}

TEST_F(Screen, WindowsClipCursorOperations) {
    // The right edge, 4, lies left of the left edge, 5; the next call's right edge, 81, is past
    // the screen.
    console.set_window(5, 5, 4, 10);  // refused
    console.set_window(1, 1, 81, 25);  // refused
    // Ten columns by two rows, with the cursor now counted from the window's corner. The 25
    // characters below fill both rows after J, which scrolls 0-9 away and leaves KLMNO on the
    // lower row.
    console.set_window(11, 3, 20, 4);
    EXPECT_EQ(console.cursor_x(), 1);
    EXPECT_EQ(console.cursor_y(), 1);
    console.set_attribute(0x1E);
    console.clear_window();
    console.write_text("0123456789ABCDEFGHIJKLMNO");
    EXPECT_EQ(row(2).substr(10, 10), "ABCDEFGHIJ");  // scrolled up once
    EXPECT_EQ(row(3).substr(10, 10), "KLMNO     ");
    EXPECT_EQ(row(3).substr(0, 10), std::string(10, ' '));
    // The column just left of the window keeps its attribute, so neither the clearing nor the
    // scroll reached outside it.
    EXPECT_EQ(console.at(2, 9).attr, 0x07);
    EXPECT_EQ(console.at(2, 10).attr, 0x1E);
}

// The width is a minimum: 6 pads "ab" with four spaces, while 2 still lets all of "abcd" through.
TEST_F(Screen, FormattedWriteRightAlignsAndNeverCuts) {
    console.write_formatted("[%*s]", 6, "ab");
    EXPECT_EQ(row(0).substr(0, 8), "[    ab]");
    console.move_to(1, 2);
    console.write_formatted("[%*s]", 2, "abcd");
    EXPECT_EQ(row(1).substr(0, 6), "[abcd]");
}

TEST_F(Screen, PutTextRunsOnToTheNextRowAndStopsAtTheEnd) {
    std::string hundred(100, 'x');
    // Starting in column 1, 79 characters fit on row 3 and the other 21 go on from column 0 of row
    // 4.
    console.put_text(3, 1, hundred.c_str(), 100, 0x30);
    EXPECT_EQ(row(3), " " + std::string(79, 'x'));
    EXPECT_EQ(row(4), std::string(21, 'x') + std::string(59, ' '));
    EXPECT_EQ(console.at(4, 20).attr, 0x30);
    EXPECT_EQ(console.at(4, 21).attr, 0x07);
    // Ten cells remain before the end of the screen; the other 90 characters are dropped without a
    // scroll. The cursor stays where it was throughout.
    console.put_text(24, 70, hundred.c_str(), 100, 0x30);
    EXPECT_EQ(row(24).substr(70), std::string(10, 'x'));
    console.put_attributes(24, 75, 50, 0x1B);
    EXPECT_EQ(console.at(24, 79).attr, 0x1B);
    EXPECT_EQ(console.cursor_x(), 1);
}

TEST_F(Screen, ScrollingARectangle) {
    for (int r = 3; r <= 20; ++r) {
        std::string n = std::to_string(r);
        // Each row carries its own number, so the digits show where a row has moved to.
        console.put_text(r, 1, n.c_str(), static_cast<int>(n.size()), 0x1B);
    }
    Cell fill{' ', 0x1B};
    console.scroll_up(3, 1, 20, 78, 1, fill);
    EXPECT_EQ(row(3)[1], '4');
    EXPECT_EQ(row(19).substr(1, 2), "20");
    EXPECT_EQ(row(20).substr(1, 2), "  ");
    // Row 20 takes what row 18 held, which is "19" after the scroll up by one; the two rows opened
    // at the top are filled.
    console.scroll_down(3, 1, 20, 78, 2, fill);
    EXPECT_EQ(row(3).substr(1, 2), "  ");
    EXPECT_EQ(row(20).substr(1, 2), "19");
    // A count far beyond the rectangle's 18 rows blanks it all.
    console.scroll_up(3, 1, 20, 78, 982, fill);
    for (int r = 3; r <= 20; ++r) EXPECT_EQ(row(r).substr(1, 78), std::string(78, ' ')) << r;
    EXPECT_EQ(console.at(3, 0).ch, ' ');
}

TEST_F(Screen, SavingAndRestoringRectangles) {
    console.put_text(0, 0, "AB", 2, 0x1E);
    std::vector<Cell> buffer(2000, Cell{'#', 0xEE});
    // Row 26 and column 0 are off the screen: the call returns 0 and leaves the buffer untouched.
    EXPECT_EQ(console.save_rect(1, 1, 80, 26, buffer.data()), 0);
    EXPECT_EQ(console.save_rect(0, 1, 80, 25, buffer.data()), 0);
    EXPECT_EQ(buffer[0].attr, 0xEE);
    // The whole screen takes 80 * 25 = 2000 cells, stored along the row first.
    EXPECT_EQ(console.save_rect(1, 1, 80, 25, buffer.data()), 1);
    EXPECT_EQ(buffer[0].ch, U'A');
    EXPECT_EQ(buffer[0].attr, 0x1E);
    EXPECT_EQ(buffer[1].ch, U'B');
    console.put_text(0, 0, "xy", 2, 0x07);
    EXPECT_EQ(console.restore_rect(1, 1, 80, 25, buffer.data()), 1);
    EXPECT_EQ(row(0).substr(0, 2), "AB");
    EXPECT_EQ(console.at(0, 0).attr, 0x1E);
}

TEST_F(Screen, ExtendedKeysComeAsNamedKeysByTheirScanCode) {
    frontend.press(61);                       // F3
    // The 0xE0 prefix with a scan code is still an extended key, though 0xE0 can also begin a
    // UTF-8 character.
    frontend.keys.push_back(KeyStroke{0xE0, 71});  // grey Home
    frontend.type('a');
    EXPECT_TRUE(console.read_key().named(key::F3));
    EXPECT_TRUE(console.read_key().named(key::Home));
    EXPECT_TRUE(console.read_key().is('a'));
    // With no strokes left, the read returns a key that says the input is gone.
    EXPECT_TRUE(console.read_key().gone());
    EXPECT_GE(frontend.shows, 1);
}

// The bytes of a UTF-8 character come as one key; a byte that does not
// complete one stands for itself, and what came after it is not lost.
TEST_F(Screen, TheBytesOfACharacterComeAsOneKey) {
    struct Case {
        std::string typed;
        std::vector<char32_t> keys;
    } cases[] = {
        {"\xE0\xB8\x81", {U'\u0E01'}},        // Thai: the first byte is 0xE0
        {"\xC3\x84" "a", {U'\u00C4', U'a'}},
        {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"\xE0\xB8" "a", {0xE0, 0xB8, U'a'}},     // cut short
        {"\xC0\x80", {0xC0, 0x80}},            // overlong
        {"\x8E", {0x8E}},
    };
    for (const Case& c : cases) {
        frontend.type_text(c.typed);
        std::string text;
        for (char32_t expected : c.keys) {
            Key k = console.read_key();
            EXPECT_TRUE(k.is(expected)) << c.typed << " " << static_cast<uint32_t>(k.ch);
            // The keys' texts joined must give back the typed bytes, whether they were decoded or
            // stood for themselves.
            text += k.text;
        }
        EXPECT_EQ(text, c.typed);
        EXPECT_FALSE(console.key_waiting()) << c.typed;
    }
    // A key without a character after a lead byte comes after it.
    frontend.type(0xC3);
    // F3 cannot continue the character, so 0xC3 is returned by itself and F3 is kept for the next
    // read.
    frontend.press(61);
    EXPECT_TRUE(console.read_key().is(0xC3));
    EXPECT_TRUE(console.read_key().named(key::F3));
}

// Keys read ahead and given back come again before those read after them,
// though the stroke after a cut character is still waiting.
TEST_F(Screen, KeysGivenBackComeBeforeTheStrokesStillWaiting) {
    frontend.type(0xE0);
    frontend.press(61);  // F3
    frontend.type('z');
    Key cut = console.read_key();  // the F3 after it waits
    ASSERT_TRUE(cut.is(0xE0));
    // The returned key has to go ahead of the F3 already met while looking for the rest of the
    // character, or the two would change places.
    console.give_back({cut});
    EXPECT_TRUE(console.read_key().is(0xE0));
    EXPECT_TRUE(console.read_key().named(key::F3));
    EXPECT_TRUE(console.read_key().is('z'));
}

TEST_F(Screen, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
    // A wide character takes two cells: the left holds the character, the right a space marked as
    // its other half.
    const Cell wide[] = {Cell{U'日', 0x1B, CellPart::Left}, Cell{' ', 0x1B, CellPart::Right},
                         Cell{U'本', 0x1B, CellPart::Left}, Cell{' ', 0x1B, CellPart::Right}};
    console.put_cells(5, 10, wide, 4);
    console.put_text(5, 11, "x", 1, 0x07);  // over the right half of the first
    console.put_text(5, 12, "y", 1, 0x07);  // over the left half of the second
    // The orphaned half becomes an ordinary space in its own attribute, 0x1B, not in the 0x07 of
    // the text written over its partner.
    EXPECT_EQ(console.at(5, 10), (Cell{' ', 0x1B}));
    EXPECT_EQ(console.at(5, 11).ch, U'x');
    EXPECT_EQ(console.at(5, 12).ch, U'y');
    EXPECT_EQ(console.at(5, 13), (Cell{' ', 0x1B}));
}

// A wide character drawn again where it stands (a prompt drawn on each key)
// stays, and so does one drawn a column on over another.
TEST_F(Screen, AWideCharacterDrawnOverOneStays) {
    const Cell wide[] = {Cell{U'日', 0x1B, CellPart::Left}, Cell{' ', 0x1B, CellPart::Right}};
    console.put_cells(5, 10, wide, 2);
    console.put_cells(5, 10, wide, 2);
    EXPECT_EQ(console.at(5, 10), wide[0]);
    EXPECT_EQ(console.at(5, 11), wide[1]);
    // The new left half lands on the old right half in column 11, so column 10 is blanked, while
    // the new pair stands whole in columns 11 and 12.
    console.put_cells(5, 11, wide, 2);
    EXPECT_EQ(console.at(5, 10), (Cell{' ', 0x1B}));
    EXPECT_EQ(console.at(5, 11), wide[0]);
    EXPECT_EQ(console.at(5, 12), wide[1]);
}

TEST_F(Screen, TheLogicalScreenTakesTheTerminalsSizeButNeverLessThanTheLeast) {
    MemoryFrontend large(132, 43);
    Console big(large);
    EXPECT_EQ(big.columns(), 132);
    EXPECT_EQ(big.rows(), 43);
    big.put_text(42, 130, "abc", 3, 0x1B);  // stops at the end of the screen
    EXPECT_EQ(big.at(42, 131).ch, U'b');
    MemoryFrontend shorter(70, 20);
    Console follows(shorter);
    EXPECT_EQ(follows.columns(), 70);
    EXPECT_EQ(follows.rows(), 20);
    // One short of the least both ways: the logical screen stays at the least size, and
    // visible_rows tells how many rows the terminal really shows.
    MemoryFrontend small(least_columns - 1, least_rows - 1);
    Console least(small);
    EXPECT_EQ(least.columns(), least_columns);
    EXPECT_EQ(least.rows(), least_rows);
    EXPECT_EQ(least.visible_rows(), least_rows - 1);
    // A resize comes as a key, and the screen takes the new size blank.
    small.resize(100, 30);
    small.type('a');
    // The resize is read before the 'a' typed after it, and that key is still waiting afterwards.
    EXPECT_TRUE(least.read_key().resized());
    EXPECT_EQ(least.columns(), 100);
    EXPECT_EQ(least.rows(), 30);
    EXPECT_TRUE(least.key_waiting());
    EXPECT_TRUE(least.read_key().is('a'));
    EXPECT_FALSE(least.key_waiting());
}
