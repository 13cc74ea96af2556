// Number formatting for the report lines, without the printf family: a list
// of hundreds of thousands of entries is formatted in one go.
#pragma once

#include <cstdint>
#include <string>

// The number right-aligned with blanks in `width` characters (never cut).
void append_number(std::string& out, uint32_t value, int width);
// At least two digits, a leading zero when needed.
void append_two_digits(std::string& out, uint32_t value);
// "dd-mm-yy" then `separator` then "hh:mm".
void append_date_time(std::string& out, uint32_t day, uint32_t month, uint32_t year, uint32_t hour,
                      uint32_t minute, char separator);
// The fixed-column screen forms of an entry line (before its name) and of the totals line.
void append_screen_entry(std::string& out, uint32_t original, uint32_t packed, uint32_t ratio, uint32_t day,
                         uint32_t month, uint32_t year, uint32_t hour, uint32_t minute);
void append_screen_totals(std::string& out, uint32_t total_original, uint32_t total_packed, uint32_t average,
                          uint32_t count, const char* word);
