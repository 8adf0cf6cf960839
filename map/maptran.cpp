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

// x_min equal to ZOR_MISS is the sign that no limits exist: MAP_setup, in_domain, in_grid_domain
// and grid_usable all test it before they use the numbers.
constexpr MAP_limits NO_LIMITS{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};

// Worked out when the program is built (as DOM_init would leave the
// domain), so that the current projection needs no code at start-up.
constexpr MapState initial_state() {
    // The braces zero each member not set below, so the constant state holds no indeterminate
    // values.
    MapState s{};
    s.dom.proj = ZOR_MISS;
    s.dom.plat = s.dom.plon = ZOR_MISS;
    for (float& p : s.dom.param) p = ZOR_MISS;
    s.dom.clat = s.dom.clon = ZOR_MISS;
    s.dom.dx = s.dom.dy = ZOR_MISS;
    s.dom.nx = s.dom.ny = ZOR_MISS;
    s.dom.ellipse = 0;
    s.lim = NO_LIMITS;
    s.view = NO_LIMITS;
    s.true_lat1 = 30;
    s.true_lat2 = 60;
    // sat_r has to come first, since the next three values are made from it.
    s.sat_r = MAP_SAT_RADIUS;
    s.sat_r2 = s.sat_r * s.sat_r;
    s.sat_r4 = s.sat_r2 * s.sat_r2;
    s.sat_t = s.sat_r2 - MAP_EARTH_A * MAP_EARTH_A;
    s.axis_ratio2 = (MAP_EARTH_B * MAP_EARTH_B) / (MAP_EARTH_A * MAP_EARTH_A);
    s.fx = s.fy = ZOR_MISS;
    return s;
}

// NaN and infinities count as missing too, so arithmetic done after a false result starts from
// finite numbers.
bool missing(double v) { return v == ZOR_MISS || !std::isfinite(v); }

}  // namespace

// Being constexpr lets the shared projector below be declared constinit, so it is valid before
// other static objects run their constructors.
constexpr MapProjector::MapProjector() : st_(initial_state()) {}

namespace {

// The projection of the current domain.
constinit MapProjector current;

}  // namespace

// Starts from the built-in state and not from the current projector, so settings made on the
// current one do not reach this object. MAP_domain_tran copies the current one instead, to keep
// them.
MapProjector::MapProjector(const Domain& dom) : st_(initial_state()) {
    Domain d = dom;
    set_domain(&d);
}

// Hands out the one shared projector by reference: a change made through it affects each MAP_
// function that reads the current map.
MapProjector& MAP_current() { return current; }

void MAP_reset_module() {
    current = MapProjector();
    MAP_reset_plot_grid();
}
ZOR_RESET_REGISTER(506, MAP_reset_module)

// Makes the constants of the projection on the first conversion after they
// were cleared; a projection whose parameters make no map warns once here
// and converts nothing until the next change.
void MapProjector::make_const() {
    // made_ leaves the cleared state once and then stays at made or no_map, so setup is not
    // retried on each conversion. A change to the domain, projection, pole or projection
    // coordinates must set it back to cleared, or conversions go on with old constants.
    if (made_ != Made::cleared) return;
    const MapProjection* e = MAP_projection(st_.dom.proj);
    // Stored even when it is null, so made_entry_ may be dereferenced only after made_ has been
    // found to be made.
    made_entry_ = e;
    if (e == nullptr || e->ops == nullptr)
        made_ = Made::no_map;
    else if (e->ops->setup != nullptr && !e->ops->setup(st_))
        made_ = Made::no_map;
    else
        made_ = Made::made;
}

// Null when the domain makes no map. The call may run the projection's setup, so it is not a plain
// getter.
const MapProjOps* MapProjector::ops() {
    make_const();
    return made_ == Made::made ? made_entry_->ops : nullptr;
}

// Converts (a, b); false when there is no result.
bool MapProjector::convert(double a, double b, float* x, float* y) {
    // forward runs make_const first, so even a limits calculation can build the constants.
    return forward((float)a, (float)b, x, y) == 1 && *x != ZOR_MISS && *y != ZOR_MISS;
}

