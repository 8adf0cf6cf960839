// Vertical interpolation in pressure, height and potential temperature,
// layer bounds, and the hydrostatic filling of temperatures, heights and
// pressures, against hand-worked cases, the ICAO standard atmosphere, the
// barometric formula and the heights of the Wyoming archive; and the merges
// of reported mandatory, significant and wind levels as tables of small
// reports.
#include "upperair/ua_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/calc.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_tool.h"

namespace {

constexpr float M = -9999.0f;
constexpr double kR = 287.05, kG = 9.8;

class UaMergeTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
    }
};

// A pressure sounding: the direction at 500 mb and the dew point at 300 mb
// are missing.
std::vector<UPA_level> sounding() {
    return {
        {1000, 100, 20, 15, 350, 10}, {850, 1500, 12, 8, 10, 20}, {700, 3100, 2, -5, 30, 30},
        {500, 5700, -15, -25, M, 40}, {300, 9300, -40, M, 250, 60},
    };
}

UPA_level level(float p, float h, float t, float td, float dir, float spd) { return {p, h, t, td, dir, spd}; }

void expect_level(const UPA_level& got, const UPA_level& want, double tol, const std::string& where) {
    const float g[] = {got.p, got.h, got.t, got.td, got.dir, got.spd};
    const float w[] = {want.p, want.h, want.t, want.td, want.dir, want.spd};
    const char* names[] = {"p", "h", "t", "td", "dir", "spd"};
    for (int i = 0; i < 6; i++) {
        if (w[i] == M)
            EXPECT_EQ(g[i], M) << where << " " << names[i];
        else
            EXPECT_NEAR(g[i], w[i], tol * std::max(1.0f, std::fabs(w[i]))) << where << " " << names[i];
    }
}

TEST_F(UaMergeTest, LayerBoundsAndCoordinates) {
    const struct {
        int coord;
        float bound, thick, top, bottom;
    } cases[] = {
        {100, 850, M, 840, 870},   {1, 850, M, 840, 870},       {116, 500, 50, 450, 550},
        {103, 1000, M, 1050, 800}, {106, 1000, 500, 1500, 500}, {113, 300, M, 305, 298},
        {100, M, M, M, M},         {103, M, 100, M, M},         {7, 100, M, M, M},
        {7, 100, 10, 110, 90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UPA_thick_top(c.coord, c.bound, c.thick), c.top) << c.coord << " " << c.bound;
        EXPECT_EQ(UPA_thick_bottom(c.coord, c.bound, c.thick), c.bottom) << c.coord << " " << c.bound;
    }

    UPA_level l = level(500, 5700, -15, -25, 270, 40);
    EXPECT_FLOAT_EQ(UPA_get_level(100, &l), -std::log(500.0f));
    EXPECT_FLOAT_EQ(UPA_get_level(1, &l), -std::log(500.0f));
    EXPECT_EQ(UPA_get_level(104, &l), 5700);
    EXPECT_NEAR(UPA_get_level(113, &l), 314.7507, 1e-3);
    EXPECT_EQ(UPA_get_level(7, &l), M);
    l.p = 0;
    EXPECT_EQ(UPA_get_level(100, &l), M);
    EXPECT_EQ(UPA_get_level(114, &l), M);

    std::vector<UPA_level> s = sounding();
    int ind = M;
    EXPECT_EQ(UPA_sfc_pres(s.data(), &ind), 1000);
    ind = 2;
    EXPECT_EQ(UPA_sfc_pres(s.data(), &ind), 700);
    EXPECT_EQ(UPA_sfc_pres(nullptr, nullptr), 1000);
}

TEST_F(UaMergeTest, InterpolatesInPressure) {
    std::vector<UPA_level> s = sounding();
    const struct {
        float p;
        UPA_level want;
        int index;
    } cases[] = {
        // At a level: that level, with the requested pressure.
        {850, level(850, 1500, 12, 8, 10, 20), 1},
        {1000, level(1000, 100, 20, 15, 350, 10), 1},
        {300, level(300, 9300, -40, M, 250, 60), 4},
        // 0.5 % below the bottom: a copy of the bottom level; 2 %: nothing.
        {1005, level(1000, 100, 20, 15, 350, 10), 0},
        {1020, level(M, M, M, M, M, M), 0},
        // Above the top: only the requested pressure.
        {250, level(250, M, M, M, M, M), 5},
        // Halfway in ln p from 350 to 10 degrees: north, not south.
        {921.95445f, level(921.95445f, 800, 16, 11.5f, 0, 15), 1},
        // A missing direction at 500 mb: from 30 at 700 to 250 at 300 mb the short way.
        {500, level(500, 5700, -15, -25, 334.4043f, 40), 3},
        {600, level(600, 4291.1585f, -5.7883f, -14.1628f, 4.5295f, 34.5814f), 3},
    };
    for (const auto& c : cases) {
        UPA_level r;
        int ind = UPA_interp(s.data(), static_cast<int>(s.size()), 100, c.p, &r);
        if (c.p == 921.95445f) {
            // 0 and 360 are the same direction.
            EXPECT_TRUE(std::fabs(r.dir) < 0.01 || std::fabs(r.dir - 360) < 0.01) << r.dir;
            r.dir = 0;
        }
        expect_level(r, c.want, 1e-4, "p " + std::to_string(c.p));
        EXPECT_EQ(ind, c.index) << c.p;
    }
    // The caller's array is left as it was.
    std::vector<UPA_level> again = sounding();
    EXPECT_EQ(std::memcmp(s.data(), again.data(), s.size() * sizeof(UPA_level)), 0);

    // A one-level sounding at its own pressure, and a dew point known only
    // at the bottom level asked for there.
    UPA_level r;
    EXPECT_EQ(UPA_interp(s.data(), 1, 100, 1000, &r), 1);
    expect_level(r, level(1000, 100, 20, 15, 350, 10), 1e-6, "one level");
    s[1].td = s[2].td = s[3].td = M;
    UPA_interp(s.data(), 5, 100, 1000, &r);
    EXPECT_EQ(r.td, 15);
    UPA_interp(s.data(), 5, 100, 990, &r);
    EXPECT_EQ(r.td, M);
}

