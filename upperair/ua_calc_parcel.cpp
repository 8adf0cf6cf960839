// Parcel computations: the mixed-layer parcel, the convective condensation
// level, the buoyant energy of a step, the parcel ascent with its levels
// and energies, the cap and the lifted index.
#include <cmath>
#include <initializer_list>

#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_calc_internal.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

using ua_calc_detail::celsius;
using ua_calc_detail::condensation;
using ua_calc_detail::kelvin;
using ua_calc_detail::known;
using ua_calc_detail::layer_walk;
using ua_calc_detail::log_weight;
using ua_calc_detail::trace_step;
using ua_calc_detail::WalkStep;
using ua_calc_detail::weight_ok;

namespace ua_calc_detail {

void condensation(float tpar, float tdpar, float p, float* plcl, float* tlcl) {
    if (known(tpar) && known(tdpar) && tdpar > tpar) tdpar = tpar;
    *plcl = lcl_pres(tpar, tdpar, p);
    if (known(*plcl) && *plcl > p) *plcl = p;
    *tlcl = lcl_temp(tpar, p, *plcl);
    if (!known(*plcl) || !known(*tlcl)) *plcl = *tlcl = ZOR_MISS_F;
}

}  // namespace ua_calc_detail

namespace {

// Temperature and dew point (K) of a parcel starting at B: the mixed layer
// `thick` deep when thick > 0, else B's own.
void start_parcel(UPA_level* lev, int num, int coord, float bottom, float thick, const UPA_level& B, float* tpar,
                  float* tdpar) {
    if (thick > 0) {
        float w, theta;
        layer_parcel_mean(lev, num, coord, bottom, UPA_thick_top(coord, bottom, thick), &w, &theta);
        *tpar = known(theta) && known(B.p) && B.p > 0 ? temp_on_dryad(theta, B.p) : ZOR_MISS_F;
        *tdpar = known(w) && w > 0 ? temp_on_mixrat(w, B.p) : ZOR_MISS_F;
        if (*tdpar == 0) *tdpar = ZOR_MISS_F;
    } else {
        *tpar = kelvin(B.t);
        *tdpar = kelvin(B.td);
    }
}

// Temperature (degrees Celsius) on the dry adiabat theta at p.
float dry_temp(float theta, float p) {
    if (!known(theta) || theta <= 0 || !known(p) || p <= 0) return ZOR_MISS_F;
    return celsius(temp_on_dryad(theta, p));
}

// Temperature (degrees Celsius) on the saturated adiabat thetae at p.
float moist_temp(float thetae, float p) {
    if (!known(thetae) || thetae <= 0 || !known(p) || p <= 0) return ZOR_MISS_F;
    return celsius(temp_on_satad(thetae, p));
}

struct Ascent {
    PARCEL_params* pp;
    float N = 0;     // negative area above the LFC
    int state = 0;   // 0 below the LFC, 1 above it, 2 above the EL
    bool positive = false;
    bool energy = false;  // some step had an energy (the sounding has heights)

    // Raises the cap by the environment's excess over the parcel below 500 mb.
    void cap_test(const UPA_level& env, const UPA_level& par) const {
        if (known(env.p) && env.p > 500 && known(env.t) && known(par.t) && env.t - par.t > pp->cap)
            pp->cap = env.t - par.t;
    }
};

}  // namespace

