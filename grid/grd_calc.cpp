// Grid calculator evaluator: splits a function word, finds its row in the
// function table, checks and prepares the operands as the row says and runs
// the row's implementation. It never lists function names itself.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

bool holds_data(const GRD_report* g) { return g != nullptr && g->source != 0 && g->grid != nullptr; }

long long domain_points(const Domain& d) { return d.nx > 0 && d.ny > 0 ? (long long)d.nx * d.ny : 0; }

// The units text handed to preparation by the row's rule; false when the
// scaled units do not fit their field (said by UNIT_scale).
bool output_units(const GRD_calc_call& c, char* units) {
    units[0] = '\0';
    const GRD_calc_func& f = *c.func;
    switch (f.units_rule) {
        case GRD_U_FIRST:
            if (c.grid(1) != nullptr) zor_strlcpy(units, c.grid(1)->units, UNIT_LEN);
            break;
        case GRD_U_FIXED:
            zor_strlcpy(units, f.units, UNIT_LEN);
            break;
        case GRD_U_SCALED:
            // The scale is always told, since the values carry it; an operand
            // that is absent or has no units leaves the scale and the row's
            // units alone ("1e-05 /m").
            return UNIT_scale(c.grid(f.units_op) != nullptr ? c.grid(f.units_op)->units : "", f.scale, f.units,
                              units) == 0;
        default:
            break;
    }
    return true;
}

// Checks the operand list against the row and prepares the call.
bool prepare(GRD_calc_call& c) {
    const GRD_calc_func& f = *c.func;
    if (c.grids == nullptr || c.values == nullptr || c.grids[0] == nullptr) return false;
    c.first = f.outputs == 2 ? 2 : 1;
    if (c.first == 2 && c.grids[1] == nullptr) return false;
    const int present = GRD_find_num_data(c.grids + c.first - 1, c.values + c.first - 1);
    if (present < f.min_ops) return false;
    const int num = std::min(present, f.max_ops);
    for (int k = 1; k <= num && k <= 32; k++)
        if ((f.grid_mask >> (k - 1) & 1u) != 0 && c.grid(k) == nullptr) return false;
    if (f.check != nullptr && !f.check(c)) return false;
    char units[UNIT_LEN];
    if (!output_units(c, units)) return false;
    const char* var_name = f.var_name != nullptr ? f.var_name : f.name;
    if (!GRD_math_setup(c.ptr, &c.nx, &c.ny, num, c.grids, c.values, var_name, c.type, units)) return false;
    c.n = num;
    return true;
}

}  // namespace

int GRD_math(const char* str, GRD_report** grids, float* values) {
    std::string func, type;
    const bool fits = GRD_calc_split(str, func, type);
    const GRD_calc_func* f = fits ? GRD_calc_find(func) : nullptr;
    if (f == nullptr || f->impl == nullptr) {
        MESS_print(M_WARN_C, "GRD_math: Math function not available: %s\n", func.c_str());
        return 0;
    }
    GRD_calc_call c;
    c.func = f;
    zor_strlcpy(c.name, func.c_str(), sizeof c.name);
    zor_strlcpy(c.type, type.c_str(), sizeof c.type);
    c.grids = grids;
    c.values = values;
    if (f->outputs == 0) return f->impl(c);
    if (!prepare(c)) {
        MESS_print(M_WARN_C, "GRD_math: Invalid grids\n");
        return 0;
    }
    return f->impl(c);
}

int GRD_math_setup(float** ptr, int* nx, int* ny, int num, GRD_report** grids, float* values, const char* func,
                   const char* type, const char* units) {
    if (ptr == nullptr || grids == nullptr || values == nullptr || grids[0] == nullptr) return 0;
    if (num < 0 || num > GRD_MATH_MAX) return 0;
    const bool two = GRD_is_vect_func(func) == 1;
    const int first = two ? 2 : 1;
    GRD_report* out = grids[0];
    GRD_report* out2 = two ? grids[1] : nullptr;
    if (two && out2 == nullptr) return 0;

    // Every operand present; the first grid operand gives an output without
    // a domain its identity.
    GRD_report* src = nullptr;
    for (int k = first; k < first + num; k++) {
        GRD_report* g = grids[k];
        if (holds_data(g)) {
            if (src == nullptr) src = g;
        } else if (values[k] == ZOR_MISS_F) {
            return 0;
        }
    }
    const bool take = out->grid == nullptr && domain_points(out->domain) == 0;
    if (take && src == nullptr) return 0;
    const long long n = domain_points(take ? src->domain : out->domain);
    if (n == 0) return 0;
    // Every grid operand is read at the output's points: it must have as many.
    for (int k = first; k < first + num; k++)
        if (holds_data(grids[k]) && domain_points(grids[k]->domain) != n) return 0;
    if (two && out2->grid != nullptr && domain_points(out2->domain) != n) return 0;

    // The units text may live in an operand that is also the output.
    char unit_text[UNIT_LEN] = "";
    if (units != nullptr) zor_strlcpy(unit_text, units, sizeof unit_text);

    const GRD_report saved = *out;
    const GRD_report saved2 = two ? *out2 : GRD_report{};
    if (take) GRD_copy_info(out, src);
    if (two && out2->grid == nullptr && domain_points(out2->domain) != n) GRD_copy_info(out2, take ? src : out);
    if (out->grid == nullptr && !GRD_alloc(out)) {
        *out = saved;
        return 0;
    }
    if (two && out2->grid == nullptr && !GRD_alloc(out2)) {
        if (saved.grid == nullptr) GRD_free(out);
        *out = saved;
        *out2 = saved2;
        return 0;
    }

    for (int k = first; k < first + num; k++) ptr[k] = holds_data(grids[k]) ? grids[k]->grid : nullptr;
    ptr[0] = out->grid;
    if (two) ptr[1] = out2->grid;
    if (nx != nullptr) *nx = out->domain.nx;
    if (ny != nullptr) *ny = out->domain.ny;
    out->var = VAR_search_var_num(type != nullptr && type[0] != '\0' ? type : func);
    if (unit_text[0] != '\0') {
        zor_strlcpy(out->units, unit_text, sizeof out->units);
        GRD_make_datatype(out);
        if (two) {
            zor_strlcpy(out2->units, unit_text, sizeof out2->units);
            GRD_make_datatype(out2);
        }
    }
    return 1;
}

bool GRD_calc_units(const GRD_calc_call& c, int k, const char* units) {
    GRD_report* g = c.grid(k);
    if (g == nullptr) return true;
    if (g->units[0] == '\0') {
        MESS_print(M_WARN_C,
                   "GRD_math: %s: grid operand %d (%s) has no units; the function needs its values in %s and is "
                   "not computed\n",
                   c.name, k, g->info, units);
        return false;
    }
    if (GRD_units(g, units) != 0) {
        MESS_print(M_WARN_C, "GRD_math: %s: grid operand %d (%s) is in %s, which does not convert to %s; the "
                             "function is not computed\n",
                   c.name, k, g->info, g->units, units);
        return false;
    }
    return true;
}

float GRD_get_math_val(int ind, float** ptr, float* values) {
    return ptr[ind] != nullptr ? *ptr[ind] : values[ind];
}

int GRD_find_num_data(GRD_report** grids, float* values) {
    int k = 0;
    while (k < GRD_MATH_MAX &&
           ((grids != nullptr && grids[k + 1] != nullptr) || (values != nullptr && values[k + 1] != ZOR_MISS_F)))
        k++;
    return k;
}
