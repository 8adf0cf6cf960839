// Polymarkers and marker attributes.
#ifndef ZOR_GKS_MARK_H
#define ZOR_GKS_MARK_H

#include <X11/Xlib.h>

#include "graphics.h"

Gint gpolymarker(Gint num_pt, Gpt* array_pt);
int draw_marker(float x, float y, float size);
int mark_draw(int npt, Gpt* pts);
Gint gset_marker_type(Gint markertype);
Gint gset_marker_size(Gfloat marker_size);
Gint gset_marker_width(Gfloat markwidth);
Gint gset_marker_colr_ind(Gint marker_colr_ind);
int ginit_marker(int type);
int greset_marker();
int gget_marker_colr();
// The stroke width of markers in force.
float gget_marker_width();
GC gget_marker_gc();
// Frees the marker context (workstation close).
int gdel_marker_gc();

#endif
