#include "entry/listing_forms.h"

#include <array>
#include <bit>
#include <cstring>

#include "text/code_page.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr char hex_digits[] = "0123456789abcdef";
constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD, for a byte that is no UTF-8

// The two hex digits of every byte.
constexpr std::array<char, 512> hex_pairs = [] {
    std::array<char, 512> t{};
    for (int i = 0; i < 256; ++i) {
        t[2 * i] = hex_digits[i >> 4];
        t[2 * i + 1] = hex_digits[i & 15];
    }
    return t;
}();

char* put_text(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The decimal digits of 0 to 99, two by two.
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// How many decimal digits `v` has: from its bit length, then one look at a
// power of ten.
int decimal_length(uint64_t v) {
    static constexpr std::array<uint64_t, 20> powers = [] {
        std::array<uint64_t, 20> t{};
        uint64_t x = 1;
        for (auto& power : t) power = x, x *= 10;
        return t;
    }();
    int guess = (std::bit_width(v) * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
    return guess + (v >= powers[guess]);
}

// Straight into place from its last digit, two at a time; below 2^32 in
// 32-bit arithmetic, which is quicker.
template <typename Unsigned>
void put_digits(char* end, Unsigned v) {
    for (; v >= 100; v /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs.data() + 2 * (v % 100), 2);
    }
    if (v >= 10)
        std::memcpy(end - 2, digit_pairs.data() + 2 * v, 2);
    else
        end[-1] = static_cast<char>('0' + v);
}

char* put_number(char* p, uint64_t v) {
    if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    char* end = p + decimal_length(v);
    if (v <= UINT32_MAX)
        put_digits(end, static_cast<uint32_t>(v));
    else
        put_digits(end, v);
    return end;
}

char* put_two(char* p, uint32_t v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

char* put_bool(char* p, bool v) { return v ? put_text(p, "true") : put_text(p, "false"); }

// Eight bytes at a time: a name is mostly plain ASCII.
constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
uint64_t load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
// Some byte of `w` is zero; some byte is below `n` (n at most 0x80).
constexpr bool any_zero(uint64_t w) { return ((w - ones) & ~w & highs) != 0; }
constexpr bool any_below(uint64_t w, uint8_t n) { return ((w - ones * n) & ~w & highs) != 0; }
constexpr bool any_equal(uint64_t w, uint8_t c) { return any_zero(w ^ (ones * c)); }

char* put_hex(char* p, std::string_view bytes) {
    size_t i = 0;
    // Four bytes give eight digits: each byte's nibbles spread to two bytes,
    // then '0' added, and 'a' - '0' - 10 more to those of 10 and over.
    for (; i + 4 <= bytes.size(); i += 4) {
        uint32_t x;
        std::memcpy(&x, bytes.data() + i, 4);
        uint64_t y = x;
        y = (y | y << 16) & 0x0000FFFF0000FFFFu;
        y = (y | y << 8) & 0x00FF00FF00FF00FFu;
        uint64_t n = ((y >> 4) & 0x000F000F000F000Fu) | ((y & 0x000F000F000F000Fu) << 8);
        uint64_t letters = ((n + 0x0606060606060606u) >> 4) & ones;
        uint64_t digits = n + 0x3030303030303030u + letters * ('a' - '0' - 10);
        std::memcpy(p, &digits, 8);
        p += 8;
    }
    for (; i < bytes.size(); ++i) {
        std::memcpy(p, hex_pairs.data() + 2 * static_cast<unsigned char>(bytes[i]), 2);
        p += 2;
    }
    return p;
}

// No byte of `s` needs more than a copy: none is a control, DEL, above 0x7F,
// `a` or `b`.  Sixteen bytes at a time where it can, the last piece
// overlapping the one before it: most names are all such bytes.
bool all_plain(std::string_view s, char a, char b) {
    const char* p = s.data();
    const char* end = p + s.size();
#if defined(__SSE2__)
    if (s.size() >= 16) {
        const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
        const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
        auto special_in = [&](const char* at) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            // Compared as signed, the bytes above 0x7F are below the space too.
            __m128i low = _mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, del));
            __m128i named = _mm_or_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(x, second));
            return _mm_movemask_epi8(_mm_or_si128(low, named)) != 0;
        };
        for (; end - p > 16; p += 16)
            if (special_in(p)) return false;
        return !special_in(end - 16);
    }
