#include "archive/arc_browser.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <vector>

#include "archive/ratio.h"
#include "archive/report_format.h"

namespace {
constexpr uint64_t last_offset = 0xFFFFFFFFu;

bool starts_with(const uint8_t* h, const char* bytes, size_t n) { return std::memcmp(h, bytes, n) == 0; }

// The time-first MS-DOS stamp of a Unix time, in local time as the archivers
// list it; years outside 1980 to 2107 are held at the ends of that range.
uint32_t dos_stamp_of_unix_time(uint32_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
    uint32_t date = static_cast<uint32_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}
}  // namespace

ArcBrowser::ArcBrowser(const char* path) : arc_name(path) {
    if (in.open(path)) detect();
}

ArcBrowser::~ArcBrowser() = default;

int ArcBrowser::valid() { return kind != kind_none; }

void ArcBrowser::read_header(uint32_t offset) {
    read_count = in.read_at(offset, header, header_size);
    std::memset(header + read_count, 0, static_cast<size_t>(header_size - read_count));
}

int ArcBrowser::detect() {
    next_offset = 0;
    kind = kind_none;
    count = 0;
    ratio_sum = total_original = total_packed = 0;
    read_header(0);
    if (starts_with(header, "\x1aST", 3) || starts_with(header, "\x1aHP", 3)) {
        kind = kind_hyp;
    } else if (header[0] == 0x1A) {
        kind = kind_pak;
    } else if (starts_with(header, "PK", 2)) {
        kind = kind_zip;
    } else if (starts_with(header + 2, "-lh", 3)) {
        kind = kind_lzh;
    } else if (header[0] == 0x60 && header[1] == 0xEA) {
        kind = kind_arj;
        next_offset = le16(header + 2) + 10;
    } else if (starts_with(header, "ZOO", 3)) {
        kind = kind_zoo;
        next_offset = 42;
    }
    // Offsets are 32-bit: a larger file is walked as far as they reach.
    arc_size = static_cast<uint32_t>(std::min(in.end_position(), last_offset));
    return kind;
}

int ArcBrowser::next(std::string& line) {
    if (kind < 0 || kind >= kind_count) return 0;
    for (;;) {
        if (next_offset >= arc_size) return 0;
        read_header(next_offset);
        Decoded d = kind_decoders[kind](header, read_count);
        if (d.step == Step::End) return 0;
        uint64_t reached = next_offset + d.advance;
        if (d.step == Step::Skip) {
            // An advance that would wrap round ends the walk for good.
            next_offset = static_cast<uint32_t>(std::min(reached, last_offset));
            if (reached > last_offset) return 0;
            continue;
        }
        take_name(d.name);
        original = d.original;
        packed = d.packed;
        take_stamp(d.unix_time ? dos_stamp_of_unix_time(d.stamp) : d.stamp, d.date_first);
        next_offset = static_cast<uint32_t>(std::min(reached, last_offset));
        break;
    }
    ratio = entry_ratio(original, packed);
    item_report(line);
    total_original += static_cast<uint32_t>(original);
    total_packed += static_cast<uint32_t>(packed);
    ratio_sum += ratio;
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1);
    return 1;
}

// The name is taken whole: what lies past the header buffer is read with one
// more positioned read.  A zero byte always ends it.
void ArcBrowser::take_name(const NameField& name) {
    uint64_t begin = name.offset;
    uint64_t end = begin + name.length;
    uint64_t in_header = std::min<uint64_t>(end, header_size);
    uint64_t stop = begin;
    while (stop < in_header && header[stop] != 0) ++stop;
    const char* first = reinterpret_cast<const char*>(header) + std::min(begin, in_header);
    size_t first_length = static_cast<size_t>(stop > begin ? stop - begin : 0);
    bool whole = stop < in_header || end <= header_size || read_count < header_size;
    if (whole && !name.backslash_separators) {
        item_name.assign(first, static_cast<int32_t>(first_length));
        return;
    }
    std::string text(first, first_length);
    if (!whole) {
        uint64_t from = std::max<uint64_t>(begin, header_size);
        std::vector<uint8_t> rest(static_cast<size_t>(end - from));
        int32_t got = in.read_at(next_offset + from, rest.data(), static_cast<int32_t>(rest.size()));
        const void* zero = std::memchr(rest.data(), 0, static_cast<size_t>(got));
        size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - rest.data())
                        : static_cast<size_t>(got);
        text.append(reinterpret_cast<const char*>(rest.data()), n);
    }
    if (name.backslash_separators) std::replace(text.begin(), text.end(), '\\', '/');
    item_name.assign(text.data(), static_cast<int32_t>(text.size()));
}

void ArcBrowser::take_stamp(uint32_t v, bool date_first) {
    if (date_first) {
        day = v & 31;
        month = (v >> 5) & 15;
        year = (v >> 9) & 127;
        hour = (v >> 27) & 31;
        minute = (v >> 21) & 63;
    } else {
        day = (v >> 16) & 31;
        month = (v >> 21) & 15;
        year = (v >> 25) & 127;
        hour = (v >> 11) & 31;
        minute = (v >> 5) & 63;
    }
}

uint32_t ArcBrowser::average_ratio() const {
    return count == 0 ? 0 : ratio_sum / static_cast<uint32_t>(count);
}

std::string& ArcBrowser::top_report(std::string& buf) {
    buf.assign(kind_name(kind));
    buf += ": ";
    buf.append(arc_name.c_str(), static_cast<size_t>(arc_name.length()));
    return buf;
}

std::string& ArcBrowser::item_report(std::string& buf) {
    buf.clear();
    append_comma_entry(buf, static_cast<uint32_t>(original), static_cast<uint32_t>(packed), ratio, day, month, year,
                       hour, minute);
    buf.append(item_name.c_str(), static_cast<size_t>(item_name.length()));
    return buf;
}

std::string& ArcBrowser::bottom_report(std::string& buf) {
    buf.clear();
    append_comma_totals(buf, total_original, total_packed, average_ratio(), static_cast<uint32_t>(count), file_word());
    return buf;
}
