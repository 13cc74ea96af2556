// tar: 512-byte blocks.  A member is a header block, then its data padded
// to a whole block; two zero blocks end the archive.  Header block:
//   0    100  name, ended by a zero byte unless it fills the field
//   100  8    mode     108 8 uid     116 8 gid          (octal)
//   124  12   size, octal; base-256 (big-endian) when its first byte has 0x80
//   136  12   mtime, seconds since 1970, octal or base-256 (0xFF: below 0)
//   148  8    checksum: octal sum of the 512 bytes, this field as blanks
//   156  1    type: '0' or 0 file, '1' hard link, '2' symlink, '3' '4'
//             devices, '5' folder, '6' FIFO, '7' contiguous file;
//             'L' (GNU) the next member's long name is the data,
//             'K' (GNU) its long link target; 'x' (pax) the next member's
//             records, 'g' (pax) records for every member after it;
//             'S' (GNU) sparse file; 'V' volume label, 'M' continued
//   157  100  link target
//   257  6    magic: "ustar\0" POSIX (version "00"), "ustar " GNU (" \0")
//   265  32   uname    297 32 gname    329 8 devmajor    337 8 devminor
//   345  155  POSIX: prefix, the name's folder, joined with '/'
//        GNU: 345 12 atime, 357 12 ctime, 369 12 offset, 381 4 longnames,
//             386 4 x 24 sparse map, 482 1 map continues in extension blocks
//             of 21 x 24 bytes (their byte 504 says they continue),
//             483 12 real size of a sparse file
// pax records, "LEN KEY=VALUE\n", LEN counting the whole record: path,
// size, mtime (with a fraction), hdrcharset (BINARY: names not UTF-8),
// and GNU's sparse files: GNU.sparse.name, GNU.sparse.realsize (1.0),
// GNU.sparse.size (0.x).  v7 tars have no magic and only the first 257 bytes.
#include <cstring>

#include "archive/stream_formats.h"

namespace {
constexpr size_t block = 512;
constexpr int name_at = 0, link_at = 157, size_at = 124, mtime_at = 136, checksum_at = 148, type_at = 156, magic_at = 257,
              prefix_at = 345, gnu_extended_at = 482, gnu_realsize_at = 483, extension_continues_at = 504;
constexpr size_t name_length = 100, prefix_length = 155, number_length = 12, checksum_length = 8;

// An octal field, leading blanks passed over, ended by any other byte; or a
// base-256 one.
bool read_number(const uint8_t* f, size_t length, int64_t& value) {
    if (f[0] & 0x80) {
        bool negative = f[0] == 0xFF;
        uint64_t v = negative ? ~uint64_t{0} : 0;
        v = (v << 8) | (f[0] & (negative ? 0xFF : 0x7F));
        for (size_t i = 1; i < length; ++i) v = (v << 8) | f[i];
        value = static_cast<int64_t>(v);
        return true;
    }
    size_t i = 0;
    while (i < length && f[i] == ' ') ++i;
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < length && f[i] >= '0' && f[i] <= '7'; ++i, ++digits) v = v * 8 + (f[i] - '0');
    value = static_cast<int64_t>(v);
    return digits > 0 || i == length || f[i] == 0;
}

uint64_t size_of(const uint8_t* h, int at) {
    int64_t v = 0;
    read_number(h + at, number_length, v);
    return v < 0 ? 0 : static_cast<uint64_t>(v);
}

bool checksum_holds(const uint8_t* h) {
    int64_t stored = 0;
    if (!read_number(h + checksum_at, checksum_length, stored)) return false;
    // Old tars summed signed bytes.
    int64_t unsigned_sum = 0, signed_sum = 0;
    for (size_t i = 0; i < block; ++i) {
        bool in_field = i >= checksum_at && i < checksum_at + checksum_length;
        uint8_t b = in_field ? ' ' : h[i];
        unsigned_sum += b;
        signed_sum += static_cast<int8_t>(b);
    }
    return stored == unsigned_sum || stored == signed_sum;
}

bool all_zero(const uint8_t* h) {
    for (size_t i = 0; i < block; ++i)
        if (h[i]) return false;
    return true;
}

std::string field_text(const uint8_t* f, size_t length) {
    const void* zero = std::memchr(f, 0, length);
    return std::string(reinterpret_cast<const char*>(f), zero ? static_cast<const uint8_t*>(zero) - f : length);
}

uint64_t padded(uint64_t size) { return (size + block - 1) / block * block; }

// What pax records set for the next member (or, from 'g', for all).
struct PaxValues {
    bool has_path = false, has_size = false, has_mtime = false, has_real_size = false, has_link = false;
    bool binary_names = false;
    std::string path, link;
    uint64_t size = 0, real_size = 0;
    int64_t mtime = 0;
};

int64_t decimal(std::string_view text, bool& ok) {
    size_t i = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) v = v * 10 + (text[i] - '0');
    ok = digits > 0;
    return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

