#include "entry/listing_forms.h"

#include <charconv>

namespace {
void append_number(std::string& out, uint64_t v) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void append_two(std::string& out, uint32_t v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    unsigned b = at(0), low = 0x80, high = 0xBF;
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    for (size_t k = 1; k < n; ++k) {
        unsigned next = at(k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD, for a byte that is no UTF-8

// A control character: C0, DEL, or C1 (a two-byte sequence C2 80 to C2 9F).
bool is_control(std::string_view s, size_t i, size_t n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    return (n == 1 && (b < 0x20 || b == 0x7F)) || (n == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
}

// A JSON string: controls, '"' and '\' escaped, bytes that are no UTF-8 as U+FFFD.
void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_sequence(s, i);
        if (n == 0) {
            out += replacement;
            ++i;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (is_control(s, i, n)) {
            unsigned code = n == 1 ? b : static_cast<unsigned char>(s[i + 1]);
            out += "\\u00";
            out += hex_digits[code >> 4];
            out += hex_digits[code & 15];
        } else {
            out.append(s.data() + i, n);
        }
        i += n;
    }
    out += '"';
}

void append_hex(std::string& out, std::string_view bytes) {
    for (unsigned char b : bytes) {
        out += hex_digits[b >> 4];
        out += hex_digits[b & 15];
    }
}

// ISO 8601: 2026-12-20T19:55:04, then +01:00 where the zone is known.
void append_time(std::string& out, const ListedTime& t) {
    int32_t year = t.year;
    if (year < 0 || year > 9999) year = 0;
    append_two(out, static_cast<uint32_t>(year) / 100);
    append_two(out, static_cast<uint32_t>(year) % 100);
    out += '-';
    append_two(out, t.month);
    out += '-';
    append_two(out, t.day);
    out += 'T';
    append_two(out, t.hour);
    out += ':';
    append_two(out, t.minute);
    out += ':';
    append_two(out, t.second);
    if (t.zone_minutes) {
        int32_t z = *t.zone_minutes;
        out += z < 0 ? '-' : '+';
        uint32_t a = static_cast<uint32_t>(z < 0 ? -z : z);
        append_two(out, a / 60);
        out += ':';
        append_two(out, a % 60);
    }
}

void append_bool(std::string& out, bool v) { out += v ? "true" : "false"; }

void append_key(std::string& out, const char* key) {
    out += ",\"";
    out += key;
    out += "\":";
}
}  // namespace

void append_json_archive(std::string& out, const ListedArchive& a) {
    out += "{\"type\":\"archive\",\"kind\":";
    append_json_string(out, a.kind);
    append_key(out, "path");
    append_json_string(out, a.path);
    append_key(out, "self_extracting");
    append_bool(out, a.self_extracting);
    append_key(out, "names");
    append_json_string(out, a.names);
    out += "}\n";
}

void append_json_entry(std::string& out, const ListedEntry& e) {
    out += "{\"type\":\"entry\",\"name\":";
    append_json_string(out, e.name);
    out += ",\"name_bytes\":\"";
    append_hex(out, e.name_bytes);
    out += "\",\"size\":";
    append_number(out, e.size);
    append_key(out, "packed");
    if (e.packed) {
        append_number(out, *e.packed);
    } else {
        out += "null";
    }
    append_key(out, "ratio");
    append_number(out, e.ratio);
    append_key(out, "time");
    if (e.time) {
        out += '"';
        append_time(out, *e.time);
        out += '"';
    } else {
        out += "null";
    }
    append_key(out, "folder");
    append_bool(out, e.folder);
    append_key(out, "link");
    append_bool(out, e.link);
    append_key(out, "target");
    if (e.target) {
        append_json_string(out, *e.target);
    } else {
        out += "null";
    }
    append_key(out, "encrypted");
    append_bool(out, e.encrypted);
    append_key(out, "position");
    append_number(out, e.position);
    out += "}\n";
}

void append_json_totals(std::string& out, const ListedTotals& t) {
    out += "{\"type\":\"totals\",\"entries\":";
    append_number(out, t.entries);
    append_key(out, "size");
    append_number(out, t.size);
    append_key(out, "packed");
    append_number(out, t.packed);
    append_key(out, "ratio");
    append_number(out, t.ratio);
    append_key(out, "names");
    append_json_string(out, t.names);
    append_key(out, "damaged_at");
    if (t.damaged_at) {
        append_number(out, *t.damaged_at);
    } else {
        out += "null";
    }
    out += "}\n";
}

namespace {
// A CSV field: quoted when it holds a comma, a quote or a line break (or
// any control), its quotes doubled; bytes that are no UTF-8 as U+FFFD.
void append_csv_text(std::string& out, std::string_view s) {
    bool quote = s.find_first_of(",\"") != std::string_view::npos;
    for (size_t i = 0; i < s.size() && !quote; ++i) quote = static_cast<unsigned char>(s[i]) < 0x20;
    if (quote) out += '"';
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_sequence(s, i);
        if (n == 0) {
            out += replacement;
            ++i;
            continue;
        }
        if (s[i] == '"') out += '"';
        out.append(s.data() + i, n);
        i += n;
    }
    if (quote) out += '"';
}
}  // namespace

void append_csv_header(std::string& out) {
    out += "name,name_bytes,size,packed,ratio,time,folder,link,target,encrypted,position\r\n";
}

void append_csv_entry(std::string& out, const ListedEntry& e) {
    append_csv_text(out, e.name);
    out += ',';
    append_hex(out, e.name_bytes);
    out += ',';
    append_number(out, e.size);
    out += ',';
    if (e.packed) append_number(out, *e.packed);
    out += ',';
    append_number(out, e.ratio);
    out += ',';
    if (e.time) append_time(out, *e.time);
    out += ',';
    append_bool(out, e.folder);
    out += ',';
    append_bool(out, e.link);
    out += ',';
    if (e.target) append_csv_text(out, *e.target);
    out += ',';
    append_bool(out, e.encrypted);
    out += ',';
    append_number(out, e.position);
    out += "\r\n";
}
