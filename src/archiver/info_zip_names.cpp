/*
 * Works out the spelling of a stored entry name that unzip or zip will match, so that a name
 * passed to them finds its entry. unzip_form prefers the Unicode path, then the Latin-1 form of
 * names read as code page 437, then the stored bytes; zip_form changes only names marked UTF-8.
 * Both use hash_escaped where the locale cannot carry the characters, and fall back on the stored
 * bytes when the text is not UTF-8. The caller supplies what is known of the locale, for which
 * en_us_utf8_installed answers zip's side.
 */
#include "archiver/info_zip_names.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/code_page.h"

namespace {
// What unzip makes of the bytes 0x80 to 0xFF of such a name, read from the
// names it wrote.  0x98 matches as 0xFF (on disk unzip then drops it).
constexpr uint8_t oem_to_latin1[128] = {
    0xc7, 0xfc, 0xe9, 0xe2, 0xe4, 0xe0, 0xe5, 0xe7, 0xea, 0xeb, 0xe8, 0xef, 0xee, 0xec, 0xc4, 0xc5,
    0xc9, 0xe6, 0xc6, 0xf4, 0xf6, 0xf2, 0xfb, 0xf9, 0xff, 0xd6, 0xdc, 0xf8, 0xa3, 0xd8, 0xd7, 0x83,
    0xe1, 0xed, 0xf3, 0xfa, 0xf1, 0xd1, 0xaa, 0xba, 0xbf, 0xae, 0xac, 0xbd, 0xbc, 0xa1, 0xab, 0xbb,
    0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xc1, 0xc2, 0xc0, 0xa9, 0xa6, 0xa6, 0x2b, 0x2b, 0xa2, 0xa5, 0x2b,
    0x2b, 0x2d, 0x2d, 0x2b, 0x2d, 0x2b, 0xe3, 0xc3, 0x2b, 0x2b, 0x2d, 0x2d, 0xa6, 0x2d, 0x2b, 0xa4,
    0xf0, 0xd0, 0xca, 0xcb, 0xc8, 0x69, 0xcd, 0xce, 0xcf, 0x2b, 0x2b, 0xa6, 0x5f, 0xa6, 0xcc, 0xaf,
    0xd3, 0xdf, 0xd4, 0xd2, 0xf5, 0xd5, 0xb5, 0xfe, 0xde, 0xda, 0xdb, 0xd9, 0xfd, 0xdd, 0xaf, 0xb4,
    0xad, 0xb1, 0x3d, 0xbe, 0xb6, 0xa7, 0xf7, 0xb8, 0xb0, 0xa8, 0xb7, 0xb9, 0xb3, 0xb2, 0xa6, 0xa0,
};

constexpr uint8_t ms_dos = 0, hpfs = 6, ntfs = 11;

// The code point of the UTF-8 character at `at`, and its length; false for
// a byte that starts none.
bool next_code_point(std::string_view s, size_t at, uint32_t& point, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t lead = byte(at);
    length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // Length 0 marks a continuation byte or an invalid lead; the second test keeps a character cut
    // off by the end from being read past it.
    if (length == 0 || at + length > s.size()) return false;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
    point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) point = point << 6 | (byte(at + i) & 0x3F);
    return true;
}
}  // namespace

bool unzip_reads_oem(const EntryNaming& naming) {
    if (naming.made_by == ms_dos)
        return naming.made_version != 25 && naming.made_version != 26 && naming.made_version != 40;
    // HPFS counts whatever the version, and an unknown system ends up false.
    return naming.made_by == hpfs || (naming.made_by == ntfs && naming.made_version == 50);
}

std::string oem_as_latin1(std::string_view stored) {
    std::string out(stored);
    for (char& c : out)
        if (static_cast<uint8_t>(c) >= 0x80) c = static_cast<char>(oem_to_latin1[static_cast<uint8_t>(c) - 0x80]);
    return out;
}

std::optional<std::string> hash_escaped(std::string_view utf8) {
    if (!valid_utf8(utf8)) return std::nullopt;
    std::string out;
    uint32_t point = 0;
    size_t length = 0;
    for (size_t at = 0; at < utf8.size(); at += length) {
        // The result is not tested because the text was checked above; a length of 0 would keep
        // the loop in place for good.
        next_code_point(utf8, at, point, length);
        if (point < 0x80) {
            out += static_cast<char>(point);
            continue;
        }
        char hex[12];
        // U+00E9 becomes "#U00e9" and U+1F600 becomes "#L01f600"; the longest form, 8 characters
        // and a zero, fits the buffer.
        std::snprintf(hex, sizeof hex, point > 0xFFFF ? "#L%06x" : "#U%04x", static_cast<unsigned>(point));
        out += hex;
    }
    return out;
}

std::string unzip_form(std::string_view stored, const EntryNaming& naming, bool utf8_locale) {
    if (!naming.unicode_path.empty()) {
        if (utf8_locale) return naming.unicode_path;
        return hash_escaped(naming.unicode_path).value_or(std::string(stored));
    }
    // Reached only without a Unicode path, which wins even for entries whose stored bytes are read
    // as code page 437.
    if (unzip_reads_oem(naming)) return oem_as_latin1(stored);
    return std::string(stored);
}

std::string zip_form(std::string_view stored, const EntryNaming& naming, bool zip_has_utf8_locale) {
    // ASCII text is the same in both forms, so it needs no escaping.
    if (!naming.utf8 || zip_has_utf8_locale || is_ascii(stored)) return std::string(stored);
    return hash_escaped(stored).value_or(std::string(stored));
}

bool en_us_utf8_installed() {
    // Looked up again only when LOCPATH changes.
    static std::string known_for = "\n";
    // The first known_for differs from "", so that an unset LOCPATH is still looked up once; unset
    // and empty then count as the same.
    static bool known = false;
    const char* path = getenv("LOCPATH");
    if (known_for == (path ? path : "")) return known;
    // Builds a locale object only to see whether it can be had; the process's own locale does not
    // change.
    locale_t wanted = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    known = wanted != static_cast<locale_t>(0);
    if (known) freelocale(wanted);
    known_for = path ? path : "";
    return known;
}
