// Soundings from grids: the ladder of pressure levels, the surface level
// and the conversions, from binary grid files holding the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/calc.h"
#include "grid/grd_sound.h"
#include "tests/common/grid_fixture.h"
#include "upperair/ua_tool.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const float M = -9999;

// One field of a sounding file: level type, level, variable, units, value.
struct Field {
    int ltype;
    int level;
    int var;
    const char* units;
    float value;
    float clat = 40;  // where the field's grid lies
};

// The five isobaric fields at one level.
std::vector<Field> isobaric(int level, float h, float t, float rh, float u, float v, const char* wind = "m/s") {
    return {{100, level, 7, "m", h}, {100, level, 11, "K", t}, {100, level, 52, "%", rh},
            {100, level, 33, wind, u}, {100, level, 34, wind, v}};
}

class GrdSound : public zor_test::GridTest {
  protected:
    std::vector<UPA_level> sm = std::vector<UPA_level>(GRD_SOUND_LEVELS);
    int num = 0;
    float sfcp = 0;

    // Writes the fields as 3 by 3 grids around 40N 100W into a binary grid
    // file and builds the sounding at 40N 100W from it.
    int sound(const std::vector<Field>& fields) {
        std::vector<GRD_report> grids;
        for (const Field& f : fields) {
            GRD_report g = make_grid(3, 3, std::vector<float>(9, f.value), 1.0f);
            g.domain.clat = f.clat;
            g.ltype = f.ltype;
            g.level = f.level;
            g.var = f.var;
            std::strcpy(g.units, f.units);
            std::strcpy(g.datim, "12Z 15 JAN 24");
            grids.push_back(g);
        }
        std::vector<GRD_report*> ptrs;
        for (auto& g : grids) ptrs.push_back(&g);
        EXPECT_TRUE(write_file(path("snd.zorb"), ptrs, 3));
        for (auto& g : grids) std::free(g.grid);
        int type = 0;
        int fd = GRD_open(path("snd.zorb").c_str(), 0, &type);
        GRD_getinfo(fd, nullptr);
        num = 0;
        sfcp = 0;
        CaptureStdout();
        int res = GRD_get_sound(fd, 40, -100, sm.data(), &num, &sfcp);
        EXPECT_EQ(GetCapturedStdout(), "Searching file for grids...\n");
        GRD_close(fd);
        return res;
    }
};

TEST_F(GrdSound, IsobaricLevelsOnly) {
    std::vector<Field> f = isobaric(1000, 100, 290, 50, -10, 0);
    for (const Field& x : isobaric(500, 5500, 250, 40, 0, 10)) f.push_back(x);
    ASSERT_EQ(sound(f), 1);
    ASSERT_EQ(num, 2);
    EXPECT_EQ(sfcp, 1000);
    struct Want {
        float p, h, t, td, dir, spd;
    } want[] = {
        {1000, 100, 290 - 273.15f, dew_temp(290, 50) - 273.15f, 90, 19.44f},
        {500, 5500, 250 - 273.15f, dew_temp(250, 40) - 273.15f, 180, 19.44f},
    };
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(sm[i].p, want[i].p) << i;
        EXPECT_EQ(sm[i].h, want[i].h) << i;
        EXPECT_NEAR(sm[i].t, want[i].t, 1e-3) << i;
        EXPECT_NEAR(sm[i].td, want[i].td, 1e-3) << i;
        EXPECT_NEAR(sm[i].dir, want[i].dir, 1e-3) << i;
        EXPECT_NEAR(sm[i].spd, want[i].spd, 1e-3) << i;
    }
    EXPECT_STREQ(UPA_get_datim(), "12Z 15 JAN 24");
}

