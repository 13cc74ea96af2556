#include "text/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct PageNames {
    CodePage page;
    const char* shown;
    const char* iconv_name;
    const char* other_names[4];  // more ways to write it, for the options
};
// CP932 and CP936 are the forms of Shift-JIS and GBK that archivers write:
// 0x5C is a backslash and 0x7E a tilde, as in ASCII.
constexpr PageNames page_names[] = {
    {CodePage::Utf8, "UTF-8", "UTF-8", {"utf8", nullptr}},
    {CodePage::Cp437, "CP437", "CP437", {"437", "ibm437", "dos", nullptr}},
    {CodePage::Cp850, "CP850", "CP850", {"850", "ibm850", nullptr}},
    {CodePage::Cp866, "CP866", "CP866", {"866", "ibm866", nullptr}},
    {CodePage::Cp1252, "CP1252", "CP1252", {"1252", "windows-1252", nullptr}},
    {CodePage::Latin1, "Latin-1", "ISO-8859-1", {"latin1", "iso-8859-1", "iso8859-1", nullptr}},
    {CodePage::ShiftJis, "Shift-JIS", "CP932", {"sjis", "shift_jis", "cp932", nullptr}},
    {CodePage::Gbk, "GBK", "CP936", {"cp936", "gb2312", nullptr}},
};

const PageNames& names_of(CodePage page) { return page_names[static_cast<int>(page)]; }

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool lead_byte(uint8_t b, CodePage page) {
    if (page == CodePage::ShiftJis) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (page == CodePage::Gbk) return b >= 0x81 && b <= 0xFE;
    return false;
}

bool trail_byte(uint8_t b, CodePage page) {
    if (page == CodePage::ShiftJis) return b >= 0x40 && b <= 0xFC && b != 0x7F;
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Calls `step(at, length)` for each character of a double-byte name; a lead
// byte without a second byte after it is a character of its own.
template <typename Step>
void each_character(std::string_view name, CodePage page, Step step) {
    for (size_t i = 0; i < name.size();) {
        size_t n = lead_byte(static_cast<uint8_t>(name[i]), page) && i + 1 < name.size() ? 2 : 1;
        step(i, n);
        i += n;
    }
}

// Converts with one descriptor per code page, opened when first needed;
// one set for each thread, since a descriptor keeps the state of a conversion.
struct Converters {
    iconv_t open[code_page_count];
    bool tried[code_page_count] = {};
    ~Converters() {
        for (int i = 0; i < code_page_count; ++i)
            if (tried[i] && open[i] != reinterpret_cast<iconv_t>(-1)) iconv_close(open[i]);
    }
};

iconv_t converter_to_utf8(CodePage page) {
    thread_local Converters converters;
    auto i = static_cast<size_t>(page);
    if (!converters.tried[i]) {
        converters.tried[i] = true;
        converters.open[i] = iconv_open("UTF-8", names_of(page).iconv_name);
    }
    return converters.open[i];
}

// Converts all of `in`; false at the first byte that does not convert,
// with `in` left there.
bool convert(iconv_t cd, std::string_view& in, std::string& out) {
    char* from = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buf[256];
        char* to = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &from, &left, &to, &room);
        out.append(buf, static_cast<size_t>(to - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            in = std::string_view(from, left);
            return false;
        }
    }
    in = std::string_view();
    return true;
}

constexpr char replacement_utf8[] = "\xEF\xBF\xBD";
}  // namespace

