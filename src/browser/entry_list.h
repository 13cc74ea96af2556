// The browser's list of entries: per entry only what finds it again (where
// its header is) and the first byte of its name, for the first-letter
// search.  The rows on the screen are decoded again when they are drawn, so
// a list of 2,000,000 entries takes 16 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class EntryList {
public:
    void clear();
    void add(uint64_t position, uint8_t first_byte) {
        if (count % per_chunk == 0) new_chunk();
        chunks.back()[count % per_chunk] = slot_of(position, first_byte);
        ++count;
    }
    // What add() keeps of an entry, made elsewhere (a thread reading a block
    // of entries), then added in order with append().
    static uint64_t slot_of(uint64_t position, uint8_t first_byte) {
        return (position & position_mask) | (uint64_t{first_byte} << 56);
    }
    void append(const uint64_t* slots, size_t n);

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    uint64_t position(size_t i) const { return slot(i) & position_mask; }
    uint8_t first_byte(size_t i) const { return static_cast<uint8_t>(slot(i) >> 56); }

private:
    static constexpr uint64_t position_mask = (uint64_t{1} << 56) - 1;
    // Fixed-size chunks: the list grows without copying what it holds.
    static constexpr size_t per_chunk = 1 << 16;

    uint64_t slot(size_t i) const { return chunks[i / per_chunk][i % per_chunk]; }
    void new_chunk();

    std::vector<std::unique_ptr<uint64_t[]>> chunks;
    size_t count = 0;
};
