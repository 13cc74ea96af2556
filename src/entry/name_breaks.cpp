#include "entry/name_breaks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
bool is_break(char c) { return c == '\n' || c == '\r'; }

// Whether any byte is below 14, the carriage return's successor: sixteen
// or eight bytes at a time, as every line's name is looked at.  The last
// piece overlaps the one before it rather than leave a tail.
bool has_low_byte(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i thirteen = _mm_set1_epi8(13);
        auto low_in = [&](const char* at) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, thirteen), x)) != 0;
        };
        for (; end - p > 16; p += 16)
            if (low_in(p)) return true;
        return low_in(end - 16);
    }
#endif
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