int layer_parcel_mean(UPA_level* lev, int num, int coord, float bottom, float top, float* Wbar, float* Obar) {
    float w = ZOR_MISS_F, o = ZOR_MISS_F;
    int status = 0;
    if (lev == nullptr || num <= 0) {
        status = -1;
    } else if (num == 1) {
        w = mix_ratio(kelvin(lev[0].td), lev[0].p);
        o = pot_temp(kelvin(lev[0].t), lev[0].p);
    } else {
        UPA_level B, T;
        int lb = UPA_interp(lev, num, coord, bottom, &B);
        int lt = UPA_interp(lev, num, coord == 1 ? 100 : coord, top, &T);
        MESS_print(M_DEBUG_C, "%2d-%2d  %5.1f %5.1f  %5.1f %5.1f\n", lb, lt, B.t, B.td, T.t, T.td);
        // A mean over the part of the layer that has values: where every
        // step has them that is the whole layer; where the bottom or the top
        // lacks them (a surface without a temperature, say), the steps
        // without values are left out of the divisor as well, since counting
        // them would drag the mean towards zero. A layer without depth has
        // no mean.
        if (!weight_ok(B.p, T.p) || B.p == T.p) {
            status = -1;
        } else {
            auto walk = [&](float UPA_level::*field, auto value) {
                double S = 0, D = 0;
                bool any = false, all = true;
                float fa = value(B);
                layer_walk(lev, num, B, lb, T, lt, field, false, [&](const WalkStep& s) {
                    float fb = value(*s.to);
                    trace_step(s, field, fa, fb);
                    if (known(fa) && known(fb) && weight_ok(s.from->p, s.to->p)) {
                        double w = log_weight(s.from->p, s.to->p);
                        S += (static_cast<double>(fa) + fb) * w;
                        D += w;
                        any = true;
                    } else {
                        all = false;
                    }
                    fa = fb;
                });
                if (!any) return ZOR_MISS_F;
                if (all) D = log_weight(B.p, T.p);
                return D != 0 ? static_cast<float>(S / (2 * D)) : ZOR_MISS_F;
            };
            o = walk(&UPA_level::t, [](const UPA_level& l) { return pot_temp(kelvin(l.t), l.p); });
            w = walk(&UPA_level::td, [](const UPA_level& l) { return mix_ratio(kelvin(l.td), l.p); });
            MESS_print(M_DEBUG_C, "%f %f\n", w, o);
        }
    }
    if (Wbar != nullptr) *Wbar = w;
    if (Obar != nullptr) *Obar = o;
    return status;
}

float pr_ccl(UPA_level* lev, int num, int coord, float bottom, float thick, float* Wbar) {
    float wdummy;
    if (Wbar == nullptr) Wbar = &wdummy;
    *Wbar = ZOR_MISS_F;
    if (lev == nullptr || num <= 0) return ZOR_MISS_F;
    UPA_level B;
    int lb = UPA_interp(lev, num, coord, bottom, &B);
    if (B.p < 500) return ZOR_MISS_F;
    if (num == 1) {
        *Wbar = mix_ratio(kelvin(B.td), B.p);
        return 0;
    }
    if (thick > 0) {
        float theta;
        layer_parcel_mean(lev, num, coord, bottom, UPA_thick_top(coord, bottom, thick), Wbar, &theta);
    } else {
        *Wbar = mix_ratio(kelvin(B.td), B.p);
    }
    // Without a mixing ratio there is no line to follow.
    if (!known(*Wbar) || *Wbar <= 0) return ZOR_MISS_F;

    int i = lb, j = -1;
    for (; i < num; i++) {
        if (!known(lev[i].t) || !known(lev[i].p)) continue;
        float tw = temp_on_mixrat(*Wbar, lev[i].p);
        if (tw > lev[i].t + 273.15f) break;
        j = i;
    }
    if (i >= num) return -1;
    if (i == lb) return lev[lb].p;
    // The lower bracket is the last level with a temperature below the
    // crossing, else the bottom itself.
    float pj, tj;
    if (j >= 0) {
        pj = lev[j].p;
        tj = lev[j].t;
    } else if (known(B.t)) {
        pj = B.p;
        tj = B.t;
    } else {
        return lev[i].p;
    }
    float pi = lev[i].p, ti = lev[i].t;
    float pc = (pj + pi) / 2, d = (pj - pi) / 2;
    for (int it = 0; it < 12; it++) {
        float tw = temp_on_mixrat(*Wbar, pc);
        float te = interp_temp(ti, tj, pi, pj, pc);
        if (known(te)) te += 273.15f;
        float diff = tw - te;
        if (diff * diff < 2e-5f) break;
        if (diff > 0)
            pc += d;
        else
            pc -= d;
        d /= 2;
    }
    return pc;
}

float energy_calc(const UPA_level* par1, const UPA_level* par2, const UPA_level* env1, const UPA_level* env2) {
    if (par1 == nullptr || par2 == nullptr || env1 == nullptr || env2 == nullptr) return ZOR_MISS_F;
    // A missing height or temperature makes no energy.
    for (float x : {env1->h, env2->h, env1->t, env2->t, par1->t, par2->t})
        if (!known(x)) return ZOR_MISS_F;
    double te = (static_cast<double>(env1->t) + env2->t) / 2;
    double tp = (static_cast<double>(par1->t) + par2->t) / 2;
    if (te + 273.15 <= 0) return ZOR_MISS_F;
    return static_cast<float>((static_cast<double>(env2->h) - env1->h) * (tp - te) * 9.8 / (te + 273.15));
}

