// lzh headers of every level as the LHA programs of other systems write
// them, byte by byte, for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/builders.h"

struct LzhHeader {
    int level = 2;
    std::string method = "-lh5-";
    uint32_t packed = 0;    // the 32-bit field; at level 1 the extended headers are added
    uint32_t original = 0;
    uint32_t stamp = 0;     // level 0 and 1: time word, date word; level 2 and 3: Unix time
    uint8_t os = 'U';
    std::string name;       // level 0 and 1: the name in the base header
    std::vector<std::pair<uint8_t, std::string>> extended;
    std::string level_0_tail;  // level 0: bytes after the data CRC (a Unix area)
    uint64_t data = 0;      // zero bytes of data after the header
    int total_adjust = 0;   // added to the stored total header size (OS-9 gives it 2 short)
};

Bytes lzh_header(const LzhHeader& h);
// Extended headers' data: 0x42 and 0x54, and the level-0 Unix area.
std::string lzh_sizes_64(uint64_t packed, uint64_t original);
std::string lzh_unix_time(uint32_t seconds);
std::string lzh_level_0_unix_area(uint32_t seconds);

// The archives the tests list, by name, each with its closing zero byte.
std::vector<std::pair<std::string, Bytes>> lzh_fixtures();
