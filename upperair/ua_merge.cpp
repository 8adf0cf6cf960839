// Vertical interpolation of soundings and hydrostatic filling.
#include "upperair/ua_merge.h"

#include <array>
#include <cmath>

#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_tool.h"

namespace {

constexpr double kGasConst = 287.05;        // J/(kg K)
constexpr double kGravity = 9.8;            // m/s2
constexpr double kLapse = 0.0065;           // K/m
constexpr double kStdSfcTemp = 288.15;      // K
constexpr double kFreeze = 273.15;          // K
constexpr double kGOverR = 0.03414039365964118;
constexpr double kMaxPresGap = 300;         // mb: brackets further apart give no pressure

bool known(float x) { return x != ZOR_MISS_F; }
bool known(double x) { return x != static_cast<double>(ZOR_MISS_F); }
bool press_ok(const UPA_level& l) { return known(l.p) && l.p > 0; }

enum class Group { pressure, height, theta, none };

Group group_of(int coord) {
    switch (coord) {
        case 1: case 100: case 101: case 102: case 115: case 116: return Group::pressure;
        case 103: case 104: case 105: case 106: return Group::height;
        case 113: case 114: return Group::theta;
        default: return Group::none;
    }
}

// Coordinate value of a level: -ln p, h or the potential temperature.
double coord_value(Group g, const UPA_level& l) {
    switch (g) {
        case Group::pressure:
            return press_ok(l) ? -std::log(static_cast<double>(l.p)) : ZOR_MISS_F;
        case Group::height:
            return l.h;
        case Group::theta:
            return pot_temp(known(l.t) ? l.t + static_cast<float>(kFreeze) : ZOR_MISS_F, l.p);
        default:
            return ZOR_MISS_F;
    }
}

// Interpolation tolerance in coordinate units.
double tolerance(Group g) {
    switch (g) {
        case Group::height: return 3.0;
        case Group::theta: return 1.0;
        default: return 0.01;
    }
}

constexpr std::array<float UPA_level::*, 6> kFields = {&UPA_level::p, &UPA_level::h, &UPA_level::t,
                                                        &UPA_level::td, &UPA_level::dir, &UPA_level::spd};

// Direction between dlo and dhi at the fraction f, the short way round.
double interp_dir(double dlo, double dhi, double f) {
    double d = dhi - dlo;
    if (d > 180) {
        double r = dlo + (dhi - 360 - dlo) * f;
        return r < 0 ? r + 360 : r;
    }
    if (d < -180) {
        double r = dlo + (dhi + 360 - dlo) * f;
        return r > 360 ? r - 360 : r;
    }
    return dlo + d * f;
}

// Fills *out with the sounding at coordinate value `req` (the request `v`
// as given), with i the first level from 1 upward at or above it.
void interp_at(const UPA_level* lev, const double* c, int usable, Group g, float v, double req, int i,
               UPA_level* out) {
    double range = tolerance(g);
    for (size_t f = 0; f < kFields.size(); f++) {
        float UPA_level::*m = kFields[f];
        if ((f == 0 && g == Group::pressure) || (f == 1 && g == Group::height)) {
            out->*m = v;
            continue;
        }
        int lo = i - 1;
        while (lo >= 0 && !known(lev[lo].*m)) lo--;
        int hi = i;
        while (hi < usable && !known(lev[hi].*m)) hi++;
        bool has_lo = lo >= 0, has_hi = hi < usable;
        float r;
        if (!has_lo && has_hi && c[hi] == req) {
            r = lev[hi].*m;
        } else if (has_lo && !has_hi && c[lo] == req) {
            // A request exactly at the only level with this field (a
            // one-level sounding included) takes its value.
            r = lev[lo].*m;
        } else if (!has_lo || !has_hi || !known(c[lo]) || !known(c[hi])) {
            r = ZOR_MISS_F;
        } else if (c[lo] == req || c[lo] == c[hi]) {
            r = lev[lo].*m;
        } else if (c[hi] == req) {
            r = lev[hi].*m;
        } else if (f == 0 && std::fabs(lev[hi].p - lev[lo].p) > kMaxPresGap) {
            // Too far apart to interpolate a pressure: only a request at
            // one of the brackets has one; otherwise the level is missing.
            if (req - c[lo] <= range) {
                r = lev[lo].p;
            } else if (c[hi] - req <= range) {
                r = lev[hi].p;
            } else {
                UPA_level_init(out);
                return;
            }
        } else {
            double frac = (req - c[lo]) / (c[hi] - c[lo]);
            if (m == &UPA_level::dir)
                r = static_cast<float>(interp_dir(lev[lo].dir, lev[hi].dir, frac));
            else
                r = static_cast<float>(lev[lo].*m + (lev[hi].*m - lev[lo].*m) * frac);
        }
        out->*m = r;
    }
}

// Mean temperature in K of the layer from level a up to level b of num:
// the mean of the two, or the one known, else the nearest known
// temperature below a, else the nearest above b, else 273.15.
double layer_temp(const UPA_level* lev, int num, int a, int b) {
    bool ka = known(lev[a].t), kb = known(lev[b].t);
    if (ka && kb) return (static_cast<double>(lev[a].t) + lev[b].t) / 2 + kFreeze;
    if (ka) return lev[a].t + kFreeze;
    if (kb) return lev[b].t + kFreeze;
    for (int k = a - 1; k >= 0; k--)
        if (known(lev[k].t)) return lev[k].t + kFreeze;
    for (int k = b + 1; k < num; k++)
        if (known(lev[k].t)) return lev[k].t + kFreeze;
    return kFreeze;
}

// Thickness in m of the layer between pressures p_low (below) and p_up at
// mean temperature T.
double thickness(double p_low, double p_up, double T) { return std::log(p_low / p_up) * kGasConst * T / kGravity; }

}  // namespace

