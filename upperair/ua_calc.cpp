// Layer diagnostics of a sounding: quantities at a level, layer means and
// mean winds, thickness, lapse rates, static stability, precipitable water,
// freezing and wet-bulb-zero levels, maximum temperature, theta-e index.
#include "upperair/ua_calc.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "upperair/ua_calc_internal.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

using ua_calc_detail::celsius;
using ua_calc_detail::kelvin;
using ua_calc_detail::known;
using ua_calc_detail::WalkStep;

namespace ua_calc_detail {

// Derives single figures from an array of sounding levels, keeping nothing between calls. Layer
// functions have UPA_interp build the boundary levels B and T; the two means then pass both to
// layer_walk, whose callback sums each step weighted by the logarithm of its pressure ratio. The
// zero-crossing, precipitable-water and theta-e functions scan the array themselves and step over
// levels without the needed value. Levels store Celsius, so temperatures go through kelvin()
// before the thermodynamic formulas. ZOR_MISS_F reports a figure that cannot be formed, while the
// zero-level functions also return -1 for a start below zero.
bool pressure_coord(int coord) {
    switch (coord) {
        case 1: case 100: case 101: case 102: case 115: case 116: return true;
        default: return false;
    }
}

// Positive when the step goes upward: 1000 to 500 mb weighs ln 2, about 0.693. Unusable pressures
// give 0, which would add nothing to a sum.
double log_weight(float pa, float pb) {
    if (!known(pa) || !known(pb) || pa <= 0 || pb <= 0) return 0;
    return std::log(static_cast<double>(pa) / pb);
}

// Lets a caller leave a step out of the sum and of the weight total alike, instead of relying on
// the 0 that log_weight returns for bad pressures.
bool weight_ok(float pa, float pb) { return known(pa) && known(pb) && pa > 0 && pb > 0; }

void trace_step(const WalkStep& s, float UPA_level::*field, float fa, float fb) {
    // Checked first because this runs for every step of a walk; without the debug level none of
    // the formatting below is done.
    if (!MESS_check(M_DEBUG_C)) return;
    if (s.kind == WalkStep::kFirst)
        MESS_print(M_DEBUG_C, "LB,%2d  ", s.i);
    else if (s.kind == WalkStep::kBetween)
        MESS_print(M_DEBUG_C, "%2d,%2d  ", s.j, s.i);
    else
        MESS_print(M_DEBUG_C, "%2d,LT  ", s.j);
    MESS_print(M_DEBUG_C, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n", s.from->*field, s.to->*field, s.from->p, s.to->p,
               fa, fb);
}

}  // namespace ua_calc_detail

using ua_calc_detail::layer_walk;
using ua_calc_detail::log_weight;
using ua_calc_detail::pressure_coord;
using ua_calc_detail::trace_step;
using ua_calc_detail::weight_ok;

