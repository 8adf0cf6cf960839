// Pixel zoom of the own window. The picture is read back from the server
// once, a region of it is magnified in place by replicating its pixels,
// and the result is put into the base picture and shown. A single picture
// is magnified as it is shown (each zoom multiplies the last one) and its
// unzoomed pixels are kept in a pixmap for the unzoom; animation frames
// are always magnified from their own unzoomed pixels.
#include "graphics/gks_zoom.h"
#include "graphics/gks_zoom_internal.h"

#include <X11/Xutil.h>

#include <cstring>
#include <vector>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_x11.h"

namespace {

// The magnification of the window's picture.
struct ZoomView {
    int zoom = 1;
    // Centre of the shown region, in pixels of the picture that was magnified.
    int zoom_x = 0;
    int zoom_y = 0;
    // Top left of the shown region in pixels of the unzoomed picture: window
    // pixel x shows picture pixel origin_x + x / zoom.
    float origin_x = 0;
    float origin_y = 0;
    // Unzoomed copy of a single picture, kept while it is zoomed.
    Pixmap base_image = 0;
};
ZoomView zs;

void forget() {
    zs.zoom = 1;
    zs.zoom_x = zs.zoom_y = 0;
    zs.origin_x = zs.origin_y = 0;
}

int nibble(const unsigned char* row, int col) {
    unsigned char b = row[col / 2];
    return col % 2 == 0 ? b & 0x0F : b >> 4;
}

void set_nibble(unsigned char* row, int col, int v) {
    unsigned char& b = row[col / 2];
    b = col % 2 == 0 ? (unsigned char)((b & 0xF0) | v) : (unsigned char)((b & 0x0F) | (v << 4));
}

int bit(const unsigned char* row, int col) { return (row[col / 8] >> (7 - col % 8)) & 1; }

void set_bit(unsigned char* row, int col, int v) {
    unsigned char mask = (unsigned char)(0x80 >> (col % 8));
    if (v)
        row[col / 8] |= mask;
    else
        row[col / 8] &= (unsigned char)~mask;
}

// Start of the shown region along one side of `size` pixels magnified `f`
// times around `centre`: it keeps the region inside the picture.
int region_start(int centre, int size, int f) {
    int len = size / f;
    int start = centre - len / 2;
    if (start < 0) start = 0;
    if (start + len > size) start = size - (size + 1) / f;
    if (start > size - 1) start = size - 1;
    return start < 0 ? 0 : start;
}

}  // namespace

void gks_zoom_reset_module() {
    forget();
    zs.base_image = 0;
}
ZOR_RESET_REGISTER(411, gks_zoom_reset_module)

int gzoom_replicate(unsigned char* data, int width, int height, int bytes_per_line, int bits_per_pixel, int left,
                    int top, int f) {
    if (data == nullptr || width <= 0 || height <= 0 || f < 1) return 0;
    if (left < 0 || top < 0 || left >= width || top >= height) return 0;
    switch (bits_per_pixel) {
        case 32:
        case 24:
        case 16:
        case 8:
        case 4:
        case 1:
            break;
        default:
            return 0;
    }
    if ((long)bytes_per_line * 8 < (long)width * bits_per_pixel) return 0;
    size_t line = (size_t)bytes_per_line;
    std::vector<unsigned char> copy(data, data + line * (size_t)height);
    int bytes = bits_per_pixel / 8;
    int done_row = -1;
    for (int row = 0; row < height; row++) {
        unsigned char* dst = data + line * (size_t)row;
        int src_row = top + row / f;
        if (src_row >= height) src_row = height - 1;
        if (src_row == done_row) {
            // The row before came from the same picture row.
            std::memcpy(dst, dst - line, line);
            continue;
        }
        const unsigned char* src = copy.data() + line * (size_t)src_row;
        for (int col = 0; col < width; col++) {
            int src_col = left + col / f;
            if (src_col >= width) src_col = width - 1;
            if (bytes > 0)
                std::memcpy(dst + (size_t)col * bytes, src + (size_t)src_col * bytes, (size_t)bytes);
            else if (bits_per_pixel == 4)
                set_nibble(dst, col, nibble(src, src_col));
            else
                set_bit(dst, col, bit(src, src_col));
        }
        done_row = src_row;
    }
    return 1;
}

