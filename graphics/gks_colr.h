// The kernel's colour table (257 entries: 0..255 and the background 256)
// and the allocation of X colours.
#ifndef ZOR_GKS_COLR_H
#define ZOR_GKS_COLR_H

#include <X11/Xlib.h>

#include "graphics.h"

Gint gset_colr_rep(Gint ws_id, Gint colr_ind, Gcolr_rep* colr_rep);
int galloc_colr(int ind, float ired, float igrn, float iblu);
int gis_color_near(int ind, float ired, float igrn, float iblu, int flag);
int ginit_xcolr();
int ginit_background();
int gis_valid_colr(int ind);
int gget_color_ind(int ind);
int gget_back_color();
int gget_color_rgb(int ind, float* r, float* g, float* b);
int gget_color_rgb256(int ind, int* r, int* g, int* b);
int gget_color_rgb_Xval(int red, int grn, int blu);
int gquery_xcolor(int ind);
int gget_max_colr();
// 1 when the open workstation draws lines, markers and texts in their
// colours, 0 when it draws them all in one (gray PostScript, HP-GL).
int gget_stroke_colours();
// The gray (0 black .. 1 white) in which the open workstation prints
// colour index `ind` as a solid fill (`fill` 1; -1 the paper where
// nothing is filled) or as a line, marker or text (`fill` 0): on a gray
// page a band its shade, a stroke the black pen unless it is a print
// colour. -1 where the colour itself is drawn (the window, colour pages,
// the metafiles).
float gget_printed_gray(int ind, int fill);
int gset_rw_colors(int ind);
int gset_local_colormap(int val);
int gset_background(const char* back);
int gset_inverse(int val);
int gget_inverse();
int gset_def_cmap(Colormap map);
Colormap gget_def_cmap();
int gset_user_cmap(Colormap map);
Colormap gget_user_cmap();
Colormap gget_colormap();

// Whether the window's visual is DirectColor (channel masks of disjoint
// runs of at most 8 bits).
bool gdirect_color();
// On such a visual, the pixel that draws the colour r, g, b (0..255 a
// channel) as near as the window's colour map allows: each channel an
// entry of that channel's own map holding the intensity cut to the
// channel's levels, shared or allocated as needed. 0 on any other visual.
unsigned long gdirect_pixel(unsigned char r, unsigned char g, unsigned char b);

#endif
