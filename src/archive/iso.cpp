// ISO 9660 images, with Joliet and Rock Ridge names.  Sectors of 2048
// bytes; numbers are stored twice, little-endian first.
// Volume descriptors from sector 16: 1 type (1 primary, 2 supplementary,
// 255 the last), 5 "CD001"; the primary and the supplementary one hold the
// root's directory record at 156; a supplementary one whose escape
// sequence at 88 is "%/@", "%/C" or "%/E" is Joliet's (names in UCS-2,
// big-endian).
// Directory record:
//   0  1  length (0: the rest of the sector is empty)   2  4  first sector
//   10 4  data length   18 7  recording time: years since 1900, month, day,
//         hour, minute, second, offset from UTC in 15 minutes
//   25 1  flags: 2 a folder, 0x80 not the last extent of a file
//   32 1  name length n, 33 n name (0 is ".", 1 ".."; ";1" is a version);
//   then, after a padding byte when n is even, the System Use entries of Rock
//   Ridge: 2 signature, 1 length, 1 version, data:
//     NM  1 flags (1: continued in the next NM), the name
//     PX  the mode, in its 8 bytes         SL  a symbolic link
//   (a folder moved into rr_moved leaves a file record with a CL entry in
//   its place: it is listed as that file, as 7zz and isoinfo list it)
// Joliet's names are preferred, then Rock Ridge's, then the plain ones: 7zz,
// which extracts the files, reads them so, and vm hands it those names.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "archive/listed_archive.h"

