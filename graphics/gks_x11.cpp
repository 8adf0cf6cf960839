// The back ends of the X devices and the X display state: the program's
// own window, whose picture lives in a base pixmap copied onto the window,
// and a window of another process, whose pixmap is drawn into directly;
// titles, cursors and the accessors through which the other kernel
// modules reach the display, windows and drawables.
#include "foundation/start_path.h"
#include "graphics/gks_x11.h"
#include "graphics/gks_x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <sys/select.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation.h"
#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_pens.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_zoom.h"

namespace {

// 48 x 48 one-bit icon of the own window, rows of 6 bytes.
constexpr unsigned char default_icon[288] = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0xf8, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x7c, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x1f, 0xc0,
    0x03, 0x00, 0x00, 0x80, 0x0f, 0xc0,
    0x03, 0x00, 0x00, 0xe0, 0x03, 0xc0,
    0x03, 0x00, 0x00, 0xf0, 0x01, 0xc0,
    0x03, 0x00, 0x00, 0x7c, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x3e, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x1f, 0x00, 0xc0,
    0x03, 0x00, 0xc0, 0x07, 0x00, 0xc0,
    0x03, 0x00, 0xe0, 0x03, 0x00, 0xc0,
    0x03, 0x00, 0xf8, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x7c, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x3e, 0x00, 0x00, 0xc0,
    0x03, 0x80, 0x0f, 0x00, 0x00, 0xc0,
    0x03, 0xc0, 0x07, 0x00, 0x00, 0xc0,
    0x03, 0xf0, 0x01, 0x00, 0x00, 0xc0,
    0x03, 0xf8, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x3e, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x1f, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0xfc, 0xff, 0xff, 0x3f, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0x03, 0x00, 0x00, 0x00, 0x00, 0xc0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// The nine pointer shapes, by cursor type.
const unsigned int cursor_shapes[9] = {XC_X_cursor, XC_left_ptr, XC_fleur,  XC_exchange, XC_dot,
                                       XC_pencil,   XC_tcross,   XC_xterm,  XC_watch};

// Client-message requests to a foreign window's owner.
constexpr int REQ_NEW_FRAME = 2;
// Also a value of `pix_mode`: with 9 set there, foreign_close sends this request to the window's
// owner, just as a `pix_mode` of 2 makes foreign_open send the new frame request.
constexpr int REQ_QUIT = 9;

// Reports printed by Xerror_handler before the program gives up. Errors that arrive while
// `Xerror_print` is 0 don't count towards it.
constexpr int MAX_ERRORS = 25;

// The X devices' state: one display connection and one window (own or
// foreign) at a time, which the window workstations draw on. It outlives
// them: the connection is reused by the next open, and the window's
// events are handled while a copy of its picture is written.
struct XState {
    // The constructor is constexpr so that `xst` can be constant-initialised and is usable by code
    // that runs before main. The icon is copied in, not pointed to, because gset_icon_bitmap
    // overwrites it in place.
    constexpr XState() {
        for (size_t i = 0; i < sizeof zor_bits; i++) zor_bits[i] = default_icon[i];
    }
    unsigned char zor_bits[288] = {};
    char prog_name[20] = "Z11_Edare";
    char win_title[60] = "Z11_Edare";
    Display* display = nullptr;
    std::string display_name;  // the name the display was opened under
    int screen = 0;
    // The window on the screen that this state belongs to, own or foreign, and not the root window
    // of the X screen. 0 means that none is shown.
    Window root_window = 0;
    // What holds the picture: the pixmap made by own_open, or the owner's drawable for a foreign
    // window. The primitives don't draw here directly but into `draw_window`, which starts out
    // equal to it and can be pointed elsewhere with gset_draw_window.
    Drawable base_window = 0;
    Drawable draw_window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    // Context for clearing and copying. Its foreground rests at `fore_colr`: code that fills with
    // the background colour sets it and puts `fore_colr` back afterwards, and new code must do the
    // same.
    GC root_gc = nullptr;
    Pixmap icon_pixmap = 0;
    Cursor cursors[9] = {};
    // Set while the own window is open: its cursors are made on first use.
    bool own_cursors = false;
    // The last type asked for, recorded even when no cursor could be shown. gset_cursor_type
    // returns the earlier value, so that a caller can restore it.
    int cursor = 0;
    int fore_colr = 0;
    int back_colr = 0;
    int red_mask = 0, grn_mask = 0, blu_mask = 0;
    int fixed_size = 0;
    int icon = 0;
    int pix_mode = 0;
    // Set to 1 by Xerror_handler on any error, printed or not. Code that wants to know whether a
    // request failed clears it, makes the request, calls XSync and then looks here, as
    // create_own_window does.
    int Xerror = 0;
    int Xerror_print = 1;
    char geometry[40] = "";
    int num_error = 0;
    // Called from own_hold about every `refresh` seconds; both are set together by
    // gset_refresh_callback. With `refresh` 0 the callback is not called and own_hold may block
    // while it waits for events.
    void (*refresh_CB)() = nullptr;
    int refresh = 0;
    // Seconds that request_new_frame waits for the owner's answer. It polls every 0.2 seconds, so
    // 20 allows about 100 looks at the title.
    float handshake_limit = 20;
};
ZOR_CONSTINIT XState xst;

// The current back end is one of this file's.
bool is_own() { return gks_dev() == &gks_dev_own_window; }
bool is_foreign() { return gks_dev() == &gks_dev_foreign_window; }
bool is_x() { return is_own() || is_foreign(); }
// Whether there is a window to act on, own or foreign. It looks at the X state and not at the
// current back end, so it stays true while another workstation is current and the X window is
// still open.
bool shown() { return xst.display != nullptr && xst.root_window != 0; }

// ---- display connection ----

// Frees what an open made on the display besides the window and the
// attribute contexts: the copying context and the cursors.
void free_open_resources() {
    // Each handle is zeroed once freed, so a second call does nothing. That matters because
    // connect_display calls this again at the next open, and because the connection can outlive
    // the resources.
    if (xst.display == nullptr) return;
    if (xst.root_gc != nullptr) XFreeGC(xst.display, xst.root_gc);
    xst.root_gc = nullptr;
    if (xst.icon_pixmap != 0) XFreePixmap(xst.display, xst.icon_pixmap);
    xst.icon_pixmap = 0;
    for (Cursor& c : xst.cursors) {
        if (c != 0) XFreeCursor(xst.display, c);
        c = 0;
    }
    // Without this gset_cursor_type would make new cursors for a window that is being closed.
    xst.own_cursors = false;
}

// Connects to the display named `name` (NULL or "": the default). An open
// connection to the same display is reused.
int connect_display(const char* name) {
    // Xlib's own error handler ends the program on the first protocol error. This one is installed
    // before the connection is made, so that a failing request is reported and the program carries
    // on.
    XSetErrorHandler(Xerror_handler);
    XSetIOErrorHandler(XerrorIO_handler);
    if (name != nullptr && name[0] == '\0') name = nullptr;
    // XDisplayName turns a null name into the one the environment gives, so the default and an
    // explicit name can be compared. With DISPLAY set to ":0", opening "" and then ":0" keeps the
    // same connection.
    std::string wanted = XDisplayName(name);
    if (xst.display != nullptr && wanted != xst.display_name) {
        // The resources belong to the old connection, so they must be freed while it is still
        // open.
        free_open_resources();
        XCloseDisplay(xst.display);
        xst.display = nullptr;
    }
    if (xst.display == nullptr) {
        xst.display = XOpenDisplay(name);
        if (xst.display == nullptr) {
            MESS_print(M_WARN, "gopen_ws: unable to connect to display\n");
            return -1;
        }
        xst.display_name = wanted;
    }
    // On a reused connection this drops what an earlier open left behind, before own_open or
    // foreign_open overwrites the handles.
    free_open_resources();
    xst.screen = DefaultScreen(xst.display);
    xst.depth = DefaultDepth(xst.display, xst.screen);
    xst.visual = DefaultVisual(xst.display, xst.screen);
    gset_def_cmap(DefaultColormap(xst.display, xst.screen));
    return 0;
}

// Sends request `req` to the owner of the shown window.
void send_request(int req) {
    XEvent ev;
    // Zeroing clears the data bytes after the first, so the owner sees the request number followed
    // by zeros.
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.send_event = True;
    ev.xclient.display = xst.display;
    ev.xclient.window = xst.root_window;
    ev.xclient.message_type = XA_NOTICE;
    ev.xclient.format = 8;
    ev.xclient.data.b[0] = (char)req;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected. This is how the request reaches the owner.
    XSendEvent(xst.display, xst.root_window, True, 0, &ev);
    XSync(xst.display, False);
}

// Waits (at most ten seconds) until the window has its first exposure or
// structure event; the event stays queued.
Bool first_event(Display*, XEvent* ev, XPointer arg) {
    // Runs as a predicate inside XCheckIfEvent, where Xlib calls are not allowed, so it does no
    // more than compare fields. `arg` must point to a Window.
    Window w = *reinterpret_cast<Window*>(arg);
    switch (ev->type) {
        case Expose:
            return ev->xexpose.window == w;
        case MapNotify:
        case ConfigureNotify:
        case ReparentNotify:
            return ev->xany.window == w;
        default:
            return False;
    }
}

// Makes up to 100 rounds of at most 0.1 seconds each. A round ends early when data arrives on the
// connection, so the whole wait can be shorter than ten seconds. Running out of rounds is not
// reported: own_open simply goes on.
void wait_first_event(Window w) {
    for (int i = 0; i < 100; i++) {
        XEvent ev;
        if (XCheckIfEvent(xst.display, &ev, first_event, reinterpret_cast<XPointer>(&w))) {
            // XCheckIfEvent took the event off the queue. It goes back to the front so that the
            // normal event handling still sees it.
            XPutBackEvent(xst.display, &ev);
            return;
        }
        int fd = ConnectionNumber(xst.display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        // Sleeps on the connection instead of spinning; incoming data wakes it at once, otherwise
        // it gives up after 100000 microseconds.
        struct timeval tv = {0, 100000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
}

// ---- pixel points ----

// World points converted to pixels, in room for ten points at hand or in
// allocated room for more.
class PixelPoints {
public:
    // Up to ten points use the array inside the object, and more are allocated. If the allocation
    // fails, `ok_` stays false and data() would point at the small array, so callers must test
    // ok() before they draw.
    PixelPoints(int num_pt, const Gpt* pts) : n_(num_pt) {
        if (num_pt > LOCAL) {
            heap_ = static_cast<XPoint*>(std::malloc(sizeof(XPoint) * (size_t)num_pt));
            if (heap_ == nullptr) return;
        }
        XPoint* p = data();
        for (int i = 0; i < num_pt; i++) {
            // Adding 0.5 before the cut rounds to the nearest pixel: 12.6 becomes 13.1 and then
            // 13. The cast to short cannot overflow because xW_p and yW_p hold their results
            // within -30000..30000.
            p[i].x = (short)(xW_p(pts[i].x) + 0.5f);
            p[i].y = (short)(yW_p(pts[i].y) + 0.5f);
        }
        ok_ = true;
    }
    ~PixelPoints() { std::free(heap_); }
    // A copy would share `heap_`, and both destructors would free it.
    PixelPoints(const PixelPoints&) = delete;
    PixelPoints& operator=(const PixelPoints&) = delete;
    bool ok() const { return ok_; }
    XPoint* data() { return heap_ != nullptr ? heap_ : local_; }
    int size() const { return n_; }

private:
    static constexpr int LOCAL = 10;
    XPoint local_[LOCAL];
    XPoint* heap_ = nullptr;
    int n_;
    bool ok_ = false;
};

// ---- the X back ends ----

int x_polyline(int num_pt, const Gpt* pts) {
    // Without a display, context or target there is nothing to draw on, and the call answers 0 as
    // if drawn. -1 is kept for a failed allocation. The colour, width and clipping are already in
    // the context, put there by x_line_color, x_line_width and x_clip.
    GC gc = gget_line_gc();
    if (xst.display == nullptr || gc == nullptr || xst.draw_window == 0) return 0;
    PixelPoints p(num_pt, pts);
    if (!p.ok()) {
        gerr_printf("gpolyline", "malloc error\n");
        return -1;
    }
    XDrawLines(xst.display, xst.draw_window, gc, p.data(), p.size(), CoordModeOrigin);
    return 0;
}

int x_fill_area(int num_pt, const Gpt* pts) {
    GC gc = gget_fill_gc();
    if (xst.display == nullptr || gc == nullptr || xst.draw_window == 0) return 0;
    PixelPoints p(num_pt, pts);
    if (!p.ok()) {
        gerr_printf("gfill_area", "malloc error\n");
        return -1;
    }
    // Complex tells the server that the outline may cross itself, so no assumption is made about
    // the shape.
    XFillPolygon(xst.display, xst.draw_window, gc, p.data(), p.size(), Complex, CoordModeOrigin);
    // A polygon fill leaves out pixels on some of its edges. Drawing the outline with the same
    // context covers them, so that neighbouring areas meet without a gap.
    XDrawLines(xst.display, xst.draw_window, gc, p.data(), p.size(), CoordModeOrigin);
    return 0;
}

int x_clear_region(const Glim* lim) {
    if (xst.display == nullptr || xst.root_gc == nullptr || xst.draw_window == 0) return 0;
    // Pixel rows run downwards while world y runs upwards, so the top row comes from `y_max` and
    // the bottom one from `y_min`.
    float left = xW_p(lim->x_min), top = yW_p(lim->y_max);
    float right = xW_p(lim->x_max), bottom = yW_p(lim->y_min);
    int x = (int)(left + 0.5f), y = (int)(top + 0.5f);
    // The size is measured from the rounded corner, not from the exact one, so the far edge lands
    // on its own rounded pixel. With left 10.6 and right 20.4, x is 11 and the width is (int)(9.9)
    // = 9, which ends at 20.
    int width = (int)(right - x + 0.5f), height = (int)(bottom - y + 0.5f);
    // Reversed or empty limits stop here. A negative size cast to unsigned would ask the server
    // for an enormous rectangle.
    if (width <= 0 || height <= 0) return 0;
    XSetForeground(xst.display, xst.root_gc, (unsigned long)gget_back_color());
    XFillRectangle(xst.display, xst.draw_window, xst.root_gc, x, y, (unsigned)width, (unsigned)height);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.fore_colr);
    return 0;
}

// Takes a colour index and not a pixel; gget_color_ind gives the pixel that the server needs.
void set_foreground(GC gc, int ind) {
    if (xst.display != nullptr && gc != nullptr) XSetForeground(xst.display, gc, (unsigned long)gget_color_ind(ind));
}

int x_line_color(int ind) {
    set_foreground(gget_line_gc(), ind);
    return 0;
}

int x_line_width(float width) {
    GC gc = gget_line_gc();
    if (xst.display == nullptr || gc == nullptr) return 0;
    XGCValues v;
    // The fraction is cut off: 2.7 gives 2 and 0.5 gives 0. In X a width of 0 is the thin line
    // that the server draws by its fastest method, not an invisible one.
    v.line_width = (int)width;
    XChangeGC(xst.display, gc, GCLineWidth, &v);
    return 0;
}

int x_line_type(int type) {
    GC gc = gget_line_gc();
    if (xst.display == nullptr || gc == nullptr) return 0;
    XGCValues v;
    // Type 1 is solid and any other type is dashed. A type for which gks_dash has no pattern keeps
    // the dash list that the context already has.
    v.line_style = type == 1 ? LineSolid : LineOnOffDash;
    XChangeGC(xst.display, gc, GCLineStyle, &v);
    if (const GKS_dash* d = gks_dash(type)) {
        // The server is handed an even list: an odd one repeated.
        char list[8];
        // An odd pattern is written twice so that its marks and gaps alternate properly: 3 lengths
        // become 6 entries, with index i % 3 picking the length. The array has room for 8, which
        // limits an even pattern to 8 lengths and an odd one to 3.
        int n = d->count % 2 == 0 ? d->count : 2 * d->count;
        for (int i = 0; i < n; i++) list[i] = d->lengths[i % d->count];
        XSetDashes(xst.display, gc, 0, list, n);
    }
    return 0;
}

int x_fill_color(int ind) {
    set_foreground(gget_fill_gc(), ind);
    return 0;
}

int x_fill_style(int style) {
    GC gc = gget_fill_gc();
    if (xst.display == nullptr || gc == nullptr) return 0;
    // Styles other than GSOLID and GPAT leave the context as it was.
    if (style == GSOLID) {
        XSetFillStyle(xst.display, gc, FillSolid);
    } else if (style == GPAT) {
        // The pattern is fetched again for the current style index, so choosing an index first and
        // the style afterwards works as well as the other order.
        Pixmap pat = gget_fill_pat(gget_fill_style_ind());
        if (pat != 0) XSetStipple(xst.display, gc, pat);
        // A stippled fill paints the set bits of the pattern in the foreground colour and leaves
        // the pixels under the clear bits as they are.
        XSetFillStyle(xst.display, gc, FillStippled);
    }
    return 0;
}

int x_fill_index(int ind) {
    GC gc = gget_fill_gc();
    Pixmap pat = gget_fill_pat(ind);
    // Changes the pattern but not the fill style, so a solid fill stays solid until x_fill_style
    // selects GPAT. An index without a pattern keeps the old stipple.
    if (xst.display != nullptr && gc != nullptr && pat != 0) XSetStipple(xst.display, gc, pat);
    return 0;
}

int x_clip() {
    if (xst.display == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    // The four attribute contexts share one clip rectangle. `root_gc` is left out on purpose of
    // its use: clearing and copying must reach the whole picture and not just the viewport.
    for (GC gc : {gget_line_gc(), gget_marker_gc(), gget_fill_gc(), gget_text_gc()})
        if (gc != nullptr) XSetClipRectangles(xst.display, gc, 0, 0, &clip, 1, Unsorted);
    return 0;
}

// Frees the attribute contexts and patterns of an X workstation.
void free_attr_contexts() {
    gdel_line_gc();
    gdel_marker_gc();
    gdel_fill_gc();
    gdel_text_gc();
    gdel_fill_pat();
}

// ---- own window ----

// The colours that an own window gave its indices go back to the server
// (a pixel that was not ours to free raises no report).
void free_own_colors() {
    Colormap cmap = gget_colormap();
    // Errors from requests made earlier are collected while printing is still on. The second XSync
    // below does the same for the XFreeColors calls while it is off; without it their errors would
    // arrive later and be printed.
    XSync(xst.display, False);
    xst.Xerror_print = 0;
    for (int i = 0; i <= G_MAX_COLR; i++) {
        int pixel = gget_color_ind(i);
        // A negative value marks an index without a pixel, so there is nothing to give back.
        if (pixel < 0) continue;
        unsigned long p = (unsigned long)pixel;
        XFreeColors(xst.display, cmap, &p, 1, 0);
    }
    XSync(xst.display, False);
    xst.Xerror_print = 1;
}

// The size and place of a new own window: the drawing area's size (640 x
// 512 when it has none) at 100, 100, or what the geometry resource says.
XSizeHints own_hints(const GKS_area& a) {
    XSizeHints hints;
    std::memset(&hints, 0, sizeof hints);
    int x = 100, y = 100;
    unsigned int width = a.win_width != 0 ? (unsigned)a.win_width : 640;
    unsigned int height = a.win_height != 0 ? (unsigned)a.win_height : 512;
    hints.flags = PPosition | PSize;

    const char* geom = RES_get("geometry");
    // The value from gset_geometry wins over the geometry resource, and the X defaults database is
    // asked only when neither gives one.
    if (xst.geometry[0] != '\0') geom = xst.geometry;
    if (geom == nullptr) geom = XGetDefault(xst.display, xst.prog_name, "geometry");
    if (geom != nullptr) {
        int gx = 0, gy = 0;
        unsigned int gw = 0, gh = 0;
        int mask = XParseGeometry(geom, &gx, &gy, &gw, &gh);
        // Width and height count only as a pair and only when both are above zero. Otherwise the
        // drawing area's size stays, while a position in the same text can still apply.
        if ((mask & WidthValue) && (mask & HeightValue) && gw > 0 && gh > 0) {
            width = gw;
            height = gh;
            hints.flags |= USSize;
        }
        if ((mask & XValue) && (mask & YValue)) {
            x = gx;
            y = gy;
            // A negative offset is measured from the right or bottom edge. On a 1920 pixel wide
            // screen, "800x600-10-20" gives gx = -10, so x = -10 + 1920 - 800 = 1110.
            if (mask & XNegative) x += DisplayWidth(xst.display, xst.screen) - (int)width;
            if (mask & YNegative) y += DisplayHeight(xst.display, xst.screen) - (int)height;
            hints.flags |= USPosition;
        }
    }
    hints.x = x;
    hints.y = y;
    hints.width = (int)width;
    hints.height = (int)height;
    if (xst.fixed_size) {
        // Equal minimum and maximum sizes ask the window manager not to let the user resize the
        // window.
        hints.min_width = hints.max_width = (int)width;
        hints.min_height = hints.max_height = (int)height;
        hints.flags |= PMinSize | PMaxSize;
    }
    return hints;
}

// Creates the own window in the foreground and background colours; 0
// after a message.
Window create_own_window(const XSizeHints& h) {
    xst.Xerror_print = 0;
    xst.Xerror = 0;
    XSetWindowAttributes attrs;
    attrs.background_pixel = (unsigned long)xst.back_colr;
    attrs.border_pixel = (unsigned long)xst.fore_colr;
    attrs.backing_store = Always;
    attrs.colormap = DefaultColormap(xst.display, xst.screen);
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                       LeaveWindowMask | ButtonMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    Window win = XCreateWindow(xst.display, RootWindow(xst.display, xst.screen), h.x, h.y, (unsigned)h.width,
                               (unsigned)h.height, 5, xst.depth, InputOutput, xst.visual,
                               CWBackPixel | CWBorderPixel | CWBackingStore | CWColormap | CWEventMask, &attrs);
    // XCreateWindow returns an id at once, even for a window that the server will refuse. Waiting
    // for the server here brings a possible error in, so that the test of `Xerror` below means
    // something.
    XSync(xst.display, False);
    xst.Xerror_print = 1;
    if (xst.Xerror || win == 0) {
        MESS_print(M_WARN, "gopen_ws: unable to open window\n");
        return 0;
    }
    return win;
}

// What the window manager learns of the own window: title, size hints,
// icon (iconic when the resources say so) and class.
void set_wm_properties(Window win, XSizeHints* hints, unsigned long black, unsigned long white) {
    fill_string(xst.win_title, '_', ' ');
    XSetStandardProperties(xst.display, win, xst.win_title, xst.win_title, None, nullptr, 0, hints);

    const char* iconic = XGetDefault(xst.display, xst.prog_name, "iconic");
    if (iconic != nullptr && stricmp(iconic, "on") == 0) xst.icon = 1;
    int res_icon = ZOR_MISS;
    // The later source wins. The "iconic" default can only turn the iconic start on, while the
    // "icon" resource sets it either way and so overrides both that default and gset_iconic.
    if (RES_getval("icon", &res_icon, CV_bool) == 1 && res_icon != ZOR_MISS) xst.icon = res_icon;
    XWMHints wm;
    std::memset(&wm, 0, sizeof wm);
    wm.flags = InputHint | StateHint | IconPixmapHint;
    wm.input = True;
    wm.initial_state = xst.icon ? IconicState : NormalState;
    xst.icon_pixmap = XCreatePixmapFromBitmapData(xst.display, win, reinterpret_cast<char*>(xst.zor_bits), 48, 48,
                                                  black, white, 1);
    wm.icon_pixmap = xst.icon_pixmap;
    XSetWMHints(xst.display, win, &wm);

    XClassHint class_hint;
    class_hint.res_name = xst.prog_name;
    // XClassHint takes a writable char pointer, hence a local array and not a string literal.
    char class_name[] = "Zor";
    class_hint.res_class = class_name;
    XSetClassHint(xst.display, win, &class_hint);
}

int own_open(int argc, char** argv) {
    GKS_area& a = gks_area();
    // The connection comes first because own_hints, the colours and the window all ask the
    // display. A failure here or in create_own_window returns -1, and gopen_ws then puts the
    // earlier workstation back.
    if (connect_display(argc > 0 ? argv[0] : nullptr) != 0) return -1;
    gset_cache(1);
    XSizeHints hints = own_hints(a);
    const unsigned int width = (unsigned)hints.width, height = (unsigned)hints.height;

    if (getenv("zorinverse") != nullptr) gset_inverse(1);
    unsigned long black = BlackPixel(xst.display, xst.screen), white = WhitePixel(xst.display, xst.screen);
    xst.back_colr = (int)(gget_inverse() ? white : black);
    xst.fore_colr = (int)(gget_inverse() ? black : white);
    Window win = create_own_window(hints);
    if (win == 0) return -1;
    xst.root_window = win;
    set_wm_properties(win, &hints, black, white);
    xst.root_gc = XCreateGC(xst.display, win, 0, nullptr);
    // The picture lives in this pixmap and not in the window. Drawing goes here, and
    // gupdate_window copies it onto the screen.
    xst.base_window = xst.draw_window = XCreatePixmap(xst.display, win, width, height, (unsigned)xst.depth);

    XMapWindow(xst.display, win);
    XSync(xst.display, False);
    // The window's real size is read further down, so the window manager first gets time to map
    // and configure it.
    wait_first_event(win);

    gx_own_colormap();
    ginit_xcolr();

    XWindowAttributes wa;
    if (XGetWindowAttributes(xst.display, win, &wa)) {
        // The size comes from the window as it now is, because a window manager need not grant the
        // size that was asked for.
        a.win_width = a.root_width = wa.width;
        a.win_height = a.root_height = wa.height;
        xst.red_mask = (int)wa.visual->red_mask;
        xst.grn_mask = (int)wa.visual->green_mask;
        xst.blu_mask = (int)wa.visual->blue_mask;
    }
    a.win_x = a.win_y = 0;

    XClearWindow(xst.display, win);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.back_colr);
    // A new pixmap has undefined contents, so it must be painted with the background before
    // anything is drawn or copied.
    XFillRectangle(xst.display, xst.base_window, xst.root_gc, 0, 0, width, height);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.fore_colr);

    // Loading a cursor can mean reading its theme's files: each is made
    // when it is first shown.
    xst.own_cursors = true;
    XSync(xst.display, False);
    return 0;
}

// Takes the window down but keeps the connection, which the next open reuses. The zoom and the
// frames go first, while the window and the base pixmap still exist.
int own_close() {
    if (xst.display == nullptr) return 0;
    greset_zoom();
    gdelete_all_frames();
    if (xst.root_window != 0) {
        XUnmapWindow(xst.display, xst.root_window);
        XDestroyWindow(xst.display, xst.root_window);
    }
    if (xst.base_window != 0) XFreePixmap(xst.display, xst.base_window);
    xst.root_window = xst.base_window = xst.draw_window = 0;
    free_attr_contexts();
    if (gget_user_cmap() != 0) {
        // Freeing a private colormap releases its colours with it. Without one the colours were
        // taken from a shared map and have to be returned one by one.
        XFreeColormap(xst.display, gget_user_cmap());
        gset_user_cmap(0);
    } else {
        free_own_colors();
    }
    free_open_resources();
    XSync(xst.display, False);
    gclear_objs();
    return 0;
}

// A new background colour starts a new picture unless the old one is
// kept.
int own_background(const char* text, bool keep_picture) {
    if (xst.display == nullptr) return 0;
    gx_background(text, keep_picture);
    if (!keep_picture) gclear_frame(-3);
    return 0;
}

// Paints the base pixmap and empties the object list; the window itself keeps showing the old
// picture until the pixmap is next copied onto it.
int own_clear() {
    GKS_area& a = gks_area();
    if (xst.display == nullptr || xst.root_gc == nullptr || xst.base_window == 0) return 0;
    XSetForeground(xst.display, xst.root_gc, (unsigned long)gget_back_color());
    XFillRectangle(xst.display, xst.base_window, xst.root_gc, 0, 0, (unsigned)a.root_width, (unsigned)a.root_height);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.fore_colr);
    gclear_objs();
    return 0;
}

// One step of the animation: the current frame's delay, then the next
// frame in the loop direction.
void animation_step() {
    gset_cursor(3);
    // When gloop_sleep gives no delay, a tenth of a second is slept instead, so the loop does not
    // spin.
    if (gloop_sleep() < 0) ZOR_sleep(0.1f);
    // A loop stopped during the delay (Alt-l, button 2) stays on the
    // frame on show.
    if (!gget_input_mode() || gget_looping() != 1) return;
    if (gis_mapped())
        gdisplay_frame(ginc_frame(0));
    else
        ZOR_sleep(0.1f);  // nothing to show: no busy loop at short delays
    ZOR_init_time();
    gcheck_event();
}

// Runs until something turns the input mode off, which is normally an event handler reached
// through gcheck_event or gwait_event. Each round either shows the next frame, polls, or blocks,
// and then sees whether the refresh callback is due.
int own_hold() {
    gcheck_event();
    gsync();
    if (gget_looping()) ZOR_init_time();
    gset_input_mode(1);
    time_t due = time(nullptr) + xst.refresh;
    int quiet = 0;
    while (gget_input_mode()) {
        bool several = gget_num_images() >= 2;
        bool animate = several && gget_looping() == 1;
        if (xst.refresh > 0) {
            if (animate) {
                animation_step();
                quiet = 0;
            } else {
                // Cursor 4 (dot) shows when there are at least two images and 6 (cross) when there
                // are fewer; animation_step uses 3 (exchange).
                gset_cursor(several ? 4 : 6);
                // A pending refresh rules out blocking, so this branch polls. The first 50 quiet
                // rounds sleep 0.1 seconds, about five seconds in all, and after that 0.5 seconds
                // to save processor time. Any event makes `quiet` 0 and the quick polling returns.
                if (quiet <= 49) {
                    ZOR_sleep(0.1f);
                    quiet++;
                } else {
                    ZOR_sleep(0.5f);
                }
                if (gcheck_event() > 0) quiet = 0;
            }
        } else if (animate) {
            animation_step();
        } else {
            gset_cursor(several ? 4 : 6);
            // With no refresh and no animation there is nothing to do until an event comes, so the
            // call may block.
            gwait_event();
        }
        if (xst.refresh > 0 && xst.refresh_CB != nullptr && due < time(nullptr)) {
            xst.refresh_CB();
            // Advances from the planned time and not from now, so delays don't add up. With a
            // refresh of 10 started at second 0, the callback runs once the clock shows 11, and
            // the next due time is 20.
            due += xst.refresh;
        }
    }
    gset_input_mode(0);
    gbell(50);
    gset_cursor(0);
    gsync();
    return 0;
}

// ---- foreign window ----

// Asks the foreign window's owner for a new frame and waits for its
// answer (the title's extra text no longer beginning with '+'), at most
// the handshake limit.
void request_new_frame() {
    send_request(REQ_NEW_FRAME);
    float waited = 0;
    for (;;) {
        // Tested before the sleep, so a limit of 0 gives up at once. Running out of time only
        // prints a warning; the open goes on with the window as it is.
        if (waited >= xst.handshake_limit) {
            MESS_print(M_WARN, "gopen_ws: no answer to the new frame request of window %lu\n",
                       (unsigned long)xst.root_window);
            break;
        }
        ZOR_sleep(0.2f);
        waited += 0.2f;
        char extra[80];
        // A title that can no longer be read also ends the wait, since no answer could be seen in
        // it.
        if (gget_win_title_extra(extra) != 0 || extra[0] != '+') break;
    }
}

// The part of the foreign window drawn on: panel form (a grid of panels,
// or fractions of the window), or a size and offset in pixels.
void foreign_area(GKS_area& a) {
    const char* geom = RES_get("geometry");
    if (xst.geometry[0] != '\0') geom = xst.geometry;
    if (geom != nullptr && (geom[0] == 'P' || geom[0] == 'p')) {
        float sx = 1, sy = 1, ox = 0, oy = 0;
        // Fields missing from the text keep their defaults, the full size at offset 0, so a bare
        // "P" means the whole window.
        std::sscanf(geom + 1, "%fx%f+%f+%f", &sx, &sy, &ox, &oy);
        float fx, fy, fw, fh;
        // NaN takes the lower end.
        auto clampf = [](float v, float lo, float hi) { return v >= lo ? (v > hi ? hi : v) : lo; };
        // "P2x2+1+0" on a 640 x 512 window is column 1, row 0 of a 2 by 2 grid: fx = 1/2, fy = 0,
        // fw = fh = 1/2, giving 320 x 256 pixels at 320, 0.
        if (sx > 1) {
            // A grid of sx by sy panels; the area is column ox, row oy.
            sx = clampf(sx, 1, 8);
            sy = clampf(sy, 1, 8);
            ox = clampf(ox, 0, sx - 1);
            oy = clampf(oy, 0, sy - 1);
            fx = ox / sx;
            fy = oy / sy;
            fw = 1 / sx;
            fh = 1 / sy;
        } else {
            // Size and offset as fractions of the window, kept inside it.
            fw = sx > 0 ? clampf(sx, 0, 1) : 1;
            fh = sy > 0 ? clampf(sy, 0, 1) : 1;
            // The offset is limited by the size just found: with a width of 0.5, an offset of 0.8
            // is pulled back to 0.5 so that the area ends at the window's right edge.
            fx = clampf(ox, 0, 1 - fw);
            fy = clampf(oy, 0, 1 - fh);
        }
        a.win_x = (int)(fx * (float)a.root_width);
        a.win_y = (int)(fy * (float)a.root_height);
        a.win_width = (int)(fw * (float)a.root_width);
        a.win_height = (int)(fh * (float)a.root_height);
    } else if (geom != nullptr) {
        int w = 0, h = 0, gx = 0, gy = 0;
        int n = std::sscanf(geom, "%dx%d+%d+%d", &w, &h, &gx, &gy);
        if (n >= 2 && w > 0 && h > 0) {
            a.win_width = w < a.root_width ? w : a.root_width;
            a.win_height = h < a.root_height ? h : a.root_height;
            // The offset is taken only when both numbers were read; otherwise the area stays at
            // the 0, 0 set by foreign_open. Unlike the size, it is not limited to the window.
            if (n == 4) {
                a.win_x = gx;
                a.win_y = gy;
            }
        }
}
}

int foreign_open(int argc, char** argv) {
    GKS_area& a = gks_area();
    if (connect_display(argc > 0 ? argv[0] : nullptr) != 0) return -1;
    gset_cache(0);
    gset_redraw(0);

    // The id comes from the second connection argument, then from the `zorwindow` variable and
    // last from `WINDOW`. gks_foreign_id decides what the text means.
    const char* id_text = argc >= 2 ? argv[1] : getenv("zorwindow");
    if (id_text == nullptr) id_text = getenv("WINDOW");
    if (id_text == nullptr) {
        MESS_print(M_WARN, "gopen_ws: window parameters not specified\n");
        return -1;
    }
    a.win_width = 640;
    a.win_height = 512;
    a.win_x = a.win_y = 0;
    GKS_foreign_id fs;
    if (gks_foreign_id(id_text, &fs) != 0) return -1;
    a.root_width = fs.width;
    a.root_height = fs.height;
    xst.base_window = xst.draw_window = fs.drawable;
    xst.root_window = fs.window;
    // The owner's colormap is borrowed. foreign_close forgets it without freeing it, unlike
    // own_close, which frees the user colormap.
    if (fs.has_colormap) gset_user_cmap(fs.colormap);

    char* name = nullptr;
    if (XFetchName(xst.display, xst.root_window, &name) && name != nullptr) {
        // Text from " [" onwards is cut off, so "Plot [2]" leaves the title "Plot".
        // gget_win_title_extra later skips the length of this title to find the extra text.
        char* cut = std::strstr(name, " [");
        if (cut != nullptr) *cut = '\0';
        zor_strlcpy(xst.win_title, name, (int)sizeof xst.win_title);
        XFree(name);
    }

    xst.root_gc = XCreateGC(xst.display, xst.root_window, 0, nullptr);
    unsigned long black = BlackPixel(xst.display, xst.screen), white = WhitePixel(xst.display, xst.screen);
    xst.back_colr = (int)(gget_inverse() ? white : black);
    xst.fore_colr = (int)(gget_inverse() ? black : white);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.fore_colr);
    XSetBackground(xst.display, xst.root_gc, (unsigned long)xst.back_colr);