TEST_F(UaMergeTest, SeveralRequestsAndUnusableOnes) {
    std::vector<UPA_level> s = sounding();
    const float values[] = {700, M, 0, -5, 400};
    UPA_level r[5];
    for (UPA_level& x : r) x = level(1, 1, 1, 1, 1, 1);
    // The index is the last request's.
    EXPECT_EQ(UPA_interp_levels(s.data(), 5, 100, values, r, 5), 4);
    EXPECT_EQ(r[0].h, 3100);
    for (int k = 1; k < 4; k++) expect_level(r[k], level(M, M, M, M, M, M), 0, "unusable " + std::to_string(k));
    EXPECT_EQ(r[4].p, 400);
    EXPECT_EQ(r[4].td, M);  // no dew point above 500 mb to interpolate to
    // Only num_result entries are written; no levels give missing results.
    UPA_level one[2] = {level(1, 1, 1, 1, 1, 1), level(2, 2, 2, 2, 2, 2)};
    EXPECT_EQ(UPA_interp_levels(s.data(), 5, 100, values, one, 1), 2);
    EXPECT_EQ(one[1].p, 2);
    EXPECT_EQ(UPA_interp(nullptr, 0, 100, 850, &one[0]), 0);
    expect_level(one[0], level(M, M, M, M, M, M), 0, "no levels");
}

// In height, brackets 400 mb apart give a pressure only within 3 m of one.
TEST_F(UaMergeTest, InterpolatesInHeight) {
    std::vector<UPA_level> s = {{1000, 0, 15, 10, 180, 10}, {600, 4000, -15, -20, 270, 50}};
    const struct {
        float h;
        UPA_level want;
        int index;
    } cases[] = {
        {-2, level(1000, 0, 15, 10, 180, 10), 0},
        {-5, level(M, M, M, M, M, M), 0},
        {0, level(1000, 0, 15, 10, 180, 10), 1},
        {2, level(1000, 2, 14.985f, 9.985f, 180.045f, 10.02f), 1},
        {3998, level(600, 3998, -14.985f, -19.985f, 269.955f, 49.98f), 1},
        {2000, level(M, M, M, M, M, M), 1},
        {3.5f, level(M, M, M, M, M, M), 1},
        {4000, level(600, 4000, -15, -20, 270, 50), 1},
        {4500, level(M, 4500, M, M, M, M), 2},
    };
    for (const auto& c : cases) {
        UPA_level r;
        EXPECT_EQ(UPA_interp(s.data(), 2, 103, c.h, &r), c.index) << c.h;
        expect_level(r, c.want, 1e-5, "h " + std::to_string(c.h));
    }
    // Closer brackets interpolate the pressure in height.
    s[1].p = 800;
    UPA_level r;
    UPA_interp(s.data(), 2, 105, 2000, &r);
    EXPECT_NEAR(r.p, 900, 1e-3);
}

TEST_F(UaMergeTest, InterpolatesInPotentialTemperature) {
    std::vector<UPA_level> s = sounding();
    s[2].t = M;  // filled from 850 and 500 mb, in the caller's array
    UPA_level r;
    EXPECT_EQ(UPA_interp(s.data(), 5, 113, 310, &r), 3);
    EXPECT_NEAR(s[2].t, 0.428571, 1e-4);
    expect_level(r, level(580.5779f, 4652.4873f, -8.78399f, -16.9422f, 352.128f, 35.97111f), 1e-4, "theta 310");

    // A potential temperature missing after known ones ends the sounding.
    s = sounding();
    s[4].t = M;
    EXPECT_EQ(UPA_interp(s.data(), 5, 114, 320, &r), 4);
    expect_level(r, level(M, M, M, M, M, M), 0, "theta above the usable part");
    // Leading missing ones do not.
    s = sounding();
    s[0].p = M;
    EXPECT_EQ(UPA_interp(s.data(), 5, 113, 310, &r), 3);
    EXPECT_NEAR(r.p, 594.5283, 1e-3);
}

TEST_F(UaMergeTest, SurfaceCoordinateGivesTheAnalysisSurface) {
    std::vector<UPA_level> s = sounding();
    UPA_level sfc = level(850, 1500, 12, 8, 10, 20);
    THERM_store(&sfc, s.data(), 5, nullptr, 0);
    UPA_level r[2] = {level(1, 1, 1, 1, 1, 1), level(2, 2, 2, 2, 2, 2)};
    EXPECT_EQ(UPA_interp_levels(s.data(), 5, 1, nullptr, r, 2), 1);
    expect_level(r[0], sfc, 0, "surface");
    EXPECT_EQ(r[1].p, 2);  // other entries untouched
    sfc.p = 925;
    THERM_store(&sfc, s.data(), 5, nullptr, 0);
    EXPECT_EQ(UPA_interp_levels(s.data(), 5, 1, nullptr, r, 1), 0);
}

