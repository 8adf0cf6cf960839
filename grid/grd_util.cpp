// Grid utilities: bilinear values at grid coordinates and plot positions,
// printing and editing a value under the pointer, projected positions of
// grid points, resampling onto another domain, extremes and statistics,
// cut-off, scaling and offset. -9999 is missing throughout.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"

namespace {

bool has_values(const GRD_report* g) {
    // The size test matters to callers as well: points() converts both dimensions to size_t, where
    // a negative one would become huge.
    return g != nullptr && g->grid != nullptr && g->domain.nx > 0 && g->domain.ny > 0;
}

size_t points(const GRD_report* g) { return (size_t)g->domain.nx * (size_t)g->domain.ny; }

// Grid coordinates of plot position (x, y) of `domain` (NULL or without a
// projection: the current domain).
void grid_coords(GRD_report* grid, Domain* domain, float x, float y, float* gx, float* gy) {
    if (domain != nullptr && domain->proj != ZOR_MISS) {
        Domain from = *domain;
        float x2, y2;
        // The position is first carried from the other domain to the grid's own, and the result is
        // then turned into grid coordinates there.
        MAP_domain_tran(&from, &grid->domain, x, y, &x2, &y2);
        MapProjector(grid->domain).grid_inverse(x2, y2, gx, gy);
    } else {
        // No grid is passed here, so the result depends on the current map settings and not on the
        // grid's domain.
        MAP_grid_untran(x, y, gx, gy);
    }
}

}  // namespace

float GRD_get_value(GRD_report* grid, float gx, float gy) {
    if (!has_values(grid)) return ZOR_MISS_F;
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    // The negated comparisons also reject NaN. The upper limit allows 0.0001 past the last point
    // for rounding: with nx = 10, coordinates up to about 9.0001 are accepted.
    if (!(gx >= 0) || !(gy >= 0) || (double)gx > nx - 0.9999 || (double)gy > ny - 0.9999) return ZOR_MISS_F;
    const int i = (int)gx, j = (int)gy;
    const float fx = gx - (float)i, fy = gy - (float)j;
    const float* g = grid->grid;
    const size_t base = (size_t)i + (size_t)j * nx;
    // On the last column or row there is no neighbour to read, so the point's own value stands in
    // and the array is not overrun. With nx = 10 this holds for i = 9 but not for i = 8.
    const bool last_col = i + 1 > nx - 0.9999;
    const bool last_row = j + 1 > ny - 0.9999;
    const float z00 = g[base];
    const float z10 = last_col ? z00 : g[base + 1];
    const float z01 = last_row ? z00 : g[base + nx];
    const float z11 = last_col || last_row ? z00 : g[base + nx + 1];
    // Only corners that carry weight count: a hole next to an exact grid
    // point, or beside the row or column the point lies on, leaves it its
    // value.
    const float w00 = (1 - fy) * (1 - fx), w10 = (1 - fy) * fx, w01 = (1 - fx) * fy, w11 = fy * fx;
    const float z[4] = {z00, z10, z01, z11};
    const float w[4] = {w00, w10, w01, w11};
    float sum = 0;
    for (int k = 0; k < 4; k++) {
        if (w[k] == 0) continue;
        // One missing corner with weight makes the whole result missing; the other corners are not
        // reweighted to fill the gap.
        if (z[k] == ZOR_MISS_F) return ZOR_MISS_F;
        sum += w[k] * z[k];
    }
    return sum;
}

float GRD_get_value_domain(GRD_report* grid, Domain* domain, float* x, float* y) {
    if (grid == nullptr || x == nullptr || y == nullptr) return ZOR_MISS_F;
    float gx, gy;
    // x and y serve both ways: they bring in the plot position and leave with the grid
    // coordinates, even when the value turns out missing.
    grid_coords(grid, domain, *x, *y, &gx, &gy);
    *x = gx;
    *y = gy;
    return GRD_get_value(grid, gx, gy);
}

int GRD_print_value(float x, float y, GRD_report* grid) {
    if (grid == nullptr) return 0;
    Domain cur;
    MAP_get_domain(&cur);
    // The call replaces x and y with grid coordinates, and those are what gets printed. A missing
    // value leaves just the coordinates on the line.
    float v = GRD_get_value_domain(grid, &cur, &x, &y);
    MESS_print(M_PRINT, "Grid: %6.2f,%6.2f", x, y);
    if (v != ZOR_MISS_F) MESS_print(M_PRINT, " = %6.2f", v);
    MESS_print(M_PRINT, "\n");
    return 0;
}

