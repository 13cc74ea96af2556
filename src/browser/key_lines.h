// The key table as lines of text, keys that do the same on one line: for
// the usage text that vm --help prints.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> key_lines();
