#ifndef ZOR_STATION_OBJECT_INTERNAL_H
#define ZOR_STATION_OBJECT_INTERNAL_H

// The analysis parameters as they stand.
struct OBJ_params {
    float filter;
    float rad_inf;
    int num_pass;
    float converg;
    float miss_val;
    int min_sta;
    int grid_factor;
};
OBJ_params OBJ_get_params();
// The filter of every pass of the last analysis, first pass first.
int OBJ_get_pass_filters(float* filters, int max);

// With true, the analysis takes its narrowest vector kernels even where the
// processor has wider ones (the two must agree); reset by OBJ_reset_module.
void OBJ_use_narrow_kernels(bool narrow);

// Back to the starting parameters, grid factor included.
void OBJ_reset_module();

#endif
