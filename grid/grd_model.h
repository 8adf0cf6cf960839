// Grid input set-up and mosaics: the model table "model.lup" says how many
// piece files across and down a model has and which naming convention
// (and grid type) each piece uses; the geometry joins pieces of equal size
// and spacing, sharing their edge rows and columns, into one grid.
#ifndef ZOR_GRD_MODEL_H
#define ZOR_GRD_MODEL_H

#include "grid.h"

// Reads the resources model, grid_type, in_file, input and grid_num and the
// model table: selects the model string, the naming convention, the input
// data kind (flag 4), the grid file kind (flag 17) and the mosaic. Returns 0.
int GRD_in_file();
// Makes grid a mosaic of nx by ny pieces shaped like igrid: with igrid,
// grid becomes a copy of igrid with the widened domain and a new array of
// -9999; with igrid NULL only grid's own domain is widened. 0, or -1 (with
// a warning, grid left without values) when the sizes are not positive or
// the array cannot be allocated.
int GRD_piece_setup(GRD_report* grid, int nx, int ny, GRD_report* igrid);
// Copies the values of piece igrid into the mosaic grid at piece column x
// and row y. 0, or -1 (nothing copied) when the piece does not fit.
int GRD_piece_grid(GRD_report* grid, int x, int y, GRD_report* igrid);

#endif
