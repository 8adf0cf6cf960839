// Grid calculator implementations of the derivative, kinematic,
// geostrophic-wind and Q-vector functions. Each hands its work to the
// finite-difference operators (values per 100 km, labelled by the table as
// multiples of 1e-5 per metre) and to the Coriolis parameter of the points.
// An operator that refuses makes the function fail; the output then holds
// only missing values.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "foundation.h"
#include "foundation/mess.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

// Gravity (m/s2) and the gas constant of dry air (J/kg/K).
const float GRAVITY = 9.8f;
const double R_DRY = 287.05;

bool own_label(const GRD_calc_call& c) { return c.type[0] == '\0'; }

// True when a value array of the call's outputs is also an operand's.
bool shares_operand(const GRD_calc_call& c, const float* a) {
    for (int k = 1; k <= c.n; k++)
        if (a != nullptr && c.data(k) == a) return true;
    return false;
}

// The end of a call whose operators reported r (0 done, -1 refused).
int finish(GRD_calc_call& c, int r) {
    if (r == 0) return 1;
    for (float* o : {c.ptr[0], c.first == 2 ? c.ptr[1] : nullptr}) {
        if (o == nullptr || shares_operand(c, o)) continue;
        for (size_t i = 0; i < c.points(); i++) o[i] = ZOR_MISS_F;
    }
    return 0;
}

// A working grid with the identity of g and a value array of its own.
struct Work {
    GRD_report g;
    explicit Work(const GRD_report* from) : g(*from) { g.grid = nullptr; }
    ~Work() { std::free(g.grid); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
};

// Geostrophic wind component of the height grid z into out: "u" from
// -(g / f) dz/dy, "v" from (g / f) dz/dx.
int geostrophic(bool u, GRD_report* z, GRD_report* out) {
    const int r = u ? GRD_dy(z, out) : GRD_dx(z, out);
    if (r != 0) return r;
    GRD_coriolis(out, "div");
    GRD_scale(out, u ? -GRAVITY : GRAVITY);
    return 0;
}

// Q-vector component (x for "uq", y for "vq") of heights z and
// temperatures t at pressure p (mb) into out.
int q_vector(bool x, GRD_report* z, GRD_report* t, float p, GRD_report* out) {
    Work ug(z), vg(z), a(z), b(z), tx(z), ty(z);
    auto d = x ? GRD_dx : GRD_dy;
    if (geostrophic(true, z, &ug.g) != 0 || geostrophic(false, z, &vg.g) != 0 || d(&ug.g, &a.g) != 0 ||
        d(&vg.g, &b.g) != 0 || GRD_dx(t, &tx.g) != 0 || GRD_dy(t, &ty.g) != 0)
        return -1;
    const double factor = -R_DRY / (100.0 * p);
    const size_t n = (size_t)z->domain.nx * z->domain.ny;
    float* o = out->grid;
    for (size_t i = 0; i < n; i++) {
        const float av = a.g.grid[i], bv = b.g.grid[i], txv = tx.g.grid[i], tyv = ty.g.grid[i];
        if (av == ZOR_MISS_F || bv == ZOR_MISS_F || txv == ZOR_MISS_F || tyv == ZOR_MISS_F) {
            o[i] = ZOR_MISS_F;
            continue;
        }
        const double q = ((double)av * txv + (double)bv * tyv) * factor;
        o[i] = std::fabs(q) <= FLT_MAX ? (float)q : ZOR_MISS_F;
    }
    return 0;
}

}  // namespace

int GRD_calc_present(const GRD_calc_call& c) {
    return GRD_find_num_data(c.grids + c.first - 1, c.values + c.first - 1);
}

