// zip, local file header:
//   0   4  "PK" 3 4 (the central directory after the last entry starts "PK" 1 2)
//   6   2  flags: bit 3 means the sizes follow the data, in a data descriptor;
//          bit 11 that the name is UTF-8
//   10  4  time word, date word
//   18  4  packed size
//   22  4  original size
//   26  2  name length n
//   28  2  extra field length e
//   30  n  name, not terminated
//   30+n e extra fields: 2 bytes id, 2 bytes length, data
//   30+n+e data, then the data descriptor when flag bit 3 is set
// A size of 0xFFFFFFFF is a zip64 one: the real size is in the zip64 extra
// field (id 1), which holds, in this order, the original and the packed size
// for each of the two that is 0xFFFFFFFF in the header.
// Entries whose local header lacks the sizes (bit 3, or zip64 without the
// extra field) take them from their central directory record.
#include <algorithm>

#include "archive/header.h"
#include "archive/zip_directory.h"

namespace {
constexpr uint32_t local_signature = 0x04034b50, descriptor_signature = 0x08074b50;
constexpr int flags_at = 6, stamp_at = 10, packed_at = 18, original_at = 22, name_length_at = 26,
              extra_length_at = 28;
constexpr uint32_t name_at = 30;
constexpr uint32_t sizes_follow = 1u << 3, utf8_name = 1u << 11;
constexpr uint32_t descriptor_size = 12, zip64_descriptor_size = 20;  // without the signature
}  // namespace

Decoded decode_zip(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    // A header cut before its name is no entry: the walk ends there, damaged.
    if (le32(h) != local_signature || view.read_count < static_cast<int32_t>(name_at)) return end_of_directory();
    Decoded d;
    d.step = Step::Report;
    d.stamp = le32(h + stamp_at);
    uint32_t n = le16(h + name_length_at), e = le16(h + extra_length_at);
    d.name = {name_at, n, true, 0};

    ZipSizes sizes{le32(h + original_at), le32(h + packed_at)};
    bool follow = (le16(h + flags_at) & sizes_follow) != 0;
    d.utf8_name = (le16(h + flags_at) & utf8_name) != 0;
    d.encrypted = (le16(h + flags_at) & 1) != 0;
    uint8_t last = 0;
    if (n > 0) view.read(name_at + n - 1, &last, 1);
    d.folder = last == '/';
    bool zip64 = false;
    if (sizes.original == zip64_mark || sizes.packed == zip64_mark) {
        // A zip64 extra field has its own data-descriptor form; it only holds
        // the sizes when they do not follow the data.
        uint8_t extra[0xFFFF];
        view.read(name_at + n, extra, e);
        ZipSizes in_extra = sizes;
        zip64 = read_zip64_sizes(extra, e, in_extra, nullptr);
        if (zip64 && !follow) sizes = in_extra;
    }
    if (follow || sizes.original == zip64_mark || sizes.packed == zip64_mark) {
        view.zip_directory.sizes_of(view.file, view.offset, sizes);
    }
    d.original = sizes.original;
    d.packed = sizes.packed;
    d.wide = sizes.wide;
    // A zip64 size can be near 2^64: no file is that long, and the sum must
    // not wrap round.
    d.advance = uint64_t{name_at} + n + e + std::min<uint64_t>(sizes.packed, uint64_t{1} << 62);
    if (follow) {
        uint8_t mark[4];
        view.read(d.advance, mark, 4);
        if (le32(mark) == descriptor_signature) d.advance += 4;
        d.advance += zip64 ? zip64_descriptor_size : descriptor_size;
    }
    return d;
}
