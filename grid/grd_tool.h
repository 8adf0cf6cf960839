// Grid tools: the grid record and the grid table, grid requests, labels and
// printing, point values, projection, remapping and statistics, and the
// grid calculator: function names, the evaluator, derived variables, point
// fields, Coriolis and wind rotation.
#ifndef ZOR_GRD_TOOL_H
#define ZOR_GRD_TOOL_H

#include "foundation.h"
#include "grid.h"
#include "variables.h"

// ---- records ----
int GRD_init(GRD_report* grid);
// 1, or 0 (with a warning) when the array cannot be allocated.
int GRD_alloc(GRD_report* grid);
int GRD_free(GRD_report* grid);
int GRD_copy(GRD_report* grid2, GRD_report* grid1);
int GRD_move(GRD_report* grid2, GRD_report* grid1);
int GRD_copy_info(GRD_report* grid2, GRD_report* grid1);
// 0, or -1 when the record has no values or the units are not related.
int GRD_units(GRD_report* grid, const char* unit_out);

// ---- the grid table (slots 0..59; others give NULL or -1) ----
GRD_report* GRD_get_grids();
GRD_report* GRD_get_grid(int ind);
int GRD_init_grids();
int GRD_set_grid(int ind, GRD_report* grd);
int GRD_set_grid_info(int ind, const char* str);
char* GRD_get_grid_info(int ind);
int GRD_set_grid_date(int ind, Date* date, const char* str);
int GRD_set_grid_factor(int fact);
int GRD_get_grid_factor();
int GRD_set_grid_domain(int ind, Domain* dom);
int GRD_get_grid_domain(int ind, Domain* dom);
int GRD_set_var(int ind);
int GRD_alloc_grid(int ind);
int GRD_set_date(Date* datim);
int GRD_get_date(Date* datim);
int GRD_set_info(GRD_info* info, Date* date, Domain* domain);
// The grid file type of grid output from the resource out_file (type when
// it names none); also stored in flag 17 when not 0.
int GRD_out_file(int type);
// As GRD_out_file, but the chosen naming convention (a data-type name) is
// written into conv (FILE_NAME_LEN bytes, may be NULL) instead of selected.
int GRD_out_conv(int type, char* conv);

// ---- requests, labels and printing ----
// Results: -9999 read the first grid, -1 search, n >= 0 read grid n, -2
// the request was refused (with a warning).
int GRD_parse_params(const char* str, VAR_data* params, int* type);
int GRD_test(GRD_report* grid, VAR_data* params, int type);
int GRD_set_params(VAR_data* params, int time, int ltype, int level, int var);
int GRD_make_datatype(GRD_report* grid);
int GRD_make_devtype(GRD_report* ogrid, GRD_report* igrid, const char* str);
// Describes ogrid as `str` (a function's name, "Divergence") of the
// vector whose components are the grids u and v, and of the vector u2, v2
// when they are given: "Divergence of the 500 mb wind (1e-05 /s)", "Vector
// Diff of the 500 mb wind and the 850 mb wind (m/s)". The time words lead
// and each vector names its level where labels carry them. Returns 0.
int GRD_make_vectype(GRD_report* ogrid, const char* str, const GRD_report* u, const GRD_report* v,
                     const GRD_report* u2 = nullptr, const GRD_report* v2 = nullptr);
int GRD_print_info(int level, GRD_report* grid, int type);
int GRD_print(int level, GRD_report* grid);

// ---- point values, projection, remapping and statistics ----
float GRD_get_value(GRD_report* grid, float gx, float gy);
float GRD_get_value_domain(GRD_report* grid, Domain* domain, float* x, float* y);
int GRD_print_value(float x, float y, GRD_report* grid);
int GRD_print_value2(float x, float y, GRD_report* grid1, GRD_report* grid2);
int GRD_edit_value(const char* str, float x, float y, GRD_report* grid);
int GRD_proj_XY(GRD_report* grid, Domain* domain, float** grdx, float** grdy);
int GRD_remap(GRD_report* ogrid, Domain* domain, GRD_report* igrid);
int GRD_maxmin(GRD_report* grid, float* max, float* min);
int GRD_UVmax(GRD_report* ugrid, GRD_report* vgrid, float* max);
int GRD_stats(const char* oper, GRD_report* grid, float* values);
int GRD_cutoff(GRD_report* ogrid, const char* cmd, float cutoff, float nval, GRD_report* igrid);
int GRD_scale(GRD_report* grid, float scale);
int GRD_offset(GRD_report* grid, float offset);

