// Sounding diagnostics: layer means and mean winds, lapse rates, static
// stability, humidity and freezing levels, the theta-e index, parcels,
// stability indices and wind shear.
#include "upperair/ua_calc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/calc.h"
#include "foundation/reset_internal.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

constexpr float M = -9999.0f;
constexpr double kKt = 0.5144;  // m/s per knot

using Sounding = std::vector<UPA_level>;

class UaCalcTest : public testing::Test {
protected:
    void SetUp() override { ZOR_reset_all(); }
    void TearDown() override { ZOR_reset_all(); }
};

UPA_level at(Sounding& s, int coord, float v) {
    UPA_level l;
    UPA_interp(s.data(), static_cast<int>(s.size()), coord, v, &l);
    return l;
}

int n(const Sounding& s) { return static_cast<int>(s.size()); }

// A dry, stable sounding with heights; 1000 to 300 mb.
Sounding stable() {
    return {{1000, 100, 20, 0, 180, 10},   {900, 1000, 25, -10, 200, 15}, {800, 2000, 22, -12, 220, 20},
            {700, 3100, 18, -15, 240, 25}, {600, 4300, 10, -20, 250, 30}, {500, 5700, 5, -25, 260, 35},
            {400, 7400, -5, -35, 265, 40}, {300, 9500, -20, -45, 270, 45}};
}

// ---- Layer diagnostics ----

TEST_F(UaCalcTest, QuantityNamesSelectTheirCodes) {
    Sounding s = {{850, 1500, 12, 4, 200, 20}, {700, 3000, 2, -8, 220, 30}};
    UPA_level l = s[0];
    const struct {
        const char* name;
        float want;
    } cases[] = {
        {"temp", variable_calc(1, &l)},    {"theta", variable_calc(4, &l)},  {"dewd", 8},
        {"thetae", variable_calc(11, &l)}, {"hag", 1500},                    {"hght", 1500},
        {"pres", 850},                     {"Temp", M},                      {"vort", M},
    };
    for (const auto& c : cases) EXPECT_NEAR(mean_value(c.name, s.data(), 2, 100, 850, M), c.want, 1e-3) << c.name;
    EXPECT_NEAR(variable_calc(4, &l), pot_temp(285.15f, 850), 1e-4);
    EXPECT_EQ(variable_calc(13, &l), variable_calc(4, &l));
    l.td = M;
    EXPECT_EQ(variable_calc(5, &l), M);
    EXPECT_EQ(variable_calc(99, &l), M);
}

TEST_F(UaCalcTest, LayerMeanIsWeightedByLogPressure) {
    // Temperature linear in ln p: the mean over a layer inside one pair of
    // levels is the plain mean of its ends.
    const double k = 30 / std::log(2.0);
    auto t_at = [&](double p) { return static_cast<float>(20 + k * std::log(p / 1000)); };
    Sounding lin = {{1000, M, t_at(1000), M, M, M}, {500, M, t_at(500), M, M, M}, {300, M, t_at(300), M, M, M}};
    EXPECT_NEAR(mean_value("temp", lin.data(), 3, 100, 900, 800), (t_at(900) + t_at(800)) / 2, 1e-3);
    EXPECT_NEAR(mean_value("temp", lin.data(), 3, 100, 1000, 300), (t_at(1000) + t_at(300)) / 2, 1e-3);

    // Levels without a temperature are passed over for every quantity.
    Sounding gap = {{1000, 100, 20, M, M, M}, {850, 1500, M, M, M, M}, {700, 3000, 5, M, M, M},
                    {500, 5600, -10, M, M, M}};
    double w1 = std::log(1000.0 / 700), w2 = std::log(700.0 / 500);
    double want = ((1000 + 700) * w1 + (700 + 500) * w2) / (2 * (w1 + w2));
    EXPECT_NEAR(mean_value("pres", gap.data(), 4, 100, 1000, 500), want, 1e-2);

    // One level: only the value at the bottom.
    EXPECT_EQ(mean_value("temp", gap.data(), 1, 100, 1000, 900), M);
    EXPECT_NEAR(mean_value("temp", gap.data(), 1, 100, 1000, M), 20, 1e-4);
    // Nothing to average gives a missing mean, not a division by zero.
    Sounding none = {{1000, 100, M, M, M, M}, {700, 3000, M, M, M, M}};
    EXPECT_EQ(mean_value("temp", none.data(), 2, 100, 1000, 700), M);
    EXPECT_EQ(mean_value("temp", gap.data(), 4, 100, M, 500), M);
    EXPECT_EQ(mean_value("temp", gap.data(), 0, 100, 1000, 500), M);
}