namespace {
constexpr uint64_t sector = 2048;
constexpr uint32_t first_descriptor = 16, most_descriptors = 64;
constexpr uint32_t largest_folder = 64 << 20;
constexpr int deepest = 64;

struct Record {
    uint32_t extent = 0, length = 0;
    uint8_t flags = 0;
    int64_t time = 0;
    std::string name;
    bool rock_ridge_name = false, link = false;
    bool is_folder() const { return (flags & 2) != 0; }
};

int64_t recording_time(const uint8_t* t) {
    struct tm parts {};
    parts.tm_year = t[0];
    parts.tm_mon = t[1] - 1;
    parts.tm_mday = t[2];
    parts.tm_hour = t[3];
    parts.tm_min = t[4];
    parts.tm_sec = t[5];
    int64_t seconds = timegm(&parts);
    return seconds - static_cast<int64_t>(static_cast<int8_t>(t[6])) * 15 * 60;
}

void read_system_use(const uint8_t* p, size_t n, Record& r) {
    std::string name;
    bool named = false;
    for (size_t at = 0; at + 4 <= n;) {
        size_t length = p[at + 2];
        if (length < 4 || at + length > n) break;
        const uint8_t* e = p + at;
        if (e[0] == 'N' && e[1] == 'M' && length >= 5) {
            if (!(e[4] & 6)) name.append(reinterpret_cast<const char*>(e + 5), length - 5);
            named = true;
        } else if (e[0] == 'P' && e[1] == 'X' && length >= 12) {
            r.link = (le32(e + 4) & 0xF000) == 0xA000;
        } else if (e[0] == 'S' && e[1] == 'L') {
            r.link = true;
        }
        at += length;
    }
    if (named && !name.empty()) {
        r.name = name;
        r.rock_ridge_name = true;
    }
}

// The plain name without its version and a dot before it.
std::string plain_name(const uint8_t* p, size_t n) {
    std::string name(reinterpret_cast<const char*>(p), n);
    size_t semicolon = name.find(';');
    if (semicolon != std::string::npos) name.erase(semicolon);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

class IsoReader {
public:
    IsoReader(ArchiveFile& file, DirectoryListing& list) : file(file), list(list) {}

    void read() {
        uint8_t d[sector];
        uint8_t primary[34] = {}, joliet_root[34] = {};
        uint64_t primary_at = 0, joliet_at = 0;
        bool have_primary = false;
        for (uint32_t s = first_descriptor; s < first_descriptor + most_descriptors; ++s) {
            if (file.read_at(s * sector, d, sector) != static_cast<int32_t>(sector) || std::memcmp(d + 1, "CD001", 5) != 0) {
                list.damaged_at = s * sector;
                return;
            }
            if (d[0] == 255) break;
            if (d[0] == 1 && !have_primary) {
                std::memcpy(primary, d + 156, 34);
                primary_at = s * sector;
                have_primary = true;
            }
            if (d[0] == 2 && d[88] == '%' && d[89] == '/' && (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
                std::memcpy(joliet_root, d + 156, 34);
                joliet_at = s * sector;
                joliet = true;
            }
        }
        if (!have_primary) {
            list.damaged_at = first_descriptor * sector;
            return;
        }
        const uint8_t* root = joliet ? joliet_root : primary;
        walk(le32(root + 2), le32(root + 10), "", 0, (joliet ? joliet_at : primary_at) + 156);
    }

private:
    ArchiveFile& file;
    DirectoryListing& list;
    bool joliet = false;
    std::unordered_set<uint32_t> visited;

    bool decode(const uint8_t* b, Record& r) {
        size_t length = b[0], n = b[32];
        if (length < 34 || 33 + n > length) return false;
        r.extent = le32(b + 2);
        r.length = le32(b + 10);
        r.time = recording_time(b + 18);
        r.flags = b[25];
        if (joliet) {
            r.name.clear();
            append_utf16(r.name, b + 33, n / 2, true);
            size_t semicolon = r.name.find(';');
            if (semicolon != std::string::npos) r.name.erase(semicolon);
        } else {
            r.name = plain_name(b + 33, n);
            size_t su = 33 + n + (n % 2 == 0 ? 1 : 0);
            if (su < length) read_system_use(b + su, length - su, r);
        }
        return true;
    }

    // The folder's records, from the record at `from` that leads to them:
    // where the damage is said when they lie outside the file.
    void walk(uint32_t extent, uint32_t length, const std::string& path, int depth, uint64_t from) {
        // A folder read once: a crafted image may point many records at one.
        if (depth > deepest || !visited.insert(extent).second) return;
        uint64_t at = uint64_t{extent} * sector;
        std::vector<uint8_t> bytes;
        if (length > largest_folder || length > file.end_position() ||
            (bytes.resize(length), file.read_past_window(at, bytes.data(), length) != length)) {
            if (list.damaged_at == DirectoryListing::not_damaged) list.damaged_at = from;
            return;
        }
        for (size_t p = 0; p < length;) {
            size_t record = bytes[p];
            if (record == 0) {
                p = (p / sector + 1) * sector;  // records do not cross a sector's end
                continue;
            }
            Record r;
            if (p + record > length || !decode(bytes.data() + p, r)) {
                if (list.damaged_at == DirectoryListing::not_damaged) list.damaged_at = at + p;
                return;
            }
            p += record;
            size_t n = bytes[p - record + 32];
            uint8_t first = bytes[p - record + 33];
            if (n == 1 && (first == 0 || first == 1)) continue;  // "." and ".."
            // A file of several extents is listed once, with their sizes summed.
            if ((r.flags & 0x80) && !r.is_folder()) {
                pending_size += r.length;
                continue;
            }
            std::string name = path + r.name;
            DirectoryEntry& e = list.add(name, r.is_folder());
            e.mtime = r.time;
            e.has_time = true;
            e.link = r.link;
            if (!r.is_folder()) {
                e.original = e.packed = r.link ? 0 : pending_size + r.length;
            }
            pending_size = 0;
            if (r.is_folder() && r.extent != extent) walk(r.extent, r.length, name + "/", depth + 1, at + p - record);
        }
    }

    uint64_t pending_size = 0;
};
}  // namespace

void read_iso(ArchiveFile& file, DirectoryListing& list) { IsoReader(file, list).read(); }
