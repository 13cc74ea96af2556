/*
 * Writes lzh headers of levels 0 to 3 and assembles named sample archives from them. lzh_header
 * turns one LzhHeader into bytes: chain_of lays out the extended headers, the base fields go
 * before them, the checksum or CRC is filled in, and h.data zero bytes follow. lzh_fixtures
 * describes entries through level and with_method, adjusts their fields and joins the encoded
 * headers. The size fields are written as given, so they can disagree with the data that follows.
 */
#include "support/lzh_headers.h"

namespace {
uint16_t crc16(const Bytes& b, size_t from = 0) {
    uint16_t crc = 0;
    for (size_t i = from; i < b.size(); ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

std::string le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

// The chain of extended headers with `width`-byte sizes, the first size included.
Bytes chain_of(const std::vector<std::pair<uint8_t, std::string>>& ext, int width) {
    // A size counts the type byte, the data and the next size field: for "a.txt" that is 8 with
    // two-byte sizes and 10 with four-byte ones. The zero after the last header ends the chain.
    auto size_of = [&](size_t i) { return i < ext.size() ? ext[i].second.size() + 1 + width : 0; };
    Bytes b;
    b.text(le(size_of(0), width));
    for (size_t i = 0; i < ext.size(); ++i) b.u8(ext[i].first).text(ext[i].second).text(le(size_of(i + 1), width));
    return b;
}
}  // namespace

std::string lzh_sizes_64(uint64_t packed, uint64_t original) { return le(packed, 8) + le(original, 8); }
std::string lzh_unix_time(uint32_t seconds) { return le(seconds, 4); }
// The area is 12 bytes long. As a level_0_tail it becomes part of the base header, so the header's
// size and sum take it in.
std::string lzh_level_0_unix_area(uint32_t seconds) { return "U" + std::string(1, '\0') + le(seconds, 4) + le(0644, 2) + le(0, 4); }

Bytes lzh_header(const LzhHeader& h) {
    Bytes b;
    uint32_t n = static_cast<uint32_t>(h.name.size());
    if (h.level <= 1) {
        Bytes chain = chain_of(h.extended, 2), body;
        // At level 1 the first size ends the base header, and the packed size counts the rest.
        Bytes rest;
        rest.insert(rest.end(), chain.begin() + 2, chain.end());
        uint32_t packed = h.packed + (h.level == 1 ? static_cast<uint32_t>(rest.size()) : 0);
        body.text(h.method).u32(packed).u32(h.original).u32(h.stamp).u8(0x20).u8(static_cast<uint32_t>(h.level));
        body.u8(n).text(h.name).u16(0);
        if (h.level == 0) body.text(h.level_0_tail);
        if (h.level == 1) body.u8(h.os).u8(chain[0]).u8(chain[1]);
        uint8_t sum = 0;
        // The sum is taken modulo 256 over the body alone, without the size and sum bytes. The
        // body must stay within 255 bytes for its size to fit.
        for (uint8_t c : body) sum = static_cast<uint8_t>(sum + c);
        b.u8(static_cast<uint32_t>(body.size())).u8(sum).add(body);
        if (h.level == 1) b.add(rest);
    } else {
        // A common header (type 0) first, holding the header's CRC.
        std::vector<std::pair<uint8_t, std::string>> ext = h.extended;
        // It goes first so that its CRC lies at a fixed offset; the two zero bytes hold the place.
        ext.insert(ext.begin(), {0, std::string(2, '\0')});
        int width = h.level == 3 ? 4 : 2;
        Bytes chain = chain_of(ext, width);
        if (h.level == 2) {
            uint32_t total = static_cast<uint32_t>(24 + chain.size());
            // 24 fixed bytes come before the chain. total_adjust changes only the stored figure,
            // not the bytes written.
            b.u16(static_cast<uint32_t>(static_cast<int>(total) + h.total_adjust)).text(h.method);
            b.u32(h.packed).u32(h.original).u32(h.stamp).u8(0x20).u8(2).u16(0).u8(h.os).add(chain);
        } else {
            uint32_t total = static_cast<uint32_t>(28 + chain.size());
            b.u16(4).text(h.method).u32(h.packed).u32(h.original).u32(h.stamp).u8(0x20).u8(3).u16(0).u8(h.os);
            b.u32(static_cast<uint32_t>(static_cast<int>(total) + h.total_adjust)).add(chain);
        }
        // Past the first size and the type byte: offset 27 at level 2, 33 at level 3. The CRC is
        // computed while its field is still zero, and before the data is appended.
        size_t crc_at = (h.level == 3 ? 28 : 24) + width + 1;
        uint16_t crc = crc16(b);
        b[crc_at] = static_cast<uint8_t>(crc);
        b[crc_at + 1] = static_cast<uint8_t>(crc >> 8);
    }
    return b.zeros(static_cast<size_t>(h.data));
}

namespace {
// The date is the high word, so a little-endian write puts the time first.
const uint32_t dos_1993 = dos_date(1993, 6, 5) << 16 | dos_time(14, 7);
constexpr uint32_t unix_2019 = 1561574880;  // 2019-06-26 18:48 UTC
constexpr uint32_t unix_1975 = 163134367;   // 1975-03-04 03:06:07 UTC
// Both exceed 32 bits; cut to 32, big_packed would read as 5.
constexpr uint64_t big_original = 4718592000, big_packed = 4294967301;

LzhHeader level(int n, const std::string& name, uint32_t size, uint32_t stamp) {
    LzhHeader h;
    h.level = n;
    h.packed = h.original = size;
    h.data = size;
    h.stamp = stamp;
    if (n <= 1) {
        h.name = name;
    } else {
        // The fixed fields of levels 2 and 3 have no place for a name, so it goes in a type 1
        // extended header.
        h.extended = {{1, name}};
    }
    return h;
}
LzhHeader with_method(LzhHeader h, const char* method) {
    h.method = method;
    return h;
}
}  // namespace

std::vector<std::pair<std::string, Bytes>> lzh_fixtures() {
    std::vector<std::pair<std::string, Bytes>> all;
    // A level-0 header of a four-character name begins with 0x1A.
    all.push_back({"four-char.lzh", lzh_header(level(0, "gpl2", 180, dos_1993)).u8(0)});

    Bytes junk = lzh_header(level(0, "a.txt", 5, dos_1993)).add(lzh_header(level(2, "b.txt", 3, unix_2019))).u8(0);
    junk.text("\x30 trailer -lh5- after the end, not an entry").zeros(40);
    all.push_back({"trailing-junk.lzh", junk});
    all.push_back({"trailing-zeros.lzh", lzh_header(level(2, "a.txt", 5, unix_2019)).u8(0).zeros(300)});

    // Level 3: a file, two directories and a file in the inner one.
    LzhHeader gz = level(3, "GPL-2.gz", 68, unix_2019);
    LzhHeader dir = with_method(level(3, "", 0, unix_2019), "-lhd-");
    // Replacing the list drops the empty name header and leaves just the path, whose parts each
    // end in 0xFF.
    dir.extended = {{2, "subdir\xff"}};
    LzhHeader dir2 = dir;
    dir2.extended = {{2, "subdir\xffsubdir2\xff"}};
    LzhHeader hello = level(3, "HELLO.TXT", 12, unix_2019);
    hello.extended.push_back({2, "subdir\xffsubdir2\xff"});
    all.push_back({"level3.lzh", lzh_header(gz).add(lzh_header(dir)).add(lzh_header(dir2)).add(lzh_header(hello)).u8(0)});

    // OS-9/68k: the total header size is two bytes short.
    LzhHeader os9 = level(2, "gpl-2.gz", 40, unix_2019);
    os9.os = 'K';
    // The first header is really 48 bytes long and stores 46. A reader that took 46 as it stands
    // would look for the second entry two bytes early.
    os9.total_adjust = -2;
    os9.extended.push_back({0x50, std::string("\x01\x02\x03", 3)});
    LzhHeader os9b = os9;
    os9b.extended[0].second = "readme";
    all.push_back({"os9-level2.lzh", lzh_header(os9).add(lzh_header(os9b)).u8(0)});

    // Unix times at levels 0 and 1, one before 1980.
    LzhHeader old1 = level(1, "old.txt", 6, dos_1993);
    // The base header still says 1993, so a listing shows which of the two times was used.
    old1.extended = {{0x54, lzh_unix_time(unix_1975)}};
    LzhHeader new1 = level(1, "new.txt", 6, dos_1993);
    new1.extended = {{0x54, lzh_unix_time(unix_2019)}};
    LzhHeader old0 = level(0, "zero.txt", 6, dos_1993);
    old0.level_0_tail = lzh_level_0_unix_area(unix_1975);
    all.push_back({"unix-times.lzh", lzh_header(old1).add(lzh_header(new1)).add(lzh_header(old0)).u8(0)});

    // LArc and PMarc methods.
    all.push_back({"larc.lzs", lzh_header(with_method(level(0, "larc.txt", 9, dos_1993), "-lz5-"))
                                   .add(lzh_header(with_method(level(0, "stored.txt", 4, dos_1993), "-lz4-")))
                                   .u8(0)});
    all.push_back({"pmarc.pma", lzh_header(with_method(level(0, "pmarc.txt", 9, dos_1993), "-pm2-"))
                                    .add(lzh_header(with_method(level(1, "stored.txt", 4, dos_1993), "-pm0-")))
                                    .u8(0)});

    // Sizes past 4 GiB in the 0x42 extended header, at levels 1, 2 and 3;
    // the archive is cut after the last header, as a listing needs no data.
    auto big = [](int n, uint64_t packed) {
        LzhHeader h = level(n, "big" + std::to_string(n) + ".bin", 0, n == 1 ? dos_1993 : unix_2019);
        // What the 32-bit fields hold then varies; these do not wrap at level 1.
        h.packed = h.original = 0xFFFFFF00u;
        h.extended.push_back({0x42, lzh_sizes_64(packed, big_original)});
        h.data = packed < 100 ? packed : 0;
        return lzh_header(h);
    };
    all.push_back({"big-sizes.lzh", big(3, 7).add(big(2, big_packed))});
    // after.txt is reached by skipping the 7 bytes the 0x42 header gives, not the 0xFFFFFF00 of
    // the 32-bit field.
    all.push_back({"big-level2.lzh", big(2, 7).add(lzh_header(level(2, "after.txt", 3, unix_2019))).u8(0)});
    all.push_back({"big-level1.lzh", big(1, 7).add(lzh_header(level(1, "after.txt", 3, dos_1993))).u8(0)});
    return all;
}