TEST_F(UaCalcTest, LayerWindMean) {
    Sounding s = {{1000, 0, M, M, 90, 10}, {500, 5500, M, M, 270, 10}};
    WIND w;
    EXPECT_EQ(layer_wind_mean(s.data(), 2, 100, 1000, 500, &w), 1);
    EXPECT_NEAR(w.dir, 0, 1e-3);  // the mean vector vanishes
    EXPECT_NEAR(w.spd, 10, 1e-4);  // the mean of the speeds

    const struct {
        int coord;
        float bottom, top;
        int want;
    } bad[] = {{100, 500, 850, -1}, {103, 3000, 1000, -1}};
    for (const auto& c : bad) {
        EXPECT_EQ(layer_wind_mean(s.data(), 2, c.coord, c.bottom, c.top, &w), c.want) << c.coord;
        EXPECT_EQ(w.dir, M);
        EXPECT_EQ(w.spd, M);
    }
    EXPECT_EQ(layer_wind_mean(s.data(), 0, 100, 1000, 500, &w), -1);

    // A top above the winds still gives the mean below it, with result 0.
    Sounding t = {{1000, 0, M, M, 200, 10}, {850, 1500, M, M, 220, 20}, {700, 3000, M, M, M, M}};
    EXPECT_EQ(layer_wind_mean(t.data(), 3, 100, 1000, 700, &w), 0);
    EXPECT_GT(w.dir, 200);
    EXPECT_LT(w.dir, 220);
    EXPECT_NEAR(w.spd, 15, 1e-3);
}

TEST_F(UaCalcTest, ThicknessAndLapseRates) {
    Sounding s = {{1000, 100, 20, M, M, M}, {500, 5700, -14, M, M, M}};
    EXPECT_NEAR(thickness(s.data(), 2, 100, 1000, 500), 5600, 1e-2);
    EXPECT_NEAR(lapse_rate(s.data(), 2, 100, 1000, 500), 34.0 / 5600, 1e-7);
    double th0 = pot_temp(293.15f, 1000), th1 = pot_temp(259.15f, 500);
    EXPECT_NEAR(theta_lapse_rate(s.data(), 2, 100, 1000, 500), (th1 - th0) / 5600, 1e-7);
    EXPECT_NEAR(theta_pres_lapse_rate(s.data(), 2, 100, 1000, 500), (th1 - th0) / 500, 1e-6);
    s[1].h = M;
    EXPECT_EQ(thickness(s.data(), 2, 100, 1000, 500), M);
    EXPECT_EQ(lapse_rate(s.data(), 2, 100, 1000, 500), M);
    EXPECT_NE(theta_pres_lapse_rate(s.data(), 2, 100, 1000, 500), M);
}

TEST_F(UaCalcTest, StaticStabilityUsesTheLevelsAroundIt) {
    // No heights: the formula does not use them.
    Sounding s = {{1000, M, 20, M, M, M},    {700, M, 0, M, M, M},      {520, M, -12, M, M, M},
                  {500, M, -14, M, M, M},    {490, M, -15.5f, M, M, M}, {300, M, -40, M, M, M}};
    double thm = pot_temp(259.15f, 500), thb = pot_temp(261.15f, 520), tht = pot_temp(257.65f, 490);
    double want = (tht - thb) * (259.15 * -287.05 / (500 * 10000.0 * thm)) / (490.0 - 520.0);
    EXPECT_NEAR(static_stability(s.data(), n(s), 100, 500), want, std::fabs(want) * 1e-4);
    Sounding top = {{1000, M, 20, M, M, M}, {500, M, -14, M, M, M}};
    EXPECT_EQ(static_stability(top.data(), 2, 100, 500), M);  // 490 lies above the sounding
}

TEST_F(UaCalcTest, PrecipitableWaterNeedsLowDewPoints) {
    Sounding s = {{1000, 100, 20, M, M, M}, {950, 500, 17, M, M, M}, {900, 1000, 14, M, M, M},
                  {850, 1500, 12, 8, M, M}, {700, 3000, 2, -2, M, M}};
    EXPECT_EQ(precip_water(s.data(), 5), M);
    s[2].td = 10;
    EXPECT_GT(precip_water(s.data(), 5), 0);
    EXPECT_EQ(precip_water(s.data(), 2), M);
    s[0].p = 450;
    EXPECT_EQ(precip_water(s.data(), 5), M);
}

