// The directory walk over any bytes: recognition, every layout, all reports.
// Properties: the walk ends, a second walk after detect lists the same, each
// entry decoded again from its position gives its line, the damage found is
// inside the file and found again, and a zip walked through its local
// headers instead of its central directory ends too.  Compressed streams
// (tar.gz and the rest) are unpacked on the way.  Each entry's JSON and CSV
// lines fit the room their writer asks for.  An input that starts as an
// ISO volume descriptor is walked again behind the 32 KiB that come before
// the descriptors of an image, which no input of the fuzz's length reaches
// itself.
#include <cstring>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/report_format.h"
#include "entry/listing_forms.h"
#include "fuzz_target.h"

namespace {
constexpr size_t iso_descriptors_at = 32768;

void walk(const uint8_t* data, size_t size) {
    ArcBrowser a("fuzz input", data, size);
    std::string line, report;
    std::vector<std::string> first;
    std::vector<uint64_t> positions;
    while (a.next(line)) {
        first.push_back(line);
        positions.push_back(a.entry_position);
        report.clear();
        append_screen_entry(report, a.original, a.packed, a.ratio, a.day, a.month, a.year, a.hour, a.minute);
        ListedEntry e;
        e.name = e.name_bytes = a.stored_name();
        e.size = a.original;
        e.packed = a.packed;
        e.position = a.entry_position;
        std::string room(entry_room(e), '\0');
        FUZZ_CHECK(static_cast<size_t>(put_json_entry(room.data(), e) - room.data()) <= room.size());
        FUZZ_CHECK(static_cast<size_t>(put_csv_entry(room.data(), e) - room.data()) <= room.size());
        // Every advance is at least two bytes (of the file, or of the
        // stream a compressed file unpacks to); a 7z's header is packed.
        FUZZ_CHECK(first.size() <= size / 2 + 1 || a.from_listing() ||
                   (read_from_stream(a.kind) && a.kind != kind_tar && a.kind != kind_ar && a.kind != kind_cpio));
    }
    a.top_report(report);
    a.bottom_report(report);
    report.clear();
    append_screen_totals(report, a.total_original, a.total_packed, a.ratio_sum, static_cast<uint32_t>(a.count),
                         "files");
    FUZZ_CHECK(static_cast<size_t>(a.count) == first.size());
    uint64_t damaged_at = a.damaged_at;
    FUZZ_CHECK(damaged_at == ArcBrowser::not_damaged || damaged_at <= size || a.damage_in_stream);
    a.detect();
    size_t i = 0;
    while (a.next(line)) {
        FUZZ_CHECK(i < first.size() && line == first[i]);
        ++i;
    }
    FUZZ_CHECK(i == first.size());
    FUZZ_CHECK(a.damaged_at == damaged_at);
    for (size_t j = first.size(); j-- > 0;) FUZZ_CHECK(a.decode_at(positions[j], line) == 1 && line == first[j]);
    FUZZ_CHECK(a.damaged_at == damaged_at);
    if (a.from_central_directory()) {
        a.use_local_headers();
        size_t walked = 0;
        while (a.next(line)) FUZZ_CHECK(++walked <= size / 2 + 1);
    }
}
}  // namespace

FUZZ_TARGET(fuzz_walk) {
    walk(data, size);
    if (size > 6 && std::memcmp(data + 1, "CD001", 5) == 0) {
        std::vector<uint8_t> image(iso_descriptors_at, 0);
        image.insert(image.end(), data, data + size);
        walk(image.data(), image.size());
    }
    return 0;
}
