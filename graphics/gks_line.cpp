// Polylines and line attributes. The common work (checks, bounding-box
// test, the boxes lines keep out of, display-list record, stored
// attribute) is done here; the device's
// back end draws and sets its own state.
#include "graphics/gks_line.h"
#include "graphics/gks_line_internal.h"

#include <cstdlib>
#include <cstring>

#include "foundation/reset_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_far.h"
#include "graphics/gks_keep.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {
// The line attributes and their X context.
struct LineState {
    int line_color = 1;
    int line_type = 1;
    float line_width = 1;
    // Stays at 1 or more, since gset_line_print_bold turns anything lower into 1. greset_line
    // leaves it alone.
    int print_bold = 1;
    // Null until ginit_line(0) creates it. gxline and gxrect draw nothing while it is null.
    GC line_gc = nullptr;
    int line_gc_function = GXcopy;
};
LineState lst;
}  // namespace

void gks_line_reset_module() {
    lst.line_color = 1;
    lst.line_type = 1;
    lst.line_width = 1;
    lst.print_bold = 1;
    // The handle is dropped without XFreeGC; gdel_line_gc is the call that gives the context back
    // to the server.
    lst.line_gc = nullptr;
    lst.line_gc_function = GXcopy;
}
ZOR_RESET_REGISTER(403, gks_line_reset_module)

namespace {

// A polyline that passed the checks, recorded and drawn.
Gint put_polyline(Gint num_pt, Gpt* array_pt) {
    // The record is made before the device draws, and its size is counted in bytes, num_pt times
    // the size of a point.
    if (gks_dev()->records) gnew_obj(OBJ_POLYLINE, num_pt, num_pt * (int)sizeof(Gpt), array_pt);
    // The event check inside gnew_obj may have run a callback that drew:
    // the device is taken anew.
    const GKS_dev* dev = gks_dev();
    // A back end without a polyline entry yields 0, so the call still counts as done and the
    // record stays.
    return dev->polyline ? dev->polyline(num_pt, array_pt) : 0;
}

// A polyline inside the far rectangle, cut at the boxes lines keep out of.
Gint keep_polyline(Gint num_pt, Gpt* array_pt) {
    // put_polyline runs once for each piece left over, so the display list holds the cut pieces as
    // separate objects and not the line as it was given.
    if (gks_keep_lines()) return gks_keep_polyline(num_pt, array_pt, put_polyline);
    return put_polyline(num_pt, array_pt);
}

}  // namespace

// Points pass through up to three stages: gks_far_polyline for lines that need it, then
// keep_polyline, then put_polyline. Each stage gets the next one as a callback, so one call may
// end in several records or in none.
Gint gpolyline(Gint num_pt, Gpt* array_pt) {
    if (!gchk_graphics()) {
        gerr_printf("gpolyline", "GKS not opened\n");
        return -1;
    }
    if (num_pt <= 1 || array_pt == nullptr) {
        gerr_printf("gpolyline", "invalid number of points: %d\n", num_pt);
        return -1;
    }
    // Has to come before gpts_where, so that the position test works on finite coordinates only.
    if (!gpts_finite("gpolyline", num_pt, array_pt)) return -1;
    const int where = gpts_where(num_pt, array_pt);
    // Nothing to draw counts as success: 0 is returned and no object is recorded.
    if (where == 0) return 0;
    if (where == 2) return gks_far_polyline(num_pt, array_pt, keep_polyline);
    return keep_polyline(num_pt, array_pt);
}

Gint gset_line_colr_ind(Gint line_colr_ind) {
    if (!gchk_graphics()) {
        gerr_printf("gset_line_colr_ind", "GKS not opened\n");
        return -1;
    }
    int ind = line_colr_ind;
    // The check gets the address of a local copy; whatever index it leaves there is the one
    // compared, stored and recorded below.
    if (gcheck_attr_colr("gset_line_colr_ind", &ind) != 0) return -1;
    // Setting the same colour again adds no object to the display list and does not reach the
    // device.
    if (ind == lst.line_color) return 0;
    lst.line_color = ind;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_LINE_COLR, ind, 0, nullptr);
    if (dev->line_color) dev->line_color(ind);
    return 0;
}

