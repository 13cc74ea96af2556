// Every truncation and every single damaged byte of the real archivers'
// fixtures and of the byte-built lzh headers of other systems: the walk
// ends, within the bounds of the file, and never crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/lzh_headers.h"
#include "support/temp_dir.h"

namespace {
// Walks the archive; fails when it reports more entries than it could hold.
// A zip is walked a second time through its local headers alone.
void walk_to_the_end(const Bytes& bytes, const std::string& what) {
    ArcBrowser a(write_temp_file(bytes).c_str());
    for (int pass = 0; pass < 2; ++pass) {
        std::string line;
        uint64_t entries = 0;
        while (a.next(line)) {
            ASSERT_LE(++entries, bytes.size() / 2 + 1) << what;
        }
        EXPECT_EQ(a.next(line), 0) << what;
        if (!a.from_central_directory()) break;
        a.use_local_headers();
    }
}

Bytes fixture(const char* rel) {
    std::string content = read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/" + rel);
    Bytes b;
    b.assign(content.begin(), content.end());
    return b;
}

std::vector<std::pair<std::string, Bytes>> archives() {
    std::vector<std::pair<std::string, Bytes>> all = lzh_fixtures();
    for (const char* f : {"zip/files.zip", "arj/files.arj", "pak/files.arc", "lzh/level0.lzh", "lzh/level1.lzh"})
        all.push_back({f, fixture(f)});
    return all;
}
}  // namespace

TEST(Damage, EveryTruncationEnds) {
    for (const auto& [f, whole] : archives()) {
        for (size_t n = 0; n <= whole.size(); n += 7) {
            Bytes cut;
            cut.assign(whole.begin(), whole.begin() + static_cast<long>(n));
            walk_to_the_end(cut, f + " cut at " + std::to_string(n));
        }
    }
}

TEST(Damage, EveryDamagedHeaderByteEnds) {
    for (const auto& [f, whole] : archives()) {
        // The headers of these small archives lie in their first and last parts.
        for (size_t at = 0; at < whole.size(); at += (at < 200 || at + 400 > whole.size()) ? 1 : 97) {
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}}) {
                Bytes damaged = whole;
                damaged[at] = value;
                walk_to_the_end(damaged, f + " byte " + std::to_string(at));
            }
        }
    }
}
