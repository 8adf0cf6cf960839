// Mollweide projection: the whole earth in an ellipse from -2R to 2R
// across and -R to R up.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

namespace {

struct K {
    double plon;
};

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.plon = st.dom.plon;
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    // th is twice the auxiliary angle: th + sin th = pi sin(lat).
    const double target = MAP_PI * sin(lat * MAP_D2R);
    double th = (float)(lat * MAP_D2R);
    for (int i = 0; i < 15; i++) {
        double delta = -(sin(th) + th - target) / (cos(th) + 1);
        th += delta;
        if (fabs(delta) < 1e-10) break;
    }
    double dl = lon - k.plon;
    if (dl > 180)
        dl -= 360;
    else if (dl < -180)
        dl += 360;
    *x = (lat > 89.99 || lat < -89.99) ? 0 : cos(th / 2) * dl * MAP_EARTH_R / 90;
    *y = MAP_EARTH_R * sin(th / 2);
    return 1;
}

// Points outside the ellipse lie off the earth; a point on its rim a little
// outside by rounding still counts.
int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    if (fabs(y) > MAP_EARTH_R + 1e-4) return 0;
    double v = std::clamp(y / MAP_EARTH_R, -1.0, 1.0);
    double th = asin(v);
    double half_width = 2 * MAP_EARTH_R * cos(th);
    if (fabs(x) > half_width + 1e-4) return 0;
    double dl = half_width > 1e-12 ? 90 * x / (cos(th) * MAP_EARTH_R) : 0;
    *lon = k.plon + std::clamp(dl, -180.0, 180.0);
    double t = (sin(2 * th) + 2 * th) / MAP_PI;
    if (t < -1 || t > 1) return 0;
    *lat = MAP_R2D * asin(t);
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_MOLL = {nullptr, setup,   forward, inverse, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
