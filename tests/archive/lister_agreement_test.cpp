// The reader's listing of the real archivers' fixtures agrees with what those
// archivers list themselves: names, original and packed sizes, in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/process.h"

namespace {
// One archive entry as either side lists it. Equality is looser than field by field, because a
// negative packed size stands for unknown.
struct Listed {
    std::string name;
    long original = -1;
    long packed = -1;  // -1 where the lister does not show it
    bool operator==(const Listed& o) const {
        // An unknown packed size on either side matches any other, so packed -1 equals packed 300
        // as long as name and original size agree.
        return name == o.name && original == o.original && (packed < 0 || o.packed < 0 || packed == o.packed);
    }
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << " " << l.original << " " << l.packed;
}

// Walks the archive to its end, reading the entry's fields after each successful next(); the
// formatted line itself is ignored.
std::vector<Listed> ours(const std::string& path) {
    ArcBrowser a(path.c_str());
    std::vector<Listed> entries;
    std::string line;
    while (a.next(line)) entries.push_back({a.item_name.c_str(), static_cast<long>(a.original), static_cast<long>(a.packed)});
    return entries;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::vector<std::string> lines_of(const std::vector<std::string>& argv) {
    // The tests pass archive paths relative to this fixtures directory.
    ProcessResult r = run_process(argv, std::string(VM_SOURCE_DIR) + "/tests/fixtures");
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string fixture(const std::string& rel) { return std::string(VM_SOURCE_DIR) + "/tests/fixtures/" + rel; }
}  // namespace

TEST(ListerAgreement, Zip) {
    std::vector<Listed> theirs;
    for (const std::string& l : lines_of({"/usr/bin/unzip", "-Zl", "zip/files.zip"})) {
        auto w = words(l);
        // The word count is tested first, so l[0] is never read from an empty line. Headings and
        // totals fail the test on the first character.
        if (w.size() >= 10 && (l[0] == '-' || l[0] == 'd')) theirs.push_back({w[9], std::stol(w[3]), std::stol(w[5])});
    }
    // Without this, a lister that printed nothing would agree with a reader that found nothing.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours(fixture("zip/files.zip")), theirs);
}

TEST(ListerAgreement, Pak) {
    std::vector<Listed> theirs;
    for (const std::string& l : lines_of({"/usr/bin/nomarch", "-l", "pak/files.arc"})) {
        auto w = words(l);
        // The -1 leaves packed sizes out of the comparison.
        if (w.size() == 4) theirs.push_back({w[0], std::stol(w[1]), -1});
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours(fixture("pak/files.arc")), theirs);
}

TEST(ListerAgreement, LzhLevel0) {
    std::vector<Listed> theirs;
    for (const std::string& l : lines_of({"/usr/bin/lha", "l", "lzh/level0.lzh"})) {
        auto w = words(l);
        if (!w.empty() && w[0] == "[generic]") theirs.push_back({w.back(), std::stol(w[1]), -1});
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours(fixture("lzh/level0.lzh")), theirs);
}

TEST(ListerAgreement, Arj) {
    std::vector<Listed> theirs;
    std::vector<std::string> lines = lines_of({"/usr/bin/arj", "v", "arj/files.arj"});
    // Each entry spans two lines; i + 1 < size keeps lines[i + 1] in range, even with no output.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        // For "001) a.txt" the parenthesis is at index 3 and substr(5) gives "a.txt", keeping any
        // blanks in the name.
        if (l.size() > 5 && l[3] == ')' && l[4] == ' ') {
            auto sizes = words(lines[i + 1]);
            theirs.push_back({l.substr(5), std::stol(sizes[2]), std::stol(sizes[3])});
        }
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours(fixture("arj/files.arj")), theirs);
}
