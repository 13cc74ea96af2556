// lzh, level-0 and level-1 headers:
//   0   1  header size h, counted after the first two bytes
//   2   3  "-lh" (only looked at when fewer than 7 bytes were read)
//   7   4  packed size (level 1: the extended headers included)
//   11  4  original size
//   15  4  time word, date word
//   20  1  header level
//   21  1  name length n
//   22  n  name; directories separated by '\', listed as '/'
//   22+n 2 levels 1 and 2: CRC of the data, then the system the archiver ran
//          on ('M' MS-DOS, 'U' Unix)
//   h   2  level 1 only: size of the first extended header (0: none)
//   h+2    level 0: data.  Level 1: the extended headers, then the data
// level-2 headers (level byte 2), today's default:
//   0   2  total header size t, extended headers included
//   7   4  packed size
//   11  4  original size
//   15  4  time stamp, seconds since 1970
//   23  1  system the archiver ran on
//   24  2  size of the first extended header (0: none)
//   26     extended headers
//   t      data
// An extended header is a type byte, its data and the size of the next one;
// its size counts all three.  Type 1 holds the name, type 2 the directory
// (its parts separated by 0xFF).
// The single zero byte that closes an archive ends the walk.
#include <algorithm>
#include <cstring>

#include "archive/header.h"

namespace {
constexpr int method_at = 2, packed_at = 7, original_at = 11, stamp_at = 15, level_at = 20, name_length_at = 21;
constexpr uint32_t name_at = 22;
constexpr int32_t least_header = 7;
constexpr uint8_t level_1 = 1, level_2 = 2;
constexpr uint32_t level_2_chain_at = 24, level_2_least_size = 26;
constexpr uint8_t ext_name = 1, ext_directory = 2;
constexpr uint32_t ext_overhead = 3;  // type byte and next size
constexpr uint32_t level_2_system_at = 23;

NameSystem system_of(uint8_t id) { return id == 'M' ? NameSystem::Dos : id == 'U' ? NameSystem::Unix : NameSystem::Unknown; }

// Follows the extended headers from the size field at `size_at`, taking the
// name and the directory into `d`.  Each one must lie wholly before `limit`
// and inside the file: the first that does not ends the chain.  The
// positions only grow, so the chain ends.  Gives the bytes the chain took.
uint64_t read_extended_headers(const HeaderView& view, uint64_t size_at, uint64_t limit, Decoded& d) {
    limit = std::min(limit, view.available);
    uint64_t taken = 0;
    for (uint32_t size = view.u16(size_at); size >= ext_overhead; size = view.u16(size_at)) {
        uint64_t start = size_at + 2;
        if (start + size > limit) break;
        uint8_t type = 0;
        view.read(start, &type, 1);
        NameField field{static_cast<uint32_t>(start + 1), size - ext_overhead, true, 0};
        if (type == ext_name) d.name = field;
        if (type == ext_directory) {
            field.separator = 0xFF;
            d.directory = field;
        }
        taken += size;
        size_at = start + size - 2;
    }
    return taken;
}

Decoded decode_level_2(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint32_t total = le16(h);
    Decoded d;
    d.step = Step::Report;
    d.packed = static_cast<int32_t>(le32(h + packed_at));
    d.original = static_cast<int32_t>(le32(h + original_at));
    d.stamp = le32(h + stamp_at);
    d.unix_time = true;
    d.system = system_of(h[level_2_system_at]);
    d.advance = uint64_t{total} + le32(h + packed_at);
    read_extended_headers(view, level_2_chain_at, total, d);
    return d;
}
}  // namespace

Decoded decode_lzh(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    if (view.read_count < least_header && std::memcmp(h + method_at, "-lh", 3) != 0) return end_of_directory();
    // A level-2 header too short for its own fields is read as the older layout.
    if (h[level_at] == level_2 && le16(h) >= level_2_least_size) return decode_level_2(view);
    uint32_t header_length = h[0], name_length = h[name_length_at];
    uint32_t skip = le32(h + packed_at);
    Decoded d;
    d.step = Step::Report;
    d.packed = static_cast<int32_t>(skip);
    d.original = static_cast<int32_t>(le32(h + original_at));
    d.stamp = le32(h + stamp_at);
    d.name = {name_at, name_length, true, '\\'};
    d.advance = uint64_t{header_length} + 2 + skip;
    // At level 1 the packed size counts the extended headers that follow the
    // base header; a size field that would overlap the name is not one.
    if (h[level_at] == level_1 && header_length >= name_at + name_length) {
        uint8_t id = 0;
        view.read(name_at + name_length + 2, &id, 1);
        d.system = system_of(id);
        uint64_t taken = read_extended_headers(view, header_length, d.advance, d);
        d.packed = static_cast<int32_t>(skip - std::min<uint64_t>(taken, skip));
    }
    return d;
}
