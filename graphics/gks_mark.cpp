// Polymarkers and marker attributes. The shapes are worked out here in
// device units around each centre; the device's back end strokes them.
#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"

#include <cstring>

#include "foundation/int_cast.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {
// The marker attributes and their X context.
struct MarkState {
    int marker_color = 1;
    int marker_type = 1;
    float marker_width = 1.0f;
    // Scale factor, not a finished size: gpolymarker multiplies it by the device's marker_unit.
    float marker_height = 1.0f;
    // Owned by this module: ginit_marker(0) creates it and gdel_marker_gc frees it. The X
    // functions below do nothing while it is null.
    GC mark_gc = nullptr;
};
MarkState mst;

// Also reports the error under the caller's name, so callers just return -1, with no attribute
// changed.
bool not_open(const char* func) {
    if (gchk_graphics()) return false;
    gerr_printf(func, "GKS not opened\n");
    return true;
}
}  // namespace

void gks_mark_reset_module() {
    mst.marker_color = 1;
    mst.marker_type = 1;
    mst.marker_width = 1.0f;
    mst.marker_height = 1.0f;
    mst.mark_gc = nullptr;
}
ZOR_RESET_REGISTER(409, gks_mark_reset_module)

int gks_mark_type() { return mst.marker_type; }
float gks_mark_size() { return mst.marker_height; }
float gks_mark_width() { return mst.marker_width; }
float gget_marker_width() { return mst.marker_width; }

// Writes the fields directly, so nothing is recorded and no device hook is called. The size
// becomes 10 here, not the 1 of program start.
int greset_marker() {
    mst.marker_color = 1;
    mst.marker_type = 1;
    mst.marker_width = 1.0f;
    mst.marker_height = 10.0f;
    return 0;
}

// Type 0 makes a new context on the base window; type 1 only sets the clip and colours again on
// the existing one. Any other type, or no display, leaves everything as it is, and the result is 0
// in each case.
int ginit_marker(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        // The old context goes first, since the next line overwrites the only handle to it.
        gdel_marker_gc();
        mst.mark_gc = XCreateGC(dpy, gget_base_window(), 0, nullptr);
    }
    if (mst.mark_gc == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, mst.mark_gc, 0, 0, &clip, 1, Unsorted);
    // White is set whatever marker_color holds; gx_marker_color puts the attribute's colour in.
    XSetForeground(dpy, mst.mark_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, mst.mark_gc, BlackPixel(dpy, gget_screen()));
    return 0;
}

int gget_marker_colr() { return mst.marker_color; }
GC gget_marker_gc() { return mst.mark_gc; }

int gdel_marker_gc() {
    if (mst.mark_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), mst.mark_gc);
    // Cleared even when there was no display to free it on, so that later calls see no context.
    mst.mark_gc = nullptr;
    return 0;
}

Gint gset_marker_type(Gint markertype) {
    if (not_open("gset_marker_type")) return -1;
    // An unchanged value stops here and adds no record to the display list.
    if (markertype == mst.marker_type) return 0;
    // Any number is stored; draw_marker draws nothing for a type outside 1 to 9.
    mst.marker_type = markertype;
    if (gks_dev()->records) gnew_obj(OBJ_MARK_TYPE, markertype, 0, nullptr);
    return 0;
}

Gint gset_marker_size(Gfloat marker_size) {
    if (not_open("gset_marker_size")) return -1;
    if (!gsize_fits(marker_size)) {
        gerr_printf("gset_marker_size", "invalid marker size: %f\n", marker_size);
        return -1;
    }
    if (marker_size == mst.marker_height) return 0;
    mst.marker_height = marker_size;
    // The size is a float, so it travels as data; a type or colour index goes in the integer
    // argument instead.
    if (gks_dev()->records) gnew_obj(OBJ_MARK_SIZE, 1, (int)sizeof(float), &mst.marker_height);
    return 0;
}