size_t utf8_sequence_length(std::string_view s, size_t i) {
    auto b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() - i < n) return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    uint8_t low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80, high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    for (size_t k = 1; k < n; ++k) {
        auto t = static_cast<uint8_t>(s[i + k]);
        if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

bool valid_utf8_from(std::string_view s, size_t i) {
    for (;;) {
        size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
        // The ASCII between the others, a word at a time.
        size_t ascii = first_high_byte(s.substr(i));
        if (ascii == std::string_view::npos) return true;
        i += ascii;
    }
}

const char* code_page_name(CodePage page) { return names_of(page).shown; }

std::optional<CodePage> code_page_named(std::string_view name) {
    for (const PageNames& p : page_names) {
        if (same_letters(name, p.shown) || same_letters(name, p.iconv_name)) return p.page;
        for (const char* const* other = p.other_names; *other; ++other)
            if (same_letters(name, *other)) return p.page;
    }
    return std::nullopt;
}

bool read_names_value(std::string_view value, std::optional<CodePage>& page) {
    if (same_letters(value, "auto")) {
        page.reset();
        return true;
    }
    std::optional<CodePage> named = code_page_named(value);
    if (named) page = named;
    return named.has_value();
}

CodePage next_code_page(CodePage page) {
    return all_code_pages[(static_cast<int>(page) + 1) % code_page_count];
}

bool is_double_byte(CodePage page) { return page == CodePage::ShiftJis || page == CodePage::Gbk; }

bool ends_double_byte(std::string_view name, size_t at, CodePage page) {
    bool second = false;
    if (is_double_byte(page))
        each_character(name, page, [&](size_t i, size_t n) { second = second || (n == 2 && i + 1 == at); });
    return second;
}

void backslashes_to_slashes(std::string& name, size_t from, CodePage page) {
    std::string_view view(name);
    if (!is_double_byte(page)) {
        std::replace(name.begin() + static_cast<std::ptrdiff_t>(std::min(from, name.size())), name.end(), '\\', '/');
        return;
    }
    each_character(view.substr(std::min(from, name.size())), page, [&](size_t i, size_t n) {
        if (n == 1 && name[from + i] == '\\') name[from + i] = '/';
    });
}

size_t last_separator(std::string_view name, CodePage page) {
    if (!is_double_byte(page)) return name.find_last_of("/\\");
    size_t last = std::string_view::npos;
    each_character(name, page, [&](size_t i, size_t n) {
        if (n == 1 && (name[i] == '/' || name[i] == '\\')) last = i;
    });
    return last;
}

namespace {
// What each byte of a single-byte code page is in UTF-8, read once from
// iconv (which converts these pages byte by byte, so a name converts the
// same either way): a listing converts every name.  The bytes below 0x80
// stand for themselves; the unused bytes of an entry are zero.
struct Utf8Char {
    char bytes[4];
    uint8_t length;
};

const Utf8Char* single_byte_table(CodePage page) {
    static Utf8Char tables[code_page_count][256];
    // Made once, whichever thread asks first; the others wait for it.  Once
    // made, a load finds it: every name with a byte above 0x7F asks.
    static std::once_flag made[code_page_count];
    static std::atomic<const Utf8Char*> ready[code_page_count];
    auto p = static_cast<size_t>(page);
    if (const Utf8Char* table = ready[p].load(std::memory_order_acquire)) return table;
    std::call_once(made[p], [&] {
        iconv_t cd = converter_to_utf8(page);
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            std::string_view one(&byte, 1);
            std::string out;
            if (b < 0x80)
                out = byte;
            else if (cd == reinterpret_cast<iconv_t>(-1) || !convert(cd, one, out) || out.size() > max_utf8_per_byte)
                out = replacement_utf8;
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
            Utf8Char& c = tables[p][b];
            std::memcpy(c.bytes, out.data(), out.size());
            c.length = static_cast<uint8_t>(out.size());
        }
        ready[p].store(tables[p], std::memory_order_release);
    });
    return tables[p];
}

// Each byte through the table, eight ASCII bytes at a time; every byte's
// entry is stored whole (four bytes), so the room is one byte more than
// the longest result.
char* put_single_bytes(char* out, std::string_view stored, const Utf8Char* table) {
    constexpr uint64_t high_bits = 0x8080808080808080u;
    const char* in = stored.data();
    const char* end = in + stored.size();
    while (in < end) {
        uint64_t word;
        if (end - in >= 8 && (std::memcpy(&word, in, 8), (word & high_bits) == 0)) {
            std::memcpy(out, in, 8);
            in += 8, out += 8;
            continue;
        }
        const Utf8Char& c = table[static_cast<unsigned char>(*in++)];
        std::memcpy(out, c.bytes, sizeof c.bytes);
        out += c.length;
    }
    return out;
}
}  // namespace

