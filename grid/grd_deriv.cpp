// Finite-difference operators on a grid's own domain: first derivatives
// along x and y, the Laplacian and the kinematics of a wind (convergence,
// vorticity, the two deformations, advection of a scalar). Derivatives are
// per 100 km: map units on projected grids (times the map factor when the
// domain has one), 1.11195 times the spacing in degrees on latitude/longitude
// grids, the x spacing shrinking with the cosine of each row's latitude.
//
// A derivative is centred inside the grid, one-sided at an edge or beside a
// missing neighbour and 0 when both neighbours are unavailable; a second
// difference at an edge is the one centred a point inside. On
// latitude/longitude grids the rows at the poles have no x spacing and are
// missing from every operator but GRD_dy.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "foundation.h"
#include "foundation/mess.h"
#include "grid/grd_tool.h"
#include "map/maptran_table.h"

namespace {

const double D2R = 0.017453292519943334;
// Length of a degree of latitude in units of 100 km.
const double DEG_100KM = 1.11195;
// Rows this close to a pole (in degrees) count as the pole: float rounding of
// the centre and spacing must not turn a pole row into a row of huge values.
const double POLE_SLACK = 1e-4;

inline float keep(double r) { return std::fabs(r) <= FLT_MAX ? (float)r : ZOR_MISS_F; }

bool has_values(const GRD_report* g) {
    return g != nullptr && g->grid != nullptr && g->domain.nx > 0 && g->domain.ny > 0;
}

long long points(const Domain& d) { return (long long)d.nx * d.ny; }

// The walk's layout, from the first input's domain.
struct Layout {
    int nx = 0, ny = 0;
    bool latlon = false;
    double dx = 0, dy = 0;         // 100 km; on lat/lon dx before the row's cosine
    double latmin = 0, ddeg = 0;   // lat/lon rows

