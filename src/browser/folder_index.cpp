#include "browser/folder_index.h"

#include <algorithm>
#include <cstring>

namespace {
// The name with exactly its folder separators written as '/': either slash
// separates (DOS-era archives store backslashes), but in a double-byte code
// page a '\\' that ends a character is part of it.  The name itself when it
// holds no backslash; else `scratch`, of the same length.
std::string_view separators_of(std::string_view name, CodePage page, std::string& scratch) {
    if (name.find('\\') == std::string_view::npos) return name;
    scratch.assign(name);
    backslashes_to_slashes(scratch, 0, page);
    return scratch;
}

// Calls `part` with each part of the path in turn, empty ones left out,
// until it says to stop; `seps` marks the separators with '/'.
template <typename Part>
void for_each_part(std::string_view path, std::string_view seps, Part part) {
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && seps[i] == '/') ++i;
        size_t start = i;
        while (i < path.size() && seps[i] != '/') ++i;
        if (i > start && !part(path.substr(start, i - start))) return;
    }
}

// A folder's key among all: its parent's number, then its name.
std::string child_key(uint32_t parent, std::string_view name) {
    std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
    key.append(name);
    return key;
}
}  // namespace

void FolderIndex::file_expected() {
    filling = true;
    if (source) source(*this, expected);
    // Entries the source no longer gives (the file changed) stand at the top.
    while (count < expected) add("", CodePage::Utf8, 0, 0, 0);
    filling = false;
}

void FolderIndex::clear() {
    expected = 0;
    runs.clear();
    runs_only = true;
    last_run = 0;
    chunks.clear();
    count = 0;
    parents.assign(1, top);
    name_at.assign(1, 0);
    names.assign(1, '\0');
    own.assign(1, FolderTotals{});
    whole.clear();
    whole_valid = false;
    by_parent_and_name.clear();
    last_raw.clear();
    last_folder = top;
}

void FolderIndex::last_part(std::string_view name, size_t& begin, size_t& end, CodePage page) {
    std::string scratch;
    std::string_view seps = separators_of(name, page, scratch);
    end = name.size();
    while (end > 0 && seps[end - 1] == '/') --end;
    const void* slash = end > 0 ? memrchr(seps.data(), '/', end) : nullptr;
    begin = slash ? static_cast<size_t>(static_cast<const char*>(slash) - seps.data()) + 1 : 0;
    // A name of separators only is a file named so, shown whole.
    if (end == 0) end = name.size();
}

namespace {
// Whether any of the bytes is a '/' or a '\\': eight at a time, the last
// eight overlapping the ones before.
bool has_separator(const char* p, size_t n) {
    constexpr uint64_t ones = 0x0101010101010101u, highs = ones * 0x80;
    auto separator_in = [](const char* at) {
        uint64_t x;
        std::memcpy(&x, at, 8);
        uint64_t slash = x ^ (ones * '/'), backslash = x ^ (ones * '\\');
        return (((slash - ones) & ~slash) | ((backslash - ones) & ~backslash)) & highs;
    };
    if (n < 8) {
        for (; n > 0; ++p, --n)
            if (*p == '/' || *p == '\\') return true;
        return false;
    }
    for (; n > 8; p += 8, n -= 8)
        if (separator_in(p)) return true;
    return separator_in(p + n - 8) != 0;
}
}  // namespace

void FolderIndex::add(std::string_view name, CodePage page, uint64_t original, uint64_t packed, uint32_t ratio) {
    // Mostly a file in the folder of the entry before: its folder's path
    // (ending in a slash, or none), then a last part with no separator.
    bool folder_entry = false;
    uint32_t folder;
    size_t n = last_raw.size();
    if (name.size() > n && (n == 0 || last_raw.back() == '/') && std::memcmp(name.data(), last_raw.data(), n) == 0 &&
        !has_separator(name.data() + n, name.size() - n)) {
        folder = last_folder;
    } else {
        size_t begin = 0, end = 0;
        last_part(name, begin, end, page);
        folder_entry = end < name.size() && end > 0;
        // A folder's own entry belongs to the folder; a file to the folder before its last part.
        folder = folder_for(name.substr(0, folder_entry ? end : begin), page);
    }
    push_slot(folder | (folder_entry ? folder_entry_bit : 0));
    FolderTotals& t = own[folder];
    ++t.count;
    t.original += original;
    t.packed += packed;
    t.ratio_sum += ratio;
    if (folder_entry) ++t.stored;
    whole_valid = false;
}

