// The grid calculator's function table: every function name with its
// family, operand counts, outputs, units rule, plot type code and
// implementation. The evaluator, the function-name tests of the variable
// parser and the plot layers all read this table; no other code lists
// function names.
#include <cstring>

#include "foundation/zstring.h"
#include "grid/grd_calc_internal.h"

namespace {

// A one-output function that keeps the output's units.
constexpr GRD_calc_func fn(const char* name, int family, int min_ops, int max_ops, int math_code,
                           GRD_calc_impl impl = nullptr, int op = GRD_OP_NONE) {
    return {name, family, min_ops, max_ops, 1, math_code, GRD_U_KEEP, "", 0, 1.0f, nullptr, 0u, impl, nullptr, op, 0u, nullptr};
}

// Output units given by the row.
constexpr GRD_calc_func units(GRD_calc_func f, const char* text) {
    f.units_rule = GRD_U_FIXED;
    f.units = text;
    return f;
}

// Output units taken from operand 1, which must therefore be a grid.
constexpr GRD_calc_func first_units(GRD_calc_func f) {
    f.units_rule = GRD_U_FIRST;
    f.grid_mask |= 1u;
    return f;
}

// Output units: those of operand `op` times `scale`, followed by `suffix`.
constexpr GRD_calc_func scaled(GRD_calc_func f, int op, float scale, const char* suffix) {
    f.units_rule = GRD_U_SCALED;
    f.units_op = op;
    f.scale = scale;
    f.units = suffix;
    return f;
}

// Operands that must be grids (bit k - 1 for operand k).
constexpr GRD_calc_func grids(GRD_calc_func f, unsigned mask) {
    f.grid_mask |= mask;
    return f;
}

constexpr GRD_calc_func two_outputs(GRD_calc_func f) {
    f.outputs = 2;
    return f;
}

constexpr GRD_calc_func plot_only(GRD_calc_func f) {
    f.outputs = 0;
    return f;
}

// The output's variable code comes from another abbreviation.
constexpr GRD_calc_func var_from(GRD_calc_func f, const char* abbr) {
    f.var_name = abbr;
    return f;
}

constexpr GRD_calc_func checked(GRD_calc_func f, GRD_calc_check check) {
    f.check = check;
    return f;
}

// The word also stands between two operands of a command ("A add B").
constexpr GRD_calc_func infix(GRD_calc_func f) {
    f.forms |= GRD_FORM_INFIX;
    return f;
}

// The word also reduces a series of grid files point by point.
constexpr GRD_calc_func series(GRD_calc_func f) {
    f.forms |= GRD_FORM_SERIES;
    return f;
}

// The word also names a statistic of one grid; `pair` (NULL none) is the
// word of the same statistic with a second entry.
constexpr GRD_calc_func statistic(GRD_calc_func f, const char* pair) {
    f.forms |= GRD_FORM_STAT;
    f.stat_pair = pair;
    return f;
}

// Every operand a grid.
constexpr unsigned ALL = ~0u;

}  // namespace

