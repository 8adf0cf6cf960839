// Grid tools: the grid record and the grid table, grid requests, labels and
// printing, point values, projection, remapping and statistics, and the
// calculator's function-name tests.
#ifndef ZOR_GRD_TOOL_H
#define ZOR_GRD_TOOL_H

#include "foundation.h"
#include "grid.h"
#include "plot.h"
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

// ---- requests, labels and printing ----
// Results: -9999 read the first grid, -1 search, n >= 0 read grid n, -2
// the request was refused (with a warning).
int GRD_parse_params(const char* str, VAR_data* params, int* type);
int GRD_test(GRD_report* grid, VAR_data* params, int type);
int GRD_set_params(VAR_data* params, int time, int ltype, int level, int var);
int GRD_make_datatype(GRD_report* grid);
int GRD_make_devtype(GRD_report* ogrid, GRD_report* igrid, const char* str);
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
int GRD_is_vect_func(const char* str);
int GRD_is_math_func(const char* str);

#endif