// Reads the records of `data` into `values`; false when one is malformed.
bool read_pax(std::string_view data, PaxValues& values) {
    while (!data.empty()) {
        size_t blank = data.find(' ');
        bool ok = false;
        int64_t length = blank == std::string_view::npos ? 0 : decimal(data.substr(0, blank), ok);
        if (!ok || length <= static_cast<int64_t>(blank) + 1 || static_cast<uint64_t>(length) > data.size()) return false;
        std::string_view record = data.substr(blank + 1, static_cast<size_t>(length) - blank - 2);
        data.remove_prefix(static_cast<size_t>(length));
        size_t equals = record.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
        if (key == "path" || key == "GNU.sparse.name") {
            values.has_path = true;
            values.path = value;
        } else if (key == "linkpath") {
            values.has_link = true;
            values.link = value;
        } else if (key == "size") {
            values.size = static_cast<uint64_t>(decimal(value, values.has_size));
        } else if (key == "mtime") {
            values.mtime = decimal(value, values.has_mtime);
        } else if (key == "GNU.sparse.realsize" || key == "GNU.sparse.size") {
            values.real_size = static_cast<uint64_t>(decimal(value, values.has_real_size));
        } else if (key == "hdrcharset") {
            values.binary_names = value == "BINARY";
        }
    }
    return true;
}

class TarFormat : public StreamFormat {
public:
    StreamStep next(StreamReader& in, StreamEntry& e) override {
        PaxValues local = global;
        bool has_long_name = false;
        has_long_link = false;
        uint64_t first_at = in.position();
        for (;;) {
            uint64_t at = in.position();
            if (in.at_end()) return StreamStep::End;  // no zero blocks: GNU tar takes it so too
            const uint8_t* h = in.take(block);
            if (!h) return damaged(at);
            if (all_zero(h)) return StreamStep::End;
            if (!checksum_holds(h)) return damaged(at);
            std::memcpy(header, h, block);
            uint8_t type = header[type_at];
            uint64_t size = size_of(header, size_at);
            if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
                if (!in.take_into(text, size) || !in.skip(padded(size) - size)) return damaged(at);
                if (type == 'L') {
                    long_name = field_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                    has_long_name = true;
                } else if (type == 'K') {
                    long_link = field_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                    has_long_link = true;
                } else if (type == 'x') {
                    if (!read_pax(text, local)) return damaged(at);
                } else if (type == 'g') {
                    if (!read_pax(text, global)) return damaged(at);
                    local = global;
                }
                continue;
            }
            return member(in, first_at, has_long_name, local, e);
        }
    }

private:
    StreamStep damaged(uint64_t at) {
        damaged_at = at;
        return StreamStep::Damaged;
    }

    StreamStep member(StreamReader& in, uint64_t at, bool has_long_name, const PaxValues& pax, StreamEntry& e) {
        bool posix = std::memcmp(header + magic_at, "ustar\0", 6) == 0;
        bool gnu = std::memcmp(header + magic_at, "ustar ", 6) == 0;
        uint8_t type = header[type_at];
        e.utf8 = false;
        if (pax.has_path) {
            e.name = pax.path;
            e.utf8 = !pax.binary_names;
        } else if (has_long_name) {
            e.name = long_name;
        } else {
            e.name = field_text(header + name_at, name_length);
            if (posix && header[prefix_at]) e.name = field_text(header + prefix_at, prefix_length) + "/" + e.name;
        }
        uint64_t size = pax.has_size ? pax.size : size_of(header, size_at);
        int64_t mtime = 0;
        read_number(header + mtime_at, number_length, mtime);
        e.mtime = pax.has_mtime ? pax.mtime : mtime;
        // Hard links, symlinks, devices and folders hold no data.
        bool has_data = type == '0' || type == 0 || type == '7' || type == 'S' || type == 'D' ||
                        (type >= 'A' && type <= 'Z' && type != 'V');
        if (!has_data) size = 0;
        e.stored = size;
        e.original = pax.has_real_size ? pax.real_size : size;
        e.header_at = at;
        e.folder = type == '5';
        e.symlink = type == '2';
        e.link_target.clear();
        if (type == '1')
            e.link_target = pax.has_link ? pax.link : has_long_link ? long_link : field_text(header + link_at, name_length);
        cut = false;
        if (gnu && type == 'S') {
            e.original = size_of(header, gnu_realsize_at);
            // The sparse map goes on in extension blocks before the data.
            for (bool more = header[gnu_extended_at] != 0; more;) {
                const uint8_t* x = in.take(block);
                if (!x) {
                    cut = true;
                    return StreamStep::Entry;
                }
                more = x[extension_continues_at] != 0;
            }
        }
        if (!in.skip(padded(size))) cut = true;
        return StreamStep::Entry;
    }

    uint8_t header[block] = {};
    PaxValues global;
    std::string text, long_name, long_link;
    bool has_long_link = false;
};
}  // namespace

bool is_tar_header(const uint8_t* h, size_t count) {
    if (count < block || all_zero(h)) return false;
    return std::memcmp(h + magic_at, "ustar", 5) == 0 || checksum_holds(h);
}

std::unique_ptr<StreamFormat> make_tar_format() { return std::make_unique<TarFormat>(); }
