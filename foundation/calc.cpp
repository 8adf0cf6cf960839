// Meteorological point formulas.
//
// Every function widens its arguments to double, evaluates there and rounds
// the result to float once; the few intermediates that are deliberately kept
// in single precision are marked. Missing values (-9999) and input outside a
// formula's domain give -9999 instead of an infinite, NaN or meaningless
// result; the functions whose result for non-positive input is 0 keep that.
#include "foundation/calc.h"

#include <algorithm>
#include <cmath>

#include "foundation.h"

namespace {

constexpr double kKappa = 0.286;         // R / cp
constexpr double kEps1000 = 622.0;       // 1000 * Mw / Md
constexpr double kSatadFactor = -2.6518986;
constexpr double kDegToRad = 3.1415926535898 / 180.0;
constexpr double kEarthRadius = 63.713;  // in units of 100 km

bool missing(double v) { return v == ZOR_MISS; }

double to_fahr(double t) { return 32.0 + 9.0 * (t - 273.15) / 5.0; }
double to_kelvin(double f) { return 273.15 + 5.0 * (f - 32.0) / 9.0; }

// Saturation vapour pressure over water (mb) of t (K); t >= 100.
double vapor_pr_d(double t)
{
    double x = 23.832241 - 5.02808 * std::log10(t) - 1.3816e-7 * std::pow(10.0, 11.344 - 0.0303998 * t) +
               0.008132801 * std::pow(10.0, 3.49149 - 1302.8844 / t) - 2949.076 / t;
    return std::pow(10.0, x);
}

// Temperature (K) whose saturation vapour pressure is e (mb); e > 0.
double temp_vapor_pr_d(double e)
{
    double d = std::pow(e, 0.0915) - 1.2035;
    return std::pow(10.0, 0.0498646455 * std::log10(e) + 2.4082965) - 7.08475 + 38.9114 * d * d;
}

double pot_temp_d(double t, double p) { return t * std::pow(1000.0 / p, kKappa); }
double temp_on_dryad_d(double pot, double p) { return pot * std::pow(p / 1000.0, kKappa); }

// Saturation mixing ratio at temp (or vapour pressure temp <= 100) and pr,
// or -9999 when the vapour pressure reaches the pressure (no finite ratio).
double mix_ratio_d(double temp, double pr)
{
    double e = temp <= 100.0 ? temp : vapor_pr_d(temp);
    if (e >= pr) return ZOR_MISS;
    return kEps1000 * e / (pr - e);
}

}  // namespace

float vapor_pr(float t)
{
    if (t < 0) return ZOR_MISS_F;
    if (t < 100) return 0.0f;
    return static_cast<float>(vapor_pr_d(t));
}

float temp_vapor_pr(float e)
{
    if (missing(e)) return ZOR_MISS_F;
    if (e <= 0) return 0.0f;
    return static_cast<float>(temp_vapor_pr_d(e));
}

float temp_on_mixrat(float w, float pr)
{
    if (missing(w) || missing(pr)) return ZOR_MISS_F;
    if (w <= 0 || pr <= 0) return 0.0f;
    double e = static_cast<double>(w) * pr / (kEps1000 + w);
    return static_cast<float>(temp_vapor_pr_d(e));
}

float dew_temp(float temp, float rh)
{
    if (missing(rh) || temp <= 0) return ZOR_MISS_F;
    if (temp < 100) return ZOR_MISS_F;  // no vapour pressure below 100 K
    double r = std::clamp(static_cast<double>(rh), 2.0, 100.0);
    return static_cast<float>(temp_vapor_pr_d(vapor_pr_d(temp) * r / 100.0));
}

float rel_hum(float t, float td)
{
    if (t <= 0 || td <= 0) return ZOR_MISS_F;
    bool t_is_e = t <= 100, td_is_e = td <= 100;
    if (t_is_e && td_is_e) return static_cast<float>(100.0 * td / t);
    // A vapour pressure against a temperature has no meaning.
    if (t_is_e != td_is_e) return ZOR_MISS_F;
    return static_cast<float>(100.0 * vapor_pr_d(td) / vapor_pr_d(t));
}

float mix_ratio(float temp, float pr)
{
    if (missing(temp) || missing(pr)) return ZOR_MISS_F;
    if (temp <= 0 || pr <= 0) return 0.0f;
    return static_cast<float>(mix_ratio_d(temp, pr));
}

float spec_hum(float temp, float pr)
{
    if (missing(temp) || missing(pr)) return ZOR_MISS_F;
    if (temp <= 0 || pr <= 0) return 0.0f;
    double e = temp <= 100 ? static_cast<double>(temp) : vapor_pr_d(temp);
    if (e >= pr) return ZOR_MISS_F;
    return static_cast<float>(kEps1000 * e / pr);
}

float wind_chill_temp(float temp, float ws)
{
    if (temp < 0 || ws < 0) return ZOR_MISS_F;
    if (ws < 2 || temp > 306.15f) return temp;
    double v = std::min(static_cast<double>(ws), 26.0);
    return static_cast<float>(306.15 - (0.474266 + 0.453843 * std::sqrt(v) - 0.0453843 * v) * (306.15 - temp));
}

