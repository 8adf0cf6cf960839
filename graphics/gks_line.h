// Polylines and line attributes.
#ifndef ZOR_GKS_LINE_H
#define ZOR_GKS_LINE_H

#include <X11/Xlib.h>

#include "graphics.h"

// Draws polylines, keeps the current line attributes and offers direct X drawing through one
// shared line context. ginit_line with type 0 has to create that context before gxline or gxrect
// can draw.
Gint gpolyline(Gint num_pt, Gpt* array_pt);
Gint gset_line_colr_ind(Gint line_colr_ind);
Gint gset_linewidth(Gfloat linewidth);
Gint gset_linetype(Gint linetype);
int gset_line_print_bold(int val);
int gget_line_print_bold();
int gget_line_colr();
float gget_line_width();
int gget_line_type();
GC gget_line_gc();
int gset_line_gc_func(int func);
int gget_line_gc_func();
int gxline(Window window, XPoint* pt1, XPoint* pt2);
int gxrect(Window window, XPoint* pt1, XPoint* pt2);
int greset_line();
int ginit_line(int type);
// Frees the line context (workstation close).
int gdel_line_gc();

#endif