const GRD_calc_func GRD_calc_table[] = {
    // Plot only: the plot layer draws the two operand grids itself.
    plot_only(fn("wind", GRD_FAM_PLOT, 0, 0, 20, GRD_calc_plot)),
    plot_only(fn("vect", GRD_FAM_PLOT, 0, 0, 21, GRD_calc_plot)),
    plot_only(fn("stream", GRD_FAM_PLOT, 0, 0, 23, GRD_calc_plot)),
    plot_only(fn("strm", GRD_FAM_PLOT, 0, 0, 23, GRD_calc_plot)),

    // Copy and one-operand arithmetic.
    fn("copy", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_COPY),
    fn("sqrt", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_SQRT),
    fn("exp", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_EXP),
    fn("log", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_LOG),
    fn("log10", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_LOG10),
    fn("abs", GRD_FAM_ARITH1, 1, 1, 10, GRD_calc_unary, GRD_OP_ABS),

    // Trigonometry, angles in degrees.
    fn("sin", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_SIN),
    fn("cos", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_COS),
    fn("tan", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_TAN),
    fn("asin", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_ASIN),
    fn("acos", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_ACOS),
    fn("atan", GRD_FAM_TRIG, 1, 1, 10, GRD_calc_unary, GRD_OP_ATAN),
    fn("atan2", GRD_FAM_TRIG, 2, 2, 10, GRD_calc_binary, GRD_OP_ATAN2),

    // Two-operand arithmetic.
    infix(fn("add", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_ADD)),
    infix(first_units(fn("sub", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_SUB))),
    first_units(fn("thick", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_SUB)),
    infix(fn("mul", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_MUL)),
    infix(fn("div", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_DIV)),
    infix(fn("mod", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_MOD)),
    fn("pow", GRD_FAM_ARITH2, 2, 2, 10, GRD_calc_binary, GRD_OP_POW),

    // Statistics over the operands present.
    statistic(series(fn("max", GRD_FAM_STATS, 1, GRD_MATH_MAX, 10, GRD_calc_stats, GRD_OP_MAX)), "maxmin"),
    statistic(series(fn("min", GRD_FAM_STATS, 1, GRD_MATH_MAX, 10, GRD_calc_stats, GRD_OP_MIN)), nullptr),
    series(first_units(fn("sum", GRD_FAM_STATS, 1, GRD_MATH_MAX, 10, GRD_calc_stats, GRD_OP_SUM))),
    statistic(series(first_units(fn("avg", GRD_FAM_STATS, 1, GRD_MATH_MAX, 10, GRD_calc_stats, GRD_OP_AVG))), "avgnum"),

    first_units(fn("interp", GRD_FAM_INTERP, 3, 3, 10, GRD_calc_interp)),

    // Smoothing: operand 1 a grid; the constant after it is read, not prepared.
    checked(grids(fn("smooth", GRD_FAM_SMOOTH, 1, 1, 0, GRD_calc_smooth), 1u), GRD_calc_smooth_check),

    // Point fields: the output becomes a copy of operand 1.
    grids(fn("lat", GRD_FAM_POINT, 1, 1, 0, GRD_calc_point), 1u),
    grids(fn("lon", GRD_FAM_POINT, 1, 1, 0, GRD_calc_point), 1u),
    grids(fn("projx", GRD_FAM_POINT, 1, 1, 0, GRD_calc_point), 1u),
    grids(fn("projy", GRD_FAM_POINT, 1, 1, 0, GRD_calc_point), 1u),

    // Derivatives: per 100 km, labelled as multiples of 1e-5 per metre.
    grids(scaled(fn("dx", GRD_FAM_DERIV, 1, 1, 10, GRD_calc_deriv, GRD_OP_DX), 1, 1e-5f, "/m"), ALL),
    grids(scaled(fn("dy", GRD_FAM_DERIV, 1, 1, 10, GRD_calc_deriv, GRD_OP_DY), 1, 1e-5f, "/m"), ALL),
    grids(scaled(fn("lapl", GRD_FAM_DERIV, 1, 1, 10, GRD_calc_deriv, GRD_OP_LAPL), 1, 1e-10f, "/m^2"), ALL),
    two_outputs(grids(scaled(fn("grad", GRD_FAM_DERIV, 1, 1, 0, GRD_calc_deriv, GRD_OP_GRAD), 1, 1e-5f, "/m"), ALL)),

    // Kinematics of a wind u, v [, scalar]: the wind is taken in m/s, so
    // that the results are per second (times the scalar's units when there
    // is one), in multiples of 1e-5.
    grids(scaled(fn("conv", GRD_FAM_KINEM, 2, 3, 10, GRD_calc_kinem, GRD_OP_CONV), 3, 1e-5f, "/s"), ALL),
    grids(scaled(fn("diverg", GRD_FAM_KINEM, 2, 3, 10, GRD_calc_kinem, GRD_OP_DIVERG), 3, 1e-5f, "/s"), ALL),
    grids(scaled(fn("vconv", GRD_FAM_KINEM, 3, 3, 10, GRD_calc_kinem, GRD_OP_VCONV), 3, 1e-5f, "/s"), ALL),
    grids(units(fn("rvort", GRD_FAM_KINEM, 2, 2, 10, GRD_calc_kinem, GRD_OP_RVORT), "1e-05 /s"), ALL),
    grids(units(fn("avort", GRD_FAM_KINEM, 2, 2, 10, GRD_calc_kinem, GRD_OP_AVORT), "1e-05 /s"), ALL),
    grids(units(fn("def1", GRD_FAM_KINEM, 2, 2, 10, GRD_calc_kinem, GRD_OP_DEF1), "1e-05 /s"), ALL),
    grids(units(fn("def2", GRD_FAM_KINEM, 2, 2, 10, GRD_calc_kinem, GRD_OP_DEF2), "1e-05 /s"), ALL),
    grids(scaled(fn("adv", GRD_FAM_KINEM, 3, 3, 10, GRD_calc_kinem, GRD_OP_ADV), 3, 1e-5f, "/s"), ALL),

    // Geostrophic wind and Q-vector (the Q-vector on an isobaric output).
    grids(units(fn("ugeos", GRD_FAM_GEOS, 1, 1, 10, GRD_calc_geos, GRD_OP_UGEOS), "m/s"), ALL),
    grids(units(fn("vgeos", GRD_FAM_GEOS, 1, 1, 10, GRD_calc_geos, GRD_OP_VGEOS), "m/s"), ALL),
    checked(grids(fn("uq", GRD_FAM_GEOS, 2, 2, 10, GRD_calc_geos, GRD_OP_UQ), ALL), GRD_calc_geos_check),
    checked(grids(fn("vq", GRD_FAM_GEOS, 2, 2, 10, GRD_calc_geos, GRD_OP_VQ), ALL), GRD_calc_geos_check),

    // Wind and vectors.
    units(fn("wspd", GRD_FAM_WIND, 2, 2, 10, GRD_calc_wind, GRD_OP_SPEED), "m/s"),
    units(fn("spd", GRD_FAM_WIND, 2, 2, 10, GRD_calc_wind, GRD_OP_SPD), "m/s"),
    units(fn("mag", GRD_FAM_WIND, 2, 2, 10, GRD_calc_wind, GRD_OP_SPEED), "m/s"),
    units(fn("wdir", GRD_FAM_WIND, 2, 2, 10, GRD_calc_wind, GRD_OP_WDIR), "deg"),
    var_from(units(fn("dir", GRD_FAM_WIND, 2, 2, 10, GRD_calc_wind, GRD_OP_WDIR), "deg"), "wdir"),
    var_from(units(fn("ewdir", GRD_FAM_WIND, 2, 2, 0, GRD_calc_wind, GRD_OP_EWDIR), "deg"), "wdir"),
    units(fn("uwnd", GRD_FAM_WIND, 2, 2, 0, GRD_calc_wind, GRD_OP_UWND), "m/s"),
    units(fn("uwndg", GRD_FAM_WIND, 2, 2, 0, GRD_calc_wind, GRD_OP_UWNDG), "m/s"),
    units(fn("vwnd", GRD_FAM_WIND, 2, 2, 0, GRD_calc_wind, GRD_OP_VWND), "m/s"),
    units(fn("vwndg", GRD_FAM_WIND, 2, 2, 0, GRD_calc_wind, GRD_OP_VWNDG), "m/s"),
    units(fn("dot", GRD_FAM_WIND, 4, 4, 10, GRD_calc_wind, GRD_OP_DOT), "m/s"),
    units(fn("cross", GRD_FAM_WIND, 4, 4, 10, GRD_calc_wind, GRD_OP_CROSS), "m/s"),
    two_outputs(fn("vdiff", GRD_FAM_WIND, 4, 4, 0, GRD_calc_wind, GRD_OP_VDIFF)),

    // Thermodynamics and moisture.
    units(fn("dewp", GRD_FAM_THERMO, 2, 2, 10, GRD_calc_thermo, GRD_OP_DEWP), "K"),
    units(fn("rhum", GRD_FAM_THERMO, 2, 2, 10, GRD_calc_thermo, GRD_OP_RHUM), "%"),
    units(fn("wetblb", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_WETBLB), "K"),
    units(fn("show", GRD_FAM_THERMO, 3, 3, 10, GRD_calc_thermo, GRD_OP_SHOW), "dC"),
    checked(units(fn("wchill", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_WCHILL), "K"), GRD_calc_chill_check),
    checked(units(fn("wchill2", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_WCHILL2), "K"),
            GRD_calc_chill_check),
    units(fn("heat", GRD_FAM_THERMO, 2, GRD_MATH_MAX, 10, GRD_calc_thermo, GRD_OP_HEAT), "K"),
    units(fn("theta", GRD_FAM_THERMO, 1, 2, 10, GRD_calc_thermo, GRD_OP_THETA), "K"),
    units(fn("thetae", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_THETAE), "K"),
    units(fn("vtemp", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_VTEMP), "K"),
    units(fn("thetav", GRD_FAM_THERMO, 2, 3, 10, GRD_calc_thermo, GRD_OP_THETAV), "K"),
    units(fn("vapor", GRD_FAM_THERMO, 1, 2, 10, GRD_calc_thermo, GRD_OP_VAPOR), "mb"),
    units(fn("pr_alt", GRD_FAM_THERMO, 1, 1, 0, GRD_calc_thermo, GRD_OP_PR_ALT), "m"),
    checked(units(fn("shum", GRD_FAM_THERMO, 1, 3, 10, GRD_calc_thermo, GRD_OP_SHUM), "gm/kg"), GRD_calc_moist_check),
    checked(units(fn("mixrat", GRD_FAM_THERMO, 1, 3, 10, GRD_calc_thermo, GRD_OP_MIXRAT), "gm/kg"),
            GRD_calc_moist_check),
};