TEST_F(UaMergeTest, RefusesMoreLevelsThanItAllows) {
    // 300 levels from 1000 mb up by 3 mb are interpolated to the last.
    std::vector<UPA_level> s(UPA_INTERP_MAX + 1);
    for (int i = 0; i <= UPA_INTERP_MAX; i++) s[i] = level(1000.0f - 3 * i, 10.0f * i, 15, 10, 200, 20);
    UPA_level r;
    EXPECT_EQ(UPA_interp(s.data(), UPA_INTERP_MAX, 100, s[UPA_INTERP_MAX - 1].p, &r), UPA_INTERP_MAX - 1);
    EXPECT_EQ(r.h, 10.0f * (UPA_INTERP_MAX - 1));
    EXPECT_EQ(UPA_interp(s.data(), UPA_INTERP_MAX, 100, 50, &r), UPA_INTERP_MAX);

    MESS_set(0, 0);
    MESS_set(1, 48);
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPA_interp(s.data(), UPA_INTERP_MAX + 1, 100, 900, &r), 0);
    std::string err = testing::internal::GetCapturedStderr();
    expect_level(r, level(M, M, M, M, M, M), 0, "refused");
    EXPECT_NE(err.find("UPA_interp_levels: 301 levels, at most 300"), std::string::npos) << err;
}

TEST_F(UaMergeTest, FillsTemperaturesLinearlyInPressure) {
    std::vector<UPA_level> s = {
        level(1000, M, M, M, M, M),  level(900, M, 10, M, M, M), level(800, M, M, M, M, M),
        level(700, M, M, M, M, M),   level(600, M, -5, M, M, M), level(600, M, M, M, M, M),
        level(600, M, -7, M, M, M),  level(500, M, M, M, M, M),
    };
    EXPECT_EQ(UPA_calc_temp(s.data(), static_cast<int>(s.size())), 0);
    const float want[] = {M, 10, 5, 0, -5, -5, -7, M};
    for (size_t i = 0; i < s.size(); i++) EXPECT_FLOAT_EQ(s[i].t, want[i]) << i;
}

// Heights of an isothermal atmosphere: h = h0 + R T / g ln(p0 / p).
double isothermal_height(double h0, double p0, double p, double t) { return h0 + kR * t / kG * std::log(p0 / p); }

TEST_F(UaMergeTest, CalcHeightSpreadsTheMisfitLinearlyInPressure) {
    const float ps[] = {1000, 925, 850, 700, 600, 500};
    auto make = [&](float top_height) {
        std::vector<UPA_level> s;
        for (float p : ps) s.push_back(level(p, M, -10, -15, M, M));
        s[0].h = 120;
        s.back().h = top_height;
        return s;
    };
    // Consistent with the isothermal atmosphere: every height exact.
    float exact = static_cast<float>(isothermal_height(120, 1000, 500, 263.15));
    std::vector<UPA_level> a = make(exact);
    ASSERT_EQ(UPA_calc_height(a.data(), 6), 0);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(a[i].h, isothermal_height(120, 1000, ps[i], 263.15), 0.01) << ps[i];

    // 100 m higher at the top: the end keeps its height and each level
    // between moves by its share of the pressure difference.
    std::vector<UPA_level> b = make(exact + 100);
    ASSERT_EQ(UPA_calc_height(b.data(), 6), 0);
    EXPECT_EQ(b[5].h, exact + 100);
    EXPECT_EQ(b[0].h, 120);
    for (int i = 1; i < 5; i++) EXPECT_NEAR(b[i].h - a[i].h, 100 * (1000 - ps[i]) / 500.0, 0.01) << ps[i];
}

TEST_F(UaMergeTest, CalcHeightChangesOnlyMissingHeights) {
    // No height at all: -1 and nothing changed.
    std::vector<UPA_level> none = {level(1000, M, 10, 5, M, M), level(900, M, 5, 0, M, M), level(800, M, 0, -5, M, M)};
    std::vector<UPA_level> copy = none;
    EXPECT_EQ(UPA_calc_height(none.data(), 3), -1);
    EXPECT_EQ(std::memcmp(none.data(), copy.data(), sizeof(UPA_level) * 3), 0);
    EXPECT_EQ(UPA_calc_height(none.data(), 1), -1);
    EXPECT_EQ(UPA_calc_height(nullptr, 3), -1);

    // Only the first level has a height (a surface-only sounding): every
    // level above is integrated from it up to the top.
    std::vector<UPA_level> sfc = {level(1000, 100, 0, M, M, M), level(900, M, 0, M, M, M), level(800, M, 0, M, M, M)};
    ASSERT_EQ(UPA_calc_height(sfc.data(), 3), 0);
    EXPECT_EQ(sfc[0].h, 100);
    EXPECT_NEAR(sfc[1].h, isothermal_height(100, 1000, 900, 273.15), 0.01);
    EXPECT_NEAR(sfc[2].h, isothermal_height(100, 1000, 800, 273.15), 0.01);

    // Reported heights in the middle stay as reported (even when they do
    // not fit the temperatures); above the last one the integration runs on.
    std::vector<UPA_level> s = {level(1000, 100, 0, M, M, M), level(900, M, 0, M, M, M), level(800, 2000, 0, M, M, M),
                                level(700, M, 0, M, M, M), level(600, M, 0, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 5), 0);
    EXPECT_EQ(s[0].h, 100);
    EXPECT_EQ(s[2].h, 2000);
    EXPECT_NEAR(s[3].h, isothermal_height(2000, 800, 700, 273.15), 0.01);
    EXPECT_NEAR(s[4].h, isothermal_height(2000, 800, 600, 273.15), 0.01);
    EXPECT_GT(s[1].h, 100);
    EXPECT_LT(s[1].h, 2000);
}