int gzoom(int ind, int x, int y, int factor, int flag) {
    Display* dpy = gget_display();
    if (!gks_dev()->interactive || dpy == nullptr || gget_base_window() == 0 || gget_root_gc() == nullptr) return 0;
    if (zs.zoom == 1 && flag) return 0;
    if (factor == 0) return 0;
    // Showing a frame again at the present magnification is no further zoom.
    if (zs.zoom >= G_MAX_ZOOM && factor != -1) {
        MESS_print(M_WARN, "gzoom: Cannot zoom past 1024x\n");
        return 0;
    }
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    if (width <= 0 || height <= 0) return 0;

    // Frames are magnified from their own pixels; without a frame to show
    // the base picture is magnified as it is shown.
    Pixmap frame = gget_num_images() > 0 ? gget_frame_id(ind) : 0;
    bool from_frame = frame != 0;
    // The base picture already shows the present magnification.
    if (!from_frame && factor == -1) return 0;
    Drawable source = from_frame ? frame : gget_base_window();
    XImage* img = XGetImage(dpy, source, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (img == nullptr) return 0;

    if (!from_frame && zs.zoom == 1 && flag == 0) {
        if (zs.base_image != 0) XFreePixmap(dpy, zs.base_image);
        zs.base_image = XCreatePixmap(dpy, gget_root_window(), (unsigned)width, (unsigned)height,
                                   (unsigned)gget_win_depth());
        XCopyArea(dpy, gget_base_window(), zs.base_image, gget_root_gc(), 0, 0, (unsigned)width, (unsigned)height, 0,
                  0);
    }

    int cx = x, cy = y;
    if (x == -1) {
        cx = zs.zoom_x;
        cy = zs.zoom_y;
    } else if (from_frame && zs.zoom != 1) {
        cx = zs.zoom_x + (x - width / 2) / zs.zoom;
        cy = zs.zoom_y + (y - height / 2) / zs.zoom;
    }

    int old_zoom = zs.zoom;
    int f;
    if (factor == -1) {
        f = zs.zoom;
    } else if (factor < -1) {
        long step = -(long)factor;
        if (step > G_MAX_ZOOM / old_zoom) step = G_MAX_ZOOM / old_zoom;
        zs.zoom = old_zoom * (int)step;
        f = from_frame ? zs.zoom : (int)step;
    } else {
        zs.zoom = f = factor < G_MAX_ZOOM ? factor : G_MAX_ZOOM;
    }

    int left = region_start(cx, width, f);
    int top = region_start(cy, height, f);
    zs.zoom_x = left + width / f / 2;
    zs.zoom_y = top + height / f / 2;
    if (from_frame) {
        zs.origin_x = (float)left;
        zs.origin_y = (float)top;
    } else {
        zs.origin_x += (float)left / (float)old_zoom;
        zs.origin_y += (float)top / (float)old_zoom;
    }

    gzoom_replicate(reinterpret_cast<unsigned char*>(img->data), img->width, img->height, img->bytes_per_line,
                    img->bits_per_pixel, left, top, f);
    XPutImage(dpy, gget_base_window(), gget_root_gc(), img, 0, 0, 0, 0, (unsigned)width, (unsigned)height);
    gsync();
    XDestroyImage(img);
    gupdate_window();
    return 1;
}

int gunzoom() {
    Display* dpy = gget_display();
    if (!gks_dev()->interactive || dpy == nullptr || zs.zoom == 1) return 0;
    forget();
    if (zs.base_image != 0) {
        int width = 0, height = 0;
        gget_win_size(&width, &height);
        if (gget_base_window() != 0 && gget_root_gc() != nullptr)
            XCopyArea(dpy, zs.base_image, gget_base_window(), gget_root_gc(), 0, 0, (unsigned)width, (unsigned)height,
                      0, 0);
        XFreePixmap(dpy, zs.base_image);
        gupdate_window();
    } else {
        gdisplay_frame(-2);
    }
    zs.base_image = 0;
    return 0;
}

int greset_zoom() {
    if (zs.zoom > 1) {
        if (zs.base_image != 0 && gget_display() != nullptr) XFreePixmap(gget_display(), zs.base_image);
        zs.base_image = 0;
        forget();
    }
    return 0;
}

int gget_zoom() { return zs.zoom; }
float xZ_p(float x) { return zs.origin_x + x / (float)zs.zoom; }
float yZ_p(float y) { return zs.origin_y + y / (float)zs.zoom; }
