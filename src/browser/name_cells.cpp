/*
 * Turns the bytes of a name into cells, one cell a terminal column, and cells back into UTF-8. The
 * bytes are first decoded strictly; on success each code point is placed by its class, and on
 * failure the whole name goes byte by byte through code page 437. The fitting functions then work
 * on cells alone, so they count columns rather than bytes, and they blank half of a wide character
 * left at a cut.
 */
#include "browser/name_cells.h"

#include <algorithm>
#include <optional>
#include <string>

#include "browser/cp437.h"

namespace {
struct CharRange {
    char32_t first;
    char32_t last;
    CharClass kind;
};
// The lookup is a binary search, so the ranges must be in ascending order and must not overlap;
// both ends belong to the range.
constexpr CharRange char_ranges[] = {
#include "browser/char_class_table.inc"
};

constexpr char32_t replacement = U'\uFFFD';
constexpr char32_t dotted_circle = U'\u25CC';  // carries a mark that has no character before it

// The code points of a strictly valid UTF-8 text (no overlong forms, no
// surrogates, nothing past U+10FFFF), or nothing.
std::optional<std::u32string> decode_utf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<uint8_t>(s[i]);
        // The lead byte tells how many bytes follow. C0 and C1 could only begin overlong forms and
        // F5 upwards would pass U+10FFFF, so they get -1 like a stray continuation byte.
        int extra = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        // The bytes left include the lead byte, so there must be more of them than `extra`; this
        // also keeps the loop below inside the text.
        if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return std::nullopt;
        // The shift drops the length bits of the lead byte: for C3 A9 the mask is 1F, C3 leaves 3,
        // and (3 << 6) | 29 gives E9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto t = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms of two bytes were already refused by their lead byte, so only the longer
        // ones are checked.
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return std::nullopt;
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void add_mark(std::vector<Cell>& cells, char32_t mark, uint8_t attr) {
    if (cells.empty()) cells.push_back(Cell{dotted_circle, attr});
    // The mark belongs to the character, which sits in the left cell of a wide one.
    Cell& base = cells.back().part == CellPart::Right ? cells[cells.size() - 2] : cells.back();
    // A zero is a free slot. Once all slots are taken, further marks are dropped.
    for (char32_t& m : base.marks)
        if (m == 0) {
            m = mark;
            return;
        }
}

// The reverse of the decoding: E9 becomes C3 A9. The caller passes valid code points, as nothing
// is checked here.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Blanks a right half left alone at either end of a piece cut out of a row.
void blank_lone_halves(std::vector<Cell>& cells) {
    if (!cells.empty() && cells.front().part == CellPart::Right) cells.front() = Cell{' ', cells.front().attr};
    if (!cells.empty() && cells.back().part == CellPart::Left) cells.back() = Cell{' ', cells.back().attr};
}

// The range must lie within the cells. A cut through a wide character leaves a blank in place of
// the half, so the piece keeps its exact width.
std::vector<Cell> piece(const std::vector<Cell>& cells, size_t from, size_t count) {
    std::vector<Cell> out(cells.begin() + static_cast<std::ptrdiff_t>(from),
                          cells.begin() + static_cast<std::ptrdiff_t>(from + count));
    blank_lone_halves(out);
    return out;
}
}  // namespace

CharClass char_class(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return CharClass::Narrow;
    // Finds the first range that begins after c; only the one before it can hold c. A code point
    // in a gap between ranges counts as narrow.
    auto it = std::upper_bound(std::begin(char_ranges), std::end(char_ranges), c,
                               [](char32_t v, const CharRange& r) { return v < r.first; });
    if (it == std::begin(char_ranges)) return CharClass::Narrow;
    --it;
    return c <= it->last ? it->kind : CharClass::Narrow;
}

std::vector<Cell> name_cells(std::string_view bytes, uint8_t attr) {
    std::vector<Cell> cells;
    cells.reserve(bytes.size());
    std::optional<std::u32string> text = decode_utf8(bytes);
    if (!text) {
        // One bad sequence sends the entire name here, so a name never mixes the two readings.
        for (char b : bytes) cells.push_back(Cell{cp437_to_unicode(static_cast<uint8_t>(b)), attr});
        return cells;
    }
    for (char32_t c : *text) {
        // The control bytes keep their code page 437 glyphs in either form.
        if (c < 0x20 || c == 0x7F) {
            cells.push_back(Cell{cp437_to_unicode(static_cast<uint8_t>(c)), attr});
            continue;
        }
        switch (char_class(c)) {
        case CharClass::Narrow: cells.push_back(Cell{c, attr}); break;
        case CharClass::Hidden: cells.push_back(Cell{replacement, attr}); break;
        case CharClass::Combining: add_mark(cells, c, attr); break;
        case CharClass::Wide:
            // The right half is a placeholder that keeps the cell count equal to the columns
            // taken.
            cells.push_back(Cell{c, attr, CellPart::Left});
            cells.push_back(Cell{' ', attr, CellPart::Right});
            break;
        }
    }
    return cells;
}

namespace {
// The cells padded to the width, when they fit in it.
bool fits(const std::vector<Cell>& cells, size_t width, uint8_t attr, std::vector<Cell>& out) {
    // False leaves `out` untouched, and the caller goes on to cut.
    if (cells.size() > width) return false;
    out = cells;
    out.resize(width, Cell{' ', attr});
    return true;
}
}  // namespace

std::vector<Cell> fit_cut_front(const std::vector<Cell>& cells, int width, uint8_t attr) {
    if (width <= 0) return {};
    auto w = static_cast<size_t>(width);
    if (std::vector<Cell> out; fits(cells, w, attr, out)) return out;
    std::vector<Cell> out{Cell{cut_mark, attr}};
    // One cell goes to the cut mark: at width 10 the last 9 cells stay.
    std::vector<Cell> tail = piece(cells, cells.size() - (w - 1), w - 1);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::vector<Cell> fit_cut_middle(const std::vector<Cell>& cells, int width, uint8_t attr) {
    if (width <= 0) return {};
    auto w = static_cast<size_t>(width);
    if (std::vector<Cell> out; fits(cells, w, attr, out)) return out;
    // At width 10 the head gets 4 cells, the mark 1 and the tail 5; an odd cell goes to the tail.
    // At width 1 only the mark is left.
    size_t head = (w - 1) / 2, tail = w - 1 - head;
    std::vector<Cell> out = piece(cells, 0, head);
    out.push_back(Cell{cut_mark, attr});
    std::vector<Cell> end = piece(cells, cells.size() - tail, tail);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

std::string cells_text(const Cell* cells, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // The blank in a right half is no character of the name.
        if (cells[i].part == CellPart::Right) continue;
        append_utf8(out, cells[i].ch);
        for (char32_t m : cells[i].marks)
            if (m) append_utf8(out, m);
    }
    return out;
}
