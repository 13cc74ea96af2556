// The list keeps every position and first byte as given, whether a chunk
// holds them as offsets from its first or whole, added one by one or in
// blocks of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser/entry_list.h"

namespace {
// Cases are sized around this length so that their odd positions fall on both sides of a chunk
// boundary.
constexpr size_t chunk = 1 << 16;
constexpr uint64_t four_gib = uint64_t{1} << 32;

struct Case {
    std::string what;
    std::vector<uint64_t> positions;
};

// `n` positions rising by `step` from `from`, with `odd` at index `at`.
std::vector<uint64_t> rising(size_t n, uint64_t from, uint64_t step, size_t at = SIZE_MAX, uint64_t odd = 0) {
    std::vector<uint64_t> p(n);
    // Index `at` takes `odd` and the rise carries on after it: rising(4, 10, 5, 2, 0) gives 10,
    // 15, 0, 25. The default SIZE_MAX is no index of the vector, so nothing is replaced.
    for (size_t i = 0; i < n; ++i) p[i] = i == at ? odd : from + i * step;
    return p;
}

std::vector<Case> cases() {
    uint64_t near_top = (uint64_t{1} << 56) - 3 * chunk;
    // From a first position of 7, 7 + four_gib is an offset of 2^32, one too large for 32 bits,
    // while 6 + four_gib is the largest that fits. A position below the chunk's first would need a
    // negative offset.
    return {
        {"rising over three chunks", rising(2 * chunk + 5, 100, 37)},
        {"4 GiB past the chunk's first", rising(chunk + 10, 7, 1, 9, 7 + four_gib)},
        {"just under 4 GiB past it", rising(chunk + 10, 7, 1, 9, 6 + four_gib)},
        {"falling below the chunk's first", rising(chunk + 10, 5000, 3, chunk + 4, 4999)},
        {"the odd one first after a boundary", rising(2 * chunk + 1, 1, 1, chunk, 0)},
        {"the odd one last in a chunk", rising(2 * chunk, 1, 1, chunk - 1, 0)},
        {"near 2^56 and past it", rising(2 * chunk, near_top, 1)},
        {"steps of more than 4 GiB", rising(chunk + 3, 0, four_gib + 1)},
        {"the largest", {UINT64_MAX, 0, UINT64_MAX - 1}},
    };
}

// Wraps modulo 256; as 7 is odd, any 256 neighbouring entries all differ, so a byte stored a few
// places off shows.
uint8_t first_byte_for(size_t i) { return static_cast<uint8_t>(i * 7 + 1); }

// The size is checked first so that the loop reads no entry the list lacks. A failed ASSERT leaves
// only this function; the caller goes on.
void expect_same(const EntryList& list, const Case& c, const std::string& how) {
    ASSERT_EQ(list.size(), c.positions.size()) << c.what << how;
    for (size_t i = 0; i < c.positions.size(); ++i) {
        ASSERT_EQ(list.position(i), c.positions[i]) << c.what << how << " at " << i;
        ASSERT_EQ(list.first_byte(i), first_byte_for(i)) << c.what << how << " at " << i;
    }
}
}  // namespace

TEST(EntryList, KeepsEveryPositionAddedOrAppended) {
    for (const Case& c : cases()) {
        std::vector<uint8_t> bytes(c.positions.size());
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = first_byte_for(i);

        EntryList added;
        for (size_t i = 0; i < c.positions.size(); ++i) added.add(c.positions[i], bytes[i]);
        expect_same(added, c, " (added)");

        // Blocks that end inside a chunk, on its boundary and across it.
        for (size_t block : {size_t{1}, size_t{4096}, size_t{5000}, chunk + 1}) {
            // 4096 divides the chunk, so its 16th block ends on the boundary; the 14th block of
            // 5000 runs across it, from 65000 to 70000.
            EntryList appended;
            for (size_t at = 0; at < c.positions.size(); at += block)
                appended.append(c.positions.data() + at, bytes.data() + at,
                                std::min(block, c.positions.size() - at));
            expect_same(appended, c, " (appended by " + std::to_string(block) + ")");
        }
    }
}

TEST(EntryList, ClearedListStartsAfresh) {
    EntryList list;
    // The second position lies below the first, so no offset from the first can hold it. After
    // clear(), 5 and 6 must not be read against what these two left.
    list.add(four_gib * 3, 'a');
    list.add(1, 'b');
    list.clear();
    EXPECT_TRUE(list.empty());
    list.add(5, 'c');
    list.add(6, 'd');
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.position(0), 5u);
    EXPECT_EQ(list.position(1), 6u);
    EXPECT_EQ(list.first_byte(1), 'd');
}
