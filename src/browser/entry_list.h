// The browser's list of entries: per entry only what finds it again (where
// its header is) and the first byte of its name, for the first-letter
// search.  The rows on the screen are decoded again when they are drawn.
// The walk adds positions in rising order, so a chunk keeps each as 32 bits
// above the chunk's first: a list of 2,000,000 entries takes 10 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class EntryList {
public:
    void clear();
    void add(uint64_t position, uint8_t first_byte) {
        size_t at = count % per_chunk;
        if (at == 0) new_chunk(position);
        chunks.back().first_bytes[at] = first_byte;
        put(chunks.back(), at, position);
        ++count;
    }
    // Entries made elsewhere (a thread reading a block of entries), added in
    // order as add() would.
    void append(const uint64_t* positions, const uint8_t* first_bytes, size_t n);

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    uint64_t position(size_t i) const {
        const Chunk& c = chunks[i / per_chunk];
        size_t at = i % per_chunk;
        return c.wide ? c.wide[at] : c.base + c.narrow[at];
    }
    uint8_t first_byte(size_t i) const { return chunks[i / per_chunk].first_bytes[i % per_chunk]; }

private:
    // Fixed-size chunks: the list grows without copying what it holds.
    static constexpr size_t per_chunk = 1 << 16;

    // Positions as offsets from `base` in `narrow`; a chunk holding one that
    // does not fit (below the base, or 4 GiB or more above it) keeps them
    // all whole in `wide` instead.
    struct Chunk {
        uint64_t base = 0;
        std::unique_ptr<uint32_t[]> narrow;
        std::unique_ptr<uint64_t[]> wide;
        std::unique_ptr<uint8_t[]> first_bytes;
    };

    static void put(Chunk& c, size_t at, uint64_t position) {
        if (!c.wide && position >= c.base && position - c.base <= UINT32_MAX)
            c.narrow[at] = static_cast<uint32_t>(position - c.base);
        else
            put_wide(c, at, position);
    }
    static void put_wide(Chunk& c, size_t at, uint64_t position);
    void new_chunk(uint64_t base);

    std::vector<Chunk> chunks;
    size_t count = 0;
};
