// The key table as lines of text, keys that do the same on one line: for
// the help screen and for the usage text that vm --help prints.
#pragma once

#include <string>
#include <vector>

#include "browser/keys.h"

struct KeyGroup {
    std::string keys;  // "Enter, Space, F3"
    const char* what;
    BrowserCommand command;
};

// The groups in the table's order, then the keys that no binding has.
std::vector<KeyGroup> key_groups();

std::vector<std::string> key_lines();
