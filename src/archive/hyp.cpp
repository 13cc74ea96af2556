// hyp:
//   0   4  0x1A "ST" (or "HP") and a byte
//   4   4  packed size
//   8   4  original size
//   12  4  time word, date word
//   21  1  name length n
//   22  n  name
//   22+n   data
// No end mark: the walk ends at the end of the file.
#include "archive/header.h"

namespace {
constexpr int packed_at = 4, original_at = 8, stamp_at = 12, name_length_at = 21;
constexpr uint32_t name_at = 22;
}  // namespace

namespace {
uint64_t hyp_advance(const uint8_t* h) { return uint64_t{name_at} + h[name_length_at] + le32(h + packed_at); }
}  // namespace

Step step_hyp(const HeaderView& view, uint64_t& advance) {
    advance = hyp_advance(view.bytes);
    return Step::Report;
}

bool looks_like_hyp(const uint8_t* h, size_t n) {
    if (n < name_at || h[0] != 0x1A || !((h[1] == 'S' && h[2] == 'T') || (h[1] == 'H' && h[2] == 'P'))) return false;
    return h[name_length_at] != 0 && n >= name_at + h[name_length_at];
}

Decoded decode_hyp(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    Decoded d;
    d.step = Step::Report;
    d.packed = le32(h + packed_at);
    d.original = le32(h + original_at);
    d.stamp = le32(h + stamp_at);
    uint32_t n = h[name_length_at];
    d.name = {name_at, n, true};
    d.advance = hyp_advance(h);
    return d;
}