#endif
    auto special_word = [&](uint64_t w) {
        return (w & highs) != 0 || any_below(w, 0x20) || any_equal(w, 0x7F) || any_equal(w, static_cast<uint8_t>(a)) ||
               any_equal(w, static_cast<uint8_t>(b));
    };
    if (s.size() >= 8) {
        for (; end - p > 8; p += 8)
            if (special_word(load8(p))) return false;
        return !special_word(load8(end - 8));
    }
    for (; p < end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7F || c == static_cast<unsigned char>(a) || c == static_cast<unsigned char>(b))
            return false;
    }
    return true;
}

// Copies the text, made valid UTF-8 (a byte that is none becomes U+FFFD),
// handing each ASCII byte that `special` picks and each C1 control to `escape`;
// `replaced` is set when some byte was no UTF-8.
template <typename Special, typename SpecialWord, typename Escape>
char* put_utf8(char* p, std::string_view s, Special special, SpecialWord special_word, Escape escape,
               bool& replaced) {
    for (size_t i = 0; i < s.size();) {
        // The common run of plain ASCII goes in one copy, eight bytes at a time first.
        for (; i + 8 <= s.size() && !special_word(load8(s.data() + i)); i += 8) {
            std::memcpy(p, s.data() + i, 8);
            p += 8;
        }
        size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80 && !special(static_cast<unsigned char>(s[run])))
            ++run;
        p = put_text(p, s.substr(i, run - i));
        i = run;
        if (i == s.size()) break;
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            p = escape(p, b);
            ++i;
            continue;
        }
        size_t n = utf8_sequence_length(s, i);
        if (n == 0) {
            replaced = true;
            p = put_text(p, replacement);
            ++i;
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            p = escape(p, static_cast<unsigned char>(s[i + 1]));
            i += 2;
        } else {
            p = put_text(p, s.substr(i, n));
            i += n;
        }
    }
    return p;
}

// A JSON string: controls (C0, DEL, C1) as \u00XX, '"' and '\' escaped.
char* put_json_string(char* p, std::string_view s, bool& replaced) {
    *p++ = '"';
    if (all_plain(s, '"', '\\')) {
        p = put_text(p, s);
        *p++ = '"';
        return p;
    }
    p = put_utf8(
        p, s, [](unsigned char b) { return b < 0x20 || b == '"' || b == '\\' || b == 0x7F; },
        [](uint64_t w) {
            return (w & highs) != 0 || any_below(w, 0x20) || any_equal(w, '"') || any_equal(w, '\\') ||
                   any_equal(w, 0x7F);
        },
        [](char* q, unsigned char b) {
            if (b == '"' || b == '\\') {
                *q++ = '\\';
                *q++ = static_cast<char>(b);
                return q;
            }
            if (b == '\n') return put_text(q, "\\n");
            q = put_text(q, "\\u00");
            *q++ = hex_digits[b >> 4];
            *q++ = hex_digits[b & 15];
            return q;
        },
        replaced);
    *p++ = '"';
    return p;
}

char* put_json_string(char* p, std::string_view s) {
    bool replaced = false;
    return put_json_string(p, s, replaced);
}