TEST_F(UaCalcTest, FreezingAndWetBulbZero) {
    const struct {
        Sounding s;
        float want;
    } cases[] = {
        {{{1000, M, -2, M, M, M}, {800, M, -10, M, M, M}}, -1},
        {{{1000, M, 10, M, M, M}, {700, M, 5, M, M, M}, {500, M, 1, M, M, M}}, M},
        {{{1000, M, 10, M, M, M}, {900, M, M, M, M, M}, {800, M, -10, M, M, M}}, 900},
        {{{1000, M, M, M, M, M}, {900, M, 5, M, M, M}, {800, M, -15, M, M, M}}, 875},
        {{{450, M, -2, M, M, M}, {400, M, -10, M, M, M}}, M},
    };
    for (const auto& c : cases) {
        Sounding s = c.s;
        EXPECT_NEAR(freezing_level(s.data(), n(s)), c.want, 1e-3) << s[0].p << " " << s[0].t;
    }

    Sounding cold = {{1000, M, -5, -6, M, M}, {800, M, -10, -12, M, M}};
    EXPECT_EQ(wet_bulb_zero(cold.data(), 2), -1);
    Sounding warm = {{1000, M, 10, 5, M, M}, {800, M, 5, 1, M, M}, {700, M, -4, -8, M, M}};
    float wb1 = wet_bulb(278.15f, 274.15f, 800) - 273.15f, wb2 = wet_bulb(269.15f, 265.15f, 700) - 273.15f;
    ASSERT_GT(wb1, 0);
    ASSERT_LT(wb2, 0);
    EXPECT_NEAR(wet_bulb_zero(warm.data(), 3), 800 + (700 - 800) * wb1 / (wb1 - wb2), 1e-2);
    // A level whose wet bulb cannot be computed is passed over, not taken
    // for one below freezing.
    warm[0].td = -200;
    EXPECT_NEAR(wet_bulb_zero(warm.data(), 3), 800 + (700 - 800) * wb1 / (wb1 - wb2), 1e-2);
}

TEST_F(UaCalcTest, MaxTemperatureBringsTheTopDownDry) {
    Sounding s = {{1000, 100, 15, M, M, M}, {850, 1500, 10, M, M, M}, {700, 3000, 0, M, M, M}};
    EXPECT_NEAR(max_temperature(s.data(), 3, 100, 1000, 150), 283.15 * std::pow(1000.0 / 850, 0.286), 1e-3);
    // Without a depth: 10 mb.
    double t840 = 10 - 10 * std::log(850.0 / 840) / std::log(850.0 / 700);
    EXPECT_NEAR(max_temperature(s.data(), 3, 100, 850, M), (t840 + 273.15) * std::pow(850.0 / 840, 0.286), 1e-3);
    EXPECT_EQ(max_temperature(s.data(), 3, 100, M, 150), M);
    EXPECT_EQ(max_temperature(s.data(), 3, 100, 1000, 600), M);  // the top lies above the sounding
}

TEST_F(UaCalcTest, ThetaeIndex) {
    Sounding s = {{1000, M, 30, 25, M, M}, {900, M, 20, 10, M, M}, {800, M, 12, -5, M, M},
                  {700, M, 10, 5, M, M},   {600, M, -5, -10, M, M}};
    std::vector<float> te;
    for (auto& l : s) te.push_back(eq_pot_temp(l.t + 273.15f, l.td + 273.15f, l.p));
    ASSERT_LT(te[1], te[0]);
    ASSERT_LT(te[2], te[1]);
    ASSERT_GT(te[3], te[2]);
    ASSERT_LT(te[4], te[3]);
    THETAE_params t;
    EXPECT_EQ(thetae_index(s.data(), n(s), &t), 0);
    EXPECT_NEAR(t.index, te[0] - te[2], 1e-3);
    EXPECT_EQ(t.base, 900);  // the level that ends the first falling step
    EXPECT_EQ(t.top, 700);
    EXPECT_EQ(t.max, te[0]);
    EXPECT_EQ(t.maxp, 1000);
    EXPECT_EQ(t.min, te[2]);
    EXPECT_EQ(t.minp, 800);

    Sounding high = {{800, M, 10, M, M, M}, {650, M, 0, -5, M, M}, {500, M, -10, -20, M, M}};
    EXPECT_EQ(thetae_index(high.data(), 3, &t), -1);
    float te650 = eq_pot_temp(273.15f, 268.15f, 650);
    EXPECT_EQ(t.max, te650);
    EXPECT_EQ(t.min, te650);
    EXPECT_EQ(t.maxp, 650);
    EXPECT_EQ(t.index, M);
    EXPECT_EQ(t.base, M);

    Sounding dry = {{1000, M, 20, M, M, M}, {700, M, 5, M, M, M}};
    EXPECT_EQ(thetae_index(dry.data(), 2, &t), -1);
    for (float x : {t.index, t.base, t.top, t.max, t.maxp, t.min, t.minp}) EXPECT_EQ(x, M);
}

// ---- Parcels ----

