/*
 * Reads the listing in one pass, line by line. An unindented line ending in a colon is only held
 * back, and becomes an entry's path once an indented property follows it. The properties gather in
 * one set of fields until the next unindented line, or the end of the text, adds the entry to the
 * listing.
 */
#include "archive/lsar_listing.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "archive/listing_lines.h"

namespace {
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
    // The zone is hours and minutes run together: 330 gives 3 * 3600 + 30 * 60 = 12600 seconds.
    // Zones ahead of UTC are subtracted, so 10:00 +0200 becomes 08:00.
    int64_t offset = (zone / 100) * 3600 + (zone % 100) * 60;
    seconds = static_cast<int64_t>(timegm(&t)) - (sign == '-' ? -offset : offset);
    return true;
}

// "5 bytes", or "45.1 KB (45056 bytes)".
uint64_t byte_count(std::string_view text) {
    // The exact count stands in the brackets; without this step "45.1 KB (45056 bytes)" would give
    // 45.
    size_t open = text.find('(');
    if (open != std::string_view::npos) text.remove_prefix(open + 1);
    return leading_number(text);
}

void take(ListedFields& f, std::string_view key, std::string_view value) {
    bool yes = value == "Yes";
    if (key == "Size") f.size = byte_count(value);
    else if (key == "Compressed size") f.packed = byte_count(value);
    else if (key == "Last modified") f.has_time = zoned_time(std::string(value), f.mtime);
    else if (key == "Is a directory") f.folder = yes;
    else if (key == "Is a link") f.link = yes;
    else if (key == "Is encrypted") f.encrypted = yes;
}

}  // namespace

bool read_lsar_listing(std::string_view output, DirectoryListing& out) {
    out.clear();
    std::string pending;  // a line that may begin an entry
    ListedFields f;
    bool in_entry = false, any = false;
    std::string_view line;
    for (size_t start = 0; next_line(output, start, line);) {
        if (line.substr(0, 2) == "  ") {
            // Its first property makes the line before it an entry's path.
            if (!in_entry && !pending.empty()) {
                f = ListedFields{};
                f.path = pending;
                in_entry = any = true;
            }
            // Only the line directly before a property can be its path, so a held line is dropped
            // here, used or not.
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
        if (in_entry) add_listed(f, out);
        in_entry = false;
        // "path: " (a name may end in blanks of its own: only one is lsar's).
        if (line.size() >= 2 && line.substr(line.size() - 2) == ": ") line.remove_suffix(2);
        else if (!line.empty() && line.back() == ':') line.remove_suffix(1);
        else line = {};
        // Empty when the line had no colon at its end, so properties after it start no entry.
        pending = line;
    }
    // The last entry may have no unindented line after it to add it.
    if (in_entry) add_listed(f, out);
    return any;
}
