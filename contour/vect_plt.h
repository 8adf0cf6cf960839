// Vector plots: a pair of component grids (eastward u, northward v) drawn as
// arrows, wind barbs or streamlines, with speed colours from the contour
// band table, cut-offs, a reference vector and a grid vector driver. Plot
// type codes: 21 arrows, 22 wind barbs, 23 streamlines, 99 nothing.
#ifndef ZOR_VECT_PLT_H
#define ZOR_VECT_PLT_H

#include "graphics.h"
#include "grid.h"
#include "foundation.h"

// Settings (setters return 0).
int VECT_set_type(int val);
int VECT_get_type();
// The vector format (cut at 99 characters; NULL empties it) and the plot
// type passed with it.
int VECT_set_format(int type, const char* form);
int VECT_set_scale(float iscale);
int VECT_set_intrvl(float value);
float VECT_get_intrvl();
int VECT_set_base(float value);
int VECT_set_max(float max);
// Reference vector: 1 when it is drawn (it takes the lower-right corner).
int VECT_set_vect(int value);
int VECT_get_vect();
// World length of an arrow of relative speed 1.
float VECT_get_vector_size();

// Per-plot reset of type (unless set), interval, base and cut-offs. 0.
int VECT_init();
// Applies the type, switch and number tokens of the vector format. 0.
int VECT_format_decode_type();
// Applies the colour, width and style tokens of the vector format. 0.
int VECT_format_decode_attrib(Gattribs* attr);
// Applies the vector words of the resource plot_param. 0.
int VECT_param_decode();
// Settles the plot type, asking "Vectors (V) or Streamlines (S): " when
// needed (never in batch mode); returns it.
int VECT_prompt_type();

// Draws the pair (0 also when nothing is drawn; -1 after a message for
// missing or unusable grids). The grids are not changed.
int VECT_draw(GRD_report* ugrid, GRD_report* vgrid);
// One streamline from index point (i, j) for at most `length` steps, during
// the streamline pass of VECT_draw. 0.
int VECT_stream(GRD_report* ugrid, GRD_report* vgrid, int i, int j, float length);
// Registers projected positions of the grid points (nx*ny each, value
// order) for the next draws; NULL clears. The caller keeps them. 0.
int VECT_grid(float* grx, float* gry);

// Set-up of the plot of variable `ind` in frame `plot` (0 the first). 0.
int VECT_plot_setup(int plot, int ind, GRD_report* ugrid, GRD_report* vgrid, Domain* domain,
                    void (*call)(int, char*, float, float));
// The reference vector under the plot area, in the current transformation.
int VECT_draw_vect();
// The grid vector driver: plots the pair on a map with zoom and resize.
int VECT_plot_grid(GRD_report* ugrid, GRD_report* vgrid, Domain* domain, void (*call)(int, char*, float, float));
int VECT_plot(Domain* domain);

#endif
