#include "browser/entry_list.h"

#include <algorithm>
#include <cstring>

void EntryList::clear() {
    chunks.clear();
    count = 0;
}

// Positions stay far below 2^56 (see slot_of): an archive's offsets are
// 64-bit at most in zip64, and no file system holds a file of 64 PiB.
void EntryList::new_chunk() { chunks.push_back(std::make_unique_for_overwrite<uint64_t[]>(per_chunk)); }

void EntryList::append(const uint64_t* slots, size_t n) {
    while (n > 0) {
        if (count % per_chunk == 0) new_chunk();
        size_t at = count % per_chunk, part = std::min(n, per_chunk - at);
        std::memcpy(chunks.back().get() + at, slots, part * sizeof *slots);
        count += part;
        slots += part;
        n -= part;
    }
}
