// The CRC-32 of zip, arj, rar and 7z (polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32_of(const uint8_t* p, size_t n);