    // Has to come after the window and title are known: the request goes to `root_window`, and the
    // answer is read as what follows the title.
    if (xst.pix_mode == REQ_NEW_FRAME) request_new_frame();

    ginit_xcolr();
    // Needs the root size set above, as the area is worked out as a part of it.
    foreign_area(a);
    return 0;
}

// The X part of ginit_plot: error reports on again, a foreign window's
// shared colours, and the attribute contexts drawn solid and thin.
int x_reinit(int kind) {
    // Both X back ends open with kind 0. Kind 1 resets the contexts without touching the error
    // state, and higher kinds do nothing here.
    if (kind == 0) {
        xst.Xerror = 0;
        xst.Xerror_print = 1;
        if (is_foreign()) gset_rw_colors(0);
    }
    if ((kind == 0 || kind == 1) && xst.display != nullptr) {
        ginit_event(kind);
        XGCValues v;
        v.line_width = 0;
        v.line_style = LineSolid;
        v.join_style = JoinBevel;
        for (GC gc : {gget_line_gc(), gget_marker_gc(), gget_text_gc(), gget_fill_gc()})
            if (gc != nullptr) XChangeGC(xst.display, gc, GCLineWidth | GCLineStyle | GCJoinStyle, &v);
        XSync(xst.display, False);
    }
    return 0;
}

