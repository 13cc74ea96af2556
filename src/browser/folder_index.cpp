#include "browser/folder_index.h"

namespace {
// Either slash separates folders: DOS-era archives store backslashes.
bool separator(char c) { return c == '/' || c == '\\'; }

// The path's parts, empty ones left out, joined by single slashes.
std::string normal_path(std::string_view raw) {
    std::string path;
    size_t i = 0;
    while (i < raw.size()) {
        while (i < raw.size() && separator(raw[i])) ++i;
        size_t start = i;
        while (i < raw.size() && !separator(raw[i])) ++i;
        if (i == start) break;
        if (!path.empty()) path += '/';
        path.append(raw.substr(start, i - start));
    }
    return path;
}
}  // namespace

void FolderIndex::clear() {
    chunks.clear();
    count = 0;
    parents.assign(1, top);
    name_at.assign(1, 0);
    names.assign(1, '\0');
    own.assign(1, FolderTotals{});
    whole.clear();
    whole_valid = false;
    by_path.clear();
    last_raw.clear();
    last_folder = top;
}

void FolderIndex::last_part(std::string_view name, size_t& begin, size_t& end) {
    end = name.size();
    while (end > 0 && separator(name[end - 1])) --end;
    begin = end;
    while (begin > 0 && !separator(name[begin - 1])) --begin;
    // A name of separators only is a file named so, shown whole.
    if (end == 0) end = name.size();
}

void FolderIndex::add(std::string_view name, uint32_t original, uint32_t packed, uint32_t ratio) {
    size_t begin = 0, end = 0;
    last_part(name, begin, end);
    bool folder_entry = end < name.size() && end > 0;
    // A folder's own entry belongs to the folder; a file to the folder before its last part.
    uint32_t folder = folder_for(name.substr(0, folder_entry ? end : begin));
    uint32_t value = folder | (folder_entry ? folder_entry_bit : 0);
    if (count % per_chunk == 0) chunks.push_back(std::make_unique_for_overwrite<uint32_t[]>(per_chunk));
    chunks.back()[count % per_chunk] = value;
    ++count;
    FolderTotals& t = own[folder];
    ++t.count;
    t.original += original;
    t.packed += packed;
    t.ratio_sum += ratio;
    if (folder_entry) ++t.stored;
    whole_valid = false;
}

uint32_t FolderIndex::folder_for(std::string_view raw) {
    if (raw == last_raw) return last_folder;
    last_raw.assign(raw);
    std::string path = normal_path(raw);
    auto found = by_path.find(path);
    last_folder = found != by_path.end() ? found->second : make_folder(path);
    return last_folder;
}

// Makes the folder and those above it that are still missing; a folder's
// parent therefore always has a smaller number.
uint32_t FolderIndex::make_folder(const std::string& path) {
    if (path.empty()) return top;
    auto found = by_path.find(path);
    if (found != by_path.end()) return found->second;
    size_t slash = path.rfind('/');
    uint32_t up = slash == std::string::npos ? top : make_folder(path.substr(0, slash));
    auto id = static_cast<uint32_t>(parents.size());
    parents.push_back(up);
    name_at.push_back(static_cast<uint32_t>(names.size()));
    names.append(path, slash == std::string::npos ? 0 : slash + 1);
    names += '\0';
    own.push_back(FolderTotals{});
    by_path.emplace(path, id);
    return id;
}

std::string_view FolderIndex::name(uint32_t folder) const { return names.c_str() + name_at[folder]; }

std::string FolderIndex::path(uint32_t folder) const {
    std::string path;
    for (; folder != top; folder = parents[folder]) path.insert(0, path.empty() ? std::string(name(folder)) : std::string(name(folder)) + "/");
    return path;
}

uint32_t FolderIndex::find(std::string_view path) const {
    auto found = by_path.find(std::string(path));
    return found == by_path.end() ? top : found->second;
}

bool FolderIndex::inside(uint32_t folder, uint32_t outer) const {
    for (;; folder = parents[folder]) {
        if (folder == outer) return true;
        if (folder == top) return false;
    }
}

std::vector<bool> FolderIndex::inside_flags(uint32_t outer) const {
    std::vector<bool> flags(parents.size(), false);
    flags[outer] = true;
    for (size_t f = outer + 1; f < parents.size(); ++f) flags[f] = flags[parents[f]];
    return flags;
}

const FolderTotals& FolderIndex::totals(uint32_t folder) const {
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
