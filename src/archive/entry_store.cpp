/*
 * Packs entries one after another into byte chunks and unpacks them by position. add() writes to
 * the last chunk alone and returns the chunk's index and the offset in it as one number, which
 * read() splits again. A chunk's bytes are not moved or resized, so names from read() point into
 * them until clear().
 */
#include "archive/entry_store.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t flag_packed = 1, flag_utf8 = 2, flag_folder = 4, flag_symlink = 8, flag_cut = 16;
constexpr int offset_bits = 32;
constexpr size_t longest_varint = 10;

// Low 7 bits first, the high bit set on all but the last byte: 300 becomes 0xAC 0x02.
uint8_t* put_varint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

// False when the bytes run out, or ten pass without a last one; `p` has moved by then.
bool get_varint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    v = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        uint8_t b = *p++;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}
}  // namespace

uint64_t EntryStore::add(const StoredEntry& e) {
    // The most a record can take, reserved beforehand since put_varint() checks no bound.
    size_t need = 1 + 4 * longest_varint + e.name.size();
    if (chunks.empty() || chunks.back().capacity - chunks.back().size < need) {
        Chunk c;
        // A name too long for a usual chunk gets one of its own size.
        c.capacity = std::max(chunk_size, need);
        c.bytes = std::make_unique<uint8_t[]>(c.capacity);
        chunks.push_back(std::move(c));
    }
    Chunk& c = chunks.back();
    uint8_t* start = c.bytes.get() + c.size;
    uint8_t* p = start;
    *p++ = static_cast<uint8_t>((e.packed_known ? flag_packed : 0) | (e.utf8 ? flag_utf8 : 0) |
                                (e.folder ? flag_folder : 0) | (e.symlink ? flag_symlink : 0) |
                                (e.cut ? flag_cut : 0));
    p = put_varint(p, e.original);
    if (e.packed_known) p = put_varint(p, e.packed);
    // The sign goes to the lowest bit, so small times of either sign stay short: -1 becomes 1, 1
    // becomes 2.
    uint64_t zigzag = (static_cast<uint64_t>(e.mtime) << 1) ^ static_cast<uint64_t>(e.mtime >> 63);
    p = put_varint(p, zigzag);
    p = put_varint(p, e.name.size());
    if (!e.name.empty()) std::memcpy(p, e.name.data(), e.name.size());
    p += e.name.size();
    // Taken before the size grows, so it marks the record's start: chunk 2, offset 5 gives
    // 0x200000005.
    uint64_t position = (static_cast<uint64_t>(chunks.size() - 1) << offset_bits) | c.size;
    c.size += static_cast<size_t>(p - start);
    used += static_cast<size_t>(p - start);
    return position;
}

bool EntryStore::read(uint64_t position, StoredEntry& e) const {
    size_t index = static_cast<size_t>(position >> offset_bits);
    size_t offset = static_cast<size_t>(position & ((uint64_t{1} << offset_bits) - 1));
    if (index >= chunks.size() || offset >= chunks[index].size) return false;
    const uint8_t* p = chunks[index].bytes.get() + offset;
    const uint8_t* end = chunks[index].bytes.get() + chunks[index].size;
    uint8_t flags = *p++;
    uint64_t zigzag = 0, length = 0;
    e.packed_known = flags & flag_packed;
    e.utf8 = flags & flag_utf8;
    e.folder = flags & flag_folder;
    e.symlink = flags & flag_symlink;
    e.cut = flags & flag_cut;
    e.packed = 0;
    if (!get_varint(p, end, e.original) || (e.packed_known && !get_varint(p, end, e.packed)) ||
        !get_varint(p, end, zigzag) || !get_varint(p, end, length) || length > static_cast<uint64_t>(end - p))
        return false;
    e.mtime = static_cast<int64_t>(zigzag >> 1) ^ -static_cast<int64_t>(zigzag & 1);
    e.name = std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    return true;
}

void EntryStore::clear() {
    chunks.clear();
    used = 0;
}