int GRD_print_value2(float x, float y, GRD_report* grid1, GRD_report* grid2) {
    if (grid1 == nullptr || grid2 == nullptr) return 0;
    Domain cur;
    MAP_get_domain(&cur);
    // The first lookup overwrites x and y, so the second grid needs its own copy of the plot
    // position. The coordinates printed are those in grid1.
    float x2 = x, y2 = y;
    float v1 = GRD_get_value_domain(grid1, &cur, &x, &y);
    float v2 = GRD_get_value_domain(grid2, &cur, &x2, &y2);
    MESS_print(M_PRINT, "Grid: %6.2f,%6.2f", x, y);
    if (v1 != ZOR_MISS_F)
        MESS_print(M_PRINT, " = %6.2f", v1);
    else
        MESS_print(M_PRINT, " = ");
    if (v2 != ZOR_MISS_F) MESS_print(M_PRINT, ",%6.2f", v2);
    MESS_print(M_PRINT, "\n");
    return 0;
}

int GRD_edit_value(const char*, float x, float y, GRD_report* grid) {
    if (!has_values(grid)) return -1;
    Domain cur;
    MAP_get_domain(&cur);
    float gx, gy;
    grid_coords(grid, cur.proj == ZOR_MISS ? nullptr : &cur, x, y, &gx, &gy);
    // This is tested before rounding, because converting a NaN or infinite coordinate to an index
    // would be undefined.
    if (gx == ZOR_MISS_F || !std::isfinite(gx) || !std::isfinite(gy)) return -1;
    // Nearest point: the coordinates plus one half, truncated toward zero.
    const double tx = std::trunc((double)gx + 0.5) + 0.0, ty = std::trunc((double)gy + 0.5) + 0.0;
    if (tx < 0 || tx >= grid->domain.nx || ty < 0 || ty >= grid->domain.ny) {
        MESS_print(M_PRINT, "Grid: %3.0f,%3.0f Off grid\n", tx, ty);
        return -1;
    }
    const int ix = (int)tx, iy = (int)ty;
    // At whole coordinates a single corner carries weight, so this reads the stored value itself,
    // whatever its neighbours hold.
    float v = GRD_get_value(grid, (float)ix, (float)iy);
    if (v == ZOR_MISS_F)
        MESS_print(M_PRINT, "Grid: %3.0f,%3.0f Val = MISS ", (float)ix, (float)iy);
    else
        MESS_print(M_PRINT, "Grid: %3.0f,%3.0f Val = %6.2f ", (float)ix, (float)iy, v);
    char answer[40] = "";
    ZOR_prompts("New value: ", answer, sizeof answer);
    if (answer[0] == '\0') return 0;  // an empty answer keeps the value
    char* end = nullptr;
    float nv = std::strtof(answer, &end);
    // The whole answer has to be a number: text left after it, NaN and infinity are refused, and
    // the old value stays. Typing -9999 makes the point missing.
    if (*end != '\0' || !std::isfinite(nv)) {
        MESS_print(M_WARN, "GRD_edit_value: Not a number: %s\n", answer);
        return 0;
    }
    grid->grid[(size_t)ix + (size_t)iy * grid->domain.nx] = nv;
    return 0;
}

int GRD_proj_XY(GRD_report* grid, Domain* domain, float** grdx, float** grdy) {
    if (grid == nullptr || domain == nullptr || grdx == nullptr || grdy == nullptr) return -1;
    const Domain& gd = grid->domain;
    // Both pointers must be null or come from malloc on entry, since old arrays are released here.
    // After a failure past this point both are null; after success the caller frees them.
    std::free(*grdx);
    std::free(*grdy);
    *grdx = *grdy = nullptr;
    if (gd.nx <= 0 || gd.ny <= 0 || (long long)gd.nx * gd.ny > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRD_proj_XY: Unable to allocate grid arrays\n");
        return -1;
    }
    const size_t n = points(grid);
    *grdx = static_cast<float*>(std::malloc(n * sizeof(float)));
    *grdy = static_cast<float*>(std::malloc(n * sizeof(float)));
    if (*grdx == nullptr || *grdy == nullptr) {
        std::free(*grdx);
        std::free(*grdy);
        *grdx = *grdy = nullptr;
        MESS_print(M_WARN, "GRD_proj_XY: Unable to allocate grid arrays\n");
        return -1;
    }
    MapProjector own(gd);
    float xc, yc;
    own.forward(gd.clat, gd.clon, &xc, &yc);
    // The domain is described by its centre, so the first corner lies half the extent away: with
    // 11 points and dx = 10 it is 50 below the centre in x.
    const float x0 = xc - gd.dx * (gd.nx - 1) / 2;
    const float y0 = yc - gd.dy * (gd.ny - 1) / 2;
    size_t k = 0;
    // The arrays begin with row j = ny - 1 and end with row 0, so element 0 belongs to i = 0 in
    // the last row. This pass stores latitude in grdx and longitude in grdy.
    for (int j = gd.ny - 1; j >= 0; j--)
        for (int i = 0; i < gd.nx; i++, k++) own.inverse(x0 + i * gd.dx, y0 + j * gd.dy, &(*grdx)[k], &(*grdy)[k]);
    MapProjector target(*domain);
    for (k = 0; k < n; k++) {
        // Latitude and longitude are taken out first, because the projected position is written
        // over the same two elements.
        float lat = (*grdx)[k], lon = (*grdy)[k];
        target.forward(lat, lon, &(*grdx)[k], &(*grdy)[k]);
    }
    return 0;
}

