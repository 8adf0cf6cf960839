// The grid calculator's one table of functions and the call record that
// its implementations work on. The evaluator (grd_calc.cpp) splits a
// function word, finds its row, checks and prepares the operands as the row
// says and hands the prepared call to the row's implementation; a family is
// filled by writing implementations and naming them in its rows.
#ifndef ZOR_GRD_CALC_INTERNAL_H
#define ZOR_GRD_CALC_INTERNAL_H

#include <cstddef>
#include <string>

#include "grid.h"

// Longest function part and longest result part of a function word.
#define GRD_FUNC_LEN 9
// Most operands a call counts.
#define GRD_MATH_MAX 20

// Families of functions.
enum GRD_calc_family {
    GRD_FAM_PLOT,     // how two grids are drawn; nothing is computed
    GRD_FAM_ARITH1,   // copy and one-operand arithmetic
    GRD_FAM_TRIG,     // trigonometry in degrees
    GRD_FAM_ARITH2,   // two-operand arithmetic
    GRD_FAM_STATS,    // statistics over operands
    GRD_FAM_INTERP,   // linear interpolation
    GRD_FAM_SMOOTH,   // Gaussian-weighted smoothing
    GRD_FAM_POINT,    // latitude, longitude and map coordinates of the points
    GRD_FAM_DERIV,    // derivatives, gradient and Laplacian
    GRD_FAM_KINEM,    // kinematics of a wind
    GRD_FAM_GEOS,     // geostrophic wind and Q-vector
    GRD_FAM_WIND,     // wind and vector arithmetic
    GRD_FAM_THERMO    // thermodynamics and moisture
};

// Where the output's units come from.
enum GRD_calc_units {
    GRD_U_KEEP,    // the output keeps the units it has
    GRD_U_FIRST,   // the units of operand 1
    GRD_U_FIXED,   // the row's units text
    GRD_U_SCALED   // the units of operand units_op times scale, then the row's units text
};

// What the elementwise and statistics implementations compute.
enum GRD_calc_op {
    GRD_OP_NONE,
    GRD_OP_COPY, GRD_OP_SQRT, GRD_OP_EXP, GRD_OP_LOG, GRD_OP_LOG10, GRD_OP_ABS,
    GRD_OP_SIN, GRD_OP_COS, GRD_OP_TAN, GRD_OP_ASIN, GRD_OP_ACOS, GRD_OP_ATAN, GRD_OP_ATAN2,
    GRD_OP_ADD, GRD_OP_SUB, GRD_OP_MUL, GRD_OP_DIV, GRD_OP_MOD, GRD_OP_POW,
    GRD_OP_MAX, GRD_OP_MIN, GRD_OP_SUM, GRD_OP_AVG,
    // derivatives, kinematics, geostrophic wind and Q-vector
    GRD_OP_DX, GRD_OP_DY, GRD_OP_LAPL, GRD_OP_GRAD,
    GRD_OP_CONV, GRD_OP_DIVERG, GRD_OP_VCONV, GRD_OP_RVORT, GRD_OP_AVORT, GRD_OP_DEF1, GRD_OP_DEF2, GRD_OP_ADV,
    GRD_OP_UGEOS, GRD_OP_VGEOS, GRD_OP_UQ, GRD_OP_VQ,
    // wind and vectors
    GRD_OP_SPEED, GRD_OP_SPD, GRD_OP_WDIR, GRD_OP_EWDIR, GRD_OP_UWND, GRD_OP_VWND, GRD_OP_UWNDG, GRD_OP_VWNDG,
    GRD_OP_DOT, GRD_OP_CROSS, GRD_OP_VDIFF,
    // thermodynamics and moisture
    GRD_OP_DEWP, GRD_OP_RHUM, GRD_OP_WETBLB, GRD_OP_SHOW, GRD_OP_WCHILL, GRD_OP_WCHILL2, GRD_OP_HEAT,
    GRD_OP_THETA, GRD_OP_THETAE, GRD_OP_VTEMP, GRD_OP_THETAV, GRD_OP_VAPOR, GRD_OP_PR_ALT, GRD_OP_SHUM,
    GRD_OP_MIXRAT
};

// Command forms a function word also takes, besides a call with operands.
enum GRD_calc_form {
    GRD_FORM_INFIX = 1u,   // stands between two operands: "A add B"
    GRD_FORM_SERIES = 2u,  // reduces the grids of a series of files point by point
    GRD_FORM_STAT = 4u     // a statistic of one grid, printed as a number
};

struct GRD_calc_call;
// Runs a prepared call: 1 done, 0 refused (the implementation prints why).
using GRD_calc_impl = int (*)(GRD_calc_call& call);
// Operand checks of a family beyond the row's counts and grid mask, made
// before anything is prepared: false refuses the call.
using GRD_calc_check = bool (*)(const GRD_calc_call& call);

