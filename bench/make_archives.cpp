// Writes archives of many one-byte entries, one of each kind, in formats the
// other listing tools accept (header check values included), for timing.
//   make_archives DIR COUNT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// The writers append little-endian, whatever the machine's own order: u16 of 0x1234 gives 34 12.
// Each wider one is built from the next narrower, and bits above its width are dropped.
void u8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void u16(Bytes& b, uint32_t v) { u8(b, v & 0xFF); u8(b, v >> 8 & 0xFF); }
void u32(Bytes& b, uint32_t v) { u16(b, v & 0xFFFF); u16(b, v >> 16); }
void u64(Bytes& b, uint64_t v) { u32(b, static_cast<uint32_t>(v)); u32(b, static_cast<uint32_t>(v >> 32)); }
void text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

// The same bitwise scheme as crc32, but it starts from 0 and the result is not inverted.
uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c >> 1) ^ (0xA001 & (0 - (c & 1))));
    }
    return c;
}

const uint8_t data[1] = {'x'};
// DOS packing: hours from bit 11 and minutes from bit 5, so 14:07; the date has years since 1980
// from bit 9, the month from bit 5 and the day below.
const uint32_t dos_time = 14 << 11 | 7 << 5, dos_date = 13 << 9 | 6 << 5 | 5;

// A thousand entries to a folder: 12345 gives dir012/file012345.txt.
std::string long_name(int i) {
    char n[40];
    std::snprintf(n, sizeof n, "dir%03d/file%06d.txt", i / 1000, i);
    return n;
}

// COUNT entries spread evenly over FOLDERS folders below the top.
std::string folder_name(int i, int count, int folders) {
    char n[48];
    // Multiplied in 64 bits, as i * folders can pass the range of int. With 10 entries and 3
    // folders, entries 0-3 go to folder 0, 4-6 to 1 and 7-9 to 2.
    std::snprintf(n, sizeof n, "dir%05d/file%07d.txt", static_cast<int>(int64_t{i} * folders / count), i);
    return n;
}

// Names for the formats with short name fields: 12 characters in 8.3 form as long as i has at most
// seven digits.
std::string short_name(int i) {
    char n[16];
    std::snprintf(n, sizeof n, "F%07d.TXT", i);
    return n;
}

// With `descriptors`, as jar and zip writing to a pipe make them: the local
// header holds no sizes, a data descriptor after the data does.
Bytes zip(int count, bool descriptors = false, int folders = 0) {
    // The central directory grows beside the local entries in one pass and is appended once their
    // offsets are known.
    Bytes b, central;
    // Flag bit 3 (value 8) announces the data descriptor; the sizes in the local header are then
    // zero.
    uint32_t flags = descriptors ? 8 : 0, local_size = descriptors ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        std::string name = folders > 0 ? folder_name(i, count, folders) : long_name(i);
        // Taken before the local header is written, since the central record must point to its
        // first byte.
        uint32_t offset = static_cast<uint32_t>(b.size());
        u32(b, 0x04034b50); u16(b, 10); u16(b, flags); u16(b, 0); u16(b, dos_time); u16(b, dos_date);
        u32(b, descriptors ? 0 : crc32(data, 1)); u32(b, local_size); u32(b, local_size);
        u16(b, static_cast<uint32_t>(name.size())); u16(b, 0);
        text(b, name); u8(b, data[0]);
        if (descriptors) { u32(b, 0x08074b50); u32(b, crc32(data, 1)); u32(b, 1); u32(b, 1); }
        // The central record holds the real check value and sizes in either mode, so a listing
        // needs no descriptor.
        u32(central, 0x02014b50); u16(central, 20); u16(central, 10); u16(central, flags); u16(central, 0);
        u16(central, dos_time); u16(central, dos_date); u32(central, crc32(data, 1)); u32(central, 1);
        u32(central, 1); u16(central, static_cast<uint32_t>(name.size())); u16(central, 0); u16(central, 0);
        u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset); text(central, name);
    }
    uint64_t central_at = b.size();
    b.insert(b.end(), central.begin(), central.end());
    uint64_t zip64_at = b.size();
    // More than 65535 entries need the ZIP64 end records.
    u32(b, 0x06064b50); u64(b, 44); u16(b, 45); u16(b, 45); u32(b, 0); u32(b, 0);
    // The 44 above is the length of the ZIP64 record without its first 12 bytes, the signature and
    // the length itself.
    u64(b, static_cast<uint64_t>(count)); u64(b, static_cast<uint64_t>(count)); u64(b, central.size()); u64(b, central_at);
    // The locator, which leads a reader from the end of the file back to the ZIP64 record.
    u32(b, 0x07064b50); u32(b, 0); u64(b, zip64_at); u32(b, 1);
    // Counts of 0xFFFF send the reader to the ZIP64 record for the real number. They are written
    // for small archives too, so the layout is the same for every COUNT.
    u32(b, 0x06054b50); u16(b, 0); u16(b, 0); u16(b, 0xFFFF); u16(b, 0xFFFF);
    u32(b, static_cast<uint32_t>(central.size())); u32(b, static_cast<uint32_t>(central_at)); u16(b, 0);
    return b;
}

