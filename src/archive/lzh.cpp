// lzh, level-0 and level-1 headers:
//   0   1  header size h, counted after the first two bytes
//   2   3  "-lh" (only looked at when fewer than 7 bytes were read)
//   7   4  packed size (level 1: extended headers included)
//   11  4  original size
//   15  4  time word, date word
//   21  1  name length n
//   22  n  name; directories are separated by '\', which is listed as '/'
//   h+2    data
// The single zero byte that closes an archive ends the walk.
#include <cstring>

#include "archive/header.h"

namespace {
constexpr int method_at = 2, packed_at = 7, original_at = 11, stamp_at = 15, name_length_at = 21;
constexpr uint32_t name_at = 22;
constexpr int32_t least_header = 7;
}  // namespace

Decoded decode_lzh(const uint8_t* h, int32_t read_count) {
    if (read_count < least_header && std::memcmp(h + method_at, "-lh", 3) != 0) return end_of_directory();
    Decoded d;
    d.step = Step::Report;
    d.packed = static_cast<int32_t>(le32(h + packed_at));
    d.original = static_cast<int32_t>(le32(h + original_at));
    d.stamp = le32(h + stamp_at);
    d.name = {name_at, h[name_length_at], true, true};
    d.advance = uint64_t{h[0]} + 2 + le32(h + packed_at);
    return d;
}
