// Current map domain, limits and grid transforms, and the dispatch of the
// forward and inverse conversions to the projection of the current code.
#include "map/maptran.h"
#include "map/maptran_internal.h"
#include "map/maptran_proj.h"

#include <algorithm>
#include <cmath>

#include "foundation.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "map/region.h"

namespace {

enum class Constants { cleared, made, no_map };

const MAP_limits NO_LIMITS{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};

MapState initial_state() {
    MapState s{};
    DOM_init(&s.dom);
    s.lim = NO_LIMITS;
    s.view = NO_LIMITS;
    s.true_lat1 = 30;
    s.true_lat2 = 60;
    s.sat_r = MAP_SAT_RADIUS;
    s.sat_r2 = s.sat_r * s.sat_r;
    s.sat_r4 = s.sat_r2 * s.sat_r2;
    s.sat_t = s.sat_r2 - MAP_EARTH_A * MAP_EARTH_A;
    s.axis_ratio2 = (MAP_EARTH_B * MAP_EARTH_B) / (MAP_EARTH_A * MAP_EARTH_A);
    s.fx = s.fy = ZOR_MISS;
    return s;
}

MapState st = initial_state();
Constants cstate = Constants::cleared;
// The table entry whose constants are made (valid while cstate is made).
const MapProjection* made_entry = nullptr;

void clear_const() { cstate = Constants::cleared; }

// The table entry of the current code, or nullptr.
const MapProjection* entry() { return MAP_projection(st.dom.proj); }

// Makes the constants of the current projection on the first conversion
// after they were cleared; a projection whose parameters make no map warns
// once here and converts nothing until the next change.
void make_const() {
    if (cstate != Constants::cleared) return;
    const MapProjection* e = entry();
    made_entry = e;
    if (e == nullptr || e->ops == nullptr)
        cstate = Constants::no_map;
    else if (e->ops->setup != nullptr && !e->ops->setup(st))
        cstate = Constants::no_map;
    else
        cstate = Constants::made;
}

bool missing(double v) { return v == ZOR_MISS || !std::isfinite(v); }

// Converts (a, b) with the current code; false when there is no result.
bool convert(double a, double b, float* x, float* y) {
    return MAP_tran((float)a, (float)b, x, y) == 1 && *x != ZOR_MISS && *y != ZOR_MISS;
}

}  // namespace

void MAP_reset_module() {
    st = initial_state();
    clear_const();
    MAP_reset_plot_grid();
}
ZOR_RESET_REGISTER(506, MAP_reset_module)

const MapState& MAP_state() { return st; }

const MapProjOps* MAP_current_ops() {
    make_const();
    return cstate == Constants::made ? made_entry->ops : nullptr;
}

int MAP_domain(Domain* dom) {
    if (dom == nullptr) {
        st.dom.proj = ZOR_MISS;
        clear_const();
        return -1;
    }
    st.dom = *dom;
    if (st.dom.plat == ZOR_MISS) st.dom.plat = st.dom.clat;
    if (st.dom.plon == ZOR_MISS) st.dom.plon = st.dom.clon;
    const MapProjection* e = entry();
    if (e != nullptr && e->ops != nullptr && e->ops->take != nullptr) e->ops->take(st);
    st.axis_ratio2 = (MAP_EARTH_B * MAP_EARTH_B) / (MAP_EARTH_A * MAP_EARTH_A);
    clear_const();
    MAP_set_limits();
    return 0;
}

int MAP_setup(Domain* dom) {
    MAP_domain(dom);
    if (st.lim.x_min != ZOR_MISS && st.lim.x_max > st.lim.x_min && st.lim.y_max > st.lim.y_min) {
        Glim win{st.lim.x_min, st.lim.x_max, st.lim.y_min, st.lim.y_max};
        gset_win(2, &win);
    }
    gsel_norm_tran(2);
    return 0;
}

int MAP_get_window(Glim* wind) {
    if (wind != nullptr) GPH_get_win(2, wind);
    return 0;
}

float MAP_get_vert() {
    Gtran tr;
    Gint err = 0;
    if (ginq_norm_tran(2, &err, &tr) != 0) return 0;
    return tr.win.y_max - tr.win.y_min;
}

float MAP_get_hor() {
    Gtran tr;
    Gint err = 0;
    if (ginq_norm_tran(2, &err, &tr) != 0) return 0;
    return tr.win.x_max - tr.win.x_min;
}

