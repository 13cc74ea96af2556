#include "archive/report_format.h"

void append_number(std::string& out, uint32_t value, int width) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = width - n; pad > 0; --pad) out += ' ';
    while (n > 0) out += digits[--n];
}

void append_two_digits(std::string& out, uint32_t value) {
    if (value < 10) out += '0';
    append_number(out, value, 0);
}

void append_date_time(std::string& out, uint32_t day, uint32_t month, uint32_t year, uint32_t hour,
                      uint32_t minute, char separator) {
    append_two_digits(out, day);
    out += '-';
    append_two_digits(out, month);
    out += '-';
    append_two_digits(out, year);
    out += separator;
    append_two_digits(out, hour);
    out += ':';
    append_two_digits(out, minute);
}

void append_screen_entry(std::string& out, uint32_t original, uint32_t packed, uint32_t ratio, uint32_t day,
                         uint32_t month, uint32_t year, uint32_t hour, uint32_t minute) {
    append_number(out, original, 9);
    append_number(out, packed, 9);
    out += ' ';
    append_number(out, ratio, 3);
    out += "%  ";
    append_date_time(out, day, month, year, hour, minute, ' ');
    out += "  ";
}

void append_screen_totals(std::string& out, uint32_t total_original, uint32_t total_packed, uint32_t average,
                          uint32_t count, const char* word) {
    append_number(out, total_original, 9);
    append_number(out, total_packed, 9);
    out += ' ';
    append_number(out, average, 3);
    out += "%                  ";
    append_number(out, count, 0);
    out += ' ';
    out += word;
}
