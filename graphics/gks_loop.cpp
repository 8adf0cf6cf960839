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

// Keeps a numbered set of pixmaps and plays them through the base picture. gcreate_frame adds or
// clears a frame, gselect_frame sends drawing to it, and gdisplay_frame copies it to the base
// picture and makes it current. For playing, ginc_frame works out the next number, gdisplay_frame
// shows it and gloop_sleep waits out its delay. They share one state, in which frames 0 to
// num_images - 1 count as the loop. Negative numbers are shorthands, but gcreate_frame and
// gdisplay_frame read them in their own way.
constexpr int BASE = -3;

// The frames of the loop and how they are shown.
struct LoopState {
    Images images[G_MAX_FRAMES] = {};
    int num_images = 0;
    // -1 until a frame is shown; gdisplay_frame then starts from 0.
    int cur_image = -1;
    int looping = 0;
    int loop_direct = 1;  // 0 backwards, 1 forwards, 2 and 3 to and fro
    float loop_delay = 0.5f;
    float loop_pause = 1.0f;
    // A negative start or end sets no limit: ginc_frame then uses frame 0 or the last frame.
    int loop_start = -1;
    int loop_end = -1;
    int loop_title = 1;
};
// Initialised at compile time, so it is ready before any start-up code of other modules runs.
constinit LoopState ls;

// Overwrites the handle without freeing it, so a pixmap still in the record has to be freed
// beforehand.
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
    // With no frames this gives -1 again, which fails the range test below and ends as ZOR_MISS.
    // The same happens to -2 while no frame is current.
    if (ind == -1) ind = ls.num_images - 1;
    else if (ind == -2) ind = ls.cur_image;
    else if (ind == BASE) return base_ok ? BASE : ZOR_MISS;
    // The limit is the size of the table, not num_images, so records past the count can be reached
    // too.
    return ind >= 0 && ind < G_MAX_FRAMES ? ind : ZOR_MISS;
}

// The pixmap of a resolved frame number; 0 when there is none.
Drawable pixmap_of(int ind) {
    if (ind == BASE) return gget_base_window();
    return ind >= 0 && ind < G_MAX_FRAMES ? ls.images[ind].pixmap : 0;
}

// The frame operations need a display and a drawing target.
bool ready() { return gget_display() != nullptr && gget_root_gc() != nullptr && gget_base_window() != 0; }

// Drawing that went to a pixmap about to be freed goes to the base picture.
void forget_target(Pixmap p) {
    if (p != 0 && gget_draw_window() == p) gset_draw_window(0);
}

void free_pixmap(Images& im) {
    if (im.pixmap == 0) return;
    // The drawing target is moved away before the pixmap is freed, or later drawing would go to a
    // dead handle.
    forget_target(im.pixmap);
    // A record can hold the handle of the base picture, through gset_frame_id for example. The
    // record then lets go of it, but the picture itself stays.
    if (im.pixmap != gget_base_window() && gget_display() != nullptr) XFreePixmap(gget_display(), im.pixmap);
    im.pixmap = 0;
}

