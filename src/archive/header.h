// What a kind's decoder makes of one header.  Decoders parse the header's
// first 100 bytes; the few layouts whose fields lie further on (lzh levels 1
// to 3, zip64 and sizes kept in the central directory) read them through the
// view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/code_page.h"

class ArchiveFile;
class ZipDirectory;

constexpr int32_t header_size = 100;

inline uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
inline uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

enum class Step { End, Skip, Report };

// Where a stored name lies: `length` bytes from `offset`, or, when
// `counted` is false, up to the first zero byte but at most `length` bytes.
// A zero byte always ends it; `separator`, when not 0, is the byte that
// separates directories in it and is listed as '/'.
struct NameField {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool counted = true;
    uint8_t separator = 0;
};

struct Decoded {
    Step step = Step::End;
    uint64_t advance = 0;  // added to the header's offset; never wraps here
    uint64_t original = 0;
    uint64_t packed = 0;
    // The sizes came from a 64-bit field (lzh extended header 0x42, zip64):
    // they are listed whole, where 32-bit fields keep their old wrap rules.
    bool wide = false;
    uint32_t stamp = 0;
    bool date_first = false;  // pak and zoo store the date word first
    bool unix_time = false;   // the stamp is seconds since 1970
    NameField directory;      // listed before the name, when its length is not 0
    NameField name;
    bool utf8_name = false;  // the archive marks this name as UTF-8
    bool folder = false;     // the entry is a folder
    bool link = false;       // a symbolic link (its target lies in its data), or rar's hard link
    bool encrypted = false;
    NameSystem system = NameSystem::Unknown;  // where the archiver ran, when the header says
    // The name in UTF-8, when the decoder had to convert it (rar 4's
    // Unicode field); it then stands in place of `name`.
    std::string text_name;
    // The walk ends here: the headers that follow are encrypted, or this
    // one is damaged (a check value that does not hold).
    bool headers_encrypted = false;
    bool damaged = false;
};

// One header as its decoder sees it.
struct HeaderView {
    const uint8_t* bytes;  // the first 100, zero past `read_count`
    int32_t read_count;
    uint64_t offset;     // of the header in the file
    uint64_t available;  // bytes from `offset` to the end of the file
    ArchiveFile& file;
    ZipDirectory& zip_directory;
    int32_t variant = 0;  // the format's version where one kind has two (rar 4 or 5)
    // `bytes` lie in the file's window: bytes past them are read without
    // moving the window, which would move them.
    bool bytes_in_window = false;

    // Copies `count` bytes from `at` bytes into the header, zero past the end of the file.
    void read(uint64_t at, uint8_t* out, uint32_t count) const {
        if (at + count <= static_cast<uint64_t>(read_count)) {
            for (uint32_t i = 0; i < count; ++i) out[i] = bytes[at + i];
        } else {
            read_further(at, out, count);
        }
    }
    uint32_t u16(uint64_t at) const {
        if (at + 2 <= static_cast<uint64_t>(read_count)) return le16(bytes + at);
        uint8_t b[2];
        read_further(at, b, 2);
        return le16(b);
    }
    uint32_t u32(uint64_t at) const {
        if (at + 4 <= static_cast<uint64_t>(read_count)) return le32(bytes + at);
        uint8_t b[4];
        read_further(at, b, 4);
        return le32(b);
    }

private:
    void read_further(uint64_t at, uint8_t* out, uint32_t count) const;
};

// A name that ends at a zero byte is looked for this far from its start.
constexpr uint32_t longest_terminated_name = 2048;

// An lzh header's method: "-lh", "-lz" (LArc) or "-pm" (PMarc), a method
// character and "-", at `method` (bytes 2 to 6 of the header).
bool is_lzh_method(const uint8_t* method);

using Decoder = Decoded (*)(const HeaderView& header);
// What the decoder's step and advance would be, from no more than the
// header's lengths: for a walk that only finds where the entries start.
// Where that takes more than a look at a few fields, the decoder itself.
using Stepper = Step (*)(const HeaderView& header, uint64_t& advance);
Step step_pak(const HeaderView& header, uint64_t& advance);
Step step_lzh(const HeaderView& header, uint64_t& advance);
Step step_arj(const HeaderView& header, uint64_t& advance);
Step step_hyp(const HeaderView& header, uint64_t& advance);
Step step_zoo(const HeaderView& header, uint64_t& advance);

// Whether the `n` bytes at `h` look like the start of a header of the kind,
// where no walk has led (a walk started in the middle of the file): its
// marks, and its check value where it has one.  A header that fails is at
// worst walked to, never lost; one that passes is taken only where the
// walk from the start reaches it.
bool looks_like_pak(const uint8_t* h, size_t n);
bool looks_like_lzh(const uint8_t* h, size_t n);
bool looks_like_arj(const uint8_t* h, size_t n);
bool looks_like_hyp(const uint8_t* h, size_t n);
bool looks_like_zoo(const uint8_t* h, size_t n);
// The most bytes any of them looks at.
constexpr size_t longest_header_look = 2610;

Decoded decode_pak(const HeaderView& header);
Decoded decode_zip(const HeaderView& header);
Decoded decode_lzh(const HeaderView& header);
Decoded decode_arj(const HeaderView& header);
Decoded decode_hyp(const HeaderView& header);
Decoded decode_zoo(const HeaderView& header);
Decoded decode_rar(const HeaderView& header);
// The kinds whose directory is read whole (see listed_archive.h) have no walk.
Decoded decode_listed(const HeaderView& header);

inline Decoded end_of_directory() { return Decoded{}; }

inline Decoded skipped(uint64_t advance) {
    Decoded d;
    d.step = Step::Skip;
    d.advance = advance;
    return d;
}
