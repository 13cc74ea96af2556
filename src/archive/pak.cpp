// pak (the ARC family):
//   0      1  0x1A
//   1      1  method: 0 ends the archive, 1 is the short header without original size
//   2..14 13  name, ended by a zero byte
//   15     4  packed size
//   19     4  date word, time word
//   25     4  original size (not in a method-1 header)
//   29        data (25 for method 1)
#include <cstring>

#include "archive/header.h"

namespace {
constexpr int method_at = 1, name_at = 2, name_field = 13, packed_at = 15, stamp_at = 19, original_at = 25;
constexpr uint64_t long_header = 29, short_header = 25;
}  // namespace

namespace {
uint64_t pak_advance(const uint8_t* h) { return (h[method_at] == 1 ? short_header : long_header) + le32(h + packed_at); }
}  // namespace

Step step_pak(const HeaderView& view, uint64_t& advance) {
    if (view.bytes[method_at] == 0) return Step::End;
    advance = pak_advance(view.bytes);
    return Step::Report;
}

// Methods above this are not stored files of any archiver of the family.
constexpr uint8_t highest_method = 0x3F;

bool looks_like_pak(const uint8_t* h, size_t n) {
    if (n < long_header || h[0] != 0x1A || h[method_at] == 0 || h[method_at] > highest_method) return false;
    // A name of at least one byte, ended inside its field.
    const void* end = std::memchr(h + name_at, 0, name_field);
    return h[name_at] != 0 && end != nullptr;
}

Decoded decode_pak(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint8_t method = h[method_at];
    if (method == 0) return end_of_directory();
    Decoded d;
    d.step = Step::Report;
    d.packed = le32(h + packed_at);
    d.original = method == 1 ? d.packed : le32(h + original_at);
    d.stamp = le32(h + stamp_at);
    d.date_first = true;
    d.name = {name_at, name_field, false};
    d.advance = pak_advance(h);
    return d;
}