void FolderIndex::push_slot(uint32_t value) {
    if (runs_only && (runs.empty() || runs.back().slot != value)) {
        runs.push_back({static_cast<uint32_t>(count), value});
        // Runs shorter than four entries on average take more room than the slots.
        if (runs.size() > count / 4 + 4096) {
            for (size_t i = 0; i < count; ++i) {
                if (i % per_chunk == 0) chunks.push_back(std::make_unique_for_overwrite<uint32_t[]>(per_chunk));
                chunks.back()[i % per_chunk] = run_slot(i);
            }
            runs = {};
            runs_only = false;
        }
    }
    if (!runs_only) {
        if (count % per_chunk == 0) chunks.push_back(std::make_unique_for_overwrite<uint32_t[]>(per_chunk));
        chunks.back()[count % per_chunk] = value;
    }
    ++count;
}

uint32_t FolderIndex::run_slot(size_t i) const {
    auto holds = [&](size_t r) { return runs[r].first <= i && (r + 1 == runs.size() || i < runs[r + 1].first); };
    if (last_run < runs.size() && holds(last_run)) return runs[last_run].slot;
    if (last_run + 1 < runs.size() && holds(last_run + 1)) return runs[++last_run].slot;
    auto after = std::upper_bound(runs.begin(), runs.end(), i, [](size_t e, const Run& r) { return e < r.first; });
    last_run = static_cast<size_t>(after - runs.begin()) - 1;
    return runs[last_run].slot;
}

uint32_t FolderIndex::folder_for(std::string_view raw, CodePage page) {
    if (raw == last_raw) return last_folder;
    last_raw.assign(raw);
    // Part by part from the top, so that a name of many parts costs no more
    // than its length; a folder's parent therefore always has a smaller number.
    uint32_t folder = top;
    std::string scratch;
    for_each_part(raw, separators_of(raw, page, scratch), [&](std::string_view part) {
        std::string key = child_key(folder, part);
        auto found = by_parent_and_name.find(key);
        if (found != by_parent_and_name.end()) {
            folder = found->second;
            return true;
        }
        auto id = static_cast<uint32_t>(parents.size());
        parents.push_back(folder);
        name_at.push_back(static_cast<uint32_t>(names.size()));
        names.append(part);
        names += '\0';
        own.push_back(FolderTotals{});
        by_parent_and_name.emplace(std::move(key), id);
        folder = id;
        return true;
    });
    last_folder = folder;
    return folder;
}

std::string_view FolderIndex::name(uint32_t folder) const {
    sync();
    return names.c_str() + name_at[folder];
}

std::string FolderIndex::path(uint32_t folder) const {
    sync();
    std::vector<uint32_t> chain;
    for (; folder != top; folder = parents[folder]) chain.push_back(folder);
    std::string path;
    for (auto f = chain.rbegin(); f != chain.rend(); ++f) {
        if (!path.empty()) path += '/';
        path.append(name(*f));
    }
    return path;
}

uint32_t FolderIndex::find(std::string_view path) const {
    sync();
    uint32_t folder = top;
    // The path is path()'s: its parts are joined by '/' alone.
    for_each_part(path, path, [&](std::string_view part) {
        auto found = by_parent_and_name.find(child_key(folder, part));
        if (found == by_parent_and_name.end()) return false;
        folder = found->second;
        return true;
    });
    return folder;
}

std::vector<bool> FolderIndex::inside_flags(uint32_t outer) const {
    sync();
    std::vector<bool> flags(parents.size(), false);
    flags[outer] = true;
    for (size_t f = outer + 1; f < parents.size(); ++f) flags[f] = flags[parents[f]];
    return flags;
}

const FolderTotals& FolderIndex::totals(uint32_t folder) const {
    sync();
    if (!whole_valid) {
        whole = own;
        for (size_t f = whole.size(); f-- > 1;) {
            FolderTotals& up = whole[parents[f]];
            up.count += whole[f].count;
            up.original += whole[f].original;
            up.packed += whole[f].packed;
            up.ratio_sum += whole[f].ratio_sum;
        }
        whole_valid = true;
    }
    return whole[folder];
}
