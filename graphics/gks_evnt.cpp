// X events of the own window. Exposures refresh the window from the
// picture once per run, a size change follows the window and tells the
// input callback, a client message of another process is answered through
// the title extra, and Return or Alt-q end the wait of the hold loop; every
// key that arrives while waiting reaches the input callback as its text.
#include "graphics/gks_evnt.h"
#include "graphics/gks_evnt_internal.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

#include "foundation/reset_internal.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/gks_zoom.h"

namespace {

constexpr int TEXT_LEN = 80;

void (*mouse_CB)(int, char*, float, float) = nullptr;
int input_mode = 0;  // 0 not waiting, 1 waiting, 2 a key arrived, 3 ended
int user_event = 0;
int mapped = 0;
int Expose_cnt = 0;

bool active() { return gtype_is_WIN() && gget_cache() && gget_display() != nullptr; }

// Appends the suffixes of the held modifiers to an event text.
void add_modifiers(char* text, unsigned int state) {
    if (state & Mod1Mask) std::strncat(text, "-Alt", TEXT_LEN - 1 - std::strlen(text));
    if (state & ShiftMask) std::strncat(text, "-Shft", TEXT_LEN - 1 - std::strlen(text));
    if (state & ControlMask) std::strncat(text, "-Cntrl", TEXT_LEN - 1 - std::strlen(text));
}

// Calls the input callback with the arrow cursor shown meanwhile.
void callback(int type, char* text, float x, float y) {
    if (mouse_CB == nullptr) return;
    int prev = gset_cursor(1);
    mouse_CB(type, text, x, y);
    gset_cursor(prev);
}

void key_press(XKeyEvent* key) {
    user_event = 1;
    if (input_mode != 1 && input_mode != 2) return;
    if (input_mode == 1) input_mode = 2;
    char text[TEXT_LEN + 1];
    std::memset(text, 0, sizeof text);
    KeySym sym = 0;
    XLookupString(key, text, TEXT_LEN, &sym, nullptr);
    if (sym == XK_Return || sym == XK_KP_Enter) {
        input_mode = 3;
        std::snprintf(text, sizeof text, "Ret");
    } else if ((key->state & Mod1Mask) && sym == XK_q) {
        input_mode = 3;
    }
    Window root, child;
    int root_x, root_y, x = key->x, y = key->y;
    unsigned int mask;
    XQueryPointer(gget_display(), gget_root_window(), &root, &child, &root_x, &root_y, &x, &y, &mask);
    add_modifiers(text, key->state);
    callback(2, text, xp_W(xZ_p((float)x)), yp_W(yZ_p((float)y)));
}

void client_message(XClientMessageEvent* msg) {
    if (msg->format == 8) {
        if (msg->data.b[0] == 9) input_mode = 3;
        if (msg->data.b[0] == 2) gset_win_title_extra("+");
    }
    gset_win_title_extra("");
}

int handle_pending() {
    int users = 0;
    Display* dpy = gget_display();
    while (active() && XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        gprocess_x11_event(&ev);
        users += user_event;
    }
    return users;
}

}  // namespace

void gks_evnt_reset_module() {
    mouse_CB = nullptr;
    input_mode = 0;
    user_event = 0;
    mapped = 0;
    Expose_cnt = 0;
}
ZOR_RESET_REGISTER(406, gks_evnt_reset_module)

int gset_mouse_callback(void (*func)(int, char*, float, float)) {
    mouse_CB = func;
    return 1;
}

int ginit_event(int type) {
    if (type == 0) input_mode = 0;
    return 1;
}

int gset_input_mode(int val) {
    input_mode = val == 1 ? 1 : 0;
    return 0;
}

int gget_input_mode() { return input_mode == 3 ? 0 : 1; }

int gis_mapped() { return mapped; }

int gcheck_event() {
    if (!active()) return 0;
    return handle_pending();
}

int gwait_event() {
    if (!active()) return 0;
    XEvent ev;
    XNextEvent(gget_display(), &ev);
    gprocess_x11_event(&ev);
    return user_event + handle_pending();
}

int gprocess_x11_event(XEvent* event) {
    if (event == nullptr || !active()) return 0;
    user_event = 0;
    if (event->type != Expose && event->type != ConfigureNotify) Expose_cnt = 0;
    switch (event->type) {
        case Expose:
            if (Expose_cnt == 0) {
                Expose_cnt = 1;
                gupdate_window();
            }
            break;
        case UnmapNotify:
            mapped = 0;
            break;
        case MapNotify:
            mapped = 1;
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
        default:
            break;
    }
    return 0;
}
