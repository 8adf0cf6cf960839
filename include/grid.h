// Shared records of gridded data: the grid record, the grid-file header and
// the open grid file handle.
#ifndef ZOR_GRID_H
#define ZOR_GRID_H

#include <cstdio>

#include "foundation.h"

// Text field sizes (bytes, with the terminator).
#define GRD_DATIM_LEN 50
#define GRD_INFO_LEN 70
#define GRD_UNITS_LEN 15
#define GRD_HDR_DATIM_LEN 40

// Capacities of the grid table and of the open-file table.
#define GRD_MAX_GRIDS 60
#define GRD_MAX_FILES 15

// Mosaic models: at most this many piece files per model, each named by a
// naming convention of at most GRD_PIECE_NAME_LEN - 1 characters.
#define GRD_MAX_PIECES 12
#define GRD_PIECE_NAME_LEN 20

// Levels of a sounding built from grids: the finest pressure ladder (40
// levels) plus the spare level for the surface and the surface level read.
#define GRD_SOUND_LEVELS 42

// Largest number of points (nx times ny) of a grid read from a file,
// allocated or refined: 2^26 values, 256 MB of floats. Larger sizes are
// refused with a warning instead of being allocated.
#define GRD_MAX_POINTS 67108864L

// Grid file types.
enum {
    GRD_TYPE_SNIFF = 0,
    GRD_TYPE_OLD = 1,     // text grid without a magic line
    GRD_TYPE_ZOR = 2,     // "ZORGRID" text
    GRD_TYPE_ZORB = 3,    // "ZORGRID" with binary values
    GRD_TYPE_ZOR4 = 4,    // "ZORGRID4", read only
    GRD_TYPE_CDF = 11,    // netCDF
    GRD_TYPE_GRIB = 21,   // GRIB editions 0 to 2
    GRD_TYPE_WMO = 22     // WMO GRID character code
};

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

// One open grid file (slot of the open-file table).
struct GRD_file {
    FILE* file;                  // stream of the stream types
    FILE* hfile;                 // header index file of a GRIB file
    char datim[GRD_DATIM_LEN];   // date label of the file
    Date date;
    int fd;                      // netCDF id; 1 for an open stream; -1 nothing open
    int grid;                    // netCDF grid_type; GRIB edition
    int type;                    // grid file type
    int itype;                   // sub-kind
    int num;                     // record the file stands at
    // Reading positions of this file: start of the record last positioned
    // and the offset just past it (-1 unknown), so that files read in turn
    // keep their own places.
    long cur_pos;
    long new_pos;
    char name[160];              // the name it was opened under, for messages
    int pipe;                    // the stream is a command pipe
    void* priv;                  // the back end's own state (netCDF: variable and
                                 // dimension ids), released by its close
};

#endif
