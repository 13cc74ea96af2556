// What counts as an archive behind a stub:
// - zip: the end record leads to a central directory that reads whole, at
//   its recorded offset or, for a zip that was put behind a stub without
//   adjusting its offsets, right before the end record (the listing does
//   that shift);
// - in a program only (first bytes "MZ" or 0x7F "ELF"), searched from its
//   start over the first 1 MiB, or up to the end of the code that the MZ
//   header records (the DOS code, or the sections of a Windows program):
//   lzh  "-lh?-" at offset 2 of a header whose check holds: level 0 and 1
//        keep the byte sum of the header after its first two bytes in byte
//        1; level 2 keeps a CRC-16 of the whole header (its field counted as
//        zero) in the common extended header (type 0)
//   arj  0x60 0xEA, then the main header's size b (1 to 2600), its file
//        type 2 at offset 10 (an entry's header has another) and, after its
//        b bytes, their CRC-32
//   rar  the signature "Rar!" 1A 07 00 (rar 4) or 1A 07 01 00 (rar 5), then
//        a block whose CRC holds
//   7z   the signature 37 7A BC AF 27 1C, then a start header whose CRC-32
//        (of its bytes 12 to 31, at byte 8) holds
//   rar's and 7-Zip's self-extractors are larger than 64 KiB, so these two
//   are looked for over the first 4 MiB, and the first found is taken
// MZ header: 2: bytes in the last 512-byte page (0: all), 4: pages, 0x3C:
// offset of a Windows program's "PE" header.
#include "archive/stub_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "archive/archive_file.h"
#include "archive/crc32.h"
#include "archive/header.h"
#include "archive/kinds.h"
#include "archive/zip_directory.h"

namespace {
constexpr uint32_t arj_longest_main_header = 2600;
constexpr uint32_t lzh_least_header = 22;
constexpr uint8_t arj_main_type = 2;
// A self-extractor's first lzh header holds one name: a larger one is not
// looked at.
constexpr size_t lzh_longest_level_2_header = 4096;
constexpr uint64_t longest_search = 16 << 20;  // a recorded code end further on is not believed
// A Windows program: the offset of its "PE" header at 0x3C; that header is 24
// bytes (6: number of sections, 20: size of the optional header that follows
// it), then the sections' table, 40 bytes each (16: size in the file, 20: offset).
constexpr uint32_t pe_offset_at = 0x3C, pe_header_size = 24, pe_section_size = 40, pe_most_sections = 96;
constexpr uint64_t rar_and_7z_search_length = 4 << 20;
constexpr uint8_t sevenz_signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t sevenz_start_header = 32;

// Byte-at-a-time tables: a crafted file may hold a candidate header at
// every few bytes of the searched range.
template <typename T, T polynomial>
constexpr std::array<T, 256> crc_table() {
    std::array<T, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        T c = static_cast<T>(i);
        for (int k = 0; k < 8; ++k) c = static_cast<T>(c & 1 ? (c >> 1) ^ polynomial : c >> 1);
        table[i] = c;
    }
    return table;
}
constexpr auto crc16_table = crc_table<uint16_t, 0xA001u>();

