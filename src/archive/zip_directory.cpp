// zip, end of the central directory (the last 22 bytes, unless a comment of
// up to 65535 bytes follows):
//   0   4  "PK" 5 6
//   16  4  offset of the first record
//   10  2  number of records, 12: size of the directory (4)
// When the offset, the size or the count is all ones, the zip64 end record
// holds it: the locator stands just before the end record:
//   0   4  "PK" 6 7
//   8   8  offset of the zip64 end record: "PK" 6 6, number of records at
//          32 (8 bytes), offset of the first record at 48 (8 bytes)
// For the sizes of the walk the records are read while their signature
// holds: the counts are not trusted, since some writers let them wrap past
// 65535.  The listing wants the count to agree, the 16-bit one modulo 65536.
// Central directory record:
//   0   4  "PK" 1 2
//   5   1  system of "version made by"
//   8   2  flags: bit 11 means the name is UTF-8
//   12  4  time word, date word
//   20  4  packed size
//   24  4  original size
//   28  2  name length n, 30: extra length e, 32: comment length c
//   42  4  offset of the local header
//   46     name, extra fields, comment
// The Unicode path extra field (id 0x7075): a version byte (1), the CRC-32
// of the stored name, then the name in UTF-8.
#include "archive/zip_directory.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "text/code_page.h"

namespace {
constexpr uint32_t end_signature = 0x06054b50, locator_signature = 0x07064b50, end64_signature = 0x06064b50,
                   record_signature = 0x02014b50;
constexpr uint32_t end_size = 22, locator_size = 20, end64_size = 56, record_size = 46;
constexpr uint32_t longest_comment = 0xFFFF;
constexpr uint16_t zip64_id = 1;

constexpr size_t chunk_size = 64 * 1024;
}  // namespace

// The directory is read through a window of its own, so that the walk's
// window over the local headers stays where it is.
bool ZipDirectory::read_exactly(ArchiveFile& file, uint64_t at, uint8_t* out, uint32_t count) {
    // Offsets come from the file: one near 2^64 must not wrap round.
    if (at > UINT64_MAX - count) return false;
    if (at < chunk_start || at + count > chunk_start + chunk_length) {
        chunk.resize(std::max<size_t>(chunk_size, count));
        chunk_start = at;
        chunk_length = file.read_past_window(at, chunk.data(), chunk.size());
        if (count > chunk_length) return false;
    }
    std::memcpy(out, chunk.data() + (at - chunk_start), count);
    return true;
}

bool read_zip64_sizes(const uint8_t* extra, uint32_t length, ZipSizes& sizes, uint64_t* local_offset) {
    for (uint32_t at = 0; at + 4 <= length;) {
        uint32_t id = le16(extra + at), size = le16(extra + at + 2);
        const uint8_t* data = extra + at + 4;
        uint32_t room = std::min(size, length - at - 4);
        at += 4 + size;
        if (id != zip64_id) continue;
        uint32_t used = 0;
        auto take = [&](uint64_t& value) {
            if (value != zip64_mark || used + 8 > room) return false;
            value = le64(data + used);
            used += 8;
            return true;
        };
        if (take(sizes.original)) sizes.wide = true;
        if (take(sizes.packed)) sizes.wide = true;
        if (local_offset) take(*local_offset);
        return true;
    }
    return false;
}

void ZipDirectory::reset() {
    found = indexed = false;
    cursor = start = cursor_passed = 0;
    chunk_start = chunk_length = 0;
    records.clear();
    records.shrink_to_fit();
}

// The records normally stand in the order of the local headers, which the
// walk visits in turn: a cursor that moves along them finds each one at no
// cost in memory.  Only when a record is out of that order are they all
// read into an index.
bool ZipDirectory::sizes_of(ArchiveFile& file, uint64_t local_offset, ZipSizes& sizes) {
    if (!found) {
        found = true;
        if (!find_directory(file, start)) return false;
        cursor = start;
    }
    // The cursor finds the first record of an offset only while the offsets
    // asked for grow: for one asked for again (an entry decoded once more)
    // it starts again from the first record, or it would find the next one.
    if (!indexed && cursor_passed > local_offset) cursor = start;
    if (!indexed) {
        cursor_passed = local_offset + 1;
        Record r{};
        bool read = false;
        while ((read = read_record(file, cursor, r)) && r.local_offset < local_offset) {
        }
        if (read && r.local_offset == local_offset) {
            sizes = r.sizes;
            return true;
        }
        build_index(file);
    }
    auto it = std::lower_bound(records.begin(), records.end(), local_offset,
                               [](const Record& r, uint64_t offset) { return r.local_offset < offset; });
    if (it == records.end() || it->local_offset != local_offset) return false;
    sizes = it->sizes;
    return true;
}

