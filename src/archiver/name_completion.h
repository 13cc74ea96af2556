// What Tab completes a typed path to: the names in its folder that begin
// as its last part does, and the start they all share.
#pragma once

#include <string>
#include <vector>

struct Completion {
    std::string folder;              // the typed folder, with its slash; empty for the current one
    std::vector<std::string> names;  // the names found there (none when the folder cannot be read)
    std::string shared;              // the start every one of them shares
};

// Hidden names count only when the last part begins with a dot.
Completion complete_path(const std::string& typed, bool folders_only);
