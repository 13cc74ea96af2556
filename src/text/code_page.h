// The code pages that stored names are written in: their names, the
// conversion of a name to the characters it shows (through iconv), the
// folder separators of the double-byte ones, and the guess of an archive's
// code page from the bytes of its names.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

enum class CodePage : uint8_t { Utf8, Cp437, Cp850, Cp866, Cp1252, Latin1, ShiftJis, Gbk };

// In the order the browser's key steps through them.
constexpr CodePage all_code_pages[] = {CodePage::Utf8,   CodePage::Cp437,  CodePage::Cp850,    CodePage::Cp866,
                                       CodePage::Cp1252, CodePage::Latin1, CodePage::ShiftJis, CodePage::Gbk};
constexpr int code_page_count = 8;

// "UTF-8", "CP437", ..., "Shift-JIS", "GBK": what the screen and the options say.
const char* code_page_name(CodePage page);
// The code page of a name as a user writes it ("cp866", "866", "latin1",
// "sjis", "gbk", letter case ignored); nothing for an unknown one.
std::optional<CodePage> code_page_named(std::string_view name);
// The value of a "--names=" option or a "names=" line: "auto" (the guess)
// sets `page` to nothing, a code page's name to it; false for any other.
bool read_names_value(std::string_view value, std::optional<CodePage>& page);
// The one after `page` in the key's order, round to the first.
CodePage next_code_page(CodePage page);

// Shift-JIS and GBK: a character may take two bytes, and the second may be
// 0x5C, the byte that also separates folders.
bool is_double_byte(CodePage page);
// Whether the byte at `at` is the second byte of a double-byte character.
bool ends_double_byte(std::string_view name, size_t at, CodePage page);
// Each 0x5C from `from` on that is not the end of a double-byte character
// becomes '/'.
void backslashes_to_slashes(std::string& name, size_t from, CodePage page);
// Where the last folder separator ('/' or a '\' that is one) is, or npos.
size_t last_separator(std::string_view name, CodePage page);

// No byte above 0x7F: the text reads the same in every code page here.
// Eight bytes at a time, the last eight overlapping: a listing asks this of
// every name.
inline bool is_ascii(std::string_view s) {
    constexpr uint64_t high_bits = 0x8080808080808080u;
    if (s.size() < 8) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }
    uint64_t any = 0, word;
    for (size_t i = 0; i + 8 <= s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        any |= word;
    }
    std::memcpy(&word, s.data() + s.size() - 8, 8);
    return ((any | word) & high_bits) == 0;
}
// Where the first byte above 0x7F is, or npos: eight bytes at a time, as
// is_ascii, the last eight overlapping.
inline size_t first_high_byte(std::string_view s) {
    constexpr uint64_t high_bits = 0x8080808080808080u;
    // The first high byte of a word that has one: the lowest on a little-endian machine.
    auto first_in = [](uint64_t high, const char* at) {
        if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(high) / 8);
        size_t k = 0;
        while (static_cast<unsigned char>(at[k]) < 0x80) ++k;
        return k;
    };
    uint64_t word;
    if (s.size() >= 8) {
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::memcpy(&word, s.data() + i, 8);
            if (word & high_bits) return i + first_in(word & high_bits, s.data() + i);
        }
        if (i == s.size()) return std::string_view::npos;
        size_t last = s.size() - 8;
        std::memcpy(&word, s.data() + last, 8);
        return word & high_bits ? last + first_in(word & high_bits, s.data() + last) : std::string_view::npos;
    }
    for (size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return i;
    return std::string_view::npos;
}
// Whether the byte can start a UTF-8 sequence of more than one byte: most
// bytes of the other code pages cannot.
inline bool may_lead_utf8(char c) { return static_cast<uint8_t>(c) >= 0xC2 && static_cast<uint8_t>(c) <= 0xF4; }
// Strictly valid UTF-8 from `first_high`, the text's first byte above 0x7F, on.
bool valid_utf8_from(std::string_view text, size_t first_high);
// Strictly valid UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
inline bool valid_utf8(std::string_view text) {
    size_t high = first_high_byte(text);
    return high == std::string_view::npos || (may_lead_utf8(text[high]) && valid_utf8_from(text, high));
}
// Length of the valid UTF-8 sequence that starts at `text[at]` (1 for ASCII),
// or 0 when none does.
size_t utf8_sequence_length(std::string_view text, size_t at);

