// lzh, and the LArc (-lz?-) and PMarc (-pm?-) archives that share its headers.
// Level-0 and level-1 headers:
//   0   1  header size h, counted after the first two bytes
//   2   5  method, "-lh5-" say (only looked at when fewer than 7 bytes were read)
//   7   4  packed size (level 1: the extended headers included)
//   11  4  original size
//   15  4  time word, date word
//   20  1  header level
//   21  1  name length n
//   22  n  name; directories separated by '\', listed as '/'
//   22+n 2 CRC of the data; at level 1 the system the archiver ran on follows
//          ('M' MS-DOS, 'U' Unix)
//   level 0, Unix LHAs: 'U', a version byte, then the time stamp in seconds
//          since 1970 (4 bytes), when the header holds them
//   h   2  level 1 only: size of the first extended header (0: none)
//   h+2    level 0: data.  Level 1: the extended headers, then the data
// Level-2 headers (level byte 2), today's default:
//   0   2  total header size t, extended headers included
//   7   4  packed size
//   11  4  original size
//   15  4  time stamp, seconds since 1970
//   23  1  OS type: 'K' (OS-9/68k) gives t two bytes short; 'M' MS-DOS, 'U' Unix
//   24  2  size of the first extended header (0: none)
//   26     extended headers
//   t      data
// Level-3 headers (level byte 3):
//   0   2  word size, 4
//   7   4  packed size
//   11  4  original size
//   15  4  time stamp, seconds since 1970
//   24  4  total header size t, the 32 bytes here and the extended headers
//   28  4  size of the first extended header (0: none)
//   32     extended headers, each with a 4-byte size of the next
//   t      data
// An extended header is a type byte, its data and the size of the next one;
// its size counts all three.  Type 1 holds the name, type 2 the directory
// (its parts separated by 0xFF), 0x42 the packed then the original size in
// 64 bits (at level 1 the packed one counts the data alone), 0x54 the time
// stamp in seconds since 1970.
// A header whose first byte is zero ends the walk: the single zero byte that
// closes an archive, and whatever padding follows it.  No writer lets a
// level-2 header's size end in a zero byte for this reason.
#include <algorithm>
#include <cstring>

#include "archive/header.h"