// The header is built apart in h because the length before it and the CRC after it cover just
// those bytes. The leading 30 is the size of the fixed part, up to the name; a field added there
// must raise it. The size goes in twice, packed and unpacked, as the data is stored.
void arj_header(Bytes& b, uint8_t type, const std::string& name, uint32_t size, uint32_t crc) {
    Bytes h;
    u8(h, 30); u8(h, 11); u8(h, 1); u8(h, 0); u8(h, 0); u8(h, 0); u8(h, type); u8(h, 0);
    u16(h, dos_time); u16(h, dos_date); u32(h, size); u32(h, size); u32(h, crc); u16(h, 0); u16(h, 0x20); u16(h, 0);
    text(h, name); u8(h, 0); u8(h, 0);
    u8(b, 0x60); u8(b, 0xEA); u16(b, static_cast<uint32_t>(h.size()));
    b.insert(b.end(), h.begin(), h.end());
    u32(b, crc32(h.data(), h.size())); u16(b, 0);
}

Bytes arj(int count) {
    Bytes b;
    // An ARJ archive opens with a main header, type 2, that has no data behind it.
    arj_header(b, 2, "bench.arj", 0, 0);
    for (int i = 0; i < count; ++i) {
        arj_header(b, 0, long_name(i), 1, crc32(data, 1));
        u8(b, data[0]);
    }
    // A header length of zero ends the archive.
    u8(b, 0x60); u8(b, 0xEA); u16(b, 0);
    return b;
}

// Level-0 headers. The first two bytes, length and checksum, are not counted in either: a
// 21-character name makes h 43 bytes long, and the checksum is the sum of those bytes modulo 256.
Bytes lzh(int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        std::string name = long_name(i);
        Bytes h;
        text(h, "-lh0-"); u32(h, 1); u32(h, 1); u16(h, dos_time); u16(h, dos_date); u8(h, 0x20); u8(h, 0);
        u8(h, static_cast<uint32_t>(name.size())); text(h, name); u16(h, crc16(data, 1));
        uint32_t sum = 0;
        for (uint8_t c : h) sum += c;
        u8(b, static_cast<uint32_t>(h.size())); u8(b, sum & 0xFF);
        b.insert(b.end(), h.begin(), h.end());
        u8(b, data[0]);
    }
    u8(b, 0);
    return b;
}

// Level-2 headers, today's default: name and directory in extended headers.
Bytes lzh_level_2(int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        std::string name = long_name(i);
        // In the extended header the directory ends in 0xFF, LHA's separator, instead of a slash:
        // dir012/file012345.txt splits into dir012 with 0xFF, and file012345.txt.
        std::string directory = name.substr(0, name.find('/')) + "\xff";
        std::string file = name.substr(name.find('/') + 1);
        Bytes h;
        // The total counts the whole header, its own two bytes included: 24 fixed bytes, 2 for the
        // first extended size, then the three extended headers, each with its type byte and the
        // size of the next. A 14-character file and a 7-byte directory give 24 + 2 + 5 + 17 + 10 =
        // 58.
        uint32_t total = 24 + 2 + 5 + 3 + static_cast<uint32_t>(file.size()) + 3 +
                         static_cast<uint32_t>(directory.size());
        u16(h, total); text(h, "-lh0-"); u32(h, 1); u32(h, 1); u32(h, 739269420); u8(h, 0x20); u8(h, 2);
        u16(h, crc16(data, 1)); u8(h, 'U');
        // The header's CRC lies inside the bytes it covers, so it is computed with this field at
        // zero and patched in afterwards, once the header is complete.
        u16(h, 5); u8(h, 0); size_t crc_at = h.size(); u16(h, 0);
        u16(h, 3 + static_cast<uint32_t>(file.size())); u8(h, 1); text(h, file);
        u16(h, 3 + static_cast<uint32_t>(directory.size())); u8(h, 2); text(h, directory);
        u16(h, 0);
        uint16_t crc = crc16(h.data(), h.size());
        h[crc_at] = crc & 0xFF;
        h[crc_at + 1] = crc >> 8;
        b.insert(b.end(), h.begin(), h.end());
        u8(b, data[0]);
    }
    u8(b, 0);
    return b;
}

