// Stored names as terminal cells.  A name that is valid UTF-8 shows its
// characters, wide ones in two cells and combining marks on the character
// before them; any other name shows the code page 437 glyph of each byte.
// Control characters of either kind become visible glyphs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "browser/console.h"

enum class CharClass : uint8_t { Narrow, Combining, Wide, Hidden };

// What a code point takes on the terminal, from the table made beside.
CharClass char_class(char32_t c);

std::vector<Cell> name_cells(std::string_view bytes, uint8_t attr);

// The mark that stands for the part of a name that was cut away.
constexpr char32_t cut_mark = U'\u2026';

// Fits the cells into `width` cells, blanks in `attr` after when shorter.  A longer
// name loses its beginning, so that the end, which tells entries of one
// folder apart and holds the extension, stays readable after a cut mark.
std::vector<Cell> fit_cut_front(const std::vector<Cell>& cells, int width, uint8_t attr);
// Likewise, but a longer name loses its middle: both ends stay.
std::vector<Cell> fit_cut_middle(const std::vector<Cell>& cells, int width, uint8_t attr);

// The cells as UTF-8 text, marks included: for tests and the help screen.
std::string cells_text(const Cell* cells, size_t count);