namespace {
constexpr int method_at = 2, packed_at = 7, original_at = 11, stamp_at = 15, level_at = 20, name_length_at = 21,
              os_at = 23;
constexpr uint32_t name_at = 22;
constexpr int32_t least_header = 7;
constexpr uint8_t level_1 = 1, level_2 = 2, level_3 = 3;
constexpr uint32_t level_2_chain_at = 24, level_2_least_size = 26;
constexpr uint32_t level_3_total_at = 24, level_3_chain_at = 28, level_3_least_size = 32;
constexpr uint8_t os_9 = 'K';
constexpr uint32_t os_9_shortfall = 2;
constexpr uint32_t level_0_crc = 2, level_0_unix_area = 6;  // 'U', version, time stamp
constexpr uint8_t level_0_unix = 'U';
constexpr uint8_t ext_name = 1, ext_directory = 2, ext_sizes_64 = 0x42, ext_unix_time = 0x54;
constexpr uint32_t sizes_64_length = 16, unix_time_length = 4;
constexpr uint64_t longest_extended_name = 0xFFFF;

NameSystem system_of(uint8_t id) { return id == 'M' ? NameSystem::Dos : id == 'U' ? NameSystem::Unix : NameSystem::Unknown; }

struct Extended {
    uint64_t taken = 0;  // bytes the chain took
    bool sizes_64 = false;
    uint64_t packed = 0, original = 0;
    bool unix_time = false;
    uint32_t time = 0;
};

// Follows the extended headers from the size field at `size_at` (`width`
// bytes: 2, or 4 at level 3), taking the name and the directory into `d`.
// Each one must lie wholly before `limit` and inside the file: the first that
// does not ends the chain.  The positions only grow, so the chain ends.
template <uint32_t width>
Extended read_extended_headers(const HeaderView& view, uint64_t size_at, uint64_t limit, Decoded& d) {
    limit = std::min(limit, view.available);
    constexpr uint32_t overhead = 1 + width;  // type byte and next size
    auto size_field = [&](uint64_t at) {
        if constexpr (width == 4) return view.u32(at);
        return view.u16(at);
    };
    Extended e;
    for (uint64_t size = size_field(size_at); size >= overhead; size = size_field(size_at)) {
        uint64_t start = size_at + width;
        if (start + size > limit) break;
        uint8_t type = 0;
        view.read(start, &type, 1);
        uint64_t data_length = size - overhead;
        switch (type) {
        case ext_name:
        case ext_directory: {
            // A level-3 size can reach the end of a large file: a name is
            // taken no longer than a level-2 one can be.
            NameField field{static_cast<uint32_t>(start + 1),
                            static_cast<uint32_t>(std::min<uint64_t>(data_length, longest_extended_name)), true, 0};
            if (type == ext_name) {
                d.name = field;
            } else {
                field.separator = 0xFF;
                d.directory = field;
            }
            break;
        }
        case ext_sizes_64:
            if (data_length >= sizes_64_length) {
                uint8_t b[sizes_64_length];
                view.read(start + 1, b, sizes_64_length);
                e.sizes_64 = true;
                e.packed = le64(b);
                e.original = le64(b + 8);
            }
            break;
        case ext_unix_time:
            if (data_length >= unix_time_length) {
                e.unix_time = true;
                e.time = view.u32(start + 1);
            }
            break;
        default:
            break;
        }
        e.taken += size;
        size_at = start + size - width;
    }
    return e;
}

// Level 2 and 3: the data follows the whole header, `total` bytes.
template <uint32_t width>
Decoded decode_whole_header(const HeaderView& view, uint64_t total, uint64_t chain_at) {
    const uint8_t* h = view.bytes;
    Decoded d;
    d.step = Step::Report;
    d.packed = le32(h + packed_at);
    d.original = le32(h + original_at);
    d.stamp = le32(h + stamp_at);
    d.unix_time = true;
    d.system = system_of(h[os_at]);
    Extended e = read_extended_headers<width>(view, chain_at, total, d);
    if (e.sizes_64) {
        d.packed = e.packed;
        d.original = e.original;
        d.wide = true;
    }
    // A packed size near 2^64 is damage; the sum must not wrap round.
    d.advance = total + std::min<uint64_t>(d.packed, uint64_t{1} << 62);
    return d;
}

Decoded decode_old_levels(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint32_t header_length = h[0], name_length = h[name_length_at];
    uint32_t skip = le32(h + packed_at);
    Decoded d;
    d.step = Step::Report;
    d.packed = skip;
    d.original = le32(h + original_at);
    d.stamp = le32(h + stamp_at);
    d.name = {name_at, name_length, true, '\\'};
    d.advance = uint64_t{header_length} + 2 + skip;
    uint32_t name_end = name_at + name_length;
    if (h[level_at] == level_1) {
        // The packed size counts the extended headers that follow the base
        // header; a size field that would overlap the name is not one.
        if (header_length < name_end) return d;
        uint8_t id = 0;
        view.read(name_end + level_0_crc, &id, 1);
        d.system = system_of(id);
        Extended e = read_extended_headers<2>(view, header_length, d.advance, d);
        d.packed = skip - std::min<uint64_t>(e.taken, skip);
        if (e.sizes_64) {
            d.packed = e.packed;
            d.original = e.original;
            d.wide = true;
            d.advance = uint64_t{header_length} + 2 + e.taken + std::min<uint64_t>(e.packed, uint64_t{1} << 62);
        }
        if (e.unix_time) {
            d.stamp = e.time;
            d.unix_time = true;
        }
    } else if (uint32_t area = name_end + level_0_crc; header_length + 2 >= area + level_0_unix_area) {
        uint8_t b[level_0_unix_area];
        view.read(area, b, level_0_unix_area);
        if (b[0] == level_0_unix) {
            d.stamp = le32(b + 2);
            d.unix_time = true;
            d.system = NameSystem::Unix;
        }
    }
    return d;
}

Decoded decode_by_level(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    // A header too short for its own level's fields is read as the older layout.
    if (h[level_at] == level_3 && le32(h + level_3_total_at) >= level_3_least_size)
        return decode_whole_header<4>(view, le32(h + level_3_total_at), level_3_chain_at);
    if (h[level_at] == level_2 && le16(h) >= level_2_least_size) {
        uint32_t total = le16(h) + (h[os_at] == os_9 ? os_9_shortfall : 0);
        return decode_whole_header<2>(view, total, level_2_chain_at);
    }
    return decode_old_levels(view);
}
}  // namespace

