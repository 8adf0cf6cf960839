// Wind and vector arithmetic: both direction conventions, the calm
// threshold, missing inputs, and the dot and cross products.
#include "foundation/vecttool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Marks a missing value, both as input and as expected output. A float holds -9999 exactly, so the
// tests may compare it with EXPECT_EQ.
constexpr float M = -9999.0f;

TEST(VectTool, ComponentsToWindAndPolarDirections) {
    // One vector under both conventions. Wind direction is where the flow comes from, polar
    // direction where it points, both clockwise from north (+v), so they lie 180 degrees apart:
    // (10, 0) gives 270 and 90.
    struct Case {
        float u, v;
        float wind_dir, polar_dir, spd;
    };
    const Case cases[] = {
        {0, -10, 0, 180, 10},       // from the north
        {-10, 0, 90, -90, 10},      // from the east
        {10, 0, 270, 90, 10},       // from the west
        {0, 10, 180, 0, 10},        // from the south
        {1, 1, 225, 45, std::sqrt(2.0f)},
        {-1, -1, 45, -135, std::sqrt(2.0f)},  // polar stays in -180..180
        {0.005f, 0.005f, 0, 0, 0.00707107f},  // calm: direction 0, speed kept
    };
    for (const Case& c : cases) {
        float dir, spd;
        EXPECT_EQ(vect2wind(c.u, c.v, &dir, &spd), 0) << c.u << "," << c.v;
        EXPECT_NEAR(dir, c.wind_dir, 1e-4) << c.u << "," << c.v;
        EXPECT_NEAR(spd, c.spd, 1e-6) << c.u << "," << c.v;
        // dir and spd are reused, so the wind results must be checked before this call overwrites
        // them.
        EXPECT_EQ(vect2polar(c.u, c.v, &dir, &spd), 0);
        EXPECT_NEAR(dir, c.polar_dir, 1e-4) << c.u << "," << c.v;
        EXPECT_NEAR(spd, c.spd, 1e-6);
    }
}

// Wind components carry a minus sign and polar ones do not: wind 270 at 10 gives u = -10 *
// sin(270) = 10, while polar 90 at 4 gives u = 4 * sin(90) = 4. The tolerance absorbs the rounding
// of sines and cosines that are zero in theory.
TEST(VectTool, DirectionAndSpeedToComponents) {
    float u, v;
    EXPECT_EQ(wind2vect(270, 10, &u, &v), 0);
    EXPECT_NEAR(u, 10, 1e-5);
    EXPECT_NEAR(v, 0, 1e-5);
    EXPECT_EQ(wind2vect(0, 10, &u, &v), 0);
    EXPECT_NEAR(u, 0, 1e-5);
    EXPECT_NEAR(v, -10, 1e-5);
    EXPECT_EQ(polar2vect(90, 4, &u, &v), 0);
    EXPECT_NEAR(u, 4, 1e-5);
    EXPECT_NEAR(v, 0, 1e-5);
    EXPECT_EQ(polar2vect(180, 4, &u, &v), 0);
    EXPECT_NEAR(u, 0, 1e-5);
    EXPECT_NEAR(v, -4, 1e-5);
}

// Every direction (also outside 0..360) and speed from 0.1 comes back,
// brought into 0..360, in both conventions.
TEST(VectTool, RoundTripsKeepDirectionAndSpeed) {
    // 7.5 is exact in binary, so the float counter gathers no rounding error and the loop does
    // reach 720.
    for (float dir = -720; dir <= 720; dir += 7.5f) {
        for (float spd : {0.1f, 1.0f, 17.3f, 250.0f}) {
            float u, v, d, s;
            wind2vect(dir, spd, &u, &v);
            ASSERT_EQ(vect2wind(u, v, &d, &s), 0);
            // fmod keeps the sign of its first argument, hence the added turn and second fmod:
            // -450 gives -90, then 270.
            float want = std::fmod(std::fmod(dir, 360.0f) + 360.0f, 360.0f);
            float diff = std::fabs(d - want);
            // Measures the shorter way round the circle, so 359.999 against 0 counts as 0.001 and
            // not as 359.999.
            EXPECT_LT(std::min(diff, 360 - diff), 2e-3) << dir << " " << spd;
            EXPECT_GE(d, 0.0f);
            EXPECT_LT(d, 360.0f);
            EXPECT_NEAR(s, spd, spd * 1e-5);

            polar2vect(dir, spd, &u, &v);
            ASSERT_EQ(vect2polar(u, v, &d, &s), 0);
            // d may be negative here while want lies in 0..360. Adding 720 keeps the difference
            // positive before the wrap: -90 against 270 gives -360, then 360, then 0.
            diff = std::fabs(std::fmod(d - want + 720.0f, 360.0f));
            EXPECT_LT(std::min(diff, 360 - diff), 2e-3) << dir << " " << spd;
            EXPECT_NEAR(s, spd, spd * 1e-5);
        }
    }
}

TEST(VectTool, MissingInputsGiveMissingOutputs) {
    using Conv = std::function<int(float, float, float*, float*)>;
    const Conv convs[] = {polar2vect, vect2polar, wind2vect, vect2wind};
    const float pairs[][2] = {{M, 10}, {10, M}, {M, M}};
    for (const Conv& f : convs) {
        for (const auto& p : pairs) {
            // Starting at 1 shows that both outputs are really overwritten, even when just one
            // input is missing.
            float a = 1, b = 1;
            EXPECT_EQ(f(p[0], p[1], &a, &b), -1);
            EXPECT_EQ(a, M);
            EXPECT_EQ(b, M);
        }
        // NaN is a number here, not a missing value.
        float a = 1, b = 1;
        EXPECT_EQ(f(std::numeric_limits<float>::quiet_NaN(), 1, &a, &b), 0);
    }
}