int parcel_calc(UPA_level* lev, int num, UPA_level* blev, int coord, float bottom, float thick,
                PARCEL_params* params) {
    PARCEL_params dummy;
    PARCEL_params& pp = params != nullptr ? *params : dummy;
    pp.Satad = pp.tlcl = ZOR_MISS_F;
    pp.plcl = pp.el = pp.mpl = pp.Bel = pp.Bmpl = ZOR_MISS_F;
    pp.lfc = -1;
    pp.Bplus = pp.Bminus = pp.wmax = pp.cap = 0;
    auto not_lifted = [&pp]() {
        pp.Bplus = pp.Bminus = pp.wmax = pp.cap = pp.lfc = ZOR_MISS_F;
        return 0;
    };
    if (lev == nullptr || num <= 0 || !known(bottom)) return not_lifted();

    UPA_level P1, E1;
    int l1;
    if (blev != nullptr && known(blev->p)) {
        l1 = UPA_interp(lev, num, 100, blev->p, &E1);
        P1 = *blev;
    } else {
        l1 = UPA_interp(lev, num, coord, bottom, &P1);
        E1 = P1;
        if (thick > 0) {
            float tpar, tdpar;
            start_parcel(lev, num, coord, bottom, thick, P1, &tpar, &tdpar);
            P1.t = celsius(tpar);
            P1.td = celsius(tdpar);
        }
        if (blev != nullptr) *blev = P1;
    }
    MESS_print(M_DEBUG_C, "P:%6.1f H:%7.0f T:%7.1f Td:%7.1f Dir:%6.0f Spd:%6.0f\n", P1.p, P1.h, P1.t, P1.td, P1.dir,
               P1.spd);

    condensation(kelvin(P1.t), kelvin(P1.td), P1.p, &pp.plcl, &pp.tlcl);
    // A parcel without a temperature, dew point or pressure has no
    // condensation level and cannot be lifted.
    if (!known(pp.plcl)) return not_lifted();
    float theta_d = pot_temp(pp.tlcl, pp.plcl);
    UPA_level L;
    int l2 = UPA_interp(lev, num, 100, pp.plcl, &L);

    Ascent a{&pp};
    if (known(E1.t) && known(P1.t) && E1.t - P1.t > pp.cap) pp.cap = E1.t - P1.t;

    // Dry ascent through the sounding's levels below the condensation level.
    UPA_level P2 = P1, E2 = E1;
    const UPA_level start = E1;
    layer_walk(lev, num, start, l1, L, l2, &UPA_level::t, true, [&](const WalkStep& s) {
        float p = s.to->p;
        UPA_interp(lev, num, 100, p, &E2);
        P2 = E2;
        P2.t = dry_temp(theta_d, p);
        a.cap_test(E2, P2);
        // Below the condensation level the parcel is below any level of
        // free convection: a negative step is inhibition, and a positive one
        // (a superadiabatic layer at the ground) is no convective energy.
        float E = energy_calc(&P1, &P2, &E1, &E2);
        if (known(E)) {
            a.energy = true;
            if (E < 0) pp.Bminus -= E;
        }
        if (MESS_check(M_DEBUG_C)) {
            if (s.kind == WalkStep::kFirst)
                MESS_print(M_DEBUG_C, "LB,%2d  ", s.i);
            else if (s.kind == WalkStep::kBetween)
                MESS_print(M_DEBUG_C, "%2d,%2d  ", s.j, s.i);
            else
                MESS_print(M_DEBUG_C, "%2d,LT  ", s.j);
            MESS_print(M_DEBUG_C, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", E1.t, E2.t, E1.p, E2.p, P1.t, P2.t, E);
        }
        P1 = P2;
        E1 = E2;
    });

    pp.Satad = thetae_on_satad(pp.tlcl, pp.plcl);

    // Moist ascent in 10 mb steps up to the top of the sounding.
    float ptop = lev[num - 1].p;
    if (!known(ptop) || ptop < 0) ptop = 0;
    for (float p = pp.plcl - 10; p > ptop; p -= 10) {
        P1 = P2;
        E1 = E2;
        UPA_interp(lev, num, 100, p, &E2);
        if (!known(E2.t)) break;
        P2 = E2;
        P2.t = moist_temp(pp.Satad, p);
        a.cap_test(E2, P2);
        float E = energy_calc(&P1, &P2, &E1, &E2);
        MESS_print(M_DEBUG_C, "%5.1f,%5.1f %5.1f,%5.1f %5.1f,%5.1f = %5.1f\n", E1.t, E2.t, E1.p, E2.p, P1.t, P2.t, E);
        // A step with a missing value contributes nothing.
        if (!known(E)) continue;
        a.energy = true;
        float pm = (P2.p + P1.p) / 2;
        if (E >= 0 && a.state == 0) {
            pp.lfc = pm;
            a.state = 1;
        }
        if (E < 0 && a.state == 0) pp.Bminus -= E;
        if (E > 0) {
            pp.Bplus += E;
            a.positive = true;
        }
        if (E < 0 && a.state > 0) {
            a.N -= E;
            if (a.positive && a.state == 1) {
                pp.el = pm;
                pp.Bel = pp.Bplus - a.N;
                a.state = 2;
            }
            a.positive = false;
        }
        if (a.N >= pp.Bplus && a.state == 2 && !known(pp.mpl)) {
            pp.mpl = pm;
            pp.Bmpl = pp.Bplus - a.N;
        }
        MESS_print(M_DEBUG_C, "   %5.1f-%5.1f-%5.1f %5.1f,%5.1f,%5.1f %5.1f-%5.1f\n", pp.Bplus, pp.Bminus, a.N, pp.lfc,
                   pp.el, pp.mpl, pp.Bel, pp.Bmpl);
    }
    // Inhibition is the negative area below free convection: without a
    // level of free convection there is nothing it inhibits, and the
    // negative area of the whole ascent would only measure the sounding's
    // depth.
    if (pp.lfc == -1) pp.Bminus = 0;
    if (pp.Bplus > 0) pp.wmax = std::sqrt(2 * pp.Bplus);
    // Without a single step of known energy (a sounding without heights)
    // neither the areas nor the level of free convection can be told.
    if (!a.energy) pp.Bplus = pp.Bminus = pp.wmax = pp.lfc = ZOR_MISS_F;
    return 1;
}

float cap_strength(UPA_level* lev, int num, int coord, float bottom, float thick) {
    if (lev == nullptr || num <= 0 || !known(bottom)) return ZOR_MISS_F;
    UPA_level B;
    UPA_interp(lev, num, coord, bottom, &B);
    float tpar, tdpar;
    start_parcel(lev, num, coord, bottom, thick, B, &tpar, &tdpar);
    float plcl, tlcl;
    condensation(tpar, tdpar, B.p, &plcl, &tlcl);
    if (!known(plcl) || !known(tlcl)) return ZOR_MISS_F;
    bool dry = plcl < 500;
    float theta = dry ? pot_temp(tpar, B.p) : thetae_on_satad(tlcl, plcl);

    UPA_level L;
    int ll = UPA_interp(lev, num, 100, plcl, &L);
    float cap = known(L.t) ? L.t - celsius(tlcl) : ZOR_MISS_F;
    for (int i = ll; i < num && known(lev[i].p) && lev[i].p > 500; i++) {
        if (!known(lev[i].t)) continue;
        float tp = dry ? dry_temp(theta, lev[i].p) : moist_temp(theta, lev[i].p);
        if (!known(tp)) continue;
        if (!known(cap) || lev[i].t - tp > cap) cap = lev[i].t - tp;
    }
    return cap;
}

float lifted_index(UPA_level* lev, int num, int coord, float bottom, float thick, float top) {
    if (lev == nullptr || num <= 0 || lev[0].p < 500) return ZOR_MISS_F;
    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    if (!known(B.t) || !known(T.t) || !known(T.p)) return ZOR_MISS_F;
    float tpar, tdpar;
    start_parcel(lev, num, coord, bottom, thick, B, &tpar, &tdpar);
    float plcl, tlcl;
    condensation(tpar, tdpar, B.p, &plcl, &tlcl);
    // Without a condensation level the parcel's path is unknown.
    if (!known(plcl) || !known(tlcl)) return ZOR_MISS_F;
    float tp;
    if (T.p > plcl)
        tp = dry_temp(pot_temp(tpar, B.p), T.p);
    else
        tp = moist_temp(thetae_on_satad(tlcl, plcl), T.p);
    if (!known(tp)) return ZOR_MISS_F;
    return T.t - tp;
}
