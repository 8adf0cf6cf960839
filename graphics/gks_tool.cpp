// The GPH layer: convenience calls over the kernel. It chooses the device
// and opens kernel and workstation once, starts each picture, lays out the
// plot panels, applies attribute records and draws simple shapes and
// formatted text.
#include "graphics/gks_tool.h"
#include "graphics/gks_tool_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/colors.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"

namespace {
// Room for 19 characters and the terminator; GPH_set_def_font warns about a longer name and cuts
// it.
constexpr int kFontNameLen = 20;
constexpr int kPrintfLen = 100;   // 99 characters and the terminator
constexpr int kPprintfLen = 60;   // 59 characters and the terminator
// 36 steps of 10 degrees, and a last point that closes the ring.
constexpr int kCirclePoints = 37;

// The tool layer's workstation, viewport and font.
struct ToolState {
    // Set by GPH_begin and cleared by GPH_end; while it is set, GPH_begin does not open the kernel
    // and the workstation again.
    int ws_open = 0;
    int wk_type = 0;
    // The type as the caller asked for it, before any prompt replaced it; GPH_end writes it back
    // to the flag.
    int wk_itype = 0;
    // The workstation window's extents in NDC, the longer side being 1. GPH_reset sets them and
    // GPH_panel multiplies its fractions by them.
    float xvp = 1, yvp = 1;
    // The part of the workstation window that panels are laid out in: size and offset as fractions
    // of that window.
    float sizex = 1, sizey = 1;
    float offx = 0, offy = 0;
    // The workstation window's extents given by GPH_set_ws_win; 0 for the
    // device's.
    float ws_x = 0, ws_y = 0;
    char font_name[kFontNameLen] = "";
};
ToolState tls;

// A colour of an attribute record is applied only when it is an index:
// -1 (nothing drawn) and -2 (end of a list) stay with the caller.
bool applies(int color) { return color != ZOR_MISS && color >= 0; }

void circle_points(float x, float y, float rad, Gpt* pts) {
    for (int i = 0; i < kCirclePoints; i++) {
        const double a = (10.0 * i) * M_PI / 180.0;
        pts[i] = {x + rad * (float)std::cos(a), y + rad * (float)std::sin(a)};
    }
    // The angle of 360 degrees gives a sine that is not exactly 0, so the first point is copied to
    // close the ring exactly.
    pts[kCirclePoints - 1] = pts[0];
}
}  // namespace

// Clears only this layer's own record; it does not close a workstation that is open.
void gks_tool_reset_module() {
    tls.ws_open = 0;
    tls.wk_type = 0;
    tls.wk_itype = 0;
    tls.xvp = tls.yvp = 1;
    tls.sizex = tls.sizey = 1;
    tls.offx = tls.offy = 0;
    tls.ws_x = tls.ws_y = 0;
    tls.font_name[0] = '\0';
}
ZOR_RESET_REGISTER(420, gks_tool_reset_module)

int gks_tool_ws_open() { return tls.ws_open; }
int gks_tool_wk_type() { return tls.wk_type; }
int gks_tool_circle(float x, float y, float rad, Gpt* pts) {
    circle_points(x, y, rad, pts);
    return kCirclePoints;
}

// ---- device set-up ----

int GPH_setup(Gint* ws_id, Gws_type* ws_type, float asp_ratio, Glim* offset) {
    const char* conn = nullptr;
    RES_getval("device", (void*)&conn, CV_device);
    const long flag = FLAG_get(FL_ws_type);
    // A type held in the flag wins. Without one, FLAG_batch() selects the display outright, and
    // otherwise DEV_NONE makes GPH_begin ask the user.
    if (flag >= 1)
        *ws_type = (Gws_type)flag;
    else
        *ws_type = FLAG_batch() ? DEV_DISPLAY : DEV_NONE;
    GPH_set_win_title();
    // Read before GPH_reset, which copies the colours to the workstation.
    CLR_read_table(nullptr);
    RES_getval("draw", nullptr, CV_draw);
    GPH_begin(ws_id, conn, ws_type);
    GPH_reset(ws_id, ws_type, asp_ratio, offset);
    return 0;
}