    double lat(int j) const { return latmin + ddeg * (ny - 1 - j); }
    bool pole(int j) const { return latlon && std::fabs(lat(j)) >= 90.0 - POLE_SLACK; }
    double row_dx(int j) const { return latlon ? dx * std::cos(lat(j) * D2R) : dx; }
};

bool usable_spacing(double h) { return std::isfinite(h) && h > 0; }

// Checks the inputs and the output and readies the output's array; false
// (after a message) when the operator must not run. Every input is read at
// the first input's points, so each must hold as many values; the output
// must be a record (and an array) of its own.
bool start(const char* who, std::initializer_list<const GRD_report*> inputs, GRD_report* out, Layout& L) {
    const GRD_report* first = *inputs.begin();
    bool ok = out != nullptr && has_values(first);
    for (const GRD_report* g : inputs)
        ok = ok && has_values(g) && points(g->domain) == points(first->domain);
    if (ok && out->grid != nullptr && out->domain.nx > 0 && out->domain.ny > 0 &&
        points(out->domain) != points(first->domain))
        ok = false;
    if (!ok) {
        MESS_print(M_WARN, "%s: Invalid grids\n", who);
        return false;
    }
    for (const GRD_report* g : inputs) {
        if (g == out || (out->grid != nullptr && out->grid == g->grid)) {
            MESS_print(M_WARN, "%s: Output grid is one of the inputs\n", who);
            return false;
        }
    }

    const Domain& d = first->domain;
    L.nx = d.nx;
    L.ny = d.ny;
    L.latlon = MAP_proj_row(d.proj).degrees;
    bool spaced = usable_spacing(d.dx) && usable_spacing(d.dy);
    if (L.latlon) {
        L.dx = d.dx * DEG_100KM;
        L.dy = d.dy * DEG_100KM;
        L.ddeg = d.dy;
        L.latmin = d.clat - (double)d.dy * (d.ny - 1) / 2.0;
        spaced = spaced && std::isfinite(L.latmin);
    } else {
        L.dx = d.dx;
        L.dy = d.dy;
        if (d.param[2] != ZOR_MISS_F) {
            L.dx *= d.param[2];
            L.dy *= d.param[2];
        }
    }
    if (!spaced || !usable_spacing(L.dx) || !usable_spacing(L.dy)) {
        MESS_print(M_WARN, "%s: Invalid grid spacing\n", who);
        return false;
    }

    if (out->grid == nullptr) {
        const long long n = points(d);
        out->grid = n <= GRD_MAX_POINTS ? static_cast<float*>(std::malloc((size_t)n * sizeof(float))) : nullptr;
        if (out->grid == nullptr) {
            MESS_print(M_WARN, "%s: No memory for grid field\n", who);
            return false;
        }
    }
    return true;
}

// d/dx of f at column i of row r (f present there), x spacing h.
inline double ddx(const float* r, int i, int nx, double h) {
    double w = r[i], e = r[i], span = 2 * h;
    if (i > 0 && r[i - 1] != ZOR_MISS_F)
        w = r[i - 1];
    else
        span = h;
    if (i < nx - 1 && r[i + 1] != ZOR_MISS_F)
        e = r[i + 1];
    else
        span = h;
    return (e - w) / span;
}

// d/dy of f at point p of row j (f present there), y growing northward.
inline double ddy(const float* f, size_t p, int j, int nx, int ny, double h) {
    double n = f[p], s = f[p], span = 2 * h;
    if (j > 0 && f[p - nx] != ZOR_MISS_F)
        n = f[p - nx];
    else
        span = h;
    if (j < ny - 1 && f[p + nx] != ZOR_MISS_F)
        s = f[p + nx];
    else
        span = h;
    return (n - s) / span;
}

// Second difference of f at point p, position k of m along a line of
// stride s (s > 0 towards the side tried first), squared spacing h2.
// False when there is no room for it.
inline bool d2(const float* f, size_t p, int k, int m, std::ptrdiff_t s, double h2, double* out) {
    const float* c = f + p;
    if (k == m - 1 || c[s] == ZOR_MISS_F) {
        if (k < 2 || c[-s] == ZOR_MISS_F || c[-2 * s] == ZOR_MISS_F) return false;
        *out = ((double)c[0] + c[-2 * s] - 2.0 * c[-s]) / h2;
    } else if (k == 0 || c[-s] == ZOR_MISS_F) {
        if (k + 2 > m - 1 || c[2 * s] == ZOR_MISS_F) return false;
        *out = ((double)c[0] + c[2 * s] - 2.0 * c[s]) / h2;
    } else {
        *out = ((double)c[-s] + c[s] - 2.0 * c[0]) / h2;
    }
    return true;
}

// Writes every point of the output: point(p, i, j, hx) gives the value of a
// point; rows at a pole of a lat/lon grid are missing unless poles_too.
template <class F>
void walk(const Layout& L, bool poles_too, float* o, F point) {
    for (int j = 0; j < L.ny; j++) {
        float* row = o + (size_t)j * L.nx;
        if (!poles_too && L.pole(j)) {
            for (int i = 0; i < L.nx; i++) row[i] = ZOR_MISS_F;
            continue;
        }
        const double hx = L.row_dx(j);
        const size_t base = (size_t)j * L.nx;
        for (int i = 0; i < L.nx; i++) row[i] = point(base + i, i, j, hx);
    }
}

}  // namespace

int GRD_dx(GRD_report* grid, GRD_report* ogrid) {
    Layout L;
    if (!start("GRD_dx", {grid}, ogrid, L)) return -1;
    const float* z = grid->grid;
    const int nx = L.nx;
    walk(L, false, ogrid->grid, [&](size_t p, int i, int, double hx) {
        return z[p] == ZOR_MISS_F ? ZOR_MISS_F : keep(ddx(z + (p - i), i, nx, hx));
    });
    return 0;
}

int GRD_dy(GRD_report* grid, GRD_report* ogrid) {
    Layout L;
    if (!start("GRD_dy", {grid}, ogrid, L)) return -1;
    const float* z = grid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, true, ogrid->grid, [&](size_t p, int, int j, double) {
        return z[p] == ZOR_MISS_F ? ZOR_MISS_F : keep(ddy(z, p, j, nx, ny, hy));
    });
    return 0;
}

