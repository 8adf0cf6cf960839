// Orthographic projection: the earth seen from infinitely far above the
// tangent point; the far side is not shown.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

#include "foundation.h"

namespace {

double plon, Cx, Sx;

bool setup(MapState& st) {
    if (st.dom.plat == ZOR_MISS) st.dom.plat = 0;
    plon = st.dom.plon;
    Cx = cos(st.dom.plat * MAP_D2R);
    Sx = sin(st.dom.plat * MAP_D2R);
    return true;
}

int forward(double lat, double lon, double* x, double* y) {
    double phi = lat * MAP_D2R, dl = (lon - plon) * MAP_D2R;
    if (sin(phi) * Sx + cos(dl) * cos(phi) * Cx < 0) return 0;
    *x = MAP_EARTH_R * cos(phi) * sin(dl);
    *y = MAP_EARTH_R * (sin(phi) * Cx - cos(dl) * cos(phi) * Sx);
    return 1;
}

int inverse(double x, double y, double* lat, double* lon) {
    // Points on the rim, a little outside by rounding, still count.
    double rho = sqrt(x * x + y * y);
    if (rho > MAP_EARTH_R + 1e-4) return 0;
    double q = rho < MAP_EARTH_R ? sqrt(MAP_EARTH_R * MAP_EARTH_R - rho * rho) : 0;
    *lat = MAP_R2D * asin(std::clamp((Cx * y + Sx * q) / MAP_EARTH_R, -1.0, 1.0));
    *lon = plon + MAP_R2D * atan2(x, Cx * q - Sx * y);
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_ORTHO = {nullptr, setup,   forward, inverse, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};