bool ZipDirectory::find_directory(ArchiveFile& file, uint64_t& start) {
    uint64_t file_size = file.end_position();
    if (file_size < end_size) return false;
    uint64_t tail_start = file_size - std::min<uint64_t>(file_size, end_size + longest_comment);
    std::vector<uint8_t> tail(static_cast<size_t>(file_size - tail_start));
    if (!read_exactly(file, tail_start, tail.data(), static_cast<uint32_t>(tail.size()))) return false;
    for (size_t at = tail.size() - end_size + 1; at-- > 0;) {
        const uint8_t* end = tail.data() + at;
        if (le32(end) != end_signature) continue;
        start = le32(end + 16);
        uint64_t end_at = tail_start + at;
        uint8_t locator[locator_size], end64[end64_size];
        if (start == zip64_mark && end_at >= locator_size &&
            read_exactly(file, end_at - locator_size, locator, locator_size) &&
            le32(locator) == locator_signature && read_exactly(file, le64(locator + 8), end64, end64_size) &&
            le32(end64) == end64_signature) {
            start = le64(end64 + 48);
        }
        return true;
    }
    return false;
}

bool ZipDirectory::read_record(ArchiveFile& file, uint64_t& at, Record& record) {
    uint8_t r[record_size];
    if (!read_exactly(file, at, r, record_size) || le32(r) != record_signature) return false;
    uint32_t n = le16(r + 28), e = le16(r + 30), c = le16(r + 32);
    record = {le32(r + 42), {le32(r + 24), le32(r + 20)}};
    if (e > 0) {
        uint8_t extra[0xFFFF];
        if (read_exactly(file, at + record_size + n, extra, e)) {
            read_zip64_sizes(extra, e, record.sizes, &record.local_offset);
        }
    }
    at += record_size + n + e + c;
    return true;
}

void ZipDirectory::build_index(ArchiveFile& file) {
    indexed = true;
    // Each record takes 46 bytes at least, which bounds the count by the file.
    uint64_t most = file.end_position() / record_size;
    uint64_t at = start;
    Record record{};
    while (records.size() < most && read_record(file, at, record)) records.push_back(record);
    auto by_offset = [](const Record& a, const Record& b) { return a.local_offset < b.local_offset; };
    if (!std::is_sorted(records.begin(), records.end(), by_offset)) {
        std::stable_sort(records.begin(), records.end(), by_offset);
    }
}

const uint8_t* ChunkReader::read_piece(ArchiveFile& file, uint64_t at, size_t count, uint64_t until) {
    size_t want = least_read;
    if (until > at && until - at < want) want = static_cast<size_t>(until - at);
    want = std::max(want, count);
    if (chunk.size() < want) chunk.resize(want);
    start = at;
    length = file.read_past_window(at, chunk.data(), want);
    return count <= length ? chunk.data() : nullptr;
}

namespace {
constexpr uint32_t disk_at = 4, directory_disk_at = 6, comment_length_at = 20, count_at = 10, size_at = 12, offset_at = 16;
constexpr uint32_t end64_disk_at = 16, end64_directory_disk_at = 20, end64_count_at = 32, end64_size_at = 40, end64_start_at = 48;
constexpr uint16_t count_mark = 0xFFFF;
constexpr int record_made_by_at = 5, record_flags_at = 8, record_method_at = 10, record_stamp_at = 12, record_packed_at = 20, record_original_at = 24, record_name_length_at = 28,
              record_extra_length_at = 30, record_comment_length_at = 32, record_attributes_at = 38, record_local_offset_at = 42;

constexpr uint16_t unicode_path_id = 0x7075;

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The name of a Unicode path field that belongs to the stored name: one
// written for another name (the entry renamed since) does not count.
std::string_view unicode_path_of(const uint8_t* extra, uint32_t length, const uint8_t* name, uint32_t name_length) {
    for (uint32_t at = 0; at + 4 <= length;) {
        uint32_t id = le16(extra + at), size = le16(extra + at + 2);
        if (size > length - at - 4) break;
        const uint8_t* data = extra + at + 4;
        if (id == unicode_path_id && size > 5 && data[0] == 1 && le32(data + 1) == crc32(name, name_length)) {
            std::string_view path(reinterpret_cast<const char*>(data + 5), size - 5);
            return valid_utf8(path) && path.find('\0') == std::string_view::npos ? path : std::string_view();
        }
        at += 4 + size;
    }
    return {};
}

// A file that begins with an entry's header is walked when its directory's
// offsets do not fit: it has not lost its first bytes.
bool starts_with_local_header(ArchiveFile& file) {
    uint8_t first[4];
    return file.read_past_window(0, first, 4) == 4 && le32(first) == 0x04034b50u;
}

// The bytes a record takes, from its fixed part.
uint64_t record_length(const uint8_t* r) {
    return uint64_t{record_size} + le16(r + record_name_length_at) + le16(r + record_extra_length_at) +
           le16(r + record_comment_length_at);
}

// The name and what tells how to read it.  `r` holds the fixed part, the
// name and the extra fields.
inline void take_name(const uint8_t* r, CentralEntry& entry) {
    uint32_t n = le16(r + record_name_length_at), e = le16(r + record_extra_length_at);
    entry.name = r + record_size;
    const void* zero = std::memchr(entry.name, 0, n);
    entry.name_length = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - entry.name) : n;
    entry.utf8_name = (le16(r + record_flags_at) & 0x800) != 0;
    entry.made_by = r[record_made_by_at];
    entry.unicode_path = e > 0 ? unicode_path_of(r + record_size + n, e, entry.name, n) : std::string_view();
}