// The end of an X open: the requests reach the server and the first
// events are answered; the wait cursor shows.
int x_ready() {
    gsync();
    gcheck_event();
    gset_cursor(8);
    return 0;
}

int foreign_ready() {
    // Mode 1 starts a new picture in the foreign window. It is done here and not in foreign_open
    // because ready runs last in gopen_ws, after the attributes, background and fonts are set up.
    if (xst.pix_mode == 1) gclear_frame(-3);
    return x_ready();
}

// A shown window takes the drawing area's new size.
int x_resize(int width, int height) {
    // gset_xsize has already stored the new size; this passes it to the window and leaves the base
    // pixmap alone. Sizes of 0 or less are not sent, since X refuses an empty window.
    if (shown() && width > 0 && height > 0) {
        XResizeWindow(xst.display, xst.root_window, (unsigned)width, (unsigned)height);
        XSync(xst.display, False);
    }
    return 0;
}

int foreign_close() {
    if (xst.display == nullptr) return 0;
    free_attr_contexts();
    // The drawing is finished on the server before the owner is told to quit, so that the picture
    // is complete when it acts on the request.
    XSync(xst.display, False);
    if (xst.pix_mode == REQ_QUIT && xst.root_window != 0) send_request(REQ_QUIT);
    free_open_resources();
    // The windows, pixmap and colormap belong to the owner.
    xst.root_window = xst.base_window = xst.draw_window = 0;
    gset_user_cmap(0);
    XSync(xst.display, False);
    return 0;
}

}  // namespace