// The stored name as UTF-8 text.  In UTF-8 the bytes are given as they are
// (the screen shows a name that is not valid UTF-8 in code page 437 glyphs);
// in another code page each byte or pair that does not convert is U+FFFD.
std::string name_as_utf8(std::string_view stored, CodePage page);
// The same, appended to `out`.
void append_as_utf8(std::string& out, std::string_view stored, CodePage page);
// A single-byte code page's byte is at most three bytes in UTF-8 (U+FFFD
// included); the room to convert `length` bytes into, in place.
constexpr size_t max_utf8_per_byte = 3;
constexpr size_t utf8_room(size_t length) { return max_utf8_per_byte * length + 1; }
// The same written at `out`, which has utf8_room(stored.size()) bytes, in
// UTF-8 or a code page that is not double-byte; gives the end.  For the
// lines of a listing, which are made in place.
char* put_as_utf8(char* out, std::string_view stored, CodePage page);
// The name converted from `page` to the code page of the locale that the
// environment names (LC_ALL, LC_CTYPE, LANG); nothing when some character
// cannot be written in it.
std::optional<std::string> name_in_locale(std::string_view stored, CodePage page);
// The other way: a file name in the locale's code page written in `page`;
// as it is when some character cannot be.
std::string name_from_locale(std::string_view local, CodePage page);
// The locale's code page as iconv names it ("UTF-8", "ANSI_X3.4-1968").
std::string locale_code_set();

// Where the names come from, for the guess.
enum class NameSystem : uint8_t { Unknown, Dos, Unix };

// Gathers evidence from the names of one archive and gives its code page:
// UTF-8 when every name is valid UTF-8 (or marked so); otherwise the code
// page in which the names that are not valid UTF-8 read most like words;
// code page 437 when nothing points elsewhere.
class CodePageGuess {
public:
    // A name the archive marks as UTF-8 takes no part in the guess.  Gives
    // where the name's first byte above 0x7F is, or npos.
    size_t add(std::string_view stored) {
        size_t high = first_high_byte(stored);
        if (high != std::string_view::npos) add_beyond_ascii(stored, high);
        return high;
    }
    void set_origin(bool lzh, NameSystem system) {
        from_lzh = lzh, this->system = system;
        known_result.reset();
    }
    CodePage result() const;
    // Some name so far has a byte above 0x7F: the guess may change its reading.
    bool any_high() const { return seen_high; }
    void clear() { *this = CodePageGuess(); }
    // Takes in what `later` saw of the names that come after this one's, as
    // if they had been added here; the origin stays this one's.
    void add_guess(const CodePageGuess& later);

private:
    void add_beyond_ascii(std::string_view stored, size_t first_high);
    // What one name adds: points for each code page, and which it rules out.
    struct Evidence {
        int32_t points[code_page_count] = {};
        uint8_t impossible = 0;  // one bit for each code page
        bool breaks_shift_jis_pairs = false;
    };
    static Evidence score(std::string_view name);
    // The runs of bytes above 0x7F from `first_high` on, with what stands
    // beside each, as the key of what the name scores; in `shape_key`.
    std::string_view shape_of(std::string_view name, size_t first_high);
    CodePage guessed_page() const;
    bool ruled_out(CodePage page) const { return (impossible >> static_cast<int>(page)) & 1; }

    bool from_lzh = false;
    NameSystem system = NameSystem::Unknown;
    bool all_utf8 = true;
    bool seen_high = false;
    // Every byte above 0x7F was part of a Shift-JIS double-byte character.
    bool only_shift_jis_pairs = true;
    int64_t points[code_page_count] = {};
    uint8_t impossible = 0;  // one bit for each code page
    std::string shape_key;  // room for shape_of's key
    // Looked up by the key in place, without making a string of it.
    struct ShapeHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, Evidence, ShapeHash, std::equal_to<>> scored_shapes;
    // Neighbouring names mostly have one shape: the last one, what it
    // scored, and the names in a row that had it, whose points are not yet
    // in `points`.
    std::string last_shape;
    Evidence last_evidence;
    int64_t last_shape_names = 0;
    int64_t points_of(int page) const { return points[page] + last_shape_names * last_evidence.points[page]; }
    // result() as it stands until the next name with a byte above 0x7F:
    // a listing asks it of every name.
    mutable std::optional<CodePage> known_result;
};
