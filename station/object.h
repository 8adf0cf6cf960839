// Objective analysis: station values analysed onto the grids of the grid
// table by successive Barnes passes, with its parameters from the caller,
// the plot parameters, the resource object_param and variable formats.
#ifndef ZOR_OBJECT_H
#define ZOR_OBJECT_H

#include "grid.h"

// Every setter returns 0.
int OBJ_initialize();
int OBJ_set_filter(float val);
int OBJ_set_rad_inf(float val);
int OBJ_set_num_pass(int val);
int OBJ_set_converg(float val);
int OBJ_set_min_sta(int val);
int OBJ_set_miss_val(float val);
// Applies the plot parameters ("miss=N", "gridxN") and object_param.
int OBJ_decode_params();
// Applies the "miss=N" words of a ':'-separated format text.
int OBJ_decode_format(const char* fmt);
// Analyses field f of the stations (values z[f], none for a slot without
// data; positions x, y in map units of grid slot 0's domain) into grid
// slot f for f < num_fields. x and y become grid columns and rows; missing
// station values become the missing-value word when one is set. 0 done;
// -1 when no field has data, the mesh or the parameters are unusable, or
// memory runs out (each with a message but the first).
int OBJ_analyze(float* x, float* y, float** z, int numdata, int num_fields, GRD_report* grid);
// Why the analysis cannot fill a mesh of this domain, or nullptr when it
// can: the grid rule of DOM_grid_fault with at least `least` points a side
// (1 for the analysis itself; 2 for a grid that is to be drawn), and no
// more points than a grid holds.
const char* OBJ_mesh_fault(const Domain* mesh, int least);

#endif