Domain* MAP_get_domain(Domain* dom) {
    if (dom == nullptr) return &st.dom;
    *dom = st.dom;
    return dom;
}

int MAP_print_domain() { return DOM_print(M_PRINT, &st.dom); }

int MAP_proj(int proj) {
    st.dom.proj = proj;
    clear_const();
    return 0;
}

int MAP_coord(float rlat, float rlon) {
    st.dom.plat = rlat;
    st.dom.plon = rlon;
    clear_const();
    return 0;
}

int MAP_proj_coord(float* value) {
    const MapProjection* e = entry();
    if (value != nullptr && e != nullptr && e->ops != nullptr && e->ops->proj_coord != nullptr) {
        e->ops->proj_coord(st, value);
        clear_const();
    }
    return 0;
}

int MAP_get_proj() { return st.dom.proj; }
float MAP_get_clat() { return st.dom.clat; }
float MAP_get_clon() { return st.dom.clon; }

int MAP_tran_center(float* x, float* y) { return MAP_tran(st.dom.clat, st.dom.clon, x, y); }

int MAP_set_limits() {
    st.lim = NO_LIMITS;
    const MapProjection* e = entry();
    if (e == nullptr) return 0;
    const Domain& d = st.dom;
    float x0 = ZOR_MISS, y0 = ZOR_MISS, x1 = ZOR_MISS, y1 = ZOR_MISS;
    switch (e->limits) {
        case MAP_LIM_EARTH: {
            if (missing(d.dx) || missing(d.dy) || d.nx == ZOR_MISS || d.ny == ZOR_MISS) return 0;
            float cx, cy;
            if (!convert(d.clat, d.clon, &cx, &cy)) return 0;
            double hx = (double)d.dx * (d.nx - 1) / 2, hy = (double)d.dy * (d.ny - 1) / 2;
            st.lim = {(float)(cx - hx), (float)(cx + hx), (float)(cy - hy), (float)(cy + hy)};
            return 0;
        }
        case MAP_LIM_PLAIN:
        case MAP_LIM_CONVERT:
        case MAP_LIM_AXES:
            if (missing(d.clat) || missing(d.clon) || missing(d.dx) || missing(d.dy)) return 0;
            break;
        case MAP_LIM_COUNTS:
        case MAP_LIM_REVERSED:
            if (missing(d.clat) || missing(d.clon) || d.nx == ZOR_MISS || d.ny == ZOR_MISS) return 0;
            break;
    }
    switch (e->limits) {
        case MAP_LIM_PLAIN:
            x0 = d.clat;
            y0 = d.clon;
            x1 = d.clat + d.dx;
            y1 = d.clon + d.dy;
            break;
        case MAP_LIM_COUNTS:
        case MAP_LIM_REVERSED:
            x0 = d.clat;
            x1 = d.clat + (float)d.nx;
            if (e->limits == MAP_LIM_COUNTS) {
                y0 = d.clon;
                y1 = d.clon + (float)d.ny;
            } else {
                y0 = -d.clon;
                y1 = (float)d.ny - d.clon;
            }
            st.fx = (d.dx != 0 && !missing(d.dx)) ? (double)d.nx / d.dx : ZOR_MISS;
            st.fy = (d.dy != 0 && !missing(d.dy)) ? (double)d.ny / d.dy : ZOR_MISS;
            break;
        case MAP_LIM_AXES: {
            st.fx = st.fy = 0;
            float xa, ya;
            bool ok = convert(d.clat, d.clon, &x0, &y0) && convert(d.clat + d.dx, d.clon, &x1, &ya) &&
                      convert(d.clat, d.clon + d.dy, &xa, &y1);
            st.fx = ZOR_MISS;
            if (!ok) return 0;
            break;
        }
        default:
            if (!convert(d.clat, d.clon, &x0, &y0) || !convert(d.clat + d.dx, d.clon + d.dy, &x1, &y1))
                return 0;
            break;
    }
    st.lim = {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
    return 0;
}

int MAP_get_limits(MAP_limits* l) {
    if (l) *l = st.lim;
    return 0;
}

int MAP_set_view(MAP_limits* vp) {
    if (vp) st.view = *vp;
    return 0;
}

int MAP_get_up_left(float* x, float* y) {
    *x = st.lim.x_min;
    *y = st.lim.y_max;
    return 0;
}

int MAP_in_domain(float x, float y) {
    if (st.dom.proj == ZOR_MISS) return 1;
    if (st.lim.x_min == ZOR_MISS) return 0;
    return (x >= st.lim.x_min && x <= st.lim.x_max && y >= st.lim.y_min && y <= st.lim.y_max) ? 1 : 0;
}

int MAP_in_grid_domain(float x, float y) {
    if (st.dom.proj == ZOR_MISS) return 1;
    if (st.lim.x_min == ZOR_MISS) return 0;
    double wx = missing(st.dom.dx) ? 0 : 3.0 * st.dom.dx, wy = missing(st.dom.dy) ? 0 : 3.0 * st.dom.dy;
    return (x >= st.lim.x_min - wx && x <= st.lim.x_max + wx && y >= st.lim.y_min - wy &&
            y <= st.lim.y_max + wy)
               ? 1
               : 0;
}

// Grid transforms need a spacing and limits; without them there is no grid.
static bool grid_usable() {
    return !missing(st.dom.dx) && !missing(st.dom.dy) && st.dom.dx != 0 && st.dom.dy != 0 &&
           st.lim.x_min != ZOR_MISS && st.lim.y_max != ZOR_MISS;
}

int MAP_grid_tran(float gx, float gy, float* x, float* y) {
    if (missing(gx) || missing(gy) || !grid_usable()) {
        *x = *y = ZOR_MISS;
        return -1;
    }
    *x = (float)(st.lim.x_min + (double)st.dom.dx * gx);
    *y = (float)(st.lim.y_max - (double)st.dom.dy * gy);
    return 0;
}

int MAP_grid_untran(float x, float y, float* gx, float* gy) {
    if (missing(x) || missing(y) || !grid_usable()) {
        *gx = *gy = ZOR_MISS;
        return -1;
    }
    *gx = (float)((x - (double)st.lim.x_min) / st.dom.dx);
    *gy = (float)((st.lim.y_max - (double)y) / st.dom.dy);
    return 0;
}

int MAP_domain_tran(Domain* domain1, Domain* domain2, float x1, float y1, float* x2, float* y2) {
    if (domain1 == nullptr || domain2 == nullptr) {
        *x2 = *y2 = ZOR_MISS;
        return -1;
    }
    if (DOM_comp(domain1, domain2)) {
        *x2 = x1;
        *y2 = y1;
        return 0;
    }
    const MapState saved = st;
    float lat, lon;
    MAP_domain(domain1);
    if (MAP_untran(x1, y1, &lat, &lon) == 1) {
        MAP_domain(domain2);
        MAP_tran(lat, lon, x2, y2);
    } else {
        *x2 = *y2 = ZOR_MISS;
    }
    st = saved;
    clear_const();
    return 0;
}

int MAP_tran(float lat, float lon, float* x, float* y) {
    make_const();
    const MapProjection* e = made_entry;
    *x = *y = ZOR_MISS;
    if (cstate != Constants::made) return 0;
    double la = lat, lo = lon;
    if (e->earth) {
        // A point without a position cannot be shown; a far-out longitude
        // is first brought within one turn so that the steps below end.
        if (missing(la) || missing(lo)) return 0;
        if (lo < -720 || lo > 720) lo = std::fmod(lo, 360.0);
        while (lo < -180) lo += 360;
        while (lo > 180) lo -= 360;
    }
    double px, py;
    if (e->ops->forward(la, lo, &px, &py) != 1 || !std::isfinite(px) || !std::isfinite(py)) return 0;
    *x = (float)px;
    *y = (float)py;
    return 1;
}

int MAP_untran(float x, float y, float* lat, float* lon) {
    make_const();
    const MapProjection* e = made_entry;
    *lat = *lon = ZOR_MISS;
    if (cstate != Constants::made) return 0;
    if (e->earth && (missing(x) || missing(y))) return 0;
    double la, lo;
    if (e->ops->inverse(x, y, &la, &lo) != 1 || !std::isfinite(la) || !std::isfinite(lo)) return 0;
    *lat = (float)la;
    *lon = (float)lo;
    return 1;
}

int MAP_tran_ep(EarthPoint ept, Point* pt) { return MAP_tran(ept.lat, ept.lon, &pt->x, &pt->y); }

int MAP_tran_pe(Point pt, EarthPoint* ept) { return MAP_untran(pt.x, pt.y, &ept->lat, &ept->lon); }