Gint gset_marker_width(Gfloat markwidth) {
    if (not_open("gset_marker_width")) return -1;
    if (!gsize_fits(markwidth)) {
        gerr_printf("gset_marker_width", "invalid marker width: %f\n", markwidth);
        return -1;
    }
    const GKS_dev* dev = gks_dev();
    // Comes before the comparison, so that asking for 0 when the width is already 1 counts as no
    // change.
    if (markwidth == 0 && dev->zero_width_is_one) markwidth = 1;
    if (markwidth == mst.marker_width) return 0;
    mst.marker_width = markwidth;
    if (dev->records) gnew_obj(OBJ_MARK_WIDTH, 1, (int)sizeof(float), &mst.marker_width);
    if (dev->marker_width) dev->marker_width(markwidth);
    return 0;
}

Gint gset_marker_colr_ind(Gint marker_colr_ind) {
    if (not_open("gset_marker_colr_ind")) return -1;
    int ind = marker_colr_ind;
    // The check gets the address of the copy, so from here on ind is used and not the argument.
    if (gcheck_attr_colr("gset_marker_colr_ind", &ind) != 0) return -1;
    if (ind == mst.marker_color) return 0;
    mst.marker_color = ind;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_MARK_COLR, ind, 0, nullptr);
    if (dev->marker_color) dev->marker_color(ind);
    return 0;
}

Gint gpolymarker(Gint num_pt, Gpt* array_pt) {
    if (not_open("gpolymarker")) return -1;
    if (num_pt < 0 || (num_pt > 0 && array_pt == nullptr)) {
        gerr_printf("gpolymarker", "invalid number of points: %d\n", num_pt);
        return -1;
    }
    // Tested before recording, so a refused list leaves no object behind.
    if (!gpts_finite("gpolymarker", num_pt, array_pt)) return -1;
    if (gks_dev()->records) gnew_obj(OBJ_MARKER, num_pt, num_pt * (int)sizeof(Gpt), num_pt > 0 ? array_pt : nullptr);
    // The event check inside gnew_obj may have run a callback that drew:
    // the device is taken anew.
    const GKS_dev* dev = gks_dev();
    // A device without marker_center, such as the metafile, is finished here: the record is its
    // whole output.
    if (num_pt == 0 || !dev->marker_center) return 0;
    if (dev->marker_begin) dev->marker_begin(num_pt);
    // With a unit of 10 and a height of 1.5 the size is 15, which draw_marker turns into a half
    // extent of 7.
    const float size = dev->marker_unit * mst.marker_height;
    // Stays 0 without a marker_shadow hook, which is why the loop calls the hook untested.
    const int drop = dev->marker_shadow ? gget_font_drop() : 0;
    for (int i = 0; i < num_pt; i++) {
        float cx, cy;
        dev->marker_center(array_pt[i].x, array_pt[i].y, &cx, &cy);
        if (drop > 0) {
            dev->marker_shadow(1);
            // A drop of 3 draws copies offset by 0, 1 and 2 units on both axes. They come before
            // the marker itself, which then lies on top.
            for (int k = 0; k < drop; k++) draw_marker(cx + (float)k, cy + (float)k, size);
            dev->marker_shadow(0);
        }
        draw_marker(cx, cy, size);
    }
    return 0;
}