namespace {

struct Named {
    const char* name;
    int code;
};

// The codes are the case labels of variable_calc, so the two have to change together. "hght" and
// "hag" share code 15 and both give the stored height; 0 is kept free for an unknown name.
constexpr Named kQuantities[] = {
    {"temp", 1},   {"dewp", 2},    {"rhum", 3},   {"theta", 4},   {"dewd", 5},   {"mrat", 6},
    {"shum", 7},   {"vpres", 8},   {"wetblb", 9}, {"thetaw", 10}, {"thetae", 11}, {"thetav", 12},
    {"vtemp", 14}, {"hght", 15},   {"hag", 15},   {"pres", 16},
};

int quantity_code(const char* name) {
    if (name == nullptr) return 0;
    for (const Named& q : kQuantities)
        if (std::strcmp(q.name, name) == 0) return q.code;
    return 0;
}

// Wind of a level as knot components and speed.
struct WindValue {
    float u = ZOR_MISS_F;
    float v = ZOR_MISS_F;
    float spd = ZOR_MISS_F;
};

WindValue wind_value(const UPA_level& l) {
    WindValue w;
    wind2vect(l.dir, l.spd, &w.u, &w.v);
    // The speed is dropped when there are no components, so a level cannot count in the mean speed
    // while being absent from the mean direction.
    w.spd = known(w.u) ? l.spd : ZOR_MISS_F;
    return w;
}

// Potential temperature (K) of a level.
float theta_of(const UPA_level& l) { return pot_temp(kelvin(l.t), l.p); }

// A falling temperature from B to T over their heights.
bool heights_ok(const UPA_level& B, const UPA_level& T) { return known(B.h) && known(T.h) && B.h != T.h; }

// Wet-bulb temperature (degrees Celsius) of a level; -9999 without one.
float wet_bulb_c(const UPA_level& l) {
    if (!known(l.t) || !known(l.td)) return ZOR_MISS_F;
    return celsius(wet_bulb(kelvin(l.t), kelvin(l.td), l.p));
}

// Pressure of the first crossing of 0 by the value of each level, scanning
// the levels that have one; -1 when the first such level is below 0 (and
// `below_first` says so), -9999 when there is no crossing.
template <class Value, class BelowZero>
float zero_crossing(const UPA_level* lev, int num, Value value, BelowZero below_zero) {
    // Stays true until one level with a value has been tested, so a predicate can tell the start
    // of the sounding from later levels. Levels skipped for a missing value do not clear it.
    bool first = true;
    for (int i = 0; i < num - 1; i++) {
        float vi = value(lev[i]);
        if (!known(vi)) continue;
        // The caller decides what a start below zero means. This test comes before the search for
        // a crossing, so -1 wins even if the values rise through zero higher up.
        if (below_zero(lev[i], vi, first)) return -1;
        first = false;
        int j = i + 1;
        float vj = ZOR_MISS_F;
        while (j < num && !known(vj = value(lev[j]))) j++;
        // No later level has a value, so no further pair can be formed. A sounding with a single
        // level never enters the loop and also ends as missing.
        if (j >= num) return ZOR_MISS_F;
        if ((vi >= 0 && vj < 0) || (vi < 0 && vj >= 0)) {
            if (!known(lev[i].p) || !known(lev[j].p)) continue;
            // The lowest crossing ends the scan. With 4 at 850 mb and -2 at 790 mb, zero lies 4/6
            // of the way along the 60 mb, at 810 mb.
            return linear_interp(0, vi, vj, lev[i].p, lev[j].p);
        }
    }
    return ZOR_MISS_F;
}

// Equivalent potential temperature (K) of a level with a temperature and a
// dew point; -9999 otherwise.
float thetae_of(const UPA_level& l) {
    if (!known(l.t) || !known(l.td)) return ZOR_MISS_F;
    return eq_pot_temp(kelvin(l.t), kelvin(l.td), l.p);
}

}  // namespace

float variable_calc(int type, const UPA_level* lev) {
    if (lev == nullptr) return ZOR_MISS_F;
    // The conversions are done once for the formulas below. Cases 1 and 2 return the stored
    // Celsius values, while case 9 hands back the wet bulb in kelvin, without the conversion that
    // wet_bulb_c applies.
    float T = kelvin(lev->t), Td = kelvin(lev->td), p = lev->p;
    switch (type) {
        case 1: return lev->t;
        case 2: return lev->td;
        case 3: return rel_hum(T, Td);
        case 4:
        case 13: return pot_temp(T, p);
        // Both are tested because two missing values would subtract to 0, which reads as saturated
        // air.
        case 5: return known(lev->t) && known(lev->td) ? lev->t - lev->td : ZOR_MISS_F;
        case 6: return mix_ratio(Td, p);
        case 7: return spec_hum(Td, p);
        case 8: return vapor_pr(Td);
        case 9: return wet_bulb(T, Td, p);
        case 10: return wet_bulb_pot_temp(T, Td, p);
        case 11: return eq_pot_temp(T, Td, p);
        case 12: return virt_pot_temp(T, Td, p);
        case 14: return virt_temp(T, Td, p);
        case 15: return lev->h;
        case 16: return lev->p;
        default: return ZOR_MISS_F;
    }
}

float mean_value(const char* val, UPA_level* lev, int num, int coord, float bottom, float top) {
    int code = quantity_code(val);
    if (code == 0) return ZOR_MISS_F;
    // A sounding that starts above the 500 mb level is refused. A missing first pressure is
    // refused by the same comparison, as -9999 is below 500.
    if (lev == nullptr || num <= 0 || !known(bottom) || lev[0].p < 500) return ZOR_MISS_F;

    UPA_level B, T;
    if (num == 1) {
        // One level cannot span a layer, so a request with a top fails; without a top the value at
        // `bottom` is returned.
        if (known(top)) return ZOR_MISS_F;
        UPA_interp(lev, num, coord, bottom, &B);
        return variable_calc(code, &B);
    }
    int lb = UPA_interp(lev, num, coord, bottom, &B);
    if (!known(top) || top == bottom) return variable_calc(code, &B);
    int lt = UPA_interp(lev, num, coord, top, &T);
    MESS_print(M_DEBUG_C, "%d-%d  %5.1f %5.1f  %5.1f %5.1f\n", lb, lt, B.t, B.td, T.t, T.td);

    double S = 0, D = 0;
    float fa = variable_calc(code, &B);
    layer_walk(lev, num, B, lb, T, lt, &UPA_level::t, false, [&](const WalkStep& s) {
        float fb = variable_calc(code, s.to);
        trace_step(s, &UPA_level::t, fa, fb);
        if (known(fa) && known(fb) && weight_ok(s.from->p, s.to->p)) {
            double w = log_weight(s.from->p, s.to->p);
            // Trapezoid rule, with the halving left to the end. Values 300, 304 and 310 at 1000,
            // 900 and 800 mb have step means 302 and 307 with weights 0.105 and 0.118, which gives
            // 304.6.
            S += (static_cast<double>(fa) + fb) * w;
            D += w;
        }
        // Moved on even when the step added nothing, because the next step starts where this one
        // ended. One missing value therefore removes both steps that touch it.
        fa = fb;
    });
    // No contributing step: nothing to average.
    if (D == 0) return ZOR_MISS_F;
    return static_cast<float>(S / (2 * D));
}

