// Diagram and pixel coordinates: the first value of a pair (x value,
// temperature or direction) takes the place of the latitude, the second
// (y value, pressure or speed) that of the longitude.
#include "map/maptran_proj.h"

#include <cmath>

#include "foundation.h"
#include "foundation/calc.h"
#include "graphics/gks_tran.h"

namespace {

// The diagram factors of codes 20, 24 and 25 exist once the limits are
// made from a non-zero extent.
bool have_factors(const MapState& st) { return st.fx != ZOR_MISS && st.fy != ZOR_MISS && st.fx != 0 && st.fy != 0; }

// Pixel positions: rows count downwards.
int pixel_fwd(const MapState&, double a, double b, double* x, double* y) {
    *x = a;
    *y = -b;
    return 1;
}

int pixel_inv(const MapState&, double x, double y, double* a, double* b) {
    *a = x;
    *b = -y;
    return 1;
}

int xy_fwd(const MapState& st, double a, double b, double* x, double* y) {
    if (!have_factors(st)) return 0;
    const MAP_limits& l = st.lim;
    *x = l.x_min + (a - l.x_min) * st.fx;
    *y = l.y_min + (b - l.y_min) * st.fy;
    return 1;
}

int xy_inv(const MapState& st, double x, double y, double* a, double* b) {
    if (!have_factors(st)) return 0;
    const MAP_limits& l = st.lim;
    *a = l.x_min + (x - l.x_min) / st.fx;
    *b = l.y_min + (y - l.y_min) / st.fy;
    return 1;
}

int rev_fwd(const MapState& st, double a, double b, double* x, double* y) {
    if (!have_factors(st)) return 0;
    const MAP_limits& l = st.lim;
    *x = l.x_min + (a - l.x_min) * st.fx;
    *y = l.y_min + (l.y_min - b) * st.fy;
    return 1;
}

int rev_inv(const MapState& st, double x, double y, double* a, double* b) {
    if (!have_factors(st)) return 0;
    const MAP_limits& l = st.lim;
    *a = l.x_min + (x - l.x_min) / st.fx;
    *b = l.y_min + (l.y_min - y) / st.fy;
    return 1;
}

// x against the logarithm of pressure (also the emagram): a pressure that
// is not positive has no place.
int logp_fwd(const MapState&, double a, double b, double* x, double* y) {
    if (!(b > 0)) return 0;
    *x = a;
    *y = -std::log(b);
    return 1;
}

int logp_inv(const MapState&, double x, double y, double* a, double* b) {
    *a = x;
    *b = std::exp(-y);
    return 1;
}

// Polar diagram: a direction in degrees clockwise from up and a radius.
int polar_fwd(const MapState&, double a, double b, double* x, double* y) {
    *x = b * std::sin(a * MAP_D2R);
    *y = b * std::cos(a * MAP_D2R);
    return 1;
}

int polar_inv(const MapState&, double x, double y, double* a, double* b) {
    double dir = (x == 0 && y == 0) ? 0 : MAP_R2D * std::atan2(x, y);
    if (dir < 0) dir += 360;
    *a = dir;
    *b = std::sqrt(x * x + y * y);
    return 1;
}

// Stuve: y is minus the pressure to the power R/cp.
constexpr double STUVE_EXP = 0.285714;

int stuve_fwd(const MapState&, double a, double b, double* x, double* y) {
    if (!(b > 0)) return 0;
    *x = a;
    *y = -std::pow(b, STUVE_EXP);
    return 1;
}

int stuve_inv(const MapState&, double x, double y, double* a, double* b) {
    if (!(y < 0)) return 0;
    *a = x;
    *b = std::pow(-y, 1 / STUVE_EXP);
    return 1;
}

// The view rectangle the skew-T and the tephigram scale by: the one set by
// MAP_set_view, else the viewport of transformation 2, else the unit
// square; false when it has no area.
bool view(const MapState& st, MAP_limits* v) {
    *v = st.view;
    if (v->x_min == ZOR_MISS || v->x_max == ZOR_MISS || v->y_min == ZOR_MISS || v->y_max == ZOR_MISS) {
        Gtran tr;
        Gint err = 0;
        if (ginq_norm_tran(2, &err, &tr) == 0 && tr.vp.x_max > tr.vp.x_min && tr.vp.y_max > tr.vp.y_min)
            *v = {tr.vp.x_min, tr.vp.x_max, tr.vp.y_min, tr.vp.y_max};
        else
            *v = {0, 1, 0, 1};
    }
    return v->x_max > v->x_min && v->y_max > v->y_min;
}

// Skew factor of the skew-T: 0 while its limits are made (plain axis
// values), else from the limits and the view; false without one.
bool skew_factor(const MapState& st, double* f) {
    if (st.fx == 0) {
        *f = 0;
        return true;
    }
    const MAP_limits& l = st.lim;
    MAP_limits v;
    if (l.x_min == ZOR_MISS || l.y_max == l.y_min || !view(st, &v)) return false;
    *f = (double)(l.x_max - l.x_min) * ((v.y_max - v.y_min) / (v.x_max - v.x_min)) / (l.y_max - l.y_min);
    return std::isfinite(*f);
}

int skewt_fwd(const MapState& st, double a, double b, double* x, double* y) {
    double f;
    if (!(b > 0) || !skew_factor(st, &f)) return 0;
    *y = -std::log(b);
    *x = a + f * (*y - st.lim.y_min);
    return 1;
}

int skewt_inv(const MapState& st, double x, double y, double* a, double* b) {
    double f;
    if (!skew_factor(st, &f)) return 0;
    *a = x - f * (y - st.lim.y_min);
    *b = std::exp(-y);
    return 1;
}

// Potential temperature and back, with the same exponent both ways so that
// a pair converts back to itself.
constexpr double KAPPA = 0.286;

// ln of the potential temperature of a temperature in degrees C at b mb;
// false when the temperature or the pressure is not positive.
bool log_theta(double a, double b, double* c) {
    double t = a + 273.15;
    if (!(b > 0) || !(t > 0)) return false;
    *c = std::log(t) + KAPPA * std::log(1000.0 / b);
    return std::isfinite(*c);
}

// The pressure at which temperature a (degrees C) has potential
// temperature exp(c).
bool pressure_of(double a, double c, double* b) {
    double t = a + 273.15;
    if (!(t > 0)) return false;
    *b = 1000.0 * std::exp((std::log(t) - c) / KAPPA);
    return std::isfinite(*b);
}

// Tephigram: temperature against ln potential temperature, turned by 45
// degrees about the view's lower-left corner.
bool teph_factors(const MapState& st, double* fx, double* fy, MAP_limits* v) {
    const MAP_limits& l = st.lim;
    if (l.x_min == ZOR_MISS || l.x_max == l.x_min || l.y_max == l.y_min || !view(st, v)) return false;
    *fx = (v->x_max - v->x_min) / (double)(l.x_max - l.x_min);
    *fy = (v->y_max - v->y_min) / (double)(l.y_max - l.y_min);
    return true;
}

int teph_fwd(const MapState& st, double a, double b, double* x, double* y) {
    if (st.fx == 0) {
        // Plain axis values while the limits are made.
        if (!(b > 0)) return 0;
        *x = a;
        *y = std::log(b);
        return 1;
    }
    double fx, fy, c;
    MAP_limits v;
    if (!teph_factors(st, &fx, &fy, &v) || !log_theta(a, b, &c)) return 0;
    const MAP_limits& l = st.lim;
    double X = fx * (a - l.x_min) + v.x_min;
    double Y = fy * (c - l.y_min) + v.y_min;
    double m = 0.5 * (Y - v.y_min) + 0.5 * (v.x_min + X);
    double Y2 = Y - (m - v.x_min);
    *x = l.x_min + (m - v.x_min) / fx;
    *y = l.y_min + (Y2 - v.y_min) / fy;
    return 1;
}

int teph_inv(const MapState& st, double x, double y, double* a, double* b) {
    double fx, fy;
    MAP_limits v;
    if (!teph_factors(st, &fx, &fy, &v)) return 0;
    const MAP_limits& l = st.lim;
    double X = fx * (x - l.x_min) + v.x_min;
    double e = X - v.x_min + fy * (y - l.y_min) + v.y_min;
    *a = l.x_min + (2 * X - (e - v.y_min) - 2 * v.x_min) / fx;
    return pressure_of(*a, l.y_min + (e - v.y_min) / fy, b) ? 1 : 0;
}

// Reversed tephigram: temperature across, ln potential temperature up.
int rteph_fwd(const MapState&, double a, double b, double* x, double* y) {
    double c;
    if (!log_theta(a, b, &c)) return 0;
    *x = a;
    *y = c;
    return 1;
}

int rteph_inv(const MapState&, double x, double y, double* a, double* b) {
    *a = x;
    return pressure_of(x, y, b) ? 1 : 0;
}

using Conv = int (*)(const MapState&, double, double, double*, double*);

constexpr MapProjOps ops(Conv f, Conv i) {
    return {nullptr, nullptr, f, i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

}  // namespace

const MapProjOps MAP_OPS_PIXEL = ops(pixel_fwd, pixel_inv);
const MapProjOps MAP_OPS_XY = ops(xy_fwd, xy_inv);
const MapProjOps MAP_OPS_XREV = ops(rev_fwd, rev_inv);
const MapProjOps MAP_OPS_LOGP = ops(logp_fwd, logp_inv);
const MapProjOps MAP_OPS_POLARDIAG = ops(polar_fwd, polar_inv);
const MapProjOps MAP_OPS_STUVE = ops(stuve_fwd, stuve_inv);
const MapProjOps MAP_OPS_SKEWT = ops(skewt_fwd, skewt_inv);
const MapProjOps MAP_OPS_TEPH = ops(teph_fwd, teph_inv);
const MapProjOps MAP_OPS_RTEPH = ops(rteph_fwd, rteph_inv);
