// Animation frames of the own X window. Each frame is a server pixmap of
// the drawing area's size; a plot draws into a frame, shows it by copying
// it into the base picture, and the hold loop later shows the frames in
// turn with a delay each. Every frame but the last waits the loop delay,
// the last one the longer pause.
#include "graphics/gks_loop.h"
#include "graphics/gks_loop_internal.h"

#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/system.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_x11.h"
#include "graphics/gks_zoom.h"

namespace {

constexpr int BASE = -3;

Images images[G_MAX_FRAMES];
int num_images = 0;
int cur_image = -1;
int looping = 0;
int loop_direct = 1;  // 0 backwards, 1 forwards, 2 and 3 to and fro
float loop_delay = 0.5f;
float loop_pause = 1.0f;
int loop_start = -1;
int loop_end = -1;
int loop_title = 1;

void init_record(Images& im) {
    im.filename[0] = '\0';
    std::memset(im.data, 0, sizeof im.data);
    im.data_size = 0;
    im.pixmap = 0;
    im.colormap = 0;
    im.delay = 0.5f;
    im.flag = 1;
}

// A frame number with -1 (last) and -2 (current) resolved; -3 (the base
// picture) when `base_ok`; ZOR_MISS for anything else outside 0..127.
int resolve(int ind, bool base_ok) {
    if (ind == -1) ind = num_images - 1;
    else if (ind == -2) ind = cur_image;
    else if (ind == BASE) return base_ok ? BASE : ZOR_MISS;
    return ind >= 0 && ind < G_MAX_FRAMES ? ind : ZOR_MISS;
}

// The pixmap of a resolved frame number; 0 when there is none.
Drawable pixmap_of(int ind) {
    if (ind == BASE) return gget_base_window();
    return ind >= 0 && ind < G_MAX_FRAMES ? images[ind].pixmap : 0;
}

// The frame operations need a display and a drawing target.
bool ready() { return gget_display() != nullptr && gget_root_gc() != nullptr && gget_base_window() != 0; }

// Drawing that went to a pixmap about to be freed goes to the base picture.
void forget_target(Pixmap p) {
    if (p != 0 && gget_draw_window() == p) gset_draw_window(0);
}

void free_pixmap(Images& im) {
    if (im.pixmap == 0) return;
    forget_target(im.pixmap);
    if (im.pixmap != gget_base_window() && gget_display() != nullptr) XFreePixmap(gget_display(), im.pixmap);
    im.pixmap = 0;
}

void show_looping() {
    if (looping == 1) {
        gset_cursor(3);
        MESS_print(M_OUT4, "Looping initiated\n");
    } else {
        gset_cursor(4);
        MESS_print(M_OUT4, "Looping stopped\n");
    }
}

}  // namespace

void gks_loop_reset_module() {
    ginit_loop();
    looping = 0;
    loop_direct = 1;
    loop_delay = 0.5f;
    loop_pause = 1.0f;
    loop_start = loop_end = -1;
    loop_title = 1;
}
ZOR_RESET_REGISTER(407, gks_loop_reset_module)

int ginit_loop() {
    for (Images& im : images) init_record(im);
    num_images = 0;
    cur_image = -1;
    return 0;
}

int gcreate_frame(int ind) {
    // A file device keeps no frames: each frame starts a new page or
    // picture there.
    if (const GKS_dev* dev = gks_dev(); dev->pages) {
        if (dev->clear) dev->clear();
        return 0;
    }
    if (!ready() || ind < -4) return 0;
    if (ind < 0) ind = num_images;
    if (ind >= G_MAX_FRAMES) return 0;
    Display* dpy = gget_display();
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    if (width <= 0 || height <= 0) return 0;
    if (images[ind].pixmap == 0)
        images[ind].pixmap = XCreatePixmap(dpy, gget_root_window(), (unsigned)width, (unsigned)height,
                                           (unsigned)gget_win_depth());
    gclear_frame(ind);
    if (ind > 0) images[ind - 1].delay = loop_delay;
    if (num_images < G_MAX_FRAMES) images[num_images].delay = loop_pause;
    gsync();
    MESS_print(M_OUT4, "Created frame: %d-%ld\n", num_images,
               num_images < G_MAX_FRAMES ? (long)images[num_images].pixmap : 0L);
    if (ind == num_images) num_images++;
    return ind;
}

