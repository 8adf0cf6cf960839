// X events of the own window: exposures, resizes, client messages of
// another process and the keys that end the wait, with the input callback.
#ifndef ZOR_GKS_EVNT_H
#define ZOR_GKS_EVNT_H

#include <X11/Xlib.h>

int gset_mouse_callback(void (*func)(int, char*, float, float));
int ginit_event(int type);
int gset_input_mode(int val);
int gget_input_mode();
int gis_mapped();
int gcheck_event();
int gwait_event();
int gprocess_x11_event(XEvent* event);

#endif
