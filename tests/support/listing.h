// An archive walked to its end through the reader, for tests that decode
// entries again or compare two listings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ArcBrowser;

struct Listing {
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;  // of each line's entry
};

Listing walk_with_positions(ArcBrowser& archive);

// vm's own listing of the archive, one line per entry, each with " | " and
// the entry's name.
std::vector<std::string> listing(const std::string& archive);
// The names of the archive's entries, as the reader gives them.
std::vector<std::string> names_listed(const std::string& archive);
