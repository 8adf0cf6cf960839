// Current map domain, limits and grid transforms, map
// projections. Projections built so far: none (-9999),
// polar stereographic (1), latitude/longitude (2), Mercator (3) and
// Lambert conformal (4); the other codes write nothing and return 1.
#include "plot/maptran.h"
#include "plot/maptran_internal.h"
#include "foundation/reset_internal.h"

#include <cmath>

#include "plot/region.h"

namespace {
const double D2R = 0.017453292519943334;
const double R2D = 57.295779513082195;
// Sets the unit of the polar, Mercator and Lambert maps: on Mercator one degree of longitude spans
// 63.7122 * D2R, about 1.112 units.
const double EARTH_R = 63.7122;

Domain cur{-9999, -9999, -9999, {-9999, -9999, -9999, -9999, -9999}, -9999, -9999, -9999, -9999,
           -9999, -9999, 0};
// The domain's box in projected coordinates, filled by MAP_set_limits; the grid transforms and the
// inside tests read it instead of working it out from cur.
MAP_limits lim{-9999, -9999, -9999, -9999};
MAP_limits view{-9999, -9999, -9999, -9999};
double true_lat1 = 30, true_lat2 = 60;

// Projection constants, computed on first use.
bool have_const = false;
// c_s and c_F serve the polar projection, c_s, c_n and c_M the Lambert one; c_s has opposite signs
// in the two for the same hemisphere.
double c_s = 0, c_F = 0, c_n = 0, c_M = 0;

// Must follow a change of projection, reference point or true latitudes, or MAP_tran and
// MAP_untran go on with the old constants.
void clear_const() { have_const = false; }

// v moved by one whole turn (2 * half) into [-half, half] when it lies
// beyond one side.
double wrap_once(double v, double half) {
    // With half 180, 190 becomes -170, but 600 becomes 240 and stays outside. One turn is enough
    // while both longitudes lie in [-180, 180].
    if (v > half)
        v -= 2 * half;
    else if (v < -half)
        v += 2 * half;
    return v;
}

void make_const() {
    if (have_const) return;
    switch (cur.proj) {
        case 1:
            c_s = cur.plat >= 0 ? -1 : 1;
            // With true latitude 60 in the north this is (1 + sin 60) * 63.7122, about 118.89.
            c_F = (1 - c_s * sin(true_lat1 * D2R)) * EARTH_R;
            break;
        case 4:
            c_s = cur.plat >= 0 ? 1 : -1;
            // Equal latitudes would make the quotient 0/0, so the cone constant then comes from
            // the one latitude. For 30 and 60 the quotient is about 0.716.
            if (true_lat1 != true_lat2)
                c_n = (log(cos(true_lat1 * D2R)) - log(cos(true_lat2 * D2R))) /
                      (log(tan((45 - true_lat1 / 2) * D2R)) - log(tan((45 - true_lat2 / 2) * D2R)));
            else
                c_n = cos((90 - c_s * true_lat1) * D2R);
            // Chosen so that in the north the radius at true_lat1 is EARTH_R * cos(true_lat1) /
            // c_n, about 77.1 for 30 and 60.
            c_M = cos(true_lat1 * D2R) / (pow(tan((45 - true_lat1 / 2) * D2R), c_n) * c_n);
            break;
        default:
            break;
    }
    have_const = true;
}

bool is_map(int p) { return p >= 1 && p <= 9; }
}  // namespace

void MAP_reset_module() {
    DOM_init(&cur);
    lim = {-9999, -9999, -9999, -9999};
    view = lim;
    true_lat1 = 30;
    true_lat2 = 60;
    clear_const();
}

// Copies dom and derives the state that depends on it. Null switches the projection off and
// returns -1, leaving the other fields and lim as they were.
int MAP_domain(Domain* dom) {
    if (dom == nullptr) {
        cur.proj = -9999;
        return -1;
    }
    cur = *dom;
    // Filled in before the projection branches, because the sign of plat picks the hemisphere
    // there and in make_const.
    if (cur.plat == -9999) cur.plat = cur.clat;
    if (cur.plon == -9999) cur.plon = cur.clon;
    if (cur.proj == 1) {
        true_lat1 = cur.plat < 0 ? -60 : 60;
        if (cur.param[0] != -9999) true_lat1 = cur.param[0];
    } else if (cur.proj == 4) {
        true_lat1 = 30;
        true_lat2 = 60;
        // param[0] alone decides for both latitudes, so a domain that sets it must set param[1]
        // too.
        if (cur.param[0] != -9999) {
            true_lat1 = cur.param[0];
            true_lat2 = cur.param[1];
        }
    }
    // Must come before MAP_set_limits, which calls MAP_tran and would otherwise place the box with
    // the previous domain's constants.
    clear_const();
    MAP_set_limits();
    return 0;
}

Domain* MAP_get_domain(Domain* dom) {
    // Null hands out the live domain, not a copy: it changes with later calls, and writing through
    // it refreshes neither the constants nor lim.
    if (dom == nullptr) return &cur;
    *dom = cur;
    return dom;
}

