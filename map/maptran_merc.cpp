// Mercator projection, true at the equator.
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

struct K {
    double plon;
};
const double HALF_TURN = 180 * MAP_EARTH_R * MAP_D2R;

// The latitudes the map reaches: beyond them every point lies on the
// edge.
constexpr double LAST_LAT = 89.9;

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.plon = st.dom.plon;
    // A map centred at or past the last latitude (at a pole) would show
    // the edge, or nothing: a domain without a centre projects points only.
    const float clat = st.dom.clat;
    if (clat != ZOR_MISS && !(std::fabs(clat) < LAST_LAT)) {
        MESS_print(M_WARN, "MAP_tran: a Mercator map cannot be centred at latitude %g: it ends at %g degrees\n",
                   (double)clat, LAST_LAT);
        return false;
    }
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    double xx = MAP_EARTH_R * (lon - k.plon) * MAP_D2R;
    if (xx > HALF_TURN)
        xx -= 2 * HALF_TURN;
    else if (xx < -HALF_TURN)
        xx += 2 * HALF_TURN;
    lat = std::clamp(lat, -LAST_LAT, LAST_LAT);
    *x = xx;
    *y = -MAP_EARTH_R * log(tan((45 - lat / 2) * MAP_D2R));
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    double lo = k.plon + x / (MAP_EARTH_R * MAP_D2R);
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
