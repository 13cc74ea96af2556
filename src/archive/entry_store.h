// The entries of an archive read from a stream, kept as the walk read them,
// since a compressed stream cannot be read again at a position.  One record:
//   1        flags: 1 the packed size is kept, 2 the name is UTF-8, 4 a
//            folder, 8 a symlink, 16 cut by the damage
//   varint   original size
//   varint   packed size, when kept
//   varint   mtime, zigzag (times before 1970 are below 0)
//   varint   name length
//   n        name
// so an entry takes about 10 bytes and its name (the browser's list adds 8).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct StoredEntry {
    uint64_t original = 0;
    uint64_t packed = 0;
    bool packed_known = false;
    bool utf8 = false;
    int64_t mtime = 0;
    bool folder = false;
    bool symlink = false;
    bool cut = false;               // its data ends where the archive is damaged
    std::string_view name;          // valid while the store lives
};

class EntryStore {
public:
    // Keeps the entry; gives its position, below 2^56.
    uint64_t add(const StoredEntry& entry);
    // The entry kept at `position`; false for no such position.
    bool read(uint64_t position, StoredEntry& entry) const;
    void clear();
    size_t bytes() const { return used; }

private:
    // Records never cross a chunk, so a name read stays where it is.
    static constexpr size_t chunk_size = 1 << 20;
    struct Chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0, capacity = 0;
    };
    std::vector<Chunk> chunks;
    size_t used = 0;
};