TEST_F(UaMergeTest, CalcHeightEdgeLayers) {
    // A first level without a height is placed below the next known one.
    std::vector<UPA_level> s = {level(1002, M, 29, 24, M, M), level(1000, 74, 28.8f, 24.3f, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 2), 0);
    EXPECT_NEAR(s[0].h, 74 - kR * (28.9 + 273.15) / kG * std::log(1002.0 / 1000.0), 0.01);

    // Layers with no temperature take the nearest known one below, else
    // the nearest above, else 273.15 K; never anything from the height
    // being computed.
    s = {level(1000, 0, 10, M, M, M), level(900, M, M, M, M, M), level(800, M, M, M, M, M), level(700, 5000, M, M, M, M),
         level(600, M, M, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 5), 0);
    EXPECT_NEAR(s[4].h, isothermal_height(5000, 700, 600, 283.15), 0.01);
    s = {level(1000, M, M, M, M, M), level(950, M, M, M, M, M), level(900, 1000, 10, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 3), 0);
    EXPECT_NEAR(s[0].h, isothermal_height(1000, 900, 1000, 283.15), 0.01);
    s = {level(1000, 0, M, M, M, M), level(900, 800, M, M, M, M), level(800, M, M, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 3), 0);
    EXPECT_NEAR(s[2].h, isothermal_height(800, 900, 800, 273.15), 0.01);

    // Both ends of a segment at one pressure: the levels between take the
    // lower end's height instead of a division by zero.
    s = {level(850, 1500, 10, M, M, M), level(850, M, 10, M, M, M), level(850, 1510, 10, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 3), 0);
    EXPECT_EQ(s[1].h, 1500);
    EXPECT_EQ(s[2].h, 1510);

    // A level without a pressure takes the start's height; the next level
    // integrates from the last one with a pressure.
    s = {level(1000, 0, 0, M, M, M), level(M, M, 0, M, M, M), level(800, M, 0, M, M, M), level(700, 3000, 0, M, M, M)};
    ASSERT_EQ(UPA_calc_height(s.data(), 4), 0);
    EXPECT_EQ(s[1].h, 0);
    double misfit = (isothermal_height(0, 1000, 700, 273.15) - 3000) / (700 - 1000);
    EXPECT_NEAR(s[2].h, isothermal_height(0, 1000, 800, 273.15) + 200 * misfit, 0.01);
}

// The ICAO standard atmosphere every 50 mb and at its tropopause, with
// heights only at the two lowest levels. The temperature, not the virtual
// temperature, is integrated with g = 9.8, so the heights come out within
// 0.2 % of the standard ones.
TEST_F(UaMergeTest, CalcHeightReproducesTheStandardAtmosphere) {
    auto std_temp = [](double p) { return p > 226.32 ? 288.15 * std::pow(p / 1013.25, 0.190263) : 216.65; };
    auto std_height = [](double p) { return 288.15 / 0.0065 * (1 - std::pow(p / 1013.25, 0.190263)); };
    std::vector<UPA_level> s;
    for (int p = 1000; p >= 50; p -= 50) {
        if (p == 200) s.push_back(level(226.3f, M, static_cast<float>(216.65 - 273.15), M, M, M));
        s.push_back(level(static_cast<float>(p), M, static_cast<float>(std_temp(p) - 273.15), M, M, M));
    }
    s[0].h = static_cast<float>(std_height(1000));
    s[1].h = static_cast<float>(std_height(950));
    ASSERT_EQ(UPA_calc_height(s.data(), static_cast<int>(s.size())), 0);
    const struct {
        float p, h;
    } want[] = {{700, 3012}, {500, 5574}, {300, 9164}, {200, 11784}, {100, 16180}};
    for (const auto& w : want) {
        auto it = std::find_if(s.begin(), s.end(), [&](const UPA_level& l) { return l.p == w.p; });
        ASSERT_NE(it, s.end());
        EXPECT_NEAR(it->h, w.h, 0.002 * w.h) << w.p;
    }
}

