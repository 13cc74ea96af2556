#include "archive/lsar_listing.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {
struct Fields {
    std::string path;
    uint64_t size = 0, packed = 0;
    bool has_time = false;
    int64_t mtime = 0;
    bool folder = false, link = false, encrypted = false;
};

// "2011-06-12 09:53:33 +0000", in the zone it names.
bool zoned_time(const std::string& text, int64_t& seconds) {
    std::tm t{};
    char sign = '+';
    int zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%4d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &sign, &zone) != 8)
        return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    int64_t offset = (zone / 100) * 3600 + (zone % 100) * 60;
    seconds = static_cast<int64_t>(timegm(&t)) - (sign == '-' ? -offset : offset);
    return true;
}

// "5 bytes", or "45.1 KB (45056 bytes)".
uint64_t byte_count(std::string_view text) {
    size_t open = text.find('(');
    if (open != std::string_view::npos) text.remove_prefix(open + 1);
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > UINT64_MAX / 10 - 1) break;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

void take(Fields& f, std::string_view key, std::string_view value) {
    bool yes = value == "Yes";
    if (key == "Size") f.size = byte_count(value);
    else if (key == "Compressed size") f.packed = byte_count(value);
    else if (key == "Last modified") f.has_time = zoned_time(std::string(value), f.mtime);
    else if (key == "Is a directory") f.folder = yes;
    else if (key == "Is a link") f.link = yes;
    else if (key == "Is encrypted") f.encrypted = yes;
}

void add(const Fields& f, DirectoryListing& out) {
    bool folder = f.folder || f.path.back() == '/';
    DirectoryEntry& e = out.add(f.path, folder);
    e.original = f.size;
    e.packed = f.packed;
    e.has_time = f.has_time;
    e.mtime = f.mtime;
    e.link = f.link;
    e.encrypted = f.encrypted;
}
}  // namespace

bool read_lsar_listing(std::string_view output, DirectoryListing& out) {
    out.clear();
    std::string pending;  // a line that may begin an entry
    Fields f;
    bool in_entry = false, any = false;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 2) == "  ") {
            // Its first property makes the line before it an entry's path.
            if (!in_entry && !pending.empty()) {
                f = Fields{};
                f.path = pending;
                in_entry = any = true;
            }
            pending.clear();
            size_t colon = line.find(':');
            if (!in_entry || colon == std::string_view::npos) continue;
            std::string_view key = line.substr(2, colon - 2);
            std::string_view value = line.substr(colon + 1);
            size_t first = value.find_first_not_of(' ');
            value = first == std::string_view::npos ? std::string_view() : value.substr(first);
            take(f, key, value);
            continue;
        }
        if (in_entry) add(f, out);
        in_entry = false;
        // "path: " (a name may end in blanks of its own: only one is lsar's).
        if (line.size() >= 2 && line.substr(line.size() - 2) == ": ") line.remove_suffix(2);
        else if (!line.empty() && line.back() == ':') line.remove_suffix(1);
        else line = {};
        pending = line;
    }
    if (in_entry) add(f, out);
    return any;
}
