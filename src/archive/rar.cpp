// rar, both block formats; every number little-endian.
//
// rar 4 (signature "Rar!" 1A 07 00, then blocks):
//   0   2  CRC: the low 16 bits of the CRC-32 of bytes 2 to size
//   2   1  type: 0x73 archive, 0x74 file, 0x7A service (comments, ...), 0x7B end
//   3   2  flags: 0x8000 a data size follows at 7 (always set for files)
//   5   2  size of the block's header
//   archive block, flags: 0x80 the headers after it are encrypted
//   file block:
//     7   4  packed size (low 32 bits)     11  4  original size (low 32 bits)
//     15  1  host system: 0 MS-DOS, 1 OS/2, 2 Windows, 3 Unix
//     20  4  time and date words (MS-DOS)  26  2  name length n
//     28  4  attributes (a Unix mode when the host is Unix)
//     32  8  high 32 bits of packed and original size, when flags has 0x100
//     32 or 40  n  name; with flags 0x200 the name is UTF-8, or, when it holds
//                  a zero byte, the OEM name, the zero, then UTF-16 packed
//                  against it (see unpack_unicode_name)
//     flags: 0x04 encrypted data, 0xE0 in bits 5-7 a folder
//   the block ends at size, its data (the packed size) follows.
//
// rar 5 (signature "Rar!" 1A 07 01 00, then blocks); v is a variable-length
// number, 7 bits a byte, the low bits first, bit 7 set on all but the last:
//   4 CRC-32 of what follows up to the header's end, v header size,
//   v type: 1 archive, 2 file, 3 service, 4 archive encryption, 5 end
//   v flags: 1 an extra area, 2 a data area;  v extra size, v data size
//   file block: v file flags (1 folder, 2 a time, 4 a CRC), v original size,
//     v attributes, [4 Unix time], [4 CRC], v compression, v host system,
//     v name length, the UTF-8 name; then the extra area, records of
//     v size, v type, data: 1 encryption, 3 times (v flags: 1 Unix time,
//     2 a modification time, as 4 or 8 bytes of Windows FILETIME),
//     5 a link (v 1 Unix, 2 Windows symbolic, 3 junction, 4 hard link, 5 copy)
//   the block's data (the packed size) follows the header.
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/header.h"
#include "archive/utf16.h"
#include "text/code_page.h"

namespace {
constexpr uint32_t rar4_large = 0x100, rar4_unicode = 0x200, rar4_password = 0x04, rar4_long_block = 0x8000;
constexpr uint32_t rar4_headers_encrypted = 0x80;
constexpr uint64_t longest_rar5_header = 2 << 20;
constexpr uint64_t filetime_unix_offset = 11644473600ull;

Decoded damage() {
    Decoded d;
    d.damaged = true;
    return d;
}

// The Unicode form of a rar 4 name: a high byte, then groups of four
// two-bit codes (first the highest two bits): 0 a character below 0x100, 1 a
// byte with the high byte, 2 two bytes of a character, 3 a run copied from
// the OEM name (length byte, bit 7: a correction byte added, with the high
// byte).
std::string unpack_unicode_name(const uint8_t* oem, size_t oem_length, const uint8_t* p, size_t n) {
    std::vector<uint32_t> units;
    size_t at = 0;
    if (n == 0) return {};
    uint32_t high = p[at++];
    uint32_t flags = 0;
    int bits = 0;
    while (at < n) {
        if (bits == 0) {
            flags = p[at++];
            bits = 8;
        }
        switch (flags >> 6) {
        case 0:
            if (at < n) units.push_back(p[at++]);
            break;
        case 1:
            if (at < n) units.push_back(p[at++] | high << 8);
            break;
        case 2:
            if (at + 1 < n) units.push_back(p[at] | static_cast<uint32_t>(p[at + 1]) << 8);
            at += 2;
            break;
        default: {
            if (at >= n) break;
            uint32_t length = p[at++];
            if (length & 0x80) {
                if (at >= n) break;
                uint32_t correction = p[at++];
                for (length = (length & 0x7F) + 2; length > 0 && units.size() < oem_length; --length)
                    units.push_back(((oem[units.size()] + correction) & 0xFF) | high << 8);
            } else {
                for (length += 2; length > 0 && units.size() < oem_length; --length) units.push_back(oem[units.size()]);
            }
        }
        }
        flags = (flags << 2) & 0xFF;
        bits -= 2;
    }
    std::vector<uint8_t> bytes;
    for (uint32_t u : units) {
        if (u == 0) break;
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    std::string out;
    append_utf16(out, bytes.data(), bytes.size() / 2, false);
    return out;
}

Decoded decode_rar4(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    if (view.read_count < 7) return damage();
    uint32_t type = h[2], flags = le16(h + 3), size = le16(h + 5);
    if (size < 7 || size > view.available) return damage();
    std::vector<uint8_t> block(size);
    view.read(0, block.data(), size);
    // rar 2's archive block keeps a comment after the 13 bytes its CRC
    // covers, and its file blocks one after the name.
    auto check = [&](size_t end) { return end <= size && (crc32_of(block.data() + 2, end - 2) & 0xFFFF) == le16(h); };
    size_t name_end = size >= 28 ? 32 + (flags & rar4_large ? 8 : 0) + le16(block.data() + 26) : size;
    if (!check(size) && !(type == 0x73 && check(13)) && !(type == 0x74 && check(name_end))) return damage();
    if (type == 0x7B) return end_of_directory();
    if (type == 0x73 && (flags & rar4_headers_encrypted)) {
        Decoded d;
        d.headers_encrypted = true;
        return d;
    }
    uint64_t data = (flags & rar4_long_block) && size >= 11 ? le32(block.data() + 7) : 0;
    if (type != 0x74) return skipped(uint64_t{size} + data);
    if (size < 32) return damage();
    const uint8_t* b = block.data();
    Decoded d;
    d.step = Step::Report;
    d.packed = le32(b + 7);
    d.original = le32(b + 11);
    uint32_t name_at = 32;
    if (flags & rar4_large) {
        if (size < 40) return damage();
        d.packed |= uint64_t{le32(b + 32)} << 32;
        d.original |= uint64_t{le32(b + 36)} << 32;
        d.wide = true;
        name_at = 40;
    }
    uint32_t n = le16(b + 26);
    if (name_at + n > size) return damage();
    uint32_t host = b[15], attributes = le32(b + 28);
    d.stamp = le32(b + 20);
    d.system = host == 3 ? NameSystem::Unix : NameSystem::Dos;
    d.folder = (flags & 0xE0) == 0xE0;
    d.link = host == 3 && (attributes & 0xF000) == 0xA000;
    d.encrypted = (flags & rar4_password) != 0;
    d.name = {name_at, n, true, '\\'};
    if (flags & rar4_unicode) {
        const uint8_t* name = b + name_at;
        size_t oem = 0;
        while (oem < n && name[oem] != 0) ++oem;
        std::string text = oem < n ? unpack_unicode_name(name, oem, name + oem + 1, n - oem - 1)
                                   : std::string(reinterpret_cast<const char*>(name), n);
        if (valid_utf8(text)) {
            for (char& c : text)
                if (c == '\\') c = '/';
            d.text_name = text;
            d.utf8_name = true;
        }
    }
    d.advance = uint64_t{size} + data;
    return d;
}

// Reads rar 5's numbers from one header held whole.
struct Numbers {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool bad = false;
    uint64_t v() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= n) break;
            uint8_t b = p[at++];
            value |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80)) return value;
        }
        bad = true;
        return 0;
    }
    uint32_t u32() {
        if (n - at < 4 || at > n) {
            bad = true;
            at = n;
            return 0;
        }
        at += 4;
        return le32(p + at - 4);
    }
    void skip(uint64_t count) {
        if (count > n - at) bad = true;
        at = count > n - at ? n : at + static_cast<size_t>(count);
    }
};