TEST_F(UaCalcTest, EnergyOfAStep) {
    UPA_level e1 = {1000, 0, 0, M, M, M}, e2 = {990, 100, 0, M, M, M};
    UPA_level p1 = {1000, 0, 1, M, M, M}, p2 = {990, 100, 1, M, M, M};
    EXPECT_NEAR(energy_calc(&p1, &p2, &e1, &e2), 9.8 * 100 / 273.15, 1e-4);
    e2.h = M;
    EXPECT_EQ(energy_calc(&p1, &p2, &e1, &e2), M);
    e2.h = 100;
    p2.t = M;
    EXPECT_EQ(energy_calc(&p1, &p2, &e1, &e2), M);
}

TEST_F(UaCalcTest, LayerParcelMean) {
    Sounding s = {{1000, 100, 20, 15, M, M}, {900, 1000, 14, 10, M, M}, {800, 2000, 8, 2, M, M}};
    float w, o;
    EXPECT_EQ(layer_parcel_mean(s.data(), 3, 100, 1000, 800, &w, &o), 0);
    double th[3], mr[3];
    for (int i = 0; i < 3; i++) {
        th[i] = pot_temp(s[i].t + 273.15f, s[i].p);
        mr[i] = mix_ratio(s[i].td + 273.15f, s[i].p);
    }
    double w1 = std::log(1000.0 / 900), w2 = std::log(900.0 / 800), d = 2 * std::log(1000.0 / 800);
    EXPECT_NEAR(o, ((th[0] + th[1]) * w1 + (th[1] + th[2]) * w2) / d, 1e-3);
    EXPECT_NEAR(w, ((mr[0] + mr[1]) * w1 + (mr[1] + mr[2]) * w2) / d, 1e-4);
    // A layer without depth has no mean.
    EXPECT_EQ(layer_parcel_mean(s.data(), 3, 100, 900, 900, &w, &o), -1);
    EXPECT_EQ(w, M);
    EXPECT_EQ(o, M);

    // A bottom without values: the mean of the part above it that has
    // them, not a mean dragged towards zero by the part without.
    Sounding gap = s;
    gap[0].t = gap[0].td = M;
    EXPECT_EQ(layer_parcel_mean(gap.data(), 3, 100, 1000, 800, &w, &o), 0);
    EXPECT_NEAR(o, (th[1] + th[2]) / 2, 1e-3);
    EXPECT_NEAR(w, (mr[1] + mr[2]) / 2, 1e-4);
    // Only the dew point missing below: the temperatures still span the layer.
    gap = s;
    gap[0].td = M;
    EXPECT_EQ(layer_parcel_mean(gap.data(), 3, 100, 1000, 800, &w, &o), 0);
    EXPECT_NEAR(o, ((th[0] + th[1]) * w1 + (th[1] + th[2]) * w2) / d, 1e-3);
    EXPECT_NEAR(w, (mr[1] + mr[2]) / 2, 1e-4);
    // Values only at the top of the layer make no mean.
    gap[0].t = M;
    EXPECT_EQ(layer_parcel_mean(gap.data(), 3, 100, 1000, 900, &w, &o), 0);
    EXPECT_EQ(w, M);
    EXPECT_EQ(o, M);
}

TEST_F(UaCalcTest, ParcelAlwaysColderThanItsEnvironment) {
    // Condensation near 740 mb; and one where it lies between the start and
    // the next level, so the dry ascent must not step above it and back.
    Sounding low = {{1000, 100, 20, 19, M, M}, {900, 1000, 30, 0, M, M}, {700, 3100, 25, -10, M, M},
                    {500, 5800, 10, -20, M, M}, {300, 9800, -10, -40, M, M}};
    // A superadiabatic layer at hot, dry ground under an inversion: the
    // parcel is warmer than its environment only on its dry way up, which
    // is no convective energy.
    Sounding hot = {{1000, 100, 35, 5, M, M},  {950, M, 28, 4, M, M},   {900, M, 30, 2, M, M},
                    {800, M, 25, -2, M, M},    {700, M, 18, -6, M, M},  {600, M, 10, -12, M, M},
                    {500, M, 0, -20, M, M},    {400, M, -10, -30, M, M}, {300, M, -25, -45, M, M}};
    ASSERT_EQ(UPA_calc_height(hot.data(), n(hot)), 0);
    for (Sounding s : {stable(), low, hot}) {
        PARCEL_params pp;
        EXPECT_EQ(parcel_calc(s.data(), n(s), nullptr, 100, 1000, 0, &pp), 1);
        EXPECT_EQ(pp.lfc, -1);
        EXPECT_EQ(pp.el, M);
        EXPECT_EQ(pp.mpl, M);
        EXPECT_EQ(pp.Bplus, 0);
        EXPECT_EQ(pp.wmax, 0);
        // No inhibition without free convection to inhibit.
        EXPECT_EQ(pp.Bminus, 0);
        EXPECT_GT(pp.plcl, 600);
        EXPECT_NEAR(pp.Satad, thetae_on_satad(pp.tlcl, pp.plcl), 1e-3);
    }
}

