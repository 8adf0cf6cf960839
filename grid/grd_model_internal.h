// Inside the grid module: the mosaic description that the grid readers
// walk, and the test reset.
#ifndef ZOR_GRD_MODEL_INTERNAL_H
#define ZOR_GRD_MODEL_INTERNAL_H

#include "grid.h"

// One piece of a mosaic model.
struct GRD_piece_spec {
    int x;                          // piece column, 0 = left
    int y;                          // piece row, 0 = top
    int type;                       // grid type its grids must have; -9999 any
    char name[GRD_PIECE_NAME_LEN];  // naming convention of its files
};

// Number of pieces of the selected model (0: not a mosaic).
int GRD_piece_count();
// Piece ind (0 .. GRD_MAX_PIECES - 1), or NULL.
const GRD_piece_spec* GRD_piece_get(int ind);
// Pieces across and down.
void GRD_piece_size(int* nx, int* ny);

// Test support: no model table read, no mosaic.
void GRD_model_reset_module();

#endif
