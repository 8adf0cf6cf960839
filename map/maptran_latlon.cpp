// Latitude/longitude: degrees east of the central meridian and north.
#include "map/maptran_proj.h"

namespace {

double plon;

// v moved by one whole turn into -180..180 when it lies beyond one side.
double wrap_once(double v) {
    if (v > 180) return v - 360;
    if (v < -180) return v + 360;
    return v;
}

bool setup(MapState& st) {
    plon = st.dom.plon;
    return true;
}

int forward(double lat, double lon, double* x, double* y) {
    *x = wrap_once(lon - plon);
    *y = lat;
    return 1;
}

int inverse(double x, double y, double* lat, double* lon) {
    *lat = y;
    *lon = wrap_once(plon + x);
    return 1;
}

}  // namespace

const MapProjOps MAP_OPS_LATLON = {nullptr, setup,   forward, inverse, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};