// The operations through which the kernel reaches the own window. A null entry that the kernel
// tests means that the step is skipped: with `message` null, gmessage just records the text.
// `create` is null here and in the foreign table, which is what lets gset_win_type switch between
// the two kinds on one record.
const GKS_dev gks_dev_own_window = {
    .type = DEV_DISPLAY,
    .init_kind = 0,
    .records = true,
    .print_colors = false,
    .pages = false,
    .interactive = true,
    .open = own_open,
    .close = own_close,
    .clear = own_clear,
    .hold = own_hold,
    .reinit = x_reinit,
    .ready = x_ready,
    .resize = x_resize,
    .polyline = x_polyline,
    .fill_area = x_fill_area,
    .clear_region = x_clear_region,
    .line_color = x_line_color,
    .line_width = x_line_width,
    .line_type = x_line_type,
    .fill_color = x_fill_color,
    .fill_style = x_fill_style,
    .fill_index = x_fill_index,
    .alloc_color = gx_alloc_colr,
    .recolor = gx_recolor,
    .color_value = gx_color_value,
    .background = own_background,
    .clip = x_clip,
    .viewport = gx_viewport,
    .image = gx_image,
    .overlay_image = gx_overlay_image,
    .message = nullptr,
    .text_begin = nullptr,
    .text_char = gx_text_char,
    .server_text = gx_server_text,
    .text_shadow = gx_text_shadow,
    .text_color = gx_text_color,
    .text_width = gx_text_width,
    .marker_unit = 10.0f,
    .marker_begin = nullptr,
    .marker_center = gx_marker_center,
    .marker_stroke = gx_marker_stroke,
    .marker_shadow = gx_marker_shadow,
    .marker_color = gx_marker_color,
    .marker_width = gx_marker_width,
    .zero_width_is_one = false,
    .record = nullptr,
    .create = nullptr,
    .destroy = nullptr,
    .stroke_colours = nullptr,
    .printed_gray = nullptr,
};

