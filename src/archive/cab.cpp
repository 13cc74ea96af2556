// cab (Microsoft cabinet):
//   0   4  "MSCF"                     8   4  size of the cabinet
//   16  4  offset of the first file   26  2  folders   28  2  files
//   30  2  flags: 1 a previous cabinet, 2 a next one, 4 reserved fields
//   36     with flag 4: 2 header reserve r, 1 folder reserve f, 1 data
//          reserve d, then r bytes; with flag 1 and 2: two names each (ended
//          by a zero byte); then the folders:
//   folder: 4 offset of its first data block, 2 data blocks, 2 compression, f bytes
//   file:   4 size, 4 offset in its folder, 2 folder, 2 date word,
//           2 time word, 2 attributes (0x80: the name is UTF-8), the name,
//           ended by a zero byte, "\" between folders
//   data block: 4 checksum, 2 packed bytes, 2 unpacked bytes, d bytes, the data
// Files of one folder are compressed together: the folder's packed size
// stands on its first file.
#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "archive/listed_archive.h"

namespace {
constexpr uint32_t name_is_utf8 = 0x80;
constexpr size_t longest_name = 1024;

bool read_exactly(ArchiveFile& file, uint64_t at, uint8_t* out, int32_t n) { return file.read_at(at, out, n) == n; }

// The name at `at`, up to its zero byte; false when none comes soon enough.
bool read_name(ArchiveFile& file, uint64_t at, std::string& name) {
    uint8_t buf[longest_name];
    int32_t got = file.read_at(at, buf, sizeof buf);
    for (int32_t i = 0; i < got; ++i)
        if (buf[i] == 0) {
            name.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(i));
            return true;
        }
    return false;
}
}  // namespace

void read_cab(ArchiveFile& file, uint64_t start, DirectoryListing& list) {
    uint8_t h[40] = {};
    if (!read_exactly(file, start, h, 36)) {
        list.damaged_at = start;
        return;
    }
    uint32_t folders = le16(h + 26), files = le16(h + 28), flags = le16(h + 30);
    uint64_t at = start + 36;
    uint32_t folder_reserve = 0, data_reserve = 0;
    if (flags & 4) {
        if (!read_exactly(file, at, h + 36, 4)) {
            list.damaged_at = start;
            return;
        }
        folder_reserve = h[38];
        data_reserve = h[39];
        at += 4 + le16(h + 36);
    }
    std::string skipped;
    for (int names = ((flags & 1) ? 2 : 0) + ((flags & 2) ? 2 : 0); names > 0; --names) {
        if (!read_name(file, at, skipped)) {
            list.damaged_at = start;
            return;
        }
        at += skipped.size() + 1;
    }
    // Each folder's packed bytes: the sum over its data blocks.
    std::vector<uint64_t> packed(folders, 0);
    for (uint32_t f = 0; f < folders; ++f, at += 8 + folder_reserve) {
        uint8_t r[8];
        if (!read_exactly(file, at, r, 8)) {
            list.damaged_at = at;
            return;
        }
        uint64_t block = start + le32(r);
        for (uint32_t b = 0, blocks = le16(r + 4); b < blocks; ++b) {
            uint8_t d[8];
            uint64_t next = 0;
            if (!read_exactly(file, block, d, 8) || (next = block + 8 + data_reserve + le16(d + 4)) > file.end_position()) {
                list.damaged_at = std::min(block, file.end_position());  // the data is cut; the files are still listed
                break;
            }
            packed[f] += le16(d + 4);
            block = next;
        }
    }
    std::vector<bool> seen(folders, false);
    at = start + le32(h + 16);
    std::string name;
    for (uint32_t i = 0; i < files; ++i) {
        uint8_t r[16];
        if (!read_exactly(file, at, r, 16) || !read_name(file, at + 16, name)) {
            list.damaged_at = at;
            return;
        }
        uint32_t attributes = le16(r + 14), folder = le16(r + 8);
        // A name without the UTF-8 attribute is kept as stored: its '\\'
        // may be the second byte of a double-byte character.
        bool utf8 = (attributes & name_is_utf8) != 0;
        if (utf8) std::replace(name.begin(), name.end(), '\\', '/');
        DirectoryEntry& e = list.add(name, false);
        e.oem_name = !utf8;
        e.original = le32(r);
        e.mtime = le16(r + 12) | le16(r + 10) << 16;
        e.dos_time = true;
        if (folder < folders) e.block = folder;
        if (folder < folders && !seen[folder]) {
            seen[folder] = true;
            e.packed = packed[folder];
        }
        at += 16 + name.size() + 1;
    }
}
