// arj, local file header (the main header before the first one is skipped):
//   0   2  0x60 0xEA
//   2   2  basic header size b: 0 ends the archive
//   4   1  first-header size f
//   7   1  host system: 2 (Unix) stores the time stamp as seconds since 1970;
//          0 is MS-DOS, 10 and 11 Windows
//   8   1  flags: bit 0, the data are encrypted
//   10  1  file type: 0 binary, 1 text, 3 directory; 2 (comment) and 4
//          (volume label) are not stored files
//   12  4  time word, date word
//   16  4  packed size
//   20  4  original size
//   4+f    name, ended by a zero byte (34 for f = 30, 38 for 34, 50 for arj 3's 46)
//   b+4 4  header CRC, then 2 bytes of extended header size: data at b+10
#include "archive/crc32.h"
#include "archive/header.h"

namespace {
constexpr int basic_size_at = 2, first_size_at = 4, host_at = 7, file_type_at = 10, stamp_at = 12, packed_at = 16,
              original_at = 20;
constexpr uint64_t header_overhead = 10;
constexpr int flags_at = 8;
constexpr uint8_t garbled = 1;  // the data are encrypted
constexpr uint8_t host_unix = 2;
constexpr uint8_t binary_file = 0, text_file = 1, directory = 3;

bool is_stored_file(uint8_t type) { return type == binary_file || type == text_file || type == directory; }
}  // namespace

Step step_arj(const HeaderView& view, uint64_t& advance) {
    const uint8_t* h = view.bytes;
    uint32_t b = le16(h + basic_size_at);
    if (b == 0) return Step::End;
    if (le32(h + original_at) == 0 && !is_stored_file(h[file_type_at])) {
        advance = b + header_overhead;
        return Step::Skip;
    }
    advance = b + header_overhead + le32(h + packed_at);
    return Step::Report;
}

namespace {
constexpr uint32_t longest_basic_header = 2600;
}  // namespace

bool looks_like_arj(const uint8_t* h, size_t n) {
    if (n < 4 || h[0] != 0x60 || h[1] != 0xEA) return false;
    // The end mark is no place to start from; a header holds its CRC.
    uint32_t b = le16(h + basic_size_at);
    if (b == 0 || b > longest_basic_header || n < b + 8) return false;
    return crc32_of(h + 4, b) == le32(h + 4 + b);
}

Decoded decode_arj(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint32_t b = le16(h + basic_size_at);
    if (b == 0) return end_of_directory();
    // Headers of other types carry no data of their own; the empty ones
    // among them are passed over.
    if (le32(h + original_at) == 0 && !is_stored_file(h[file_type_at])) return skipped(b + header_overhead);
    Decoded d;
    d.step = Step::Report;
    d.stamp = le32(h + stamp_at);
    d.unix_time = h[host_at] == host_unix;
    uint8_t host = h[host_at];
    d.system = host == host_unix ? NameSystem::Unix : host == 0 || host == 10 || host == 11 ? NameSystem::Dos : NameSystem::Unknown;
    d.folder = h[file_type_at] == directory;
    d.encrypted = (h[flags_at] & garbled) != 0;
    d.packed = le32(h + packed_at);
    d.original = le32(h + original_at);
    // The name and the comment after it fill the basic header, whatever its length.
    uint32_t name_from = 4u + h[first_size_at];
    d.name = {name_from, b + 4 > name_from ? b + 4 - name_from : 0, false};
    d.advance = b + header_overhead + le32(h + packed_at);
    return d;
}
