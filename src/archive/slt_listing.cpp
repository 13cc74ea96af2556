/*
 * Turns the archiver's text output into directory entries, one pass over the lines. Lines up to
 * the row of dashes are passed over; after it each "Key = value" line fills one ListedFields,
 * which is added to the listing when a blank line, the next path or the end of the output closes
 * its block. The block ratios are taken last, once all entries are in.
 */
#include "archive/slt_listing.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "archive/listing_lines.h"

namespace {
// "2026-12-20 22:14:36.0536642", in local time.
bool local_time(std::string_view text, int64_t& seconds) {
    std::tm t{};
    // The first 19 characters end with the seconds, so the fraction is dropped. An empty or
    // shorter value fails the scan and leaves the entry without a time.
    std::string whole(text.substr(0, 19));
    if (std::sscanf(whole.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return false;
    // tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // Below 0, mktime itself finds out whether summer time held at that date.
    t.tm_isdst = -1;
    seconds = static_cast<int64_t>(std::mktime(&t));
    return true;
}

void take(ListedFields& f, std::string_view key, std::string_view value) {
    if (key == "Path") f.path = value;
    else if (key == "Size") f.size = leading_number(value);
    else if (key == "Packed Size") f.packed = leading_number(value);
    else if (key == "Modified") f.has_time = local_time(value, f.mtime);
    else if (key == "Folder") f.folder = value == "+";
    else if (key == "Encrypted") f.encrypted = value == "+";
    else if (key == "Block" && !value.empty()) f.block = static_cast<uint32_t>(leading_number(value));
    else if (key == "Attributes") {
        // "D drwxr-xr-x": the Windows letters, then the Unix mode.
        size_t blank = value.find(' ');
        // Without a blank, `blank` is npos and the whole value is taken as letters.
        std::string_view letters = value.substr(0, blank);
        // Or-ed, so that a "Folder = +" read before is not undone by attributes without a D.
        f.folder = f.folder || letters.find('D') != std::string_view::npos;
        // In "A lrwxrwxrwx" the character after the blank is l, a link; in "D drwxr-xr-x" it is d.
        f.link = blank != std::string_view::npos && value.substr(blank + 1, 1) == "l";
    }
}

}  // namespace

bool read_slt_listing(std::string_view output, DirectoryListing& out) {
    out.clear();
    bool entries = false, any = false;
    ListedFields f;
    std::string_view line;
    for (size_t start = 0; next_line(output, start, line);) {
        // The archive's own block stands before the dashes.
        if (!entries) {
            // An empty line also holds nothing but dashes, so the length is what rules it out.
            entries = line.find_first_not_of('-') == std::string_view::npos && line.size() >= 10;
            continue;
        }
        size_t equals = line.find(" = ");
        if (equals == std::string_view::npos) {
            // A line of "Key =" with nothing after it has no " = ".
            if (line.size() >= 2 && line.substr(line.size() - 2) == " =") equals = line.size() - 2;
            else {
                // A blank line ends an entry's block.
                if (line.empty() && any) {
                    add_listed(f, out);
                    f = ListedFields{};
                    any = false;
                }
                continue;
            }
        }
        std::string_view key = line.substr(0, equals);
        std::string_view value = equals + 3 <= line.size() ? line.substr(equals + 3) : std::string_view();
        // Every block begins with its path.
        if (key == "Path" && any) {
            add_listed(f, out);
            f = ListedFields{};
        }
        take(f, key, value);
        any = true;
    }
    // The output may end without a blank line after the last block.
    if (any) add_listed(f, out);
    out.take_block_ratios();
    // True also when no entry follows the dashes: an empty archive was still listed.
    return entries;
}