// The Wyoming soundings with heights kept only where a report carries them
// (the surface and the mandatory levels) get the archive's heights back;
// with the surface height alone, integrated up to the top, within 25 m and
// 0.2 % of the height above the surface (the archive integrates the virtual
// temperature, and its lowest layer does not quite fit its surface height);
// with the 500 mb height alone, integrated down to the lowest level (the
// 1000 mb level below the ground included) and up to the top, the heights
// below within 30 m.
TEST_F(UaMergeTest, CalcHeightAgreesWithWyomingArchive) {
    enum Keep { kMandatory, kSurface, k500 };
    const struct {
        const char* what;
        Keep keep;
    } modes[] = {{"surface and mandatory heights", kMandatory},
                 {"surface height only", kSurface},
                 {"500 mb height only", k500}};
    for (const std::string& name : zor_test::wyoming_files()) {
        std::string path = zor_test::wyoming_dir() + name;
        if (!zor_test::exists(path)) GTEST_SKIP() << "real data absent: " << path;
        zor_test::WyomingSounding w;
        ASSERT_TRUE(zor_test::read_wyoming(path, &w)) << path;
        int surface = 0;
        while (w.levels[surface].t == M) surface++;
        int at500 = 0;
        while (w.levels[at500].p != 500) at500++;
        for (const auto& m : modes) {
            // A surface without a height (Santarem) has nothing to start from.
            if (m.keep == kSurface && w.levels[surface].h == M) continue;
            std::vector<UPA_level> s = w.levels;
            for (int i = 0; i < static_cast<int>(s.size()); i++) {
                bool kept = m.keep == kMandatory ? i == surface || UPA_mandatory(s[i].p) != 0
                                                 : i == (m.keep == kSurface ? surface : at500);
                if (!kept) s[i].h = M;
            }
            ASSERT_EQ(UPA_calc_height(s.data(), static_cast<int>(s.size())), 0) << name;
            int anchor = m.keep == k500 ? at500 : surface;
            int compared = 0;
            for (size_t i = m.keep == k500 ? 0 : surface; i < s.size(); i++) {
                if (w.levels[i].h == M) continue;
                float tol = m.keep == kMandatory ? 25
                            : static_cast<int>(i) < anchor ? 30
                                                           : 0.002f * (w.levels[i].h - w.levels[anchor].h) + 25;
                EXPECT_NEAR(s[i].h, w.levels[i].h, tol) << name << " at " << s[i].p << ", " << m.what;
                compared++;
            }
            EXPECT_GT(compared, 20) << name;
        }
    }
}

// Pressures of a height-ordered wind sounding.
double barometric(double p0, double h0, double h, double t) { return p0 * std::exp((h0 - h) * kG / (kR * t)); }

TEST_F(UaMergeTest, CalcPressFollowsTheBarometricFormula) {
    // Between two anchors: the layer temperature the anchors give.
    double p_top = barometric(1000, 100, 3100, 250);
    std::vector<UPA_level> s = {level(1000, 100, M, M, 180, 10), level(M, 1100, M, M, 200, 20),
                                level(M, 2100, M, M, 220, 30), level(static_cast<float>(p_top), 3100, M, M, 240, 40)};
    ASSERT_EQ(UPA_calc_press(s.data(), 4), 0);
    EXPECT_NEAR(s[1].p, barometric(1000, 100, 1100, 250), 0.01);
    EXPECT_NEAR(s[2].p, barometric(1000, 100, 2100, 250), 0.01);

    // Above the last pressure, from level 0's temperature less the
    // standard lapse rate to the segment's first height.
    s = {level(1000, 0, 15, M, M, M), level(M, 1000, M, M, M, M), level(M, 3000, M, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 3), 0);
    EXPECT_NEAR(s[1].p, barometric(1000, 0, 1000, 288.15 - 6.5), 0.01);
    EXPECT_NEAR(s[2].p, barometric(1000, 0, 3000, 288.15 - 6.5), 0.01);

    // Without level 0's temperature: the standard surface temperature.
    s = {level(950, 500, M, M, M, M), level(M, 2000, M, M, M, M), level(M, 4000, M, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 3), 0);
    EXPECT_NEAR(s[2].p, barometric(950, 500, 4000, 288.15 - 0.0065 * 2000), 0.01);

    // Without the first level's height either: isothermal at 273.15 K, and
    // the level without a height keeps its missing pressure.
    s = {level(1000, 0, M, M, M, M), level(M, M, M, M, M, M), level(M, 1000, M, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 3), 0);
    EXPECT_EQ(s[1].p, M);
    EXPECT_NEAR(s[2].p, barometric(1000, 0, 1000, 273.15), 0.01);
}

TEST_F(UaMergeTest, CalcPressFirstLevel) {
    // Level 0 without a pressure gets one from the next level that has
    // one, at its temperature less the lapse rate to that level's height.
    std::vector<UPA_level> s = {level(M, 300, 20, M, M, M), level(850, 1500, M, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 2), 0);
    EXPECT_NEAR(s[0].p, barometric(850, 1500, 300, 293.15 - 0.0065 * 1500), 0.01);

    // Level 0 without a height is placed below the next level with a
    // pressure and a height (mean temperature, else 273.15 K) ...
    s = {level(1000, M, 20, M, M, M), level(900, 1000, 10, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 2), 0);
    EXPECT_NEAR(s[0].h, 1000 - kR * 288.15 / kG * std::log(1000.0 / 900), 0.01);
    s = {level(1000, M, M, M, M, M), level(900, 1000, 10, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 2), 0);
    EXPECT_NEAR(s[0].h, 1000 - kR * 273.15 / kG * std::log(1000.0 / 900), 0.01);
    // ... else at 0 m.
    s = {level(1000, M, M, M, M, M), level(M, 1000, M, M, M, M)};
    ASSERT_EQ(UPA_calc_press(s.data(), 2), 0);
    EXPECT_EQ(s[0].h, 0);
    EXPECT_NEAR(s[1].p, barometric(1000, 0, 1000, 288.15 - 6.5), 0.01);

    // No pressure anywhere: nothing to start from, nothing changes.
    s = {level(M, M, 10, M, 180, 5), level(M, 1000, M, M, 200, 10)};
    std::vector<UPA_level> copy = s;
    ASSERT_EQ(UPA_calc_press(s.data(), 2), 0);
    EXPECT_EQ(std::memcmp(s.data(), copy.data(), sizeof(UPA_level) * 2), 0);
}