uint16_t crc16_add(uint16_t crc, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ crc16_table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

bool is_program(const uint8_t* first) {
    return (first[0] == 'M' && first[1] == 'Z') || std::memcmp(first, "\x7f" "ELF", 4) == 0;
}

// The end of the program that an MZ header records (its DOS code, or the
// sections of the Windows program it leads to), or 0.
uint64_t recorded_code_end(ArchiveFile& file, const uint8_t* first) {
    if (first[0] != 'M' || first[1] != 'Z') return 0;
    uint32_t last_page = le16(first + 2), pages = le16(first + 4);
    uint64_t end = pages == 0 ? 0 : uint64_t{pages - 1} * 512 + (last_page == 0 ? 512 : last_page);
    uint8_t pe[pe_header_size];
    uint32_t pe_at = le32(first + pe_offset_at);
    if (file.read_past_window(pe_at, pe, pe_header_size) != pe_header_size || std::memcmp(pe, "PE\0\0", 4) != 0)
        return end;
    uint32_t sections = le16(pe + 6), table_at = pe_at + pe_header_size + le16(pe + 20);
    for (uint32_t i = 0; i < std::min(sections, pe_most_sections); ++i) {
        uint8_t section[pe_section_size];
        if (file.read_past_window(table_at + uint64_t{i} * pe_section_size, section, pe_section_size) != pe_section_size)
            break;
        end = std::max(end, uint64_t{le32(section + 20)} + le32(section + 16));
    }
    return end;
}

// The bytes at `at` of the search buffer `b` (of `n` bytes) make an lzh header.
bool lzh_header_at(const uint8_t* b, size_t n, size_t at) {
    if (n - at < lzh_least_header) return false;
    const uint8_t* h = b + at;
    if (h[2] != '-' || h[3] != 'l' || h[4] != 'h' || h[6] != '-') return false;
    uint8_t level = h[20];
    if (level == 0 || level == 1) {
        size_t size = h[0];
        if (size < lzh_least_header - 2 || n - at < size + 2) return false;
        uint8_t sum = 0;
        for (size_t i = 2; i < size + 2; ++i) sum = static_cast<uint8_t>(sum + h[i]);
        return sum == h[1];
    }
    if (level != 2) return false;
    size_t total = le16(h);
    if (total < 26 || total > lzh_longest_level_2_header || n - at < total) return false;
    // The extended headers, each a size (counting its type byte, its data
    // and the next size), until a size of 0.
    size_t crc_at = 0;
    for (size_t next = 24, size = le16(h + next); size != 0; size = le16(h + next)) {
        size_t ext = next + 2;
        if (size < 3 || ext + size > total) return false;
        if (h[ext] == 0 && size >= 5) crc_at = ext + 1;
        next = ext + size - 2;
    }
    if (crc_at == 0) return false;
    // The CRC counts its own field as zero.
    const uint8_t zeros[2] = {0, 0};
    uint16_t crc = crc16_add(crc16_add(crc16_add(0, h, crc_at), zeros, 2), h + crc_at + 2, total - crc_at - 2);
    return crc == le16(h + crc_at);
}

bool arj_main_header_at(const uint8_t* b, size_t n, size_t at) {
    if (n - at < 8 || b[at] != 0x60 || b[at + 1] != 0xEA) return false;
    uint32_t size = le16(b + at + 2);
    if (size < 8 || size > arj_longest_main_header || n - at < 8 + size || b[at + 10] != arj_main_type) return false;
    return crc32_of(b + at + 4, size) == le32(b + at + 4 + size);
}

// A rar signature at `at`, and the first block after it checks.
bool rar_at(const uint8_t* b, size_t n, size_t at) {
    if (n - at < 20 || std::memcmp(b + at, "Rar!\x1a\x07", 6) != 0) return false;
    const uint8_t* h = b + at + 7;
    if (b[at + 6] == 0) {
        uint32_t size = le16(h + 5);
        return size >= 7 && n - at - 7 >= size && (crc32_of(h + 2, size - 2) & 0xFFFF) == le16(h);
    }
    if (b[at + 6] != 1 || b[at + 7] != 0) return false;
    ++h;
    // The CRC-32 covers the header size (a short number here) and the header.
    size_t size = 0, length = 0;
    for (int shift = 0; length < 3; shift += 7) {
        uint8_t c = h[4 + length++];
        size |= static_cast<size_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) break;
    }
    return size > 0 && n - at - 8 >= 4 + length + size && crc32_of(h + 4, length + size) == le32(h);
}

bool sevenz_at(const uint8_t* b, size_t n, size_t at) {
    return n - at >= sevenz_start_header && std::memcmp(b + at, sevenz_signature, 6) == 0 &&
           crc32_of(b + at + 12, 20) == le32(b + at + 8);
}

// The first place before `end` in `b` (of `n` bytes) from which `check`
// finds an archive, looked for where its first byte is; `end` when none.
template <typename Check>
size_t first_at(const uint8_t* b, size_t n, size_t end, uint8_t first, Check check) {
    for (const uint8_t* p = b; (p = static_cast<const uint8_t*>(std::memchr(p, first, end - (p - b)))); ++p) {
        if (check(b, n, static_cast<size_t>(p - b))) return static_cast<size_t>(p - b);
        if (p + 1 >= b + end) break;
    }
    return end;
}
}  // namespace

StubFind find_behind_stub(ArchiveFile& file, const uint8_t* first) {
    StubFind found;
    found.behind_program = is_program(first);
    if (found.behind_program) {
        uint64_t length = std::min(std::max(program_search_length, recorded_code_end(file, first) + 1), longest_search);
        length = std::min(length, file.end_position());
        // The headers may run past the searched range: their room comes along.
        std::vector<uint8_t> bytes(static_cast<size_t>(length) + 0x10000);
        size_t n = file.read_past_window(0, bytes.data(), bytes.size());
        for (size_t at = 1; at < std::min<size_t>(n, static_cast<size_t>(length)); ++at) {
            if (lzh_header_at(bytes.data(), n, at)) {
                found.kind = kind_lzh;
                found.archive_start = at;
                return found;
            }
            if (arj_main_header_at(bytes.data(), n, at)) {
                found.kind = kind_arj;
                found.archive_start = at;
                return found;
            }
        }
        uint64_t length_for_two = std::min(rar_and_7z_search_length, file.end_position());
        bytes.resize(static_cast<size_t>(length_for_two));
        n = file.read_past_window(0, bytes.data(), bytes.size());
        size_t rar = first_at(bytes.data(), n, n, 'R', rar_at);
        size_t sevenz = first_at(bytes.data(), n, rar, sevenz_signature[0], sevenz_at);
        if (sevenz < rar) {
            found.kind = kind_7z;
            found.archive_start = sevenz;
            return found;
        }
        if (rar < n) {
            found.kind = kind_rar;
            found.archive_start = rar;
            return found;
        }
    }
    ZipCentralListing listing;
    if (listing.open(file)) {
        found.kind = kind_zip;
        found.archive_start = listing.prefix_length();
    }
    return found;
}
