// How a walk over the entry headers ends: at the kind's end mark, or on
// damage.  The end marks:
//   pak  the header 0x1A 0x00
//   zip  the first central directory record ("PK" 1 2), or the end record
//        ("PK" 5 6, "PK" 6 6 for zip64) of an archive without entries
//   lzh  the single zero byte, or the end of the file
//   arj  the header of basic size 0 (0x60 0xEA 0 0)
//   hyp  the end of the file, reached exactly
//   zoo  the end of the file, reached exactly
//   rar  the end block, or the end of the file
// Damage: a header cut by the end of the file, an advance that leads out of
// it, the end of the file where the kind wants an end mark, a header that
// does not begin with the kind's mark (pak, arj, hyp and zoo have one), and
// a zip's central directory whose records do not lead to a whole end record
// (zip_directory_break, the file cut inside its directory).
#pragma once

#include <cstdint>

// The header that ended the walk is the kind's end mark, whole.
bool end_mark_whole(int32_t kind, const uint8_t* header, int32_t read_count);
// The kind's walk may end where the file ends.
bool may_end_at_file_end(int32_t kind);
// The header begins as every header of its kind does (true for the kinds
// without such a mark).
bool header_mark_present(int32_t kind, const uint8_t* header);