int MapProjector::set_domain(const Domain* dom) {
    // A null domain only switches the projection off; the other fields and the limits keep their
    // values. in_domain then accepts every point, because it tests the projection first.
    if (dom == nullptr) {
        st_.dom.proj = ZOR_MISS;
        made_ = Made::cleared;
        return -1;
    }
    st_.dom = *dom;
    // A missing pole falls back to the domain's centre, and does so before the take hook runs, so
    // that the hook sees the completed values.
    if (st_.dom.plat == ZOR_MISS) st_.dom.plat = st_.dom.clat;
    if (st_.dom.plon == ZOR_MISS) st_.dom.plon = st_.dom.clon;
    const MapProjection* e = MAP_projection(st_.dom.proj);
    // take is an optional hook that may change the state for the new domain.
    if (e != nullptr && e->ops != nullptr && e->ops->take != nullptr) e->ops->take(st_);
    st_.axis_ratio2 = (MAP_EARTH_B * MAP_EARTH_B) / (MAP_EARTH_A * MAP_EARTH_A);
    // Must come before set_limits, which may convert corner points: with the old state still
    // marked made, they would be converted with the previous domain's constants.
    made_ = Made::cleared;
    set_limits();
    return 0;
}

// Only the constants are dropped. The limits stay those of the earlier setting until set_limits
// runs, and the take hook is not called.
void MapProjector::set_proj(int proj) {
    st_.dom.proj = proj;
    made_ = Made::cleared;
}

void MapProjector::set_pole(float rlat, float rlon) {
    st_.dom.plat = rlat;
    st_.dom.plon = rlon;
    made_ = Made::cleared;
}

// A null value, or a projection without this hook, leaves the state and its finished constants
// untouched.
void MapProjector::proj_coord(const float* value) {
    const MapProjection* e = MAP_projection(st_.dom.proj);
    if (value != nullptr && e != nullptr && e->ops != nullptr && e->ops->proj_coord != nullptr) {
        e->ops->proj_coord(st_, value);
        made_ = Made::cleared;
    }
}

int MAP_domain(Domain* dom) { return current.set_domain(dom); }

int MAP_setup(Domain* dom) {
    MAP_domain(dom);
    const MAP_limits& lim = current.limits();
    // A window needs a positive extent both ways. Otherwise transformation 2 keeps the window it
    // had, but is still selected below.
    if (lim.x_min != ZOR_MISS && lim.x_max > lim.x_min && lim.y_max > lim.y_min) {
        Glim win{lim.x_min, lim.x_max, lim.y_min, lim.y_max};
        gset_win(2, &win);
    }
    gsel_norm_tran(2);
    return 0;
}

int MAP_get_window(Glim* wind) {
    if (wind != nullptr) GPH_get_win(2, wind);
    return 0;
}

// Height of the window actually set for transformation 2, which can differ from the map limits
// when MAP_setup did not set it. A failed inquiry gives 0, so callers must check before dividing
// by it.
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

// With null the caller gets the live domain, not a copy. Writing through that pointer neither
// clears the constants nor renews the limits.
Domain* MAP_get_domain(Domain* dom) {
    if (dom == nullptr) return current.domain_ptr();
    *dom = current.domain();
    return dom;
}

int MAP_print_domain() { return DOM_print(M_PRINT, current.domain_ptr()); }

int MAP_proj(int proj) {
    current.set_proj(proj);
    return 0;
}

int MAP_coord(float rlat, float rlon) {
    current.set_pole(rlat, rlon);
    return 0;
}

int MAP_proj_coord(float* value) {
    current.proj_coord(value);
    return 0;
}

int MAP_get_proj() { return current.domain().proj; }
float MAP_get_clat() { return current.domain().clat; }
float MAP_get_clon() { return current.domain().clon; }

int MAP_tran_center(float* x, float* y) { return MAP_tran(current.domain().clat, current.domain().clon, x, y); }

int MAP_set_limits() {
    current.set_limits();
    return 0;
}

