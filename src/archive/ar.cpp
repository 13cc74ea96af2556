// ar (and .deb, which is an ar of three members): "!<arch>\n", then members,
// each a 60-byte header and its data, padded to an even length.
//   0   16  name, blank-padded.  GNU: "name/"; "/" and "/SYM64/" the symbol
//           table; "//" the table of long names, each ended by "/\n";
//           "/N" the long name at offset N of that table.  BSD: "#1/N", the
//           name is the first N bytes of the data; "__.SYMDEF" (and
//           "__.SYMDEF SORTED") the symbol table
//   16  12  mtime, decimal seconds since 1970
//   28  6   uid     34 6 gid     40 8 mode (octal)
//   48  10  size of the data, decimal
//   58  2   "`\n"
#include <cstring>

#include "archive/stream_formats.h"

namespace {
constexpr size_t magic_length = 8, header_length = 60, name_length = 16;
constexpr int mtime_at = 16, size_at = 48, end_at = 58;

uint64_t decimal_field(const uint8_t* f, size_t length, bool& ok) {
    size_t i = 0;
    while (i < length && f[i] == ' ') ++i;
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < length && f[i] >= '0' && f[i] <= '9'; ++i, ++digits) v = v * 10 + (f[i] - '0');
    while (i < length && f[i] == ' ') ++i;
    ok = ok && digits > 0 && i == length;
    return v;
}

class ArFormat : public StreamFormat {
public:
    StreamStep next(StreamReader& in, StreamEntry& e) override {
        if (in.position() == 0 && !in.skip(magic_length)) return damaged(0);
        for (;;) {
            // Data of odd length is followed by one padding byte.
            if (in.position() % 2 && !in.skip(1)) return StreamStep::End;
            uint64_t at = in.position();
            if (in.at_end()) return StreamStep::End;
            const uint8_t* h = in.take(header_length);
            if (!h || h[end_at] != '`' || h[end_at + 1] != '\n') return damaged(at);
            bool ok = true;
            uint64_t size = decimal_field(h + size_at, 10, ok);
            bool time_ok = true;
            int64_t mtime = static_cast<int64_t>(decimal_field(h + mtime_at, 12, time_ok));
            if (!ok) return damaged(at);
            std::string name(reinterpret_cast<const char*>(h), name_length);
            name.erase(name.find_last_not_of(' ') + 1);
            uint64_t name_in_data = 0;
            if (name == "//") {
                if (!in.take_into(long_names, size)) return damaged(at);
                continue;
            }
            if (name == "/" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF SORTED") {
                if (!in.skip(size)) return damaged(at);
                continue;
            }
            if (name.size() > 1 && name[0] == '/' && name[1] >= '0' && name[1] <= '9') {
                bool index_ok = true;
                uint64_t offset = decimal_field(h + 1, name.size() - 1, index_ok);
                if (!index_ok || offset >= long_names.size()) return damaged(at);
                size_t stop = long_names.find("/\n", static_cast<size_t>(offset));
                if (stop == std::string::npos) stop = long_names.find('\n', static_cast<size_t>(offset));
                name = long_names.substr(static_cast<size_t>(offset), stop == std::string::npos ? std::string::npos
                                                                                              : stop - offset);
            } else if (name.compare(0, 3, "#1/") == 0) {
                bool length_ok = true;
                name_in_data = decimal_field(h + 3, name_length - 3, length_ok);
                if (!length_ok || name_in_data > size || !in.take_into(name, name_in_data)) return damaged(at);
                name.erase(name.find_last_not_of('\0') + 1);
            } else if (!name.empty() && name.back() == '/') {
                name.pop_back();
            }
            e.name = std::move(name);
            e.original = e.stored = size - name_in_data;
            e.mtime = time_ok ? mtime : 0;
            e.utf8 = false;
            e.header_at = at;
            cut = !in.skip(size - name_in_data);
            return StreamStep::Entry;
        }
    }

private:
    StreamStep damaged(uint64_t at) {
        damaged_at = at;
        return StreamStep::Damaged;
    }
    std::string long_names;
};
}  // namespace

bool is_ar_start(const uint8_t* head, size_t count) {
    return count >= magic_length && std::memcmp(head, "!<arch>\n", magic_length) == 0;
}

std::unique_ptr<StreamFormat> make_ar_format() { return std::make_unique<ArFormat>(); }
