#pragma once

#include <cstdint>

// The Unicode character that code page 437 shows for a byte.  Every byte has
// a visible glyph, the control range included.
char32_t cp437_to_unicode(uint8_t byte);
