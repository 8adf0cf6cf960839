// Marker attributes and the X context that markers are drawn with.
#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"

#include "foundation/reset_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {
int marker_color = 1;
int marker_type = 1;
float marker_width = 1.0f;
float marker_height = 1.0f;
GC mark_gc = nullptr;
}  // namespace

void gks_mark_reset_module() {
    marker_color = 1;
    marker_type = 1;
    marker_width = 1.0f;
    marker_height = 1.0f;
    mark_gc = nullptr;
}
ZOR_RESET_REGISTER(409, gks_mark_reset_module)

int greset_marker() {
    marker_color = 1;
    marker_type = 1;
    marker_width = 1.0f;
    marker_height = 10.0f;
    return 0;
}

int ginit_marker(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        gdel_marker_gc();
        mark_gc = XCreateGC(dpy, gget_base_window(), 0, nullptr);
    }
    if (mark_gc == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, mark_gc, 0, 0, &clip, 1, Unsorted);
    XSetForeground(dpy, mark_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, mark_gc, BlackPixel(dpy, gget_screen()));
    return 0;
}

int gget_marker_colr() { return marker_color; }
GC gget_marker_gc() { return mark_gc; }

int gdel_marker_gc() {
    if (mark_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), mark_gc);
    mark_gc = nullptr;
    return 0;
}
