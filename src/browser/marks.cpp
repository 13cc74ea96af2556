/*
 * Keeps one bit an entry beside per-folder sums of the marked entries, and each change updates
 * both so that they agree. A single mark adjusts its folder's sums by the sizes passed in; marking
 * or inverting whole folders works from the sums of FolderIndex and then recounts. The vectors
 * start empty and grow at the first change, so the reading methods accept them shorter than the
 * index.
 */
#include "browser/marks.h"

#include <bit>

void Marks::clear() {
    bits.clear();
    own_marked.clear();
    marked_count = 0;
}

void Marks::grow(size_t entries) {
    // Rounds up to whole words: 65 entries need (65 + 63) / 64 = 2. New words are zero, so added
    // entries start unmarked.
    if (bits.size() * 64 < entries) bits.resize((entries + 63) / 64, 0);
    if (own_marked.size() < folders.folders()) own_marked.resize(folders.folders());
}

const FolderTotals& Marks::own(uint32_t folder) const {
    static const FolderTotals none;
    return folder < own_marked.size() ? own_marked[folder] : none;
}

void Marks::set(size_t entry, bool on, uint64_t original, uint64_t packed, uint32_t ratio) {
    // An entry already in the wanted state stops here; otherwise the flip below would reverse it
    // and its sizes would count twice.
    if (entry >= folders.entries() || marked(entry) == on) return;
    grow(folders.entries());
    bits[entry / 64] ^= uint64_t{1} << (entry % 64);
    FolderTotals& t = own_marked[folders.folder_of(entry)];
    marked_count += on ? 1 : -1;
    if (on) {
        ++t.count;
        t.original += original;
        t.packed += packed;
        t.ratio_sum += ratio;
    } else {
        --t.count;
        // These must be the sizes added when the entry was marked, or the folder's sums drift from
        // its bits.
        t.original -= original;
        t.packed -= packed;
        t.ratio_sum -= ratio;
    }
}

void Marks::set_folder(uint32_t folder, bool on) {
    std::vector<bool> chosen(folders.folders(), false);
    chosen[folder] = true;
    set_folders(std::move(chosen), on);
}

void Marks::set_folders(std::vector<bool> inside, bool on) {
    grow(folders.entries());
    // A folder inside a chosen one is chosen too; a parent has the smaller number.
    inside.resize(folders.folders(), false);
    // One ascending pass reaches any depth: with 3 inside 2 inside 1, choosing 1 sets 2, then 3.
    for (size_t f = 1; f < inside.size(); ++f)
        if (inside[folders.parent(static_cast<uint32_t>(f))]) inside[f] = true;
    for (size_t e = 0; e < folders.entries(); ++e)
        if (inside[folders.folder_of(e)]) {
            uint64_t bit = uint64_t{1} << (e % 64);
            bits[e / 64] = on ? bits[e / 64] | bit : bits[e / 64] & ~bit;
        }
    // Replaces the sums rather than adding to them, since some of the entries may have been marked
    // before.
    for (size_t f = 0; f < folders.folders(); ++f)
        if (inside[f]) own_marked[f] = on ? folders.own_totals(static_cast<uint32_t>(f)) : FolderTotals{};
    count_marked();
}

void Marks::count_marked() {
    marked_count = 0;
    for (const FolderTotals& t : own_marked) marked_count += t.count;
}

void Marks::invert(uint32_t folder) {
    size_t n = folders.entries();
    grow(n);
    std::vector<bool> inside = folders.inside_flags(folder);
    if (folder == FolderIndex::top) {
        // The whole list a word at a time, no bit past the last entry.
        for (uint64_t& word : bits) word = ~word;
        // With n = 70 the second word keeps its low 6 bits, mask 63. A multiple of 64 has no
        // partly used word to trim.
        if (n % 64 != 0) bits[n / 64] &= (uint64_t{1} << (n % 64)) - 1;
        for (size_t w = (n + 63) / 64; w < bits.size(); ++w) bits[w] = 0;
    } else {
        for (size_t e = 0; e < n; ++e)
            if (inside[folders.folder_of(e)]) bits[e / 64] ^= uint64_t{1} << (e % 64);
    }
    for (size_t f = folder; f < folders.folders(); ++f) {
        if (!inside[f]) continue;
        const FolderTotals& all = folders.own_totals(static_cast<uint32_t>(f));
        FolderTotals& t = own_marked[f];
        // What was unmarked is now marked: 3 of 10 entries become 7.
        t = FolderTotals{all.count - t.count, all.original - t.original, all.packed - t.packed,
                         all.ratio_sum - t.ratio_sum};
    }
    count_marked();
}

FolderTotals Marks::totals(uint32_t folder) const {
    FolderTotals sum;
    if (own_marked.empty()) return sum;
    std::vector<bool> inside = folders.inside_flags(folder);
    for (size_t f = folder; f < own_marked.size(); ++f)
        if (inside[f]) {
            sum.count += own_marked[f].count;
            sum.original += own_marked[f].original;
            sum.packed += own_marked[f].packed;
            sum.ratio_sum += own_marked[f].ratio_sum;
        }
    return sum;
}

bool Marks::folder_marked(uint32_t folder) const {
    uint64_t all = folders.totals(folder).count;
    // An empty folder would otherwise compare 0 with 0 and count as marked.
    return all > 0 && totals(folder).count == all;
}

std::vector<int32_t> Marks::entries() const {
    std::vector<int32_t> list;
    size_t n = folders.entries();
    // Clearing the lowest set bit each time gives ascending entries: bit 6 of word 1 is entry 70.
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t word = bits[w]; word != 0; word &= word - 1) {
            size_t e = w * 64 + static_cast<size_t>(std::countr_zero(word));
            if (e < n) list.push_back(static_cast<int32_t>(e));
        }
    return list;
}
