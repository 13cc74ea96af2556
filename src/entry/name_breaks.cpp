#include "entry/name_breaks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
bool is_break(char c) { return c == '\n' || c == '\r'; }

// Whether any byte is below 14, the carriage return's successor: eight
// bytes at a time, as every line's name is looked at.
bool has_low_byte(const char* p, const char* end) {
    constexpr uint64_t ones = 0x0101010101010101u, highs = ones * 0x80;
    auto low_in_word = [](const char* at) {
        uint64_t x;
        std::memcpy(&x, at, 8);
        return ((x - ones * 14) & ~x & highs) != 0;
    };
    if (end - p < 8) {
        for (; p < end; ++p)
            if (static_cast<unsigned char>(*p) < 14) return true;
        return false;
    }
    // The last word overlaps the one before it rather than leave a tail.
    for (; end - p > 8; p += 8)
        if (low_in_word(p)) return true;
    return low_in_word(end - 8);
}
}  // namespace

char* escape_name_breaks(char* name, char* end) {
    if (!has_low_byte(name, end)) return end;
    bool breaks = false;
    for (const char* c = name; c < end; ++c) breaks |= is_break(*c);
    if (!breaks) return end;
    size_t extra = 0;
    for (const char* c = name; c < end; ++c) extra += is_break(*c) || *c == '\\';
    // From the back, so that no byte is overwritten before it is read.
    char* out = end + extra;
    for (char* c = end; c-- > name;) {
        bool escaped = is_break(*c) || *c == '\\';
        *--out = *c == '\n' ? 'n' : *c == '\r' ? 'r' : *c;
        if (escaped) *--out = '\\';
    }
    return end + extra;
}
