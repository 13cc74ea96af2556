// Lines said over the key bar until the next key: what a command could not
// do, a question, how far a long command has come.  A text that cannot be
// read whole in the key bar's row takes the row above it as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/console.h"

using CellRow = std::vector<Cell>;

// The message laid out in rows of `width` cells, each after one blank.  One
// row when it fits, or when the reason after the name it quotes first
// (from the first "`" to the "`: " after it) fits with that name cut in its
// middle; otherwise two rows, broken at a blank, and only what still does
// not fit loses its middle.
std::vector<CellRow> message_rows(const std::string& message, int width, uint8_t attr);

// Draws the rows over the last rows of the screen, the last one over the
// key bar; each row is filled to the screen's width with blanks in `attr`.
void draw_over_key_bar(Console& console, const std::vector<CellRow>& rows, uint8_t attr);