// A CSV field: quoted when it holds a comma, a quote or any control (line
// breaks among them), its quotes doubled.  Most names need no quotes: the
// field is written in one pass, and the opening quote put in front after.
char* put_csv_text(char* p, std::string_view s, bool& replaced) {
    if (all_plain(s, ',', '"')) return put_text(p, s);
    bool quote = false;
    char* end = put_utf8(
        p, s, [](unsigned char b) { return b < 0x20 || b == ',' || b == '"' || b == 0x7F; },
        [](uint64_t w) {
            return (w & highs) != 0 || any_below(w, 0x20) || any_equal(w, ',') || any_equal(w, '"') ||
                   any_equal(w, 0x7F);
        },
        [&quote](char* q, unsigned char b) {
            if (b >= 0x80) {
                *q++ = static_cast<char>(0xC2);  // a C1 control stays as it was
            } else {
                quote = true;
                if (b == '"') *q++ = '"';
            }
            *q++ = static_cast<char>(b);
            return q;
        },
        replaced);
    if (!quote) return end;
    std::memmove(p + 1, p, static_cast<size_t>(end - p));
    *p = '"';
    end[1] = '"';
    return end + 2;
}

char* put_csv_text(char* p, std::string_view s) {
    bool replaced = false;
    return put_csv_text(p, s, replaced);
}

// ISO 8601: 2026-12-20T19:55:04, then +01:00 where the zone is known.
char* format_time(char* p, const ListedTime& t) {
    uint32_t year = t.year < 0 || t.year > 9999 ? 0 : static_cast<uint32_t>(t.year);
    p = put_two(p, year / 100);
    p = put_two(p, year % 100);
    *p++ = '-';
    p = put_two(p, t.month);
    *p++ = '-';
    p = put_two(p, t.day);
    *p++ = 'T';
    p = put_two(p, t.hour);
    *p++ = ':';
    p = put_two(p, t.minute);
    *p++ = ':';
    p = put_two(p, t.second);
    if (t.zone_known) {
        int32_t z = t.zone_minutes;
        *p++ = z < 0 ? '-' : '+';
        uint32_t a = static_cast<uint32_t>(z < 0 ? -z : z);
        p = put_two(p, a / 60 % 100);
        *p++ = ':';
        p = put_two(p, a % 60);
    }
    return p;
}

void append_json_string(std::string& out, std::string_view s) {
    size_t at = out.size();
    out.resize(at + 6 * s.size() + 2);
    out.resize(static_cast<size_t>(put_json_string(out.data() + at, s) - out.data()));
}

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
    out += a.self_extracting ? "true" : "false";
    append_key(out, "names");
    append_json_string(out, a.names);
    out += "}\n";
}

void append_json_totals(std::string& out, const ListedTotals& t) {
    out += "{\"type\":\"totals\",\"entries\":";
    out += std::to_string(t.entries);
    append_key(out, "size");
    out += std::to_string(t.size);
    append_key(out, "packed");
    out += std::to_string(t.packed);
    append_key(out, "ratio");
    out += std::to_string(t.ratio);
    append_key(out, "names");
    append_json_string(out, t.names);
    append_key(out, "damaged_at");
    out += t.damaged_at ? std::to_string(*t.damaged_at) : "null";
    append_key(out, "damaged_in");
    out += !t.damaged_at ? "null" : t.damage_in_stream ? "\"stream\"" : "\"file\"";
    out += "}\n";
}

void append_csv_header(std::string& out) {
    out += "name,name_bytes,size,packed,ratio,time,folder,link,target,encrypted,position\r\n";
}

size_t entry_room(const ListedEntry& e) {
    // Every byte of a text may take six (\u001b); the fixed parts take less than
    // 300, the 32-byte pieces EntryFigures copies included.
    return 8 * e.name.size() + 2 * e.name_bytes.size() + 8 * e.target.size() + 300;
}

