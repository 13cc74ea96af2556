// zip, local file header:
//   0   4  "PK" 3 4 (the central directory after the last entry starts "PK" 1 2)
//   10  4  time word, date word
//   18  4  packed size
//   22  4  original size
//   26  2  name length n
//   28  2  extra field length e
//   30  n  name, not terminated
//   30+n+e data
#include "archive/header.h"

namespace {
constexpr uint32_t local_signature = 0x04034b50;
constexpr int stamp_at = 10, packed_at = 18, original_at = 22, name_length_at = 26, extra_length_at = 28;
constexpr uint32_t name_at = 30;
}  // namespace

Decoded decode_zip(const uint8_t* h, int32_t) {
    if (le32(h) != local_signature) return end_of_directory();
    Decoded d;
    d.step = Step::Report;
    d.stamp = le32(h + stamp_at);
    d.packed = static_cast<int32_t>(le32(h + packed_at));
    d.original = static_cast<int32_t>(le32(h + original_at));
    uint32_t n = le16(h + name_length_at);
    d.name = {name_at, n, true};
    d.advance = uint64_t{name_at} + n + le16(h + extra_length_at) + le32(h + packed_at);
    return d;
}
