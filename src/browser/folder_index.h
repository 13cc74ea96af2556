// The folders of an archive, made from its names: `a/b/c.txt` lies in folder
// `a/b`, which lies in `a`, whether or not the archive stores entries for
// them; a stored entry whose name ends in a slash is its folder.  Per entry
// only its folder is kept: as runs of entries in one folder, as archivers
// mostly write them (8 bytes a run), or 4 bytes an entry where the runs are
// short; per folder its place, its name and the totals of the entries it
// stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/code_page.h"

struct FolderTotals {
    uint64_t count = 0;
    uint64_t original = 0;
    uint64_t packed = 0;
    uint64_t ratio_sum = 0;  // of the entries' ratios, for the average
    uint32_t stored = 0;     // entries that are the folder itself (in own totals only)

    uint32_t average_ratio() const { return count == 0 ? 0 : static_cast<uint32_t>(ratio_sum / count); }
};

class FolderIndex {
public:
    static constexpr uint32_t top = 0;  // the archive itself

    FolderIndex() { clear(); }
    explicit FolderIndex(std::function<void(FolderIndex&, size_t)> source) : source(std::move(source)) { clear(); }
    void clear();
    // Files the next entry, in archive order, under its folder.
    // `page` tells which backslashes separate folders.
    void add(std::string_view name, CodePage page, uint64_t original, uint64_t packed, uint32_t ratio);

    // The list's entries are filed only when the index is first looked at
    // (a flat list never is): `expect` says how many there are, and
    // `source` adds those not yet filed, up to the number it is given.
    using Source = std::function<void(FolderIndex& index, size_t to)>;
    void set_source(Source s) { source = std::move(s); }
    void expect(size_t entries) { expected = entries; }
    size_t filed() const { return count; }

    size_t entries() const { return sync(), count; }
    size_t folders() const { return sync(), parents.size(); }
    // The folder an entry is listed in; for a stored folder entry, that folder.
    uint32_t folder_of(size_t entry) const { return sync(), slot(entry) & ~folder_entry_bit; }
    bool is_folder_entry(size_t entry) const { return sync(), (slot(entry) & folder_entry_bit) != 0; }
    uint32_t parent(uint32_t folder) const { return sync(), parents[folder]; }
    std::string_view name(uint32_t folder) const;
    // "a/b" for folder b in a; empty for the top.
    std::string path(uint32_t folder) const;
    // The folder of that path (as path() gives it), or the nearest one above
    // it that there is.
    uint32_t find(std::string_view path) const;
    // For each folder, whether it is `outer` or inside it: one pass over the folders.
    std::vector<bool> inside_flags(uint32_t outer) const;
    // The entries a folder holds itself (its own stored entry among them).
    const FolderTotals& own_totals(uint32_t folder) const { return sync(), own[folder]; }
    // Those of every entry it stands for: its own and those of all folders inside.
    const FolderTotals& totals(uint32_t folder) const;
    // How many entries lie below the folder: those it stands for but its own stored entry.
    uint64_t below(uint32_t folder) const { return totals(folder).count - own_totals(folder).stored; }

    // Where a name's last part begins (after its last separator, trailing
    // separators of a folder's name not counted), and where that part ends.
    static void last_part(std::string_view name, size_t& begin, size_t& end, CodePage page = CodePage::Cp437);

private:
    void sync() const {
        if (count < expected && !filling) const_cast<FolderIndex*>(this)->file_expected();
    }
    void file_expected();
    Source source;
    size_t expected = 0;
    bool filling = false;

    static constexpr uint32_t folder_entry_bit = uint32_t{1} << 31;
    static constexpr size_t per_chunk = 1 << 16;
    uint32_t slot(size_t i) const { return runs_only ? run_slot(i) : chunks[i / per_chunk][i % per_chunk]; }
    uint32_t run_slot(size_t i) const;
    void push_slot(uint32_t value);
    uint32_t folder_for(std::string_view raw_path, CodePage page);

    // Entries from `first` on, up to the next run's first, have that slot.
    struct Run {
        uint32_t first, slot;
    };
    std::vector<Run> runs;
    bool runs_only = true;  // else the slots are in chunks, one an entry
    mutable size_t last_run = 0;  // entries are mostly looked at in order
    std::vector<std::unique_ptr<uint32_t[]>> chunks;
    size_t count = 0;
    std::vector<uint32_t> parents;
    std::vector<uint32_t> name_at;  // into names: each name ends with a zero byte
    std::string names;
    std::vector<FolderTotals> own;
    mutable std::vector<FolderTotals> whole;
    mutable bool whole_valid = false;
    std::unordered_map<std::string, uint32_t> by_parent_and_name;
    // Neighbouring entries mostly lie in one folder: the last one looked up.
    std::string last_raw;
    uint32_t last_folder = top;
};