namespace {
// The fields from the size to the flags; the target goes between them, so
// the JSON's only when there is none.
char* put_json_figures(char* p, const ListedEntry& e) {
    p = put_text(p, ",\"size\":");
    p = put_number(p, e.size);
    p = put_text(p, ",\"packed\":");
    p = e.has_packed ? put_number(p, e.packed) : put_text(p, "null");
    p = put_text(p, ",\"ratio\":");
    p = put_number(p, e.ratio);
    p = put_text(p, ",\"time\":");
    if (e.has_time) {
        *p++ = '"';
        p = format_time(p, e.time);
        *p++ = '"';
    } else {
        p = put_text(p, "null");
    }
    if (!e.folder && !e.link && !e.has_target && !e.encrypted)
        return put_text(p, ",\"folder\":false,\"link\":false,\"target\":null,\"encrypted\":false");
    p = put_text(p, ",\"folder\":");
    p = put_bool(p, e.folder);
    p = put_text(p, ",\"link\":");
    p = put_bool(p, e.link);
    p = put_text(p, ",\"target\":");
    p = e.has_target ? put_json_string(p, e.target) : put_text(p, "null");
    p = put_text(p, ",\"encrypted\":");
    return put_bool(p, e.encrypted);
}

// The CSV's fields from the size to the link's, each with its comma.
char* put_csv_figures(char* p, const ListedEntry& e) {
    p = put_number(p, e.size);
    *p++ = ',';
    if (e.has_packed) p = put_number(p, e.packed);
    *p++ = ',';
    p = put_number(p, e.ratio);
    *p++ = ',';
    if (e.has_time) p = format_time(p, e.time);
    *p++ = ',';
    p = put_bool(p, e.folder);
    *p++ = ',';
    p = put_bool(p, e.link);
    *p++ = ',';
    return p;
}
}  // namespace

EntryFigures::Key EntryFigures::key_of(const ListedEntry& e, bool json) {
    const ListedTime& t = e.time;
    auto pair = [](uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; };
    uint32_t flags = e.has_packed | e.has_time << 1 | e.folder << 2 | e.link << 3 | e.encrypted << 4 | json << 5 |
                     t.zone_known << 6;
    return {e.size,
            e.packed,
            pair(e.ratio, flags),
            pair(static_cast<uint32_t>(t.year), t.month),
            pair(t.day, t.hour),
            pair(t.minute, t.second),
            pair(static_cast<uint32_t>(t.zone_minutes), 0)};
}

char* EntryFigures::put(char* p, const ListedEntry& e, bool json) {
    if (json && e.has_target) return put_json_figures(p, e);
    Key now = key_of(e, json);
    if (!kept || std::memcmp(now.data(), last.data(), sizeof now) != 0) {
        last = now;
        kept = true;
        length = static_cast<size_t>((json ? put_json_figures(text, e) : put_csv_figures(text, e)) - text);
    }
    // In pieces of 32 bytes, most lines' in one fixed copy: the room for the
    // line has the few more.
    if (length <= 160)
        std::memcpy(p, text, 160);
    else
        for (size_t i = 0; i < length; i += 32) std::memcpy(p + i, text + i, 32);
    return p + length;
}

char* put_json_entry(char* p, const ListedEntry& e) {
    EntryFigures figures;
    return put_json_entry(p, e, figures);
}

char* put_csv_entry(char* p, const ListedEntry& e) {
    EntryFigures figures;
    return put_csv_entry(p, e, figures);
}

char* put_json_entry(char* p, const ListedEntry& e, EntryFigures& figures) {
    p = put_text(p, "{\"type\":\"entry\",\"name\":");
    bool replaced = false;
    p = put_json_string(p, e.name, replaced);
    if (!e.shown_as_stored || replaced) {
        p = put_text(p, ",\"name_bytes\":\"");
        p = put_hex(p, e.name_bytes);
        *p++ = '"';
    }
    p = figures.put(p, e, true);
    p = put_text(p, ",\"position\":");
    p = put_number(p, e.position);
    return put_text(p, "}\n");
}

char* put_csv_entry(char* p, const ListedEntry& e, EntryFigures& figures) {
    bool replaced = false;
    p = put_csv_text(p, e.name, replaced);
    *p++ = ',';
    if (!e.shown_as_stored || replaced) p = put_hex(p, e.name_bytes);
    *p++ = ',';
    p = figures.put(p, e, false);
    if (e.has_target) p = put_csv_text(p, e.target);
    *p++ = ',';
    p = put_bool(p, e.encrypted);
    *p++ = ',';
    p = put_number(p, e.position);
    return put_text(p, "\r\n");
}