TEST(VectTool, DotAndCrossProducts) {
    EXPECT_FLOAT_EQ(dot_product({1, 2, 3}, {4, 5, 6}), 32);
    // Only x marks a missing vector; another -9999 is a number.
    EXPECT_FLOAT_EQ(dot_product({1, M, 0}, {1, 1, 0}), 1 + M);
    EXPECT_EQ(dot_product({M, 1, 1}, {1, 1, 1}), M);
    EXPECT_EQ(dot_product({1, 1, 1}, {M, 1, 1}), M);

    VECT w;
    EXPECT_EQ(cross_product({1, 0, 0}, {0, 1, 0}, &w), 0);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.z, 1);
    // By hand: 3*7 - 4*6 = -3, 4*5 - 2*7 = 6 and 2*6 - 3*5 = -3. Whole numbers this small are
    // exact in float, so no tolerance is needed.
    EXPECT_EQ(cross_product({2, 3, 4}, {5, 6, 7}, &w), 0);
    EXPECT_EQ(w.x, -3);
    EXPECT_EQ(w.y, 6);
    EXPECT_EQ(w.z, -3);
    EXPECT_EQ(cross_product({M, 0, 0}, {0, 1, 0}, &w), -1);
    EXPECT_EQ(w.x, M);
    EXPECT_EQ(w.y, M);
    EXPECT_EQ(w.z, M);
}

// The conversions against their formulas evaluated in double precision,
// over the whole circle by half degrees.
TEST(VectTool, ConversionsAgainstTheFormulas) {
    const double d2r = 3.14159265358979323846 / 180;
    for (int k = 0; k < 720; k++) {
        float dir = 0.5f * static_cast<float>(k);
        for (float spd : {0.1f, 1.0f, 7.3f, 50.0f, 299.9f}) {
            // Float rounding grows with the value, so the tolerance does too: speed 50 allows
            // 2.5e-5, about four float epsilons relative to the speed.
            const double tol = 5e-7 * std::max(static_cast<double>(spd), 1e-3);
            const double su = std::sin(dir * d2r) * spd, cu = std::cos(dir * d2r) * spd;
            float u, v, d, s;
            ASSERT_EQ(wind2vect(dir, spd, &u, &v), 0);
            EXPECT_NEAR(u, -su, tol) << dir << " " << spd;
            EXPECT_NEAR(v, -cu, tol) << dir << " " << spd;
            ASSERT_EQ(vect2wind(u, v, &d, &s), 0);
            double diff = std::fabs(std::fmod(static_cast<double>(d) - dir + 720.0, 360.0));
            EXPECT_LT(std::min(diff, 360 - diff), 1e-4) << dir << " " << spd;
            EXPECT_NEAR(s, spd, spd * 1e-6) << dir << " " << spd;

            ASSERT_EQ(polar2vect(dir, spd, &u, &v), 0);
            EXPECT_NEAR(u, su, tol) << dir << " " << spd;
            EXPECT_NEAR(v, cu, tol) << dir << " " << spd;
            ASSERT_EQ(vect2polar(u, v, &d, &s), 0);
            // Both ends are allowed, since -180 and 180 name the same direction.
            EXPECT_GE(d, -180.0f);
            EXPECT_LE(d, 180.0f);
            diff = std::fabs(std::fmod(static_cast<double>(d) - dir + 720.0, 360.0));
            EXPECT_LT(std::min(diff, 360 - diff), 1e-4) << dir << " " << spd;
            EXPECT_NEAR(s, spd, spd * 1e-6) << dir << " " << spd;
        }
    }
}

// Products of random vectors against numpy.
TEST(VectTool, ProductsAgainstNumpy) {
    std::ifstream in(std::string(ZOR_REFERENCE_DIR) + "/products.txt");
    ASSERT_TRUE(in) << "no reference products";
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        // Each line holds the first vector (0-2), the second (3-5), their dot product (6) and
        // their cross product (7-9).
        double a[10];
        for (double& x : a) l >> x;
        VECT u = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
        VECT v = {static_cast<float>(a[3]), static_cast<float>(a[4]), static_cast<float>(a[5])};
        // Relative to the size of the terms, as a float sum of products
        // loses what cancels.
        const double mag = (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2])) *
                           (std::fabs(a[3]) + std::fabs(a[4]) + std::fabs(a[5]));
        // For (1, 1, 0) and (1, -1, 0) the dot product is 0 but mag is 4, which leaves a tolerance
        // of 4e-6 where one relative to the result would be zero.
        EXPECT_NEAR(dot_product(u, v), a[6], 1e-6 * mag) << line;
        VECT w;
        ASSERT_EQ(cross_product(u, v, &w), 0);
        EXPECT_NEAR(w.x, a[7], 1e-6 * mag) << line;
        EXPECT_NEAR(w.y, a[8], 1e-6 * mag) << line;
        EXPECT_NEAR(w.z, a[9], 1e-6 * mag) << line;
        n++;
    }
    // Without this count an empty or shortened reference file would pass, as the loop would just
    // compare fewer lines.
    EXPECT_EQ(n, 200);
}

}  // namespace
