// zoo directory entry:
//   4   1  entry type: 2 has the variable part below
//   6   4  offset of the next entry in the file; 0 in the entry that ends the chain
//   14  4  date word, time word
//   20  4  original size
//   24  4  packed size
//   30  1  deleted flag: not listed, its data passed over
//   38     name, ended by a zero byte (13 bytes: an MS-DOS name)
//   51  2  length of the variable part, at 56
//   56  1  long name length l, 57: folder length f (each counts its zero byte)
//   58  l  long name, then f bytes of folder ("a/b", "..")
// The stored path is the folder, '/', then the long name where there is
// one, else the short name.
// The zoo programs walk the chain of next offsets: the variable part and
// the bytes before the data vary in length.  An entry without a next offset
// is read as 71 bytes followed by its data, or, with original size 0, as
// the 56 bytes that end the chain; the walk ends at the end of the file.
#include "archive/header.h"

namespace {
constexpr int next_at = 6, stamp_at = 14, original_at = 20, packed_at = 24, deleted_at = 30;
constexpr uint32_t name_at = 38;
constexpr uint64_t entry_size = 71, empty_entry_size = 56;
constexpr int type_at = 4, variable_length_at = 51, long_name_length_at = 56, folder_length_at = 57;
constexpr uint32_t long_name_at = 58;
constexpr uint8_t type_with_variable_part = 2;
// Past the end of any file: an offset that does not lead forward is damage.
constexpr uint64_t nowhere = uint64_t{1} << 62;
}  // namespace

Step step_zoo(const HeaderView& view, uint64_t& advance) {
    const uint8_t* h = view.bytes;
    uint64_t next = le32(h + next_at);
    advance = next != 0 ? (next > view.offset ? next - view.offset : nowhere)
              : le32(h + original_at) == 0 ? empty_entry_size
                                           : entry_size + le32(h + packed_at);
    if (next == 0 && le32(h + original_at) == 0) return Step::Skip;
    return h[deleted_at] != 0 ? Step::Skip : Step::Report;
}

namespace {
constexpr uint32_t entry_tag = 0xFDC4A7DC;
}  // namespace

bool looks_like_zoo(const uint8_t* h, size_t n) {
    return n >= empty_entry_size && le32(h) == entry_tag && (h[type_at] == 1 || h[type_at] == type_with_variable_part);
}

Decoded decode_zoo(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    uint64_t advance = 0;
    if (step_zoo(view, advance) == Step::Skip) return skipped(advance);
    Decoded d;
    d.step = Step::Report;
    d.stamp = le32(h + stamp_at);
    d.date_first = true;
    d.original = le32(h + original_at);
    d.packed = le32(h + packed_at);
    d.name = {name_at, longest_terminated_name, false};
    uint32_t variable = le16(h + variable_length_at), long_name = h[long_name_length_at], folder = h[folder_length_at];
    if (h[type_at] == type_with_variable_part && variable >= 2 && long_name + folder + 2 <= variable) {
        if (long_name > 1) d.name = {long_name_at, long_name, true};
        if (folder > 1) d.directory = {long_name_at + long_name, folder, true};
    }
    d.advance = advance;
    return d;
}
