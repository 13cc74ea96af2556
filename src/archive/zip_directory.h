// A zip's central directory: the listing of its entries, and the sizes it
// keeps for the entries whose local header does not hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ArchiveFile;
class CodePageGuess;

constexpr uint32_t zip64_mark = 0xFFFFFFFFu;

struct ZipSizes {
    uint64_t original = 0;
    uint64_t packed = 0;
    bool wide = false;  // one of them came from a zip64 field
};

// The flags and the method of a local header or central record say that
// the entry's data are encrypted: flag bit 0 (traditional or AES), bit 6
// (strong encryption), or method 99 (AES, whose 0x9901 extra field a writer
// may pair with a clear bit 0).
inline bool zip_encrypted(uint32_t flags, uint32_t method) { return (flags & 0x41) != 0 || method == 99; }

// Takes from the zip64 extra field (id 1) among `extra`'s fields each value
// that is 0xFFFFFFFF: original, packed, then (when asked) the local header
// offset; a size taken so marks the sizes wide.  False when there is no such
// field.
bool read_zip64_sizes(const uint8_t* extra, uint32_t length, ZipSizes& sizes, uint64_t* local_offset);

class ZipDirectory {
public:
    void reset();
    // Fills `sizes` from the record of the entry whose local header is at
    // `local_offset`; leaves them alone when there is none.
    bool sizes_of(ArchiveFile& file, uint64_t local_offset, ZipSizes& sizes);

private:
    struct Record {
        uint64_t local_offset;
        ZipSizes sizes;
    };
    bool find_directory(ArchiveFile& file, uint64_t& start);
    bool read_record(ArchiveFile& file, uint64_t& at, Record& record);
    bool read_exactly(ArchiveFile& file, uint64_t at, uint8_t* out, uint32_t count);
    void build_index(ArchiveFile& file);

    bool found = false;    // the end record has been looked for
    uint64_t start = 0;    // of the first record
    uint64_t cursor = 0;   // of the next record in order
    uint64_t cursor_passed = 0;  // the offsets asked for so far are below this
    bool indexed = false;  // the records are in `records`, by local offset
    std::vector<Record> records;
    std::vector<uint8_t> chunk;  // bytes of the directory from chunk_start
    uint64_t chunk_start = 0;
    size_t chunk_length = 0;
};

// One record of the central directory, as the listing takes it.
struct CentralEntry {
    uint64_t position = 0;          // of the record in the file
    const uint8_t* name = nullptr;  // valid until the next read
    uint32_t name_length = 0;       // up to the first zero byte
    ZipSizes sizes;
    uint32_t stamp = 0;  // time word, date word
    bool utf8_name = false;  // flag bit 11: the name is UTF-8
    bool encrypted = false;  // see zip_encrypted
    bool link = false;       // made on Unix with the mode of a symbolic link
    uint8_t made_by = 0;     // the system of "version made by": 0 MS-DOS, 3 Unix, 11 NTFS, 14 VFAT
    uint8_t made_version = 0;  // and its version, 20 for 2.0
    // The UTF-8 name of an extra field 0x7075 whose CRC is the stored name's;
    // empty when there is none.  Valid until the next read.
    std::string_view unicode_path;
};

// Bytes of the file read in large pieces, apart from the walk's window.
class ChunkReader {
public:
    explicit ChunkReader(size_t least_read) : least_read(least_read) {}
    void reset() { start = length = 0; }
    // The `count` bytes at `at`, or null when the file ends before them.
    // A new piece is read no further than `until` when that is far enough.
    // The common case, bytes already read, without a call: a walk asks for
    // every record.
    const uint8_t* bytes_at(ArchiveFile& file, uint64_t at, size_t count, uint64_t until) {
        if (at >= start && count <= length && at - start <= length - count) return chunk.data() + (at - start);
        return read_piece(file, at, count, until);
    }

private:
    const uint8_t* read_piece(ArchiveFile& file, uint64_t at, size_t count, uint64_t until);
    size_t least_read;
    std::vector<uint8_t> chunk;
    uint64_t start = 0;
    size_t length = 0;
};