int GRD_laplacian(GRD_report* agrid, GRD_report* bgrid) {
    Layout L;
    if (!start("GRD_laplacian", {agrid}, bgrid, L)) return -1;
    const float* a = agrid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy2 = L.dy * L.dy;
    walk(L, false, bgrid->grid, [&](size_t p, int i, int j, double hx) {
        double ty, tx;
        if (a[p] == ZOR_MISS_F || !d2(a, p, j, ny, nx, hy2, &ty) || !d2(a, p, i, nx, 1, hx * hx, &tx)) return ZOR_MISS_F;
        return keep(tx + ty);
    });
    return 0;
}

int GRD_converge(GRD_report* ugrid, GRD_report* vgrid, GRD_report* zgrid, GRD_report* ogrid) {
    Layout L;
    const bool ok = zgrid != nullptr ? start("GRD_converge", {ugrid, vgrid, zgrid}, ogrid, L)
                                     : start("GRD_converge", {ugrid, vgrid}, ogrid, L);
    if (!ok) return -1;
    const float *u = ugrid->grid, *v = vgrid->grid, *z = zgrid != nullptr ? zgrid->grid : nullptr;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, false, ogrid->grid, [&](size_t p, int i, int j, double hx) {
        if (u[p] == ZOR_MISS_F || v[p] == ZOR_MISS_F || (z != nullptr && z[p] == ZOR_MISS_F)) return ZOR_MISS_F;
        const double c = -(ddx(u + (p - i), i, nx, hx) + ddy(v, p, j, nx, ny, hy));
        return keep(z != nullptr ? c * z[p] : c);
    });
    return 0;
}

int GRD_vorticity(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid) {
    Layout L;
    if (!start("GRD_vorticity", {ugrid, vgrid}, ogrid, L)) return -1;
    const float *u = ugrid->grid, *v = vgrid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, false, ogrid->grid, [&](size_t p, int i, int j, double hx) {
        if (u[p] == ZOR_MISS_F || v[p] == ZOR_MISS_F) return ZOR_MISS_F;
        return keep(ddx(v + (p - i), i, nx, hx) - ddy(u, p, j, nx, ny, hy));
    });
    return 0;
}

int GRD_deformation1(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid) {
    Layout L;
    if (!start("GRD_deformation1", {ugrid, vgrid}, ogrid, L)) return -1;
    const float *u = ugrid->grid, *v = vgrid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, false, ogrid->grid, [&](size_t p, int i, int j, double hx) {
        if (u[p] == ZOR_MISS_F || v[p] == ZOR_MISS_F) return ZOR_MISS_F;
        return keep(ddx(u + (p - i), i, nx, hx) - ddy(v, p, j, nx, ny, hy));
    });
    return 0;
}

int GRD_deformation2(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid) {
    Layout L;
    if (!start("GRD_deformation2", {ugrid, vgrid}, ogrid, L)) return -1;
    const float *u = ugrid->grid, *v = vgrid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, false, ogrid->grid, [&](size_t p, int i, int j, double hx) {
        if (u[p] == ZOR_MISS_F || v[p] == ZOR_MISS_F) return ZOR_MISS_F;
        return keep(-ddx(v + (p - i), i, nx, hx) - ddy(u, p, j, nx, ny, hy));
    });
    return 0;
}

int GRD_advection(GRD_report* ugrid, GRD_report* vgrid, GRD_report* zgrid, GRD_report* agrid) {
    Layout L;
    if (!start("GRD_advection", {ugrid, vgrid, zgrid}, agrid, L)) return -1;
    const float *u = ugrid->grid, *v = vgrid->grid, *z = zgrid->grid;
    const int nx = L.nx, ny = L.ny;
    const double hy = L.dy;
    walk(L, false, agrid->grid, [&](size_t p, int i, int j, double hx) {
        if (u[p] == ZOR_MISS_F || v[p] == ZOR_MISS_F || z[p] == ZOR_MISS_F) return ZOR_MISS_F;
        return keep(-((double)u[p] * ddx(z + (p - i), i, nx, hx) + (double)v[p] * ddy(z, p, j, nx, ny, hy)));
    });
    return 0;
}