char* put_as_utf8(char* out, std::string_view stored, CodePage page) {
    if (page == CodePage::Utf8) {
        std::memcpy(out, stored.data(), stored.size());
        return out + stored.size();
    }
    return put_single_bytes(out, stored, single_byte_table(page));
}

void append_as_utf8(std::string& out, std::string_view stored, CodePage page) {
    if (page == CodePage::Utf8 || is_ascii(stored)) {
        out.append(stored);
        return;
    }
    if (!is_double_byte(page)) {
        size_t at = out.size();
        out.resize(at + utf8_room(stored.size()));
        out.resize(static_cast<size_t>(put_as_utf8(out.data() + at, stored, page) - out.data()));
        return;
    }
    iconv_t cd = converter_to_utf8(page);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char c : stored) static_cast<unsigned char>(c) < 0x80 ? out += c : out += replacement_utf8;
        return;
    }
    std::string_view rest = stored;
    while (!convert(cd, rest, out)) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out += replacement_utf8;
        rest.remove_prefix(1);
    }
}

std::string name_as_utf8(std::string_view stored, CodePage page) {
    std::string out;
    append_as_utf8(out, stored, page);
    return out;
}

std::string locale_code_set() {
    // Asked for each name converted: the answer is kept while the variables
    // that choose the locale stay as they are (glibc keeps a little memory
    // for each look-up along LOCPATH, too).
    static std::string known_for = "\n", known;
    std::string key;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
        const char* value = getenv(variable);
        key += std::string(value ? value : "") + '\0';
    }
    if (key == known_for) return known;
    locale_t here = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    std::string set = here == static_cast<locale_t>(0) ? "ANSI_X3.4-1968" : nl_langinfo_l(CODESET, here);
    if (here != static_cast<locale_t>(0)) freelocale(here);
    known_for = key;
    known = set;
    return set;
}

std::optional<std::string> name_in_locale(std::string_view stored, CodePage page) {
    std::string target = locale_code_set();
    if (is_ascii(stored)) return std::string(stored);
    iconv_t cd = iconv_open(target.c_str(), names_of(page).iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    bool whole = convert(cd, stored, out);
    iconv_close(cd);
    if (!whole) return std::nullopt;
    return out;
}

std::string name_from_locale(std::string_view local, CodePage page) {
    if (is_ascii(local)) return std::string(local);
    iconv_t cd = iconv_open(names_of(page).iconv_name, locale_code_set().c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(local);
    std::string out;
    std::string_view in = local;
    bool whole = convert(cd, in, out);
    iconv_close(cd);
    return whole ? out : std::string(local);
}

// The guess reads each name in every code page and counts how much it looks
// like a word there: a letter beside ASCII letters or letters of its own
// script scores, a box-drawing piece, a symbol or a control costs, and a byte
// that the code page does not define rules the code page out.  A double-byte
// character from the common rows (kana and kanji, the GB2312 hanzi) scores
// more per byte than a letter alone, less when it stands amid ASCII letters,
// where an accented letter is the likelier reading.
namespace {
enum class Shape : uint8_t { Latin, Cyrillic, CyrillicCapital, Other, Undefined };

Shape script(Shape s) { return s == Shape::CyrillicCapital ? Shape::Cyrillic : s; }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What each byte above 0x7F is in a single-byte code page, read once from iconv.
const Shape* shapes_of(CodePage page) {
    static Shape shapes[code_page_count][128];
    static std::once_flag made[code_page_count];
    auto p = static_cast<size_t>(page);
    std::call_once(made[p], [&] {
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::string one(1, static_cast<char>(b));
            std::string u = name_as_utf8(one, page);
            char32_t c = 0;
            auto at = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(u[k])); };
            if (u.size() == 2) c = (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
            if (u.size() == 3) c = (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
            Shape s = Shape::Other;
            if (c == 0xFFFD || c == 0) s = Shape::Undefined;
            // Eth and thorn, as rare in names as the signs beside them.
            else if (c == 0xD0 || c == 0xF0 || c == 0xDE || c == 0xFE) s = Shape::Other;
            else if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) s = Shape::Latin;
            else if (c >= 0x400 && c <= 0x42F) s = Shape::CyrillicCapital;
            else if (c >= 0x430 && c <= 0x4FF) s = Shape::Cyrillic;
            shapes[p][b - 0x80] = s;
        }
    });
    return shapes[p];
}

bool common_pair(uint8_t lead, uint8_t trail, CodePage page) {
    if (page == CodePage::ShiftJis) return lead == 0x82 || lead == 0x83 || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA);
    return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}
}  // namespace

