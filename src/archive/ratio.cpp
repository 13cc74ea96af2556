#include "archive/ratio.h"

#include <limits>

// The figures must come out as the x87 extended format gives them (9/9 shows
// 99, not 100): long double on x86-64 is that format, a 64-bit significand
// rounding to nearest.  Refuse to build where it is not.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must have a 64-bit significand");

uint32_t entry_ratio(int32_t original, int32_t packed) {
    if (original == 0) return 0;
    volatile float o = static_cast<float>(original);
    volatile float p = static_cast<float>(packed);
    long double per_cent = static_cast<long double>(o) / 100.0L;
    long double quotient = static_cast<long double>(p) / per_cent;
    return static_cast<uint32_t>(static_cast<int64_t>(quotient));
}
