// Polar stereographic projection, true at one latitude; the pole's
// hemisphere follows the sign of the domain's pole latitude.
#include "map/maptran_proj.h"

#include <cmath>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

struct K {
    double s;     // -1 north-polar map, +1 south-polar
    double F;     // radius factor
    double plon;
};

bool north(const MapState& st) { return MAP_const<K>(st).s < 0; }

void take(MapState& st) {
    st.true_lat1 = st.dom.plat < 0 ? -60 : 60;
    if (st.dom.param[0] != ZOR_MISS) st.true_lat1 = st.dom.param[0];
}

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.s = st.dom.plat >= 0 ? -1 : 1;
    k.F = (1 - k.s * sin(st.true_lat1 * MAP_D2R)) * MAP_EARTH_R;
    k.plon = st.dom.plon;
    if (!(k.F > 1e-10) || !std::isfinite(k.F)) {
        MESS_print(M_WARN, "MAP_tran: A polar stereographic true latitude of %g makes no map\n",
                   st.true_lat1);
        return false;
    }
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    if (k.s * lat > 75) lat = 75 * k.s;
    double rho = k.F * tan((90 + k.s * lat) * MAP_D2R / 2);
    double th = (lon - k.plon) * MAP_D2R;
    *x = rho * sin(th);
    *y = k.s * rho * cos(th);
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    double r = sqrt(x * x + y * y);
    double a = (x == 0 && y == 0) ? 0 : MAP_R2D * atan2(x, k.s * y);
    *lat = k.s * (2 * MAP_R2D * atan(r / k.F) - 90);
    *lon = k.plon + a;
    return 1;
}

// Angle from true north to the map's up direction at (x, y).
double convergence(const MapState& st, double x, double y) {
    const K& k = MAP_const<K>(st);
    if (x == 0 && y == 0) return north(st) ? k.plon : -k.plon;
    return north(st) ? MAP_R2D * atan2(x, -y) : -MAP_R2D * atan2(x, y);
}

double dir_adj(const MapState& st, double dir, double x, double y) { return dir - convergence(st, x, y); }
double undir_adj(const MapState& st, double dir, double x, double y) { return dir + convergence(st, x, y); }
double uvdir(const MapState& st, double x, double y) { return -convergence(st, x, y); }

double seg_dir(const MapState& st, double c, double x1, double y1) {
    return north(st) ? c + MAP_R2D * atan2(x1, -y1) : c - MAP_R2D * atan2(x1, y1);
}

// The scale of a map true at 60 degrees, mirrored on a south-polar map.
double factor(const MapState& st, double lat) {
    double sl = sin(lat * MAP_D2R);
    return 1.866 / (north(st) ? 1 + sl : 1 - sl);
}

}  // namespace

const MapProjOps MAP_OPS_STERE = {take,      setup,  forward, inverse, dir_adj, undir_adj,
                                  seg_dir,   uvdir,  factor,  nullptr};
