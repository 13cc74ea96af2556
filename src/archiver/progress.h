// How a command over many entries tells how far it has come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Told the entries done of all and the one at hand; false asks the command
// to stop.  Asked between steps, and at least every 100 ms while an archiver
// runs.
using Progress = std::function<bool(int64_t done, int64_t all, const std::string& name)>;