// Shares the drawing operations with the own window and differs in opening, closing, readiness and
// background. With `clear` and `hold` null, gclear_ws and ghold succeed without doing anything,
// since the window's events and contents are its owner's business.
const GKS_dev gks_dev_foreign_window = {
    .type = DEV_WINDOW,
    .init_kind = 0,
    .records = true,
    .print_colors = false,
    .pages = false,
    .interactive = false,
    .open = foreign_open,
    .close = foreign_close,
    .clear = nullptr,
    .hold = nullptr,
    .reinit = x_reinit,
    .ready = foreign_ready,
    .resize = x_resize,
    .polyline = x_polyline,
    .fill_area = x_fill_area,
    .clear_region = x_clear_region,
    .line_color = x_line_color,
    .line_width = x_line_width,
    .line_type = x_line_type,
    .fill_color = x_fill_color,
    .fill_style = x_fill_style,
    .fill_index = x_fill_index,
    .alloc_color = gx_alloc_colr,
    .recolor = gx_recolor,
    .color_value = gx_color_value,
    .background = gx_background,
    .clip = x_clip,
    .viewport = gx_viewport,
    .image = gx_image,
    .overlay_image = gx_overlay_image,
    .message = nullptr,
    .text_begin = nullptr,
    .text_char = gx_text_char,
    .server_text = gx_server_text,
    .text_shadow = gx_text_shadow,
    .text_color = gx_text_color,
    .text_width = gx_text_width,
    .marker_unit = 10.0f,
    .marker_begin = nullptr,
    .marker_center = gx_marker_center,
    .marker_stroke = gx_marker_stroke,
    .marker_shadow = gx_marker_shadow,
    .marker_color = gx_marker_color,
    .marker_width = gx_marker_width,
    .zero_width_is_one = false,
    .record = nullptr,
    .create = nullptr,
    .destroy = nullptr,
    .stroke_colours = nullptr,
    .printed_gray = nullptr,
};

