// Sounding level and layer requests: the level words of variable items
// decoded against the current sounding's surface, tropopause and maximum
// wind, layers around a single level, and layer means for station items.
#include "upperair/ua_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/calc.h"
#include "foundation/reset_internal.h"
#include "station/raw_sound.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_calc.h"

namespace {

// Checks how packed level and layer requests become bounds, layer means and layer winds. A fixture
// holds one sounding and stores it, with a chosen surface, tropopause and maximum wind, in state
// shared across the library; the functions under test get only a request and read the rest from
// there, so the sounding has to be installed before a request that depends on it. Tables of small
// requests drive the checks, and outputs are preset to values no row expects wherever an unwritten
// result could pass unnoticed. -9999 marks a missing value throughout.
constexpr float M = -9999.0f;
constexpr int MI = -9999;

class UaLayerTest : public testing::Test {
protected:
    // The stored sounding outlives a test, so it is cleared on both sides: nothing leaks in from
    // an earlier test or out to a later one.
    void SetUp() override { ZOR_reset_all(); }
    void TearDown() override { ZOR_reset_all(); }

    // A sounding from 959 mb at 300 m with a constant wind from 270 at 30
    // knots; it freezes between 700 and 600 mb.
    std::vector<UPA_level> sm = {{959, 300, 22, 18, 270, 30},   {900, 850, 18, 14, 270, 30},
                                 {800, 1900, 11, 5, 270, 30},   {700, 3000, 4, -4, 270, 30},
                                 {600, 4250, -4, -12, 270, 30}, {500, 5700, -13, -25, 270, 30},
                                 {300, 9300, -40, -50, 270, 30}};

