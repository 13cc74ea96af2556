/*
 * Masks terminal controls in a buffer in place, and finds where the end of a piece of text splits
 * a UTF-8 character. The masking loop first measures the sequence at each position, so bytes
 * inside a valid character are not mistaken for controls. Each replacement is as long as what it
 * replaces, so the text keeps its length.
 */
#include "text/terminal_text.h"

namespace {
// Length of the valid UTF-8 sequence at `c`, or 0.
size_t utf8_length(const char* c, const char* to) {
    // Past the end this gives 0, which is below every allowed continuation byte, so a sequence cut
    // short counts as invalid.
    auto at = [&](ptrdiff_t k) { return c + k < to ? static_cast<unsigned char>(c[k]) : 0u; };
    unsigned b = at(0), low = 0x80, high = 0xBF;
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    for (size_t k = 1; k < n; ++k) {
        unsigned next = at(static_cast<ptrdiff_t>(k));
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069 (three bytes), U+061C (two).
bool bidi_control(const unsigned char* c, size_t n) {
    if (n == 2) return c[0] == 0xD8 && c[1] == 0x9C;
    if (n != 3 || c[0] != 0xE2) return false;
    return (c[1] == 0x80 && (c[2] == 0x8E || c[2] == 0x8F || (c[2] >= 0xAA && c[2] <= 0xAE))) ||
           (c[1] == 0x81 && c[2] >= 0xA6 && c[2] <= 0xA9);
}
}  // namespace

void mask_terminal_controls(char* from, char* to, bool keep_lines) {
    for (char* c = from; c < to;) {
        auto b = static_cast<unsigned char>(*c);
        size_t n = b >= 0x80 ? utf8_length(c, to) : 1;
        bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
        bool line = keep_lines && (b == '\n' || b == '\r' || b == '\t');
        if (bidi_control(reinterpret_cast<unsigned char*>(c), n)) {
            const char* shown = n == 3 ? "\xEF\xBF\xBD" : "??";
            for (size_t k = 0; k < n; ++k) *c++ = shown[k];
        } else if (((b < 32 || b == 127) && !line) || (n == 0 && b < 0xA0) || c1) {
            // C2 9B becomes two marks, a stray 9B one.
            for (size_t k = 0; k < (c1 ? 2 : 1); ++k) *c++ = '?';
        } else {
            // A stray byte from 0xA0 up stays, and the walk resumes right after it.
            c += n == 0 ? 1 : n;
        }
    }
}

size_t incomplete_utf8_tail(const char* from, const char* to) {
    for (size_t back = 1; back <= 3 && to - from >= static_cast<ptrdiff_t>(back); ++back) {
        auto b = static_cast<unsigned char>(*(to - back));
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        // For a tail of E2 80 the lead byte is met at back = 2 and needs 3, so the result is 2.
        size_t need = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
        return need > back ? back : 0;
    }
    return 0;
}
