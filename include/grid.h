// Shared records of gridded data: the open grid file handle and the
// capacities of the grid layer. The grid record and the grid-file header,
// which the GRIB decoder fills too, are in include/grib.h.
#ifndef ZOR_GRID_H
#define ZOR_GRID_H

#include <cstdio>

#include "foundation.h"
#include "grib.h"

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
    void* priv;                  // the back end's own state (netCDF: variable and
                                 // dimension ids), released by its close
};

#endif