// ---- calculator function names ----
// A function word is func or func-result. The plot type code of a function
// item (20, 21, 23 the vector plots, 10 a grid, 0 any other word); 1 when
// the function yields two grids; 1 when it only says how two grids are drawn.
int GRD_is_vect_func(const char* str);
int GRD_is_math_func(const char* str);
int GRD_is_plot_func(const char* str);

// ---- grid calculator ----
// Operand lists are two parallel arrays: grids[0] the output (grids[1] the
// second output of a two-grid function), then the operands, each a grid or,
// with its grid entry NULL, the constant in values; the list ends at the
// first entry with neither a grid nor a value other than -9999.
// Evaluates one function word: 1 done, 0 refused (with a warning).
int GRD_math(const char* str, GRD_report** grids, float* values);
// Checks the num operands of func, prepares the output(s) and hands out the
// value pointers (ptr[0] the output, a constant operand NULL). 1, or 0 when
// an operand is absent, a grid operand's size differs from the output's, or
// the output cannot be given an identity or values (nothing changed then).
int GRD_math_setup(float** ptr, int* nx, int* ny, int num, GRD_report** grids, float* values, const char* func,
                   const char* type, const char* units);
float GRD_get_math_val(int ind, float** ptr, float* values);
// The number of operands present (at most 20).
int GRD_find_num_data(GRD_report** grids, float* values);
// Collects the operands at depth level of the variable table from entry
// start on into grds (and constants into values when given); num operands
// at most (negative: all). Returns the entry index where it stopped.
int GRD_find_param_grids(int start, int num, int level, GRD_report** grds, float* values);
// Computes every derived grid of the variable table still empty. Returns 1.
int GRD_calc_var();

// ---- finite-difference operators ----
// Derivatives per 100 km on the first input's domain, written into the last
// argument (its array, or a new one; its identity is not touched). 0, or -1
// (with a warning) when an input has no values or another number of points
// than the first, the output is one of the inputs, the spacing is not
// positive and finite, or the output array cannot be allocated.
int GRD_dx(GRD_report* grid, GRD_report* ogrid);
int GRD_dy(GRD_report* grid, GRD_report* ogrid);
int GRD_laplacian(GRD_report* agrid, GRD_report* bgrid);
// -(du/dx + dv/dy), times z when zgrid is not NULL.
int GRD_converge(GRD_report* ugrid, GRD_report* vgrid, GRD_report* zgrid, GRD_report* ogrid);
// dv/dx - du/dy
int GRD_vorticity(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid);
// du/dx - dv/dy
int GRD_deformation1(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid);
// -dv/dx - du/dy
int GRD_deformation2(GRD_report* ugrid, GRD_report* vgrid, GRD_report* ogrid);
// -(u dz/dx + v dz/dy)
int GRD_advection(GRD_report* ugrid, GRD_report* vgrid, GRD_report* zgrid, GRD_report* agrid);

// ---- point fields, Coriolis and wind rotation ----
// "lat", "lon", "projx" or "projy" of every point that is not missing.
int GRD_point_locate(GRD_report* grid, const char* oper);
// Combines every value with the Coriolis parameter (1e-5/s): "add", "sub",
// "sub-", "mul", "div", "div-".
int GRD_coriolis(GRD_report* grid, const char* oper);
// Turns true-north-relative winds into components along the grid's axes.
// 0, or -1 (with a warning) when the grids have no values or differ in size.
int GRD_correct_UV(GRD_report* ugrid, GRD_report* vgrid);

#endif