const int GRD_calc_count = (int)(sizeof GRD_calc_table / sizeof GRD_calc_table[0]);

bool GRD_calc_split(const char* word, std::string& func, std::string& type) {
    func.clear();
    type.clear();
    if (word == nullptr) return true;
    const char* dash = std::strchr(word, '-');
    if (dash == nullptr) {
        func = word;
    } else {
        func.assign(word, (size_t)(dash - word));
        const char* end = dash + 1;
        while (*end != '\0' && *end != ' ') end++;
        type.assign(dash + 1, (size_t)(end - dash - 1));
    }
    return func.size() <= GRD_FUNC_LEN && type.size() <= GRD_FUNC_LEN;
}

const GRD_calc_func* GRD_calc_find(const std::string& func) {
    for (int i = 0; i < GRD_calc_count; i++)
        if (func == GRD_calc_table[i].name) return &GRD_calc_table[i];
    return nullptr;
}

const GRD_calc_func* GRD_calc_lookup(const char* word) {
    std::string func, type;
    if (!GRD_calc_split(word, func, type)) return nullptr;
    return GRD_calc_find(func);
}

const GRD_calc_func* GRD_calc_form_row(const char* word, unsigned form) {
    if (word == nullptr) return nullptr;
    for (int i = 0; i < GRD_calc_count; i++) {
        const GRD_calc_func& f = GRD_calc_table[i];
        if ((f.forms & form) != 0 && stricmp(word, f.name) == 0) return &f;
    }
    return nullptr;
}

const GRD_calc_func* GRD_calc_stat_row(const char* word, bool* paired) {
    *paired = false;
    if (word == nullptr) return nullptr;
    for (int i = 0; i < GRD_calc_count; i++) {
        const GRD_calc_func& f = GRD_calc_table[i];
        if ((f.forms & GRD_FORM_STAT) == 0) continue;
        if (stricmp(word, f.name) == 0) return &f;
        if (f.stat_pair != nullptr && stricmp(word, f.stat_pair) == 0) {
            *paired = true;
            return &f;
        }
    }
    return nullptr;
}
