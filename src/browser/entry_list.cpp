#include "browser/entry_list.h"

void EntryList::clear() {
    chunks.clear();
    count = 0;
}

// Positions stay far below 2^56: an archive's offsets are 64-bit at most in
// zip64, and no file system holds a file of 64 PiB.
void EntryList::add(uint64_t position, uint8_t first_byte) {
    if (count % per_chunk == 0) chunks.push_back(std::make_unique_for_overwrite<uint64_t[]>(per_chunk));
    chunks.back()[count % per_chunk] = (position & position_mask) | (uint64_t{first_byte} << 56);
    ++count;
}
