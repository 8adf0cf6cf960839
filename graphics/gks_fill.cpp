// Fill areas, fill attributes and the 20 fill patterns. The common work is
// done here; the device's back end fills and sets its own state.
#include "graphics/gks_fill.h"
#include "graphics/gks_fill_internal.h"

#include <cstring>

#include "foundation/reset_internal.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_far.h"
#include "graphics/gks_keep.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

// 8 x 8 patterns: byte r is pixel row r, bit c (value 1 << c) column c.
const unsigned char bitmap[G_NUM_FILL_PAT][8] = {
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // solid
    {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},  // checkerboard
    {0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00},  // dots on every other row
    {0x24, 0x11, 0x82, 0x48, 0x42, 0x11, 0x28, 0x84},  // scattered dots
    {0x33, 0x33, 0x00, 0x00, 0xcc, 0xcc, 0x00, 0x00},  // 2 x 2 blocks
    {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33},  // vertical double stripes
    {0x03, 0x06, 0x0c, 0x18, 0x30, 0x60, 0xc0, 0x81},  // diagonal
    {0x81, 0xc0, 0x60, 0x30, 0x18, 0x0c, 0x06, 0x03},  // opposite diagonal
    {0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00},  // horizontal double stripes
    {0xc3, 0x66, 0x3c, 0x18, 0x3c, 0x66, 0xc3, 0x81},  // crosses
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0x40, 0x10, 0x20, 0x01, 0x00, 0x04, 0x08, 0x02},  // sparse dots
    {0x08, 0xa0, 0x44, 0x11, 0x22, 0x10, 0x81, 0x44},  // light
    {0x45, 0x28, 0x94, 0x43, 0x50, 0x09, 0x52, 0xa8},  // light-medium
    {0x19, 0xca, 0x34, 0x1a, 0xe1, 0x32, 0xa5, 0xcc},  // medium
    {0x55, 0xdc, 0x3b, 0xe2, 0x97, 0xaa, 0x65, 0x3e},  // medium-dense
    {0x7a, 0xe5, 0x5f, 0xab, 0xf5, 0xeb, 0x5e, 0xb5},  // dense
    {0xfe, 0xbb, 0xf5, 0x6f, 0xfe, 0xd7, 0xbd, 0xeb},  // denser
    {0xfd, 0xff, 0xef, 0x7f, 0xdf, 0xfe, 0xf7, 0xaf},  // nearly solid
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // solid
};

// The fill attributes and their X context and patterns.
struct FillState {
    int fill_inter_style = GSOLID;
    int fill_inter_index = 1;
    int fill_color = 1;
    int print_solid = 0;
    GC fill_gc = nullptr;
    Pixmap fill_pat[G_NUM_FILL_PAT] = {};
};
FillState fst;

}  // namespace

void gks_fill_reset_module() {
    fst.fill_inter_style = GSOLID;
    fst.fill_inter_index = 1;
    fst.fill_color = 1;
    fst.print_solid = 0;
    fst.fill_gc = nullptr;
    for (Pixmap& p : fst.fill_pat) p = 0;
}
ZOR_RESET_REGISTER(404, gks_fill_reset_module)

namespace {

// A fill area that passed the checks, recorded and drawn.
Gint put_fill_area(Gint num_pt, Gpt* array_pt) {
    if (gks_dev()->records) gnew_obj(OBJ_FILL_AREA, num_pt, num_pt * (int)sizeof(Gpt), array_pt);
    // The event check inside gnew_obj may have run a callback that drew:
    // the device is taken anew.
    const GKS_dev* dev = gks_dev();
    return dev->fill_area ? dev->fill_area(num_pt, array_pt) : 0;
}

// A fill area inside the far rectangle, cut at the boxes fills keep out of.
Gint keep_fill_area(Gint num_pt, Gpt* array_pt) {
    if (gks_keep_fills()) return gks_keep_fill_area(num_pt, array_pt, put_fill_area);
    return put_fill_area(num_pt, array_pt);
}

}  // namespace

