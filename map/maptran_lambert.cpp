// Lambert conformal conic projection with one or two standard parallels,
// given as positive latitudes on either hemisphere; the cone's apex is the
// pole of the hemisphere of the domain's pole latitude.
#include "map/maptran_proj.h"

#include <cmath>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

struct K {
    double s;      // +1 northern cone, -1 southern
    double n;      // cone constant
    double M;      // radius factor
    double plat, plon;
    double factor; // map factor given as the domain's third parameter
};

// Standard parallels 30 and 60 unless the domain gives its own; one given
// alone makes a tangent cone.
void take(MapState& st) {
    st.true_lat1 = 30;
    st.true_lat2 = 60;
    if (st.dom.param[0] != ZOR_MISS) {
        st.true_lat1 = st.dom.param[0];
        st.true_lat2 = st.dom.param[1] != ZOR_MISS ? st.dom.param[1] : st.dom.param[0];
    }
}

void proj_coord(MapState& st, const float* value) {
    st.dom.param[0] = value[0];
    st.dom.param[1] = value[1];
    take(st);
}

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    const double p1 = fabs(st.true_lat1), p2 = fabs(st.true_lat2);
    k.s = st.dom.plat >= 0 ? 1 : -1;
    k.plat = st.dom.plat;
    k.plon = st.dom.plon;
    k.factor = st.dom.param[2];
    k.n = 0;
    k.M = 0;
    if (p1 < 90 && p2 < 90) {
        if (p1 != p2)
            k.n = (log(cos(p1 * MAP_D2R)) - log(cos(p2 * MAP_D2R))) /
                  (log(tan((45 - p1 / 2) * MAP_D2R)) - log(tan((45 - p2 / 2) * MAP_D2R)));
        else
            k.n = cos((90 - p1) * MAP_D2R);
        k.M = cos(p1 * MAP_D2R) / (pow(tan((45 - p1 / 2) * MAP_D2R), k.n) * k.n);
    }
    if (!(fabs(k.n) > 1e-10) || !std::isfinite(k.n) || !(k.M > 0) || !std::isfinite(k.M)) {
        MESS_print(M_WARN, "MAP_tran: Lambert conformal true latitudes %g and %g make no map\n",
                   st.true_lat1, st.true_lat2);
        return false;
    }
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    if (k.plat >= 0 && lat < -89) lat = -89;
    if (k.plat < 0 && lat > 89) lat = 89;
    double rho = k.M * MAP_EARTH_R * pow(tan((45 - k.s * lat / 2) * MAP_D2R), k.n);
    double dl = lon - k.plon;
    if (dl > 180)
        dl -= 360;
    else if (dl < -180)
        dl += 360;
    *x = rho * sin(k.n * dl * MAP_D2R);
    *y = -k.s * rho * cos(k.n * dl * MAP_D2R);
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    double r = sqrt(x * x + y * y);
    double a = (x == 0 && y == 0) ? 0 : MAP_R2D * atan2(x, -k.s * y);
    *lat = 90 * k.s - 2 * k.s * MAP_R2D * atan(pow(r / (k.M * MAP_EARTH_R), 1 / k.n));
    *lon = k.plon + a / k.n;
    return 1;
}

// Angle of true north on the map, clockwise from up: towards the apex on a
// northern cone, away from it on a southern one.
double north_on_map(const MapState& st, double x, double y) {
    const K& k = MAP_const<K>(st);
    return k.s > 0 ? -MAP_R2D * atan2(x, -y) : MAP_R2D * atan2(x, y);
}
double dir_adj(const MapState& st, double dir, double x, double y) { return dir + north_on_map(st, x, y); }
double undir_adj(const MapState& st, double dir, double x, double y) { return dir - north_on_map(st, x, y); }
double factor(const MapState& st, double) { return MAP_const<K>(st).factor; }

}  // namespace

const MapProjOps MAP_OPS_LAMBERT = {take,    setup,   forward, inverse, dir_adj,
                                    undir_adj, nullptr, nullptr, factor, proj_coord};