int layer_wind_mean(UPA_level* lev, int num, int coord, float bottom, float top, WIND* wind) {
    WIND miss = {ZOR_MISS_F, ZOR_MISS_F};
    // Pressure falls with height, so for those coordinates the top must be the smaller number: 850
    // to 500 is accepted and 500 to 850 refused. For other coordinates it is the reverse. A
    // missing top is not inverted; it asks for the wind at `bottom`.
    bool inverted = known(top) && (pressure_coord(coord) ? top > bottom : top < bottom);
    if (lev == nullptr || num <= 0 || inverted) {
        if (wind != nullptr) *wind = miss;
        return -1;
    }
    WIND result = miss;
    int status;
    // A single level gives its own wind whatever the bounds are. Status 0 marks it as not being a
    // true layer mean.
    if (num == 1) {
        result = {lev[0].dir, lev[0].spd};
        status = 0;
    } else {
        UPA_level B, T;
        int lb = UPA_interp(lev, num, coord, bottom, &B);
        // Status 1 here says only that the level was looked up. Its direction or speed may still
        // be missing, so callers have to test them.
        if (!known(top) || top == bottom) {
            if (wind != nullptr) *wind = {B.dir, B.spd};
            return 1;
        }
        int lt = UPA_interp(lev, num, coord, top, &T);
        if (MESS_check(M_DEBUG_D)) {
            UPA_print_level(M_DEBUG_D, M_DEBUG_D, 1, &B);
            UPA_print_level(M_DEBUG_D, M_DEBUG_D, 2, &T);
        }
        MESS_print(M_DEBUG_C, "%2d-%2d  %5.1f %5.1f  %5.1f %5.1f\n", lb, lt, B.dir, B.spd, T.dir, T.spd);

        double Su = 0, Sv = 0, Ss = 0, D = 0;
        WindValue a = wind_value(B);
        layer_walk(lev, num, B, lb, T, lt, &UPA_level::dir, false, [&](const WalkStep& s) {
            WindValue b = wind_value(*s.to);
            if (MESS_check(M_DEBUG_C)) {
                if (s.kind == WalkStep::kFirst)
                    MESS_print(M_DEBUG_C, "LB,%2d  ", s.i);
                else if (s.kind == WalkStep::kBetween)
                    MESS_print(M_DEBUG_C, "%2d,%2d  ", s.j, s.i);
                else
                    MESS_print(M_DEBUG_C, "%2d,LT  ", s.j);
                MESS_print(M_DEBUG_C, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f\n", a.spd, b.spd, s.from->p,
                           s.to->p, a.u, a.v, b.u, b.v);
            }
            if (known(a.u) && known(b.u) && weight_ok(s.from->p, s.to->p)) {
                double w = log_weight(s.from->p, s.to->p);
                Su += (static_cast<double>(a.u) + b.u) * w;
                Sv += (static_cast<double>(a.v) + b.v) * w;
                Ss += (static_cast<double>(a.spd) + b.spd) * w;
                D += w;
            }
            a = b;
        });
        if (D != 0) {
            float spd;
            // Only the direction is taken from the mean vector; its speed goes to a throwaway
            // variable. Equal weights of 10 knots from 180 and from 270 give direction 225 and a
            // vector speed of 7.1, but the reported speed is the mean of the speeds, 10.
            vect2wind(static_cast<float>(Su / (2 * D)), static_cast<float>(Sv / (2 * D)), &result.dir, &spd);
            result.spd = static_cast<float>(Ss / (2 * D));
            // Without a direction at the top boundary the mean does not reach the whole layer, so
            // it is returned with status 0 in place of 1.
            status = known(T.dir) ? 1 : 0;
        } else {
            status = 0;
        }
        MESS_print(M_DEBUG_C, "%f %f\n", result.dir, result.spd);
    }
    if (wind != nullptr) *wind = result;
    return status;
}

