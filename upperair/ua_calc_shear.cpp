// Wind-shear diagnostics: storm-relative helicity, hodograph shear, the
// bulk Richardson number and the energy-helicity index. They step upward
// in height above the bottom of the layer and work in m/s.
#include <cmath>
#include <initializer_list>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "foundation/mess.h"
#include "upperair/ua_calc.h"
#include "upperair/ua_calc_internal.h"
#include "upperair/ua_merge.h"

using ua_calc_detail::known;

namespace {

constexpr float kKnotToMs = 0.5144f;
constexpr double kDegToRad = 0.017453292519943334;

float to_ms(float knots) { return known(knots) ? knots * kKnotToMs : ZOR_MISS_F; }

// Wind of a level as m/s components; -9999 without a direction or speed.
void level_vector(const UPA_level& l, float* u, float* v) { wind2vect(l.dir, to_ms(l.spd), u, v); }

// A difference of directions brought into -180 to 180.
float wrap(float d) {
    if (d < -180) return d + 360;
    if (d > 180) return d - 360;
    return d;
}

// The highest height of a sounding's levels, at most the highest an
// atmosphere holds; -9999 when no level has one.
double sounding_top(const UPA_level* lev, int num) {
    double top = ZOR_MISS_F;
    for (int i = 0; i < num; i++)
        if (known(lev[i].h) && lev[i].h >= UPA_MIN_HEIGHT && lev[i].h > top) top = lev[i].h;
    return top > UPA_MAX_HEIGHT ? UPA_MAX_HEIGHT : top;
}

// Top height of the stepped layer: 10 m above T, else for heights the
// layer's depth above B (the result then 0). False when there is none.
// Steps above the sounding's top find no wind: the layer ends 10 m above
// it, so that a top far above the sounding (or a wild height in it) does
// not step on without end.
bool top_height(const UPA_level* lev, int num, const UPA_level& B, const UPA_level& T, int coord, float bottom,
                float top, double* H, int* result) {
    if (known(T.h)) {
        *H = static_cast<double>(T.h) + 10;
    } else if (coord == 103 && known(top) && known(bottom)) {
        *H = static_cast<double>(B.h) + top - bottom;
        *result = 0;
    } else {
        return false;
    }
    const double limit = sounding_top(lev, num) + 10;
    if (!(*H <= limit)) *H = limit;
    return true;
}

// A bottom height the steps can start from.
bool bottom_ok(const UPA_level& B) { return known(B.h) && B.h >= UPA_MIN_HEIGHT && B.h <= UPA_MAX_HEIGHT; }

}  // namespace

int helicity(UPA_level* lev, int num, int coord, float bottom, float top, const WIND* storm, HELICITY_params* windp) {
    HELICITY_params r = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
    auto done = [&](int status) {
        if (windp != nullptr) *windp = r;
        return status;
    };
    if (lev == nullptr || num <= 1 || lev[0].h > 5000) return done(0);
    // Without a storm motion nothing is storm-relative.
    if (storm == nullptr || !known(storm->dir) || !known(storm->spd)) return done(0);

    float us, vs;
    wind2vect(storm->dir, to_ms(storm->spd), &us, &vs);
    MESS_print(M_DEBUG_C, "%f,%f\n", us, vs);
    const double dh = 100;
    double tshear = 0, tvort = 0, z = 0;
    int result = 1;

    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    int lt = UPA_interp(lev, num, coord, top, &T);
    float ua, va, dira, spda;
    level_vector(B, &ua, &va);
    if (known(ua)) {
        ua -= us;
        va -= vs;
    }
    vect2wind(ua, va, &dira, &spda);

    // A top above the sounding's winds: the last level's height instead.
    if (!known(T.dir) && lt == num) {
        result = 0;
        UPA_interp(lev, num, 103, lev[num - 1].h, &T);
    }
    float ub, vb, dirb, spdb;
    level_vector(T, &ub, &vb);
    if (known(ub)) {
        ub -= us;
        vb -= vs;
    }
    vect2wind(ub, vb, &dirb, &spdb);
    if (known(dirb) && known(dira)) r.dir_shr = wrap(dirb - dira);

    if (!bottom_ok(B)) return done(-1);
    double H;
    if (!top_height(lev, num, B, T, coord, bottom, top, &H, &result)) return done(-1);

    double pos = 0, neg = 0;
    int n = 0;
    for (int k = 1;; k++) {
        double h = B.h + k * dh;
        if (h > H) break;
        UPA_level S;
        UPA_interp(lev, num, 103, static_cast<float>(h), &S);
        float u, v;
        level_vector(S, &u, &v);
        if (known(ua) && known(u)) {
            u -= us;
            v -= vs;
            double hel = static_cast<double>(va) * u - static_cast<double>(v) * ua;
            if (hel > 0)
                pos += hel;
            else
                neg += hel;
            float dir, spd;
            vect2wind(u, v, &dir, &spd);
            double shear = wrap(dir - dira);
            double dshear = (static_cast<double>(spd) + spda) * (shear * kDegToRad / dh) / 2;
            double sshear = (static_cast<double>(spd) - spda) / dh;
            tshear += dshear;
            tvort += std::sqrt(sshear * sshear + dshear * dshear);
            z += dh;
            ua = u;
            va = v;
            dira = dir;
            spda = spd;
        }
        MESS_print(M_DEBUG_C, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f %5.1f\n", h, S.dir, S.spd, ua, va, u, v,
                   pos, neg);
        n++;
    }
    r.pos_hel = static_cast<float>(pos);
    r.neg_hel = static_cast<float>(neg);
    r.tot_hel = static_cast<float>(pos + neg);
    r.ave_hel = r.rel_hel = r.hor_vort = r.stm_vort = 0;
    if (z != 0) r.ave_hel = static_cast<float>((pos + neg) / z);
    if (n != 0) {
        r.hor_vort = static_cast<float>(tvort / n);
        r.stm_vort = static_cast<float>(tshear / n);
    }
    if (r.hor_vort != 0) r.rel_hel = static_cast<float>(tshear / tvort);
    return done(result);
}