std::string_view CodePageGuess::shape_of(std::string_view name, size_t first_high) {
    // A run of n bytes takes n + 4 in the key, and runs stand at least a
    // byte apart: five bytes for each byte of the name are room enough.
    if (shape_key.size() < 5 * name.size()) shape_key.resize(5 * name.size());
    char* k = shape_key.data();
    const char* at = name.data();
    size_t n = name.size();
    for (size_t i = first_high;;) {
        *k++ = i == 0 ? '^' : ascii_letter(at[i - 1]) ? 'a' : '.';
        size_t end = i;
        do
            *k++ = at[end++];
        while (end < n && static_cast<uint8_t>(at[end]) >= 0x80);
        *k++ = end < n ? at[end] : '\0';
        *k++ = end + 1 < n && ascii_letter(at[end + 1]) ? 'a' : '.';
        *k++ = '|';
        // The byte after the run is ASCII: the next run starts beyond it.
        size_t next = end + 1 < n ? first_high_byte(name.substr(end + 1)) : std::string_view::npos;
        if (next == std::string_view::npos) break;
        i = end + 1 + next;
    }
    return {shape_key.data(), static_cast<size_t>(k - shape_key.data())};
}

void CodePageGuess::add_beyond_ascii(std::string_view name, size_t first_high) {
    seen_high = true;
    known_result.reset();
    // A name that is valid UTF-8 reads as UTF-8 whatever the others are;
    // most bytes of the other code pages start no UTF-8 sequence.
    if (may_lead_utf8(name[first_high]) && valid_utf8_from(name, first_high)) return;
    all_utf8 = false;
    // What a name scores depends only on its runs of bytes above 0x7F and
    // the bytes beside them; names of one archive share a few such shapes.
    std::string_view shape = shape_of(name, first_high);
    if (shape != last_shape) {
        auto known = scored_shapes.find(shape);
        if (known == scored_shapes.end()) {
            if (scored_shapes.size() >= 4096) scored_shapes.clear();
            known = scored_shapes.emplace(shape, score(name)).first;
        }
        for (int p = 0; p < code_page_count; ++p) points[p] = points_of(p);
        last_shape = shape;
        last_evidence = known->second;
        last_shape_names = 0;
        impossible |= last_evidence.impossible;
        if (last_evidence.breaks_shift_jis_pairs) only_shift_jis_pairs = false;
    }
    ++last_shape_names;
}

