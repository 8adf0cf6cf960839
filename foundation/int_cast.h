// Conversions to an integer of floating-point values that come from data
// or a caller (coordinates, sizes, counts, cells). A cast of a value
// outside the integer type's range, or of NaN, is undefined behaviour: an
// optimised build may make any number of it. These give the nearest end of
// the range instead, and the value the caller names for NaN.
#ifndef ZOR_INT_CAST_H
#define ZOR_INT_CAST_H

#include <limits>

// `v` truncated toward zero as a cast does, held within the range of I;
// `if_nan` for NaN. Infinities give the ends of the range.
template <class I>
constexpr I zor_clamp_cast(double v, I if_nan) {
    static_assert(std::numeric_limits<I>::is_integer, "an integer type");
    // The ends as doubles: exact for 32 bits and less; for 64 bits the
    // upper one rounds up to 2^63 (2^64), the first value that no longer fits.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v != v) return if_nan;
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// The same for an int.
constexpr int zor_to_int(double v, int if_nan) { return zor_clamp_cast<int>(v, if_nan); }

#endif