// The entries in the order of the central directory, used only when it
// reads whole: the end record (or the zip64 one) leads to it, every record
// has its signature and lies in the file before the end records, and there
// are as many as the end record says.  The records are read in order in
// large sequential pieces; nothing is kept per entry.
class ZipCentralListing {
public:
    // Looks for the directory and checks it whole; false when it does not
    // read so, and the local headers must be walked instead.
    bool open(ArchiveFile& file);
    void reset();
    // The next record in order; false after the last.
    bool next(ArchiveFile& file, CentralEntry& entry);
    // Goes past up to `most` records in order, giving `guess` each one's
    // name unless it is marked UTF-8 (flag bit 11 or a Unicode path field),
    // nothing else decoded; gives how many, and in `first_made_by` the
    // system that made the first.
    uint64_t guess_names(ArchiveFile& file, uint64_t most, CodePageGuess& guess, uint8_t& first_made_by);
    // The record at `position`, without moving the order on; false when
    // there is none.
    bool read_at(ArchiveFile& file, uint64_t position, CentralEntry& entry);
    // Goes past the next record in order, reading only its lengths; false
    // after the last.
    bool skip(ArchiveFile& file);
    // Where the order stands: the next record's offset and the records left.
    uint64_t place() const { return cursor; }
    // The offsets of every `mark_every`-th record from the first, found as
    // the directory was checked whole.
    static constexpr uint64_t mark_every = 4096;
    const std::vector<uint64_t>& record_marks() const { return marks; }
    uint64_t records() const { return count; }
    uint64_t records_left() const { return left; }
    // Goes on from the record at `at` (a place given before), `records` of them left.
    void go_to(uint64_t at, uint64_t records) {
        cursor = at;
        left = records;
    }
    // The bytes before the zip when it was put behind a stub without its
    // offsets adjusted (its records then lie that much past where the end
    // record says), else 0.
    uint64_t prefix_length() const { return shift; }
    // The bytes the directory counts before itself that the file does not
    // hold: the file lost its first bytes, or is the directory alone.
    uint64_t missing_bytes() const { return missing; }
    // The end record names another part of a split archive, which holds
    // the entries' data.
    bool names_other_parts() const { return other_parts; }

private:
    // The next record's fixed part, name and extra fields, the order moved
    // past it; null after the last.
    const uint8_t* next_record(ArchiveFile& file);
    bool find_end(ArchiveFile& file);
    bool find_end64(ArchiveFile& file, uint64_t recorded, uint64_t locator_at, uint8_t* end64);
    bool reads_whole(ArchiveFile& file);

    uint64_t start = 0;  // of the first record
    uint64_t limit = 0;  // the records end at or before this offset
    uint64_t count = 0;  // records, as the end record says
    uint64_t directory_size = 0;  // as the end record says
    uint64_t shift = 0;
    uint64_t missing = 0;
    bool other_parts = false;
    uint64_t end64_start = 0;
    bool count_is_16_bit = false;
    uint64_t cursor = 0;
    uint64_t left = 0;  // records not yet listed
    std::vector<uint64_t> marks;
    // Large enough that the reads cost nothing beside the copying, small
    // enough to leave the memory of a list of millions to the list.
    ChunkReader sequential{256 * 1024};
    // Records read again mostly come in archive order (a sort, Find): a
    // piece of 64 KiB serves hundreds of them.
    ChunkReader single{64 * 1024};
};

// Follows the central directory's records from the first, at `first_record`,
// to the end record after them: zip_whole when it is there whole, else the
// offset where the records break off (the file cut inside its directory).
constexpr uint64_t zip_whole = UINT64_MAX;
uint64_t zip_directory_break(ArchiveFile& file, uint64_t first_record);
