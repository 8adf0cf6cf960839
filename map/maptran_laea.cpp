// Lambert azimuthal equal-area projection about a tangent point; its
// antipode cannot be shown.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

namespace {

double plat, plon, sin0, cos0;

bool setup(MapState& st) {
    plat = st.dom.plat;
    plon = st.dom.plon;
    sin0 = sin(plat * MAP_D2R);
    cos0 = cos(plat * MAP_D2R);
    return true;
}

int forward(double lat, double lon, double* x, double* y) {
    double phi = lat * MAP_D2R, dl = (lon - plon) * MAP_D2R;
    double kk = cos(dl) * cos(phi) * cos0 + sin(phi) * sin0;
    if (kk <= -1) return 0;
    double g = sqrt(2 / (kk + 1));
    *x = g * MAP_EARTH_R * cos(phi) * sin(dl);
    *y = g * MAP_EARTH_R * (sin(phi) * cos0 - cos(phi) * sin0 * cos(dl));
    return 1;
}

int inverse(double x, double y, double* lat, double* lon) {
    double rho = sqrt(x * x + y * y);
    double c = rho / (2 * MAP_EARTH_R);
    if (c > 1) return 0;
    *lon = plon;
    if (fabs(rho) < 1e-10) {
        *lat = plat;
        return 1;
    }
    double a = 2 * asin(c);
    *lat = MAP_R2D * asin(std::clamp(y * cos0 * sin(a) / rho + cos(a) * sin0, -1.0, 1.0));
    if (fabs(fabs(plat) - 90) > 1e-10) {
        double m = cos(a) - sin(*lat * MAP_D2R) * sin0;
        *lon = plon + MAP_R2D * atan2(cos0 * sin(a) * x, m * rho);
    } else if (plat < 0) {
        *lon = plon - MAP_R2D * atan2(-x, y);
    } else {
        *lon = plon + MAP_R2D * atan2(x, -y);
    }
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_LAEA = {nullptr, setup,   forward, inverse, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