// Opens the kernel and the workstation on the first call only; later calls just activate the
// workstation. `ws_id` is an output and becomes 1, while `ws_type` is replaced when it comes in as
// DEV_NONE.
int GPH_begin(Gint* ws_id, Gconn_id conn_id, Gws_type* ws_type) {
    FILE_delete("zorgks.err");
    *ws_id = 1;
    tls.wk_itype = *ws_type;
    if (*ws_type == DEV_NONE) {
        char answer[10] = "";
        ZOR_prompts("Display (D) or Postscript (P): ", answer, 10);
        *ws_type = RES_set_device(answer);
        // Keeps the answer, so that a further GPH_setup before GPH_end finds the type in the flag
        // and does not ask again.
        FLAG_set(FL_ws_type, *ws_type);
    }
    tls.wk_type = *ws_type;
    if (tls.ws_open == 0) {
        if (gopen_gks(nullptr, 0) != 0) {
            MESS_print(M_ERROR, "GPH_begin: Error opening Kernel System\n");
            gemergency_close_gks();
            ZOR_exit(4);
        }
        if (gopen_ws(*ws_id, conn_id, *ws_type) != 0) {
            MESS_print(M_ERROR, "GPH_begin: Error opening workstation\n");
            gemergency_close_gks();
            ZOR_exit(4);
        }
    }
    tls.ws_open = 1;
    gactivate_ws(*ws_id);
    return 0;
}

// Starts a picture: clears the workstation, fixes the window's shape, then lays out the panel,
// loads the colours and selects the default font. The shape must come before GPH_panel, which
// scales by xvp and yvp.
int GPH_reset(Gint* ws_id, Gws_type* ws_type, float asp_ratio, Glim* offset) {
    gclear_ws(*ws_id, GALWAYS);
    if (tls.ws_x > 0) {
        tls.xvp = tls.ws_x;
        tls.yvp = tls.ws_y;
    } else {
        ginq_maxview(*ws_type, &tls.xvp, &tls.yvp);
    }
    Glim r = {0, tls.xvp, 0, tls.yvp};
    gset_ws_win(*ws_id, &r);
    // Transformation 1 covers the whole workstation window, and its world units are NDC because
    // window and viewport are the same rectangle.
    gset_vp(1, &r);
    gset_win(1, &r);
    GPH_panel(ws_id, ws_type, asp_ratio, offset);
    const int n = CLR_get_num();
    for (int i = 0; i < n; i++) {
        Gcolr_rep rgb;
        // A table entry without a colour is skipped, and the workstation keeps what it has at that
        // index.
        if (CLR_get_rgb(i, &rgb.red, &rgb.green, &rgb.blue) < 0) continue;
        gset_colr_rep(*ws_id, i, &rgb);
    }
    GPH_text_font(nullptr);
    return 0;
}

int ginq_maxview(Gws_type ws_type, Gfloat* pxvp, Gfloat* pyvp) {
    Gint err;
    Gdsp_size size;
    ginq_disp_space_size(ws_type, &err, &size);
    const float w = (float)(size.raster.x - 1), h = (float)(size.raster.y - 1);
    // A raster of 640 by 512 gives 639 by 511, hence 1 by about 0.80. Equal sides go to the other
    // branch, where the test of h keeps a raster of one pixel from dividing 0 by 0.
    if (w > h) {
        *pxvp = 1;
        *pyvp = h / w;
    } else {
        *pxvp = h > 0 ? w / h : 1;
        *pyvp = 1;
    }
    return 0;
}

// Stores only the shape, which the next GPH_reset uses: a window 2 wide and 1 high becomes 1 by
// 0.5.
int GPH_set_ws_win(const Glim* ws_win) {
    if (ws_win == nullptr) {
        tls.ws_x = tls.ws_y = 0;
        return 0;
    }
    const float w = ws_win->x_max - ws_win->x_min, h = ws_win->y_max - ws_win->y_min;
    // Written as a negated test so that NaN limits, for which each comparison is false, are
    // refused too.
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return -1;
    tls.ws_x = w >= h ? 1 : w / h;
    tls.ws_y = w >= h ? h / w : 1;
    return 0;
}

