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

// The netCDF back end's own state of one open file.
struct GRD_cdf_state {
    int access = 0;          // 0 read, 1 write
    bool ready = false;      // header read (reading) or laid out (writing)
    long x_len = 0;          // own layout: the x, y and string_len dimensions
    long y_len = 0;
    long str_len = 0;
    // Model files: per listed variable, its first grid number and count
    // once it was opened, and the place of its dimensions.
    long first[GRD_CDF_MAX_VARS] = {};
    long count[GRD_CDF_MAX_VARS] = {};
    GRD_cdf_shape shape[GRD_CDF_MAX_VARS];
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
