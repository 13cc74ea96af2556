/*
 * Fetches header bytes beyond those at hand, past the window when the view lies in it, and zeroes
 * what was not read.
 */
#include "archive/header.h"

#include <cstring>

#include "archive/archive_file.h"

void HeaderView::read_further(uint64_t at, uint8_t* out, uint32_t n) const {
    int32_t got = 0;
    if (n > 0 && bytes_in_window) got = static_cast<int32_t>(file.read_past_window(offset + at, out, n));
    else if (n > 0) got = file.read_at(offset + at, out, static_cast<int32_t>(n));
    std::memset(out + got, 0, n - static_cast<uint32_t>(got));
}
