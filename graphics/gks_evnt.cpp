// X events of the own window. Exposures refresh the window from the
// picture once per run, a size change follows the window and tells the
// input callback, client messages of another process that draws into the
// window make new frames or end the wait, the kernel's own keys and
// buttons step through frames, loop, zoom and unzoom, a rubber band
// follows the pointer while a button is dragged, and every key, button
// and resize reaches the input callback as an event text.
#include "graphics/gks_evnt.h"
#include "graphics/gks_evnt_internal.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/files.h"
#include "foundation/resrc.h"
#include "graphics/gif.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/gks_zoom.h"
#include "graphics/xdump.h"

namespace {

constexpr int TEXT_LEN = 80;
// Room the modifier suffixes need at most ("-Alt-Shft-Cntrl").
constexpr int SUFFIX_LEN = 15;
constexpr int REQ_NEW_FRAME = 2;
constexpr int REQ_QUIT = 9;

// The event loop's state: the mouse callback, the input mode and the
// rubber band.
struct EventState {
    void (*mouse_CB)(int, char*, float, float) = nullptr;
    int input_mode = 0;  // 0 not waiting, 1 waiting, 2 a key arrived, 3 ended
    int user_event = 0;
    int mapped = 0;
    int Expose_cnt = 0;

    int rubber_band = G_RUBBER_OFF;
    int rubber_band_con = 0;
    int rubber_band_num = 0;
    XPoint rubber_band_lim[2] = {{ZOR_MISS, 0}, {0, 0}};
    XPoint pts[G_RUBBER_POINTS] = {};
    int pt_ind = 0;
};
EventState es;

bool active() { return gks_dev()->interactive && gget_cache() && gget_display() != nullptr; }

bool waiting() { return es.input_mode == 1 || es.input_mode == 2; }

// Appends the suffixes of the held modifiers to an event text.
void add_modifiers(char* text, unsigned int state) {
    if (state & Mod1Mask) std::strncat(text, "-Alt", TEXT_LEN - 1 - std::strlen(text));
    if (state & ShiftMask) std::strncat(text, "-Shft", TEXT_LEN - 1 - std::strlen(text));
    if (state & ControlMask) std::strncat(text, "-Cntrl", TEXT_LEN - 1 - std::strlen(text));
}

// Calls the input callback with the arrow cursor shown meanwhile.
void callback(int type, char* text, float x, float y) {
    if (es.mouse_CB == nullptr) return;
    int prev = gset_cursor(1);
    es.mouse_CB(type, text, x, y);
    gset_cursor(prev);
}

// Calls the input callback with a window pixel, given in world coordinates
// of the unzoomed picture.
void callback_at(int type, char* text, int x, int y) {
    callback(type, text, xp_W(xZ_p((float)x)), yp_W(yZ_p((float)y)));
}

short to_pixel(float v) { return (short)(int)(v + 0.5f); }

// ---- rubber band ----

void clamp(int* x, int* y) {
    if (es.rubber_band_lim[0].x == ZOR_MISS) return;
    if (*x < es.rubber_band_lim[0].x) *x = es.rubber_band_lim[0].x;
    if (*x > es.rubber_band_lim[1].x) *x = es.rubber_band_lim[1].x;
    if (*y < es.rubber_band_lim[0].y) *y = es.rubber_band_lim[0].y;
    if (*y > es.rubber_band_lim[1].y) *y = es.rubber_band_lim[1].y;
}

void figure() {
    Window win = gget_root_window();
    switch (es.rubber_band) {
        case G_RUBBER_LINE:
            gxline(win, &es.pts[0], &es.pts[1]);
            break;
        case G_RUBBER_RECT:
            gxrect(win, &es.pts[0], &es.pts[1]);
            break;
        case G_RUBBER_ANCHORS:
            gxline(win, &es.pts[0], &es.pts[1]);
            if (es.rubber_band_num > 2) gxline(win, &es.pts[0], &es.pts[2]);
            break;
        default:
            break;
    }
}

// Removes the figure drawn last (drawing it again in exclusive-or).
void erase() {
    if (gget_line_gc_func() == GXcopy) gset_line_gc_func(GXxor);
    if (es.pts[1].x != ZOR_MISS) figure();
}

// The moving point follows the pointer at window pixel (x, y).
void follow(int x, int y) {
    clamp(&x, &y);
    if (es.rubber_band == G_RUBBER_ANCHORS) {
        if (es.rubber_band_con != 1) es.pts[0].x = (short)x;
        if (es.rubber_band_con != 2) es.pts[0].y = (short)y;
    } else {
        es.pts[1].x = (short)x;
        es.pts[1].y = (short)y;
    }
}

void move_band(int x, int y) {
    erase();
    follow(x, y);
    figure();
    XFlush(gget_display());
}

// The final figure stays drawn in copy mode; the band is disarmed.
void finish_band(int x, int y) {
    erase();
    gset_line_gc_func(GXcopy);
    follow(x, y);
    figure();
    es.rubber_band = G_RUBBER_OFF;
    es.rubber_band_lim[0].x = ZOR_MISS;
}

// ---- window keys and buttons ----

// Alt-[ and button 1: slower while looping, else the previous frame.
void slower_or_back() {
    if (gget_looping()) {
        ginc_loop_delay(gget_loop_delay() < 0.09f ? 0.05f : 0.1f);
        return;
    }
    int next = ginc_frame(-1);
    if (next >= 0) gdisplay_frame(next);
}

// Alt-] and button 3: faster while looping, else the next frame.
void faster_or_on() {
    if (gget_looping()) {
        ginc_loop_delay(gget_loop_delay() <= 0.11f ? -0.05f : -0.1f);
        return;
    }
    int next = ginc_frame(1);
    if (next >= 0) gdisplay_frame(next);
}

// File name of a window-key image in the "image_path" directory: blanks
// and slashes of the title become "_", so the file stays in that
// directory. frame -1: no frame number.
void image_key_name(const char* ext, int frame, char* path) {
    const char* title = gget_win_title() != nullptr ? gget_win_title() : "";
    char name[40];
    if (frame < 0)
        std::snprintf(name, sizeof name, "%.5s.%s", title, ext);
    else
        std::snprintf(name, sizeof name, "%.5s-%2.2d.%s", title, frame, ext);
    for (char* c = name; *c != '\0'; ++c)
        if (*c == ' ' || *c == '/') *c = '_';
    const char* dir = RES_get("image_path");
    FILE_add_path(dir != nullptr ? dir : "", name, path);
}

// Alt-g and Alt-x: an image file of the picture, or one of every frame
// while looping.
void image_key_files(bool gif) {
    const int old_cursor = gget_cursor_type();
    gset_cursor(8);
    auto write = [gif](const char* path) { return gif ? GIF_dump(path) : XWD_dump(path); };
    const char* kind = gif ? "GIF" : "XWD";
    const char* ext = gif ? "gif" : "xwd";
    char path[160];
    const int n = gget_num_images();
    if (n >= 2 && gget_looping()) {
        MESS_print(M_MESS, "Creating %s files:\n", kind);
        for (int i = 0; i < n; ++i) {
            gselect_frame(i);
            image_key_name(ext, i, path);
            if (write(path))
                MESS_print(M_MESS, "%s\n", path);
            else
                MESS_print(M_WARN, "gprocess_x11_event: Unable to write %s file: %s\n", kind, path);
        }
    } else {
        int frame = -1;
        if (n >= 2) {
            frame = gget_cur_frame();
            gselect_frame(frame);
        }
        image_key_name(ext, frame, path);
        if (write(path))
            MESS_print(M_MESS, "Created %s file: %s\n", kind, path);
        else
            MESS_print(M_WARN, "gprocess_x11_event: Unable to write %s file: %s\n", kind, path);
    }
    gset_cursor(old_cursor);
}

void key_press(XKeyEvent* key) {
    es.user_event = 1;
    if (!waiting()) return;
    es.input_mode = 2;
    char text[TEXT_LEN];
    std::memset(text, 0, sizeof text);
    KeySym sym = 0;
    // The key's characters leave room for every suffix and the terminator.
    XLookupString(key, text, TEXT_LEN - SUFFIX_LEN - 1, &sym, nullptr);
    text[TEXT_LEN - SUFFIX_LEN - 1] = '\0';
    bool quiet = false;
    if (sym == XK_Return || sym == XK_KP_Enter) {
        es.input_mode = 3;
        std::snprintf(text, sizeof text, "Ret");
    } else if (key->state & Mod1Mask) {
        switch (sym) {
            case XK_q:
                es.input_mode = 3;
                break;
            case XK_d:
                gdelete_frame(-2);
                break;
            case XK_z:
                gzoom(-2, key->x, key->y, -2, 0);
                break;
            case XK_u:
                // The plot's own unzoom answers only once the pixels are.
                quiet = gget_zoom() > 1;
                gunzoom();
                break;
            case XK_l:
                gtoggle_loop(-1);
                break;
            case XK_g:
                image_key_files(true);
                break;
            case XK_x:
                image_key_files(false);
                break;
            case XK_m: {
                // The display list as a text metafile.
                const int old_cursor = gget_cursor_type();
                gset_cursor(8);
                gobj_print_meta();
                gset_cursor(old_cursor);
                break;
            }
            case XK_bracketright:
                faster_or_on();
                break;
            case XK_bracketleft:
                slower_or_back();
                break;
            default:
                break;
        }
    }
    Window root, child;
    int root_x, root_y, x = key->x, y = key->y;
    unsigned int mask;
    XQueryPointer(gget_display(), gget_root_window(), &root, &child, &root_x, &root_y, &x, &y, &mask);
    add_modifiers(text, key->state);
    if (!quiet) callback_at(2, text, x, y);
}

void button_press(XButtonEvent* b) {
    // The wheel (buttons 4 and 5) and further buttons have no text.
    if (b->button < Button1 || b->button > Button3) return;
    if (!(b->state & Mod1Mask)) {
        // Shift and button 1 begin a drag that zooms the frame on show: it
        // steps to no other frame.
        if (b->button == Button1 && !(b->state & ShiftMask)) slower_or_back();
        if (b->button == Button2) gtoggle_loop(-1);
        if (b->button == Button3) faster_or_on();
    }
    es.pts[0].x = (short)b->x;
    es.pts[0].y = (short)b->y;
    es.pts[1].x = es.pts[1].y = ZOR_MISS;
    es.pt_ind = 1;
    char text[TEXT_LEN];
    std::snprintf(text, sizeof text, "B%u-P", b->button);
    add_modifiers(text, b->state);
    callback_at(3, text, b->x, b->y);
}

void button_release(XButtonEvent* b) {
    if (b->button < Button1 || b->button > Button3) return;
    es.user_event = 1;
    es.pt_ind = 1;
    char text[TEXT_LEN];
    std::snprintf(text, sizeof text, "B%u-R", b->button);
    add_modifiers(text, b->state);
    int x = b->x, y = b->y;
    if (es.rubber_band != G_RUBBER_OFF) {
        bool anchors = es.rubber_band == G_RUBBER_ANCHORS;
        finish_band(x, y);
        if (anchors) {
            x = es.pts[0].x;
            y = es.pts[0].y;
        }
    }
    callback_at(3, text, x, y);
}

void motion(XMotionEvent* m) {
    XEvent newer;
    while (XCheckTypedWindowEvent(gget_display(), m->window, MotionNotify, &newer)) *m = newer.xmotion;
    if (es.rubber_band != G_RUBBER_OFF && es.pt_ind) move_band(m->x, m->y);
}

// A request of the process that draws into this window.
void client_message(XClientMessageEvent* msg) {
    if (msg->format == 8 && msg->data.b[0] == REQ_QUIT) es.input_mode = 3;
    if (msg->format == 8 && msg->data.b[0] == REQ_NEW_FRAME) {
        gset_win_title_extra("+");
        int n = gget_num_images();
        if (n >= G_MAX_FRAMES) {
            MESS_print(M_WARN, "gprocess_x11_event: no room for a new frame, %d frames stored\n", n);
        } else if (n > 0) {
            // The pixmap being drawn into becomes the newest frame, cleared;
            // the frame before keeps a copy of the last picture.
            gcreate_frame(-1);
            gcopy_frame(n, n - 1);
            gswitch_frame(n, n - 1);
            gclear_frame(n);
            gsync();
        } else {
            // The picture drawn so far becomes frame 0.
            gcreate_frame(0);
            gset_looping(1);
            gswitch_frame(0, -3);
        }
    }
    // The plain title tells the sender that the request has been served.
    gset_win_title_extra("");
}

int handle_pending() {
    int users = 0;
    Display* dpy = gget_display();
    while (active() && XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        gprocess_x11_event(&ev);
        users += es.user_event;
    }
    return users;
}

void disarm() {
    es.rubber_band = G_RUBBER_OFF;
    es.rubber_band_con = 0;
    es.rubber_band_num = 0;
    es.rubber_band_lim[0].x = ZOR_MISS;
}

}  // namespace

