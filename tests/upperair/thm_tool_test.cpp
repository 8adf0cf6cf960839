// The sounding analysis state: its start, its setters and getters, the
// surface in each level type, and interpolation on the current sounding;
// the analysis driver: storm motion, station id, parcel words, and the
// indices of real soundings against the archives that published them.
#include "upperair/thm_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/calc.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/igra2.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

// Missing values are assigned, not computed, and -9999 is exact in a float, so the tests compare
// with == rather than within a tolerance.
constexpr float M = -9999.0f;

// The sounding, the resources and the message levels are process-wide, so each test resets them
// before and after its body. The state also holds pointers to level arrays that are locals of the
// test bodies; the reset in TearDown drops them, so the next test does not start with pointers to
// vectors that are gone.
class ThmToolTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
    }
};

// An unset level has five missing fields but a speed of 0, which is why spd is left out of the
// loop and checked separately.
void expect_empty(const UPA_level* l, const char* what) {
    for (float x : {l->p, l->h, l->t, l->td, l->dir}) EXPECT_EQ(x, M) << what;
    EXPECT_EQ(l->spd, 0) << what;
}

TEST_F(ThmToolTest, StartsWithoutASounding) {
    EXPECT_EQ(THERM_get_SM(), nullptr);
    EXPECT_EQ(THERM_get_SM_num(), 0);
    EXPECT_EQ(THERM_get_WM(), nullptr);
    EXPECT_EQ(THERM_get_WM_num(), 0);
    EXPECT_STREQ(THERM_get_id(), "");
    // Type 2 is the mixed-layer parcel, the one that "par=layer" selects, and 100 is its depth in
    // mb. These defaults hold until a "par=" word replaces them.
    EXPECT_EQ(THERM_get_par_type(), 2);
    EXPECT_EQ(THERM_get_par_thick(), 100);
    expect_empty(THERM_get_sfc(), "sfc");
    expect_empty(THERM_get_trop(), "trop");
    expect_empty(THERM_get_mwnd(), "mwnd");
    expect_empty(THERM_get_parcel(), "parcel");
    WIND s = THERM_get_storm();
    EXPECT_EQ(s.dir, 0);
    EXPECT_EQ(s.spd, 0);
    // Without a sounding every interpolation is missing.
    float p = 850;
    // The record is left uninitialised on purpose: r.p can equal M below only if the interpolation
    // writes its output even when it finds nothing and returns 0.
    UPA_level r;
    EXPECT_EQ(UPA_sm_interp(100, &p, &r, 1), 0);
    EXPECT_EQ(r.p, M);
}

TEST_F(ThmToolTest, SettersCopyTheirRecords) {
    UPA_level trop = {210, 11800, -58, M, M, M};
    UPA_level mwnd = {250, M, M, M, 265, 95};
    EXPECT_EQ(THERM_set_trop(&trop), 0);
    EXPECT_EQ(THERM_set_mwnd(&mwnd), 0);
    // Changing the caller's records after the calls shows that the setters took copies; the
    // getters must still return 210 and 250.
    trop.p = mwnd.p = 1;
    EXPECT_EQ(THERM_get_trop()->p, 210);
    EXPECT_EQ(THERM_get_trop()->h, 11800);
    EXPECT_EQ(THERM_get_mwnd()->dir, 265);
    EXPECT_EQ(THERM_get_mwnd()->p, 250);
    // A null record is refused with -1 and the tropopause set before stays in place.
    EXPECT_EQ(THERM_set_trop(nullptr), -1);
    EXPECT_EQ(THERM_get_trop()->p, 210);

    WIND storm = {270, 25};
    EXPECT_EQ(THERM_set_storm(&storm), 0);
    EXPECT_EQ(THERM_get_storm().dir, 270);
    EXPECT_EQ(THERM_get_storm().spd, 25);
}

TEST_F(ThmToolTest, SurfaceInEachLevelType) {
    UPA_level sfc = {959, 345, 22.2f, 19.0f, 160, 18};
    THERM_store(&sfc, nullptr, 0, nullptr, 0);
    // Types 103 and 104 give the surface height and types 100, 1 and 105 its pressure. Types 113
    // and 114 give its potential temperature: (22.2 + 273.15) K times (1000/959)^0.286, about
    // 1.01204, makes 298.91 K.
    const struct {
        int ltype;
        float want;
    } cases[] = {{103, 345}, {104, 345}, {100, 959}, {1, 959}, {105, 959}, {113, 298.9075f}, {114, 298.9075f}};
    for (const auto& c : cases) EXPECT_NEAR(THERM_get_sfc_level(c.ltype), c.want, 0.01) << c.ltype;
    // Potential temperature cannot be formed without a temperature, so the result has to be the
    // missing value and not a number computed from -9999.
    sfc.t = M;
    THERM_store(&sfc, nullptr, 0, nullptr, 0);
    EXPECT_EQ(THERM_get_sfc_level(113), M);
}

