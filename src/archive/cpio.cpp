// cpio.  A member is a header, the name (its length counts the ending zero
// byte) and the data; the member named "TRAILER!!!" ends the archive.
// newc ("070701"; "070702" with checksums), 8 hex digits a field; the
// header with the name, and the data, are padded to 4 bytes:
//   0  6  magic      6  ino     14 mode     22 uid     30 gid     38 nlink
//   46 8  mtime      54 8 file size    62 devmajor  70 devminor
//   78 rdevmajor     86 rdevminor      94 8 name size    102 8 check
//   110   name
// odc ("070707"), octal fields, no padding:
//   0  6  magic      6  6 dev    12 6 ino    18 6 mode   24 6 uid   30 6 gid
//   36 6  nlink      42 6 rdev   48 11 mtime  59 6 name size  65 11 file size
//   76    name
#include <cstring>

#include "archive/stream_formats.h"

namespace {
constexpr size_t newc_header = 110, odc_header = 76, magic_length = 6;
constexpr size_t longest_name = 64 * 1024;

bool number(const uint8_t* f, size_t length, unsigned base, uint64_t& v) {
    v = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned c = f[i], d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            d = (c | 0x20) - 'a' + 10;
        } else {
            return false;
        }
        if (d >= base) return false;
        v = v * base + d;
    }
    return true;
}

uint64_t pad4(uint64_t n) { return (4 - n % 4) % 4; }

class CpioFormat : public StreamFormat {
public:
    StreamStep next(StreamReader& in, StreamEntry& e) override {
        for (;;) {
            uint64_t at = in.position();
            const uint8_t* h = in.take(magic_length);
            if (!h) return damaged(at);
            bool newc = std::memcmp(h, "070701", 6) == 0 || std::memcmp(h, "070702", 6) == 0;
            bool odc = std::memcmp(h, "070707", 6) == 0;
            if (!newc && !odc) return damaged(at);
            h = in.take((newc ? newc_header : odc_header) - magic_length);
            if (!h) return damaged(at);
            h -= magic_length;  // the offsets below count from the magic
            uint64_t mode = 0, mtime = 0, size = 0, name_size = 0;
            bool ok = newc ? number(h + 14, 8, 16, mode) && number(h + 46, 8, 16, mtime) &&
                                 number(h + 54, 8, 16, size) && number(h + 94, 8, 16, name_size)
                           : number(h + 18, 6, 8, mode) && number(h + 48, 11, 8, mtime) &&
                                 number(h + 65, 11, 8, size) && number(h + 59, 6, 8, name_size);
            if (!ok || name_size == 0 || name_size > longest_name) return damaged(at);
            uint64_t name_pad = newc ? pad4(newc_header + name_size) : 0;
            if (!in.take_into(e.name, name_size) || !in.skip(name_pad)) return damaged(at);
            e.name.erase(e.name.find_last_not_of('\0') + 1);
            if (e.name == "TRAILER!!!") return StreamStep::End;
            e.original = e.stored = size;
            e.mtime = static_cast<int64_t>(mtime);
            e.utf8 = false;
            // The file type in the mode's top bits, as stat(2) gives it.
            e.folder = (mode & 0170000) == 0040000;
            e.symlink = (mode & 0170000) == 0120000;
            e.link_target.clear();
            e.header_at = at;
            cut = !in.skip(size + (newc ? pad4(size) : 0));
            return StreamStep::Entry;
        }
    }

private:
    StreamStep damaged(uint64_t at) {
        damaged_at = at;
        return StreamStep::Damaged;
    }
};

}  // namespace

bool is_cpio_start(const uint8_t* head, size_t count) {
    return count >= magic_length && (std::memcmp(head, "070701", 6) == 0 || std::memcmp(head, "070702", 6) == 0 ||
                                     std::memcmp(head, "070707", 6) == 0);
}

std::unique_ptr<StreamFormat> make_cpio_format() { return std::make_unique<CpioFormat>(); }