    // Installs the sounding with the given surface, tropopause and maximum wind.
    void install(float sfc_p, float sfc_h, float sfc_td, float trop_p, float trop_h, float mwnd_p) {
        // The surface temperature and wind stay fixed; only pressure, height and dew point vary.
        // The LCL expectations below repeat this 22 degrees, so the two must change together.
        UPA_level sfc = {sfc_p, sfc_h, 22, sfc_td, 270, 30};
        THERM_store(&sfc, sm.data(), static_cast<int>(sm.size()), sm.data(), static_cast<int>(sm.size()));
        // A tropopause passed as M in both pressure and height still carries -55 degrees, so the
        // missing cases rest on its pressure or height alone.
        UPA_level trop = {trop_p, trop_h, -55, M, M, M};
        UPA_level mwnd = {mwnd_p, M, M, M, 265, 90};
        THERM_set_trop(&trop);
        THERM_set_mwnd(&mwnd);
    }
};

VAR_data item(int ltype, int level, const char* name = "temp") {
    VAR_data v;
    // Zeroing first gives the request fields not set here a defined value.
    std::memset(&v, 0, sizeof v);
    v.ltype = ltype;
    v.level = level;
    std::snprintf(v.name, sizeof v.name, "%s", name);
    return v;
}

TEST_F(UaLayerTest, DecodesLevelsAgainstTheSounding) {
    // Arguments are in kelvin while the stored levels are in Celsius. These values come from the
    // library itself, so the LCL rows check that decoding passes on the right surface values, not
    // the formula.
    const float lcl = lcl_pres(22 + 273.15f, 18 + 273.15f, 959);
    const float lcl_no_td = lcl_pres(22 + 273.15f, M, 959);
    const float frz = freezing_level(sm.data(), static_cast<int>(sm.size()));
    // Stored layer bounds: 101 in 10 mb, 104 and 106 in 100 m, packed as
    // second * 1000 + first.
    const struct {
        const char* what;
        // Worked examples: 5195 is 5 and 195, so 50 mb up from a 250 mb tropopause gives 250 to
        // 200; 30195 would end at 250 - 300 = -50, and both bounds come back missing. 10995 starts
        // at the tropopause height and adds 10 * 100 m: 11000 to 12000. For type 116, 30090 gives
        // 959 - 30 = 929 and 959 - 90 = 869.
        int ltype, level;
        float sfc_p, sfc_h, sfc_td, trop_p, trop_h;
        // The result is the number of bounds the request describes, not the number found: a layer
        // on a missing tropopause still returns 2 with both bounds missing. Only the row without a
        // level type returns 0.
        int result, coord;
        // Codes 203 and 191 expect a second bound of 0, not a missing one; for 203 the depth is
        // carried by the thickness instead.
        float lev1, lev2, thick;
    } cases[] = {
        {"surface to 500 mb (190/50)", 101, 50190, 959, 300, 18, M, M, 2, 101, 959, 500, M},
        {"surface to 500 mb (type 0)", 0, MI, 959, 300, 18, M, M, 2, 100, 959, 500, M},
        {"50 mb below the tropopause", 101, 5195, 959, 300, 18, 250, 10500, 2, 101, 250, 200, M},
        {"below a missing tropopause", 101, 5195, 959, 300, 18, M, M, 2, 101, M, M, M},
        {"200 mb under the tropopause falls below 0", 101, 30195, 959, 300, 18, 250, 10500, 2, 101, M, M, M},
        {"surface layer 30 mb thick (203)", 101, 203, 959, 300, 18, M, M, 2, 101, 959, 0, 30},
        {"maximum-temperature layer (191)", 101, 191, 959, 300, 18, M, M, 2, 101, 959, 0, M},
        {"0 to 1000 m above ground", 106, 10000, 959, 300, 18, M, M, 2, 106, 1300, 300, M},
        {"0 to 1000 m above a ground of unknown height", 106, 10000, 959, M, 18, M, M, 2, 106, 1000, 0, M},
        {"500 m above ground", 105, 500, 959, 300, 18, M, M, 1, 105, 800, M, M},
        {"1000 m above the tropopause", 104, 10995, 959, 300, 18, 220, 11000, 2, 104, 11000, 12000, M},
        {"above a tropopause without a height", 104, 10995, 959, 300, 18, 220, M, 2, 104, M, M, M},
        {"above a missing tropopause", 104, 10995, 959, 300, 18, M, M, 2, 104, M, M, M},
        {"3000 m", 103, 3000, 959, 300, 18, M, M, 1, 103, 3000, M, M},
        {"300 K", 113, 300, 959, 300, 18, M, M, 1, 113, 300, M, M},
        // Pressure above ground: pressures, the larger first.
        {"100 mb above ground", 115, 100, 959, 300, 18, M, M, 1, 115, 859, M, M},
        {"30 to 90 mb above ground", 116, 30090, 959, 300, 18, M, M, 2, 116, 929, 869, M},
        {"above a missing surface", 116, 30090, M, 300, 18, M, M, 2, 116, M, M, M},
        {"surface, 50 mb thick", 1, 50, 959, 300, 18, M, M, 1, 100, 959, M, 50},
        {"surface", 1, 0, 959, 300, 18, M, M, 1, 100, 959, M, M},
        {"freezing level", 4, 0, 959, 300, 18, M, M, 1, 100, frz, M, M},
        {"lifting condensation level", 5, 0, 959, 300, 18, M, M, 1, 100, lcl, M, M},
        {"lifting condensation level without a dew point", 5, 0, 959, 300, M, M, M, 1, 100, lcl_no_td, M, M},
        {"maximum wind", 6, 0, 959, 300, 18, M, M, 1, 100, 250, M, M},
        {"tropopause", 7, 0, 959, 300, 18, 220, 11000, 1, 100, 220, M, M},
        {"no level type", MI, 500, 959, 300, 18, M, M, 0, 100, M, M, M},
    };
    for (const auto& c : cases) {
        // Each row replaces the stored sounding, so rows do not depend on their order. The fixed
        // 250 is the pressure the maximum wind row expects.
        install(c.sfc_p, c.sfc_h, c.sfc_td, c.trop_p, c.trop_h, 250);
        VAR_data v = item(c.ltype, c.level);
        int coord = 0;
        // Starting from 1 shows that the decoder writes all three outputs, even when the answer is
        // missing.
        float lev1 = 1, lev2 = 1, thick = 1;
        EXPECT_EQ(UPA_level_decode(&v, &coord, &lev1, &lev2, &thick), c.result) << c.what;
        EXPECT_EQ(coord, c.coord) << c.what;
        EXPECT_FLOAT_EQ(lev1, c.lev1) << c.what;
        EXPECT_FLOAT_EQ(lev2, c.lev2) << c.what;
        EXPECT_FLOAT_EQ(thick, c.thick) << c.what;
    }
    // Were the two LCLs equal, the row without a dew point could not show that the missing value
    // reached the calculation.
    EXPECT_NE(lcl, lcl_no_td);
    // The sounding goes from 4 degrees at 700 mb to -4 at 600 mb, so the level must lie between; a
    // missing value on both sides would otherwise let the freezing row pass.
    EXPECT_GT(frz, 600);
    EXPECT_LT(frz, 700);
}

TEST_F(UaLayerTest, LayersAroundALevel) {
    const struct {
        int ltype, level;
        // The delta is a half-thickness: 10 around 500 mb gives 490 to 510. Zero or a negative
        // value selects a default of 25 mb, 200 m or 5 K by level type. The upper bound comes
        // first, which is the smaller number in pressure and the larger in height or potential
        // temperature.
        float delta, lev1, lev2;
    } cases[] = {
        {100, 500, -5, 475, 525}, {100, 500, 10, 490, 510}, {103, 3000, 0, 3200, 2800},
        {113, 300, 0, 305, 295},  {113, 300, 2, 302, 298},  {105, 500, 0, 7, 8},  // other types: unchanged
    };
    for (const auto& c : cases) {
        VAR_data v = item(c.ltype, c.level);
        // The coordinate must come back untouched, and 7 and 8 below show the same for the bounds
        // of a type that is not handled.
        int coord = 42;
        float lev1 = 7, lev2 = 8;
        EXPECT_EQ(UPA_make_layer(&v, &coord, &lev1, &lev2, c.delta), 0);
        EXPECT_EQ(lev1, c.lev1) << c.ltype << " " << c.delta;
        EXPECT_EQ(lev2, c.lev2) << c.ltype << " " << c.delta;
        EXPECT_EQ(coord, 42);
    }

    const struct {
        // Only the lower three digits count, and only for type 101: 50191 leaves 191 and matches,
        // while 190, or 191 under type 100, does not.
        int ltype, level, maxt;
    } maxt[] = {{101, 191, 1}, {101, 50191, 1}, {101, 190, 0}, {100, 191, 0}, {MI, MI, 0}};
    for (const auto& c : maxt) {
        VAR_data v = item(c.ltype, c.level);
        EXPECT_EQ(UPA_is_maxt(&v), c.maxt) << c.ltype << " " << c.level;
    }
}

TEST_F(UaLayerTest, LayerMeansForStationItems) {
    install(959, 300, 18, M, M, 250);
    const int n = static_cast<int>(sm.size());
    // Height layers decode with the top first; the mean runs from the
    // ground up all the same.
    const struct {
        const char* name;
        int ltype, level;
        // Bounds as the mean needs them, with heights above sea level: 0 to 1000 m above a 300 m
        // ground is 300 to 1300.
        float bottom, top;
    } means[] = {{"temp", 101, 50190, 959, 500}, {"rhum", 101, 50190, 959, 500}, {"mrat", 101, 50190, 959, 500},
                 {"temp", 106, 10000, 300, 1300}};
    for (const auto& c : means) {
        VAR_data v = item(c.ltype, c.level, c.name);
        RAW_data data;
        data.value[0] = data.value[1] = 1;
        EXPECT_EQ(UPA_calc_layer(&v, &data), 0);
        EXPECT_EQ(data.value[0], mean_value(c.name, sm.data(), n, c.ltype, c.bottom, c.top)) << c.name;
        // The comparison above would also hold if both sides were missing, so a real value is
        // required.
        EXPECT_NE(data.value[0], M) << c.name;
    }
    // A constant dew point depression's layer mean, from the levels alone.
    VAR_data dewd = item(106, 5000, "dewd");
    // The layer is 0 to 500 m above ground, 300 to 800 m. The levels at 300 and 850 m on either
    // side both have a depression of 4, which widens only higher up.
    RAW_data data;
    UPA_calc_layer(&dewd, &data);
    EXPECT_NEAR(data.value[0], 4, 1e-3);

    // The wind of a constant-wind sounding, and none above the sounding.
    const struct {
        int ltype, level;
        // The last row asks for 20000 m, above the 9300 m top, and expects both parts missing.
        float dir, spd;
    } winds[] = {{106, 10000, 270, 30}, {101, 50190, 270, 30}, {103, 20000, M, M}};
    for (const auto& c : winds) {
        VAR_data v = item(c.ltype, c.level, "wind");
        WIND w = {1, 1};
        // Success is returned even when no wind is found, so callers have to test the values
        // themselves.
        EXPECT_EQ(UPA_calc_wind_layer(&v, &w), 0);
        EXPECT_NEAR(w.dir, c.dir, 1e-3) << c.ltype;
        EXPECT_NEAR(w.spd, c.spd, 1e-3) << c.ltype;
    }
}

}  // namespace
