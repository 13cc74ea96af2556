#include "archive/report_format.h"

namespace {
// Each line is put together in a small buffer and appended at once.
constexpr int longest_fixed_part = 96;

char* put_number(char* p, uint32_t value, int width) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = width - n; pad > 0; --pad) *p++ = ' ';
    while (n > 0) *p++ = digits[--n];
    return p;
}

char* put_two_digits(char* p, uint32_t value) {
    if (value < 10) *p++ = '0';
    return put_number(p, value, 0);
}

char* put_text(char* p, const char* text) {
    while (*text) *p++ = *text++;
    return p;
}

char* put_date_time(char* p, uint32_t day, uint32_t month, uint32_t year, uint32_t hour, uint32_t minute,
                    char separator) {
    p = put_two_digits(p, day);
    *p++ = '-';
    p = put_two_digits(p, month);
    *p++ = '-';
    p = put_two_digits(p, (year + 1980) % 100);
    *p++ = separator;
    p = put_two_digits(p, hour);
    *p++ = ':';
    return put_two_digits(p, minute);
}
}  // namespace

void append_comma_entry(std::string& out, uint32_t original, uint32_t packed, uint32_t ratio, uint32_t day,
                        uint32_t month, uint32_t year, uint32_t hour, uint32_t minute) {
    char buf[longest_fixed_part];
    char* p = put_number(buf, original, 0);
    *p++ = ',';
    p = put_number(p, packed, 0);
    *p++ = ',';
    p = put_number(p, ratio, 3);
    *p++ = ',';
    p = put_date_time(p, day, month, year, hour, minute, ',');
    *p++ = ',';
    out.append(buf, p);
}

void append_comma_totals(std::string& out, uint32_t total_original, uint32_t total_packed, uint32_t average,
                         uint32_t count, const char* word) {
    char buf[longest_fixed_part];
    char* p = put_number(buf, total_original, 0);
    *p++ = ',';
    p = put_number(p, total_packed, 0);
    *p++ = ',';
    p = put_number(p, average, 3);
    p = put_text(p, "%, , ,");
    p = put_number(p, count, 0);
    *p++ = ' ';
    p = put_text(p, word);
    out.append(buf, p);
}

void append_screen_entry(std::string& out, uint32_t original, uint32_t packed, uint32_t ratio, uint32_t day,
                         uint32_t month, uint32_t year, uint32_t hour, uint32_t minute) {
    char buf[longest_fixed_part];
    char* p = put_number(buf, original, 9);
    p = put_number(p, packed, 9);
    *p++ = ' ';
    p = put_number(p, ratio, 3);
    p = put_text(p, "%  ");
    p = put_date_time(p, day, month, year, hour, minute, ' ');
    p = put_text(p, "  ");
    out.append(buf, p);
}

void append_screen_totals(std::string& out, uint32_t total_original, uint32_t total_packed, uint32_t average,
                          uint32_t count, const char* word) {
    char buf[longest_fixed_part];
    char* p = put_number(buf, total_original, 9);
    p = put_number(p, total_packed, 9);
    *p++ = ' ';
    p = put_number(p, average, 3);
    p = put_text(p, "%                  ");
    p = put_number(p, count, 0);
    *p++ = ' ';
    p = put_text(p, word);
    out.append(buf, p);
}
