#pragma once

#include <cstdint>

// Packed size in percent of the original size, as the listing shows it.
uint32_t entry_ratio(int32_t original, int32_t packed);
// The same for sizes from 64-bit fields past 2^31: 100 * packed / original,
// truncated, held at the largest 32-bit figure.
uint32_t wide_entry_ratio(uint64_t original, uint64_t packed);