void read_extra(Numbers extra, Decoded& d) {
    while (extra.at < extra.n && !extra.bad) {
        uint64_t size = extra.v();
        size_t start = extra.at;
        if (extra.bad || size > extra.n - start) return;
        Numbers record{extra.p + start, static_cast<size_t>(size)};
        uint64_t type = record.v();
        if (type == 1) d.encrypted = true;
        if (type == 5) d.link = true;
        if (type == 3) {
            uint64_t flags = record.v();
            if (flags & 2) {
                if (flags & 1) {
                    d.stamp = record.u32();
                } else {
                    uint64_t filetime = record.u32();
                    filetime |= uint64_t{record.u32()} << 32;
                    uint64_t seconds = filetime / 10000000;
                    d.stamp = seconds > filetime_unix_offset ? static_cast<uint32_t>(seconds - filetime_unix_offset) : 0;
                }
                if (!record.bad) d.unix_time = true;
            }
        }
        extra.at = start + static_cast<size_t>(size);
    }
}

Decoded decode_rar5(const HeaderView& view) {
    uint8_t start[16] = {};
    view.read(0, start, 16);
    Numbers head{start + 4, 12};
    uint64_t size = head.v();
    size_t size_length = head.at;
    if (head.bad || size == 0 || size > longest_rar5_header || 4 + size_length + size > view.available) return damage();
    std::vector<uint8_t> block(4 + size_length + static_cast<size_t>(size));
    view.read(0, block.data(), static_cast<uint32_t>(block.size()));
    if (crc32_of(block.data() + 4, block.size() - 4) != le32(block.data())) return damage();
    Numbers r{block.data() + 4 + size_length, static_cast<size_t>(size)};
    uint64_t type = r.v(), flags = r.v();
    uint64_t extra_size = flags & 1 ? r.v() : 0;
    uint64_t data_size = flags & 2 ? r.v() : 0;
    if (r.bad || extra_size > size) return damage();
    uint64_t advance = block.size() + data_size;
    if (type == 5) return end_of_directory();
    if (type == 4) {
        Decoded d;
        d.headers_encrypted = true;
        return d;
    }
    if (type != 2) return skipped(advance);
    Decoded d;
    d.step = Step::Report;
    d.packed = data_size;
    d.wide = true;
    uint64_t file_flags = r.v();
    d.original = r.v();
    r.v();  // attributes
    if (file_flags & 2) {
        d.stamp = r.u32();
        d.unix_time = true;
    }
    if (file_flags & 4) r.u32();
    r.v();  // compression
    uint64_t host = r.v();
    uint64_t n = r.v();
    size_t name_at = r.at;
    r.skip(n);
    if (r.bad || r.at + extra_size > r.n) return damage();
    d.folder = (file_flags & 1) != 0;
    d.system = host == 1 ? NameSystem::Unix : NameSystem::Dos;
    d.name = {static_cast<uint32_t>(4 + size_length + name_at), static_cast<uint32_t>(n), true, 0};
    d.utf8_name = true;
    read_extra(Numbers{r.p + r.n - extra_size, static_cast<size_t>(extra_size)}, d);
    d.advance = advance;
    return d;
}
}  // namespace

Decoded decode_rar(const HeaderView& view) { return view.variant == 5 ? decode_rar5(view) : decode_rar4(view); }

Decoded decode_listed(const HeaderView&) { return end_of_directory(); }
