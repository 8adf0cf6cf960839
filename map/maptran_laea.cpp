// Lambert azimuthal equal-area projection about a tangent point; its
// antipode cannot be shown.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

namespace {

// How close 1 + kk may come to 0 (the antipode) and still be shown: about
// a thousandth of a degree of arc.
constexpr double kAntipodeTol = 1e-10;

struct K {
    double plat, plon, sin0, cos0;
};

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.plat = st.dom.plat;
    k.plon = st.dom.plon;
    k.sin0 = sin(k.plat * MAP_D2R);
    k.cos0 = cos(k.plat * MAP_D2R);
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    double phi = lat * MAP_D2R, dl = (lon - k.plon) * MAP_D2R;
    double kk = cos(dl) * cos(phi) * k.cos0 + sin(phi) * k.sin0;
    // The antipode: rounding may leave kk a hair above -1 there, where the
    // scale g runs away and x, y become noise; points that close are not
    // shown.
    if (kk + 1 <= kAntipodeTol) return 0;
    double g = sqrt(2 / (kk + 1));
    *x = g * MAP_EARTH_R * cos(phi) * sin(dl);
    *y = g * MAP_EARTH_R * (sin(phi) * k.cos0 - cos(phi) * k.sin0 * cos(dl));
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    double rho = sqrt(x * x + y * y);
    double c = rho / (2 * MAP_EARTH_R);
    if (c > 1) return 0;
    *lon = k.plon;
    if (fabs(rho) < 1e-10) {
        *lat = k.plat;
        return 1;
    }
    double a = 2 * asin(c);
    *lat = MAP_R2D * asin(std::clamp(y * k.cos0 * sin(a) / rho + cos(a) * k.sin0, -1.0, 1.0));
    if (fabs(fabs(k.plat) - 90) > 1e-10) {
        double m = cos(a) - sin(*lat * MAP_D2R) * k.sin0;
        *lon = k.plon + MAP_R2D * atan2(k.cos0 * sin(a) * x, m * rho);
    } else if (k.plat < 0) {
        *lon = k.plon - MAP_R2D * atan2(-x, y);
    } else {
        *lon = k.plon + MAP_R2D * atan2(x, -y);
    }
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_LAEA = {nullptr, setup,   forward, inverse, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