// One row of the function table.
struct GRD_calc_func {
    const char* name;
    int family;            // GRD_calc_family
    int min_ops;           // operands needed; the present ones up to max_ops are prepared
    int max_ops;
    int outputs;           // 0 plot only, 1, or 2 (x and y components)
    int math_code;         // plot type code of a function item of the variable table
    int units_rule;        // GRD_calc_units
    const char* units;     // fixed units, or the text after scaled units
    int units_op;          // operand whose units are scaled
    float scale;
    const char* var_name;  // abbreviation of the output's variable; NULL: the name
    unsigned grid_mask;    // bit k - 1: operand k must be a grid
    GRD_calc_impl impl;    // NULL: not available
    GRD_calc_check check;  // NULL: no further checks
    int op;                // GRD_calc_op of the shared implementations
    unsigned forms;        // GRD_calc_form bits: command forms besides the call
    const char* stat_pair; // GRD_FORM_STAT: the word that adds a second entry; NULL none
};

// One call of the evaluator. Operand k (from 1) stands at entry first + k - 1
// of grids and values; after preparation ptr holds the value arrays (entry
// 0 the output, entry 1 the second output, a constant operand none).
struct GRD_calc_call {
    const GRD_calc_func* func = nullptr;
    char name[GRD_FUNC_LEN + 1] = "";  // function part of the word
    char type[GRD_FUNC_LEN + 1] = "";  // result part ("" none)
    GRD_report** grids = nullptr;
    float* values = nullptr;
    int first = 1;
    int n = 0;                         // operands prepared
    int nx = 0;
    int ny = 0;
    float* ptr[GRD_MATH_MAX + 2] = {};

    GRD_report* out() const { return grids[0]; }
    GRD_report* out2() const { return first == 2 ? grids[1] : nullptr; }
    // Operand k: its grid (NULL for a constant), its constant, its values
    // (NULL for a constant; prepared operands only).
    GRD_report* grid(int k) const { return grids[first + k - 1]; }
    float value(int k) const { return values[first + k - 1]; }
    const float* data(int k) const { return ptr[first + k - 1]; }
    size_t points() const { return (size_t)nx * (size_t)ny; }
};

// The table: GRD_calc_count rows.
extern const GRD_calc_func GRD_calc_table[];
extern const int GRD_calc_count;

// Splits a function word into its function part (before the first '-') and
// result part (after it, up to a blank); false when either is longer than
// GRD_FUNC_LEN characters.
bool GRD_calc_split(const char* word, std::string& func, std::string& type);
// The row of a function part (exact, case-sensitive), or NULL.
const GRD_calc_func* GRD_calc_find(const std::string& func);
// The row of a whole function word, or NULL (also for parts too long).
const GRD_calc_func* GRD_calc_lookup(const char* word);
// The row whose name is word (any case) and that takes command form
// `form` (GRD_calc_form), or NULL.
const GRD_calc_func* GRD_calc_form_row(const char* word, unsigned form);
// The statistic named by word (any case): a GRD_FORM_STAT row by its name,
// or by its stat_pair word (*paired then true); NULL when none.
const GRD_calc_func* GRD_calc_stat_row(const char* word, bool* paired);

// Implementations of the arithmetic, statistics, interpolation, smoothing,
// point-field and plot-only families (grd_calc_arith.cpp).
int GRD_calc_plot(GRD_calc_call& call);
int GRD_calc_unary(GRD_calc_call& call);
int GRD_calc_binary(GRD_calc_call& call);
int GRD_calc_stats(GRD_calc_call& call);
int GRD_calc_interp(GRD_calc_call& call);
int GRD_calc_smooth(GRD_calc_call& call);
bool GRD_calc_smooth_check(const GRD_calc_call& call);
int GRD_calc_point(GRD_calc_call& call);

// Derivatives, kinematics, geostrophic wind and Q-vector on the
// finite-difference operators (grd_calc_kinem.cpp).
int GRD_calc_deriv(GRD_calc_call& call);
int GRD_calc_kinem(GRD_calc_call& call);
int GRD_calc_geos(GRD_calc_call& call);
bool GRD_calc_geos_check(const GRD_calc_call& call);

// Wind and vector functions (grd_calc_wind.cpp).
int GRD_calc_wind(GRD_calc_call& call);

// Thermodynamic and moisture functions (grd_calc_thermo.cpp).
int GRD_calc_thermo(GRD_calc_call& call);
bool GRD_calc_chill_check(const GRD_calc_call& call);
bool GRD_calc_moist_check(const GRD_calc_call& call);

// The number of operands present, for checks made before preparation.
int GRD_calc_present(const GRD_calc_call& call);

// Converts operand k, when it is a grid, in place to the units a formula
// needs. false, with a message naming the function and the operand, when
// the grid has no units (it cannot be told what its values are) or units
// that do not convert: the implementation then refuses the call.
bool GRD_calc_units(const GRD_calc_call& call, int k, const char* units);

#endif
