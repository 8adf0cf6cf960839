// Shared constants and records of the GRIB decoder: the grid record and
// the grid-file header that it fills (as every grid-file reader of the grid
// layer above does), the byte stream it reads, the product-header kinds
// kept with an open GRIB file, and one entry of the edition-2 parameter
// table.
#ifndef ZOR_GRIB_H
#define ZOR_GRIB_H

#include <cstdio>

#include "foundation.h"

// ---- the grid record and the grid-file header ----

// Text field sizes (bytes, with the terminator). The description and the
// units hold what the calculator makes of its operands (a Laplacian's
// "1e-10 kg/m^2/m^2", a deformation's description with its unit) whole.
#define GRD_DATIM_LEN 50
#define GRD_INFO_LEN 128
#define GRD_UNITS_LEN 40
#define GRD_HDR_DATIM_LEN 40

// Largest number of points (nx times ny) of a grid read from a file,
// allocated or refined: 2^26 values, 256 MB of floats. Larger sizes are
// refused with a warning instead of being allocated.
#define GRD_MAX_POINTS 67108864L

// One grid: the values of one field and everything that identifies it.
struct GRD_report {
    int type;                    // grid number or code; slot 0: table sentinel
    int source;                  // originating centre; 0: no data
    int version;                 // GRIB edition or record version
    char datim[GRD_DATIM_LEN];   // date label
    char info[GRD_INFO_LEN];     // description "time level variable (units)"
    Date date;                   // reference time
    int model;
    int ltype;
    int level;
    int time;                    // statistic*1000000 + start*1000 + end hour
    int var;                     // variable code
    char units[GRD_UNITS_LEN];
    Domain domain;
    float* grid;                 // nx*ny values (malloc), top row first; NULL: none
};

// The header of a grid file.
struct GRD_info {
    char datim[GRD_HDR_DATIM_LEN];
    int max_x;
    int max_y;
    int grid_type;  // 0 projection per grid, 1 netCDF coordinate variables
    Date date;
};

// ---- the decoder's input ----

// The byte stream of an open GRIB file as the decoder reads it, lent by the
// grid layer, which owns the open file (GRIB_set_stream_source).
struct GRIB_stream {
    FILE* file;        // the open stream
    const char* name;  // the name it was opened under, for messages
    const int* num;    // the record the file stands at, for messages
    long cur_pos;      // start of the record last positioned
    int* itype;        // the product-header kind kept with the file (GRIB_HDR_*)
    int* grid;         // the edition of the file's first product
};

// Product-header kinds (GRD_file::itype of a GRIB file; 0 until known).
enum {
    GRIB_HDR_NONE = 0,
    GRIB_HDR_ZOR = 1,      // "** " line with the header text
    GRIB_HDR_LDM = 2,      // SOH block with a sequence number and a WMO heading
    GRIB_HDR_OLD_ZOR = 3,  // "GRIB: <size>" line, then an SOH block
    GRIB_HDR_RAW = 4       // no header
};

// The header text given to products without a header.
#define GRIB_RAW_HEADER "GRIB01 KXXX 010000"

// Characters of the header text handed out by GRIB_get_WMO_header.
#define GRIB_WMO_HEADER_LEN 18

// The edition-2 parameter table file of the file_path directory.
#define GRIB2_VAR_FILE "grib2_var.lup"

// One entry of the edition-2 parameter table.
struct GribParam {
    int ind;         // variable code
    int ver;         // not used
    int src;         // originating centre; 0 any
    int disc;        // discipline
    int cat;         // parameter category
    int param;       // parameter number
    char name[20];   // variable abbreviation of the variable table file
    char units[30];
    char lname[80];  // long name
};

#endif
