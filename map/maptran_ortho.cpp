// Orthographic projection: the earth seen from infinitely far above the
// tangent point; the far side is not shown.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

#include "foundation.h"

namespace {

struct K {
    double plon, Cx, Sx;
};

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    if (st.dom.plat == ZOR_MISS) st.dom.plat = 0;
    k.plon = st.dom.plon;
    k.Cx = cos(st.dom.plat * MAP_D2R);
    k.Sx = sin(st.dom.plat * MAP_D2R);
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    double phi = lat * MAP_D2R, dl = (lon - k.plon) * MAP_D2R;
    if (sin(phi) * k.Sx + cos(dl) * cos(phi) * k.Cx < 0) return 0;
    *x = MAP_EARTH_R * cos(phi) * sin(dl);
    *y = MAP_EARTH_R * (sin(phi) * k.Cx - cos(dl) * cos(phi) * k.Sx);
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    // Points on the rim, a little outside by rounding, still count.
    double rho = sqrt(x * x + y * y);
    if (rho > MAP_EARTH_R + 1e-4) return 0;
    double q = rho < MAP_EARTH_R ? sqrt(MAP_EARTH_R * MAP_EARTH_R - rho * rho) : 0;
    *lat = MAP_R2D * asin(std::clamp((k.Cx * y + k.Sx * q) / MAP_EARTH_R, -1.0, 1.0));
    *lon = k.plon + MAP_R2D * atan2(x, k.Cx * q - k.Sx * y);
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_ORTHO = {nullptr, setup,   forward, inverse, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};