int GPH_panel(Gint* /*ws_id*/, Gws_type* /*ws_type*/, float asp_ratio, Glim* offset) {
    const Glim m = *offset;
    Glim area = {tls.xvp * (m.x_min * tls.sizex + tls.offx), tls.xvp * (tls.sizex + tls.offx - m.x_max * tls.sizex),
                 tls.yvp * (m.y_min * tls.sizey + tls.offy), tls.yvp * (tls.sizey + tls.offy - m.y_max * tls.sizey)};
    // asp_ratio is width over height; 0 takes the shape of the whole view, margins not counted.
    Gaspect asp = asp_ratio != 0 ? Gaspect{asp_ratio, 1} : Gaspect{tls.sizex * tls.xvp, tls.sizey * tls.yvp};
    Glim out;
    gset_aspect(&area, &out, asp, Gcenter{2, 2});
    // Transformations 2 and 3 both get the panel as viewport and window, so their world units are
    // NDC until GPH_win sets others.
    for (int t = 2; t <= 3; t++) {
        gset_vp(t, &out);
        gset_win(t, &out);
    }
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    GPH_mark_attr(nullptr, 1);
    GPH_text_attr(nullptr, 1);
    *offset = out;
    return 0;
}

// Fits the largest rectangle of shape asp.x : asp.y into `vin`. The two must be different objects,
// since limits of `vin` are still read after `vout` has been partly written.
int gset_aspect(Glim* vin, Glim* vout, Gaspect asp, Gcenter center) {
    const float xd = vin->x_max - vin->x_min, yd = vin->y_max - vin->y_min;
    float w, h;
    // The height is the tighter limit here: shape 1:1 in an area 4 wide and 2 high compares 1/2
    // with 1/4 and gives 2 by 2.
    if (asp.y / yd > asp.x / xd) {
        w = asp.x * yd / asp.y;
        h = yd;
    } else {
        w = xd;
        h = asp.y * xd / asp.x;
    }
    // 2 centres the rectangle and 3 puts it at the upper limit; other codes start it at 0, not at
    // the lower limit of `vin`.
    if (center.x == 2) {
        vout->x_min = vin->x_min + xd / 2 - w / 2;
        vout->x_max = vin->x_min + xd / 2 + w / 2;
    } else if (center.x == 3) {
        vout->x_min = vin->x_max - w;
        vout->x_max = vin->x_max;
    } else {
        vout->x_min = 0;
        vout->x_max = w;
    }
    if (center.y == 2) {
        vout->y_min = vin->y_min + yd / 2 - h / 2;
        vout->y_max = vin->y_min + yd / 2 + h / 2;
    } else if (center.y == 3) {
        vout->y_min = vin->y_max - h;
        vout->y_max = vin->y_max;
    } else {
        vout->y_min = 0;
        vout->y_max = h;
    }
    return 0;
}

int GPH_end(Gint ws_id) {
    gdeactivate_ws(ws_id);
    gclose_ws(ws_id);
    gclose_gks();
    tls.ws_open = 0;
    // A type typed at the prompt thus holds only until here, and the next GPH_setup chooses
    // afresh.
    FLAG_set(FL_ws_type, tls.wk_itype);
    return 0;
}

int GPH_hold(Gint ws_id) {
    gupdate_window();
    // Tests the type after the prompt, so a display chosen by the user is held as well.
    if (tls.wk_type == DEV_DISPLAY) ghold(ws_id);
    return 0;
}

int GPH_set_win_title() {
    char base[32];
    RES_get_progname(base);
    const char* name = RES_get("name");
    gset_prog_name(name != nullptr ? name : base);
    const char* title = RES_get("title");
    // The leading + is dropped for the title only: the name "+gain" gives the program name "+gain"
    // and the title "gain".
    if (title == nullptr && name != nullptr) title = name[0] == '+' ? name + 1 : name;
    gset_win_title(title != nullptr ? title : base);
    return 0;
}

// Takes effect at the next GPH_panel; 0.5, 1, 0.5, 0 selects the right half of the window.
int GPH_set_view_size(float sx, float sy, float ox, float oy) {
    tls.sizex = sx;
    tls.sizey = sy;
    tls.offx = ox;
    tls.offy = oy;
    return 0;
}

int GPH_get_view_size(Glim* limit) {
    *limit = {tls.offx * tls.xvp, (tls.offx + tls.sizex) * tls.xvp, tls.offy * tls.yvp,
              (tls.offy + tls.sizey) * tls.yvp};
    return 0;
}

float GPH_get_vert_win_size() { return tls.yvp; }

int GPH_trans(int trans) { return gsel_norm_tran(trans); }
int GPH_view(int tran, Glim* view) { return gset_vp(tran, view); }
int GPH_win(int tran, Glim* win) { return gset_win(tran, win); }