// ---- Merging reported levels ----

// A report of the given mandatory slots (numman counts those above the
// surface), significant levels and wind levels (heights in feet).
UPA_report report(std::initializer_list<std::pair<int, UPA_man>> man, std::initializer_list<UPA_sig> sig,
                  std::initializer_list<UPA_wnd> wnd = {}) {
    UPA_report r;
    UPA_initialize(&r);
    std::snprintf(r.id, sizeof r.id, "TST");
    for (const auto& [slot, m] : man) {
        r.man[slot] = m;
        if (slot != 0) r.numman++;
    }
    for (const UPA_sig& g : sig) r.sig[r.numsig++] = g;
    for (const UPA_wnd& w : wnd) r.wnd[r.numwnd++] = w;
    return r;
}

struct MergeCase {
    const char* what;
    UPA_report r;
    std::vector<UPA_level> want;              // p, h, t, td, dir, spd
    std::vector<std::pair<int, int>> index;   // man_index entries
};

void check_merge(const MergeCase& c, const UPA_level* got, int n, const int* index) {
    ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.what;
    for (int i = 0; i < n; i++) expect_level(got[i], c.want[i], 1e-4, std::string(c.what) + " level " + std::to_string(i));
    for (const auto& [k, want] : c.index) EXPECT_EQ(index[k], want) << c.what << " man_index " << k;
}

float standard_height(float p) { return (288.15 - 288.15 * std::pow(p / 1013.25, 0.190263)) / 0.0065; }

TEST_F(UaMergeTest, SignificantLevelMerge) {
    const float t400 = -15 - 25 * std::log(500.0 / 400) / std::log(500.0 / 300);
    const MergeCase cases[] = {
        {"no mandatory levels",
         report({{0, {M, 300, M, M, M, M}}}, {{950, 20, 15}, {850, 12, 8}, {700, 2, -5}}),
         {{950, 300, 20, 15, M, M}, {850, M, 12, 8, M, M}, {700, M, 2, -5, M, M}},
         {{0, M}, {3, M}, {21, M}, {22, M}, {23, M}}},
        {"no mandatory levels, bottom at 500 mb",
         report({{0, {M, 300, M, M, M, M}}}, {{500, -15, -25}, {400, -27, -35}}),
         {{500, M, -15, -25, M, M}, {400, M, -27, -35, M, M}},
         {{0, M}}},
        // The mandatory level at the surface pressure is the surface entry;
        // the significant level at 850 mb gives way to the mandatory one.
        {"mandatory level at the surface pressure",
         report({{0, {1000, 100, 20, 15, 180, 10}}, {1, {1000, 110, 20.5f, 15, 185, 12}}, {3, {850, 1500, 12, 8, 200, 20}}},
                {{1000, 20, 15}, {900, 16, 12}, {850, 11, 7}}),
         {{1000, 100, 20, 15, 180, 10}, {900, M, 16, 12, M, M}, {850, 1500, 12, 8, 200, 20}},
         {{0, 0}, {1, 0}, {2, M}, {3, 2}}},
        {"mandatory level below ground",
         report({{0, {959, 345, 22, 19, M, M}}, {1, {1000, -7, M, M, 180, 5}}, {3, {850, 1397, 17, 12.5f, 195, 38}}},
                {{959, 22, 19}, {900, 18, 16}}),
         {{1000, -7, M, M, 180, 5}, {959, 345, 22, 19, M, M}, {900, M, 18, 16, M, M}, {850, 1397, 17, 12.5f, 195, 38}},
         {{0, 1}, {1, 0}, {3, 3}}},
        // 900 mb is 6.5 K colder in theta than the surface and 800 mb has no
        // temperature: both go, and the entries above come down.
        {"stability filter",
         report({{0, {1000, 100, 20, 15, M, M}}, {3, {850, 1500, 12, 8, M, M}}, {4, {700, 3100, 2, -5, M, M}}},
                {{1000, 20, 15}, {900, 5, 0}, {800, M, M}}),
         {{1000, 100, 20, 15, M, M}, {850, 1500, 12, 8, M, M}, {700, 3100, 2, -5, M, M}},
         {{0, 0}, {3, 1}, {4, 2}}},
        // A significant level below the ground goes beneath the surface
        // entry without overwriting it.
        {"significant level below ground",
         report({{0, {1000, 100, 20, 15, M, M}}, {1, {1000, 110, 20.5f, 15, 185, 12}}, {3, {850, 1500, 12, 8, M, M}}},
                {{1005, 20.5f, 15}, {1000, 20, 15}, {900, 16, 12}}),
         {{1005, M, 20.5f, 15, M, M}, {1000, 100, 20, 15, M, M}, {900, M, 16, 12, M, M}, {850, 1500, 12, 8, M, M}},
         {{0, 1}, {1, 1}, {3, 3}}},
        // The first significant level lies above the surface: the surface
        // goes in once and the level keeps its own (missing) height.
        {"surface placed once",
         report({{0, {959, 345, 22, 19, M, M}},
                 {2, {925, 650, 20, 17, M, M}},
                 {3, {850, 1400, 17, 12, M, M}},
                 {4, {700, 3030, 7, -10, M, M}}},
                {{900, 18, 16}, {800, 14, 5}}),
         {{959, 345, 22, 19, M, M},
          {925, 650, 20, 17, M, M},
          {900, M, 18, 16, M, M},
          {850, 1400, 17, 12, M, M},
          {800, M, 14, 5, M, M},
          {700, 3030, 7, -10, M, M}},
         {{0, 0}, {2, 1}, {3, 3}, {4, 5}}},
        {"tropopause and maximum wind inserted",
         report({{0, {1000, 100, 20, 15, M, M}},
                 {3, {850, 1500, 12, 8, M, M}},
                 {4, {700, 3100, 2, -5, M, M}},
                 {5, {500, 5700, -15, -25, M, M}},
                 {7, {300, 9300, -40, -45, 250, 60}},
                 {9, {200, 11800, -55, -60, M, M}},
                 {22, {250, M, -52, -58, 255, 70}},
                 {23, {400, M, M, M, 245, 90}}},
                {{1000, 20, 15}}),
         {{1000, 100, 20, 15, M, M},
          {850, 1500, 12, 8, M, M},
          {700, 3100, 2, -5, M, M},
          {500, 5700, -15, -25, M, M},
          {400, M, t400, interp_temp(-25, -45, 500, 300, 400), 245, 90},
          {300, 9300, -40, -45, 250, 60},
          {250, M, -52, -58, 255, 70},
          {200, 11800, -55, -60, M, M}},
         {{0, 0}, {5, 3}, {7, 5}, {9, 7}, {22, 6}, {23, 4}}},
        // A maximum wind at the top or the bottom takes its one neighbour's
        // temperature and dew point; a tropopause at a level's pressure
        // keeps that level's height.
        {"maximum wind at the top",
         report({{0, {1000, 100, 20, 15, M, M}}, {3, {850, 1500, 12, 8, M, M}}, {22, {850, M, 11, 7, 230, 50}},
                 {23, {850, M, M, M, 240, 80}}},
                {{1000, 20, 15}}),
         {{1000, 100, 20, 15, M, M}, {850, 1500, 20, 15, 240, 80}},
         {{3, 1}, {22, 1}, {23, 1}}},
        {"maximum wind at the bottom",
         report({{0, {1000, 100, 20, 15, M, M}}, {3, {850, 1500, 12, 8, M, M}}, {23, {1000, M, M, M, 240, 80}}},
                {{1000, 20, 15}}),
         {{1000, 100, 12, 8, 240, 80}, {850, 1500, 12, 8, M, M}},
         {{0, 0}, {23, 0}}},
    };
    for (const MergeCase& c : cases) {
        UPA_report r = c.r;
        UPA_level merge[UPA_SIG_NUM + UPA_MERGE_EXTRA];
        int index[UPA_MERGE_INDEX];
        int n = UPA_sm_merge(&r, merge, index);
        check_merge(c, merge, n, index);
    }
}

