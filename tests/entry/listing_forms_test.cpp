// The forms for scripts keep the last entry's figures written: a line must
// read the same whether they were kept or written afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entry/listing_forms.h"

namespace {
std::string line_of(const ListedEntry& e, bool json, EntryFigures* kept) {
    std::string room(entry_room(e), '\0');
    char* end = json ? (kept ? put_json_entry(room.data(), e, *kept) : put_json_entry(room.data(), e))
                     : (kept ? put_csv_entry(room.data(), e, *kept) : put_csv_entry(room.data(), e));
    return room.substr(0, static_cast<size_t>(end - room.data()));
}

TEST(ListingForms, KeptFiguresFollowEveryFieldThatChanges) {
    ListedEntry first;
    first.name = first.name_bytes = "dir/file.txt";
    first.shown_as_stored = true;
    first.size = 1;
    first.packed = 1;
    first.ratio = 100;
    first.has_time = true;
    first.time = {1993, 6, 5, 14, 7, 0, false, 0};
    // Each step changes one field of the entry before it, then one changes
    // nothing at all; a long name and a link's target come between.
    std::vector<std::function<void(ListedEntry&)>> steps = {
        [](ListedEntry&) {},
        [](ListedEntry& e) { e.size = 123456789012; },
        [](ListedEntry& e) { e.packed = 7; },
        [](ListedEntry& e) { e.has_packed = false; },
        [](ListedEntry& e) { e.ratio = 42; },
        [](ListedEntry& e) { e.time.second = 59; },
        [](ListedEntry& e) { e.time.year = 2026; },
        [](ListedEntry& e) { e.time.zone_known = true; },
        [](ListedEntry& e) { e.time.zone_minutes = -90; },
        [](ListedEntry& e) { e.has_time = false; },
        [](ListedEntry& e) { e.folder = true; },
        [](ListedEntry& e) { e.link = true; },
        [](ListedEntry& e) { e.has_target = true, e.target = "a \"target\", quoted"; },
        [](ListedEntry& e) { e.has_target = false, e.target = {}; },
        [](ListedEntry& e) { e.encrypted = true; },
        [](ListedEntry& e) { e.name = e.name_bytes = "a name of more than sixteen bytes, with a comma"; },
        [](ListedEntry& e) { e.position = 99999999999; },
        [](ListedEntry& e) { e.folder = e.link = e.encrypted = false; },
        [](ListedEntry&) {},
    };
    for (bool json : {true, false}) {
        EntryFigures kept;
        ListedEntry e = first;
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i](e);
            EXPECT_EQ(line_of(e, json, &kept), line_of(e, json, nullptr)) << (json ? "json" : "csv") << " step " << i;
        }
    }
}
}  // namespace