TEST_F(UaCalcTest, ParcelEdgeCases) {
    PARCEL_params pp;
    Sounding s = stable();
    EXPECT_EQ(parcel_calc(s.data(), 0, nullptr, 100, 1000, 0, &pp), 0);
    for (float x : {pp.Bplus, pp.Bminus, pp.wmax, pp.cap, pp.lfc}) EXPECT_EQ(x, M);
    EXPECT_EQ(parcel_calc(s.data(), n(s), nullptr, 100, M, 0, &pp), 0);
    EXPECT_EQ(pp.lfc, M);
    // A start without a dew point has no condensation level.
    s[0].td = M;
    EXPECT_EQ(parcel_calc(s.data(), n(s), nullptr, 100, 1000, 0, &pp), 0);
    EXPECT_EQ(pp.plcl, M);
    EXPECT_EQ(pp.Bplus, M);

    // A start level without pressure receives the mixed-layer parcel.
    s = stable();
    UPA_level blev;
    UPA_level_init(&blev);
    EXPECT_EQ(parcel_calc(s.data(), n(s), &blev, 100, 1000, 100, &pp), 1);
    float w, o;
    layer_parcel_mean(s.data(), n(s), 100, 1000, 900, &w, &o);
    EXPECT_EQ(blev.p, 1000);
    EXPECT_NEAR(blev.t, temp_on_dryad(o, 1000) - 273.15f, 1e-3);
    EXPECT_NEAR(blev.td, temp_on_mixrat(w, 1000) - 273.15f, 1e-3);
    // And a start level with pressure is lifted as given.
    UPA_level given = {900, 1000, 35, 25, M, M};
    EXPECT_EQ(parcel_calc(s.data(), n(s), &given, 100, 1000, 100, &pp), 1);
    EXPECT_NEAR(pp.plcl, lcl_pres(308.15f, 298.15f, 900), 1e-3);
    EXPECT_GT(pp.Bplus, 0);
    // A dew point above the temperature is a saturated parcel: it
    // condenses where it starts, never below it.
    for (float td : {35.0f, 40.0f}) {
        given = {900, 1000, 35, td, M, M};
        EXPECT_EQ(parcel_calc(s.data(), n(s), &given, 100, 1000, 100, &pp), 1) << td;
        EXPECT_EQ(pp.plcl, 900) << td;
        EXPECT_NEAR(pp.tlcl, 308.15f, 1e-3) << td;
    }
}

TEST_F(UaCalcTest, ParcelFreeConvectionAndEquilibrium) {
    // Nearly saturated at the ground and cooling faster than the moist adiabat up
    // to 600 mb, then warm above: free convection from the first step, an
    // equilibrium level between 600 and 500 mb.
    Sounding s = {{1000, 100, 20, 19.5f, M, M}, {950, 540, 15, 10, M, M},   {900, 1000, 10, 5, M, M},
                  {800, 2000, 0, -5, M, M},    {700, 3050, -8, -15, M, M}, {600, 4250, -16, -25, M, M},
                  {500, 5650, -5, -30, M, M},  {400, 7300, -10, -40, M, M}};
    PARCEL_params pp;
    EXPECT_EQ(parcel_calc(s.data(), n(s), nullptr, 100, 1000, 0, &pp), 1);
    EXPECT_NEAR(pp.lfc, pp.plcl - 5, 1e-2);
    EXPECT_GT(pp.Bplus, 100);
    EXPECT_NEAR(pp.wmax, std::sqrt(2 * pp.Bplus), 1e-3);
    EXPECT_GT(pp.el, 500);
    EXPECT_LT(pp.el, 650);
    EXPECT_NE(pp.Bel, M);
    if (pp.mpl != M) {
        EXPECT_LE(pp.mpl, pp.el);
    }
}

TEST_F(UaCalcTest, MissingHeightsMakeNoEnergy) {
    // A start without a height: that step adds nothing instead of an energy
    // over 10000 m.
    Sounding s = stable();
    s.insert(s.begin() + 1, UPA_level{990, 185, 20.5f, 0, M, M});
    PARCEL_params with, without;
    parcel_calc(s.data(), n(s), nullptr, 100, 1000, 0, &with);
    s[0].h = M;
    parcel_calc(s.data(), n(s), nullptr, 100, 1000, 0, &without);
    EXPECT_NEAR(without.Bminus, with.Bminus, 10);
    EXPECT_NEAR(without.Bplus, with.Bplus, 10);
}