TEST_F(ThmToolTest, InterpolatesTheCurrentSoundings) {
    std::vector<UPA_level> sm = {{1000, 100, 20, 15, 180, 10}, {850, 1500, 12, 8, 200, 20}, {700, 3100, 2, -5, 220, 30}};
    // The middle wind level has a height but no pressure, as a level reported by height would. It
    // can be found by height, and its pressure has to be derived from its neighbours.
    std::vector<UPA_level> wm = {{1000, 100, M, M, 180, 10}, {M, 1000, M, M, 190, 16}, {850, 1500, M, M, 200, 20}};
    THERM_store(nullptr, sm.data(), 3, wm.data(), 3);
    // The state keeps the caller's pointers instead of copying the arrays, so a caller must keep
    // the levels alive and unmoved for as long as the sounding is installed.
    EXPECT_EQ(THERM_get_SM(), sm.data());
    EXPECT_EQ(THERM_get_SM_num(), 3);
    EXPECT_EQ(THERM_get_WM(), wm.data());
    EXPECT_EQ(THERM_get_WM_num(), 3);

    const float p[] = {850, 700};
    UPA_level r[2];
    // The return value counts the levels that were found. Both pressures asked for are levels of
    // the sounding, so their values come back exactly.
    EXPECT_EQ(UPA_sm_interp(100, p, r, 2), 2);
    EXPECT_EQ(r[0].h, 1500);
    EXPECT_EQ(r[1].t, 2);
    const float h[] = {1000};
    EXPECT_EQ(UPA_wm_interp(103, h, r, 1), 1);
    EXPECT_EQ(r[0].spd, 16);
    // The gap is filled linearly in height: 1000 m lies 900 m into the 1400 m between the levels
    // at 1000 and 850 mb, so the pressure is 1000 - 150 * 900 / 1400, about 903.57 mb.
    EXPECT_NEAR(r[0].p, 1000 - 150 * 900 / 1400.0, 1e-3);
}

// ---- The analysis driver ----

// A sounding from 1000 mb at 100 m with a constant wind.
std::vector<UPA_level> windy(float dir, float spd) {
    std::vector<UPA_level> s;
    const float p[] = {1000, 900, 800, 700, 600, 500, 400, 300};
    const float h[] = {100, 990, 1950, 3010, 4200, 5570, 7180, 9160};
    const float t[] = {25, 18, 11, 4, -4, -13, -25, -40};
    // The dew point is 6 degrees below the temperature at each level. Other tests depend on these
    // numbers, for example 4 and -2 degrees at 700 mb, so a change here changes their expected
    // values too.
    for (int i = 0; i < 8; i++) s.push_back({p[i], h[i], t[i], t[i] - 6, dir, spd});
    return s;
}

TEST_F(ThmToolTest, StormMotionFromTheMeanWind) {
    const struct {
        // The storm moves 30 degrees to the right of the mean wind at 75 % of its speed. With 350
        // degrees at 40 the direction is 380, which has to wrap to 20, and the speed is 30; 10
        // degrees at 20 gives 40 degrees at 15.
        float dir, spd, storm_dir, storm_spd;
    } cases[] = {{350, 40, 20, 30}, {300, 40, 330, 30}, {10, 20, 40, 15}};
    for (const auto& c : cases) {
        std::vector<UPA_level> s = windy(c.dir, c.spd);
        EXPECT_EQ(THERM_set_data(1000, s.data(), 8, s.data(), 8), 0);
        WIND storm = THERM_get_storm();
        EXPECT_NEAR(storm.dir, c.storm_dir, 1e-3) << c.dir;
        EXPECT_NEAR(storm.spd, c.storm_spd, 1e-3) << c.dir;
        // Installing a sounding has already computed the motion. A motion set by hand replaces it,
        // and THERM_calc_storm then has to bring back the one derived from the winds.
        WIND other = {90, 5};
        THERM_set_storm(&other);
        EXPECT_EQ(THERM_calc_storm(), 0);
        EXPECT_NEAR(THERM_get_storm().dir, c.storm_dir, 1e-3);
    }
    // No winds: no storm motion.
    std::vector<UPA_level> calm = windy(M, M);
    // A missing direction must not go through the 30 degree turn as if it were a number; both
    // parts of the motion have to come out as exactly M.
    THERM_set_data(1000, calm.data(), 8, calm.data(), 8);
    EXPECT_EQ(THERM_get_storm().dir, M);
    EXPECT_EQ(THERM_get_storm().spd, M);
}