int GRD_remap(GRD_report* ogrid, Domain* domain, GRD_report* igrid) {
    if (ogrid == nullptr || domain == nullptr || !has_values(igrid)) return -1;
    if (domain->nx <= 0 || domain->ny <= 0 || (long long)domain->nx * domain->ny > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRD_remap: Invalid domain size %d x %d\n", domain->nx, domain->ny);
        return -1;
    }
    // The result is built in a separate record that starts with the input's identity. The input
    // stays readable throughout, and ogrid is unchanged if an allocation fails.
    GRD_report out = *igrid;
    out.domain = *domain;
    // This replaces the pointer copied from igrid, so freeing out.grid later does not touch the
    // input's values.
    if (!GRD_alloc(&out)) return -1;
    Domain to = *domain, from = igrid->domain;
    const int nx = to.nx, ny = to.ny;
    const size_t n = points(&out);
    // Projected positions of the output points in their domain; when both
    // domains share one projection they are the input's positions too,
    // otherwise they go through latitude and longitude.
    float* px = static_cast<float*>(std::malloc(n * sizeof(float)));
    float* py = static_cast<float*>(std::malloc(n * sizeof(float)));
    if (px == nullptr || py == nullptr) {
        std::free(px);
        std::free(py);
        std::free(out.grid);
        MESS_print(M_WARN, "GRD_remap: No memory for grid field\n");
        return -1;
    }
    // With a shared projection the trip through latitude and longitude can be skipped, as
    // projected positions mean the same in both domains.
    const bool same_proj = DOM_comp_proj(&to, &from) != 0;
    MapProjector to_proj(to);
    size_t k = 0;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++, k++) {
            to_proj.grid_forward((float)i, (float)j, &px[k], &py[k]);
            if (!same_proj) {
                float lat, lon;
                to_proj.inverse(px[k], py[k], &lat, &lon);
                // From here px and py hold latitude and longitude instead of projected positions;
                // the second loop tests same_proj to know which it reads.
                px[k] = lat;
                py[k] = lon;
            }
        }
    MapProjector from_proj(from);
    for (k = 0; k < n; k++) {
        float x = px[k], y = py[k], gx, gy;
        if (!same_proj) from_proj.forward(px[k], py[k], &x, &y);
        from_proj.grid_inverse(x, y, &gx, &gy);
        // Output points outside the input grid, or next to a hole that carries weight, become
        // missing.
        out.grid[k] = GRD_get_value(igrid, gx, gy);
    }
    std::free(px);
    std::free(py);
    *ogrid = out;
    return 0;
}

int GRD_maxmin(GRD_report* grid, float* max, float* min) {
    float mx = ZOR_MISS_F, mn = ZOR_MISS_F;
    int res = -1;
    if (has_values(grid)) {
        res = 0;
        const size_t n = points(grid);
        for (size_t i = 0; i < n; i++) {
            float v = grid->grid[i];
            if (v == ZOR_MISS_F) continue;
            // The first value present sets both extremes. After that a value cannot lie above the
            // maximum and below the minimum at once, so the else chain misses nothing.
            if (mx == ZOR_MISS_F) {
                mx = mn = v;
            } else if (v > mx) {
                mx = v;
            } else if (v < mn) {
                mn = v;
            }
        }
    }
    if (max != nullptr) *max = mx;
    if (min != nullptr) *min = mn;
    // The result is 0 for any grid with an array, even if all its values are missing; both
    // extremes are then -9999.
    return res;
}