TEST_F(UaCalcTest, ConvectiveCondensationLevel) {
    Sounding s = stable();
    float w;
    EXPECT_EQ(pr_ccl(s.data(), 1, 100, 1000, 0, &w), 0);
    EXPECT_NEAR(w, mix_ratio(273.15f, 1000), 1e-4);
    EXPECT_EQ(pr_ccl(s.data(), n(s), 100, 450, 0, &w), M);
    EXPECT_EQ(w, M);

    Sounding moist = {{1000, 100, 25, 18, M, M}, {900, 1000, 18, 10, M, M}, {800, 2000, 10, 0, M, M},
                      {700, 3100, 2, -10, M, M}, {500, 5700, -15, -30, M, M}};
    float pc = pr_ccl(moist.data(), 5, 100, 1000, 0, &w);
    EXPECT_NEAR(w, mix_ratio(291.15f, 1000), 1e-4);
    ASSERT_GT(pc, 700);
    ASSERT_LT(pc, 1000);
    float te = interp_temp(10, 18, 800, 900, pc);
    if (pc > 900) te = interp_temp(18, 25, 900, 1000, pc);
    EXPECT_NEAR(temp_on_mixrat(w, pc) - 273.15f, te, 0.05);
    // No crossing below the top.
    Sounding warm = {{1000, 100, 25, 5, M, M}, {900, 1000, 30, 0, M, M}, {800, 2000, 30, 0, M, M}};
    EXPECT_EQ(pr_ccl(warm.data(), 3, 100, 1000, 0, &w), -1);
}

TEST_F(UaCalcTest, CapAndLiftedIndexAboveAHighCondensationLevel) {
    // A very dry start: the condensation level lies above 500 mb.
    Sounding s = {{1000, 100, 30, -40, M, M}, {700, 3200, 20, -40, M, M}, {500, 5900, 0, -50, M, M},
                  {300, 9800, -30, -60, M, M}, {200, 12000, -50, -70, M, M}};
    float plcl = lcl_pres(303.15f, 233.15f, 1000);
    ASSERT_LT(plcl, 500);
    UPA_level L = at(s, 100, plcl);
    float tlcl = lcl_temp(303.15f, 1000, plcl);
    // The warm 700 mb level lies below the condensation level and does not count.
    EXPECT_NEAR(cap_strength(s.data(), n(s), 100, 1000, 0), L.t - (tlcl - 273.15f), 1e-3);
    EXPECT_NEAR(lifted_index(s.data(), n(s), 100, 1000, 0, 500), 0 - (303.15 * std::pow(0.5, 0.286) - 273.15), 1e-3);
    EXPECT_EQ(cap_strength(s.data(), 0, 100, 1000, 0), M);
    EXPECT_EQ(lifted_index(s.data(), n(s), 100, 1000, 0, 100), M);  // above the sounding
}

// ---- Stability indices ----

Sounding index_sounding(float t850, float td850, float t500, float dir850, float dir500) {
    return {{850, 1500, t850, td850, dir850, 20}, {700, 3100, 5, -5, 230, 30}, {500, 5700, t500, -30, dir500, 40}};
}

TEST_F(UaCalcTest, TotalsAndKIndex) {
    Sounding s = index_sounding(20, 15, -10, 200, 260);
    EXPECT_FLOAT_EQ(total_totals(s.data(), 3), 55);
    EXPECT_FLOAT_EQ(vertical_totals(s.data(), 3), 30);
    EXPECT_FLOAT_EQ(cross_totals(s.data(), 3), 25);
    EXPECT_FLOAT_EQ(k_index(s.data(), 3), 35);
    s[1].td = s[2].td = M;
    EXPECT_EQ(k_index(s.data(), 3), M);
    EXPECT_FLOAT_EQ(total_totals(s.data(), 3), 55);
    s[0].td = M;
    for (float x : {total_totals(s.data(), 3), cross_totals(s.data(), 3), sweat_index(s.data(), 3)}) EXPECT_EQ(x, M);
    EXPECT_FLOAT_EQ(vertical_totals(s.data(), 3), 30);
}

TEST_F(UaCalcTest, SweatIndex) {
    const struct {
        float td850, t500, dir850, dir500, want;
    } cases[] = {
        {15, -10, 200, 260, 513.25f},
        {15, -10, 130, 260, 380},  // 850 mb wind not southerly enough
        {15, -10, 132, 260, 380},
        {15, -10, 230, 230, 380},  // no turning
        {-3, -19, 200, 260, 333.25f},
    };
    for (const auto& c : cases) {
        Sounding s = index_sounding(20, c.td850, c.t500, c.dir850, c.dir500);
        EXPECT_NEAR(sweat_index(s.data(), 3), c.want, 0.01) << c.dir850 << " " << c.td850;
    }
}