float UPA_sfc_pres(const UPA_level* lev, const int* ind) {
    if (lev == nullptr || ind == nullptr || *ind < 0) return 1000.0f;
    return lev[*ind].p;
}

float UPA_thick_top(int coord, float bottom, float thick) {
    if (!known(bottom)) return ZOR_MISS_F;
    Group g = group_of(coord);
    if (!known(thick)) {
        switch (g) {
            case Group::pressure: thick = 10; break;
            case Group::height: thick = 50; break;
            case Group::theta: thick = 5; break;
            default: return ZOR_MISS_F;  // no default thickness for an unknown coordinate
        }
    }
    return g == Group::pressure ? bottom - thick : bottom + thick;
}

float UPA_thick_bottom(int coord, float top, float thick) {
    if (!known(top)) return ZOR_MISS_F;
    Group g = group_of(coord);
    if (!known(thick)) {
        switch (g) {
            case Group::pressure: thick = 20; break;
            case Group::height: thick = 200; break;
            case Group::theta: thick = 2; break;
            default: return ZOR_MISS_F;
        }
    }
    return g == Group::pressure ? top + thick : top - thick;
}

float UPA_get_level(int coord, const UPA_level* level) {
    if (level == nullptr) return ZOR_MISS_F;
    return static_cast<float>(coord_value(group_of(coord), *level));
}

