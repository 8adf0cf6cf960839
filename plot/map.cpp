// Map backgrounds: the latitude/longitude line settings.
#include "plot/map.h"

#include "foundation/reset_internal.h"

namespace {

struct LatLon {
    float dlat = 0.0f;
    float dlon = 0.0f;
    int dot = 0;
    int lab = 0;
};

LatLon latlon;

void MAP_reset_lines() { latlon = LatLon{}; }

}  // namespace

int MAP_latlon(float dlat, float dlon, int dot, int lab) {
    latlon = LatLon{dlat, dlon, dot, lab};
    return 0;
}

int MAP_get_latlon(float* lat, float* lon) {
    if (lat != nullptr) *lat = latlon.dlat;
    if (lon != nullptr) *lon = latlon.dlon;
    return 0;
}

ZOR_RESET_REGISTER(509, MAP_reset_lines)
