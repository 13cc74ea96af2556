// Number formatting for the report lines, without the printf family: a list
// of hundreds of thousands of entries is formatted in one go.  Sizes and
// totals are 64-bit; `year` counts from 1980 and is below 0 before it.
#pragma once

#include <cstdint>
#include <string>

#include "archive/entry.h"

// The comma-separated form of an entry line, up to its name, is never longer than this.
constexpr int longest_entry_part = 80;
// Writes it at `p` and gives its end.
char* put_comma_entry(char* p, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day, uint32_t month,
                      int32_t year, uint32_t hour, uint32_t minute, bool packed_known = true);
// The same, the last figures kept: neighbouring entries often share their
// sizes and their time, and a listing of millions writes them once each.
class CommaFigures {
public:
    // Writes at `p`, which has room for longest_entry_part bytes.
    char* put(char* p, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day, uint32_t month, int32_t year,
              uint32_t hour, uint32_t minute, bool packed_known);

private:
    struct Fields {
        uint64_t original, packed;
        uint32_t ratio, day, month;
        int32_t year;
        uint32_t hour, minute;
        bool packed_known;
        bool operator==(const Fields&) const = default;
    };
    Fields last{};
    bool kept = false;
    uint8_t length = 0;
    char text[longest_entry_part] = {};
};
// The comma-separated form of an entry line, up to its name.
void append_comma_entry(std::string& out, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day,
                        uint32_t month, int32_t year, uint32_t hour, uint32_t minute, bool packed_known = true);
// The comma-separated totals line.
void append_comma_totals(std::string& out, uint64_t total_original, uint64_t total_packed, uint32_t average,
                         uint32_t count, const char* word);
// The fixed-column screen forms of an entry line (before its name) and of the totals line.
void append_screen_entry(std::string& out, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day,
                         uint32_t month, int32_t year, uint32_t hour, uint32_t minute, bool packed_known = true);
// An entry's screen line: the figures, then its stored name (a '#' two
// columns before it when the data are encrypted); gives where the name begins.
size_t append_entry_line(std::string& out, const Entry& entry);
void append_screen_totals(std::string& out, uint64_t total_original, uint64_t total_packed, uint32_t average,
                          uint32_t count, const char* word, bool packed_known = true);
// Without `packed_known` (a member of a compressed stream has no packed
// size of its own) the packed and ratio fields show "-".