void gks_x11_reset_module() {
    // The contexts are freed while the connection is open. Windows and pixmaps that this program
    // created go with the connection when it closes.
    if (xst.display != nullptr) {
        free_attr_contexts();
        free_open_resources();
        XCloseDisplay(xst.display);
    }
    // Puts back the defaults, so names, geometry, icon, error count and handshake limit set by the
    // program are lost too.
    xst = XState();
}
ZOR_RESET_REGISTER(401, gks_x11_reset_module)

void gks_set_handshake_limit(float secs) { xst.handshake_limit = secs; }

int gks_num_error() { return xst.num_error; }

// Accepts three forms: "+window:drawable:WxH:colormap" in decimal, "0x" with a hexadecimal id, or
// a plain decimal id, the last two followed by ":WxH:colormap". Anything else names a file that
// holds one of these. Size and colormap may be left out. `out` is written only on success.
int gks_foreign_id(const char* id_text, GKS_foreign_id* out) {
    // The limit of 79 characters matches the buffer below, so a long id is refused instead of
    // being cut to a different one.
    if (id_text == nullptr || id_text[0] == '\0' || std::strlen(id_text) > 79) {
        MESS_print(M_WARN, "gopen_ws: window id not specified\n");
        return -1;
    }
    char text[80];
    zor_strlcpy(text, id_text, (int)sizeof text);
    if (!std::isdigit((unsigned char)text[0]) && text[0] != '+') {
        // A window-id file whose first word is the id.
        char file[FILE_NAME_LEN];
        // "w3" stands for the file "veradid.3" and any other name beginning with w for
        // "veradid.win"; the remaining texts are used as the file name themselves.
        if ((text[0] == 'w' || text[0] == 'W') && std::isdigit((unsigned char)text[1]))
            std::snprintf(file, sizeof file, "veradid.%d", std::atoi(text + 1));
        else if (text[0] == 'w' || text[0] == 'W')
            zor_strlcpy(file, "veradid.win", (int)sizeof file);
        else
            zor_strlcpy(file, text, (int)sizeof file);
        char path[FILE_NAME_LEN];
        FILE* f = nullptr;
        if (FILE_add_path(RES_get("file_path"), file, path) != nullptr) f = FILE_open(path, "r");
        if (f == nullptr) {
            MESS_print(M_WARN, "gopen_ws: unable to open window id file\n");
            return -1;
        }
        char word[80] = "";
        int n = std::fscanf(f, "%79s", word);
        std::fclose(f);
        // An empty file leaves an empty word, which fits none of the forms below and is refused
        // there. The word is not taken as another file name, so files cannot lead to each other.
        if (n != 1) word[0] = '\0';
        zor_strlcpy(text, word, (int)sizeof text);
    }
    unsigned long window = 0, drawable = 0, cmap = 0;
    int width = 640, height = 512;
    int n = 0;
    int fields = 0;  // position of the colormap field
    if (text[0] == '+') {
        // "+20:31:800x600:7" reads five fields: window 20, drawable 31, the size and colormap 7.
        // "+20:31" reads two and keeps the size 640 x 512.
        n = std::sscanf(text + 1, "%lu:%lu:%dx%d:%lu", &window, &drawable, &width, &height, &cmap);
        fields = 5;
        if (n < 2) drawable = 0;
    } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        n = std::sscanf(text + 2, "%lx:%dx%d:%lu", &drawable, &width, &height, &cmap);
        // The short forms give one id that serves as both window and drawable, so drawing goes
        // straight to the window.
        window = drawable;
        fields = 4;
    } else if (std::isdigit((unsigned char)text[0])) {
        n = std::sscanf(text, "%lu:%dx%d:%lu", &drawable, &width, &height, &cmap);
        window = drawable;
        fields = 4;
    }
    if (n < 1 || drawable == 0 || width <= 0 || height <= 0) {
        MESS_print(M_WARN, "gopen_ws: window id not specified\n");
        return -1;
    }
    if (window == 0) window = drawable;
    out->window = window;
    out->drawable = drawable;
    out->width = width;
    out->height = height;
    // The colormap is the last field, so it was given exactly when every field was read.
    // "31:800x600" reads 3 of 4 and has none.
    out->has_colormap = n >= fields;
    out->colormap = out->has_colormap ? cmap : 0;
    return 0;
}

