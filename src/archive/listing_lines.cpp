/*
 * Splits listing text into lines, reads numbers from it and turns gathered fields into directory
 * entries.
 */
#include "archive/listing_lines.h"

void add_listed(const ListedFields& f, DirectoryListing& out) {
    if (f.path.empty()) return;
    DirectoryEntry& e = out.add(f.path, f.folder || f.path.back() == '/');
    e.original = f.size;
    e.packed = f.packed;
    e.has_time = f.has_time;
    e.mtime = f.mtime;
    e.link = f.link;
    e.encrypted = f.encrypted;
    e.block = f.block;
}

uint64_t leading_number(std::string_view text) {
    uint64_t n = 0;
    for (char c : text) {
        // Stops before the multiplication could wrap, so an overlong number yields its leading
        // digits.
        if (c < '0' || c > '9' || n > UINT64_MAX / 10 - 1) break;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

bool next_line(std::string_view text, size_t& start, std::string_view& line) {
    if (start >= text.size()) return false;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(start, end - start);
    // May pass the text's end, which the first test allows for; a final newline yields no extra
    // empty line.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}
