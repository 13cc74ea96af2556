// zoo directory entry, taken to be followed directly by its data:
//   14  4  date word, time word
//   20  4  original size: 0 is not listed, and the entry is 56 bytes with no data
//   24  4  packed size
//   30  1  deleted flag: not listed, its data passed over
//   4   1  entry type: 2 has the variable part below
//   38     name, ended by a zero byte (13 bytes: an MS-DOS name)
//   51  2  length of the variable part, at 56
//   56  1  long name length l, 57: folder length f (each counts its zero byte)
//   58  l  long name, then f bytes of folder ("a/b", "..")
//   71     data
// The stored path is the folder, '/', then the long name where there is
// one, else the short name.
// No end mark: the walk ends at the end of the file.
#include "archive/header.h"

namespace {
constexpr int stamp_at = 14, original_at = 20, packed_at = 24, deleted_at = 30;
constexpr uint32_t name_at = 38;
constexpr uint64_t entry_size = 71, empty_entry_size = 56;
constexpr int type_at = 4, variable_length_at = 51, long_name_length_at = 56, folder_length_at = 57;
constexpr uint32_t long_name_at = 58;
constexpr uint8_t type_with_variable_part = 2;
}  // namespace

Decoded decode_zoo(const HeaderView& view) {
    const uint8_t* h = view.bytes;
    if (le32(h + original_at) == 0) return skipped(empty_entry_size);
    if (h[deleted_at] != 0) return skipped(entry_size + le32(h + packed_at));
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
    d.advance = entry_size + le32(h + packed_at);
    return d;
}