int MAP_print_domain() { return DOM_print(15, &cur); }

// Changes the code alone; lim and the true latitudes keep their values until MAP_set_limits or
// MAP_domain runs.
int MAP_proj(int proj) {
    cur.proj = proj;
    clear_const();
    return 0;
}

int MAP_coord(float rlat, float rlon) {
    cur.plat = rlat;
    cur.plon = rlon;
    clear_const();
    return 0;
}

int MAP_proj_coord(float* value) {
    if (cur.proj == 4 && value != nullptr) {
        // Kept in param as well as in the true latitudes, since MAP_domain reads them from there
        // when MAP_domain_tran restores a saved domain.
        cur.param[0] = value[0];
        cur.param[1] = value[1];
        true_lat1 = value[0];
        true_lat2 = value[1];
        clear_const();
    }
    return 0;
}

int MAP_get_proj() { return cur.proj; }
float MAP_get_clat() { return cur.clat; }
float MAP_get_clon() { return cur.clon; }

int MAP_tran_center(float* x, float* y) { return MAP_tran(cur.clat, cur.clon, x, y); }

int MAP_set_limits() {
    if (is_map(cur.proj)) {
        float cx, cy;
        MAP_tran(cur.clat, cur.clon, &cx, &cy);
        // On earth maps dx is the spacing of nx points, hence nx - 1 steps: nx 5 and dx 2 reach 4
        // units either side of the centre.
        float hx = cur.dx * (float)(cur.nx - 1) / 2;
        float hy = cur.dy * (float)(cur.ny - 1) / 2;
        lim = {cx - hx, cx + hx, cy - hy, cy + hy};
        return 0;
    }
    if (cur.proj == -9999) return 0;
    // These values stand as the limits when MAP_tran has no case for the code and writes nothing.
    float x0 = -9999, y0 = -9999, x1 = -9999, y1 = -9999;
    // Off the earth maps clat, clon is one corner and dx, dy the whole extent to the opposite one;
    // code 23 uses them unconverted.
    if (cur.proj == 23) {
        x0 = cur.clat;
        y0 = cur.clon;
        x1 = cur.clat + cur.dx;
        y1 = cur.clon + cur.dy;
    } else {
        MAP_tran(cur.clat, cur.clon, &x0, &y0);
        MAP_tran(cur.clat + cur.dx, cur.clon + cur.dy, &x1, &y1);
    }
    // Sorted because a negative extent or a reversing transform can swap the corners, and the
    // inside tests need min <= max.
    lim.x_min = fminf(x0, x1);
    lim.x_max = fmaxf(x0, x1);
    lim.y_min = fminf(y0, y1);
    lim.y_max = fmaxf(y0, y1);
    return 0;
}

int MAP_get_limits(MAP_limits* l) {
    if (l) *l = lim;
    return 0;
}

int MAP_set_view(MAP_limits* vp) {
    if (vp) view = *vp;
    return 0;
}

int MAP_get_up_left(float* x, float* y) {
    *x = lim.x_min;
    *y = lim.y_max;
    return 0;
}

int MAP_in_domain(float x, float y) {
    if (cur.proj == -9999) return 1;
    return (x >= lim.x_min && x <= lim.x_max && y >= lim.y_min && y <= lim.y_max) ? 1 : 0;
}

int MAP_in_grid_domain(float x, float y) {
    if (cur.proj == -9999) return 1;
    // Allows three grid steps beyond the box: with dx 2 and x_max 4, x passes up to 10.
    float wx = 3 * cur.dx, wy = 3 * cur.dy;
    return (x >= lim.x_min - wx && x <= lim.x_max + wx && y >= lim.y_min - wy && y <= lim.y_max + wy) ? 1
                                                                                                      : 0;
}

// Grid point (0, 0) is the upper left corner and gy grows downwards. With x_min -4, y_max 4 and
// steps of 2, (1, 3) gives (-2, -2). Only gx is tested for the missing value.
int MAP_grid_tran(float gx, float gy, float* x, float* y) {
    if (gx == -9999) {
        *x = *y = -9999;
        return -1;
    }
    *x = lim.x_min + cur.dx * gx;
    *y = lim.y_max - cur.dy * gy;
    return 0;
}

// Inverse of MAP_grid_tran; dx and dy must not be zero.
int MAP_grid_untran(float x, float y, float* gx, float* gy) {
    if (x == -9999) {
        *gx = *gy = -9999;
        return -1;
    }
    *gx = (x - lim.x_min) / cur.dx;
    *gy = (lim.y_max - y) / cur.dy;
    return 0;
}

int MAP_domain_tran(Domain* domain1, Domain* domain2, float x1, float y1, float* x2, float* y2) {
    if (DOM_comp(domain1, domain2)) {
        *x2 = x1;
        *y2 = y1;
        return 0;
    }
    // The conversion goes through latitude and longitude by making each domain current in turn, so
    // the shared state changes meanwhile. The last MAP_domain call recomputes limits and constants
    // from this copy.
    Domain saved = cur;
    float lat, lon;
    MAP_domain(domain1);
    MAP_untran(x1, y1, &lat, &lon);
    MAP_domain(domain2);
    MAP_tran(lat, lon, x2, y2);
    MAP_domain(&saved);
    return 0;
}