Gint gset_linewidth(Gfloat linewidth) {
    if (!gchk_graphics()) {
        gerr_printf("gset_linewidth", "GKS not opened\n");
        return -1;
    }
    if (!gsize_fits(linewidth)) {
        gerr_printf("gset_linewidth", "invalid line width: %f\n", linewidth);
        return -1;
    }
    const GKS_dev* dev = gks_dev();
    // Done before the comparison, so that on such a device 0 and 1 are the same width: with 1
    // stored, a request for 0 returns at once.
    if (linewidth == 0 && dev->zero_width_is_one) linewidth = 1;
    if (linewidth == lst.line_width) return 0;
    // Stored before recording, because the object is built from the address of this field.
    lst.line_width = linewidth;
    if (dev->records) gnew_obj(OBJ_LINE_WIDTH, 1, (int)sizeof(float), &lst.line_width);
    if (dev->line_width) dev->line_width(linewidth);
    return 0;
}

Gint gset_linetype(Gint linetype) {
    if (!gchk_graphics()) {
        gerr_printf("gset_linetype", "GKS not opened\n");
        return -1;
    }
    // Only negative types are refused here; there is no upper limit at this level.
    if (linetype < 0) {
        gerr_printf("gset_linetype", "invalid line type: %d\n", linetype);
        return -1;
    }
    if (linetype == lst.line_type) return 0;
    lst.line_type = linetype;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_LINE_TYPE, linetype, 0, nullptr);
    if (dev->line_type) dev->line_type(linetype);
    return 0;
}

int gset_line_print_bold(int val) {
    // For example 4 stays 4, while 0 and -3 both become 1. Unlike the other attributes it is not
    // compared with the old value, so each call is recorded on a device that keeps records.
    lst.print_bold = val > 0 ? val : 1;
    if (gks_dev()->records) gnew_obj(OBJ_LINE_BOLD, lst.print_bold, 0, nullptr);
    return 0;
}

int gget_line_print_bold() { return lst.print_bold; }
int gget_line_colr() { return lst.line_color; }
float gget_line_width() { return lst.line_width; }
int gget_line_type() { return lst.line_type; }
GC gget_line_gc() { return lst.line_gc; }

int gset_line_gc_func(int func) {
    // Kept even without a context, so gget_line_gc_func reports it; a later ginit_line that finds
    // or makes a context puts GXcopy back.
    lst.line_gc_function = func;
    if (lst.line_gc != nullptr && gget_display() != nullptr) XSetFunction(gget_display(), lst.line_gc, func);
    return 0;
}

int gget_line_gc_func() { return lst.line_gc_function; }

int gxline(Window window, XPoint* pt1, XPoint* pt2) {
    if (lst.line_gc == nullptr || gget_display() == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
    XDrawLine(gget_display(), window, lst.line_gc, pt1->x, pt1->y, pt2->x, pt2->y);
    return 0;
}

int gxrect(Window window, XPoint* pt1, XPoint* pt2) {
    if (lst.line_gc == nullptr || gget_display() == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
    // X wants the upper left corner and sizes that are not negative, but the two points may be any
    // opposite corners. (50,20) and (10,60) give x 10, y 20 and a size of 40 by 40.
    int x = pt1->x < pt2->x ? pt1->x : pt2->x;
    int y = pt1->y < pt2->y ? pt1->y : pt2->y;
    XDrawRectangle(gget_display(), window, lst.line_gc, x, y, std::abs(pt1->x - pt2->x), std::abs(pt1->y - pt2->y));
    return 0;
}

// Changes the stored values only: nothing is recorded and the device is not called.
int greset_line() {
    lst.line_color = 1;
    lst.line_type = 1;
    lst.line_width = 1;
    return 0;
}

// Type 0 makes a new context, type 1 sets up the existing one again, for instance to take over a
// changed viewport. Other types do nothing.
int ginit_line(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        // The old context is freed first; overwriting the handle would leave it allocated on the
        // server.
        gdel_line_gc();
        lst.line_gc = XCreateGC(dpy, gget_root_window(), 0, nullptr);
    }
    if (lst.line_gc == nullptr) return 0;
    lst.line_gc_function = GXcopy;
    XSetFunction(dpy, lst.line_gc, GXcopy);
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, lst.line_gc, 0, 0, &clip, 1, Unsorted);
    XSetForeground(dpy, lst.line_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, lst.line_gc, BlackPixel(dpy, gget_screen()));
    return 0;
}

// Without a display the handle is only forgotten. As it ends up null, a second call does nothing.
int gdel_line_gc() {
    if (lst.line_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), lst.line_gc);
    lst.line_gc = nullptr;
    return 0;
}