int gclear_frame(int ind) {
    Display* dpy = gget_display();
    GC gc = gget_root_gc();
    Drawable d = pixmap_of(resolve(ind, true));
    if (dpy == nullptr || gc == nullptr || d == 0) return 0;
    int x = 0, y = 0, width = 0, height = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&width, &height);
    XSetForeground(dpy, gc, (unsigned long)gget_back_color());
    XFillRectangle(dpy, d, gc, x, y, (unsigned)width, (unsigned)height);
    XSetForeground(dpy, gc, (unsigned long)gget_fore_colr());
    return 0;
}

int gselect_frame(int ind) {
    gset_redraw(0);
    gset_draw_window(pixmap_of(resolve(ind, true)));
    MESS_print(M_OUT4, "Selected frame: %d\n", ind);
    return 0;
}

int gswitch_frame(int ind1, int ind2) {
    int a = resolve(ind1, true), b = resolve(ind2, true);
    if (a == ZOR_MISS || b == ZOR_MISS || a == b) return 0;
    Pixmap p1 = pixmap_of(a), p2 = pixmap_of(b);
    auto put = [](int ind, Pixmap p) {
        if (ind == BASE)
            gset_base_window(p);
        else
            images[ind].pixmap = p;
    };
    put(a, p2);
    put(b, p1);
    Drawable target = gget_draw_window();
    if (target == p1)
        gset_draw_window(p2);
    else if (target == p2)
        gset_draw_window(p1);
    return 0;
}

int gcopy_frame(int dest, int src) {
    if (!ready()) return 0;
    Drawable to = pixmap_of(resolve(dest, true)), from = pixmap_of(resolve(src, true));
    if (to == 0 || from == 0) return 0;
    int x = 0, y = 0, width = 0, height = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&width, &height);
    XCopyArea(gget_display(), from, to, gget_root_gc(), x, y, (unsigned)width, (unsigned)height, x, y);
    MESS_print(M_DEBUG_C, "Copy frame: %d->%d\n", src, dest);
    return 0;
}

int gdisplay_frame(int ind) {
    if (!ready() || ind < -4 || ind >= G_MAX_FRAMES) return 0;
    if (cur_image < 0) cur_image = 0;
    if (ind < 0) ind = cur_image;
    if (gget_zoom() < 2)
        gcopy_frame(BASE, ind);
    else
        gzoom(ind, -1, -1, -1, 1);
    gupdate_window();
    if (loop_title && num_images > 0) {
        char extra[16];
        std::snprintf(extra, sizeof extra, "[%d]", ind);
        gset_win_title_extra(extra);
    }
    MESS_print(M_DEBUG_C, "Display frame: %d\n", ind);
    cur_image = ind;
    return 0;
}

int gdelete_frame(int ind) {
    if (!ready()) return 0;
    ind = resolve(ind, false);
    if (ind == ZOR_MISS) return 0;
    if (ind >= num_images) {
        free_pixmap(images[ind]);
        return 1;
    }
    free_pixmap(images[ind]);
    for (int i = ind; i < num_images - 1; i++) images[i] = images[i + 1];
    images[num_images - 1].pixmap = 0;
    if (ind == num_images - 1 && num_images >= 2) {
        images[ind - 1].delay = loop_pause;
        images[ind].delay = loop_delay;
    }
    num_images--;
    if (num_images == 0) {
        gclear_frame(BASE);
        gupdate_window();
    }
    if (cur_image == num_images) cur_image--;
    if (num_images > 0 && ind == cur_image) gdisplay_frame(ind);
    return 1;
}

int gdelete_all_frames() {
    // Every record: a frame made past the count has a pixmap too.
    for (Images& im : images) free_pixmap(im);
    return 0;
}

int gget_num_images() { return num_images; }
int gget_cur_frame() { return cur_image; }

int gset_looping(int ind) {
    looping = ind;
    show_looping();
    return 0;
}

int gget_looping() { return looping; }