void gks_evnt_reset_module() {
    es.mouse_CB = nullptr;
    es.input_mode = 0;
    es.user_event = 0;
    es.mapped = 0;
    es.Expose_cnt = 0;
    disarm();
    for (XPoint& p : es.pts) p = XPoint{0, 0};
    es.pt_ind = 0;
}
ZOR_RESET_REGISTER(406, gks_evnt_reset_module)

int gset_mouse_callback(void (*func)(int, char*, float, float)) {
    es.mouse_CB = func;
    return 1;
}

int ginit_event(int type) {
    disarm();
    if (type == 0) es.input_mode = 0;
    return 1;
}

int gset_input_mode(int val) {
    es.input_mode = val == 1 ? 1 : 0;
    return 0;
}

int gget_input_mode() { return es.input_mode == 3 ? 0 : 1; }

int gis_mapped() { return es.mapped; }

int gset_rubber_band(int val) {
    es.rubber_band = val;
    return 1;
}

int gset_rubber_band_points(Gpt* array_pt, int num_pt, int constraint) {
    if (array_pt == nullptr || num_pt < 0) num_pt = 0;
    if (num_pt > G_RUBBER_POINTS) num_pt = G_RUBBER_POINTS;
    for (int i = 0; i < num_pt; i++) {
        es.pts[i].x = to_pixel(xW_p(array_pt[i].x));
        es.pts[i].y = to_pixel(yW_p(array_pt[i].y));
    }
    es.rubber_band_con = constraint;
    es.rubber_band_num = num_pt;
    return 1;
}

