// The sounding analysis state: its start, its setters and getters, the
// surface in each level type, and interpolation on the current sounding.
#include "upperair/thm_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/reset_internal.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_merge.h"

namespace {

constexpr float M = -9999.0f;

class ThmToolTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ZOR_reset_all();
    }
};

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
    UPA_level r;
    EXPECT_EQ(UPA_sm_interp(100, &p, &r, 1), 0);
    EXPECT_EQ(r.p, M);
}

TEST_F(ThmToolTest, SettersCopyTheirRecords) {
    UPA_level trop = {210, 11800, -58, M, M, M};
    UPA_level mwnd = {250, M, M, M, 265, 95};
    EXPECT_EQ(THERM_set_trop(&trop), 0);
    EXPECT_EQ(THERM_set_mwnd(&mwnd), 0);
    trop.p = mwnd.p = 1;
    EXPECT_EQ(THERM_get_trop()->p, 210);
    EXPECT_EQ(THERM_get_trop()->h, 11800);
    EXPECT_EQ(THERM_get_mwnd()->dir, 265);
    EXPECT_EQ(THERM_get_mwnd()->p, 250);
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
    const struct {
        int ltype;
        float want;
    } cases[] = {{103, 345}, {104, 345}, {100, 959}, {1, 959}, {105, 959}, {113, 298.9075f}, {114, 298.9075f}};
    for (const auto& c : cases) EXPECT_NEAR(THERM_get_sfc_level(c.ltype), c.want, 0.01) << c.ltype;
    sfc.t = M;
    THERM_store(&sfc, nullptr, 0, nullptr, 0);
    EXPECT_EQ(THERM_get_sfc_level(113), M);
}

TEST_F(ThmToolTest, InterpolatesTheCurrentSoundings) {
    std::vector<UPA_level> sm = {{1000, 100, 20, 15, 180, 10}, {850, 1500, 12, 8, 200, 20}, {700, 3100, 2, -5, 220, 30}};
    std::vector<UPA_level> wm = {{1000, 100, M, M, 180, 10}, {M, 1000, M, M, 190, 16}, {850, 1500, M, M, 200, 20}};
    THERM_store(nullptr, sm.data(), 3, wm.data(), 3);
    EXPECT_EQ(THERM_get_SM(), sm.data());
    EXPECT_EQ(THERM_get_SM_num(), 3);
    EXPECT_EQ(THERM_get_WM(), wm.data());
    EXPECT_EQ(THERM_get_WM_num(), 3);

    const float p[] = {850, 700};
    UPA_level r[2];
    EXPECT_EQ(UPA_sm_interp(100, p, r, 2), 2);
    EXPECT_EQ(r[0].h, 1500);
    EXPECT_EQ(r[1].t, 2);
    const float h[] = {1000};
    EXPECT_EQ(UPA_wm_interp(103, h, r, 1), 1);
    EXPECT_EQ(r[0].spd, 16);
    EXPECT_NEAR(r[0].p, 1000 - 150 * 900 / 1400.0, 1e-3);
}

}  // namespace