TEST_F(UaCalcTest, EnergyIndex) {
    Sounding s = index_sounding(20, 15, -10, 200, 260);
    auto energy = [](float t, float td, float h, float p) {
        return 0.24 * (t + 273.15) + h * 980 * 100 / 4.2e7 + 0.6 * mix_ratio(td + 273.15f, p);
    };
    EXPECT_NEAR(energy_index(s.data(), 3), energy(-10, -30, 5700, 500) - energy(20, 15, 1500, 850), 1e-3);
    for (auto& l : s) l.h = M;
    EXPECT_EQ(energy_index(s.data(), 3), M);
}

// ---- Wind shear ----

// Winds of 10 m/s turning evenly from dir0 to dir1 over 0 to 3000 m.
Sounding turning(float dir0, float dir1, int levels = 11) {
    Sounding s;
    for (int i = 0; i < levels; i++) {
        float h = 3000.0f * i / (levels - 1);
        float dir = dir0 + (dir1 - dir0) * h / 3000;
        if (dir >= 360) dir -= 360;
        s.push_back({static_cast<float>(1000 - h / 10), h, M, M, dir, static_cast<float>(10 / kKt)});
    }
    return s;
}

TEST_F(UaCalcTest, HelicityOfAVeeringWind) {
    Sounding s = turning(180, 360);
    WIND calm = {0, 0};
    HELICITY_params hp;
    EXPECT_EQ(helicity(s.data(), n(s), 103, 0, 3000, &calm, &hp), 1);
    EXPECT_NEAR(hp.tot_hel, 313.6, 0.5);
    EXPECT_NEAR(hp.pos_hel, hp.tot_hel, 1e-3);
    EXPECT_EQ(hp.neg_hel, 0);
    EXPECT_NEAR(hp.ave_hel, hp.tot_hel / 3000, 1e-4);
    EXPECT_NEAR(std::fabs(hp.dir_shr), 180, 1e-2);
    EXPECT_GT(hp.stm_vort, 0);
    EXPECT_NEAR(hp.rel_hel, 1, 1e-3);  // all of the shear is turning

    // (0, 10) m/s below and (10, 0) above: +100.
    Sounding two = {{1000, 0, M, M, 180, static_cast<float>(10 / kKt)},
                    {990, 100, M, M, 270, static_cast<float>(10 / kKt)}};
    EXPECT_EQ(helicity(two.data(), 2, 103, 0, 100, &calm, &hp), 1);
    EXPECT_NEAR(hp.tot_hel, 100, 1e-2);

    // From 350 to 20 degrees the turning is 30, not -330.
    Sounding wrap = {{1000, 0, M, M, 350, 20}, {900, 1000, M, M, 20, 20}};
    EXPECT_EQ(helicity(wrap.data(), 2, 103, 0, 1000, &calm, &hp), 1);
    EXPECT_NEAR(hp.dir_shr, 30, 1e-2);
}

TEST_F(UaCalcTest, HelicityWithoutWhatItNeeds) {
    Sounding s = turning(180, 360);
    WIND calm = {0, 0}, nodir = {M, 10};
    HELICITY_params hp;
    EXPECT_EQ(helicity(s.data(), n(s), 103, 0, 3000, &nodir, &hp), 0);
    for (float x : {hp.dir_shr, hp.pos_hel, hp.neg_hel, hp.tot_hel, hp.ave_hel, hp.rel_hel, hp.hor_vort, hp.stm_vort})
        EXPECT_EQ(x, M);

    // A top above the winds: computed up to the last level, result 0.
    Sounding part(s.begin(), s.begin() + 7);  // up to 1800 m
    EXPECT_EQ(helicity(part.data(), n(part), 103, 0, 3000, &calm, &hp), 0);
    EXPECT_NEAR(hp.tot_hel, 18 * 100 * std::sin(6 * M_PI / 180), 0.5);

    // Pressure bounds whose top has no height.
    Sounding noh = {{1000, 0, M, M, 180, 20}, {850, 1500, M, M, 200, 25}, {700, M, M, M, 220, 30}};
    EXPECT_EQ(helicity(noh.data(), 3, 100, 1000, 700, &calm, &hp), -1);
    EXPECT_EQ(hp.tot_hel, M);
}