// Takes the shape from the stored marker type; x, y and size are already in device units.
int draw_marker(float x, float y, float size) {
    // Half extent cut to whole units: 15 gives 7, and anything below 2 gives 0, which shrinks
    // types 2 to 7 and 9 to their centre. Types 1 and 8 ignore it.
    const float s = (float)(int)(size / 2);
    auto line = [](float x1, float y1, float x2, float y2) {
        Gpt p[2] = {{x1, y1}, {x2, y2}};
        mark_draw(2, p);
    };
    switch (mst.marker_type) {
        case 1: {
            Gpt p[5] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
            mark_draw(5, p);
            break;
        }
        case 2:
            line(x - s, y, x + s, y);
            line(x, y + s, x, y - s);
            break;
        case 3:
            line(x - s, y, x + s, y);
            line(x - s, y - s, x + s, y + s);
            line(x, y + s, x, y - s);
            line(x + s, y - s, x - s, y + s);
            break;
        // A circle as a twelve-sided polygon with a corner every 30 degrees; the thirteenth point
        // repeats the first to close it.
        case 4: {
            static const float c[13][2] = {{-1, 0},     {-0.866f, 0.5f}, {-0.5f, 0.866f}, {0, 1},
                                           {0.5f, 0.866f}, {0.866f, 0.5f}, {1, 0},          {0.866f, -0.5f},
                                           {0.5f, -0.866f}, {0, -1},       {-0.5f, -0.866f}, {-0.866f, -0.5f},
                                           {-1, 0}};
            Gpt p[13];
            for (int i = 0; i < 13; i++) p[i] = {x + c[i][0] * s, y + c[i][1] * s};
            mark_draw(13, p);
            break;
        }
        case 5:
            line(x - s, y - s, x + s, y + s);
            line(x + s, y - s, x - s, y + s);
            break;
        case 6: {
            Gpt p[5] = {{x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}, {x - s, y + s}};
            mark_draw(5, p);
            break;
        }
        // The apex is at y - s, so it points up where y grows downwards, as in X windows; type 9
        // is the same triangle turned over.
        case 7: {
            Gpt p[4] = {{x - s, y + s}, {x + s, y + s}, {x, y - s}, {x - s, y + s}};
            mark_draw(4, p);
            break;
        }
        // A single point, which gx_marker_stroke draws with XDrawPoint.
        case 8: {
            Gpt p[1] = {{x, y}};
            mark_draw(1, p);
            break;
        }
        case 9: {
            Gpt p[4] = {{x - s, y - s}, {x + s, y - s}, {x, y + s}, {x - s, y - s}};
            mark_draw(4, p);
            break;
        }
        default: break;
    }
    return 0;
}

// Passes one stroke to the current device; without a marker_stroke hook nothing is drawn.
int mark_draw(int npt, Gpt* pts) {
    const GKS_dev* dev = gks_dev();
    if (npt > 0 && pts != nullptr && dev->marker_stroke) dev->marker_stroke(npt, pts);
    return 0;
}

// ---- X back end of markers ----

int gx_marker_center(float x, float y, float* cx, float* cy) {
    *cx = xW_p(x) + 0.5f;
    *cy = yW_p(y) + 0.5f;
    return 0;
}

int gx_marker_stroke(int npt, const Gpt* pts) {
    Display* dpy = gget_display();
    if (dpy == nullptr || mst.mark_gc == nullptr || gget_draw_window() == 0) return 0;
    if (npt == 1) {
        XDrawPoint(dpy, gget_draw_window(), mst.mark_gc, zor_clamp_cast<short>(pts[0].x, 0),
                   zor_clamp_cast<short>(pts[0].y, 0));
        return 0;
    }
    // Room for the longest shape, the 13 points of type 4. Points beyond that are dropped, so a
    // longer shape needs a larger array and limit.
    XPoint p[13];
    int n = npt < 13 ? npt : 13;
    for (int i = 0; i < n; i++) p[i] = {zor_clamp_cast<short>(pts[i].x, 0), zor_clamp_cast<short>(pts[i].y, 0)};
    XDrawLines(dpy, gget_draw_window(), mst.mark_gc, p, n, CoordModeOrigin);
    return 0;
}

// Switching off sets the colour from the stored marker index, not from whatever foreground was in
// force before.
int gx_marker_shadow(int on) {
    Display* dpy = gget_display();
    if (dpy == nullptr || mst.mark_gc == nullptr) return 0;
    if (on)
        XSetForeground(dpy, mst.mark_gc, BlackPixel(dpy, gget_screen()));
    else
        gx_marker_color(mst.marker_color);
    return 0;
}

int gx_marker_color(int ind) {
    if (gget_display() != nullptr && mst.mark_gc != nullptr)
        XSetForeground(gget_display(), mst.mark_gc, (unsigned long)gget_color_ind(ind));
    return 0;
}

int gx_marker_width(float width) {
    if (gget_display() == nullptr || mst.mark_gc == nullptr) return 0;
    XGCValues v;
    // The fraction is cut off: 2.9 gives 2, and 0.5 gives 0, which X draws as its thinnest line.
    v.line_width = (int)width;
    // The mask names the line width alone, so the unset members of v are not read.
    XChangeGC(gget_display(), mst.mark_gc, GCLineWidth, &v);
    return 0;
}