// ---- X errors ----

int Xerror_handler(Display* dpy, XErrorEvent* error) {
    // Set before the print test, so that code which silenced the reports can still see that a
    // request failed.
    xst.Xerror = 1;
    if (!xst.Xerror_print) return 0;
    char text[80] = "";
    char request[60] = "";
    char number[16];
    XGetErrorText(dpy, error->error_code, text, (int)sizeof text);
    std::snprintf(number, sizeof number, "%d", error->request_code);
    XGetErrorDatabaseText(dpy, "XRequest", number, "", request, (int)sizeof request);
    MESS_print(M_WARN, "X11 error: %s in %s\n", text, request);
    // The 25th printed report ends the program with status 4; up to then the handler returns and
    // the program carries on after the failed request.
    if (++xst.num_error >= MAX_ERRORS) {
        MESS_print(M_ERROR, "X11 error: too many errors\n");
        if (is_own()) gdelete_all_frames();
        ZOR_exit(4);
    }
    return 0;
}

int XerrorIO_handler(Display* /*dpy*/) {
    // The connection is gone: the frames' pixmaps went with it, and no
    // further request can be made to free them.
    MESS_print(M_ERROR, "Fatal X11 Error\n");
    // Xlib ends the program itself when an I/O error handler returns, so the exit is made here
    // with the program's own status.
    ZOR_exit(4);
}

// ---- size of the own window ----

namespace {
// A new base pixmap of the given size, filled with the background, with
// the old picture (copy_w by copy_h from the top left) copied in; it
// becomes the base and the drawing target.
void replace_base(int width, int height, int copy_w, int copy_h) {
    // The whole new pixmap is painted first because the copy may not cover it. Growing from 640 x
    // 512 to 800 x 600 leaves a strip at the right and bottom that the old picture cannot fill,
    // and it stays in the background colour.
    Pixmap p = XCreatePixmap(xst.display, xst.root_window, (unsigned)width, (unsigned)height, (unsigned)xst.depth);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)gget_back_color());
    XFillRectangle(xst.display, p, xst.root_gc, 0, 0, (unsigned)width, (unsigned)height);
    XSetForeground(xst.display, xst.root_gc, (unsigned long)xst.fore_colr);
    if (xst.base_window != 0) {
        XCopyArea(xst.display, xst.base_window, p, xst.root_gc, 0, 0, (unsigned)copy_w, (unsigned)copy_h, 0, 0);
        // Freed only after the copy has been requested; the server handles requests in order, so
        // the copy still finds its source.
        XFreePixmap(xst.display, xst.base_window);
    }
    xst.base_window = xst.draw_window = p;
}
}  // namespace

