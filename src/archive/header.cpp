#include "archive/header.h"

#include <cstring>

#include "archive/archive_file.h"

void HeaderView::read_further(uint64_t at, uint8_t* out, uint32_t n) const {
    int32_t got = n > 0 ? file.read_at(offset + at, out, static_cast<int32_t>(n)) : 0;
    std::memset(out + got, 0, n - static_cast<uint32_t>(got));
}