int gset_rubber_band_limits(Gpt* array_pt) {
    if (array_pt == nullptr) {
        es.rubber_band_lim[0].x = ZOR_MISS;
        return 1;
    }
    for (int i = 0; i < 2; i++) {
        es.rubber_band_lim[i].x = to_pixel(xW_p(array_pt[i].x));
        es.rubber_band_lim[i].y = to_pixel(yW_p(array_pt[i].y));
    }
    return 1;
}

int gcheck_event() {
    if (!active()) return 0;
    return handle_pending();
}

int gwait_event() {
    if (!active()) return 0;
    XEvent ev;
    XNextEvent(gget_display(), &ev);
    gprocess_x11_event(&ev);
    return es.user_event + handle_pending();
}

int gprocess_x11_event(XEvent* event) {
    if (event == nullptr || !active()) return 0;
    es.user_event = 0;
    if (event->type != Expose && event->type != ConfigureNotify) es.Expose_cnt = 0;
    switch (event->type) {
        case Expose:
            if (es.Expose_cnt == 0) {
                es.Expose_cnt = 1;
                gupdate_window();
            }
            break;
        // Only the shown window's own: the unmap of an earlier window of
        // the same connection, still queued behind the new window's map
        // (which the open puts back in front), would leave the new one
        // taken for unmapped and its animation never shown.
        case UnmapNotify:
            if (event->xunmap.window == gget_root_window()) es.mapped = 0;
            break;
        case MapNotify:
            if (event->xmap.window == gget_root_window()) es.mapped = 1;
            break;
        case ConfigureNotify:
            if (event->xconfigure.window == gget_root_window() && gresize_window(-1, -1)) {
                ginit_plot(1);
                int width = 0, height = 0;
                gget_win_size(&width, &height);
                char text[] = "size";
                callback(2, text, (float)width, (float)height);
            }
            break;
        case ClientMessage:
            client_message(&event->xclient);
            break;
        case KeyPress:
            key_press(&event->xkey);
            break;
        case ButtonPress:
            button_press(&event->xbutton);
            break;
        case ButtonRelease:
            button_release(&event->xbutton);
            break;
        case MotionNotify:
            motion(&event->xmotion);
            break;
        default:
            break;
    }
    return 0;
}