int gtoggle_loop(int val) {
    if (val == 1 || val == 0)
        looping = val;
    else
        looping = looping == 1 ? 0 : 1;
    show_looping();
    gsync();
    return 0;
}

int gset_loop_direct(int ind) {
    loop_direct = ind;
    return 0;
}

int gget_loop_direct() { return loop_direct; }

int gset_loop_delay(int ind, float delay) {
    if (ind == -4) {
        for (int i = 0; i < num_images - 1; i++) images[i].delay = delay;
        return 0;
    }
    ind = resolve(ind, false);
    if (ind != ZOR_MISS) images[ind].delay = delay;
    return 0;
}

int ginc_loop_delay(float inc) {
    loop_delay += inc;
    if (loop_delay < 0) loop_delay = 0;
    for (int i = 0; i < num_images - 1; i++) images[i].delay = loop_delay;
    if (inc > 0)
        MESS_print(M_OUT4, "Loop delay incremented to: %2.2f\n", loop_delay);
    else
        MESS_print(M_OUT4, "Loop delay decremented to: %2.2f\n", loop_delay);
    return 0;
}

float gget_loop_delay() { return loop_delay; }

float gget_frame_delay(int ind) {
    ind = resolve(ind, false);
    return ind != ZOR_MISS ? images[ind].delay : 0;
}

int ginc_frame(int step) {
    if (num_images <= 0) return -1;
    int next;
    if (cur_image < 0)
        next = 0;
    else if (step != 0)
        next = cur_image + step;
    else
        next = loop_direct % 2 == 1 ? cur_image + 1 : cur_image - 1;
    MESS_print(M_DEBUG_C, "INC: %d-%d %d-%d\n", step, loop_direct, cur_image, next);
    int first = loop_start < 0 ? 0 : loop_start;
    int last = loop_end < 0 ? num_images - 1 : loop_end;
    // A loop of one frame has nowhere else to go.
    if (last <= first) return first;
    bool to_and_fro = loop_direct == 2 || loop_direct == 3;
    if (next > last) {
        if (to_and_fro) {
            loop_direct = 2;
            next = last - 1;
        } else {
            next = first;
        }
    }
    if (next >= first) return next;
    if (to_and_fro) {
        loop_direct = 3;
        return first + 1;
    }
    return last;
}

int gloop_sleep() {
    for (;;) {
        if (cur_image < 0 || cur_image >= num_images) return -1;
        float remain = images[cur_image].delay - ZOR_elapse_time();
        if (remain <= 0) return 0;
        if (remain > 0.2f) {
            // Keys and buttons are answered at least every 0.2 s; one that
            // ends the wait also ends the delay.
            gcheck_event();
            if (!gget_input_mode()) return 0;
            remain = 0.2f;
        }
        ZOR_sleep(remain);
    }
}

Pixmap gget_frame_id(int ind) {
    ind = resolve(ind, false);
    return ind != ZOR_MISS ? images[ind].pixmap : 0;
}

int gset_frame_id(int ind, Pixmap id) {
    ind = resolve(ind, false);
    if (ind != ZOR_MISS) images[ind].pixmap = id;
    return 0;
}

int gset_image_data(int ind, char* data, int size) {
    ind = resolve(ind, false);
    if (ind == ZOR_MISS) return 0;
    if (data == nullptr || size < 0) size = 0;
    if (size > G_FRAME_DATA) size = G_FRAME_DATA;
    if (size > 0) std::memcpy(images[ind].data, data, (size_t)size);
    images[ind].data_size = size;
    return 0;
}

int gget_image_data(int ind, char* data) {
    ind = resolve(ind, false);
    if (ind == ZOR_MISS || data == nullptr) return 0;
    std::memcpy(data, images[ind].data, (size_t)images[ind].data_size);
    return 0;
}

int gprint_frame_ids() {
    std::printf("ROOT: %d\n", (int)gget_root_window());
    std::printf(" WIN: %d\n", (int)gget_base_window());
    for (int i = 0; i < num_images; i++) std::printf("%4d: %d\n", i, (int)images[i].pixmap);
    return 0;
}

int gset_loop_title(int val) {
    loop_title = val;
    return 1;
}