Gint gfill_area(Gint num_pt, Gpt* array_pt) {
    if (!gchk_graphics()) {
        gerr_printf("gfill_area", "GKS not opened\n");
        return -1;
    }
    if (num_pt < 1 || array_pt == nullptr) {
        gerr_printf("gfill_area", "invalid number of points: %d\n", num_pt);
        return -1;
    }
    if (!gpts_finite("gfill_area", num_pt, array_pt)) return -1;
    const int where = gpts_where(num_pt, array_pt);
    if (where == 0) return 0;
    if (where == 2) return gks_far_fill_area(num_pt, array_pt, keep_fill_area);
    return keep_fill_area(num_pt, array_pt);
}

Gint gset_fill_colr_ind(Gint fill_colr_ind) {
    if (fill_colr_ind == fst.fill_color) return 0;
    if (!gchk_graphics()) {
        gerr_printf("gset_fill_colr_ind", "GKS not opened\n");
        return -1;
    }
    int ind = fill_colr_ind;
    if (gcheck_attr_colr("gset_fill_colr_ind", &ind) != 0) return -1;
    fst.fill_color = ind;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_FILL_COLR, ind, 0, nullptr);
    if (dev->fill_color) dev->fill_color(ind);
    return 0;
}

Gint gset_fill_int_style(Gfill_int_style fill_int_style) {
    if (fill_int_style == fst.fill_inter_style) return 0;
    if (!gchk_graphics()) {
        gerr_printf("gset_fill_int_style", "GKS not opened\n");
        return -1;
    }
    fst.fill_inter_style = fill_int_style;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_FILL_INT, fill_int_style, 0, nullptr);
    if (dev->fill_style) dev->fill_style(fill_int_style);
    return 0;
}

Gint gset_fill_style_ind(Gint fill_style_ind) {
    if (fill_style_ind == fst.fill_inter_index) return 0;
    if (!gchk_graphics()) {
        gerr_printf("gset_fill_style_ind", "GKS not opened\n");
        return -1;
    }
    if (fill_style_ind < 0 || fill_style_ind >= G_NUM_FILL_PAT) {
        gerr_printf("gset_fill_style_ind", "invalid style index: %d\n", fill_style_ind);
        return -1;
    }
    fst.fill_inter_index = fill_style_ind;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_FILL_STYLE, fill_style_ind, 0, nullptr);
    if (dev->fill_index) dev->fill_index(fill_style_ind);
    return 0;
}

int gset_fill_print_solid(int val) {
    fst.print_solid = val;
    if (gks_dev()->records) gnew_obj(OBJ_FILL_SOLID, val, 0, nullptr);
    return 0;
}

int gget_fill_print_solid() { return fst.print_solid; }
int gget_fill_colr() { return fst.fill_color; }
int gget_fill_int_style() { return fst.fill_inter_style; }
int gget_fill_style_ind() { return fst.fill_inter_index; }
GC gget_fill_gc() { return fst.fill_gc; }

Pixmap gget_fill_pat(int pat) { return pat >= 0 && pat < G_NUM_FILL_PAT ? fst.fill_pat[pat] : 0; }

int gfill_test(int pat, int x, int y) {
    if (pat < 0 || pat >= G_NUM_FILL_PAT || x < 0 || y < 0) return 0;
    return bitmap[pat][y % 8] & (1 << (x % 8));
}

int greset_fill() {
    fst.fill_inter_style = GSOLID;
    fst.fill_inter_index = 1;
    fst.fill_color = 1;
    return 0;
}

int ginit_fill(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        gdel_fill_gc();
        gdel_fill_pat();
        fst.fill_gc = XCreateGC(dpy, gget_root_window(), 0, nullptr);
        for (int i = 0; i < G_NUM_FILL_PAT; i++)
            fst.fill_pat[i] =
                XCreateBitmapFromData(dpy, gget_root_window(), reinterpret_cast<const char*>(bitmap[i]), 8, 8);
    }
    if (fst.fill_gc == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, fst.fill_gc, 0, 0, &clip, 1, Unsorted);
    XSetFillStyle(dpy, fst.fill_gc, FillSolid);
    XSetForeground(dpy, fst.fill_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, fst.fill_gc, BlackPixel(dpy, gget_screen()));
    return 0;
}

int gdel_fill_pat() {
    for (Pixmap& p : fst.fill_pat) {
        if (p != 0 && gget_display() != nullptr) XFreePixmap(gget_display(), p);
        p = 0;
    }
    return 0;
}

int gdel_fill_gc() {
    if (fst.fill_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), fst.fill_gc);
    fst.fill_gc = nullptr;
    return 0;
}
