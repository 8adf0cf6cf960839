// Grid operations that need the geographic position of each point: point
// fields (latitude, longitude, map coordinates), the Coriolis parameter and
// the rotation of true-north winds onto the grid's axes. Each works in place
// and makes the grid's domain current only while it runs.
#include <cfloat>
#include <cmath>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/maptran_table.h"

namespace {

const double D2R = 0.017453292519943334;
const double R2D = 57.295779513082195;
// Twice the earth's rotation rate, in units of 1e-5 per second.
const double OMEGA2 = 14.584;

// The test is false for NaN as well as for infinities and values beyond float range, so all of
// these become the missing value. Callers can divide by zero and leave the result to this check.
inline float keep(double r) { return std::fabs(r) <= FLT_MAX ? (float)r : ZOR_MISS_F; }

// Guards the loops below, which walk the array with a bare pointer and need an array and positive
// dimensions.
bool has_values(const GRD_report* g) {
    return g != nullptr && g->grid != nullptr && g->domain.nx > 0 && g->domain.ny > 0;
}

// Map positions of the points of domain d in its projection p: point
// (i, j) at (x0 + i dx, y0 - j dy); false when the centre cannot be
// projected.
bool origin(MapProjector& p, const Domain& d, double* x0, double* y0) {
    float xc, yc;
    // The projector can report failure by its return value or by a missing coordinate, so both are
    // tested. On failure x0 and y0 stay as the caller set them.
    if (p.forward(d.clat, d.clon, &xc, &yc) != 1 || xc == ZOR_MISS_F || yc == ZOR_MISS_F) return false;
    *x0 = xc - (double)d.dx * (d.nx - 1) / 2.0;
    *y0 = yc + (double)d.dy * (d.ny - 1) / 2.0;
    return true;
}

}  // namespace

// Overwrites each value that is not missing with the chosen coordinate of its point. An unknown
// oper returns 0 before anything is changed.
int GRD_point_locate(GRD_report* grid, const char* oper) {
    if (grid == nullptr || oper == nullptr) return 0;
    enum { LAT, LON, PX, PY } what;
    if (stricmp(oper, "lat") == 0)
        what = LAT;
    else if (stricmp(oper, "lon") == 0)
        what = LON;
    else if (stricmp(oper, "projx") == 0)
        what = PX;
    else if (stricmp(oper, "projy") == 0)
        what = PY;
    else
        return 0;
    // Indexed by the enum above, so the two must keep the same order.
    static const char* const info[] = {"Latitude (deg)", "Longitude (deg)", "Projection X", "Projection Y"};
    zor_strlcpy(grid->info, info[what], sizeof grid->info);
    zor_strlcpy(grid->units, what == LAT || what == LON ? "deg" : "", sizeof grid->units);
    grid->var = 0;
    // Comes after the labels are set, so a grid without values still gets its new info and units.
    if (!has_values(grid)) return 0;

    const Domain& d = grid->domain;
    MapProjector proj(d);
    double x0 = 0, y0 = 0;
    const bool placed = origin(proj, d, &x0, &y0);
    float* v = grid->grid;
    for (int j = 0; j < d.ny; j++) {
        for (int i = 0; i < d.nx; i++, v++) {
            if (*v == ZOR_MISS_F) continue;
            // If the centre could not be projected no point has a position, and the whole field
            // becomes missing.
            if (!placed) {
                *v = ZOR_MISS_F;
                continue;
            }
            const float x = (float)(x0 + (double)i * d.dx), y = (float)(y0 - (double)j * d.dy);
            if (what == PX) {
                *v = x;
            } else if (what == PY) {
                *v = y;
            } else {
                float lat = ZOR_MISS_F, lon = ZOR_MISS_F;
                proj.inverse(x, y, &lat, &lon);
                if (lat == ZOR_MISS_F || lon == ZOR_MISS_F || !std::isfinite(lat) || !std::isfinite(lon)) {
                    *v = ZOR_MISS_F;
                } else if (what == LAT) {
                    *v = lat;
                } else {
                    // One turn brings longitudes up to 360 degrees outside the range back into it:
                    // 200 becomes -160 and -190 becomes 170. Both -180 and 180 are left as they
                    // are.
                    if (lon < -180) lon += 360;
                    if (lon > 180) lon -= 360;
                    *v = lon;
                }
            }
        }
    }
    return 0;
}

