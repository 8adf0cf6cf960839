// Fill areas, fill attributes and fill patterns.
#ifndef ZOR_GKS_FILL_H
#define ZOR_GKS_FILL_H

#include <X11/Xlib.h>

#include "graphics.h"

// Number of fill patterns (indices 0..19).
#define G_NUM_FILL_PAT 20

Gint gfill_area(Gint num_pt, Gpt* array_pt);
Gint gset_fill_colr_ind(Gint fill_colr_ind);
Gint gset_fill_int_style(Gfill_int_style fill_int_style);
Gint gset_fill_style_ind(Gint fill_style_ind);
int gset_fill_print_solid(int val);
int gget_fill_print_solid();
int gget_fill_colr();
int gget_fill_int_style();
int gget_fill_style_ind();
GC gget_fill_gc();
// The 8 x 8 bitmap of pattern `pat` (NULL when there is none).
Pixmap gget_fill_pat(int pat);
int gfill_test(int pat, int x, int y);
int greset_fill();
int ginit_fill(int type);
int gdel_fill_pat();
// Frees the fill context (workstation close).
int gdel_fill_gc();

#endif