// Works in two passes: the first switch returns if an input its kind needs is missing, the second
// finds two opposite corners. The limits are cleared at the start, so each early return leaves the
// map without any.
void MapProjector::set_limits() {
    MapState& st = st_;
    st.lim = NO_LIMITS;
    const MapProjection* e = MAP_projection(st.dom.proj);
    if (e == nullptr) return;
    const Domain& d = st.dom;
    float x0 = ZOR_MISS, y0 = ZOR_MISS, x1 = ZOR_MISS, y1 = ZOR_MISS;
    switch (e->limits) {
        case MAP_LIM_EARTH: {
            if (missing(d.dx) || missing(d.dy) || d.nx == ZOR_MISS || d.ny == ZOR_MISS) return;
            float cx, cy;
            if (!convert(d.clat, d.clon, &cx, &cy)) return;
            // The limits pass through the outermost grid points, and nx points span nx - 1 steps:
            // dx 10 and nx 101 give hx 500, so a centre at x 0 gives -500 to 500.
            double hx = (double)d.dx * (d.nx - 1) / 2, hy = (double)d.dy * (d.ny - 1) / 2;
            st.lim = {(float)(cx - hx), (float)(cx + hx), (float)(cy - hy), (float)(cy + hy)};
            return;
        }
        // For these kinds clat and clon are a corner and dx and dy the signed extents to the
        // opposite one, not a centre and a grid spacing.
        case MAP_LIM_PLAIN:
        case MAP_LIM_CONVERT:
        case MAP_LIM_AXES:
            if (missing(d.clat) || missing(d.clon) || missing(d.dx) || missing(d.dy)) return;
            break;
        // dx and dy are not required here: without them the limits still follow from the counts,
        // and only fx and fy become missing.
        case MAP_LIM_COUNTS:
        case MAP_LIM_REVERSED:
            if (missing(d.clat) || missing(d.clon) || d.nx == ZOR_MISS || d.ny == ZOR_MISS) return;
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
            // With clon 20 and ny 400, the first kind gives y from 20 to 420, the reversed one
            // from -20 to 380.
            if (e->limits == MAP_LIM_COUNTS) {
                y0 = d.clon;
                y1 = d.clon + (float)d.ny;
            } else {
                y0 = -d.clon;
                y1 = (float)d.ny - d.clon;
            }
            // Plot units per unit of dx: nx 500 over dx 50 gives 10. A zero or missing dx gives a
            // missing factor instead of a division by zero.
            st.fx = (d.dx != 0 && !missing(d.dx)) ? (double)d.nx / d.dx : ZOR_MISS;
            st.fy = (d.dy != 0 && !missing(d.dy)) ? (double)d.ny / d.dy : ZOR_MISS;
            break;
        case MAP_LIM_AXES: {
            // The three corner conversions run with both factors at zero. x1 is taken with the
            // second coordinate held at clon and y1 with the first held at clat; xa and ya are
            // discarded.
            st.fx = st.fy = 0;
            float xa, ya;
            bool ok = convert(d.clat, d.clon, &x0, &y0) && convert(d.clat + d.dx, d.clon, &x1, &ya) &&
                      convert(d.clat, d.clon + d.dy, &xa, &y1);
            // Comes before the test of ok, so that the temporary zero in fx does not outlast a
            // failed conversion.
            st.fx = ZOR_MISS;
            if (!ok) return;
            break;
        }
        default:
            if (!convert(d.clat, d.clon, &x0, &y0) || !convert(d.clat + d.dx, d.clon + d.dy, &x1, &y1))
                return;
            break;
    }
    // Sorting allows for negative extents and axes that run backwards: a plain clat of 1000 with
    // dx -900 gives 100 to 1000.
    st.lim = {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

int MAP_get_limits(MAP_limits* l) {
    if (l) *l = current.limits();
    return 0;
}

int MAP_set_view(MAP_limits* vp) {
    if (vp) current.set_view(*vp);
    return 0;
}

int MAP_get_up_left(float* x, float* y) {
    *x = current.limits().x_min;
    *y = current.limits().y_max;
    return 0;
}

// Without a projection every point is inside; with one but no limits, none is. Points on the edge
// count as inside.
int MapProjector::in_domain(float x, float y) const {
    const MapState& st = st_;
    if (st.dom.proj == ZOR_MISS) return 1;
    if (st.lim.x_min == ZOR_MISS) return 0;
    return (x >= st.lim.x_min && x <= st.lim.x_max && y >= st.lim.y_min && y <= st.lim.y_max) ? 1 : 0;
}

int MapProjector::in_grid_domain(float x, float y) const {
    const MapState& st = st_;
    if (st.dom.proj == ZOR_MISS) return 1;
    if (st.lim.x_min == ZOR_MISS) return 0;
    // The margin is three spacings on each side: limits 0 to 100 with dx 10 accept -30 to 130. A
    // missing spacing gives no margin.
    double wx = missing(st.dom.dx) ? 0 : 3.0 * st.dom.dx, wy = missing(st.dom.dy) ? 0 : 3.0 * st.dom.dy;
    return (x >= st.lim.x_min - wx && x <= st.lim.x_max + wx && y >= st.lim.y_min - wy &&
            y <= st.lim.y_max + wy)
               ? 1
               : 0;
}

int MAP_in_domain(float x, float y) { return current.in_domain(x, y); }
int MAP_in_grid_domain(float x, float y) { return current.in_grid_domain(x, y); }

// Grid transforms need a spacing and limits; without them there is no grid.
bool MapProjector::grid_usable() const {
    const MapState& st = st_;
    // Only x_min and y_max are tested because the grid's origin is the upper left corner. Zero
    // spacings are refused because grid_inverse divides by them.
    return !missing(st.dom.dx) && !missing(st.dom.dy) && st.dom.dx != 0 && st.dom.dy != 0 &&
           st.lim.x_min != ZOR_MISS && st.lim.y_max != ZOR_MISS;
}

// Grid y counts downward from the top: with x_min 0, y_max 400 and both spacings 10, grid point
// (3, 5) lies at (30, 350).
int MapProjector::grid_forward(float gx, float gy, float* x, float* y) const {
    if (missing(gx) || missing(gy) || !grid_usable()) {
        *x = *y = ZOR_MISS;
        return -1;
    }
    *x = (float)(st_.lim.x_min + (double)st_.dom.dx * gx);
    *y = (float)(st_.lim.y_max - (double)st_.dom.dy * gy);
    return 0;
}

// Keeps fractions and does not check the range, so a point outside the limits gives a negative or
// too large grid position.
int MapProjector::grid_inverse(float x, float y, float* gx, float* gy) const {
    if (missing(x) || missing(y) || !grid_usable()) {
        *gx = *gy = ZOR_MISS;
        return -1;
    }
    *gx = (float)((x - (double)st_.lim.x_min) / st_.dom.dx);
    *gy = (float)((st_.lim.y_max - (double)y) / st_.dom.dy);
    return 0;
}

// The grid transforms return 0 for success and -1 for failure, while MAP_tran and MAP_untran
// return 1 and 0.
int MAP_grid_tran(float gx, float gy, float* x, float* y) { return current.grid_forward(gx, gy, x, y); }
int MAP_grid_untran(float x, float y, float* gx, float* gy) { return current.grid_inverse(x, y, gx, gy); }

// Both domains are made as the current one would be, from its settings,
// without changing it.
int MAP_domain_tran(Domain* domain1, Domain* domain2, float x1, float y1, float* x2, float* y2) {
    if (domain1 == nullptr || domain2 == nullptr) {
        *x2 = *y2 = ZOR_MISS;
        return -1;
    }
    // Equal domains hand the point back as it came, without the rounding of a trip through
    // latitude and longitude.
    if (DOM_comp(domain1, domain2)) {
        *x2 = x1;
        *y2 = y1;
        return 0;
    }
    MapProjector from = current;
    float lat, lon;
    from.set_domain(domain1);
    if (from.inverse(x1, y1, &lat, &lon) == 1) {
        MapProjector to = from;
        to.set_domain(domain2);
        // forward writes missing values itself when it fails. As 0 is returned in that case too,
        // callers must test the coordinates to learn whether the point was converted.
        to.forward(lat, lon, x2, y2);
    } else {
        *x2 = *y2 = ZOR_MISS;
    }
    return 0;
}

int MapProjector::forward(float lat, float lon, float* x, float* y) {
    make_const();
    const MapProjection* e = made_entry_;
    *x = *y = ZOR_MISS;
    if (made_ != Made::made) return 0;
    double la = lat, lo = lon;
    // Only earth projections get these checks; for the others the coordinates go to the projection
    // as given, missing values included.
    if (e->earth) {
        // A point without a position cannot be shown; a far-out longitude
        // is first brought within one turn so that the steps below end.
        if (missing(la) || missing(lo)) return 0;
        // 1090 becomes 10 here, while 540 is left to the loops, which make it 180. On a huge
        // double, subtracting 360 may change nothing, and the loop would not end.
        if (lo < -720 || lo > 720) lo = std::fmod(lo, 360.0);
        while (lo < -180) lo += 360;
        while (lo > 180) lo -= 360;
    }
    double px, py;
    // Outputs are written only after both numbers prove finite, so a failure leaves the pair
    // missing, never half filled.
    if (e->ops->forward(st_, la, lo, &px, &py) != 1 || !std::isfinite(px) || !std::isfinite(py)) return 0;
    *x = (float)px;
    *y = (float)py;
    return 1;
}

// Mirrors forward, but returns the longitude as the projection gives it, without bringing it
// within one turn.
int MapProjector::inverse(float x, float y, float* lat, float* lon) {
    make_const();
    const MapProjection* e = made_entry_;
    *lat = *lon = ZOR_MISS;
    if (made_ != Made::made) return 0;
    if (e->earth && (missing(x) || missing(y))) return 0;
    double la, lo;
    if (e->ops->inverse(st_, x, y, &la, &lo) != 1 || !std::isfinite(la) || !std::isfinite(lo)) return 0;
    *lat = (float)la;
    *lon = (float)lo;
    return 1;
}

int MAP_tran(float lat, float lon, float* x, float* y) { return current.forward(lat, lon, x, y); }
int MAP_untran(float x, float y, float* lat, float* lon) { return current.inverse(x, y, lat, lon); }

int MAP_tran_ep(EarthPoint ept, Point* pt) { return MAP_tran(ept.lat, ept.lon, &pt->x, &pt->y); }

int MAP_tran_pe(Point pt, EarthPoint* ept) { return MAP_untran(pt.x, pt.y, &ept->lat, &ept->lon); }