// Combines each value z with the Coriolis parameter f of its point. The operators ending in "-"
// swap the operands: "sub" gives z - f, "sub-" gives f - z. An unknown oper leaves the grid
// unchanged and returns 0.
int GRD_coriolis(GRD_report* grid, const char* oper) {
    if (grid == nullptr || oper == nullptr) return 0;
    enum { ADD, SUB, RSUB, MUL, DIV, RDIV } how;
    if (stricmp(oper, "add") == 0)
        how = ADD;
    else if (stricmp(oper, "sub") == 0)
        how = SUB;
    else if (stricmp(oper, "sub-") == 0)
        how = RSUB;
    else if (stricmp(oper, "mul") == 0)
        how = MUL;
    else if (stricmp(oper, "div") == 0)
        how = DIV;
    else if (stricmp(oper, "div-") == 0)
        how = RDIV;
    else
        return 0;
    if (!has_values(grid)) return 0;

    auto combine = [how](float z, double lat) -> float {
        // At latitude 30 the sine is 0.5 and f is 7.292; south of the equator f is negative. On
        // the equator f is 0, so "div" yields no finite number and keep() makes the point missing.
        const double f = OMEGA2 * std::sin(lat * D2R);
        switch (how) {
            case ADD: return keep(z + f);
            case SUB: return keep(z - f);
            case RSUB: return keep(f - z);
            case MUL: return keep(z * f);
            case DIV: return keep(z / f);
            case RDIV: return keep(f / z);
        }
        return ZOR_MISS_F;
    };
    const Domain& d = grid->domain;
    float* v = grid->grid;
    // On a projection in degrees latitude depends on the row alone, so it is worked out once per
    // row without the projector.
    if (MAP_proj_row(d.proj).degrees) {
        const double latmin = d.clat - (double)d.dy * (d.ny - 1) / 2.0;
        for (int j = 0; j < d.ny; j++) {
            // Row 0 is the northernmost. With clat = 45, dy = 1 and ny = 11, latmin is 40, row 0
            // lies at 50 and row 10 at 40.
            const double lat = latmin + (double)d.dy * (d.ny - 1 - j);
            for (int i = 0; i < d.nx; i++, v++)
                if (*v != ZOR_MISS_F) *v = combine(*v, lat);
        }
        return 0;
    }
    MapProjector proj(d);
    double x0 = 0, y0 = 0;
    const bool placed = origin(proj, d, &x0, &y0);
    for (int j = 0; j < d.ny; j++) {
        for (int i = 0; i < d.nx; i++, v++) {
            if (*v == ZOR_MISS_F) continue;
            float lat = ZOR_MISS_F, lon = ZOR_MISS_F;
            if (placed) proj.inverse((float)(x0 + (double)i * d.dx), (float)(y0 - (double)j * d.dy), &lat, &lon);
            // A point off the earth has no latitude and so no Coriolis parameter.
            *v = lat == ZOR_MISS_F || !std::isfinite(lat) ? ZOR_MISS_F : combine(*v, lat);
        }
    }
    return 0;
}

// Turns each wind vector and keeps its speed. Both components are rewritten together, and a point
// where either is missing, or where the position or adjusted direction cannot be found, keeps both
// old values. Positions come from ugrid's domain, and vgrid is walked in the same point order.
int GRD_correct_UV(GRD_report* ugrid, GRD_report* vgrid) {
    if (!has_values(ugrid) || !has_values(vgrid) ||
        (long long)ugrid->domain.nx * ugrid->domain.ny != (long long)vgrid->domain.nx * vgrid->domain.ny) {
        MESS_print(M_WARN_C, "GRD_correct_UV: Invalid grids\n");
        return -1;
    }
    const Domain& d = ugrid->domain;
    MapProjector proj(d);
    float* u = ugrid->grid;
    float* v = vgrid->grid;
    for (int j = 0; j < d.ny; j++) {
        for (int i = 0; i < d.nx; i++, u++, v++) {
            if (*u == ZOR_MISS_F || *v == ZOR_MISS_F) continue;
            float x, y;
            if (proj.grid_forward((float)i, (float)j, &x, &y) != 0) continue;
            const double speed = std::sqrt((double)*u * *u + (double)*v * *v);
            // The direction is the one the wind blows from, hence the negated components: u = 10,
            // v = 0 gives -90, a west wind. Near calm, the direction is taken as 0. The lines
            // below negate again to return to components.
            const double dir = speed < 0.01 ? 0.0 : std::atan2(-(double)*u, -(double)*v) * R2D;
            const float a = proj.dir_adj((float)dir, x, y);
            if (a == ZOR_MISS_F) continue;
            *u = keep(-speed * std::sin(a * D2R));
            *v = keep(-speed * std::cos(a * D2R));
        }
    }
    return 0;
}
