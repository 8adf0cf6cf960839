// Test support for the device state.
#ifndef ZOR_GKS_X11_INTERNAL_H
#define ZOR_GKS_X11_INTERNAL_H

#include <X11/Xlib.h>

// The device state as at program start; an open display is closed.
void gks_x11_reset_module();

// Seconds that the new-frame handshake with a foreign window's owner waits
// for its answer (20 by default).
void gks_set_handshake_limit(float secs);

// A foreign window as its window id names it.
struct GKS_foreign_id {
    Window window;      // the window shown
    Drawable drawable;  // where drawing goes
    int width;
    int height;
    Colormap colormap;
    bool has_colormap;  // the id carried a colormap field
};

// Resolves a window id (reading a window-id file where the text names
// one) and parses it. 0, or -1 after the message of the failure.
int gks_foreign_id(const char* id_text, GKS_foreign_id* out);

// Number of reported X protocol errors.
int gks_num_error();

#endif