int GRD_calc_deriv(GRD_calc_call& c) {
    GRD_report* o = c.out();
    GRD_report* f = c.grid(1);
    int r = -1;
    switch (c.func->op) {
        // Described before the values are written: the output may be the
        // operand itself.
        case GRD_OP_DX:
            if (own_label(c)) GRD_make_devtype(o, f, "X Derivative");
            r = GRD_dx(f, o);
            break;
        case GRD_OP_DY:
            if (own_label(c)) GRD_make_devtype(o, f, "Y Derivative");
            r = GRD_dy(f, o);
            break;
        case GRD_OP_GRAD:
            r = GRD_dx(f, o);
            if (r == 0) r = GRD_dy(f, c.out2());
            if (own_label(c)) GRD_make_devtype(o, f, "Gradient");
            break;
        case GRD_OP_LAPL:
            if (own_label(c)) GRD_make_devtype(o, f, "Laplacian");
            r = GRD_laplacian(f, o);
            break;
        default: break;
    }
    return finish(c, r);
}

int GRD_calc_kinem(GRD_calc_call& c) {
    GRD_report* o = c.out();
    GRD_report* u = c.grid(1);
    GRD_report* v = c.grid(2);
    GRD_report* s = c.n >= 3 ? c.grid(3) : nullptr;
    // The derivatives of a wind are per second only with the wind in m/s:
    // a wind in other units is converted, one without units refused.
    if (!GRD_calc_units(c, 1, "m/s") || !GRD_calc_units(c, 2, "m/s")) return finish(c, -1);
    int r = -1;
    switch (c.func->op) {
        case GRD_OP_CONV:
        case GRD_OP_DIVERG: {
            const bool div = c.func->op == GRD_OP_DIVERG;
            // Of the wind alone, named by the wind; of a scalar carried by
            // the wind, by the scalar.
            const char* word = div ? "Divergence" : "Convergence";
            if (own_label(c) && s != nullptr) GRD_make_devtype(o, s, word);
            if (own_label(c) && s == nullptr) GRD_make_vectype(o, word, u, v);
            r = GRD_converge(u, v, s, o);
            if (r == 0 && div) GRD_scale(o, -1.0f);
            break;
        }
        case GRD_OP_VCONV:
            if (own_label(c)) GRD_make_devtype(o, s, "Convergence");
            r = GRD_converge(u, v, s, o);
            break;
        // Their own variable's name, of the wind they came from.
        case GRD_OP_RVORT:
        case GRD_OP_AVORT: {
            char name[VAR_LABEL_LEN] = "";
            if (own_label(c)) GRD_make_vectype(o, VAR_str(name, o->var, ""), u, v);
            r = GRD_vorticity(u, v, o);
            if (r == 0 && c.func->op == GRD_OP_AVORT) GRD_coriolis(o, "add");
            break;
        }
        case GRD_OP_DEF1:
            if (own_label(c)) GRD_make_vectype(o, "Stretching Deformation", u, v);
            r = GRD_deformation1(u, v, o);
            break;
        case GRD_OP_DEF2:
            if (own_label(c)) GRD_make_vectype(o, "Shearing Deformation", u, v);
            r = GRD_deformation2(u, v, o);
            break;
        case GRD_OP_ADV:
            if (own_label(c)) GRD_make_devtype(o, s, "Advection");
            r = GRD_advection(u, v, s, o);
            break;
        default: break;
    }
    return finish(c, r);
}

// The Q-vector divides by the output's pressure: it must be an isobaric
// level above 0.
bool GRD_calc_geos_check(const GRD_calc_call& c) {
    if (c.func->op != GRD_OP_UQ && c.func->op != GRD_OP_VQ) return true;
    return c.out()->ltype == 100 && c.out()->level > 0;
}

int GRD_calc_geos(GRD_calc_call& c) {
    GRD_report* o = c.out();
    GRD_report* z = c.grid(1);
    if (!GRD_calc_units(c, 1, "m")) return finish(c, -1);
    int r = -1;
    switch (c.func->op) {
        case GRD_OP_UGEOS: r = geostrophic(true, z, o); break;
        case GRD_OP_VGEOS: r = geostrophic(false, z, o); break;
        case GRD_OP_UQ:
        case GRD_OP_VQ:
            if (!GRD_calc_units(c, 2, "K")) break;
            r = q_vector(c.func->op == GRD_OP_UQ, z, c.grid(2), (float)o->level, o);
            break;
        default: break;
    }
    return finish(c, r);
}