TEST_F(UaMergeTest, WindMerge) {
    const MergeCase cases[] = {
        {"no mandatory levels",
         report({{0, {M, 345, M, M, M, M}}}, {}, {{0, 170, 8}, {1000, 180, 10}, {2000, 190, 15}}),
         {{M, 345, M, M, 170, 8}, {M, 304.8f, M, M, 180, 10}, {M, 609.6f, M, M, 190, 15}},
         {{0, M}, {23, M}}},
        // The surface wind at 0 ft and one below the station are overwritten,
        // one without a direction is dropped; 850 mb has no height and takes
        // the standard atmosphere's.
        {"dropped wind levels",
         report({{0, {1000, 100, 20, 15, 180, 10}}, {3, {850, M, 12, 8, 200, 20}}}, {{1000, 20, 15}},
                {{0, 170, 8}, {200, 175, 9}, {1000, M, 12}, {2000, 190, 15}, {10000, 220, 30}}),
         {{1000, 100, 20, 15, 180, 10},
          {M, 609.6f, M, M, 190, 15},
          {850, standard_height(850), 12, 8, 200, 20},
          {M, 3048, M, M, 220, 30}},
         {{0, 0}, {1, M}, {3, 2}, {22, M}}},
        {"mandatory level below ground",
         report({{0, {959, 345, 22, 19, 160, 10}}, {1, {1000, -7, M, M, 180, 5}}, {3, {850, 1397, 17, 12.5f, 195, 38}}},
                {{959, 22, 19}}),
         {{959, 345, 22, 19, 160, 10}, {850, 1397, 17, 12.5f, 195, 38}},
         {{0, 0}, {1, M}, {3, 1}}},
    };
    for (const MergeCase& c : cases) {
        UPA_report r = c.r;
        UPA_level merge[UPA_WND_NUM + UPA_MERGE_EXTRA];
        int index[UPA_MERGE_INDEX];
        int n = UPA_wm_merge(&r, merge, index);
        check_merge(c, merge, n, index);
    }

    // The older merge keeps the reported height: a slot without one gets no
    // wind level below it and stays without a height.
    UPA_report r = report({{0, {1000, 100, 20, 15, 180, 10}}, {3, {850, M, 12, 8, 200, 20}}}, {{1000, 20, 15}},
                          {{2000, 190, 15}});
    UPA_level merge[UPA_WND_NUM + UPA_MERGE_EXTRA];
    int index[UPA_MERGE_INDEX];
    index[22] = index[23] = 7;
    ASSERT_EQ(UPA_sw_merge(&r, merge, index), 3);
    expect_level(merge[1], {850, M, 12, 8, 200, 20}, 1e-4, "sw 850");
    expect_level(merge[2], {M, 609.6f, M, M, 190, 15}, 1e-4, "sw trailing wind");
    EXPECT_EQ(index[22], 7);
    EXPECT_EQ(index[23], 7);
}