CodePageGuess::Evidence CodePageGuess::score(std::string_view name) {
    Evidence e;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(name[i]); };
    for (CodePage page : all_code_pages) {
        auto p = static_cast<size_t>(page);
        if (page == CodePage::Utf8) continue;
        int32_t sum = 0;
        bool ruled_out = false;
        if (is_double_byte(page)) {
            bool sjis = page == CodePage::ShiftJis;
            size_t after_pair = 0;  // where the last double-byte character ended
            each_character(name, page, [&](size_t i, size_t n) {
                uint8_t b = byte(i);
                if (b < 0x80) return;
                bool follows_pair = i > 0 && i == after_pair;
                if (n == 2) after_pair = i + 2;
                if (n == 1) {
                    bool katakana = sjis && b >= 0xA1 && b <= 0xDF;
                    if (!katakana) ruled_out = true;
                    if (sjis) e.breaks_shift_jis_pairs = true;
                    return;
                }
                // The rows beyond 0xEF are for the user's own characters.
                if (sjis && b >= 0xF0) e.breaks_shift_jis_pairs = true;
                if (!trail_byte(byte(i + 1), page)) {
                    ruled_out = true;
                    if (sjis) e.breaks_shift_jis_pairs = true;
                    return;
                }
                bool common = common_pair(b, byte(i + 1), page);
                bool letter_before = i > 0 && !follows_pair && ascii_letter(name[i - 1]);
                bool letter_after = i + 2 < name.size() && ascii_letter(name[i + 2]);
                if (byte(i + 1) < 0x80) {
                    // A second byte in ASCII beside ASCII letters is likelier an
                    // accented letter followed by the rest of its word.
                    // Kana (Shift-JIS rows 0x82 and 0x83) have many such second bytes.
                    bool kana = page == CodePage::ShiftJis && (b == 0x82 || b == 0x83);
                    sum += letter_before || letter_after ? 1 : kana ? 4 : common ? 3 : 2;
                } else {
                    sum += common ? (letter_before && letter_after ? 2 : 6) : 2;
                }
            });
        } else {
            const Shape* shapes = shapes_of(page);
            auto shape = [&](size_t i) { return byte(i) < 0x80 ? Shape::Other : shapes[byte(i) - 0x80]; };
            for (size_t i = 0; i < name.size(); ++i) {
                if (byte(i) < 0x80) continue;
                Shape s = shape(i);
                bool ascii_beside = (i > 0 && ascii_letter(name[i - 1])) || (i + 1 < name.size() && ascii_letter(name[i + 1]));
                bool same_beside = (i > 0 && byte(i - 1) >= 0x80 && script(shape(i - 1)) == script(s)) ||
                                   (i + 1 < name.size() && byte(i + 1) >= 0x80 && script(shape(i + 1)) == script(s));
                // A capital right after a small letter does not start a word.
                bool capital_in_word = s == Shape::CyrillicCapital && i > 0 && byte(i - 1) >= 0x80 &&
                                       shape(i - 1) == Shape::Cyrillic;
                switch (s) {
                case Shape::Undefined: ruled_out = true; break;
                case Shape::Other: sum -= 3; break;
                case Shape::Latin: sum += ascii_beside ? 3 : same_beside ? 2 : 1; break;
                case Shape::Cyrillic:
                case Shape::CyrillicCapital: sum += capital_in_word ? -1 : same_beside ? 3 : ascii_beside ? -1 : 1; break;
                }
            }
        }
        e.points[p] = sum;
        if (ruled_out) e.impossible |= static_cast<uint8_t>(1u << p);
    }
    return e;
}

void CodePageGuess::add_guess(const CodePageGuess& later) {
    if (!later.seen_high) return;
    seen_high = true;
    all_utf8 = all_utf8 && later.all_utf8;
    only_shift_jis_pairs = only_shift_jis_pairs && later.only_shift_jis_pairs;
    for (int p = 0; p < code_page_count; ++p) points[p] += later.points_of(p);
    impossible |= later.impossible;
    known_result.reset();
}

CodePage CodePageGuess::result() const {
    if (!known_result) known_result = guessed_page();
    return *known_result;
}

CodePage CodePageGuess::guessed_page() const {
    if (all_utf8 || !seen_high) return CodePage::Utf8;
    if (from_lzh && only_shift_jis_pairs && !ruled_out(CodePage::ShiftJis)) return CodePage::ShiftJis;
    // Equal points go to the code page the origin makes likelier.
    using P = CodePage;
    static constexpr CodePage dos_order[] = {P::Cp437, P::Cp850, P::Cp866, P::Cp1252, P::Latin1, P::ShiftJis, P::Gbk};
    static constexpr CodePage unix_order[] = {P::Latin1, P::Cp1252, P::Cp437, P::Cp850, P::Cp866, P::ShiftJis, P::Gbk};
    const CodePage* order = from_lzh || system == NameSystem::Unix ? unix_order : dos_order;
    CodePage best = P::Cp437;
    int64_t best_points = 0;
    for (size_t k = 0; k < 7; ++k) {
        auto p = static_cast<size_t>(order[k]);
        if (!ruled_out(order[k]) && points_of(p) > best_points) best = order[k], best_points = points_of(p);
    }
    return best;
}
