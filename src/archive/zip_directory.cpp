// zip, end of the central directory (the last 22 bytes, unless a comment of
// up to 65535 bytes follows):
//   0   4  "PK" 5 6
//   16  4  offset of the first record
// When that is all ones, the zip64 locator stands just before it:
//   0   4  "PK" 6 7
//   8   8  offset of the zip64 end record: "PK" 6 6, offset of the first
//          record at 48 (8 bytes)
// The records are read while their signature holds: the counts are not
// trusted, since some writers let them wrap past 65535.
// Central directory record:
//   0   4  "PK" 1 2
//   20  4  packed size
//   24  4  original size
//   28  2  name length n, 30: extra length e, 32: comment length c
//   42  4  offset of the local header
//   46     name, extra fields, comment
#include "archive/zip_directory.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/header.h"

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
            if (value != zip64_mark || used + 8 > room) return;
            value = le64(data + used);
            used += 8;
        };
        take(sizes.original);
        take(sizes.packed);
        if (local_offset) take(*local_offset);
        return true;
    }
    return false;
}

void ZipDirectory::reset() {
    found = indexed = false;
    cursor = start = 0;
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
    if (!indexed) {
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