TEST_F(ThmToolTest, SurfaceAndStationOfAnInstalledSounding) {
    std::vector<UPA_level> s = windy(270, 30);
    // The surface pressure of 950 mb falls between the levels at 1000 and 900 mb, so the surface
    // record has to be interpolated, not copied from the first level.
    THERM_set_data(950, s.data(), 8, s.data(), 8);
    EXPECT_EQ(THERM_get_SM(), s.data());
    EXPECT_EQ(THERM_get_sfc()->p, 950);
    // Temperature is interpolated in the logarithm of pressure: ln(1000/950) / ln(1000/900) is
    // about 0.487, and 25 - 7 * 0.487 gives about 21.59 degrees.
    EXPECT_NEAR(THERM_get_sfc()->t, 25 - 7 * std::log(1000.0 / 950) / std::log(1000.0 / 900), 1e-3);
    // The station comes after the sounding.
    EXPECT_EQ(THERM_get_wmo(), -9999);
    // Installing a sounding does not compute the indices; they stay missing until THERM_calc runs.
    EXPECT_EQ(THERM_get_values()->tt, M);
    EXPECT_EQ(THERM_set_id("OUN", 72357), 0);
    EXPECT_EQ(THERM_get_wmo(), 72357);
    EXPECT_STREQ(THERM_get_id(), "OUN");
    char key[FILE_KEY_LEN + 1];
    // Setting the station also fills the 'i' key used to build output file names, so a name made
    // after THERM_set_id carries the station.
    FILE_get_key('i', key);
    EXPECT_STREQ(key, "OUN");
    THERM_set_id("A-STATION-ID-OF-30-CHARACTERS", 1);
    EXPECT_STREQ(THERM_get_id(), "A-STATION-ID-OF-30-");  // 19 characters
}

TEST_F(ThmToolTest, ParcelWordsChooseTheLiftedParcel) {
    std::vector<UPA_level> s = windy(270, 30);
    const struct {
        const char* words;
        int type;
        float thick;
    } cases[] = {
        {"par=layer:50", 2, 50}, {"par=maxt", 3, 100}, {"labmin,PAR=SFC", 1, 100}, {"par=700:10:5", 5, 100},
        {"par=700", 5, 100},
    };
    for (const auto& c : cases) {
        // The reset keeps the cases independent. Without it the depth of 50 from the first case
        // would still be in force in the second, which expects the default of 100.
        ZOR_reset_all();
        RES_put("plot_param", c.words);
        // The parcel words are read while the sounding is installed, so plot_param has to be set
        // before this call. The cases also show that the word may stand anywhere in a comma list
        // and in either letter case.
        THERM_set_data(1000, s.data(), 8, s.data(), 8);
        EXPECT_EQ(THERM_get_par_type(), c.type) << c.words;
        EXPECT_EQ(THERM_get_par_thick(), c.thick) << c.words;
        THERM_calc();
        const THERM_values* v = THERM_get_values();
        const UPA_level* par = THERM_get_parcel();
        // Exact equality is possible because the same function is called with the same parcel; it
        // takes temperature and dew point in kelvin, hence the 273.15.
        EXPECT_EQ(v->parcel.plcl, lcl_pres(par->t + 273.15f, par->td + 273.15f, par->p)) << c.words;
        switch (c.type) {
            case 1:
                EXPECT_EQ(par->p, 1000);
                EXPECT_EQ(par->t, 25);
                break;
            case 2: {
                float w, o;
                // The layer parcel has the mean potential temperature and mean mixing ratio of the
                // lowest 50 mb, 1000 to 950. It is then placed at the surface pressure by
                // following the dry adiabat and the mixing ratio line to 1000 mb.
                layer_parcel_mean(s.data(), 8, 100, 1000, 950, &w, &o);
                EXPECT_EQ(par->p, 1000);
                EXPECT_NEAR(par->t, temp_on_dryad(o, 1000) - 273.15f, 1e-3);
                EXPECT_NEAR(par->td, temp_on_mixrat(w, 1000) - 273.15f, 1e-3);
                break;
            }
            case 3:
                EXPECT_EQ(par->p, 1000);
                EXPECT_NEAR(par->t, v->max_t, 1e-4);
                EXPECT_GT(v->max_t, 25);
                break;
            // Index 7 is the character after "par=700": a colon when values follow, otherwise the
            // terminating null. With "par=700:10:5" the parcel has 10 and 5 degrees, with
            // "par=700" the 4 and -2 of the sounding at that level.
            case 5:
                EXPECT_EQ(par->p, 700);
                // Values the word leaves out come from the sounding there.
                EXPECT_EQ(par->t, c.words[7] == ':' ? 10 : 4) << c.words;
                EXPECT_EQ(par->td, c.words[7] == ':' ? 5 : -2) << c.words;
                break;
        }
    }

    // A layer without a depth keeps the one chosen before; a parcel that is
    // neither a level nor a word is refused with a message.
    RES_put("plot_param", "par=layer:60");
    // There is no reset from here on: the depth of 60 has to survive into the next installation,
    // whose word names a layer without a depth.
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    RES_put("plot_param", "par=layer");
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    EXPECT_EQ(THERM_get_par_type(), 2);
    EXPECT_EQ(THERM_get_par_thick(), 60);
    // The text starts with digits but is not a number as a whole, so it must not be read as 700
    // mb. The layer parcel chosen before stays in force.
    RES_put("plot_param", "par=700mb");
    testing::internal::CaptureStderr();
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("par=700mb"), std::string::npos);
    EXPECT_EQ(THERM_get_par_type(), 2);
}

