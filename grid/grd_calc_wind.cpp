// Grid calculator implementations of the wind and vector functions: speed
// and direction from components, components from direction and speed
// (relative to true north or to the grid's axes), dot and cross products and
// vector differences. Directions are where the wind blows from, in degrees
// clockwise from north (or from the grid's up direction). Each point reads
// its operands before its result is written, so an output that is also an
// operand works in place. The grid-relative components also turn their
// direction grid onto the grid's axes.
#include <cfloat>
#include <cmath>

#include "foundation.h"
#include "foundation/vecttool.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"

namespace {

const double R2D = 57.295779513082195;

inline float keep(double r) { return std::fabs(r) <= FLT_MAX ? (float)r : ZOR_MISS_F; }

// Operand k at point i: a grid's value or the constant.
inline float at(const GRD_calc_call& c, int k, size_t i) {
    const float* d = c.data(k);
    return d != nullptr ? d[i] : c.value(k);
}

bool to_units(const GRD_calc_call& c, int k, const char* units) { return GRD_calc_units(c, k, units); }

// Direction the wind (u, v) blows from, 0 to 360; 0 for a calm.
double direction(float u, float v) {
    if (u == 0 && v == 0) return 0;
    double d = std::atan2(-(double)u, -(double)v) * R2D;
    if (d < 0) d += 360;
    return d;
}

double into_circle(double d) {
    if (d < 0) d += 360;
    if (d > 360) d -= 360;
    return d;
}

// Calls f(i, x, y) at every point with its map position in the output's
// projection p.
template <class F>
void each_position(const GRD_calc_call& c, const MapProjector& p, F f) {
    size_t i = 0;
    for (int j = 0; j < c.ny; j++) {
        for (int k = 0; k < c.nx; k++, i++) {
            float x = ZOR_MISS_F, y = ZOR_MISS_F;
            if (p.grid_forward((float)k, (float)j, &x, &y) != 0) x = y = ZOR_MISS_F;
            f(i, x, y);
        }
    }
}

// Speed, direction or products of the wind (operands 1 and 2) at each point.
template <class F>
void walk_uv(const GRD_calc_call& c, F f) {
    float* o = c.ptr[0];
    const size_t n = c.points();
    for (size_t i = 0; i < n; i++) {
        const float u = at(c, 1, i), v = at(c, 2, i);
        o[i] = u == ZOR_MISS_F || v == ZOR_MISS_F ? ZOR_MISS_F : f(u, v);
    }
}

// Components from direction (operand 1) and speed (operand 2); grid-relative
// ones take the direction turned onto the grid at each point, and leave it
// in a direction grid there, which then holds grid-relative directions.
void components(const GRD_calc_call& c, bool u_part, bool grid_relative) {
    float* o = c.ptr[0];
    auto one = [&](size_t i, float dir, float spd) {
        float u = ZOR_MISS_F, v = ZOR_MISS_F;
        if (dir != ZOR_MISS_F && spd != ZOR_MISS_F) wind2vect(dir, spd, &u, &v);
        o[i] = u_part ? u : v;
    };
    if (!grid_relative) {
        for (size_t i = 0; i < c.points(); i++) one(i, at(c, 1, i), at(c, 2, i));
        return;
    }
    float* dirs = c.ptr[c.first];  // NULL for a constant direction
    MapProjector proj(c.out()->domain);
    each_position(c, proj, [&](size_t i, float x, float y) {
        const float d = at(c, 1, i), spd = at(c, 2, i);
        const float turned = d == ZOR_MISS_F || x == ZOR_MISS_F ? ZOR_MISS_F : proj.dir_adj(d, x, y);
        // Written before the component, so that an output that is also the
        // direction operand ends up holding the component.
        if (dirs != nullptr && turned != ZOR_MISS_F && spd != ZOR_MISS_F) dirs[i] = turned;
        one(i, turned, spd);
    });
}

}  // namespace

// 1 done; 0 refused: an unknown row, or a wind operand that cannot be
// taken in m/s (said by GRD_calc_units).
int GRD_calc_wind(GRD_calc_call& c) {
    GRD_report* o = c.out();
    const bool own = c.type[0] == '\0';
    switch (c.func->op) {
        case GRD_OP_SPEED:
        case GRD_OP_SPD:
            if (!to_units(c, 1, "m/s") || !to_units(c, 2, "m/s")) return 0;
            if (c.func->op == GRD_OP_SPD && own && c.grid(1) != nullptr) GRD_make_vectype(o, "Speed", c.grid(1), c.grid(2));
            walk_uv(c, [](float u, float v) { return keep(std::sqrt((double)u * u + (double)v * v)); });
            break;
        case GRD_OP_WDIR:
            if (!to_units(c, 1, "m/s") || !to_units(c, 2, "m/s")) return 0;
            walk_uv(c, [](float u, float v) { return (float)into_circle(direction(u, v)); });
            break;
        case GRD_OP_EWDIR: {
            if (!to_units(c, 1, "m/s") || !to_units(c, 2, "m/s")) return 0;
            MapProjector proj(o->domain);
            float* out = c.ptr[0];
            each_position(c, proj, [&](size_t i, float x, float y) {
                const float u = at(c, 1, i), v = at(c, 2, i);
                if (u == ZOR_MISS_F || v == ZOR_MISS_F || x == ZOR_MISS_F) {
                    out[i] = ZOR_MISS_F;
                    return;
                }
                const float d = proj.undir_adj((float)direction(u, v), x, y);
                out[i] = d == ZOR_MISS_F ? ZOR_MISS_F : (float)into_circle(d);
            });
            break;
        }
        case GRD_OP_UWND:
        case GRD_OP_VWND:
        case GRD_OP_UWNDG:
        case GRD_OP_VWNDG: {
            const int op = c.func->op;
            if (!to_units(c, 2, "m/s")) return 0;
            components(c, op == GRD_OP_UWND || op == GRD_OP_UWNDG, op == GRD_OP_UWNDG || op == GRD_OP_VWNDG);
            break;
        }
        case GRD_OP_DOT:
        case GRD_OP_CROSS: {
            const bool dot = c.func->op == GRD_OP_DOT;
            float* out = c.ptr[0];
            for (size_t i = 0; i < c.points(); i++) {
                const float ua = at(c, 1, i), va = at(c, 2, i), ub = at(c, 3, i), vb = at(c, 4, i);
                if (ua == ZOR_MISS_F || va == ZOR_MISS_F || ub == ZOR_MISS_F || vb == ZOR_MISS_F)
                    out[i] = ZOR_MISS_F;
                else
                    out[i] = keep(dot ? (double)ua * ub + (double)va * vb : (double)ua * vb - (double)va * ub);
            }
            break;
        }
        case GRD_OP_VDIFF: {
            if (own && c.grid(1) != nullptr)
                GRD_make_vectype(o, "Vector Diff", c.grid(1), c.grid(2), c.grid(3), c.grid(4));
            float *ox = c.ptr[0], *oy = c.ptr[1];
            for (size_t i = 0; i < c.points(); i++) {
                const float ua = at(c, 1, i), va = at(c, 2, i), ub = at(c, 3, i), vb = at(c, 4, i);
                const bool miss = ua == ZOR_MISS_F || va == ZOR_MISS_F || ub == ZOR_MISS_F || vb == ZOR_MISS_F;
                ox[i] = miss ? ZOR_MISS_F : keep((double)ua - ub);
                oy[i] = miss ? ZOR_MISS_F : keep((double)va - vb);
            }
            break;
        }
        default: return 0;
    }
    return 1;
}