// The returned index is that of the last request: for coordinate 1 the
// first level at the surface pressure (0 when none is); otherwise the first
// level from 1 upward at or above the request (the usable count when none
// is), or 0 when the request lies below the bottom level. Requests that are
// missing (or, in pressure, not positive) leave it as it was, from 0.
int UPA_interp_levels(UPA_level* levels, int num_level, int coord, const float* values, UPA_level* result,
                      int num_result) {
    if (result == nullptr || num_result <= 0) return 0;
    if (num_level > UPA_INTERP_MAX) {
        MESS_print(M_ERROR, "UPA_interp_levels: %d levels, at most %d can be interpolated\n", num_level, UPA_INTERP_MAX);
        for (int k = 0; k < num_result; k++) UPA_level_init(&result[k]);
        return 0;
    }
    if (levels == nullptr || num_level < 0) num_level = 0;

    if (coord == 1) {
        const UPA_level* sfc = THERM_get_sfc();
        result[0] = *sfc;
        if (!known(sfc->p)) return 0;
        for (int i = 0; i < num_level; i++)
            if (levels[i].p == sfc->p) return i;
        return 0;
    }

    Group g = group_of(coord);
    if (g == Group::none) g = Group::pressure;
    if (g == Group::theta) UPA_calc_temp(levels, num_level);
    std::array<double, UPA_INTERP_MAX> c;
    int usable = num_level;
    bool seen = false;
    for (int i = 0; i < num_level; i++) {
        c[i] = coord_value(g, levels[i]);
        if (g != Group::theta) continue;
        // A potential temperature missing after known ones ends the usable part.
        if (known(c[i])) {
            seen = true;
        } else if (seen) {
            usable = i;
            break;
        }
    }
    double range = tolerance(g);

    int ind = 0;
    for (int k = 0; k < num_result; k++) {
        UPA_level_init(&result[k]);
        if (values == nullptr) continue;
        float v = values[k];
        if (!known(v) || (g == Group::pressure && v <= 0)) continue;
        double req = g == Group::pressure ? -std::log(static_cast<double>(v)) : v;
        ind = 0;
        if (usable == 0 || req < c[0] - range) continue;
        if (req < c[0]) {
            result[k] = levels[0];
            continue;
        }
        int i = 1;
        while (i < usable && c[i] < req) i++;
        ind = i;
        interp_at(levels, c.data(), usable, g, v, req, i, &result[k]);
    }
    return ind;
}

int UPA_interp(UPA_level* levels, int num_level, int coord, float value, UPA_level* result) {
    return UPA_interp_levels(levels, num_level, coord, &value, result, 1);
}

int UPA_temp_levels(const UPA_level* lev, int num) {
    if (lev == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < num; i++)
        if (press_ok(lev[i]) && lev[i].p <= UPA_MAX_PRES && known(lev[i].t)) n++;
    return n;
}

int UPA_calc_temp(UPA_level* levels, int num) {
    if (levels == nullptr) return 0;
    for (int i = 0; i < num; i++) {
        UPA_level& l = levels[i];
        if (known(l.t)) continue;
        int lo = i - 1;
        while (lo >= 0 && !known(levels[lo].t)) lo--;
        int hi = i + 1;
        while (hi < num && !known(levels[hi].t)) hi++;
        if (lo < 0 || hi >= num) continue;
        const UPA_level& a = levels[lo];
        const UPA_level& b = levels[hi];
        if (!known(l.p) || !known(a.p) || !known(b.p)) continue;
        // Brackets at one pressure give no slope: the lower one's value.
        if (a.p == b.p)
            l.t = a.t;
        else
            l.t = static_cast<float>(a.t + (static_cast<double>(b.t) - a.t) * (l.p - a.p) / (b.p - a.p));
    }
    return 0;
}

namespace {

// Levels below the lowest known height (at `first`) are integrated down
// from it level by level, each layer with its own mean temperature, as
// the integration upward does; a level without a pressure takes the
// height of `first`.
void heights_below(UPA_level* lev, int num, int first) {
    int chain = press_ok(lev[first]) ? first : -1;
    double h_chain = lev[first].h;
    for (int i = first - 1; i >= 0; i--) {
        if (chain >= 0 && press_ok(lev[i])) {
            h_chain -= thickness(lev[i].p, lev[chain].p, layer_temp(lev, num, i, chain));
            lev[i].h = static_cast<float>(h_chain);
            chain = i;
        } else {
            lev[i].h = lev[first].h;
        }
    }
}

}  // namespace

