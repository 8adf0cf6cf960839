// Marker attributes and the marker context.
#ifndef ZOR_GKS_MARK_H
#define ZOR_GKS_MARK_H

#include <X11/Xlib.h>

#include "graphics.h"

int ginit_marker(int type);
int greset_marker();
int gget_marker_colr();
GC gget_marker_gc();
// Frees the marker context (workstation close).
int gdel_marker_gc();

#endif