void show_looping() {
    if (ls.looping == 1) {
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
    ls.looping = 0;
    ls.loop_direct = 1;
    ls.loop_delay = 0.5f;
    ls.loop_pause = 1.0f;
    ls.loop_start = ls.loop_end = -1;
    ls.loop_title = 1;
}
ZOR_RESET_REGISTER(407, gks_loop_reset_module)

int ginit_loop() {
    for (Images& im : ls.images) init_record(im);
    ls.num_images = 0;
    ls.cur_image = -1;
    return 0;
}

int gcreate_frame(int ind) {
    // A file device keeps no frames: each frame starts a new page or
    // picture there.
    if (const GKS_dev* dev = gks_dev(); dev->pages) {
        // No frame is counted here, so num_images stays as it was on such devices.
        if (dev->clear) dev->clear();
        return 0;
    }
    if (!ready() || ind < -4) return 0;
    // Every shorthand from -1 to -4 means a new frame at the end: with three frames, -1 creates
    // frame 3, whereas resolve would read it as frame 2.
    if (ind < 0) ind = ls.num_images;
    if (ind >= G_MAX_FRAMES) return 0;
    Display* dpy = gget_display();
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    if (width <= 0 || height <= 0) return 0;
    // A frame that already has a pixmap keeps it and is only cleared.
    if (ls.images[ind].pixmap == 0)
        ls.images[ind].pixmap = XCreatePixmap(dpy, gget_root_window(), (unsigned)width, (unsigned)height,
                                           (unsigned)gget_win_depth());
    gclear_frame(ind);
    // The frame before stops being the last, so its pause gives way to the normal delay, and the
    // new last one gets the pause. With the defaults, adding frame 2 sets frame 1 to 0.5 and frame
    // 2 to 1.0.
    if (ind > 0) ls.images[ind - 1].delay = ls.loop_delay;
    if (ls.num_images < G_MAX_FRAMES) ls.images[ls.num_images].delay = ls.loop_pause;
    gsync();
    MESS_print(M_OUT4, "Created frame: %d-%ld\n", ls.num_images,
               ls.num_images < G_MAX_FRAMES ? (long)ls.images[ls.num_images].pixmap : 0L);
    // Creating an existing frame again leaves the count alone; only one made right at the end
    // extends the loop.
    if (ind == ls.num_images) ls.num_images++;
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
    // The context is shared with other drawing, so the foreground colour is put back; otherwise
    // that drawing would come out in the background colour.
    XSetForeground(dpy, gc, (unsigned long)gget_fore_colr());
    return 0;
}

// A number without a pixmap hands 0 to gset_draw_window, which sends drawing to the base picture.
int gselect_frame(int ind) {
    gset_redraw(0);
    gset_draw_window(pixmap_of(resolve(ind, true)));
    MESS_print(M_OUT4, "Selected frame: %d\n", ind);
    return 0;
}

// Swaps the handles only: no pixels are copied, and delay and data stay with their numbers. Either
// side may be the base picture.
int gswitch_frame(int ind1, int ind2) {
    int a = resolve(ind1, true), b = resolve(ind2, true);
    if (a == ZOR_MISS || b == ZOR_MISS || a == b) return 0;
    Pixmap p1 = pixmap_of(a), p2 = pixmap_of(b);
    auto put = [](int ind, Pixmap p) {
        if (ind == BASE)
            gset_base_window(p);
        else
            ls.images[ind].pixmap = p;
    };
    put(a, p2);
    put(b, p1);
    // Drawing stays with the number, not with the pixmap: if it went to the first frame, it goes
    // on into the pixmap that frame holds now.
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
    if (ls.cur_image < 0) ls.cur_image = 0;
    // Any negative number means the current frame here, even -1 and -3.
    if (ind < 0) ind = ls.cur_image;
    if (gget_zoom() < 2)
        gcopy_frame(BASE, ind);
    else
        gzoom(ind, -1, -1, -1, 1);
    // Comes after the copy, since the window is refreshed from the base picture.
    gupdate_window();
    if (ls.loop_title && ls.num_images > 0) {
        char extra[16];
        std::snprintf(extra, sizeof extra, "[%d]", ind);
        gset_win_title_extra(extra);
    }
    MESS_print(M_DEBUG_C, "Display frame: %d\n", ind);
    ls.cur_image = ind;
    return 0;
}

int gdelete_frame(int ind) {
    if (!ready()) return 0;
    ind = resolve(ind, false);
    if (ind == ZOR_MISS) return 0;
    // A frame past the count is not part of the loop, so its pixmap is freed and nothing has to
    // move up.
    if (ind >= ls.num_images) {
        free_pixmap(ls.images[ind]);
        return 1;
    }
    free_pixmap(ls.images[ind]);
    // Whole records move down, so pixmap, delay and data stay together.
    for (int i = ind; i < ls.num_images - 1; i++) ls.images[i] = ls.images[i + 1];
    // After the shift the old last record holds the same handle as the one before it. It is
    // cleared without freeing, or the pixmap in use would be freed a second time later.
    ls.images[ls.num_images - 1].pixmap = 0;
    // Deleting the last of three frames makes frame 1 the last, so it takes over the pause. After
    // any other deletion the last frame has brought its pause along in the shift.
    if (ind == ls.num_images - 1 && ls.num_images >= 2) {
        ls.images[ind - 1].delay = ls.loop_pause;
        ls.images[ind].delay = ls.loop_delay;
    }
    ls.num_images--;
    if (ls.num_images == 0) {
        gclear_frame(BASE);
        gupdate_window();
    }
    // The current number now lies one past the end. With three frames, frame 2 current and frame 0
    // deleted, it becomes 1, which is the same picture; with no frames left it becomes -1.
    if (ls.cur_image == ls.num_images) ls.cur_image--;
    if (ls.num_images > 0 && ind == ls.cur_image) gdisplay_frame(ind);
    return 1;
}

// The count and the current number are left as they are; ginit_loop clears them and has to come
// after this, as it wipes the handles.
int gdelete_all_frames() {
    // Every record: a frame made past the count has a pixmap too.
    for (Images& im : ls.images) free_pixmap(im);
    return 0;
}

int gget_num_images() { return ls.num_images; }
int gget_cur_frame() { return ls.cur_image; }

int gset_looping(int ind) {
    ls.looping = ind;
    show_looping();
    return 0;
}

int gget_looping() { return ls.looping; }

int gtoggle_loop(int val) {
    // Any value other than 0 and 1 flips the state, and a stored value other than 1 counts as
    // stopped.
    if (val == 1 || val == 0)
        ls.looping = val;
    else
        ls.looping = ls.looping == 1 ? 0 : 1;
    show_looping();
    gsync();
    return 0;
}

int gset_loop_direct(int ind) {
    ls.loop_direct = ind;
    return 0;
}

int gget_loop_direct() { return ls.loop_direct; }

int gset_loop_delay(int ind, float delay) {
    if (ind == -4) {
        // The last frame is left out because it holds the pause. The common delay does not change,
        // so frames created later still start from that.
        for (int i = 0; i < ls.num_images - 1; i++) ls.images[i].delay = delay;
        return 0;
    }
    ind = resolve(ind, false);
    if (ind != ZOR_MISS) ls.images[ind].delay = delay;
    return 0;
}

int ginc_loop_delay(float inc) {
    ls.loop_delay += inc;
    // A delay of 0.5 changed by -0.7 ends at 0, not at -0.2.
    if (ls.loop_delay < 0) ls.loop_delay = 0;
    // Delays given to single frames by gset_loop_delay are overwritten too, except that of the
    // last frame.
    for (int i = 0; i < ls.num_images - 1; i++) ls.images[i].delay = ls.loop_delay;
    if (inc > 0)
        MESS_print(M_OUT4, "Loop delay incremented to: %2.2f\n", ls.loop_delay);
    else
        MESS_print(M_OUT4, "Loop delay decremented to: %2.2f\n", ls.loop_delay);
    return 0;
}

float gget_loop_delay() { return ls.loop_delay; }

float gget_frame_delay(int ind) {
    ind = resolve(ind, false);
    return ind != ZOR_MISS ? ls.images[ind].delay : 0;
}

// Returns the next number without making it current; that is left to gdisplay_frame. It may turn
// the direction round on the way, and gives -1 when there are no frames.
int ginc_frame(int step) {
    if (ls.num_images <= 0) return -1;
    int next;
    if (ls.cur_image < 0)
        next = 0;
    else if (step != 0)
        next = ls.cur_image + step;
    else
        next = ls.loop_direct % 2 == 1 ? ls.cur_image + 1 : ls.cur_image - 1;
    MESS_print(M_DEBUG_C, "INC: %d-%d %d-%d\n", step, ls.loop_direct, ls.cur_image, next);
    int first = ls.loop_start < 0 ? 0 : ls.loop_start;
    int last = ls.loop_end < 0 ? ls.num_images - 1 : ls.loop_end;
    // A loop of one frame has nowhere else to go.
    if (last <= first) return first;
    bool to_and_fro = ls.loop_direct == 2 || ls.loop_direct == 3;
    if (next > last) {
        if (to_and_fro) {
            // With frames 0 to 2 and direction 3 at frame 2, next is 3: the direction becomes 2
            // and frame 1 follows, so the end frame is not shown twice.
            ls.loop_direct = 2;
            next = last - 1;
        } else {
            next = first;
        }
    }
    if (next >= first) return next;
    if (to_and_fro) {
        // The mirror case: direction 2 at frame 0 gives -1, so the direction becomes 3 and frame 1
        // follows.
        ls.loop_direct = 3;
        return first + 1;
    }
    return last;
}

int gloop_sleep() {
    for (;;) {
        // Tested on each pass, because the event check below may run code that deletes frames or
        // changes the current one.
        if (ls.cur_image < 0 || ls.cur_image >= ls.num_images) return -1;
        // Worked out anew each time, so a changed delay counts at once. With a delay of 1.0 and
        // 0.3 elapsed, 0.7 remains and is slept in slices of at most 0.2.
        float remain = ls.images[ls.cur_image].delay - ZOR_elapse_time();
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
    return ind != ZOR_MISS ? ls.images[ind].pixmap : 0;
}

// The record takes over the handle, and deleting the frame frees it. The handle held before is not
// freed here.
int gset_frame_id(int ind, Pixmap id) {
    ind = resolve(ind, false);
    if (ind != ZOR_MISS) ls.images[ind].pixmap = id;
    return 0;
}

int gset_image_data(int ind, char* data, int size) {
    ind = resolve(ind, false);
    if (ind == ZOR_MISS) return 0;
    // Missing data or a negative size empties the record: the length becomes 0, and
    // gget_image_data then copies nothing.
    if (data == nullptr || size < 0) size = 0;
    // Longer data is cut to the room in the record without notice, and the shortened length is
    // what is stored.
    if (size > G_FRAME_DATA) size = G_FRAME_DATA;
    if (size > 0) std::memcpy(ls.images[ind].data, data, (size_t)size);
    ls.images[ind].data_size = size;
    return 0;
}

int gget_image_data(int ind, char* data) {
    ind = resolve(ind, false);
    if (ind == ZOR_MISS || data == nullptr) return 0;
    // The buffer has to hold the stored length, at most G_FRAME_DATA bytes; the caller is not told
    // how many were copied.
    std::memcpy(data, ls.images[ind].data, (size_t)ls.images[ind].data_size);
    return 0;
}

int gprint_frame_ids() {
    std::printf("ROOT: %d\n", (int)gget_root_window());
    std::printf(" WIN: %d\n", (int)gget_base_window());
    for (int i = 0; i < ls.num_images; i++) std::printf("%4d: %d\n", i, (int)ls.images[i].pixmap);
    return 0;
}

// Takes effect at the next gdisplay_frame; a frame number already in the title is not removed
// here.
int gset_loop_title(int val) {
    ls.loop_title = val;
    return 1;
}
