/*
 * Turns an entry's sizes, ratio and time stamp into listing text, either comma-separated or in
 * screen columns, each layout with its own totals line. The put functions write at p and return
 * the position after the last character, so that calls chain; they add no ending zero and rely on
 * the caller for room. The append functions chain them in a local buffer and add the result to the
 * string in one call. CommaFigures::put yields the same comma text straight into the caller's
 * buffer and keeps the last one for reuse while the figures repeat.
 */
#include "archive/report_format.h"

#include <cstring>

namespace {
// Each line is put together in a small buffer and appended at once.
constexpr int longest_fixed_part = 96;
// Ties the bound to the local buffers of the append functions: the build stops if it outgrows
// them.
static_assert(longest_entry_part <= longest_fixed_part);

// "00" to "99", two characters each.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The width is a minimum: a longer number moves what follows to the right rather than lose digits,
// and 0 means no padding. With width 7, 12345 is built from the right as 45, 23 and 1, then gets
// two blanks in front.
inline char* put_number(char* p, uint64_t value, int width) {
    if (value < 10) {
        for (int pad = width - 1; pad > 0; --pad) *p++ = ' ';
        *p++ = static_cast<char>('0' + value);
        return p;
    }
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    char* d = digits + sizeof digits;
    while (value >= 100) {
        d -= 2;
        std::memcpy(d, digit_pairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        d -= 2;
        std::memcpy(d, digit_pairs + 2 * value, 2);
    } else {
        *--d = static_cast<char>('0' + value);
    }
    char* end = digits + sizeof digits;
    for (int pad = width - static_cast<int>(end - d); pad > 0; --pad) *p++ = ' ';
    while (d < end) *p++ = *d++;
    return p;
}

// A size in a screen column of `width` cells, `digits` of which may hold
// digits (one fewer where a column on the left needs a blank between): a
// larger size is shown in KiB with a "K", rounded up, so that two sizes
// never run together into one figure.
char* put_size(char* p, uint64_t value, int width, int digits) {
    uint64_t limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    if (value < limit) return put_number(p, value, width);
    // With 8 digits allowed, 100000000 reaches the limit and is shown as 97657K, from 97656 and a
    // remainder. The remainder is tested separately because adding 1023 before the division could
    // overflow.
    p = put_number(p, value / 1024 + (value % 1024 != 0), width - 1);
    *p++ = 'K';
    return p;
}

char* put_two_digits(char* p, uint32_t value) {
    // The table ends at 99, so a larger value is written in full and widens the field.
    if (value >= 100) return put_number(p, value, 0);
    std::memcpy(p, digit_pairs + 2 * value, 2);
    return p + 2;
}


char* put_text(char* p, const char* text) {
    while (*text) *p++ = *text++;
    return p;
}

// A number without padding; the small ones, the common case, at once.
[[gnu::always_inline]] inline char* put_small_first(char* p, uint64_t value) {
    if (value < 10) {
        *p = static_cast<char>('0' + value);
        return p + 1;
    }
    if (value < 100) {
        std::memcpy(p, digit_pairs + 2 * value, 2);
        return p + 2;
    }
    return put_number(p, value, 0);
}

// A ratio, right-aligned in three characters, without a loop while it fits.
[[gnu::always_inline]] inline char* put_ratio(char* p, uint32_t value) {
    // Four digits or more do not fit the three cells, so the column widens here.
    if (value >= 1000) return put_number(p, value, 3);
    if (value < 10) {
        p[0] = ' ';
        p[1] = ' ';
        p[2] = static_cast<char>('0' + value);
    } else if (value < 100) {
        p[0] = ' ';
        std::memcpy(p + 1, digit_pairs + 2 * value, 2);
    } else {
        p[0] = static_cast<char>('0' + value / 100);
        std::memcpy(p + 1, digit_pairs + 2 * (value % 100), 2);
    }
    return p + 3;
}

// Needs a value below 100, since a larger one would read past the end of digit_pairs;
// put_date_time tests its fields before it comes here.
[[gnu::always_inline]] inline char* put_pair(char* p, uint32_t value) {
    std::memcpy(p, digit_pairs + 2 * value, 2);
    return p + 2;
}

[[gnu::always_inline]] inline char* put_date_time(char* p, uint32_t day, uint32_t month, int32_t year,
                                                  uint32_t hour, uint32_t minute, char separator) {
    // The calendar year's last two digits (a tar's time may lie before 1901).
    int32_t calendar = year + 1980;
    // A remainder takes the sign of the dividend, so 100 is added before the second one: a
    // calendar year of -5 gives -5, then 95.
    uint32_t yy = static_cast<uint32_t>((calendar % 100 + 100) % 100);
    // The stamp's fields are narrower than 100: two digits each, as a rule.
    if ((day | month | hour | minute) >= 100) {
        // An OR is never smaller than any of its operands, so below 100 it proves all four fields
        // fit the table. It can reach 100 with smaller fields, as 64 | 36 does, but this path then
        // writes the same two digits.
        p = put_two_digits(p, day);
        *p++ = '-';
        p = put_two_digits(p, month);
        *p++ = '-';
        p = put_two_digits(p, yy);
        *p++ = separator;
        p = put_two_digits(p, hour);
        *p++ = ':';
        return put_two_digits(p, minute);
    }
    p = put_pair(p, day);
    *p++ = '-';
    p = put_pair(p, month);
    *p++ = '-';
    p = put_pair(p, yy);
    *p++ = separator;
    p = put_pair(p, hour);
    *p++ = ':';
    return put_pair(p, minute);
}
}  // namespace

char* put_comma_entry(char* p, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day, uint32_t month,
                      int32_t year, uint32_t hour, uint32_t minute, bool packed_known) {
    p = put_small_first(p, original);
    *p++ = ',';
    if (!packed_known) {
        // Keeps both commas, so that the date stays in the same field whether or not the packed
        // size is known.
        p = put_text(p, "-,  -,");
    } else {
        p = put_small_first(p, packed);
        *p++ = ',';
        p = put_ratio(p, ratio);
        *p++ = ',';
    }
    p = put_date_time(p, day, month, year, hour, minute, ',');
    *p++ = ',';
    return p;
}

// The caller needs room for the whole of text at p, not just for the returned length: the bytes
// copied past the returned end are leftovers, to be overwritten or ignored.
char* CommaFigures::put(char* p, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day, uint32_t month,
                        int32_t year, uint32_t hour, uint32_t minute, bool packed_known) {
    Fields now{original, packed, ratio, day, month, year, hour, minute, packed_known};
    // Each value that shapes the text has to take part in this comparison, or a change in it would
    // bring back the previous text.
    if (!kept || !(now == last)) {
        last = now;
        kept = true;
        length = static_cast<uint8_t>(
            put_comma_entry(text, original, packed, ratio, day, month, year, hour, minute, packed_known) - text);
    }
    // The whole buffer in one fixed-size copy: the room is there.
    std::memcpy(p, text, sizeof text);
    return p + length;
}

void append_comma_entry(std::string& out, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day,
                        uint32_t month, int32_t year, uint32_t hour, uint32_t minute, bool packed_known) {
    char buf[longest_fixed_part];
    char* p = put_comma_entry(buf, original, packed, ratio, day, month, year, hour, minute, packed_known);
    out.append(buf, static_cast<size_t>(p - buf));
}

void append_comma_totals(std::string& out, uint64_t total_original, uint64_t total_packed, uint32_t average,
                         uint32_t count, const char* word) {
    char buf[longest_fixed_part];
    char* p = put_number(buf, total_original, 0);
    *p++ = ',';
    p = put_number(p, total_packed, 0);
    *p++ = ',';
    p = put_number(p, average, 3);
    // The two blank fields stand for date and time, which puts the count and its word in the sixth
    // field, where an entry has its name.
    p = put_text(p, "%, , ,");
    p = put_number(p, count, 0);
    *p++ = ' ';
    p = put_text(p, word);
    out.append(buf, static_cast<size_t>(p - buf));
}

void append_screen_entry(std::string& out, uint64_t original, uint64_t packed, uint32_t ratio, uint32_t day,
                         uint32_t month, int32_t year, uint32_t hour, uint32_t minute, bool packed_known) {
    char buf[longest_fixed_part];
    char* p = put_size(buf, original, 9, 9);
    if (!packed_known) {
        // Sixteen characters, as many as the packed size, ratio and percent sign take below, so
        // the date keeps its column.
        p = put_text(p, "        -   -   ");
    } else {
        // Eight digits in nine cells leave a blank after the original size, which may fill all of
        // its nine.
        p = put_size(p, packed, 9, 8);
        *p++ = ' ';
        p = put_number(p, ratio, 3);
        p = put_text(p, "%  ");
    }
    p = put_date_time(p, day, month, year, hour, minute, ' ');
    // append_entry_line overwrites the first of these two blanks with its mark, so this text has
    // to stay last and two characters long.
    p = put_text(p, "  ");
    out.append(buf, static_cast<size_t>(p - buf));
}

void append_screen_totals(std::string& out, uint64_t total_original, uint64_t total_packed, uint32_t average,
                          uint32_t count, const char* word, bool packed_known) {
    char buf[longest_fixed_part];
    char* p = put_size(buf, total_original, 9, 9);
    if (!packed_known) {
        p = put_text(p, "        -   -                   ");
    } else {
        p = put_size(p, total_packed, 9, 8);
        *p++ = ' ';
        p = put_number(p, average, 3);
        // The run of blanks takes the place of an entry's date and time.
        p = put_text(p, "%                  ");
    }
    p = put_number(p, count, 0);
    *p++ = ' ';
    p = put_text(p, word);
    out.append(buf, static_cast<size_t>(p - buf));
}

// Returns the offset in out at which the name starts. An entry that is both encrypted and a link
// is marked '#', because encryption is tested first.
size_t append_entry_line(std::string& out, const Entry& e) {
    append_screen_entry(out, e.original, e.packed, e.ratio, e.day, e.month, e.year, e.hour, e.minute,
                        !e.has(entry_no_packed));
    // The blank before the marks' column says what the entry is.
    if (out.size() >= 2 && e.has(entry_encrypted)) out[out.size() - 2] = '#';
    else if (out.size() >= 2 && e.has(entry_link)) out[out.size() - 2] = '@';
    // Taken before the name is added; as an offset it stays valid even if the string moves its
    // storage while growing.
    size_t name_at = out.size();
    out += e.name;
    return name_at;
}
