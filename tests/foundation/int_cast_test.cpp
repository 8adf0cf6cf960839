// Float-to-integer conversions held within the integer's range.
#include "foundation/int_cast.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

// Checks that converting a double to an integer drops the fraction toward zero, stops at the
// target type's limits, and returns the caller's fallback for NaN alone. Infinities are held at
// the limits like other large values. The table covers int, with values on both sides of each
// limit; the second test covers narrower and wider types.
TEST(IntCast, ValuesOfEveryKindStayInRange) {
    const struct Case {
        double v;
        int want;
    } cases[] = {
        {0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {1e30, INT_MAX},
        {-1e30, INT_MIN},
        {FLT_MAX, INT_MAX},
        {-DBL_MAX, INT_MIN},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {NAN, -9999},
    };
    for (const Case& c : cases) EXPECT_EQ(zor_to_int(c.v, -9999), c.want) << c.v;
}

TEST(IntCast, NarrowAndWideTypes) {
    EXPECT_EQ(zor_clamp_cast<short>(40000.5, 0), SHRT_MAX);
    EXPECT_EQ(zor_clamp_cast<short>(-1e9, 0), SHRT_MIN);
    EXPECT_EQ(zor_clamp_cast<short>(-123.7, 0), -123);
    EXPECT_EQ(zor_clamp_cast<unsigned char>(255.9, 0), 255);
    // The fraction goes first: -0.5 becomes 0, which is in range, so the fallback 7 is not used.
    EXPECT_EQ(zor_clamp_cast<unsigned char>(-0.5, 7), 0);
    EXPECT_EQ(zor_clamp_cast<unsigned char>(NAN, 7), 7);
    // 2^63 is the first double that a 64-bit int no longer holds; the one
    // below it is kept.
    EXPECT_EQ(zor_clamp_cast<std::int64_t>(9223372036854775808.0, 0), INT64_MAX);
    // Doubles just below 2^63 are 1024 apart, hence a result ending in 4784 instead of 5807.
    EXPECT_EQ(zor_clamp_cast<std::int64_t>(std::nextafter(9223372036854775808.0, 0.0), 0),
              INT64_C(9223372036854774784));
    EXPECT_EQ(zor_clamp_cast<std::int64_t>(-9223372036854775808.0, 0), INT64_MIN);
    EXPECT_EQ(zor_clamp_cast<std::uint64_t>(1e30, 0), UINT64_MAX);
    static_assert(zor_to_int(1e30, 0) == INT_MAX, "usable in constant expressions");
}