int shear_layer(UPA_level* lev, int num, int coord, float bottom, float top, const WIND* storm, SHEAR_params* windp) {
    SHEAR_params r = {ZOR_MISS_F, ZOR_MISS_F};
    auto done = [&](int status) {
        if (windp != nullptr) *windp = r;
        return status;
    };
    if (lev == nullptr || num <= 0 || lev[0].h > 5000) return done(0);
    // The storm motion is only shown: changes of the wind do not depend on it.
    float us = 0, vs = 0;
    if (storm != nullptr) wind2vect(storm->dir, to_ms(storm->spd), &us, &vs);
    MESS_print(M_DEBUG_C, "%f,%f\n", us, vs);
    const double dh = 500;
    double px = 0, py = 0, qx = 0, qy = 0, z = 0;
    int result = 1;

    UPA_level B, T;
    UPA_interp(lev, num, coord, bottom, &B);
    UPA_interp(lev, num, coord, top, &T);
    float ua, va;
    level_vector(B, &ua, &va);
    if (!bottom_ok(B)) return done(-1);
    double H;
    if (!top_height(lev, num, B, T, coord, bottom, top, &H, &result)) return done(-1);

    UPA_level prev = B, S = B;
    for (int k = 1;; k++) {
        double h = B.h + k * dh;
        if (h > H) break;
        UPA_interp(lev, num, 103, static_cast<float>(h), &S);
        float u, v;
        level_vector(S, &u, &v);
        if (known(ua) && known(u)) {
            float d = S.dir - prev.dir;
            bool veering = (d > 0 && d < 180) || d < -180;
            (veering ? px : qx) += static_cast<double>(u) - ua;
            (veering ? py : qy) += static_cast<double>(v) - va;
            z += dh;
        }
        MESS_print(M_DEBUG_C, "%5.1f %5.1f-%5.1f  %5.1f,%5.1f %5.1f,%5.1f = %5.1f,%5.1f %5.1f,%5.1f\n", h, S.dir, S.spd,
                   ua, va, u, v, px, py, qx, qy);
        ua = u;
        va = v;
        prev = S;
    }
    if (z == 0) return done(result);
    r.pos_shr = static_cast<float>(std::hypot(px, py) / z);
    r.neg_shr = static_cast<float>(std::hypot(qx, qy) / z);
    MESS_print(M_DEBUG_C, "%5.1f %5.1f-%5.1f\n", r.pos_shr, r.neg_shr, S.h - B.h);
    return done(result);
}

int bulk_richardson(UPA_level* lev, int num, int coord, float bottom, float cape, float* brn, float* shear) {
    if (brn != nullptr) *brn = ZOR_MISS_F;
    if (shear != nullptr) *shear = ZOR_MISS_F;
    if (lev == nullptr || num <= 0) return -1;
    UPA_level B;
    UPA_interp(lev, num, coord, bottom, &B);
    if (!known(B.h)) return -1;
    WIND low, deep;
    int r1 = layer_wind_mean(lev, num, 103, B.h, B.h + 500, &low);
    int r2 = layer_wind_mean(lev, num, 103, B.h, B.h + 6000, &deep);
    if (r1 != 1 && r2 != 1) return -1;
    // Both mean winds are needed for a shear.
    for (float x : {low.dir, low.spd, deep.dir, deep.spd})
        if (!known(x)) return -1;
    float u1, v1, u2, v2;
    wind2vect(low.dir, to_ms(low.spd), &u1, &v1);
    wind2vect(deep.dir, to_ms(deep.spd), &u2, &v2);
    double du = static_cast<double>(u2) - u1, dv = static_cast<double>(v2) - v1;
    double shr = du * du + dv * dv;
    if (shear != nullptr) *shear = static_cast<float>(std::sqrt(shr));
    if (brn != nullptr && known(cape) && cape >= 0 && shr != 0) *brn = static_cast<float>(cape / (0.5 * shr));
    return 0;
}

float energy_helicity(UPA_level* lev, int num, int coord, float bottom, const WIND* storm, float cape) {
    if (lev == nullptr || num <= 0 || !known(bottom)) return ZOR_MISS_F;
    UPA_level B;
    UPA_interp(lev, num, coord, bottom, &B);
    if (!known(B.h)) return ZOR_MISS_F;
    HELICITY_params hp;
    helicity(lev, num, 103, B.h, B.h + 2000, storm, &hp);
    if (!known(hp.pos_hel) || !known(cape)) return ZOR_MISS_F;
    return hp.pos_hel * cape / 160000;
}
