// UTF-16 names (7z, rar 4's Unicode field, Joliet) to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends `units` UTF-16 units at `p`, little-endian or big-endian (Joliet),
// surrogate pairs joined and a lone one shown as U+FFFD, in UTF-8.
void append_utf16(std::string& out, const uint8_t* p, size_t units, bool big_endian);
