// Stability indices from the 850, 700 and 500 mb levels of a sounding.
#include <cmath>
#include <initializer_list>

#include "foundation.h"
#include "foundation/calc.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_calc_internal.h"
#include "upperair/ua_merge.h"

using ua_calc_detail::kelvin;
using ua_calc_detail::known;

namespace {

// Interpolates at p mb (coordinate code 100). The returned level index is dropped, so callers must
// test the fields they use before doing arithmetic, or -9999 would enter the sums.
UPA_level at(UPA_level* lev, int num, float p) {
    UPA_level l;
    UPA_interp(lev, num, 100, p, &l);
    return l;
}

bool all_known(std::initializer_list<float> xs) {
    for (float x : xs)
        if (!known(x)) return false;
    return true;
}

// Static energy per unit mass (cal/g) of a level.
float static_energy(const UPA_level& l) {
    float w = mix_ratio(kelvin(l.td), l.p);
    if (!known(w)) return ZOR_MISS_F;
    // Heat, potential and latent terms, all in cal/g: 980 cm/s2 times 100 cm per m over 4.2e7 erg
    // per cal turns h in metres into energy, so 5500 m gives about 12.8. With w in g/kg, 0.6
    // stands for 600 cal per gram of vapour.
    return static_cast<float>(0.24 * (l.t + 273.15) + l.h * 980.0 * 100.0 / 4.2e7 + 0.6 * w);
}

}  // namespace

float total_totals(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l500 = at(lev, num, 500);
    if (!all_known({l850.t, l850.td, l500.t})) return ZOR_MISS_F;
    // With 16 and 12 at 850 mb and -12 at 500 mb this gives 52.
    return l850.t + l850.td - 2 * l500.t;
}

float vertical_totals(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l500 = at(lev, num, 500);
    if (!all_known({l850.t, l500.t})) return ZOR_MISS_F;
    return l850.t - l500.t;
}

float cross_totals(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l500 = at(lev, num, 500);
    if (!all_known({l850.td, l500.t})) return ZOR_MISS_F;
    return l850.td - l500.t;
}

float k_index(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l700 = at(lev, num, 700), l500 = at(lev, num, 500);
    if (!all_known({l850.t, l850.td, l500.t, l700.t, l700.td})) return ZOR_MISS_F;
    // The 700 mb dew-point depression is subtracted, so dry air there lowers the index.
    return (l850.td + l850.t) - l500.t - (l700.t - l700.td);
}

float sweat_index(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l500 = at(lev, num, 500);
    // Speeds are not required here: a missing one skips its own term below, and as -9999 it also
    // fails the 15 knot test of the shear term.
    if (!all_known({l500.t, l500.dir, l850.t, l850.dir, l850.td})) return ZOR_MISS_F;
    double S = 0;
    if (l850.td > 0) S = 12.0 * l850.td;
    float tt = total_totals(lev, num);
    // A total of 52 adds 60; 49 or less adds nothing.
    if (known(tt) && tt > 49) S += 20.0 * (tt - 49);
    if (known(l850.spd)) S += 2.0 * l850.spd;
    if (known(l500.spd)) S += l500.spd;
    // The shear term needs veering from a southerly 850 mb wind to a
    // westerly 500 mb wind, both of 15 knots or more.
    float turn = l500.dir - l850.dir;
    // Neither direction range crosses north, so the plain difference needs no wrap at 360. A turn
    // of 30 degrees adds 125 * (0.2 + 0.5) = 87.5.
    if (l850.dir >= 135 && l850.dir <= 250 && l500.dir >= 210 && l500.dir <= 310 && turn > 0 && l850.spd >= 15 &&
        l500.spd >= 15)
        S += 125.0 * (0.2 + std::sin(turn * 0.017453292519943334));
    return static_cast<float>(S);
}

float energy_index(UPA_level* lev, int num) {
    UPA_level l850 = at(lev, num, 850), l500 = at(lev, num, 500);
    if (!all_known({l850.t, l850.td, l850.h, l500.t, l500.td, l500.h})) return ZOR_MISS_F;
    float e850 = static_energy(l850), e500 = static_energy(l500);
    if (!known(e850) || !known(e500)) return ZOR_MISS_F;
    // Negative when static energy falls with height.
    return e500 - e850;
}
