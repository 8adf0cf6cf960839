// Mercator projection, true at the equator.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

namespace {

double plon;
const double HALF_TURN = 180 * MAP_EARTH_R * MAP_D2R;

bool setup(MapState& st) {
    plon = st.dom.plon;
    return true;
}

int forward(double lat, double lon, double* x, double* y) {
    double xx = MAP_EARTH_R * (lon - plon) * MAP_D2R;
    if (xx > HALF_TURN)
        xx -= 2 * HALF_TURN;
    else if (xx < -HALF_TURN)
        xx += 2 * HALF_TURN;
    lat = std::clamp(lat, -89.9, 89.9);
    *x = xx;
    *y = -MAP_EARTH_R * log(tan((45 - lat / 2) * MAP_D2R));
    return 1;
}

int inverse(double x, double y, double* lat, double* lon) {
    double lo = plon + x / (MAP_EARTH_R * MAP_D2R);
    if (lo > 180)
        lo -= 360;
    else if (lo < -180)
        lo += 360;
    *lon = lo;
    *lat = 90 - 114.59155902616439 * atan(1 / exp(y / MAP_EARTH_R));
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_MERC = {nullptr, setup,   forward, inverse, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};