float thickness(UPA_level* lev, int num, int coord, float bottom, float top) {
    UPA_level B, T;
    UPA_level_init(&B);
    UPA_level_init(&T);
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    if (!known(B.h) || !known(T.h)) return ZOR_MISS_F;
    // The absolute value makes the result independent of the order in which the two bounds are
    // given.
    return std::fabs(T.h - B.h);
}

float lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top) {
    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    if (!known(B.t) || !known(T.t) || !heights_ok(B, T)) return ZOR_MISS_F;
    // The minus sign makes cooling with height positive. From 10 C at 1500 m to -10 C at 4500 m
    // the result is 20 / 3000, about 0.0067 degrees per metre.
    return -(T.t - B.t) / (T.h - B.h);
}

float theta_lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top) {
    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    if (!known(B.t) || !known(T.t) || !heights_ok(B, T)) return ZOR_MISS_F;
    float tb = theta_of(B), tt = theta_of(T);
    if (!known(tb) || !known(tt)) return ZOR_MISS_F;
    // No sign change here, so potential temperature growing with height is positive: 300 K to 310
    // K over 2000 m gives 0.005 K/m.
    return (tt - tb) / (T.h - B.h);
}

float theta_pres_lapse_rate(UPA_level* lev, int num, int coord, float bottom, float top) {
    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    if (!known(B.t) || !known(T.t) || !known(B.p) || !known(T.p) || T.p == B.p) return ZOR_MISS_F;
    float tb = theta_of(B), tt = theta_of(T);
    if (!known(tb) || !known(tt)) return ZOR_MISS_F;
    // The difference is taken bottom minus top, so a potential temperature that grows upward gives
    // a positive rate, as in the height version, although pressure falls.
    return (tt - tb) / (B.p - T.p);
}

float static_stability(UPA_level* lev, int num, int coord, float level) {
    // The missing thickness passed here leaves the depth of the layer around `level` to
    // UPA_thick_top and UPA_thick_bottom.
    float top = UPA_thick_top(coord, level, ZOR_MISS_F);
    float bottom = UPA_thick_bottom(coord, level, ZOR_MISS_F);
    UPA_level M, B, T;
    UPA_interp(lev, num, coord, level, &M);
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    // Every value the formula uses must be there; heights it does not use
    // may be missing.
    for (float x : {M.t, M.p, B.t, T.t, B.p, T.p})
        if (!known(x)) return ZOR_MISS_F;
    if (T.p == B.p) return ZOR_MISS_F;
    float thm = theta_of(M), thb = theta_of(B), tht = theta_of(T);
    if (!known(thm) || !known(thb) || !known(tht) || thm == 0 || M.p == 0) return ZOR_MISS_F;
    double TM = static_cast<double>(M.t) + 273.15;
    // The negative constant and the negative pressure difference cancel, so potential temperature
    // growing upward gives a positive result. For 0 C and 302.5 K at 700 mb, with 300 K and 305 K
    // at levels 100 mb apart, it is about 1.85e-6.
    return static_cast<float>((static_cast<double>(tht) - thb) * (TM * -287.05 / (M.p * 10000.0 * thm)) /
                              (static_cast<double>(T.p) - B.p));
}

float precip_water(UPA_level* lev, int num) {
    // The count is tested before the levels are touched, since the next line reads the first
    // three. With no dew point in any of those three the sum is not attempted.
    if (lev == nullptr || num <= 2 || lev[0].p < 500) return ZOR_MISS_F;
    if (!known(lev[0].td) && !known(lev[1].td) && !known(lev[2].td)) return ZOR_MISS_F;
    double sum = 0;
    for (int i = 0; i < num - 1; i++) {
        if (!known(lev[i].td)) continue;
        int j = i + 1;
        while (j < num && !known(lev[j].td)) j++;
        if (j >= num) break;
        float qi = spec_hum(kelvin(lev[i].td), lev[i].p);
        float qj = spec_hum(kelvin(lev[j].td), lev[j].p);
        // A pair without a humidity or pressure adds nothing.
        if (!known(qi) || !known(qj) || !known(lev[i].p) || !known(lev[j].p)) continue;
        // Pressure difference times mean humidity; the 2000 holds the 2 of the mean and a factor
        // of 1000. Humidities of 10 and 8 between 1000 and 900 mb add 100 * 0.009 / 2.4892, about
        // 0.36.
        sum += (static_cast<double>(lev[i].p) - lev[j].p) * (((static_cast<double>(qi) + qj) / 2000) / 2.4892);
    }
    return static_cast<float>(sum);
}