// For an invalid number `view` stays as it was and the result is still 0, so callers should fill
// it beforehand. GPH_get_win works alike.
int GPH_get_view(int tran, Glim* view) {
    Gint err;
    Gtran t;
    if (ginq_norm_tran(tran, &err, &t) == 0) *view = t.vp;
    return 0;
}

int GPH_get_win(int tran, Glim* win) {
    Gint err;
    Gtran t;
    if (ginq_norm_tran(tran, &err, &t) == 0) *win = t.win;
    return 0;
}

int GPH_print_view(Glim* view) {
    MESS_print(M_PRINT, "%5.2f %5.2f %5.2f %5.2f\n", view->x_min, view->x_max, view->y_min, view->y_max);
    return 0;
}

int GPH_device_prompt(int* ws_type) {
    if (*ws_type != 0) return 0;
    std::fputs("Display (D) or Postscript (P): ", stdout);
    std::fflush(stdout);
    char answer[10] = "";
    // At the end of input nothing is read, and the empty answer selects the display, as does any
    // answer that does not begin with P or p.
    if (std::scanf("%9s", answer) != 1) answer[0] = '\0';
    *ws_type = answer[0] == 'P' || answer[0] == 'p' ? DEV_POSTSCRIPT : DEV_DISPLAY;
    return 0;
}

// Splits at the first comma: "P,plot.ps" gives the device letters "P" and the connection
// "plot.ps". Without a comma `conn_id` becomes empty.
int gdevice_setup(const char* str, char* conn_id) {
    char letters[10] = "";
    if (conn_id != nullptr) conn_id[0] = '\0';
    if (str == nullptr) return RES_set_device(nullptr);
    const char* comma = std::strchr(str, ',');
    const size_t n = comma != nullptr ? (size_t)(comma - str) : std::strlen(str);
    // At most 9 letters are copied, so the zeros that `letters` was filled with still end the
    // string.
    std::memcpy(letters, str, n < sizeof letters - 1 ? n : sizeof letters - 1);
    if (comma != nullptr && conn_id != nullptr) zor_strlcpy(conn_id, comma + 1, FILE_NAME_LEN);
    return RES_set_device(letters);
}

// ---- attribute records ----
// Lines, markers and texts take their colour readable on the background
// (a light colour on paper darkens); fills keep theirs.

int GPH_line_attr(Gattribs* attrib) {
    // A null record resets type and width but leaves the colour in force; in a given record,
    // ZOR_MISS leaves that attribute unchanged.
    if (attrib == nullptr) {
        gset_linetype(1);
        gset_linewidth(0);
        return 0;
    }
    if (applies(attrib->color)) gset_line_colr_ind(CLR_readable(attrib->color));
    if (attrib->style != ZOR_MISS) gset_linetype(attrib->style);
    if (attrib->width != ZOR_MISS) gset_linewidth(attrib->width);
    return 0;
}

int GPH_fill_attr(Gattribs* attrib) {
    if (attrib == nullptr) {
        gset_fill_int_style(GSOLID);
        return 0;
    }
    if (applies(attrib->color)) gset_fill_colr_ind(attrib->color);
    // Pattern 0 means solid, and ZOR_MISS keeps the current style.
    if (attrib->fill_pat == 0) {
        gset_fill_int_style(GSOLID);
    } else if (attrib->fill_pat != ZOR_MISS) {
        gset_fill_int_style(GPAT);
        gset_fill_style_ind(attrib->fill_pat);
    }
    return 0;
}

int GPH_mark_attr(Gattribs* attrib, float scale) {
    if (attrib == nullptr) {
        gset_marker_width(0);
        return 0;
    }
    if (applies(attrib->color)) gset_marker_colr_ind(CLR_readable(attrib->color));
    if (attrib->style != ZOR_MISS) gset_marker_type(attrib->style);
    // With a height, `scale` is a factor: 0.5 at scale 0.02 gives 0.01. Without one, a positive
    // `scale` is itself the size.
    if (attrib->height != ZOR_MISS)
        gset_marker_size(attrib->height * scale);
    else if (scale > 0)
        gset_marker_size(scale);
    if (attrib->width != ZOR_MISS) gset_marker_width(attrib->width);
    return 0;
}

