/*
 * Builds archive bytes in memory by chaining little-endian appends on Bytes. Each entry builder
 * writes a header from an EntrySpec and then, through data_of, as many zero bytes as the packed
 * size says; entries are joined with add and closed with an end mark where there is a builder for
 * one. Checksum fields hold zero rather than a computed value.
 */
#include "support/builders.h"

#include <fstream>

#include "support/temp_dir.h"

Bytes& Bytes::u8(uint32_t v) {
    push_back(static_cast<uint8_t>(v));
    return *this;
}
Bytes& Bytes::u16(uint32_t v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
Bytes& Bytes::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
Bytes& Bytes::text(const std::string& s) {
    insert(end(), s.begin(), s.end());
    return *this;
}
Bytes& Bytes::zeros(size_t n) {
    insert(end(), n, 0);
    return *this;
}
Bytes& Bytes::fill_to(size_t n) {
    if (size() < n) zeros(n - size());
    return *this;
}
Bytes& Bytes::add(const Bytes& more) {
    insert(end(), more.begin(), more.end());
    return *this;
}

// The year counts from 1980 in the bits from 9 up: 5 June 1993 is 13 << 9 | 6 << 5 | 5, or 0x1AC5.
// An earlier year would wrap.
uint32_t dos_date(uint32_t year, uint32_t month, uint32_t day) { return (year - 1980) << 9 | month << 5 | day; }
// Seconds are stored halved, so an odd second is lost; 14:07 gives 0x70E0.
uint32_t dos_time(uint32_t hour, uint32_t minute, uint32_t second) { return hour << 11 | minute << 5 | second / 2; }

namespace {
Bytes data_of(const EntrySpec& e) { return Bytes().zeros(e.packed); }
}  // namespace

Bytes pak_entry(const EntrySpec& e, uint8_t method) {
    Bytes b;
    b.u8(0x1A).u8(method);
    Bytes name;
    // Cutting at 12 leaves at least one zero in the 13-byte name field.
    name.text(e.name.substr(0, 12)).fill_to(13);
    b.add(name).u32(e.packed).u16(e.date).u16(e.time).u16(0);
    // Method 1 has the short header, without an original size.
    if (method != 1) b.u32(e.original);
    return b.add(data_of(e));
}

Bytes pak_end() { return Bytes().u8(0x1A).u8(0); }

Bytes zip_local(const EntrySpec& e, uint32_t extra) {
    Bytes b;
    b.text("PK").u8(3).u8(4).u16(20).u16(0).u16(0).u16(e.time).u16(e.date).u32(0);
    b.u32(e.packed).u32(e.original).u16(static_cast<uint32_t>(e.name.size())).u16(extra);
    return b.text(e.name).zeros(extra).add(data_of(e));
}

// A central record and the end record after it, whose count of two does not
// match: the directory does not read whole, so the local headers are walked,
// and it is not cut.
Bytes zip_central_start() {
    // The record is 46 bytes long, the size the end record gives for the whole directory.
    Bytes b = Bytes().text("PK").u8(1).u8(2).zeros(42);
    return b.text("PK").u8(5).u8(6).zeros(4).u16(2).u16(2).u32(46).u32(0).u16(0);
}

Bytes lzh_entry(const EntrySpec& e, const char* method) {
    Bytes b;
    uint32_t n = static_cast<uint32_t>(e.name.size());
    // The size byte counts from the method to the data CRC: 22 bytes and the name, without itself
    // and the checksum byte.
    b.u8(22 + n).u8(0).text(method).u32(e.packed).u32(e.original).u16(e.time).u16(e.date);
    b.u8(0x20).u8(0).u8(n).text(e.name).u16(0);
    return b.add(data_of(e));
}

Bytes lzh1_entry(const EntrySpec& e, const std::vector<std::pair<uint8_t, std::string>>& extended) {
    // Each size counts its type byte, its data and the size that follows.
    auto size_of = [&](size_t i) {
        return i < extended.size() ? static_cast<uint32_t>(extended[i].second.size() + 3) : 0u;
    };
    Bytes chain;
    for (size_t i = 0; i < extended.size(); ++i) chain.u8(extended[i].first).text(extended[i].second).u16(size_of(i + 1));
    uint32_t n = static_cast<uint32_t>(e.name.size());
    Bytes b;
    // The packed field covers the chain too: a single extended header with three bytes of data has
    // size 6, and its chain adds 6 to the field.
    b.u8(25 + n).u8(0).text("-lh0-").u32(e.packed + static_cast<uint32_t>(chain.size())).u32(e.original);
    b.u16(e.time).u16(e.date).u8(0x20).u8(1).u8(n).text(e.name).u16(0).u8('U').u16(size_of(0));
    return b.add(chain).add(data_of(e));
}

namespace {
Bytes arj_header(uint8_t type, const EntrySpec& e, uint8_t first_size, uint8_t host) {
    Bytes first;
    first.u8(first_size).u8(11).u8(1).u8(host).u8(0).u8(1).u8(type).u8(0);
    first.u16(e.time).u16(e.date).u32(e.packed).u32(e.original).u32(0).u16(0).u16(0x1A4).u16(0);
    // The fields above take 30 bytes, so a first_size of 46 adds 16 zeros and 30 adds none.
    first.fill_to(first_size);
    first.text(e.name).u8(0).u8(0);  // name, then an empty comment
    Bytes b;
    // The size word leaves out the CRC and the zero word that follow the header.
    b.u8(0x60).u8(0xEA).u16(static_cast<uint32_t>(first.size())).add(first).u32(0).u16(0);
    return b;
}
}  // namespace

Bytes arj_main_header() { return arj_header(2, EntrySpec{"archive.arj"}, 30, 0); }
Bytes arj_entry(const EntrySpec& e, uint8_t first_size, uint8_t host, uint8_t type) {
    return arj_header(type, e, first_size, host).add(data_of(e));
}
Bytes arj_end() { return Bytes().u8(0x60).u8(0xEA).u16(0); }

Bytes hyp_entry(const EntrySpec& e, const char* mark) {
    Bytes b;
    b.u8(0x1A).text(mark).u8(0).u32(e.packed).u32(e.original).u16(e.time).u16(e.date).zeros(5);
    b.u8(static_cast<uint32_t>(e.name.size())).text(e.name);
    return b.add(data_of(e));
}

Bytes zoo_header() { return Bytes().text("ZOO 2.10 Archive.").u8(0x1A).fill_to(42); }

Bytes zoo_entry(const EntrySpec& e, bool deleted) {
    Bytes b;
    b.u32(0xFDC4A7DC).u8(1).u8(2).zeros(8).u16(e.date).u16(e.time).u16(0);
    b.u32(e.original).u32(e.packed).u8(0).u8(0).u8(deleted ? 1 : 0).zeros(7);
    b.text(e.name).u8(0);
    // With a zero original size the entry is filled to 56 bytes and carries no data, whatever
    // e.packed says.
    b.fill_to(e.original == 0 ? 56 : 71);
    if (e.original != 0) b.add(data_of(e));
    return b;
}

std::string write_temp_file(const Bytes& bytes, const std::string& name) {
    static TempDir dir;  // removed, with every file in it, when the test ends
    static int serial = 0;
    // The serial number keeps two files of the same name apart.
    std::string path = dir.file(std::to_string(++serial) + "-" + name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}
