// Latitude/longitude: degrees east of the central meridian and north.
#include "map/maptran_proj.h"

namespace {

struct K {
    double plon;
};

// v moved by one whole turn into -180..180 when it lies beyond one side.
double wrap_once(double v) {
    if (v > 180) return v - 360;
    if (v < -180) return v + 360;
    return v;
}

bool setup(MapState& st) {
    K& k = MAP_make_const<K>(st);
    k.plon = st.dom.plon;
    return true;
}

int forward(const MapState& st, double lat, double lon, double* x, double* y) {
    const K& k = MAP_const<K>(st);
    *x = wrap_once(lon - k.plon);
    *y = lat;
    return 1;
}

int inverse(const MapState& st, double x, double y, double* lat, double* lon) {
    const K& k = MAP_const<K>(st);
    *lat = y;
    *lon = wrap_once(k.plon + x);
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_LATLON = {nullptr, setup,   forward, inverse, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};
