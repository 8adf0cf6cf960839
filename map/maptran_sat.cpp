// Satellite view: the earth as seen from a satellite above the equator at
// the central meridian, on a sphere or on the ellipsoid, as tangents of the
// scan angles or (second parameter 1) as the scan angles themselves, both
// times the satellite's distance.
#include "map/maptran_proj.h"

#include <cmath>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

struct K {
    bool ellipse;
    bool scan;      // outputs are scan angles rather than their tangents
    double plon;
    double H;       // satellite distance from the earth's centre
    double E;       // axis ratio squared (1 on the sphere)
    double T;       // H squared minus the equatorial radius squared
    double r_h;     // R / H
};

void take(MapState& st) {
    st.sat_r = st.dom.param[0] != ZOR_MISS ? st.dom.param[0] : MAP_SAT_RADIUS;
    st.sat_r2 = st.sat_r * st.sat_r;
    st.sat_r4 = st.sat_r2 * st.sat_r2;
    st.sat_t = st.sat_r2 - MAP_EARTH_A * MAP_EARTH_A;
}

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.ellipse = st.dom.ellipse == 1;
    k.scan = st.dom.param[1] == 1;
    k.plon = st.dom.plon;
    k.H = st.sat_r;
    k.E = k.ellipse ? st.axis_ratio2 : 1;
    k.T = k.ellipse ? st.sat_t : k.H * k.H - MAP_EARTH_R * MAP_EARTH_R;
    k.r_h = MAP_EARTH_R / k.H;
    double earth = k.ellipse ? MAP_EARTH_A : MAP_EARTH_R;
    if (!(k.H > earth) || !std::isfinite(k.H)) {
        MESS_print(M_WARN, "MAP_tran: A satellite radius of %g, not above the earth's %g, makes no map\n",
                   k.H, earth);
        return false;
    }
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    double phi = lat * MAP_D2R;
    if (k.ellipse) phi = atan(k.E * tan(phi));
    double c = cos(phi), dl = (lon - k.plon) * MAP_D2R;
    if (k.r_h > c * cos(dl)) return 0;
    double r = k.ellipse ? MAP_EARTH_B / sqrt(1 - (1 - k.E) * c * c) : MAP_EARTH_R;
    double f = k.H - r * c * cos(dl);
    double q = sqrt(r * r * sin(dl) * sin(dl) * c * c + f * f);
    double u = r * sin(dl) * c / f, v = r * sin(phi) / q;
    if (k.scan) {
        u = atan(u);
        v = atan(v);
    }
    *x = k.H * u;
    *y = k.H * v;
    return 1;
}

// The line of sight through the scan angles meets the earth (sphere or
// ellipsoid) at its nearer crossing.
int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    double a = k.scan ? x / k.H : atan(x / k.H), b = k.scan ? y / k.H : atan(y / k.H);
    double ca = cos(a), sa = sin(a), cb = cos(b), sb = sin(b);
    double p = k.H * ca * cb;
    double D = p * p - k.T * (cb * cb + sb * sb / k.E);
    if (D < 0) return 0;
    double sn = (p - sqrt(D)) / (sb * sb / k.E + cb * cb);
    double s1 = k.H - sn * ca * cb, s2 = sn * sa * cb;
    *lat = MAP_R2D * atan(sn * sb / (k.E * sqrt(s2 * s2 + s1 * s1)));
    *lon = k.plon + MAP_R2D * atan(s2 / s1);
    return 1;
}

// The map direction of a 1 km step along dir; -9999 off the earth.
double dir_adj(const MapState& st, double dir, double x, double y) {
    double lat, lon, x2, y2;
    if (inverse(st, x, y, &lat, &lon) != 1) return ZOR_MISS;
    double lon2 = lon + sin(dir * MAP_D2R) / (111.195 * cos(lat * MAP_D2R));
    double lat2 = lat + cos(dir * MAP_D2R) / 111.195;
    if (forward(st, lat2, lon2, &x2, &y2) != 1) return ZOR_MISS;
    return MAP_R2D * atan2(x2 - x, y2 - y);
}

}  // namespace

const MapProjOps MAP_OPS_SAT = {take,    setup,   forward, inverse, dir_adj,
                                nullptr, nullptr, nullptr, nullptr, nullptr};
