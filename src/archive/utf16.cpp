/*
 * Turns one or two 16-bit units at a time into one to four UTF-8 bytes, with no state kept between
 * calls, so a surrogate pair split over two calls comes out as two U+FFFD.
 */
#include "archive/utf16.h"

void append_utf16(std::string& out, const uint8_t* p, size_t units, bool big_endian) {
    auto unit = [&](size_t i) {
        return big_endian ? static_cast<uint32_t>(p[2 * i]) << 8 | p[2 * i + 1]
                          : static_cast<uint32_t>(p[2 * i + 1]) << 8 | p[2 * i];
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = unit(i);
        // The bound on i + 1 is tested first, so a high surrogate in the last unit reads nothing
        // past the input.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            // D83D DE00: 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            // A zero unit lands here too: it is appended as a zero byte and does not end the text.
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}
