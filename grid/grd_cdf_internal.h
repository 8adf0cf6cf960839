// Inside the netCDF grid files: what the own layout and the model-file
// reader share.
#ifndef ZOR_GRD_CDF_INTERNAL_H
#define ZOR_GRD_CDF_INTERNAL_H

#include "foundation/cdf.h"
#include "grid.h"

// Most value variables listed from a model file.
#define GRD_CDF_MAX_VARS 15

// Where the dimensions of a listed model variable stand among its own:
// the index of its time, level, row and column dimension (-1 absent).
struct GRD_cdf_shape {
    int nd = 0;
    int t_at = -1;
    int z_at = -1;
    int y_at = -1;
    int x_at = -1;
};

// The netCDF back end's own state of one open file: the ids of its
// variables and dimensions (-1 absent) and where reading stands.
struct GRD_cdf_state {
    int access = 0;          // 0 read, 1 write
    bool ready = false;      // header read (reading) or laid out (writing)
    long x_len = 0;          // own layout: the x, y and string_len dimensions
    long y_len = 0;
    long str_len = 0;
    long param_len = 0;      // own layout: the param_len dimension (0 absent)
    long units_len = 0;      // own layout: the units_len and desc_len
    long desc_len = 0;       // dimensions (0 absent)
    long max_num = 0;        // grids known so far
    // Value variables: own layout in entry 0; model files one per listed
    // variable, with its variable code, the one being read in cur_var.
    int values_id[GRD_CDF_MAX_VARS];
    int var[GRD_CDF_MAX_VARS] = {};
    int var_num = 0;
    int cur_var = -1;
    char var_nm[50] = "";    // model file: variable named by GRIDVAR
    // Model files: the sizes and ids of the longitude, latitude, level
    // and time dimensions.
    long x_size = 0, y_size = 0, z_size = 0, t_size = 0;
    int x_dim = -1, y_dim = -1, z_dim = -1, t_dim = -1;
    // The per-record variables of the own layout (model files use the
    // coordinate, source, model, level and time ones).
    int x_coord_id = -1, y_coord_id = -1, proj_id = -1;
    int lat1_id = -1, lat2_id = -1, lon1_id = -1, lon2_id = -1, dx_id = -1, dy_id = -1;
    int datim_id = -1, info_id = -1;
    int source_id = -1, version_id = -1, model_id = -1, type_id = -1;
    int ltype_id = -1, level_id = -1, time_id = -1, var_id = -1;
    int nx_id = -1, ny_id = -1;
    int param_id = -1, ellipse_id = -1;
    int units_id = -1, desc_id = -1;
    // Model files: per listed variable, its first grid number and count
    // once it was opened, and the place of its dimensions.
    long first[GRD_CDF_MAX_VARS] = {};
    long count[GRD_CDF_MAX_VARS] = {};
    GRD_cdf_shape shape[GRD_CDF_MAX_VARS];

    GRD_cdf_state() {
        for (int& id : values_id) id = -1;
    }
};

// The name a file was opened under, for messages.
const char* GRD_cdf_name(const GRD_file* gf);
// The library's error reports off for the life of the guard (the wrapper
// keeps the fatal bit clear); back on afterwards, so that errors are
// reported and never end the program.
struct GRD_cdf_quiet {
    GRD_cdf_quiet() { CDF_print_errors(0); }
    ~GRD_cdf_quiet() { CDF_print_errors(1); }
    GRD_cdf_quiet(const GRD_cdf_quiet&) = delete;
    GRD_cdf_quiet& operator=(const GRD_cdf_quiet&) = delete;
};

// Model files: header in (the file has no "grid" dimension) and record in.
int GRD_cdf_model_getinfo(GRD_file* gf, GRD_cdf_state* st, GRD_info* info);
int GRD_cdf_model_read(GRD_file* gf, GRD_cdf_state* st, GRD_report* grd, int rep_type, int* grdnum);

#endif
