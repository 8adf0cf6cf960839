// Meteorological formulas against published reference values (Bolton 1980,
// the ICAO standard atmosphere, the NWS wind-chill and heat-index tables,
// Stull 2011 for the wet bulb) and the rejection of missing or impossible
// input.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/calc.h"

namespace {

constexpr float kMiss = -9999.0f;
float c2k(float c) { return c + 273.15f; }
float f2k(float f) { return 273.15f + 5.0f * (f - 32.0f) / 9.0f; }
float k2f(float k) { return 32.0f + 9.0f * (k - 273.15f) / 5.0f; }

TEST(CalcVapour, MatchesBoltonWithinHalfAPercent)
{
    // Bolton (1980): es = 6.112 exp(17.67 T / (T + 243.5)), T in C.
    struct { float c, es; } cases[] = {
        {-20, 1.2574f}, {0, 6.1120f}, {10, 12.2717f}, {20, 23.3695f}, {30, 42.4558f}, {40, 73.949f}};
    for (auto& c : cases) {
        float e = vapor_pr(c2k(c.c));
        EXPECT_NEAR(e, c.es, 0.005f * c.es) << c.c << " C";
        // The inverse brings the temperature back.
        EXPECT_NEAR(temp_vapor_pr(e), c2k(c.c), 0.1f) << c.c << " C";
    }
    EXPECT_NEAR(vapor_pr(273.16f), 6.1076f, 0.001f);
    EXPECT_NEAR(vapor_pr(373.15f), 1012.8f, 1.0f);
    EXPECT_NEAR(temp_vapor_pr(6.112f), 273.16f, 0.02f);
    EXPECT_EQ(vapor_pr(99.9f), 0.0f);
    EXPECT_EQ(vapor_pr(-1.0f), kMiss);
    EXPECT_EQ(temp_vapor_pr(0.0f), 0.0f);
    EXPECT_EQ(temp_vapor_pr(kMiss), kMiss);
}

TEST(CalcHumidity, RatiosAndRelativeHumidity)
{
    EXPECT_NEAR(mix_ratio(10, 1000), 622.0f * 10 / 990, 1e-3f);  // 10 read as a vapour pressure
    EXPECT_NEAR(spec_hum(10, 1000), 6.22f, 1e-4f);
    // 20 C saturated at 1000 mb: about 14.7 g/kg.
    EXPECT_NEAR(mix_ratio(c2k(20), 1000), 14.88f, 0.1f);
    EXPECT_EQ(mix_ratio(kMiss, 1000), kMiss);
    EXPECT_EQ(mix_ratio(300, kMiss), kMiss);
    EXPECT_EQ(mix_ratio(0, 1000), 0.0f);
    EXPECT_EQ(spec_hum(300, -5), 0.0f);
    // Vapour pressure at or above the pressure has no finite ratio.
    EXPECT_EQ(mix_ratio(50, 50), kMiss);
    EXPECT_EQ(mix_ratio(c2k(30), 40), kMiss);
    EXPECT_EQ(spec_hum(60, 50), kMiss);

    // 20 C with dew point 10 C: 52.5 % (Bolton).
    EXPECT_NEAR(rel_hum(c2k(20), c2k(10)), 52.5f, 0.5f);
    EXPECT_NEAR(rel_hum(20, 10), 50.0f, 1e-4f);  // both vapour pressures
    EXPECT_EQ(rel_hum(kMiss, 280), kMiss);
    EXPECT_EQ(rel_hum(280, kMiss), kMiss);
    EXPECT_EQ(rel_hum(50, 280), kMiss) << "vapour pressure against temperature";
    EXPECT_EQ(rel_hum(280, 50), kMiss) << "temperature against vapour pressure";
    for (float rh : {10.0f, 52.5f, 90.0f})
        EXPECT_NEAR(rel_hum(c2k(20), dew_temp(c2k(20), rh)), rh, 0.3f) << rh;

    EXPECT_NEAR(dew_temp(c2k(20), 52.5f), c2k(10), 0.1f);
    EXPECT_EQ(dew_temp(300, 150), dew_temp(300, 100));
    EXPECT_NEAR(dew_temp(300, 100), 300.0f, 0.05f);
    EXPECT_EQ(dew_temp(300, 1), dew_temp(300, 2));
    EXPECT_EQ(dew_temp(300, kMiss), kMiss);
    EXPECT_EQ(dew_temp(kMiss, 50), kMiss);
}

TEST(CalcComfort, WindChill)
{
    // NWS wind-chill chart (2001), F and mph: (0 F, 15 mph) -19 F, (-10 F, 30 mph) -39 F,
    // (30 F, 5 mph) 25 F.
    struct { float f, mph, wc; } chart[] = {{0, 15, -19}, {-10, 30, -39}, {30, 5, 25}};
    for (auto& c : chart)
        EXPECT_NEAR(k2f(wind_chill_temp2(f2k(c.f), c.mph * 0.44704f)), c.wc, 1.0f) << c.f << " F " << c.mph;
    EXPECT_NEAR(wind_chill_temp2(263.15f, 10), 252.9f, 0.1f);
    EXPECT_LE(wind_chill_temp2(300, 0.5f), 300.0f);
    EXPECT_EQ(wind_chill_temp2(kMiss, 5), kMiss);

    // Older form: 33 C - (10.45 + 10 sqrt(v) - v)(33 C - T) / 22.034.
    float t = c2k(-10), v = 10;
    float expect = c2k(33 - (10.45f + 10 * std::sqrt(v) - v) * (33 - -10) / 22.034f);
    EXPECT_NEAR(wind_chill_temp(t, v), expect, 0.05f);
    EXPECT_EQ(wind_chill_temp(270, 1.5f), 270.0f);
    EXPECT_EQ(wind_chill_temp(270, 40), wind_chill_temp(270, 26));
    EXPECT_EQ(wind_chill_temp(310, 10), 310.0f);
    EXPECT_EQ(wind_chill_temp(-1, 10), kMiss);

    // Heat loss in W/m2: (33 - T)(10.45 + 10 sqrt(v) - v) kcal/m2/h.
    EXPECT_NEAR(wind_chill(c2k(-10), 10), 43 * (10.45f + 10 * std::sqrt(10.0f) - 10) * 1.1627f, 0.5f);
    EXPECT_EQ(wind_chill(270, 1.5f), kMiss) << "no heat-loss value in calm air";
    EXPECT_EQ(wind_chill(310, 10), kMiss);
    EXPECT_EQ(wind_chill(kMiss, 10), kMiss);
}

TEST(CalcComfort, HeatIndexHumitureAndThi)
{
    // NWS heat-index chart: 90 F at 70 % is 106 F, 100 F at 40 % is 109 F.
    struct { float f, rh, hi; } chart[] = {{90, 70, 106}, {100, 40, 109}, {86, 90, 105}};
    for (auto& c : chart) {
        float t = f2k(c.f);
        EXPECT_NEAR(k2f(heat_index(t, dew_temp(t, c.rh))), c.hi, 2.5f) << c.f << " F " << c.rh;
    }
    // Below 77 F the simple estimate: 1.2 (T - 68) + 60.8 + 0.0936 RH.
    float t = f2k(60), rh = rel_hum(t, f2k(40));
    EXPECT_NEAR(k2f(heat_index(t, f2k(40))), 1.2f * (60 - 68) + 60.8f + 0.0936f * rh, 0.01f);
    EXPECT_EQ(heat_index(300, 301), kMiss);
    EXPECT_EQ(heat_index(kMiss, 280), kMiss);
    EXPECT_EQ(heat_index(50, 40), kMiss);

    EXPECT_NEAR(humiture(293.15f, 273.15f), 68.0f, 1e-3f);
    EXPECT_NEAR(humiture(c2k(30), c2k(25)), 86.0f + vapor_pr(c2k(25)) - 21, 1e-3f);
    EXPECT_EQ(humiture(kMiss, 280), kMiss);
    EXPECT_NEAR(temp_hum_index(80, 60), 17.5f + 44 + 12, 1e-4f);
    EXPECT_EQ(temp_hum_index(80, kMiss), kMiss);
}

TEST(CalcAtmosphere, IcaoStandardAtmosphere)
{
    struct { float p, h; } icao[] = {{1013.25f, 0}, {850, 1457}, {700, 3012}, {500, 5574},
                                     {300, 9164}, {250, 10363}, {200, 11784}, {100, 16180}};
    for (auto& c : icao) EXPECT_NEAR(pres_alt(c.p), c.h, 3.0f) << c.p;
    // The two branches meet at the tropopause.
    EXPECT_NEAR(pres_alt(226.33f), pres_alt(226.31f), 2.0f);
    EXPECT_EQ(pres_alt(0), kMiss);
    EXPECT_EQ(pres_alt(-5), kMiss);
    EXPECT_EQ(pres_alt(kMiss), kMiss);

    // Altimeter 1013.25 mb at the elevation of a standard 850 mb level.
    EXPECT_NEAR(sfc_pr_alt(1013.25f, 1457), 850.0f, 0.3f);
    EXPECT_EQ(sfc_pr_alt(1013.25f, 0), 1013.25f);
    EXPECT_EQ(sfc_pr_alt(0, 100), kMiss);
    EXPECT_EQ(sfc_pr_alt(1013, kMiss), kMiss);
}

TEST(CalcAdiabats, DryLinesAndVirtualTemperature)
{
    EXPECT_NEAR(pot_temp(c2k(0), 850), 273.15f * std::pow(1000.0f / 850, 0.286f), 1e-3f);
    EXPECT_NEAR(temp_on_dryad(pot_temp(250, 500), 500), 250.0f, 1e-3f);
    EXPECT_EQ(pot_temp(kMiss, 500), kMiss);
    EXPECT_EQ(pot_temp(250, 0), kMiss);
    EXPECT_EQ(temp_on_dryad(0, 500), 0.0f);
    EXPECT_NEAR(lcl_temp(300, 1000, 850), temp_on_dryad(pot_temp(300, 1000), 850), 1e-3f);
    EXPECT_EQ(lcl_temp(300, kMiss, 850), kMiss);

    EXPECT_NEAR(virt_temp(300, 10, 1000), 301.827f, 1e-3f);  // 10 read as a mixing ratio
    EXPECT_EQ(virt_temp(300, 0, 1000), 300.0f);
    EXPECT_NEAR(virt_temp(300, 290, 1000), 300 * (1 + 0.609f * mix_ratio(290, 1000) / 1000), 1e-3f);
    EXPECT_EQ(virt_temp(kMiss, 290, 1000), kMiss);
    EXPECT_EQ(virt_temp(300, 290, 5), kMiss) << "vapour pressure above the pressure";
    EXPECT_NEAR(virt_pot_temp(300, 10, 850), 301.827f * std::pow(1000.0f / 850, 0.286f), 1e-2f);
    EXPECT_EQ(virt_pot_temp(300, 10, 0), kMiss);

    // A mixing-ratio line through a saturated point returns its temperature.
    EXPECT_NEAR(temp_on_mixrat(mix_ratio(285, 700), 700), 285.0f, 0.05f);
    EXPECT_EQ(temp_on_mixrat(0, 700), 0.0f);
    EXPECT_NEAR(conv_temp(mix_ratio(285, 700), 700, 1000), temp_on_dryad(pot_temp(285, 700), 1000), 0.05f);
    EXPECT_EQ(conv_temp(10, 0, 1000), kMiss);
}

TEST(CalcAdiabats, CondensationLevelAgainstBolton)
{
    // Bolton (1980) eqs. 15 and 22: lifting condensation level pressure.
    struct { float t, td, p, lcl; } cases[] = {
        {293.15f, 283.15f, 1000, 861.4f}, {303.15f, 293.15f, 1000, 864.5f}, {283.15f, 273.15f, 900, 772.3f}};
    for (auto& c : cases) EXPECT_NEAR(lcl_pres(c.t, c.td, c.p), c.lcl, 0.01f * c.lcl) << c.t;
    EXPECT_NEAR(lcl_pres(300, 300, 1000), 1000.5f, 0.5f);
    EXPECT_EQ(lcl_pres(300, 290, 1200), kMiss);
    EXPECT_EQ(lcl_pres(100, 90, 1000), kMiss);
    EXPECT_EQ(lcl_pres(300, 290, 15), kMiss) << "dew point vapour pressure above the pressure";
}

TEST(CalcAdiabats, SaturatedAdiabatsThetaEAndWetBulb)
{
    // Bolton (1980) eq. 43 equivalent potential temperature; the module's
    // simpler exponential form stays within a few kelvin of it.
    struct { float t, td, p, te; } thetae[] = {
        {293.15f, 283.15f, 1000, 315.6f}, {303.15f, 295.15f, 1000, 353.5f}, {273.15f, 263.15f, 850, 292.4f}};
    for (auto& c : thetae) EXPECT_NEAR(eq_pot_temp(c.t, c.td, c.p), c.te, 3.0f) << c.t;
    EXPECT_EQ(eq_pot_temp(300, 0, 1000), pot_temp(300, 1000));
    EXPECT_EQ(eq_pot_temp(300, 290, 1200), kMiss) << "no condensation level";
    EXPECT_EQ(eq_pot_temp(kMiss, 290, 1000), kMiss);

    // Following a saturated adiabat from its label brings back the start.
    float label = thetae_on_satad(290, 900);
    EXPECT_NEAR(temp_on_satad(label, 900), 290.0f, 0.2f);
    EXPECT_EQ(temp_on_satad(300, 2500), kMiss);
    EXPECT_EQ(thetae_on_satad(0, 900), 0.0f);
    for (float pot : {150.0f, 300.0f, 500.0f, 900.0f}) {
        for (float p : {100.0f, 500.0f, 1000.0f, 1900.0f}) {
            float t = temp_on_satad(pot, p);
            EXPECT_GE(t, 133.16f);
            EXPECT_LE(t, 373.16f);
        }
    }

    // Stull (2011) wet bulb from temperature and humidity: 20 C / 10 C dew
    // point gives 14.0 C, 30 C / 20 C gives 23.2 C.
    EXPECT_NEAR(wet_bulb(c2k(20), c2k(10), 1000), c2k(14.03f), 0.5f);
    EXPECT_NEAR(wet_bulb(c2k(30), c2k(20), 1000), c2k(23.17f), 0.5f);
    EXPECT_NEAR(wet_bulb(c2k(15), c2k(15), 1000), c2k(15), 0.2f) << "saturated air";
    EXPECT_NEAR(wet_bulb_pot_temp(c2k(20), c2k(10), 1000), wet_bulb(c2k(20), c2k(10), 1000), 0.2f);
    EXPECT_EQ(wet_bulb(300, 0, 1000), 0.0f);
    EXPECT_EQ(wet_bulb(300, 290, 1200), kMiss);
    EXPECT_EQ(wet_bulb_pot_temp(300, 290, 1200), kMiss);
}

TEST(CalcInterp, LogPressure)
{
    EXPECT_NEAR(interp_temp(260, 250, 500, 400, 450), 255.28f, 0.01f);
    EXPECT_NEAR(interp_temp(260, 250, 500, 400, 500), 260.0f, 1e-4f);
    EXPECT_NEAR(interp_temp(260, 250, 500, 400, 400), 250.0f, 1e-4f);
    EXPECT_EQ(interp_temp(kMiss, 250, 500, 400, 450), 250.0f);
    EXPECT_EQ(interp_temp(260, kMiss, 500, 400, 450), 260.0f);
    EXPECT_EQ(interp_temp(kMiss, kMiss, 500, 400, 450), kMiss);
    EXPECT_EQ(interp_temp(260, 250, 0, 400, 450), kMiss);
    EXPECT_EQ(interp_temp(260, 250, 500, 500, 450), kMiss) << "equal pressures";
    EXPECT_EQ(interp_temp(260, 250, 500, 400, 0), kMiss);
}

TEST(CalcDistance, GreatCircle)
{
    EXPECT_NEAR(calc_earth_dist(40, -100, 41, -100), 111.2f, 0.1f);
    EXPECT_NEAR(calc_earth_dist(0, 10, 0, 11), 111.2f, 0.1f);
    EXPECT_NEAR(calc_earth_dist(40.64f, -73.78f, 33.94f, -118.41f), 3974.6f, 2.0f);  // JFK to LAX
    EXPECT_NEAR(calc_earth_dist(0, 0, 0, 180), 20016.0f, 1.0f);                       // antipodes
    EXPECT_EQ(calc_earth_dist(45.3f, -93.7f, 45.3f, -93.7f), 0.0f);
    float d = calc_earth_dist(89.9999f, 10, 89.9999f, 10.0001f);
    EXPECT_FALSE(std::isnan(d));
    EXPECT_GE(d, 0.0f);
    EXPECT_EQ(calc_earth_dist(kMiss, 0, 10, 10), kMiss);
}

// From 10 m to half the globe the distance holds to 0.01 %: near points
// must not lose their precision. References: PROJ's geodesic on a sphere
// of radius 6371.3 km, for the same single-precision points.
TEST(CalcDistance, PreciseFromMetresToTheAntipodes)
{
    const struct {
        float lat1, lon1, lat2, lon2;
        double km;
    } cases[] = {
        {45.000000f, -93.000000f, 45.000092f, -93.000000f, 0.010181},
        {45.000000f, -93.000000f, 45.000000f, -92.998726f, 0.100184},
        {30.000000f, 10.000000f, 30.003815f, 10.004406f, 0.599974},
        {64.800003f, -147.899994f, 64.784248f, -147.836014f, 3.500135},
        {-33.900002f, 151.199997f, -34.322384f, 151.013794f, 49.999782},
        {40.639999f, -73.779999f, 38.972942f, -79.217361f, 500.000290},
        {0.000000f, 0.000000f, 20.691187f, 40.857731f, 5000.000045},
        {51.500000f, -0.100000f, -19.380209f, -139.529816f, 15000.000055},
        {10.000000f, 20.000000f, -9.875156f, -160.073151f, 20000.000407},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(calc_earth_dist(c.lat1, c.lon1, c.lat2, c.lon2), c.km, c.km * 1e-4) << c.km;
        EXPECT_NEAR(calc_earth_dist(c.lat2, c.lon2, c.lat1, c.lon1), c.km, c.km * 1e-4) << c.km;
    }
}

}  // namespace
