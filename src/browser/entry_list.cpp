#include "browser/entry_list.h"

#include <algorithm>
#include <cstring>

void EntryList::clear() {
    chunks.clear();
    count = 0;
}

void EntryList::new_chunk(uint64_t base) {
    Chunk c;
    c.base = base;
    c.narrow = std::make_unique_for_overwrite<uint32_t[]>(per_chunk);
    c.first_bytes = std::make_unique_for_overwrite<uint8_t[]>(per_chunk);
    chunks.push_back(std::move(c));
}

// Rare: a zip's central directory out of order, or past 4 GiB in one chunk.
void EntryList::put_wide(Chunk& c, size_t at, uint64_t position) {
    if (!c.wide) {
        c.wide = std::make_unique_for_overwrite<uint64_t[]>(per_chunk);
        for (size_t k = 0; k < at; ++k) c.wide[k] = c.base + c.narrow[k];
        c.narrow.reset();
    }
    c.wide[at] = position;
}

void EntryList::append(const uint64_t* positions, const uint8_t* first_bytes, size_t n) {
    while (n > 0) {
        size_t at = count % per_chunk;
        if (at == 0) new_chunk(*positions);
        size_t part = std::min(n, per_chunk - at);
        Chunk& c = chunks.back();
        std::memcpy(c.first_bytes.get() + at, first_bytes, part);
        // Most blocks fit the chunk's offsets whole: checked and stored in
        // two plain loops the compiler vectorises.
        bool fit = !c.wide;
        for (size_t k = 0; k < part; ++k) fit &= positions[k] >= c.base && positions[k] - c.base <= UINT32_MAX;
        if (fit)
            for (size_t k = 0; k < part; ++k) c.narrow[at + k] = static_cast<uint32_t>(positions[k] - c.base);
        else
            for (size_t k = 0; k < part; ++k) put(c, at + k, positions[k]);
        count += part;
        positions += part;
        first_bytes += part;
        n -= part;
    }
}
