// Every input that once made a fuzz target fail, run through that target
// again (a failing property aborts the test program), and the fixtures run
// through the walk target.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "support/lzh_headers.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
} targets[] = {
    {"walk", fuzz_walk},
    {"definitions", fuzz_definitions},
    {"regex", fuzz_regex},
    {"command", fuzz_command},
    {"typed", fuzz_typed},
};

int replay(const fs::path& dir, int (*run)(const uint8_t*, size_t)) {
    int count = 0;
    if (!fs::exists(dir)) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::string bytes = read_whole_file(entry.path().string());
        SCOPED_TRACE(entry.path().string());
        run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    return count;
}
}  // namespace

TEST(FuzzReplay, InputsThatFoundFaults) {
    for (const Target& t : targets) replay(fs::path(VM_SOURCE_DIR) / "fuzz/regressions" / t.name, t.run);
}

TEST(FuzzReplay, FixturesThroughTheWalk) {
    EXPECT_GT(replay(fs::path(VM_SOURCE_DIR) / "tests/fixtures", fuzz_walk), 0);
}

TEST(FuzzReplay, ByteBuiltLzhHeadersThroughTheWalk) {
    for (const auto& [name, bytes] : lzh_fixtures()) {
        SCOPED_TRACE(name);
        fuzz_walk(bytes.data(), bytes.size());
    }
}
