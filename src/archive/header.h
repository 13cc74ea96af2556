// What a kind's decoder makes of one header buffer.  Decoders do no I/O:
// the reader fills the buffer, the decoder only parses its bytes.
#pragma once

#include <cstdint>

constexpr int32_t header_size = 100;

inline uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

enum class Step { End, Skip, Report };

// Where the stored name lies: `length` bytes from `offset`, or, when
// `counted` is false, up to the first zero byte but at most `length` bytes.
struct NameField {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool counted = true;
    bool backslash_separators = false;  // lzh level 0: a backslash separates directories
};

struct Decoded {
    Step step = Step::End;
    uint64_t advance = 0;  // added to the header's offset; never wraps here
    int32_t original = 0;
    int32_t packed = 0;
    uint32_t stamp = 0;
    bool date_first = false;  // pak and zoo store the date word first
    bool unix_time = false;   // arj made on Unix stores seconds since 1970
    NameField name;
};

// A name that ends at a zero byte is looked for this far from its start.
constexpr uint32_t longest_terminated_name = 2048;

using Decoder = Decoded (*)(const uint8_t* header, int32_t read_count);

Decoded decode_pak(const uint8_t* header, int32_t read_count);
Decoded decode_zip(const uint8_t* header, int32_t read_count);
Decoded decode_lzh(const uint8_t* header, int32_t read_count);
Decoded decode_arj(const uint8_t* header, int32_t read_count);
Decoded decode_hyp(const uint8_t* header, int32_t read_count);
Decoded decode_zoo(const uint8_t* header, int32_t read_count);

inline Decoded end_of_directory() { return Decoded{}; }

inline Decoded skipped(uint64_t advance) {
    Decoded d;
    d.step = Step::Skip;
    d.advance = advance;
    return d;
}