// A positive width asks for that size. Otherwise the window has already changed, for example by
// the user, and its present size is taken over. Returns 1 when a size was applied, after which the
// zoom and the saved frames are gone, and 0 when nothing changed or there is no own window.
int gresize_window(int width, int height) {
    GKS_area& a = gks_area();
    if (!is_own() || !shown() || xst.root_gc == nullptr) return 0;
    if (width > 0) {
        if (height <= 0) return 0;
        XClearWindow(xst.display, xst.root_window);
        a.win_width = a.root_width = width;
        a.win_height = a.root_height = height;
        XResizeWindow(xst.display, xst.root_window, (unsigned)width, (unsigned)height);
        replace_base(width, height, width, height);
    } else {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(xst.display, xst.root_window, &wa)) return 0;
        if (wa.width == a.win_width && wa.height == a.win_height) return 0;
        XClearWindow(xst.display, xst.root_window);
        // Of the widths that aren't positive, -1 alone gets a new base pixmap with the old picture
        // copied in; the others just record the new size. The copy uses the old root size, so it
        // must run before the lines below replace it.
        if (width == -1) replace_base(wa.width, wa.height, a.root_width, a.root_height);
        a.win_width = a.root_width = wa.width;
        a.win_height = a.root_height = wa.height;
    }
    greset_zoom();
    gdelete_all_frames();
    return 1;
}

// Brings the base pixmap onto the shown window. It returns -1 when there is no window, picture or
// context to copy with.
int gupdate_window() {
    GKS_area& a = gks_area();
    if (!shown() || xst.base_window == 0 || xst.root_gc == nullptr) return -1;
    XCopyArea(xst.display, xst.base_window, xst.root_window, xst.root_gc, 0, 0, (unsigned)a.root_width,
              (unsigned)a.root_height, 0, 0);
    XSync(xst.display, False);
    return 0;
}

// ---- titles, names and window-manager settings ----

int gset_prog_name(const char* str) {
    // Takes effect at the next own_open, where the name selects the X defaults and becomes the
    // window's class name entry. At most 19 characters are kept.
    zor_strlcpy(xst.prog_name, str != nullptr ? str : "", (int)sizeof xst.prog_name);
    return 0;
}

// Points into the live state, not to a copy: a later gset_prog_name changes what the caller sees.
char* gget_prog_name() { return xst.prog_name; }

int gset_win_title(const char* str) {
    // The title is stored even when no window is shown and the call returns -1, so a title set
    // before the open is the one that own_open gives the new window.
    zor_strlcpy(xst.win_title, str != nullptr ? str : "", (int)sizeof xst.win_title);
    if (!shown()) return -1;
    XStoreName(xst.display, xst.root_window, xst.win_title);
    XSetIconName(xst.display, xst.root_window, xst.win_title);
    XSync(xst.display, False);
    return 0;
}

char* gget_win_title() { return xst.win_title; }

// Shows extra text after the title without changing `win_title`. The stored title must stay as it
// is, because gget_win_title_extra uses its length to find where the extra text begins.
int gset_win_title_extra(const char* str) {
    if (!shown()) return -1;
    char name[80];
    if (str != nullptr && str[0] != '\0')
        std::snprintf(name, sizeof name, "%s %s", xst.win_title, str);
    else
        zor_strlcpy(name, xst.win_title, (int)sizeof name);
    XStoreName(xst.display, xst.root_window, name);
    XSync(xst.display, False);
    return 0;
}

// `str` needs room for 80 characters. It is emptied first, so it is a valid string even on a
// failure, though not when it is null.
int gget_win_title_extra(char* str) {
    if (str == nullptr) return -1;
    str[0] = '\0';
    if (!shown()) return -1;
    char* name = nullptr;
    if (!XFetchName(xst.display, xst.root_window, &name) || name == nullptr) return -1;
    size_t title = std::strlen(xst.win_title);
    // Skips the title and one separating space. With the title "Plot", the name "Plot +" has 6
    // characters, more than 4 + 1, so the extra text starts at position 5 and is "+".
    if (std::strlen(name) > title + 1) zor_strlcpy(str, name + title + 1, 80);
    XFree(name);
    return 0;
}

int gset_geometry(const char* geom) {
    // Both own_hints and foreign_area prefer this text to the resource. An empty string or null
    // hands the choice back to the resource.
    zor_strlcpy(xst.geometry, geom != nullptr ? geom : "", (int)sizeof xst.geometry);
    return 1;
}

int gset_iconic(int iconic) {
    xst.icon = iconic;
    return 1;
}

int gset_fixed_size() {
    xst.fixed_size = 1;
    return 1;
}

int gset_icon_bitmap(const unsigned char* bits) {
    // Reads 288 bytes from `bits`, 48 rows of 6, so the caller must supply that many. The icon is
    // used at the next own_open; null keeps the present one.
    if (bits != nullptr) std::memcpy(xst.zor_bits, bits, sizeof xst.zor_bits);
    return 0;
}

int gset_pix_mode(int mode) {
    // Modes that matter to a foreign window here: 1 clears the frame once it is ready, 2 asks the
    // owner for a new frame at the open, and 9 tells the owner to quit at the close.
    xst.pix_mode = mode;
    return 0;
}

int gset_refresh_callback(int val, void (*func)()) {
    xst.refresh = val;
    xst.refresh_CB = func;
    return 0;
}

// ---- cursors ----

int gset_cursor_type(int type) {
    int prev = xst.cursor;
    if (type >= 0 && type < 9 && shown()) {
        // Cursors are made for the own window only. For a foreign one `own_cursors` is false, so
        // the type is recorded and the owner's cursor stays.
        if (xst.cursors[type] == 0 && xst.own_cursors)
            xst.cursors[type] = XCreateFontCursor(xst.display, cursor_shapes[type]);
        if (xst.cursors[type] != 0) XDefineCursor(xst.display, xst.root_window, xst.cursors[type]);
    }
    xst.cursor = type;
    return prev;
}

int gset_cursor(int type) {
    // Leaves the cursor alone while a workstation of another kind is current, for example during a
    // copy of the picture, and returns the type in force.
    if (!is_x() || xst.display == nullptr) return xst.cursor;
    int prev = gset_cursor_type(type);
    XSync(xst.display, False);
    return prev;
}

int gget_cursor_type() { return xst.cursor; }

// ---- accessors ----

int gset_win_depth(int val) {
    xst.depth = val;
    return 0;
}

Display* gget_display() { return xst.display; }
int gget_screen() { return xst.screen; }
Visual* gget_visual() { return xst.visual; }
int gget_win_depth() { return xst.depth; }
Window gget_root_window() { return xst.root_window; }
Window gget_base_window() { return xst.base_window; }
Window gget_draw_window() { return xst.draw_window; }

int gset_base_window(Pixmap win) {
    xst.base_window = win;
    return 0;
}

int gset_draw_window(Window win) {
    // 0 brings the drawing back to the base, so a caller that drew into another pixmap need not
    // remember the base itself.
    xst.draw_window = win != 0 ? win : xst.base_window;
    return 0;
}

GC gget_root_gc() { return xst.root_gc; }
int gget_red_mask() { return xst.red_mask; }
int gget_grn_mask() { return xst.grn_mask; }
int gget_blu_mask() { return xst.blu_mask; }
int gget_fore_colr() { return xst.fore_colr; }

int gsync() {
    // Waits until the server has handled the requests sent so far; on other devices it does
    // nothing.
    if (is_x() && xst.display != nullptr) XSync(xst.display, False);
    return 0;
}

int gbell(int len) {
    if (!is_x() || xst.display == nullptr) return 0;
    // 0 stands for the default of 50. The limits are the range that XBell accepts as a percentage
    // of the volume; a value outside it would raise an X error.
    if (len == 0) len = 50;
    if (len > 100) len = 100;
    if (len < -100) len = -100;
    XBell(xst.display, len);
    XSync(xst.display, False);
    return 0;
}