bool is_lzh_method(const uint8_t* m) {
    bool family = std::memcmp(m, "-lh", 3) == 0 || std::memcmp(m, "-lz", 3) == 0 || std::memcmp(m, "-pm", 3) == 0;
    bool character = (m[3] >= '0' && m[3] <= '9') || (m[3] >= 'a' && m[3] <= 'z');
    return family && character && m[4] == '-';
}

namespace {
// Whether the chain of extended headers from the size field at `size_at`
// holds 64-bit sizes, which change the advance; the same steps as
// read_extended_headers, looking at the types alone.
template <uint32_t width>
bool has_sizes_64(const HeaderView& view, uint64_t size_at, uint64_t limit) {
    limit = std::min(limit, view.available);
    constexpr uint32_t overhead = 1 + width;
    auto size_field = [&](uint64_t at) {
        if constexpr (width == 4) return view.u32(at);
        return view.u16(at);
    };
    for (uint64_t size = size_field(size_at); size >= overhead; size = size_field(size_at)) {
        uint64_t start = size_at + width;
        if (start + size > limit) break;
        uint8_t type = 0;
        view.read(start, &type, 1);
        if (type == ext_sizes_64 && size - overhead >= sizes_64_length) return true;
        size_at = start + size - width;
    }
    return false;
}

// The advance when no 64-bit sizes change it, or 0 when they may.
uint64_t plain_advance(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint64_t packed = le32(h + packed_at);
    if (h[level_at] == level_3 && le32(h + level_3_total_at) >= level_3_least_size) {
        uint64_t total = le32(h + level_3_total_at);
        return has_sizes_64<4>(view, level_3_chain_at, total) ? 0 : total + packed;
    }
    if (h[level_at] == level_2 && le16(h) >= level_2_least_size) {
        uint64_t total = le16(h) + (h[os_at] == os_9 ? os_9_shortfall : 0);
        return has_sizes_64<2>(view, level_2_chain_at, total) ? 0 : total + packed;
    }
    uint64_t advance = uint64_t{h[0]} + 2 + packed;
    if (h[level_at] == level_1 && h[0] >= name_at + h[name_length_at] && has_sizes_64<2>(view, h[0], advance)) return 0;
    return advance;
}
}  // namespace

Step step_lzh(const HeaderView& view, uint64_t& advance) {
    const uint8_t* h = view.bytes;
    if (h[0] == 0) return Step::End;
    if (view.read_count < least_header && !is_lzh_method(h + method_at)) return Step::End;
    advance = plain_advance(view);
    if (advance == 0) advance = decode_by_level(view).advance;
    return std::memcmp(h + method_at, "-pms-", 5) == 0 ? Step::Skip : Step::Report;
}

bool looks_like_lzh(const uint8_t* h, size_t n) {
    if (n < name_at || h[0] == 0 || !is_lzh_method(h + method_at)) return false;
    switch (h[level_at]) {
    case 0:
    case level_1: {
        // The checksum of the h bytes after the first two.
        if (n < size_t{h[0]} + 2) return false;
        uint8_t sum = 0;
        for (size_t i = 2; i < size_t{h[0]} + 2; ++i) sum = static_cast<uint8_t>(sum + h[i]);
        return sum == h[1];
    }
    case level_2:
        return le16(h) >= level_2_least_size;
    case level_3:
        return le16(h) == 4 && le32(h + level_3_total_at) >= level_3_least_size;
    default:
        return false;
    }
}

Decoded decode_lzh(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    if (h[0] == 0) return end_of_directory();
    if (view.read_count < least_header && !is_lzh_method(h + method_at)) return end_of_directory();
    Decoded d = decode_by_level(view);
    // "-pms-" holds a PMarc self-extractor's own code (its "name" is the
    // program's messages), not a stored file: passed over.
    if (std::memcmp(h + method_at, "-pms-", 5) == 0) d.step = Step::Skip;
    d.folder = std::memcmp(h + method_at, "-lhd-", 5) == 0;
    return d;
}
