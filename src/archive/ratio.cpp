#include "archive/ratio.h"

#include <bit>

// The figure has always been computed as the x87 extended format gives it:
// both sizes rounded to single precision, then packed / (original / 100)
// with a 64-bit significand, rounding to nearest, truncated (9/9 shows 99,
// not 100).  The same figure comes from integers here, without the slow
// extended-precision division:
//
// The two roundings move the quotient by less than r * 2^-62 from the exact
// r = 100 p / o, and a fraction of r is at least 1 / o away from a whole
// number, which is more since 100 p < 2^38.  So unless r is a whole number
// k, the figure is r truncated.  When it is one, the figure is k or k - 1:
// k - 1 when original / 100 was rounded up by so much that p divided by it
// falls more than half a step of the format below k.
namespace {
using u128 = unsigned __int128;

// For 0 < o <= 2^31 and 0 <= p <= 2^31, both whole numbers.
uint64_t magnitude(uint64_t o, uint64_t p) {
    uint64_t hundred_p = 100 * p;
    uint64_t k = hundred_p / o;
    if (hundred_p % o != 0 || k == 0) return k;
    // original / 100 with a 64-bit significand: M * 2^-shift, M rounded to
    // nearest, ties to even, from the exact o * 2^shift / 100.
    int shift = 71 - std::bit_width(o);
    if ((u128{o} << shift) >= u128{100} << 64) --shift;
    u128 scaled = u128{o} << shift;
    // scaled / 100 in two 64-bit steps (a 128-bit division is a slow call):
    // o 2^25 first, then its remainder shifted by the rest, below 2^52.
    uint64_t high = o << 25, low = high % 100 << (shift - 25);
    u128 m = (u128{high / 100} << (shift - 25)) + low / 100;
    uint64_t rest = low % 100;
    if (rest > 50 || (rest == 50 && (m & 1) != 0)) ++m;
    // 100 M - o 2^shift: how far M lies above the exact value, times 100.
    if (m * 100 <= scaled) return k;
    u128 above = m * 100 - scaled;
    // Half the step of the format just below k is 2^(e - 64) where
    // 2^e < k < 2^(e+1), and 2^(e - 65) when k is 2^e.  The quotient stays
    // k while k * above / (100 M) is at most that (a tie goes to k, whose
    // significand is even).
    int e = std::bit_width(k) - 1;
    int half_step = std::has_single_bit(k) ? 65 - e : 64 - e;
    return (u128{k} * above << half_step) <= m * 100 ? k : k - 1;
}
}  // namespace

uint32_t entry_ratio(int32_t original, int32_t packed) {
    if (original == 0) return 0;
    // Rounded to single precision, as the figure has always been.
    auto o = static_cast<int64_t>(static_cast<float>(original));
    auto p = static_cast<int64_t>(static_cast<float>(packed));
    uint64_t m = magnitude(static_cast<uint64_t>(o < 0 ? -o : o), static_cast<uint64_t>(p < 0 ? -p : p));
    int64_t figure = (o < 0) != (p < 0) ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
    return static_cast<uint32_t>(figure);
}

// Sizes past 2^32 never had a figure of the old form: this one is exact.
uint32_t wide_entry_ratio(uint64_t original, uint64_t packed) {
    if (original == 0) return 0;
    u128 figure = u128{packed} * 100 / original;
    return figure > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(figure);
}