TEST_F(GrdSound, SurfaceLevelInsertedAboveTheGround) {
    // No 2 m temperature: the surface temperature comes from 1000 and 950 mb.
    std::vector<Field> f = isobaric(1000, 100, 290, 80, -10, 0);
    for (const Field& x : isobaric(950, 550, 287, 70, 0, -10)) f.push_back(x);
    for (const Field& x : std::vector<Field>{
             {1, 0, 1, "Pa", 98000}, {105, 2, 52, "%", 60}, {105, 10, 33, "m/s", -5}, {105, 10, 34, "m/s", 0}})
        f.push_back(x);
    ASSERT_EQ(sound(f), 1);
    EXPECT_EQ(sfcp, 980);
    ASSERT_EQ(num, 3);
    EXPECT_EQ(sm[0].p, 1000);
    EXPECT_EQ(sm[1].p, 980);
    EXPECT_EQ(sm[2].p, 950);
    // The 1000 mb level is below the ground: only its height stays.
    EXPECT_EQ(sm[0].h, 100);
    EXPECT_EQ(sm[0].t, M);
    EXPECT_EQ(sm[0].td, M);
    EXPECT_EQ(sm[0].dir, M);
    EXPECT_EQ(sm[0].spd, M);
    EXPECT_NEAR(sm[1].t, 15.65f, 1e-3);
    EXPECT_NEAR(sm[1].td, dew_temp(288.8f, 60) - 273.15f, 1e-3);
    EXPECT_NEAR(sm[1].dir, 90, 1e-3);
    EXPECT_NEAR(sm[1].spd, 9.72f, 1e-3);
    // The surface height is filled between its neighbours.
    EXPECT_GT(sm[1].h, 100);
    EXPECT_LT(sm[1].h, 550);
    EXPECT_NEAR(sm[2].t, 13.85f, 1e-3);
    EXPECT_NEAR(sm[2].dir, 0, 1e-3);
}

// Heights only at the lowest level: the levels above are integrated up
// from it (they stayed missing, and with them every energy of the sounding).
TEST_F(GrdSound, HeightsIntegratedFromTheLowestOne) {
    std::vector<Field> f = isobaric(1000, 100, 290, 50, -10, 0);
    for (int level : {850, 500})
        for (const Field& x : isobaric(level, M, level == 850 ? 280 : 250, 40, 0, 10))
            if (x.var != 7) f.push_back(x);
    ASSERT_EQ(sound(f), 1);
    ASSERT_EQ(num, 3);
    const double h850 = 100 + 287.05 * 285 / 9.8 * std::log(1000.0 / 850);
    EXPECT_NEAR(sm[1].h, h850, 0.01);
    EXPECT_NEAR(sm[2].h, h850 + 287.05 * 265 / 9.8 * std::log(850.0 / 500), 0.05);
}

TEST_F(GrdSound, OtherUnitsAreConverted) {
    // Components given in knots come out in knots; heights in geopotential
    // metres, as model files give them, are metres.
    std::vector<Field> f = isobaric(1000, 100, 290, 50, -10, 0, "knt");
    for (const Field& x : isobaric(500, 5500, 250, 40, 0, 10, "knt")) f.push_back(x);
    for (Field& x : f)
        if (x.var == 7) x.units = "gpm";
    ASSERT_EQ(sound(f), 1);
    ASSERT_EQ(num, 2);
    EXPECT_EQ(sm[0].h, 100);
    EXPECT_EQ(sm[1].h, 5500);
    EXPECT_NEAR(sm[0].dir, 90, 1e-3);
    EXPECT_NEAR(sm[0].spd, 10, 0.01);
    EXPECT_NEAR(sm[1].spd, 10, 0.01);
}

TEST_F(GrdSound, LadderStepAndTooFewGrids) {
    std::vector<Field> f = isobaric(1000, 100, 290, 50, -10, 0);
    for (const Field& x : isobaric(975, 320, 288, 50, -10, 0)) f.push_back(x);
    // A step of 10 is ignored: at 50 mb the 975 mb grids are not used.
    GRD_set_sound_dp(10);
    CaptureStderr();
    EXPECT_EQ(sound(f), 0);
    EXPECT_EQ(GetCapturedStderr(), "GRD_get_sound: Too few grids to make sounding: 5\n");
    // The plot parameter "dpres" with 25 makes a ladder of 25 mb.
    RES_put("plot_param", "labmin,dpres:25");
    GRD_snd_param();
    ASSERT_EQ(sound(f), 1);
    ASSERT_EQ(num, 2);
    EXPECT_EQ(sm[1].p, 975);
    EXPECT_EQ(sm[1].h, 320);
    // The 40 levels of the ladder, plus the two spare ones, are all set.
    std::vector<Field> g = f;
    for (const Field& x : isobaric(50, 20000, 210, 5, 1, 1)) g.push_back(x);
    ASSERT_EQ(sound(g), 1);
    ASSERT_EQ(num, 3);
    EXPECT_EQ(sm[2].p, 50);

    // A value off its grid does not count.
    std::vector<Field> h = isobaric(1000, 100, 290, 50, -10, 0);
    for (const Field& x : isobaric(500, 5500, 250, 40, 0, 10)) h.push_back(x);
    h[3].clat = 0;
    CaptureStderr();
    EXPECT_EQ(sound(h), 0);
    EXPECT_EQ(GetCapturedStderr(), "GRD_get_sound: Too few grids to make sounding: 9\n");
}

}  // namespace