TEST_F(UaCalcTest, ShearLayerSplitsVeeringAndBacking) {
    const struct {
        float dir0, dir1;
        bool veering;
    } cases[] = {{350, 10, true}, {10, 350, false}, {200, 250, true}, {250, 200, false}};
    WIND storm = {270, 30};
    for (const auto& c : cases) {
        Sounding s = {{1000, 0, M, M, c.dir0, 20}, {940, 500, M, M, c.dir1, 20}};
        SHEAR_params sp, sp_storm;
        EXPECT_EQ(shear_layer(s.data(), 2, 103, 0, 500, nullptr, &sp), 1);
        EXPECT_EQ(shear_layer(s.data(), 2, 103, 0, 500, &storm, &sp_storm), 1);
        EXPECT_EQ(sp.pos_shr, sp_storm.pos_shr);
        EXPECT_EQ(sp.neg_shr, sp_storm.neg_shr);
        float change = static_cast<float>(2 * 20 * kKt * std::sin(10 * M_PI / 180) / 500);
        if (c.dir0 == 200 || c.dir0 == 250) change = static_cast<float>(2 * 20 * kKt * std::sin(25 * M_PI / 180) / 500);
        EXPECT_NEAR(c.veering ? sp.pos_shr : sp.neg_shr, change, 1e-5) << c.dir0;
        EXPECT_EQ(c.veering ? sp.neg_shr : sp.pos_shr, 0) << c.dir0;
    }
    SHEAR_params sp;
    Sounding calm = {{1000, 0, M, M, M, M}, {940, 500, M, M, M, M}};
    EXPECT_EQ(shear_layer(calm.data(), 2, 103, 0, 500, nullptr, &sp), 1);
    EXPECT_EQ(sp.pos_shr, M);
    EXPECT_EQ(sp.neg_shr, M);
}

// A wild height inside the layer (1e34 m at 900 mb) puts the top far above
// any atmosphere: the steps end at the sounding's top (at most 100 km)
// instead of running on for ever. Run in a child with an alarm, so that a
// loop without end fails the test rather than holding it.
TEST_F(UaCalcTest, HeightStepsEndAtTheSoundingsTop) {
    auto run = [] {
        alarm(20);
        Sounding s = {{1000, 0, M, M, 180, 20}, {900, 1e34f, M, M, 200, 25}, {800, 2000, M, M, 220, 30}};
        WIND storm = {240, 20};
        HELICITY_params hp;
        SHEAR_params sp;
        helicity(s.data(), n(s), 100, 1000, 850, &storm, &hp);
        shear_layer(s.data(), n(s), 100, 1000, 850, &storm, &sp);
        // A top far above in height, the last level without one.
        Sounding noh = {{1000, 0, M, M, 180, 20}, {900, 1000, M, M, 200, 25}, {800, M, M, M, M, M}};
        helicity(noh.data(), n(noh), 103, 0, 1e30f, &storm, &hp);
        shear_layer(noh.data(), n(noh), 103, 0, 1e30f, &storm, &sp);
        // A bottom far below any ground has no steps.
        Sounding deep = {{1000, -1e30f, M, M, 180, 20}, {900, 1000, M, M, 200, 25}};
        bool refused = helicity(deep.data(), n(deep), 100, 1000, 900, &storm, &hp) == -1 &&
                       shear_layer(deep.data(), n(deep), 100, 1000, 900, &storm, &sp) == -1;
        std::exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(UaCalcTest, BulkRichardsonAndEnergyHelicity) {
    Sounding s = {{1000, 0, M, M, 180, 10}, {950, 450, M, M, 190, 15}, {900, 900, M, M, 200, 20},
                  {700, 3000, M, M, 240, 35}, {500, 5600, M, M, 260, 50}, {400, 7200, M, M, 270, 60}};
    float brn, shear;
    EXPECT_EQ(bulk_richardson(s.data(), n(s), 100, 1000, 2000, &brn, &shear), 0);
    ASSERT_GT(shear, 0);
    EXPECT_NEAR(brn * 0.5f * shear * shear, 2000, 0.5);
    EXPECT_EQ(bulk_richardson(s.data(), n(s), 100, 1000, M, &brn, &shear), 0);
    EXPECT_EQ(brn, M);
    EXPECT_GT(shear, 0);
    // Without winds in the lowest 500 m only the deep mean exists: no shear.
    Sounding upper = s;
    upper[0].dir = upper[1].dir = upper[2].dir = M;
    EXPECT_EQ(bulk_richardson(upper.data(), n(upper), 100, 1000, 2000, &brn, &shear), -1);
    EXPECT_EQ(brn, M);
    EXPECT_EQ(shear, M);

    WIND storm = {240, 20};
    HELICITY_params hp;
    helicity(s.data(), n(s), 103, 0, 2000, &storm, &hp);
    EXPECT_NEAR(energy_helicity(s.data(), n(s), 100, 1000, &storm, 2000), hp.pos_hel * 2000 / 160000, 1e-4);
    EXPECT_EQ(energy_helicity(s.data(), n(s), 100, 1000, &storm, M), M);
    WIND nodir = {M, 20};
    EXPECT_EQ(energy_helicity(s.data(), n(s), 100, 1000, &nodir, 2000), M);
}

}  // namespace
