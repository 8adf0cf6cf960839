// Test support for the colour table.
#ifndef ZOR_GKS_COLR_INTERNAL_H
#define ZOR_GKS_COLR_INTERNAL_H

#include <X11/Xlib.h>

// The table and settings as at program start.
void gks_colr_reset_module();

// 1 while private read-write cells are allocated, 0 for shared colours.
int gget_rw_colors();

// On a TrueColor visual of `depth` whose channels fill every plane, the
// shared colour the server grants for the request in c: its pixel and its
// intensities, worked out from the visual as the server does (each channel
// the nearest of its levels). False, c unchanged, for any other visual.
bool true_color_alloc(const Visual* vis, int depth, XColor* c);

// On such a visual, the intensities of the pixel in c as the server gives
// them; false, c unchanged, for any other visual.
bool true_color_query(const Visual* vis, int depth, XColor* c);

#endif
