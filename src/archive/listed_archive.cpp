/*
 * Keeps a directory as fixed-size entries beside one string that holds their names end to end,
 * each entry finding its own by offset and length. Reading empties the listing, hands it to the
 * kind's reader to fill, and works out the block ratios last, since they need the sizes of every
 * entry.
 */
#include "archive/listed_archive.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "archive/kinds.h"
#include "archive/ratio.h"

void DirectoryListing::clear() {
    entries.clear();
    names.clear();
    damaged_at = not_damaged;
    headers_encrypted = false;
}

void DirectoryListing::read(int32_t kind, ArchiveFile& file, uint64_t start) {
    clear();
    if (kind == kind_7z) read_7z(file, start, *this);
    if (kind == kind_cab) read_cab(file, start, *this);
    if (kind == kind_iso) read_iso(file, *this);
    take_block_ratios();
}

void DirectoryListing::take_block_ratios() {
    // One more than the largest block number; entries with no_block are skipped, so the addition
    // cannot wrap to 0.
    uint32_t blocks = 0;
    for (const DirectoryEntry& e : entries)
        if (e.block != DirectoryEntry::no_block) blocks = std::max(blocks, e.block + 1);
    if (blocks == 0) return;
    // The numbers come from the input (an archiver's listing among them): a
    // table as long as the largest is kept only where the entries could
    // fill it, else the sums go by the blocks met.
    if (blocks <= entries.size()) {
        std::vector<uint64_t> original(blocks, 0), packed(blocks, 0);
        for (const DirectoryEntry& e : entries)
            if (e.block != DirectoryEntry::no_block) {
                original[e.block] += e.original;
                packed[e.block] += e.packed;
            }
        for (DirectoryEntry& e : entries)
            if (e.block != DirectoryEntry::no_block) e.block_ratio = wide_entry_ratio(original[e.block], packed[e.block]);
        return;
    }
    std::unordered_map<uint32_t, std::pair<uint64_t, uint64_t>> sums;
    for (const DirectoryEntry& e : entries)
        if (e.block != DirectoryEntry::no_block) {
            sums[e.block].first += e.original;
            sums[e.block].second += e.packed;
        }
    for (DirectoryEntry& e : entries)
        if (e.block != DirectoryEntry::no_block) {
            const auto& [original, packed] = sums[e.block];
            e.block_ratio = wide_entry_ratio(original, packed);
        }
}

// The reference returned holds only until the next add, which may move the entries.
DirectoryEntry& DirectoryListing::add(std::string_view name, bool folder) {
    DirectoryEntry e;
    e.name_at = static_cast<uint32_t>(names.size());
    names.append(name);
    if (folder && (name.empty() || name.back() != '/')) names += '/';
    // Measured after the slash is added, so a folder's length counts it.
    e.name_length = static_cast<uint32_t>(names.size() - e.name_at);
    e.folder = folder;
    entries.push_back(e);
    return entries.back();
}

int64_t filetime_to_unix(uint64_t filetime) {
    // Whole seconds first, then the signed shift from 1601 to 1970: 116444736000000000 gives 0,
    // and earlier times come out negative.
    return static_cast<int64_t>(filetime / 10000000) - 11644473600LL;
}
