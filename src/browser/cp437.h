#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "browser/console.h"

// The Unicode character that code page 437 shows for a byte.  Every byte has
// a visible glyph, the control range included.
char32_t cp437_to_unicode(uint8_t byte);
// Bytes as cells, each its code page 437 glyph.
std::vector<Cell> cp437_cells(std::string_view text, uint8_t attr);
