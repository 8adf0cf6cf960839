// Directions on the map, offset points, scale factors and the declutter
// grid of station plots.
#include "map/maptran.h"
#include "map/maptran_internal.h"
#include "map/maptran_proj.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

// Kilometres along a meridian for one degree of latitude; offset divides by it to turn distances
// into degrees.
constexpr double KM_PER_DEGREE = 111.195;
// Larger declutter grids than this are refused like a failed allocation.
constexpr int64_t MAX_CELLS = int64_t(1) << 26;

// Takes effect at the next MAP_plot_grid_init, which copies it to cell_limit; only setting it to 0
// acts at once, as MAP_plot_grid then accepts every point.
int plot_limit = 0;
// One counter per cell, row by row; while it is empty MAP_plot_grid turns nothing away.
constinit std::vector<int> cells;
// The grid the cells were made for; later domains cannot index past it.
int cell_nx = 0, cell_ny = 0, cell_limit = 0;

bool missing(double v) { return v == ZOR_MISS || !std::isfinite(v); }

}  // namespace

void MAP_reset_plot_grid() {
    plot_limit = 0;
    cells.clear();
    cells.shrink_to_fit();
    cell_nx = cell_ny = cell_limit = 0;
}

// Without a conversion the direction comes back as given, even a missing one, because that test
// runs before the check for missing values.
float MapProjector::dir_adj(float dir, float x, float y) {
    const MapProjOps* o = ops();
    if (o == nullptr || o->dir_adj == nullptr) return dir;
    if (missing(dir) || missing(x) || missing(y)) return ZOR_MISS;
    return (float)o->dir_adj(st_, dir, x, y);
}

float MapProjector::undir_adj(float dir, float x, float y) {
    const MapProjOps* o = ops();
    if (o == nullptr || o->undir_adj == nullptr) return dir;
    if (missing(dir) || missing(x) || missing(y)) return ZOR_MISS;
    return (float)o->undir_adj(st_, dir, x, y);
}

float MapProjector::uvdir_adj(float x, float y) {
    const MapProjOps* o = ops();
    if (o == nullptr || o->uvdir == nullptr) return 0;
    if (missing(x) || missing(y)) return ZOR_MISS;
    return (float)o->uvdir(st_, x, y);
}

float MapProjector::dir(float x1, float y1, float x2, float y2) {
    if (missing(x1) || missing(y1) || missing(x2) || missing(y2)) return ZOR_MISS;
    // With the x difference first, atan2 measures clockwise from up: a step of (1, 0) gives 90, a
    // step of (0, -1) gives 180.
    double c = MAP_R2D * atan2((double)x2 - x1, (double)y2 - y1);
    const MapProjOps* o = ops();
    // Without seg_dir the result stays relative to the map's up direction, not to true north.
    if (o == nullptr || o->seg_dir == nullptr) return (float)c;
    return (float)o->seg_dir(st_, c, x1, y1);
}

// Near a pole the eastward step has no length in degrees: steps from there
// go along the meridian only.
int MapProjector::offset(float xi, float yi, float dir, float rad, float* xf, float* yf) {
    float lat, lon;
    if (missing(dir) || missing(rad) || inverse(xi, yi, &lat, &lon) != 1) {
        *xf = *yf = ZOR_MISS;
        return 0;
    }
    double lat2 = lat + rad * cos(dir * MAP_D2R) / KM_PER_DEGREE;
    double lon2 = lon;
    // A degree of longitude shrinks with cos(lat): 111.195 km due east at latitude 60 adds 2
    // degrees. At the pole the divisor would approach 0.
    if (fabs(lat) < 90 - 0.001) lon2 += rad * sin(dir * MAP_D2R) / (KM_PER_DEGREE * cos(lat * MAP_D2R));
    return forward((float)lat2, (float)lon2, xf, yf);
}

float MapProjector::factor(float lat) {
    const MapProjOps* o = ops();
    if (o == nullptr || o->factor == nullptr) return 1;
    return (float)o->factor(st_, lat);
}

float MAP_dir_adj(float dir, float x, float y) { return MAP_current().dir_adj(dir, x, y); }
float MAP_undir_adj(float dir, float x, float y) { return MAP_current().undir_adj(dir, x, y); }
// The wind components are ignored; the angle depends on the position alone.
float MAP_uvdir_adj(float, float, float x, float y) { return MAP_current().uvdir_adj(x, y); }
float MAP_dir(float x1, float y1, float x2, float y2) { return MAP_current().dir(x1, y1, x2, y2); }
int MAP_offset(float xi, float yi, float dir, float rad, float* xf, float* yf) {
    return MAP_current().offset(xi, yi, dir, rad, xf, yf);
}
float MAP_factor(float lat, float) { return MAP_current().factor(lat); }

int MAP_set_plot_limit(int val) {
    plot_limit = val;
    return 0;
}

int MAP_get_plot_limit() { return plot_limit; }

int MAP_plot_grid_init() {
    cells.clear();
    cell_nx = cell_ny = 0;
    cell_limit = plot_limit;
    const Domain& d = MAP_current().domain();
    if (d.nx <= 0 || d.ny <= 0) return 0;
    int64_t len = int64_t(d.nx) * d.ny;
    if (plot_limit > 1) {
        const int64_t l = plot_limit;
        // Each grid step is split in both directions, so 100 x 80 with limit 3 needs 8000 * 9 =
        // 72000 cells. MAX_CELLS + 1 only marks a refused size, and the warning prints that
        // number.
        len = (l > MAX_CELLS || len * l > MAX_CELLS) ? MAX_CELLS + 1 : len * l * l;
    }
    try {
        if (len > MAX_CELLS) throw std::bad_alloc();
        cells.assign((size_t)len, 0);
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "MAP_plot_grid_init: No memory for %lld declutter cells\n", (long long)len);
        cells.clear();
        return 0;
    }
    cell_nx = d.nx;
    cell_ny = d.ny;
    return 0;
}

int MAP_plot_grid(float x, float y) {
    if (plot_limit == 0 || cell_limit == 0 || cells.empty()) return 1;
    float gx, gy;
    if (MAP_grid_untran(x, y, &gx, &gy) != 0) return 0;
    // Written as a negated range test so that NaN is turned away too.
    if (!(gx >= 0 && gx <= cell_nx - 1 && gy >= 0 && gy <= cell_ny - 1)) return 0;
    // Limit -1 asks only for a place inside the grid; no cell is taken.
    if (cell_limit == -1) return 1;
    double index;
    if (cell_limit >= 1) {
        const double l = cell_limit;
        // With limit 2 and cell_nx 10, the point (3.6, 1.4) gives 7.2 + 2 * 20, so cell 47.
        index = std::trunc(gx * l + std::trunc(gy * l) * cell_nx * l);
    } else {
        const double k = -(double)cell_limit;
        // Below -1 the cells span k grid steps, but rows stay cell_nx apart: with k 3 and cell_nx
        // 10, (7.5, 4) gives 2.5 + 1 * 10, so cell 12.
        index = std::trunc(gx / k + std::trunc(gy / k) * cell_nx);
    }
    if (!(index >= 0 && index < (double)cells.size())) return 0;
    int& cell = cells[(size_t)index];
    // The first item to reach a cell keeps it until the next MAP_plot_grid_init, so the order of
    // calls decides which items are shown.
    if (cell >= 1) return 0;
    cell++;
    return 1;
}
