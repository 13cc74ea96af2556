// zoo directory entry, taken to be followed directly by its data:
//   14  4  date word, time word
//   20  4  original size: 0 is not listed, and the entry is 56 bytes with no data
//   24  4  packed size
//   30  1  deleted flag: not listed, its data passed over
//   38     name, ended by a zero byte
//   71     data
// No end mark: the walk ends at the end of the file.
#include "archive/header.h"

namespace {
constexpr int stamp_at = 14, original_at = 20, packed_at = 24, deleted_at = 30;
constexpr uint32_t name_at = 38;
constexpr uint64_t entry_size = 71, empty_entry_size = 56;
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
    d.advance = entry_size + le32(h + packed_at);
    return d;
}