int MAP_proj_str(const char* proj) { return DOM_proj_str(proj); }

int MAP_tran(float lat, float lon, float* x, float* y) {
    int p = cur.proj;
    if (is_map(p)) {
        // A point without a finite position cannot be shown; a far-out
        // longitude is first brought within one turn so that the steps
        // below always end.
        if (!std::isfinite(lat) || !std::isfinite(lon)) {
            *x = *y = -9999;
            return 0;
        }
        // A very large float does not change when 360 is subtracted, so the loops alone might
        // never finish. 1000 becomes 280 here, then -80.
        if (lon < -720 || lon > 720) lon = std::fmod(lon, 360.0f);
        while (lon < -180) lon += 360;
        while (lon > 180) lon -= 360;
    }
    make_const();
    double la = lat, lo = lon;
    switch (p) {
        case -9999:
            *x = lat;
            *y = lon;
            return 1;
        case 1: {
            // Stops 15 degrees short of the opposite pole, where the tangent grows without bound;
            // in the north, latitudes below -75 are drawn at -75.
            if (c_s * la > 75) la = 75 * c_s;
            double rho = c_F * tan((90 + c_s * la) * D2R / 2);
            double th = (lo - cur.plon) * D2R;
            *x = (float)(rho * sin(th));
            *y = (float)(c_s * rho * cos(th));
            return 1;
        }
        case 2: {
            *x = (float)wrap_once(lo - cur.plon, 180);
            *y = lat;
            return 1;
        }
        case 3: {
            // Wrapped in map units, where half a turn is 180 * EARTH_R * D2R, about 200.2.
            double xx = wrap_once(EARTH_R * (lo - cur.plon) * D2R, 180 * EARTH_R * D2R);
            // The logarithm runs to infinity at the poles, so latitude is held within 89.9
            // degrees.
            if (la > 89.9) la = 89.9;
            if (la < -89.9) la = -89.9;
            *x = (float)xx;
            *y = (float)(-EARTH_R * log(tan((45 - la / 2) * D2R)));
            return 1;
        }
        case 4: {
            if (cur.plat >= 0 && la < -89) la = -89;
            if (cur.plat < 0 && la > 89) la = 89;
            double rho = c_M * EARTH_R * pow(tan((45 - c_s * la / 2) * D2R), c_n);
            double dl = lo - cur.plon;
            // Takes the short way round before scaling by c_n, as a full turn is not a full circle
            // on the cone: plon -100 and longitude 170 give 270, then -90.
            if (dl > 180)
                dl = lo - 360 - cur.plon;
            else if (dl < -180)
                dl = lo + 360 - cur.plon;
            *x = (float)(rho * sin(c_n * dl * D2R));
            *y = (float)(-c_s * rho * cos(c_n * dl * D2R));
            return 1;
        }
        default:
            return 1;
    }
}

int MAP_untran(float x, float y, float* lat, float* lon) {
    make_const();
    switch (cur.proj) {
        case -9999:
            *lat = x;
            *lon = y;
            return 1;
        case 1: {
            double r = sqrt((double)x * x + (double)y * y);
            // At the pole any longitude fits, so plon is returned. The factor c_s undoes the sign
            // MAP_tran gave y. The longitude is not wrapped and may pass 180.
            double a = (x == 0 && y == 0) ? 0 : R2D * atan2((double)x, c_s * y);
            *lat = (float)(c_s * (2 * R2D * atan(r / c_F) - 90));
            *lon = (float)(cur.plon + a);
            return 1;
        }
        case 2: {
            double lo = wrap_once(cur.plon + x, 180);
            *lat = y;
            *lon = (float)lo;
            return 1;
        }
        case 3: {
            // The factor below is 2 * R2D, so y 0 gives 90 - 114.59 * atan(1), latitude 0.
            double lo = wrap_once(cur.plon + x / (EARTH_R * D2R), 180);
            *lon = (float)lo;
            *lat = (float)(90 - 114.59155902616439 * atan(1 / exp(y / EARTH_R)));
            return 1;
        }
        case 4: {
            // Undoes the cone: the radius is raised to 1 / c_n and the angle divided by c_n, so
            // c_n must not be zero.
            double r = sqrt((double)x * x + (double)y * y);
            double a = (x == 0 && y == 0) ? 0 : R2D * atan2((double)x, -c_s * y);
            *lat = (float)(90 * c_s - 2 * c_s * R2D * atan(pow(r / (c_M * EARTH_R), 1 / c_n)));
            *lon = (float)(cur.plon + a / c_n);
            return 1;
        }
        default:
            return 1;
    }
}

ZOR_RESET_REGISTER(503, MAP_reset_module)