float wind_chill_temp2(float temp, float ws)
{
    if (temp < 0 || ws < 0) return ZOR_MISS_F;
    float wc = static_cast<float>(0.6215 * temp + 116.514 + std::pow(static_cast<double>(ws), 0.16) * (0.4863 * temp - 146.774));
    return std::min(wc, temp);
}

float wind_chill(float temp, float ws)
{
    // The heat-loss formula holds only for a wind of 2 m/s or more and a
    // temperature below skin temperature; outside that there is no value.
    if (temp < 0 || ws < 0 || ws < 2 || temp > 306.15f) return ZOR_MISS_F;
    double v = std::min(static_cast<double>(ws), 26.0);
    return static_cast<float>((306.15 - temp) * (10.45 + 10.0 * std::sqrt(v) - v) * 1.1627);
}

float heat_index(float temp, float dewp)
{
    if (temp < 0 || dewp < 0 || dewp > temp) return ZOR_MISS_F;
    if (temp < 100) return ZOR_MISS_F;  // no saturation pressure to divide by
    const float t = static_cast<float>(to_fahr(temp));
    const float rh = static_cast<float>(100.0 * vapor_pr(dewp) / vapor_pr(temp));
    double s = 1.2 * (t - 68.0) + 60.8 + 0.0936 * rh;
    if (s < 77.0) return static_cast<float>(to_kelvin(s));

    const float t2 = t * t, t3 = t2 * t, r2 = rh * rh, r3 = r2 * rh;  // single precision
    double h = 16.0 + 0.185212 * t + 5.37941 * rh - 0.100254 * t * rh + 0.00941695 * t2 + 0.00728898 * r2 +
               0.000345372 * t2 * rh - 0.000814971 * t * r2 + 1.02102e-5 * t2 * r2 - 3.8646e-5 * t3 +
               2.91583e-5 * r3 + 1.42721e-6 * t3 * rh + 1.97483e-7 * t * r3 - 2.18429e-8 * t3 * r2 +
               8.43296e-10 * t2 * r3 - 4.81975e-11 * t3 * r3;
    return static_cast<float>(to_kelvin(h));
}

float humiture(float temp, float dewp)
{
    if (temp < 0 || dewp < 0) return ZOR_MISS_F;
    float x = vapor_pr(dewp) - 21.0f;
    if (x < 0) return static_cast<float>(to_fahr(temp));
    return static_cast<float>(to_fahr(temp) + x);
}

float temp_hum_index(float temp, float dewp)
{
    if (temp < 0 || dewp < 0) return ZOR_MISS_F;
    return static_cast<float>(17.5 + 0.55 * temp + 0.2 * dewp);
}

float sfc_pr_alt(float alt, float el)
{
    if (alt <= 0 || missing(el)) return ZOR_MISS_F;
    double r = (288.15 - 0.0065 * el) / 288.15;
    if (r <= 0) return ZOR_MISS_F;  // above the top of the formula's atmosphere
    return static_cast<float>(alt * std::pow(r, 5.2558));
}

float pres_alt(float pres)
{
    if (pres <= 0) return ZOR_MISS_F;
    if (pres < 226.32f) return static_cast<float>(11000.0 + 6341.62 * std::log(226.32 / pres));
    float prod = static_cast<float>(288.15 * std::pow(pres / 1013.25, 0.190263));
    return static_cast<float>((288.15 - prod) / 0.0065);
}

float pot_temp(float temp, float pr)
{
    if (temp <= 0 || pr <= 0) return ZOR_MISS_F;
    return static_cast<float>(pot_temp_d(temp, pr));
}

float temp_on_dryad(float pot, float pr)
{
    if (pot <= 0 || pr <= 0) return 0.0f;
    return static_cast<float>(temp_on_dryad_d(pot, pr));
}

float lcl_temp(float ts, float ps, float pl)
{
    if (ts <= 0 || ps <= 0 || pl <= 0) return ZOR_MISS_F;
    return static_cast<float>(temp_on_dryad_d(pot_temp_d(ts, ps), pl));
}

float conv_temp(float wbar, float pc, float pr)
{
    if (wbar <= 0 || pc <= 0 || pr <= 0) return ZOR_MISS_F;
    float tc = temp_on_mixrat(wbar, pc);
    if (tc <= 0) return ZOR_MISS_F;
    return static_cast<float>(temp_on_dryad_d(pot_temp_d(tc, pc), pr));
}

float thetae_on_satad(float temp, float pr)
{
    if (missing(temp) || missing(pr)) return ZOR_MISS_F;
    if (temp <= 0 || pr <= 0) return 0.0f;
    double w = mix_ratio_d(temp, pr);
    if (missing(w)) return ZOR_MISS_F;
    return static_cast<float>(std::pow(1000.0 / pr, kKappa) * temp / std::exp(kSatadFactor * w / temp));
}

