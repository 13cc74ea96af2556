// The sizes that a zip keeps in its central directory, for the entries whose
// local header does not hold them.  Read once, on the first such entry.
#pragma once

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
    void load(ArchiveFile& file);
    bool find_directory(ArchiveFile& file, uint64_t& start);

    bool loaded = false;
    std::vector<Record> records;  // by local offset
};