float freezing_level(UPA_level* lev, int num) {
    if (lev == nullptr || num <= 0 || lev[0].p < 500) return ZOR_MISS_F;
    return zero_crossing(
        lev, num, [](const UPA_level& l) { return l.t; },
        [](const UPA_level& l, float v, bool first) { return first && l.p > 500 && v < 0; });
}

float wet_bulb_zero(UPA_level* lev, int num) {
    if (lev == nullptr || num <= 0) return ZOR_MISS_F;
    // A level whose wet bulb cannot be computed is passed over like one
    // without a temperature, never taken for one below freezing.
    return zero_crossing(
        lev, num, wet_bulb_c, [](const UPA_level&, float v, bool) { return v < 0; });
}

float max_temperature(UPA_level* lev, int num, int coord, float bottom, float thick) {
    if (!known(bottom)) return ZOR_MISS_F;
    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, UPA_thick_top(coord, bottom, thick), &T);
    // The top supplies the temperature and the bottom only its pressure, so a missing surface
    // temperature does not matter.
    if (!known(T.t) || !known(B.p) || B.p <= 0) return ZOR_MISS_F;
    float theta = theta_of(T);
    if (!known(theta)) return ZOR_MISS_F;
    // The air at the top of the layer is brought down dry-adiabatically to the bottom pressure.
    // For 15 C at 850 mb the potential temperature followed is about 302 K.
    return temp_on_dryad(theta, B.p);
}

int thetae_index(UPA_level* lev, int num, THETAE_params* params) {
    THETAE_params r = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    // Filled with missing values before the first return, so a caller that ignores the status does
    // not read stale figures. A null `params` asks for the status alone.
    if (params != nullptr) *params = r;
    if (lev == nullptr || num <= 0) return -1;

    int i = 0;
    float te = ZOR_MISS_F;
    while (i < num && !known(te = thetae_of(lev[i]))) i++;
    // No level with both a temperature and a dew point: no index.
    if (i >= num) return -1;

    // Room for five layers of falling theta-e: `sum` holds the total fall of each, `base` and
    // `top` its pressures.
    double sum[5] = {0, 0, 0, 0, 0};
    float base[5] = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    float top[5] = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    r.max = r.min = te;
    r.maxp = r.minp = base[0] = lev[i].p;
    i++;
    int k = 0;
    bool falling = false;
    // k is tested before it indexes `base`. A layer has to begin at 700 mb or more, but a fall
    // that began there is followed above 700 mb until it ends.
    while (k <= 4 && base[k] >= 700 && i < num) {
        int j = i;
        float next = ZOR_MISS_F;
        while (i < num && !known(next = thetae_of(lev[i]))) i++;
        if (i >= num) break;
        float prev = te;
        te = next;
        if (te > r.max) {
            r.max = te;
            r.maxp = lev[i].p;
        }
        if (te < r.min) {
            r.min = te;
            r.minp = lev[i].p;
        }
        // An unchanged theta-e counts as part of a fall and adds 0. Values of 340, 336, 330, 333
        // and 331 give a first layer with 4 + 6 = 10 and a second with 2, so the index is 10.
        if (prev >= te) {
            if (!falling) {
                falling = true;
                base[k] = lev[j].p;
            }
            sum[k] += prev - te;
        } else if (falling) {
            top[k] = lev[j].p;
            k++;
            falling = false;
            // Leaves before `base` would be written past its fifth element.
            if (k > 4) break;
            base[k] = lev[j].p;
        }
        i++;
    }
    // Reached when the lowest usable level, or the start of the first fall, is above 700 mb. The
    // extremes found so far are still handed out, while the index, base and top stay missing.
    if (base[0] < 700) {
        if (params != nullptr) *params = r;
        return -1;
    }
    // The strict comparison lets the lower of two equal layers win. If theta-e never falls, layer
    // 0 is kept with an index of 0.
    int m = 0;
    for (int s = 0; s < 5; s++)
        if (sum[s] > sum[m] && base[s] >= 700) m = s;
    r.index = static_cast<float>(sum[m]);
    r.base = base[m];
    // Missing when the scan ended while theta-e was still falling, so callers test it apart from
    // the index.
    r.top = top[m];
    if (params != nullptr) *params = r;
    return 0;
}
