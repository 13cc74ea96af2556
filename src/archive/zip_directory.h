// The sizes that a zip keeps in its central directory, for the entries whose
// local header does not hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ArchiveFile;

constexpr uint32_t zip64_mark = 0xFFFFFFFFu;

struct ZipSizes {
    uint64_t original = 0;
    uint64_t packed = 0;
};

// Takes from the zip64 extra field (id 1) among `extra`'s fields each value
// that is 0xFFFFFFFF: original, packed, then (when asked) the local header
// offset.  False when there is no such field.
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
    bool indexed = false;  // the records are in `records`, by local offset
    std::vector<Record> records;
    std::vector<uint8_t> chunk;  // bytes of the directory from chunk_start
    uint64_t chunk_start = 0;
    size_t chunk_length = 0;
};