void take_record(const uint8_t* r, uint64_t position, CentralEntry& entry) {
    uint32_t n = le16(r + record_name_length_at), e = le16(r + record_extra_length_at);
    take_name(r, entry);
    entry.position = position;
    entry.sizes = {le32(r + record_original_at), le32(r + record_packed_at)};
    entry.stamp = le32(r + record_stamp_at);
    uint64_t local_offset = le32(r + record_local_offset_at);
    if (e > 0) read_zip64_sizes(r + record_size + n, e, entry.sizes, &local_offset);
    entry.encrypted = zip_encrypted(le16(r + record_flags_at), le16(r + record_method_at));
    entry.made_version = r[record_made_by_at - 1];
    // On Unix the high half of the external attributes is the file's mode.
    entry.link = entry.made_by == 3 && (le32(r + record_attributes_at) >> 16 & 0170000) == 0120000;
}
}  // namespace

void ZipCentralListing::reset() {
    start = limit = count = cursor = left = directory_size = shift = missing = 0;
    marks.clear();
    count_is_16_bit = false;
    other_parts = false;
    sequential.reset();
    single.reset();
}

bool ZipCentralListing::open(ArchiveFile& file) {
    reset();
    if (!find_end(file)) return false;
    if (!reads_whole(file)) {
        // A zip put behind a stub as it was (cat stub a.zip): its directory
        // still ends at the end record, and every offset is short by the
        // stub's length, as unzip corrects.
        uint64_t recorded = start;
        if (directory_size > limit || limit - directory_size == recorded ||
            (limit - directory_size < recorded && starts_with_local_header(file))) {
            reset();
            return false;
        }
        start = limit - directory_size;
        if (!reads_whole(file)) {
            reset();
            return false;
        }
        // Below the recorded offset: the file lost its first bytes, or is
        // only the directory, and the entries' data lie before its start.
        if (start > recorded) {
            shift = start - recorded;
        } else {
            missing = recorded - start;
        }
    }
    cursor = start;
    left = count;
    return true;
}

// The zip64 end record at the offset its locator gives, or, for a zip put
// behind a stub as it was, right before the locator, where it is written.
bool ZipCentralListing::find_end64(ArchiveFile& file, uint64_t recorded, uint64_t locator_at, uint8_t* end64) {
    for (uint64_t at : {recorded, locator_at - std::min<uint64_t>(locator_at, end64_size)}) {
        if (at < locator_at && locator_at - at >= end64_size &&
            file.read_past_window(at, end64, end64_size) == end64_size && le32(end64) == end64_signature) {
            end64_start = at;
            return true;
        }
    }
    return false;
}

// The last end record whose comment stays inside the file.
bool ZipCentralListing::find_end(ArchiveFile& file) {
    uint64_t file_size = file.end_position();
    if (file_size < end_size) return false;
    uint64_t tail_start = file_size - std::min<uint64_t>(file_size, end_size + longest_comment);
    size_t tail_length = static_cast<size_t>(file_size - tail_start);
    const uint8_t* tail = single.bytes_at(file, tail_start, tail_length, file_size);
    if (!tail) return false;
    for (size_t at = tail_length - end_size + 1; at-- > 0;) {
        const uint8_t* end = tail + at;
        if (le32(end) != end_signature || at + end_size + le16(end + comment_length_at) > tail_length) continue;
        uint64_t end_at = tail_start + at;
        start = le32(end + offset_at);
        count = le16(end + count_at);
        directory_size = le32(end + size_at);
        count_is_16_bit = true;
        limit = end_at;
        other_parts = le16(end + disk_at) != 0 || le16(end + directory_disk_at) != 0;
        bool marked = count == count_mark || le32(end + size_at) == zip64_mark || start == zip64_mark;
        uint8_t locator[locator_size], end64[end64_size];
        if (marked && end_at >= locator_size &&
            file.read_past_window(end_at - locator_size, locator, locator_size) == locator_size &&
            le32(locator) == locator_signature) {
            // The zip64 end record stands before its locator.
            uint64_t locator_at = end_at - locator_size;
            if (find_end64(file, le64(locator + 8), locator_at, end64)) {
                start = le64(end64 + end64_start_at);
                count = le64(end64 + end64_count_at);
                directory_size = le64(end64 + end64_size_at);
                count_is_16_bit = false;
                limit = end64_start;
                other_parts = le32(end64 + end64_disk_at) != 0 || le32(end64 + end64_directory_disk_at) != 0;
            }
        }
        return true;
    }
    return false;
}