TEST_F(ThmToolTest, PageWordsSwitchTerminalPaging) {
    std::string dir = zor_test::make_temp_dir("zor_thm_");
    ASSERT_FALSE(dir.empty());
    std::string in = dir + "/in";
    FILE* f = std::fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Standard input is replaced by this file, so a page that is held finds a newline to read and
    // the test does not wait for a terminal.
    std::fputs("\n\n", f);
    std::fclose(f);
    ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
    // The order matters: "page" between two forms of "nopage" shows the switch working in both
    // directions, and in either letter case.
    for (const char* words : {"nopage", "page", "NOPAGE"}) {
        RES_put("plot_param", words);
        // THERM_param applies the plot_param words by itself, without a sounding being installed.
        THERM_param();
        testing::internal::CaptureStdout();
        MESS_hold(15, "Press\n");
        bool held = testing::internal::GetCapturedStdout() == "Press\n";
        EXPECT_EQ(held, std::string(words) == "page") << words;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ThmToolTest, CalcFillsEveryValue) {
    std::vector<UPA_level> s = windy(270, 30);
    // The directions run from 200 to 270 degrees at constant speed. With the same wind at every
    // level there would be no shear, and the positive helicity expected below could not arise.
    for (size_t i = 0; i < s.size(); i++) s[i].dir = 200 + 10 * i;  // veering
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    EXPECT_EQ(THERM_calc(), 0);
    const THERM_values* v = THERM_get_values();
    const float filled[] = {v->plcl, v->tlcl, v->lapse57, v->max_t, v->precip, v->mean_rh, v->thick, v->thetae.max,
                            v->wbar, v->li, v->cap, v->si, v->tt, v->k, v->sweat, v->ei, v->parcel.plcl,
                            v->helicity.tot_hel, v->shear.pos_shr, v->bshear};
    for (float x : filled) {
        EXPECT_NE(x, M);
        EXPECT_TRUE(std::isfinite(x));
    }
    // The thickness is the height at 500 mb less the height at 1000 mb: 5570 - 100 = 5470 m.
    EXPECT_NEAR(v->thick, 5470, 1e-2);
    // From 700 to 500 mb the temperature falls from 4 to -13, 17 degrees, over 5570 - 3010 = 2560
    // m, or about 6.64 degrees per km.
    EXPECT_NEAR(v->lapse57, 17.0 / 2.56, 1e-3);
    // Zero lies halfway between the two temperatures, and the result is the plain midpoint of the
    // pressures. The freezing level is thus interpolated linearly in pressure; a logarithmic rule
    // would give about 648 mb and fail here.
    EXPECT_NEAR(v->frz, 650, 1e-3);  // 4 degrees at 700 mb, -4 at 600
    EXPECT_GT(v->helicity.pos_hel, 0);
    EXPECT_EQ(v->shear.neg_shr, 0);  // nothing backs
}

TEST_F(ThmToolTest, TracesOnlyAtTheDebuggingLevels) {
    std::vector<UPA_level> s = windy(270, 30);
    // Gaps in the temperature at 800 mb and the direction at 500 mb make the analysis and its
    // trace run over missing data as well.
    s[2].t = s[5].dir = M;
    testing::internal::CaptureStdout();
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    THERM_calc();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The same two calls that printed nothing above must now trace their work. Only a few whole
    // lines are looked for, so other trace output can change without failing the test.
    MESS_set(1, 0xC0000000u);
    testing::internal::CaptureStdout();
    THERM_set_data(1000, s.data(), 8, s.data(), 8);
    THERM_calc();
    std::string out = testing::internal::GetCapturedStdout();
    for (const char* line : {"SFCP: 1000.000000\n", "\nP:1000.0 H:    100 T:   26.0 Td:   16.5 Dir:   270 Spd:    30\n",
                             "\nLB, 1   30.0, 30.0 1000.0,900.0  30.0, -0.0  30.0, -0.0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

// ---- Published indices of real soundings ----

// The surface is the first level with a temperature; levels below the
// ground that carry only a height stay in the sounding.
float surface_pressure(const std::vector<UPA_level>& s) {
    // The first match wins, so the levels have to be listed from the ground up. A sounding without
    // a temperature gives M.
    for (const UPA_level& l : s)
        if (l.t != M) return l.p;
    return M;
}

float info(const zor_test::WyomingSounding& w, const char* name) {
    // A name the archive page lacks gives M, which callers can tell from a true zero. Text that
    // does not start with a number would give 0, as strtof does.
    auto it = w.info.find(name);
    return it == w.info.end() ? M : std::strtof(it->second.c_str(), nullptr);
}

TEST_F(ThmToolTest, WyomingIndices) {
    for (const std::string& name : zor_test::wyoming_files()) {
        std::string path = zor_test::wyoming_dir() + name;
        if (!zor_test::exists(path)) GTEST_SKIP() << "real data absent: " << path;
        zor_test::WyomingSounding w;
        ASSERT_TRUE(zor_test::read_wyoming(path, &w)) << path;
        // The state keeps a pointer to this vector, so it has to live until the last value of this
        // station has been read.
        std::vector<UPA_level> s = w.levels;
        int n = static_cast<int>(s.size());
        THERM_set_data(surface_pressure(s), s.data(), n, s.data(), n);
        THERM_calc();
        const THERM_values* v = THERM_get_values();
        // The tolerances follow the method. Thickness is a difference of reported heights and must
        // match exactly, the totals, K and SWEAT indices allow rounding, and the Showalter index,
        // which lifts a parcel, gets half a degree.
        const struct {
            const char* what;
            float ours, tol;
        } cases[] = {
            {"Totals totals index", v->tt, 0.02f},
            {"Vertical totals index", vertical_totals(s.data(), n), 0.02f},
            {"Cross totals index", cross_totals(s.data(), n), 0.02f},
            {"K index", v->k, 0.02f},
            {"SWEAT index", v->sweat, 0.02f},
            {"1000 hPa to 500 hPa thickness", v->thick, 0},
            {"Showalter index", v->si, 0.5f},
        };
        for (const auto& c : cases) {
            float want = info(w, c.what);
            // A label that is not found would otherwise be compared as -9999; stopping here names
            // the station and the index that is missing.
            ASSERT_NE(want, M) << name << " " << c.what;
            EXPECT_NEAR(c.ours, want, c.tol) << name << " " << c.what;
        }
        float pw = info(w, "Precipitable water [mm] for entire sounding");
        // The library gives precipitable water in inches and the archive in millimetres, hence the
        // factor 25.4. The tolerance is 3 % of the archive's value.
        EXPECT_NEAR(v->precip * 25.4, pw, 0.03 * pw) << name;
        // Nothing is left undefined, whatever the station block lacks.
        for (float x : {v->plcl, v->frz, v->wb0, v->max_t, v->mean_rh, v->ccl, v->ct, v->li, v->cap, v->ei,
                        v->parcel.Bplus, v->parcel.Bminus, v->brn, v->bshear, v->ehi, v->helicity.tot_hel})
            EXPECT_TRUE(std::isfinite(x)) << name;
    }
}

// The archive lifts a parcel mixed over the lowest 500 m.
TEST_F(ThmToolTest, WyomingMixedLayerParcel) {
    for (const std::string& name : {zor_test::wyoming_files()[0], zor_test::wyoming_files()[1]}) {
        std::string path = zor_test::wyoming_dir() + name;
        if (!zor_test::exists(path)) GTEST_SKIP() << "real data absent: " << path;
        zor_test::WyomingSounding w;
        ASSERT_TRUE(zor_test::read_wyoming(path, &w)) << path;
        std::vector<UPA_level> s = w.levels;
        int n = static_cast<int>(s.size());
        float psfc = surface_pressure(s);
        THERM_set_data(psfc, s.data(), n, s.data(), n);
        // The surface height is only known once the sounding is installed, and it is needed to
        // place the top of the 500 m layer.
        float hsfc = THERM_get_sfc()->h;
        float wbar, obar;
        EXPECT_EQ(layer_parcel_mean(s.data(), n, 103, hsfc, hsfc + 500, &wbar, &obar), 0);
        EXPECT_NEAR(obar, info(w, "Mean mixed layer potential temperature"), 0.3) << name;
        EXPECT_NEAR(wbar, info(w, "Mean mixed layer mixing ratio"), 0.3) << name;

        UPA_level top;
        UPA_interp(s.data(), n, 103, hsfc + 500, &top);
        // The archive fixes the layer by height but "par=layer:" takes a depth in mb, so the
        // pressure 500 m above the surface is looked up first. With 1000 mb at the surface and 943
        // mb at the top the word would be "par=layer:57.00".
        float depth = psfc - top.p;
        EXPECT_NEAR(lifted_index(s.data(), n, 100, psfc, depth, 500), info(w, "Lifted index"), 1) << name;
        char words[40];
        std::snprintf(words, sizeof words, "par=layer:%.2f", depth);
        RES_put("plot_param", words);
        // The sounding is installed a second time because the new parcel word takes effect only at
        // installation.
        THERM_set_data(psfc, s.data(), n, s.data(), n);
        THERM_calc();
        const PARCEL_params& pp = THERM_get_values()->parcel;
        EXPECT_NEAR(pp.plcl, info(w, "Pres [hPa] of the Lifted Condensation Level"), 10) << name;
        EXPECT_NEAR(pp.tlcl, info(w, "Temp [K] of the Lifted Condensation Level"), 1) << name;
        float cape = info(w, "Convective Available Potential Energy");
        // The larger of the two tolerances applies: a CAPE of 200 allows 50, since 15 % is only
        // 30, while a CAPE of 2000 allows 300.
        EXPECT_NEAR(pp.Bplus, cape, std::max(50.0f, 0.15f * cape)) << name;
        float lfc = info(w, "Level of Free Convection");
        if (lfc != M) {
            float cin = info(w, "Convective Inhibition");
            // The two sides carry inhibition with opposite signs, so Bminus is negated before the
            // comparison.
            EXPECT_NEAR(-pp.Bminus, cin, std::max(30.0f, 0.25f * std::fabs(cin))) << name;
            EXPECT_NEAR(pp.lfc, lfc, 20) << name;
        } else {
            // No free convection: neither energy nor inhibition, as the
            // archive says (the warm air of a dry ascent is no CAPE).
            EXPECT_EQ(pp.lfc, -1) << name;
            EXPECT_EQ(pp.Bplus, 0) << name;
            EXPECT_EQ(pp.Bminus, 0) << name;
            EXPECT_EQ(cape, 0) << name;
            EXPECT_EQ(info(w, "Convective Inhibition"), 0) << name;
        }
    }
}

// Derived parameters of the integrated radiosonde archive, computed there
// from the surface parcel (its condensation level is that parcel's) and
// with the precipitable water of the surface to 500 hPa.
TEST_F(ThmToolTest, IgraDerivedParameters) {
    std::string path = zor_test::igra2_derived_path();
    if (!zor_test::exists(path)) GTEST_SKIP() << "real data absent: " << path;
    std::vector<zor_test::IgraDerived> records;
    ASSERT_TRUE(zor_test::read_igra2_derived(path, &records));
    ASSERT_EQ(records.size(), 3u);
    // The last record lost its levels: it is reported empty, never analysed.
    EXPECT_EQ(records[2].day, 11);
    // The record's header still announces levels, so numlev cannot be used as the length of the
    // vector; an analysis has to go by the levels themselves.
    EXPECT_GT(records[2].numlev, 0);
    EXPECT_TRUE(records[2].levels.empty());
    for (int r = 0; r < 2; r++) {
        zor_test::IgraDerived& x = records[r];
        ASSERT_EQ(static_cast<int>(x.levels.size()), x.numlev);
        std::vector<UPA_level>& s = x.levels;
        int n = static_cast<int>(s.size());
        float psfc = s[0].p;
        // The archive lifts the surface parcel, so the default 100 mb layer has to be replaced
        // before the sounding is installed.
        RES_put("plot_param", "par=sfc");
        THERM_set_data(psfc, s.data(), n, s.data(), n);
        THERM_calc();
        const THERM_values* v = THERM_get_values();
        std::string when = std::to_string(x.day) + " " + std::to_string(x.hour);
        EXPECT_NEAR(v->k, x.ki, 1) << when;
        EXPECT_NEAR(v->tt, x.tti, 1) << when;
        // The archive stores this pressure in hundredths of a millibar; dividing by 100 brings it
        // to the unit of plcl.
        EXPECT_NEAR(v->plcl, x.lclpress / 100.0, 1) << when;
        // This counts the leading levels at 500 mb or below that height, so that the water is
        // summed over the same depth as in the archive. Pressures of 1000, 850, 700, 500 and 400
        // give 4; a missing pressure also ends the count.
        int low = 0;
        while (low < n && s[low].p >= 500) low++;
        EXPECT_NEAR(precip_water(s.data(), low) * 25.4, x.pw / 100.0, 0.03 * x.pw / 100.0) << when;
        EXPECT_NEAR(lifted_index(s.data(), n, 100, psfc, 0, 500), x.li, 2.5) << when;
        EXPECT_NEAR(v->si, x.si, 2) << when;
        EXPECT_NEAR(v->parcel.Bplus, x.cape, 15) << when;
        // A zero in the archive is held to exactly, since the tolerance of 15 above would let a
        // small false energy pass.
        if (x.cape == 0) {
            EXPECT_EQ(v->parcel.Bplus, 0) << when;
        }
        EXPECT_NEAR(-v->parcel.Bminus, x.cin, 15) << when;
    }
}

// ---- Installing a merged report ----

UPA_report oun_report() {
    UPA_report r;
    // The record has to be initialised before the slots are filled, because the counters below are
    // incremented from the values set here.
    UPA_initialize(&r);
    std::snprintf(r.id, sizeof r.id, "OUN");
    // Slot 0 is the surface, 22 the tropopause and 23 the maximum wind. The heights of these three
    // are left missing, and the maximum wind has no temperature either, so that the merge has
    // something to fill in.
    const std::pair<int, UPA_man> man[] = {
        {0, {959, M, 22, 19, 160, 10}},         {3, {850, 1397, 17, 12.5f, 195, 38}},
        {4, {700, 3028, 7, -10, 220, 37}},      {5, {500, 5670, -14.9f, -18.9f, 225, 36}},
        {7, {300, 9330, -43.5f, -47.6f, 245, 38}}, {9, {200, 11800, -55, -60, 255, 45}},
        {22, {250, M, -52, -56, 250, 50}},
        {23, {269, M, M, M, 250, 70}},
    };
    for (const auto& [slot, m] : man) {
        r.man[slot] = m;
        // The surface slot is not counted in numman, so the eight slots filled here give a count
        // of 7.
        if (slot != 0) r.numman++;
    }
    const UPA_sig sig[] = {{959, 22.2f, 19}, {900, 18.4f, 16.9f}, {600, -4, -15}};
    for (const UPA_sig& g : sig) r.sig[r.numsig++] = g;
    const UPA_wnd wnd[] = {{0, 160, 10}, {2000, 175, 39}, {6000, 205, 37}, {20000, 235, 40}};
    for (const UPA_wnd& w : wnd) r.wnd[r.numwnd++] = w;
    return r;
}

TEST_F(ThmToolTest, MergeReportInstallsTheSounding) {
    std::string dir = zor_test::make_temp_dir("zor_thm_");
    ASSERT_FALSE(dir.empty());
    std::string cty = dir + "/my.cty";
    FILE* f = std::fopen(cty.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("NORMAN OK US OUN 6 35.22 -97.44 357 72357 0\n", f);
    std::fclose(f);
    // The merge looks the station up in this file, so the resource has to be in place before
    // UPA_merge_report is called.
    RES_put("city_file", cty.c_str());

    UPA_report r = oun_report();
    ASSERT_EQ(UPA_merge_report(&r), 1);
    // The station from the city file, the heights written back.
    EXPECT_EQ(r.elev, 357);
    EXPECT_EQ(r.wmo, 72357);
    EXPECT_NEAR(r.lat, 35.22, 1e-4);
    EXPECT_NEAR(r.lon, -97.44, 1e-4);
    EXPECT_EQ(r.man[0].h, 357);
    EXPECT_GT(r.man[22].h, 9330);
    EXPECT_GT(r.man[23].h, 9330);
    // The maximum wind at 269 mb lies between the 300 mb level and the tropopause at 250 mb, so
    // its height must fall below the tropopause's. Its temperature is interpolated between the
    // same two neighbours, -43.5 and -52 degrees.
    EXPECT_LT(r.man[23].h, r.man[22].h);
    EXPECT_NEAR(r.man[23].t, interp_temp(-43.5f, -52, 300, 250, 269), 1e-3);

    // The installed soundings: the surface at 959 mb and the station height,
    // every significant level with a height and a wind, every wind level
    // with a pressure, the tropopause and the maximum wind.
    const UPA_level* sm = THERM_get_SM();
    int n = THERM_get_SM_num();
    // The eight filled slots and the significant levels at 900 and 600 mb make ten. The 959 mb
    // surface appears in both lists and must be merged into one level, not kept twice.
    ASSERT_EQ(n, 10);
    EXPECT_EQ(sm[0].p, 959);
    EXPECT_EQ(sm[0].h, 357);
    for (int i = 0; i < n; i++) {
        EXPECT_NE(sm[i].h, M) << i;
        EXPECT_NE(sm[i].dir, M) << i;
    }
    EXPECT_EQ(THERM_get_sfc()->p, 959);
    EXPECT_EQ(THERM_get_sfc()->h, 357);
    const UPA_level* wm = THERM_get_WM();
    int wn = THERM_get_WM_num();
    EXPECT_GT(wn, 6);
    for (int i = 0; i < wn; i++) {
        EXPECT_NE(wm[i].p, M) << i;
        if (i > 0) {
            // Strictly increasing heights also rule out two wind levels at the same height.
            EXPECT_GT(wm[i].h, wm[i - 1].h) << i;
        }
    }
    EXPECT_EQ(THERM_get_trop()->p, 250);
    EXPECT_EQ(THERM_get_trop()->h, r.man[22].h);
    EXPECT_EQ(THERM_get_mwnd()->spd, 70);
    EXPECT_NE(THERM_get_storm().dir, M);

    // A report without levels leaves the installed sounding as it was; one
    // whose counts exceed its slots is refused with a message.
    UPA_report empty;
    UPA_initialize(&empty);
    EXPECT_EQ(UPA_merge_report(&empty), 0);
    // Comparing the pointer as well as the contents shows that an empty report leaves the
    // installed arrays alone and does not replace them with cleared ones.
    EXPECT_EQ(THERM_get_SM(), sm);
    EXPECT_EQ(THERM_get_SM_num(), n);
    EXPECT_EQ(THERM_get_SM()[0].p, 959);
    UPA_report bad = oun_report();
    // One more than the slots hold: the count has to be checked before it is used as a loop bound,
    // or the merge would read past the array.
    bad.numsig = UPA_SIG_NUM + 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPA_merge_report(&bad), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at most 200"), std::string::npos);
    EXPECT_EQ(THERM_get_SM_num(), n);

    // Without a surface the analysis surface is 1000 mb; a station that the
    // city file lacks keeps its position.
    UPA_report upper = oun_report();
    std::snprintf(upper.id, sizeof upper.id, "XYZ");
    // With the surface slot emptied, the 959 mb significant level has to go too, or the report
    // would still hold a level at the old surface. Replacing the first entry and cutting the count
    // to 1 leaves 850 mb as the lowest pressure level.
    upper.man[0] = {M, M, M, M, M, M};
    upper.sig[0] = {850, 17, 12.5f};
    upper.numsig = 1;
    upper.lat = 10;
    // The pressure used for the surface is read from the trace, so tracing has to be switched on
    // before the merge.
    MESS_set(1, 0x80000000u);
    testing::internal::CaptureStdout();
    ASSERT_EQ(UPA_merge_report(&upper), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SFCP: 1000.000000\n"), std::string::npos);
    EXPECT_EQ(upper.lat, 10);
    EXPECT_EQ(upper.elev, M);

    // The set-up's "upa.cty" knows the position of KOUN but neither its
    // elevation nor its WMO number, which stay the report's.
    RES_put("city_file", "");
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    // The checks on the installed city file run only where that file exists; elsewhere this part
    // is passed over and the test still succeeds.
    if (zor_test::exists(ZOR_SOURCE_DIR "/etc/upa.cty")) {
        UPA_report koun = oun_report();
        std::snprintf(koun.id, sizeof koun.id, "KOUN");
        // The number is set by hand so that the check below can tell a value that was kept from
        // one that the lookup overwrote.
        koun.wmo = 72357;
        ASSERT_EQ(UPA_merge_report(&koun), 1);
        EXPECT_NEAR(koun.lat, 35.2167, 1e-4);
        EXPECT_NEAR(koun.lon, -97.45, 1e-4);
        EXPECT_EQ(koun.wmo, 72357);
        EXPECT_EQ(koun.elev, M);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
