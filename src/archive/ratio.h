#pragma once

#include <cstdint>

// Packed size in percent of the original size, as the listing shows it.
uint32_t entry_ratio(int32_t original, int32_t packed);