float virt_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return ZOR_MISS_F;
    if (dewp == 0) return temp;
    double w;
    if (dewp <= 100) {
        w = dewp;
    } else {
        if (pr == 0) return temp;  // no air to hold vapour: mixing ratio 0
        w = mix_ratio_d(dewp, pr);
        if (missing(w)) return ZOR_MISS_F;
    }
    return static_cast<float>(temp * (1.0 + 0.609 * w / 1000.0));
}

float virt_pot_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr <= 0) return ZOR_MISS_F;
    if (dewp == 0) return pot_temp(temp, pr);
    float tv = virt_temp(temp, dewp, pr);
    if (missing(tv)) return tv;
    return static_cast<float>(tv * std::pow(1000.0 / pr, kKappa));
}

float temp_on_satad(float pot, float pr)
{
    if (pot <= 0 || pr <= 0 || pr > 2000) return ZOR_MISS_F;
    double t = 253.16, d = 120.0;
    for (int i = 0; i < 12; ++i) {
        double w = mix_ratio_d(t, pr);
        float x;
        if (missing(w))
            x = -1.0f;  // vapour pressure above the pressure: far too warm
        else
            x = static_cast<float>(pot * std::exp(kSatadFactor * w / t) - pot_temp_d(t, pr));
        if (x * x < 2e-5f) break;
        d /= 2.0;
        if (x > 0)
            t += d;
        else
            t -= d;
    }
    return static_cast<float>(t);
}

float lcl_pres(float ts, float tds, float ps)
{
    if (ts <= 100 || tds <= 100 || ps <= 0 || ps > 1100) return ZOR_MISS_F;
    double w = mix_ratio_d(tds, ps);
    if (missing(w) || w <= 0) return ZOR_MISS_F;
    double theta = pot_temp_d(ts, ps);
    auto diff = [&](double p) {
        double e = w * p / (kEps1000 + w);
        return temp_vapor_pr_d(e) - temp_on_dryad_d(theta, p);
    };
    double p = ps;
    double d = diff(p);
    for (int i = 0; i < 8 && d * d > 1e-4; ++i) {
        p *= std::pow(2.0, 0.02 * d);
        d = diff(p);
    }
    return static_cast<float>(p);
}

namespace {

// Label of the saturated adiabat through the lifting condensation level of
// the parcel (temp, dewp) at pr, or -9999 when there is no condensation level.
double satad_label(float temp, float dewp, float pr)
{
    float pl = lcl_pres(temp, dewp, pr);
    if (missing(pl)) return ZOR_MISS;
    float tl = lcl_temp(temp, pr, pl);
    if (missing(tl)) return ZOR_MISS;
    float label = thetae_on_satad(tl, pl);
    if (label <= 0) return ZOR_MISS;
    return label;
}

}  // namespace

float eq_pot_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return ZOR_MISS_F;
    if (dewp == 0) return pot_temp(temp, pr);
    return static_cast<float>(satad_label(temp, dewp, pr));
}

float wet_bulb(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return ZOR_MISS_F;
    if (dewp == 0) return 0.0f;
    double label = satad_label(temp, dewp, pr);
    if (missing(label)) return ZOR_MISS_F;
    return temp_on_satad(static_cast<float>(label), pr);
}

float wet_bulb_pot_temp(float temp, float dewp, float pr)
{
    if (temp <= 0 || dewp < 0 || pr < 0) return ZOR_MISS_F;
    if (dewp == 0) return 0.0f;
    double label = satad_label(temp, dewp, pr);
    if (missing(label)) return ZOR_MISS_F;
    return temp_on_satad(static_cast<float>(label), 1000.0f);
}

float interp_temp(float t1, float t2, float p1, float p2, float pr)
{
    if (p1 <= 0 || p2 <= 0) return ZOR_MISS_F;
    if (missing(t1) && missing(t2)) return ZOR_MISS_F;
    if (missing(t1)) return t2;
    if (missing(t2)) return t1;
    // Equal end pressures give no slope; a non-positive target has no logarithm.
    if (p1 == p2 || pr <= 0) return ZOR_MISS_F;
    return static_cast<float>(t1 - std::log(static_cast<double>(pr) / p1) * (t2 - t1) / std::log(static_cast<double>(p1) / p2));
}

double earth_dist_km(double lat1, double lon1, double lat2, double lon2)
{
    // Haversine: the half-chord stays exact for near points, where the
    // cosine of the arc rounds to 1.
    const double s1 = std::sin((lat2 - lat1) * kDegToRad / 2);
    const double s2 = std::sin((lon2 - lon1) * kDegToRad / 2);
    const double h = s1 * s1 + std::cos(lat1 * kDegToRad) * std::cos(lat2 * kDegToRad) * s2 * s2;
    return 2 * 100.0 * kEarthRadius * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

float calc_earth_dist(float lat1, float lon1, float lat2, float lon2)
{
    if (missing(lat1) || missing(lon1) || missing(lat2) || missing(lon2)) return ZOR_MISS_F;
    return static_cast<float>(earth_dist_km(lat1, lon1, lat2, lon2));
}
