// How Info-ZIP's unzip and zip match the names they are given, as found by
// trying them on entries made on MS-DOS, Unix and NTFS, with and without the
// UTF-8 mark and the Unicode path field, in UTF-8 and ASCII locales.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What an entry says about its name, beyond the stored bytes.
struct EntryNaming {
    static constexpr uint8_t unknown_system = 0xFF;
    uint8_t made_by = unknown_system;  // the system of "version made by"
    uint8_t made_version = 0;          // its version, 20 for 2.0
    bool utf8 = false;                 // flag bit 11
    std::string unicode_path;          // of a field 0x7075 that fits the name
};

// unzip reads the names of entries made on MS-DOS (unless by a version
// 2.5, 2.6 or 4.0, which wrote Windows names), OS/2 (HPFS), and NTFS by
// version 5.0, as code page 437, turned byte by byte into Latin-1: it
// matches and writes that form.
bool unzip_reads_oem(const EntryNaming& naming);
std::string oem_as_latin1(std::string_view stored);
// A UTF-8 name with each character beyond ASCII written as "#Uxxxx" (or
// "#Lxxxxxx" beyond U+FFFF), in small hex digits: the form both take in a
// locale that is not UTF-8.  Nothing when the name is not UTF-8.
std::optional<std::string> hash_escaped(std::string_view utf8);

// The form unzip matches: the Unicode path in a UTF-8 locale (escaped in any
// other), the Latin-1 form of the names it reads as code page 437, else the
// stored bytes.  `utf8_locale`: the locale's code page is UTF-8.
std::string unzip_form(std::string_view stored, const EntryNaming& naming, bool utf8_locale);
// The form zip matches: a name marked UTF-8 as it is when zip can switch to
// the en_US.UTF-8 locale (as it always tries to, whatever the user's is),
// escaped when it cannot; any other name as stored.
std::string zip_form(std::string_view stored, const EntryNaming& naming, bool zip_has_utf8_locale);

// Whether the locale zip asks for is installed (LOCPATH counts, as for zip).
bool en_us_utf8_installed();