TEST_F(UaMergeTest, MergeRefusesReportsBeyondTheirSlots) {
    UPA_report r = report({{0, {1000, 100, 20, 15, M, M}}}, {{1000, 20, 15}});
    UPA_level merge[UPA_SIG_NUM + UPA_MERGE_EXTRA];
    int index[UPA_MERGE_INDEX];
    for (auto bad : {std::pair{UPA_SIG_NUM + 1, 0}, std::pair{-1, 0}, std::pair{1, UPA_WND_NUM + 1}}) {
        r.numsig = bad.first;
        r.numwnd = bad.second;
        testing::internal::CaptureStderr();
        EXPECT_EQ(UPA_sm_merge(&r, merge, index), 0);
        EXPECT_EQ(UPA_wm_merge(&r, merge, index), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("significant and"), std::string::npos);
    }
}

TEST_F(UaMergeTest, TwoArrayMerges) {
    // By pressure: second-array levels below each first-array level come
    // first, an equal pressure fills the missing fields, nothing above the
    // first array's top is copied.
    std::vector<UPA_level> a = {{1000, 100, 20, M, M, M}, {850, 1500, 12, M, M, M}};
    std::vector<UPA_level> b = {{925, 700, 16, 10, 190, 15}, {850, 1490, 10, 8, 200, 20}, {700, 3100, 2, -5, 220, 30}};
    UPA_level out[5];
    ASSERT_EQ(UPA_merge_array(a.data(), 2, b.data(), 3, out), 3);
    expect_level(out[0], a[0], 0, "1000");
    expect_level(out[1], b[0], 0, "925");
    expect_level(out[2], {850, 1500, 12, 8, 200, 20}, 0, "850 joined");

    // By height: second-array levels without a direction are passed over,
    // a first-array level without one is skipped, an equal height joins
    // when the second has a direction and drops the first's level when not.
    std::vector<UPA_level> w1 = {{M, 100, M, M, 180, 10}, {M, 500, M, M, M, 12}, {M, 900, M, M, 200, M},
                                 {M, 1500, M, M, 210, 25}};
    std::vector<UPA_level> w2 = {{M, 300, M, M, M, 5}, {M, 400, M, M, 190, 14}, {900, 900, M, M, 205, 22},
                                 {M, 1500, M, M, M, 30}, {M, 2000, M, M, 230, 40}};
    UPA_level wout[9];
    ASSERT_EQ(UPA_wnd_merge_array(w1.data(), 4, w2.data(), 5, wout), 3);
    expect_level(wout[0], w1[0], 0, "100 m");
    expect_level(wout[1], w2[1], 0, "400 m");
    expect_level(wout[2], {900, 900, M, M, 200, 22}, 0, "900 m joined");
}

TEST_F(UaMergeTest, MergeTraces) {
    UPA_report r = report({{0, {1000, 100, 20, 15, 180, 10}},
                           {1, {1000, 110, 20, 15, 180, 10}},
                           {3, {850, 1500, 12, 8, 200, 20}},
                           {4, {700, M, 2, -5, 220, 30}},
                           {22, {750, M, 6, -8, 215, 28}}},
                          {{1000, 20, 15}, {900, 5, 0}, {800, 10, 4}}, {{0, 180, 10}, {3000, 205, 25}});
    MESS_set(0, 0);
    MESS_set(1, 0x80000000u);
    UPA_level merge[UPA_SIG_NUM + UPA_MERGE_EXTRA];
    int index[UPA_MERGE_INDEX];
    testing::internal::CaptureStdout();
    UPA_sm_merge(&r, merge, index);
    r.man[22].h = 2500;
    UPA_wm_merge(&r, merge, index);
    std::string out = testing::internal::GetCapturedStdout();
    // The tropopause (inserted at 750 mb, then at 2500 m) has no trace.
    EXPECT_NEAR(merge[5].h, standard_height(700), 1e-3);
    EXPECT_EQ(index[22], 4);
    std::string want = "SFC: 1000\nP-: 0 = 1000\nPM: 0 = 1000\nbad mand: 2 = -9999\nPS: 1 = 900\nPM: 2 = 850\n"
                       "PS: 3 = 800\nPM: 4 = 700\n";
    for (int k = 5; k <= 21; k++) want += "bad mand: " + std::to_string(k) + " = -9999\n";
    want += "BAD: 1 = 900\n";
    want += "SFC: 1000\nHW: 0 = 0 180 10\nHM: 0 = 100 180 10\nHM: 1 = 110 180 10\nbad mand: 2 = -9999\n"
            "HW: 2 = 914 205 25\nHM: 3 = 1500 200 20\n";
    want += "HM: 4 = " + std::to_string(static_cast<int>(std::lround(standard_height(700)))) + " 220 30\n";
    for (int k = 5; k <= 21; k++) want += "bad mand: " + std::to_string(k) + " = -9999\n";
    EXPECT_EQ(out, want);
}

}  // namespace