bool ZipCentralListing::reads_whole(ArchiveFile& file) {
    marks.clear();
    if (start > limit) return false;
    uint64_t records = 0;
    for (uint64_t at = start; at < limit;) {
        if (records % mark_every == 0) marks.push_back(at);
        if (limit - at < record_size) return false;
        const uint8_t* r = sequential.bytes_at(file, at, record_size, limit);
        if (!r || le32(r) != record_signature) break;
        uint64_t length = record_length(r);
        if (length > limit - at) return false;
        at += length;
        ++records;
    }
    if (count_is_16_bit ? (records & 0xFFFF) != count : records != count) return false;
    count = records;
    return true;
}

inline const uint8_t* ZipCentralListing::next_record(ArchiveFile& file) {
    if (left == 0) return nullptr;
    const uint8_t* r = sequential.bytes_at(file, cursor, record_size, limit);
    if (!r || le32(r) != record_signature) return nullptr;
    uint64_t length = record_length(r);
    // The name and the extra fields, with the fixed part, in one piece.
    r = sequential.bytes_at(file, cursor, static_cast<size_t>(length - le16(r + record_comment_length_at)), limit);
    if (!r) return nullptr;
    cursor += length;
    --left;
    return r;
}

bool ZipCentralListing::next(ArchiveFile& file, CentralEntry& entry) {
    uint64_t position = cursor;
    const uint8_t* r = next_record(file);
    if (r) take_record(r, position, entry);
    return r != nullptr;
}

uint64_t ZipCentralListing::guess_names(ArchiveFile& file, uint64_t most, CodePageGuess& guess, uint8_t& first_made_by) {
    uint64_t n = 0;
    CentralEntry entry;
    for (const uint8_t* r; n < most && (r = next_record(file)); ++n) {
        take_name(r, entry);
        if (n == 0) first_made_by = entry.made_by;
        if (!entry.utf8_name && entry.unicode_path.empty())
            guess.add({reinterpret_cast<const char*>(entry.name), entry.name_length});
    }
    return n;
}

bool ZipCentralListing::skip(ArchiveFile& file) {
    if (left == 0) return false;
    const uint8_t* r = sequential.bytes_at(file, cursor, record_size, limit);
    if (!r || le32(r) != record_signature) return false;
    cursor += record_length(r);
    --left;
    return true;
}

bool ZipCentralListing::read_at(ArchiveFile& file, uint64_t position, CentralEntry& entry) {
    if (position < start || position >= limit || limit - position < record_size) return false;
    const uint8_t* r = single.bytes_at(file, position, record_size, limit);
    if (!r || le32(r) != record_signature) return false;
    uint64_t length = record_length(r);
    if (length > limit - position) return false;
    r = single.bytes_at(file, position, static_cast<size_t>(length - le16(r + record_comment_length_at)), limit);
    if (!r) return false;
    take_record(r, position, entry);
    return true;
}

uint64_t zip_directory_break(ArchiveFile& file, uint64_t first_record) {
    ChunkReader reader(1 << 20);
    uint64_t file_size = file.end_position();
    uint64_t at = first_record;
    for (;;) {
        const uint8_t* r = reader.bytes_at(file, at, 4, file_size);
        if (!r) return at;
        uint32_t signature = le32(r);
        if (signature == end64_signature)
            return file_size - at >= end64_size + locator_size + end_size ? zip_whole : at;
        if (signature == end_signature) {
            r = reader.bytes_at(file, at, end_size, file_size);
            return r && end_size + le16(r + comment_length_at) <= file_size - at ? zip_whole : at;
        }
        if (signature != record_signature) return at;
        r = reader.bytes_at(file, at, record_size, file_size);
        if (!r || record_length(r) > file_size - at) return at;
        at += record_length(r);
    }
}
