// X events of the own window: exposures, resizes, client messages of
// another process, the kernel's own window keys and buttons, rubber bands
// while a button is dragged, and the input callback that receives every
// key, button and resize as an event text.
#ifndef ZOR_GKS_EVNT_H
#define ZOR_GKS_EVNT_H

#include <X11/Xlib.h>

#include "graphics.h"

// Rubber-band kinds.
#define G_RUBBER_OFF 0
#define G_RUBBER_LINE 1
#define G_RUBBER_RECT 2
#define G_RUBBER_ANCHORS 3
// Points a rubber band takes.
#define G_RUBBER_POINTS 5

int gset_mouse_callback(void (*func)(int, char*, float, float));
int ginit_event(int type);
int gset_input_mode(int val);
int gget_input_mode();
int gis_mapped();
int gset_rubber_band(int val);
int gset_rubber_band_points(Gpt* array_pt, int num_pt, int constraint);
int gset_rubber_band_limits(Gpt* array_pt);
int gcheck_event();
int gwait_event();
int gprocess_x11_event(XEvent* event);

#endif