Bytes pak(int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        std::string name = short_name(i);
        // The name field is always 13 bytes: 12 characters and a zero.
        name.resize(13, '\0');
        u8(b, 0x1A); u8(b, 2); text(b, name); u32(b, 1); u16(b, dos_date); u16(b, dos_time);
        u16(b, crc16(data, 1)); u32(b, 1); u8(b, data[0]);
    }
    // Method 0 after the marker ends the archive.
    u8(b, 0x1A); u8(b, 0);
    return b;
}

// No end mark is written: the archive stops after the last entry's data.
Bytes hyp(int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        std::string name = long_name(i);
        u8(b, 0x1A); text(b, "ST"); u8(b, 0); u32(b, 1); u32(b, 1); u16(b, dos_time); u16(b, dos_date);
        for (int k = 0; k < 5; ++k) u8(b, 0);
        u8(b, static_cast<uint32_t>(name.size())); text(b, name); u8(b, data[0]);
    }
    return b;
}

Bytes zoo(int count) {
    Bytes b;
    text(b, "ZOO 2.10 Archive.");
    u8(b, 0x1A);
    // Pads the file header to 42 bytes, where the first entry starts.
    b.resize(42, 0);
    for (int i = 0; i < count; ++i) {
        size_t start = b.size();
        u32(b, 0xFDC4A7DC); u8(b, 1); u8(b, 0);
        for (int k = 0; k < 8; ++k) u8(b, 0);
        u16(b, dos_date); u16(b, dos_time); u16(b, crc16(data, 1)); u32(b, 1); u32(b, 1);
        u8(b, 1); u8(b, 0); u8(b, 0);
        for (int k = 0; k < 7; ++k) u8(b, 0);
        text(b, short_name(i)); u8(b, 0);
        // Each entry header is filled up to 71 bytes, counted from its own start. The fields and a
        // 12-character name take 51, so this adds zeros and cuts nothing off.
        b.resize(start + 71, 0);
        u8(b, data[0]);
    }
    return b;
}

bool write(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: make_archives DIR COUNT | make_archives --folders FOLDERS DIR COUNT\n", stderr);
        return 2;
    }
    // Only a zip whose entries lie in that many folders: bench.folders.zip.
    if (std::string(argv[1]) == "--folders") {
        if (argc < 5) return 2;
        // After --folders come FOLDERS, DIR and COUNT, in that order.
        int folders = std::atoi(argv[2]), count = std::atoi(argv[4]);
        return write(std::string(argv[3]) + "/bench.folders.zip", zip(count, false, folders)) ? 0 : 1;
    }
    std::string dir = argv[1];
    int count = std::atoi(argv[2]);
    // The first failure stops the chain and leaves the archives already written. Every archive is
    // built whole in memory, and these temporaries live until the statement ends, so a large COUNT
    // needs room for all of them together.
    bool ok = write(dir + "/bench.zip", zip(count)) && write(dir + "/bench.arj", arj(count)) &&
              write(dir + "/bench.lzh", lzh(count)) && write(dir + "/bench.arc", pak(count)) &&
              write(dir + "/bench.hyp", hyp(count)) && write(dir + "/bench.zoo", zoo(count)) &&
              write(dir + "/bench.descriptors.zip", zip(count, true)) &&
              write(dir + "/bench.level2.lzh", lzh_level_2(count));
    return ok ? 0 : 1;
}
