// Text attributes and the X context that text is drawn with.
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"

#include "foundation/reset_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {
int text_color = 1;
float text_width = 1.0f;
float text_height = 0.01f;
float text_expan = 1.0f;
float text_space = 0.25f;
float text_char_space = 0;
Gtext_hor horiz_align = GNORMAL_HOR;
Gtext_ver vert_align = GNORMAL_VERT;
float upx = 0, upy = 1;
int font_ind = 1;
GC text_gc = nullptr;
}  // namespace

void gks_text_reset_module() {
    greset_text();
    text_gc = nullptr;
}
ZOR_RESET_REGISTER(408, gks_text_reset_module)

int greset_text() {
    text_color = 1;
    text_width = 1.0f;
    text_height = 0.01f;
    text_expan = 1.0f;
    text_space = 0.25f;
    text_char_space = 0;
    horiz_align = GNORMAL_HOR;
    vert_align = GNORMAL_VERT;
    upx = 0;
    upy = 1;
    font_ind = 1;
    return 0;
}

int ginit_text(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        gdel_text_gc();
        text_gc = XCreateGC(dpy, gget_base_window(), 0, nullptr);
    }
    if (text_gc == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, text_gc, 0, 0, &clip, 1, Unsorted);
    XSetForeground(dpy, text_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, text_gc, BlackPixel(dpy, gget_screen()));
    XSetLineAttributes(dpy, text_gc, 1, LineSolid, CapProjecting, JoinBevel);
    return 0;
}

int gget_text_colr() { return text_color; }
GC gget_text_gc() { return text_gc; }

int gdel_text_gc() {
    if (text_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), text_gc);
    text_gc = nullptr;
    return 0;
}

Gint gtext(Gpt*, const Gchar*) { return 0; }
Gint gset_char_ht(Gfloat char_ht) { return char_ht < 0 ? -1 : 0; }
Gint gset_char_up_vec(Gpt*) { return 0; }
Gint gset_text_width(Gfloat textwidth) { return textwidth < 0 ? -1 : 0; }