int GRD_UVmax(GRD_report* ugrid, GRD_report* vgrid, float* max) {
    if (max != nullptr) *max = ZOR_MISS_F;
    if (!has_values(ugrid) || !has_values(vgrid) || points(ugrid) != points(vgrid)) return -1;
    float mx = ZOR_MISS_F;
    const size_t n = points(ugrid);
    for (size_t i = 0; i < n; i++) {
        const float u = ugrid->grid[i], v = vgrid->grid[i];
        // A point counts only when both components are present. Components 3 and 4 give a speed of
        // 5.
        if (u == ZOR_MISS_F || v == ZOR_MISS_F) continue;
        const float s = std::sqrt(u * u + v * v);
        if (mx == ZOR_MISS_F || s > mx) mx = s;
    }
    if (max != nullptr) *max = mx;
    return 0;
}

int GRD_stats(const char* oper, GRD_report* grid, float* values) {
    if (values == nullptr) return 0;
    // Both elements are written whatever the operation, so the caller must provide room for two
    // floats.
    values[0] = values[1] = ZOR_MISS_F;
    if (oper == nullptr) return 0;
    bool paired = false;
    const GRD_calc_func* row = GRD_calc_stat_row(oper, &paired);
    if (row == nullptr) return 0;
    // The paired words add the count to the mean and the minimum to the
    // maximum.
    const bool avg = row->op == GRD_OP_AVG && !paired, avgnum = row->op == GRD_OP_AVG && paired;
    const bool max = row->op == GRD_OP_MAX && !paired, maxmin = row->op == GRD_OP_MAX && paired;
    const bool min = row->op == GRD_OP_MIN;
    if (!has_values(grid)) return 0;
    if (avg || avgnum) {
        float sum = 0;
        int count = 0;
        const size_t n = points(grid);
        for (size_t i = 0; i < n; i++)
            if (grid->grid[i] != ZOR_MISS_F) {
                sum += grid->grid[i];
                count++;
            }
        // Missing points enter neither the sum nor the count: 2, missing and 4 give a mean of 3
        // and a count of 2. The test avoids dividing by zero when nothing is present.
        values[0] = count > 0 ? sum / (float)count : ZOR_MISS_F;
        if (avgnum) values[1] = (float)count;
        return 1;
    }
    float mx, mn;
    GRD_maxmin(grid, &mx, &mn);
    if (max || maxmin) values[0] = mx;
    if (min) values[0] = mn;
    if (maxmin) values[1] = mn;
    return 1;
}

int GRD_cutoff(GRD_report* ogrid, const char* cmd, float cutoff, float nval, GRD_report* igrid) {
    if (ogrid == nullptr || !has_values(igrid)) return -1;
    // A null or unknown command gives mode 0, which changes no value; with a separate output the
    // result is then a plain copy.
    const int mode = cmd == nullptr ? 0 : stricmp(cmd, "lower") == 0 ? 1 : stricmp(cmd, "higher") == 0 ? 2 : 0;
    const size_t n = points(igrid);
    float* out = igrid->grid;
    if (ogrid != igrid) {
        GRD_report copy = *igrid;
        // GRD_alloc replaces the array pointer in the copy, so the output gets its own values and
        // igrid stays as it is. An array ogrid held before is not freed.
        if (!GRD_alloc(&copy)) return -1;
        out = copy.grid;
        std::memcpy(out, igrid->grid, n * sizeof(float));
        *ogrid = copy;
    }
    for (size_t i = 0; i < n; i++) {
        const float v = out[i];
        if (v == ZOR_MISS_F) continue;
        // The comparisons are strict, so a value equal to the cutoff stays. With "lower", cutoff 0
        // and nval 0, -3 becomes 0 and 5 is kept. Passing -9999 as nval masks the points instead.
        if ((mode == 1 && v < cutoff) || (mode == 2 && v > cutoff)) out[i] = nval;
    }
    return 0;
}

int GRD_scale(GRD_report* grid, float scale) {
    if (!has_values(grid)) return -1;
    const size_t n = points(grid);
    for (size_t i = 0; i < n; i++)
        if (grid->grid[i] != ZOR_MISS_F) grid->grid[i] *= scale;
    return 0;
}

int GRD_offset(GRD_report* grid, float offset) {
    if (!has_values(grid)) return -1;
    const size_t n = points(grid);
    for (size_t i = 0; i < n; i++)
        if (grid->grid[i] != ZOR_MISS_F) grid->grid[i] += offset;
    return 0;
}