// Segments run from a level with a height to the next one above. Levels in
// between are integrated upward from the segment's start with the layer
// mean temperatures; the misfit at the end's reported height is spread
// linearly in pressure. Above the last reported height (and above a first
// level that is the only one with a height) the integration runs on to the
// top without correction; below the lowest one it runs down to the bottom.
// Without any height to start from nothing changes.
int UPA_calc_height(UPA_level* lev, int num) {
    if (lev == nullptr || num < 2) return -1;
    auto next_height = [&](int from) {
        for (int j = from + 1; j < num; j++)
            if (known(lev[j].h)) return j;
        return num;
    };
    int first = known(lev[0].h) ? 0 : next_height(0);
    if (first == num) return -1;
    heights_below(lev, num, first);

    int start = first;
    while (start < num - 1) {
        int end = next_height(start);
        bool has_end = end < num;
        UPA_level& s = lev[start];

        // Integrate upward; a level without a pressure takes the start's
        // height and the next level integrates from the last one with a
        // pressure.
        int top = has_end ? end : num - 1;
        double h_chain = s.h;
        int chain = press_ok(s) ? start : -1;
        double h_end_calc = ZOR_MISS_F;
        for (int i = start + 1; i <= top; i++) {
            double h;
            if (chain >= 0 && press_ok(lev[i])) {
                h = h_chain + thickness(lev[chain].p, lev[i].p, layer_temp(lev, num, chain, i));
                chain = i;
                h_chain = h;
            } else {
                h = s.h;
            }
            if (i == end)
                h_end_calc = press_ok(lev[i]) && chain == i ? h : ZOR_MISS_F;
            else
                lev[i].h = static_cast<float>(h);
        }
        if (!has_end) break;

        const UPA_level& e = lev[end];
        if (known(h_end_calc) && press_ok(s) && press_ok(e)) {
            if (e.p == s.p) {
                // Both ends at one pressure: no misfit slope; the start's height.
                for (int i = start + 1; i < end; i++) lev[i].h = s.h;
            } else {
                double d = (h_end_calc - e.h) / (static_cast<double>(e.p) - s.p);
                for (int i = start + 1; i < end; i++)
                    if (press_ok(lev[i])) lev[i].h = static_cast<float>(lev[i].h - (lev[i].p - s.p) * d);
            }
        }
        start = end;
    }
    return 0;
}

// Segments run between levels with a pressure. A level 0 without a height
// is placed from the segment's end (else at 0 m), one without a pressure
// gets it from the end's; levels in between get pressures from the start
// at the layer temperature the two ends give, else a temperature of the
// standard lapse rate (or 273.15 K) chosen once per segment.
int UPA_calc_press(UPA_level* lev, int num) {
    if (lev == nullptr || num <= 0) return 0;
    auto next_press = [&](int from) {
        for (int j = from + 1; j < num; j++)
            if (press_ok(lev[j])) return j;
        return num;
    };
    // Without any pressure there is nothing to start from.
    if (!press_ok(lev[0]) && next_press(0) == num) return 0;

    int start = 0;
    while (start < num) {
        int end = next_press(start);
        bool has_end = end < num;
        UPA_level& s = lev[start];
        if (!known(s.h)) {
            if (has_end && press_ok(s) && known(lev[end].h)) {
                const UPA_level& e = lev[end];
                double T = known(s.t) && known(e.t) ? (static_cast<double>(s.t) + e.t) / 2 + kFreeze : kFreeze;
                s.h = static_cast<float>(e.h - thickness(s.p, e.p, T));
            } else if (start == 0) {
                s.h = 0;
            }
        }
        if (!press_ok(s) && has_end && known(lev[end].h) && known(s.h)) {
            const UPA_level& e = lev[end];
            double T = known(s.t) ? s.t + kFreeze - kLapse * e.h : kStdSfcTemp - kLapse * e.h;
            if (T > 0) s.p = static_cast<float>(e.p * std::exp((e.h - s.h) * kGravity / (kGasConst * T)));
        }

        if (press_ok(s) && known(s.h)) {
            double T = 0;
            bool chosen = false;
            if (has_end && known(lev[end].h)) {
                double l = std::log(static_cast<double>(s.p) / lev[end].p);
                if (l != 0) {
                    T = (lev[end].h - static_cast<double>(s.h)) * kGOverR / l;
                    chosen = T > 0 && std::isfinite(T);
                }
            }
            int stop = has_end ? end : num;
            for (int i = start + 1; i < stop; i++) {
                UPA_level& l = lev[i];
                if (!chosen) {
                    if (known(lev[0].t) && known(l.h))
                        T = lev[0].t + kFreeze - kLapse * l.h;
                    else if (known(l.h))
                        T = kStdSfcTemp - kLapse * l.h;
                    else
                        T = kFreeze;
                    chosen = true;
                }
                if (known(l.h) && T > 0)
                    l.p = static_cast<float>(s.p * std::exp((s.h - static_cast<double>(l.h)) * kGravity / (kGasConst * T)));
            }
        }
        if (!has_end) break;
        start = end;
    }
    return 0;
}