int GPH_text_attr(Gattribs* attrib, float scale) {
    if (attrib == nullptr) {
        gset_text_width(0);
        gset_expan(1);
        // The defaults have been applied even though the result is -1; GPH_panel ignores it.
        return -1;
    }
    if (applies(attrib->color)) gset_text_colr_ind(CLR_readable(attrib->color));
    gset_char_ht(attrib->height != ZOR_MISS ? attrib->height * scale : scale);
    if (attrib->width != ZOR_MISS) gset_text_width(attrib->width);
    if (attrib->expan != ZOR_MISS) gset_expan(attrib->expan);
    if (attrib->font != ZOR_MISS) {
        Gfontprec fp = {attrib->font, GSTROKE_PREC};
        gset_fontprec(&fp);
    }
    // Set with each record, so a caller wanting another spacing must call gset_space afterwards.
    gset_space(0.25f);
    return 0;
}

int GPH_set_color(int ind, float red, float grn, float blu) {
    Gcolr_rep rep = {red, grn, blu};
    gset_colr_rep(1, ind, &rep);
    return 0;
}

// Null selects the default font; a given name changes the current font but not the default, which
// returns at the next GPH_reset.
int GPH_text_font(const char* str) {
    Gfontprec fp = {gget_font_index(str != nullptr ? str : tls.font_name), GSTROKE_PREC};
    gset_fontprec(&fp);
    return 0;
}

// Only stores the name; it is selected by the next GPH_text_font(nullptr).
int GPH_set_def_font(const char* str) {
    if (str != nullptr && std::strlen(str) >= (size_t)kFontNameLen)
        MESS_print(M_WARN, "GPH_set_def_font: font name cut to %d characters: %s\n", kFontNameLen - 1, str);
    zor_strlcpy(tls.font_name, str != nullptr ? str : "", kFontNameLen);
    return 0;
}

int GPH_text_align(int x, int y) {
    Gtext_align a = {x, y};
    return gset_text_align(&a);
}

int GPH_get_text_align(int* x, int* y) {
    Gint err;
    Gtext_align a;
    ginq_text_align(&err, &a);
    *x = a.hor;
    *y = a.ver;
    return 0;
}

int GPH_text_rotate(float rot) {
    const double r = rot * M_PI / 180.0;
    // Angles run clockwise: 0 gives the up vector (0, 1), upright text, and 90 gives (1, 0), text
    // that reads downwards.
    Gpt up = {(float)std::sin(r), (float)std::cos(r)};
    return gset_char_up_vec(&up);
}

// ---- shapes and text ----

int GPH_line(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2) {
    Gpt p[2] = {{x1, y1}, {x2, y2}};
    gpolyline(2, p);
    return 0;
}

int GPH_mark(Gfloat x1, Gfloat y1) {
    Gpt p = {x1, y1};
    gpolymarker(1, &p);
    return 0;
}

int GPH_border(Glim* limit) {
    // The fifth point repeats the first because a polyline does not close itself.
    Gpt p[5] = {{limit->x_min, limit->y_min},
                {limit->x_max, limit->y_min},
                {limit->x_max, limit->y_max},
                {limit->x_min, limit->y_max},
                {limit->x_min, limit->y_min}};
    gpolyline(5, p);
    return 0;
}

int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2) {
    Gpt p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    gpolyline(5, p);
    return 0;
}

int GPH_frect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2) {
    Gpt p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    gfill_area(5, p);
    return 0;
}

// The radius is in world units, so the shape is round only where the transformation scales x and y
// equally.
int GPH_circle(float x, float y, float rad) {
    Gpt p[kCirclePoints];
    circle_points(x, y, rad, p);
    gpolyline(kCirclePoints, p);
    return 0;
}

int GPH_fcircle(float x, float y, float rad) {
    Gpt p[kCirclePoints];
    circle_points(x, y, rad, p);
    gfill_area(kCirclePoints, p);
    return 0;
}

int GPH_pprint(Gpt* pt, const char* str) {
    gtext(pt, str);
    return 0;
}

int GPH_pprintf(Gpt* pt, const char* format, ...) {
    char buf[kPprintfLen];
    va_list ap;
    va_start(ap, format);
    // vsnprintf writes the terminator within the given size, so a longer text loses its end
    // instead of overrunning the buffer.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    gtext(pt, buf);
    return 0;
}

int GPH_printf(Gfloat x1, Gfloat y1, const char* format, ...) {
    char buf[kPrintfLen];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    Gpt p = {x1, y1};
    gtext(&p, buf);
    return 0;
}
