// Animation frames of the own X window: the frame store, each frame a
// server pixmap of the window's size, and the clearing of frames and of
// the base picture.
#include "graphics/gks_loop.h"
#include "graphics/gks_loop_internal.h"

#include "foundation/reset_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_x11.h"

namespace {

Images images[G_MAX_FRAMES];
int num_images = 0;
int cur_image = -1;
int looping = 0;

// The pixmap of frame `ind`: -1 the last frame, -2 the current one, -3 the
// base picture; 0 when there is none.
Drawable frame_pixmap(int ind) {
    if (ind == -3) return gget_base_window();
    if (ind == -1) ind = num_images - 1;
    if (ind == -2) ind = cur_image;
    if (ind < 0 || ind >= G_MAX_FRAMES) return 0;
    return images[ind].pixmap;
}

}  // namespace

void gks_loop_reset_module() {
    ginit_loop();
    looping = 0;
}
ZOR_RESET_REGISTER(407, gks_loop_reset_module)

int ginit_loop() {
    for (Images& im : images) {
        im.filename[0] = '\0';
        im.data[0] = 0;
        im.data_size = 0;
        im.pixmap = 0;
        im.colormap = 0;
        im.delay = 0.5f;
        im.flag = 1;
    }
    num_images = 0;
    cur_image = -1;
    return 0;
}

int gclear_frame(int ind) {
    Display* dpy = gget_display();
    GC gc = gget_root_gc();
    Drawable d = frame_pixmap(ind);
    if (dpy == nullptr || gc == nullptr || d == 0) return 0;
    int x = 0, y = 0, width = 0, height = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&width, &height);
    XSetForeground(dpy, gc, (unsigned long)gget_back_color());
    XFillRectangle(dpy, d, gc, x, y, width, height);
    XSetForeground(dpy, gc, (unsigned long)gget_fore_colr());
    return 0;
}

int gdelete_all_frames() {
    Display* dpy = gget_display();
    for (int i = 0; i < num_images; i++) {
        if (images[i].pixmap != 0 && dpy != nullptr) XFreePixmap(dpy, images[i].pixmap);
        images[i].pixmap = 0;
    }
    return 0;
}

int gget_num_images() { return num_images; }
int gget_cur_frame() { return cur_image; }
int gget_looping() { return looping; }
