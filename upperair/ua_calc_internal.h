// Shared by the source files of the sounding diagnostics: missing values,
// the Kelvin rule and the walk through a layer.
#ifndef ZOR_UA_CALC_INTERNAL_H
#define ZOR_UA_CALC_INTERNAL_H

#include "foundation.h"
#include "upperair.h"

namespace ua_calc_detail {

inline bool known(float x) { return x != ZOR_MISS_F; }
// Degrees Celsius to K and back, a missing value staying missing.
inline float kelvin(float c) { return known(c) ? c + 273.15f : ZOR_MISS_F; }
inline float celsius(float k) { return known(k) ? k - 273.15f : ZOR_MISS_F; }

// Condensation level of a parcel of temperature tpar and dew point tdpar
// (K) at p (mb): its pressure and temperature (K), both -9999 when it has
// none. A dew point above the temperature is a saturated parcel, which
// condenses where it is: the level never lies below the parcel.
void condensation(float tpar, float tdpar, float p, float* plcl, float* tlcl);

bool pressure_coord(int coord);
// ln(pa / pb); 0 unless both pressures are positive.
double log_weight(float pa, float pb);
bool weight_ok(float pa, float pb);

// One step of a layer walk: from B (kFirst), from level j to level i
// (kBetween), or from level j to T (kLast).
struct WalkStep {
    enum Kind { kFirst, kBetween, kLast };
    Kind kind;
    int j;
    int i;
    const UPA_level* from;
    const UPA_level* to;
};

// Prints a walk step's trace line: the field of both ends, their pressures
// and the two values.
void trace_step(const WalkStep& s, float UPA_level::*field, float fa, float fb);

// Walks a layer upward from B (at or below level lb) to T (at or below
// level lt), through the levels between them that have the presence field,
// calling step for each step. The first step goes from B to the first such
// level (or to level lt when none is); a B that lies at level lb starts
// there. When no level lies between B and T the walk steps up to level lb
// and back down to T, so that the weights of a mean still add up to the
// layer; with direct_top it steps from B straight to T instead. The last
// step starts from the level last reached.
template <class Step>
void layer_walk(const UPA_level* lev, int num, const UPA_level& B, int lb, const UPA_level& T, int lt,
                float UPA_level::*present, bool direct_top, Step&& step) {
    if (lev == nullptr || lb < 0 || lb >= num) return;
    if (lt > num) lt = num;
    int i = lb, j = lb, last = lb;
    if (lev[lb].p != B.p) {
        while (i < lt && !known(lev[i].*present)) i++;
        if (direct_top && i >= lt) {
            step(WalkStep{WalkStep::kFirst, j, i, &B, &T});
            return;
        }
        if (i < num) {
            step(WalkStep{WalkStep::kFirst, j, i, &B, &lev[i]});
            last = i;
        }
    }
    while (i < lt) {
        j = i;
        i++;
        while (i < lt && !known(lev[i].*present)) i++;
        if (i >= lt) break;
        step(WalkStep{WalkStep::kBetween, j, i, &lev[j], &lev[i]});
        last = i;
    }
    if (T.p != lev[last].p) step(WalkStep{WalkStep::kLast, last, lt, &lev[last], &T});
}

}  // namespace ua_calc_detail

#endif
