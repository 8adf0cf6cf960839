// Raster images and the window. The capture copies the drawable into an
// image record with its colours; display converts a record to the
// window's visual in a buffer of its own (the record is never changed, so
// it can be drawn again) and puts it into the drawable, cut to the
// viewport; an overlay clips the put with a mask of the pixels that
// differ from the transparent one.
#include "graphics/gks_img.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gif.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_img_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"
#include "graphics/colors.h"

namespace {

// The image module's output type and the X shared-memory refusal.
struct ImgState {
    int output_type = 56;
    // Set while a shared segment is being attached: the server refused it.
    bool shm_refused = false;
};
ImgState ims;

bool have_drawable() { return gget_display() != nullptr && gget_draw_window() != 0; }

// Window pixel of every palette index of a palette image on a window of
// 8 bits or fewer; -1 for indices without a colour.
std::vector<long> color_map(IMG_report* image, int trans) {
    std::vector<long> map(256, -1);
    if (image->num_colors <= 0 || image->colors == nullptr || gget_win_depth() > 8) return map;
    float tr = 0, tg = 0, tb = 0;
    bool have_trans = false;
    if (trans >= 0) {
        XColor xc;
        xc.pixel = static_cast<unsigned long>(trans);
        XWindowAttributes wa;
        if (XGetWindowAttributes(gget_display(), gget_root_window(), &wa) != 0 && wa.colormap != 0) {
            XQueryColor(gget_display(), wa.colormap, &xc);
            tr = xc.red / 65535.0f;
            tg = xc.green / 65535.0f;
            tb = xc.blue / 65535.0f;
            have_trans = true;
        }
    }
    for (int i = 0; i < std::min(image->num_colors, 256); ++i) {
        const IMG_color& c = image->colors[i];
        // Near as the colour table counts it; a transparent pixel that is
        // no table colour (an X colour name) is compared by its intensities.
        const float d = std::abs(c.r - tr) + std::abs(c.g - tg) + std::abs(c.b - tb);
        if (have_trans && (gis_color_near(trans, c.r, c.g, c.b, 1) != 0 || d < 0.01f))
            map[i] = trans;
        else
            map[i] = galloc_colr(-1, c.r, c.g, c.b);
    }
    return map;
}

// Top-left corner of an image placed at x, y of the viewport.
void place(const IMG_report* image, int x, int y, const XRectangle& vp, int* left, int* top) {
    *left = x >= 0 ? vp.x + x : vp.x + vp.width + x - image->width;
    *top = y >= 0 ? vp.y + y : vp.y + vp.height + y - image->height;
}

int fill_ximage(IMG_report* img, XImage* ximg, long trans);

// Prepares the X image of a record; false (nothing to draw) when there is
// no conversion. The caller frees ximg->data.
bool prepare(IMG_report* image, int trans, XImage* ximg) {
    if (image->data == nullptr || image->width <= 0 || image->height <= 0) return false;
    // Palette images on shallow windows draw their mapped pixels, from a
    // copy so that the record keeps its indices.
    IMG_report mapped = *image;
    std::vector<unsigned char> copy;
    if (image->color_type == 1 && image->num_colors > 0 && gget_win_depth() <= 8 && image->depth == 8) {
        std::vector<long> map = color_map(image, trans);
        copy.assign(image->data, image->data + static_cast<size_t>(image->bytes_line) * image->height);
        for (auto& b : copy) b = static_cast<unsigned char>(map[b] >= 0 ? map[b] : 0);
        mapped.data = copy.data();
    }
    if (fill_ximage(&mapped, ximg, trans) == 0) return false;
    if (ximg->data == reinterpret_cast<char*>(mapped.data)) {
        // Never hand out the record's or the local copy's buffer.
        const size_t n = static_cast<size_t>(ximg->bytes_per_line) * ximg->height;
        char* own = static_cast<char*>(std::malloc(n));
        if (own == nullptr) return false;
        std::memcpy(own, mapped.data, n);
        ximg->data = own;
    }
    return true;
}

// Puts a prepared image into the drawable at its place, cut to the
// viewport's size and to the image's.
void put(const IMG_report* image, XImage* ximg, int x, int y) {
    XRectangle vp;
    gget_xviewport(&vp);
    int left, top;
    place(image, x, y, vp, &left, &top);
    const int w = std::min<int>(vp.width, image->width);
    const int h = std::min<int>(vp.height, image->height);
    XPutImage(gget_display(), gget_draw_window(), gget_root_gc(), ximg, 0, 0, left, top,
              static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace

void gks_img_reset_module() { ims.output_type = 56; }

int gread_image_file(const char* filename, IMG_report* image) { return IMG_read(filename, image, 0); }
int gquery_image_file(const char* filename, IMG_report* image) { return IMG_read(filename, image, 1); }

int gsetup_image_colors(IMG_report* image, int trans) {
    color_map(image, trans);
    return 0;
}

namespace {

// True-colour pixels for a 24-bit window: a copy, with red and blue
// changing places when the image's red is the visual's blue.
bool convert_true_color(IMG_report* img, XImage* ximg, Visual* vis) {
    const int w = img->width;
    ximg->bits_per_pixel = img->bits_pixel;
    ximg->bytes_per_line = img->bytes_line;
    ximg->red_mask = img->red;
    ximg->green_mask = img->grn;
    ximg->blue_mask = img->blu;
    const size_t n = static_cast<size_t>(img->bytes_line) * img->height;
    char* buf = static_cast<char*>(std::malloc(n));
    if (buf == nullptr) return false;
    std::memcpy(buf, img->data, n);
    // Red and blue change places when the image's red is the visual's blue.
    const int bpp = img->bits_pixel == 32 ? 4 : 3;
    if (vis != nullptr && img->red != vis->red_mask && (img->bits_pixel == 24 || img->bits_pixel == 32)) {
        for (int j = 0; j < img->height; ++j) {
            unsigned char* p = reinterpret_cast<unsigned char*>(buf) + static_cast<size_t>(j) * img->bytes_line;
            const int off = img->bits_pixel == 32 && img->byte_order == 1 ? 1 : 0;
            for (int i = 0; i < w; ++i) std::swap(p[i * bpp + off], p[i * bpp + off + 2]);
        }
        ximg->red_mask = vis->red_mask;
        ximg->green_mask = vis->green_mask;
        ximg->blue_mask = vis->blue_mask;
    }
    ximg->data = buf;
    return true;
}

// 8-bit indices for a 24-bit window: the colours of the table (or the
// index as a gray) in three bytes.
bool convert_8_to_24(IMG_report* img, XImage* ximg, Visual* vis) {
    const int w = img->width;
    ximg->bits_per_pixel = 24;
    ximg->bytes_per_line = w * 3;
    ximg->red_mask = vis != nullptr ? vis->red_mask : 0xFF0000;
    ximg->green_mask = vis != nullptr ? vis->green_mask : 0xFF00;
    ximg->blue_mask = vis != nullptr ? vis->blue_mask : 0xFF;
    // Pixels are assembled most significant byte first.
    ximg->byte_order = MSBFirst;
    const bool rgb = ximg->blue_mask == 0xFF;
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3 * img->height));
    if (buf == nullptr) return false;
    for (int j = 0; j < img->height; ++j) {
        const unsigned char* s = img->data + static_cast<size_t>(j) * img->bytes_line;
        unsigned char* d = buf + static_cast<size_t>(j) * w * 3;
        for (int i = 0; i < w; ++i, d += 3) {
            unsigned char c[3] = {s[i], s[i], s[i]};
            if (img->num_colors > 0 && img->colors != nullptr) {
                const int v = s[i] < img->num_colors ? s[i] : 0;
                c[0] = zor_clamp_cast<unsigned char>(255 * img->colors[v].r, 0);
                c[1] = zor_clamp_cast<unsigned char>(255 * img->colors[v].g, 0);
                c[2] = zor_clamp_cast<unsigned char>(255 * img->colors[v].b, 0);
            }
            d[0] = rgb ? c[0] : c[2];
            d[1] = c[1];
            d[2] = rgb ? c[2] : c[0];
        }
    }
    ximg->data = reinterpret_cast<char*>(buf);
    return true;
}

// 8-bit indices for a 15- or 16-bit window: the colours scaled to the
// visual's masks.
bool convert_8_to_16(IMG_report* img, XImage* ximg, Visual* vis, int wdepth) {
    const int w = img->width;
    ximg->bits_per_pixel = 16;
    ximg->bytes_per_line = w * 2;
    ximg->byte_order = MSBFirst;
    const unsigned long masks[3] = {vis ? vis->red_mask : 0, vis ? vis->green_mask : 0, vis ? vis->blue_mask : 0};
    ximg->red_mask = masks[0];
    ximg->green_mask = masks[1];
    ximg->blue_mask = masks[2];
    int shift[3], maxv[3];
    for (int k = 0; k < 3; ++k) {
        int bits = 0;
        img_mask_span(masks[k], wdepth, &shift[k], &bits);
        maxv[k] = (1 << bits) - 1;
    }
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 2 * img->height));
    if (buf == nullptr) return false;
    for (int j = 0; j < img->height; ++j) {
        const unsigned char* s = img->data + static_cast<size_t>(j) * img->bytes_line;
        unsigned char* d = buf + static_cast<size_t>(j) * w * 2;
        for (int i = 0; i < w; ++i, d += 2) {
            unsigned int v = s[i] | (s[i] << 8);
            if (img->num_colors > 0 && img->colors != nullptr) {
                const IMG_color& c = img->colors[s[i] < img->num_colors ? s[i] : 0];
                // Each intensity held within 0..1, so that it stays in its channel.
                auto level = [&](int k, float i) {
                    return zor_clamp_cast<unsigned>(maxv[k] * std::fmin(std::fmax(i, 0.0f), 1.0f), 0);
                };
                v = (level(0, c.r) << shift[0]) + (level(1, c.g) << shift[1]) + (level(2, c.b) << shift[2]);
            }
            d[0] = static_cast<unsigned char>(v >> 8);
            d[1] = static_cast<unsigned char>(v);
        }
    }
    ximg->data = reinterpret_cast<char*>(buf);
    return true;
}

// Pixels for a DirectColor window, whose pixels name an entry of each
// channel's own part of the colour map: every pixel's colour (its palette
// entry, its channels, or its index as a grey) drawn by the entries that
// hold it; a colour equal to the transparent pixel's takes that pixel.
bool convert_direct(IMG_report* img, XImage* ximg, Visual* vis, int wdepth, long trans) {
    const int w = img->width;
    const int bytes = wdepth > 16 ? 4 : 2;
    ximg->bits_per_pixel = 8 * bytes;
    ximg->bytes_per_line = w * bytes;
    ximg->byte_order = MSBFirst;
    ximg->red_mask = vis->red_mask;
    ximg->green_mask = vis->green_mask;
    ximg->blue_mask = vis->blue_mask;
    unsigned char t[3] = {0, 0, 0};
    bool have_trans = false;
    if (trans >= 0) {
        XColor xc;
        xc.pixel = static_cast<unsigned long>(trans);
        XQueryColor(gget_display(), gget_colormap(), &xc);
        t[0] = static_cast<unsigned char>(xc.red >> 8);
        t[1] = static_cast<unsigned char>(xc.green >> 8);
        t[2] = static_cast<unsigned char>(xc.blue >> 8);
        have_trans = true;
    }
    const bool grey = img->color_type != 0 && (img->colors == nullptr || img->num_colors <= 0);
    const GIF_colour colour(img);
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * bytes * img->height));
    if (buf == nullptr) return false;
    for (int j = 0; j < img->height; ++j) {
        const unsigned char* s = img->data + static_cast<size_t>(j) * img->bytes_line;
        unsigned char* d = buf + static_cast<size_t>(j) * w * bytes;
        for (int i = 0; i < w; ++i, d += bytes) {
            const unsigned int v = img_pixel(img, s, i);
            unsigned char c[3];
            if (grey)
                c[0] = c[1] = c[2] = static_cast<unsigned char>(v);
            else
                colour.rgb(v, c);
            const unsigned long p = have_trans && c[0] == t[0] && c[1] == t[1] && c[2] == t[2]
                                        ? static_cast<unsigned long>(trans)
                                        : gdirect_pixel(c[0], c[1], c[2]);
            for (int b = 0; b < bytes; ++b) d[b] = static_cast<unsigned char>(p >> (8 * (bytes - 1 - b)));
        }
    }
    ximg->data = reinterpret_cast<char*>(buf);
    return true;
}

// gset_ximage_params with the pixel an overlay leaves out (-1 none).
int fill_ximage(IMG_report* img, XImage* ximg, long trans) {
    const int wdepth = gget_win_depth();
    std::memset(ximg, 0, sizeof *ximg);
    ximg->width = img->width;
    ximg->height = img->height;
    ximg->xoffset = 0;
    ximg->format = ZPixmap;
    ximg->byte_order = img->byte_order == 1 ? MSBFirst : LSBFirst;
    ximg->bitmap_bit_order = ximg->byte_order;
    ximg->bitmap_unit = 32;
    ximg->bitmap_pad = 32;
    ximg->depth = wdepth;
    Visual* vis = gget_visual();
    if (vis != nullptr && wdepth > 8 && gdirect_color()) {
        if (!convert_direct(img, ximg, vis, wdepth, trans)) return 0;
    } else if (wdepth == 24 && (img->depth == 24 || img->bits_pixel == 32)) {
        if (!convert_true_color(img, ximg, vis)) return 0;
    } else if (wdepth == 24 && img->depth == 8) {
        if (!convert_8_to_24(img, ximg, vis)) return 0;
    } else if ((wdepth == 16 || wdepth == 15) && img->depth == 8) {
        if (!convert_8_to_16(img, ximg, vis, wdepth)) return 0;
    } else if (wdepth == img->depth && wdepth <= 8) {
        ximg->bits_per_pixel = img->bits_pixel > 0 ? img->bits_pixel : wdepth;
        ximg->bytes_per_line = img->bytes_line;
        ximg->data = reinterpret_cast<char*>(img->data);
    } else {
        MESS_print(M_WARN, "gset_ximage_params: No conversion of a %d-bit image for a %d-bit window\n", img->depth,
                   wdepth);
        return 0;
    }
    // Rows are bytes_per_line apart as filled above; a pad that divides
    // them lets the X library take rows of any width (it re-pads them for
    // the server), where a pad of 32 bits would refuse widths whose rows
    // are no whole number of 4 bytes.
    ximg->bitmap_pad = ximg->bytes_per_line % 4 == 0 ? 32 : ximg->bytes_per_line % 2 == 0 ? 16 : 8;
    if (XInitImage(ximg) == 0) {
        if (ximg->data != reinterpret_cast<char*>(img->data)) std::free(ximg->data);
        ximg->data = nullptr;
        MESS_print(M_WARN, "gset_ximage_params: The window cannot take the image\n");
        return 0;
    }
    MESS_print(M_DEBUG, "width: %d\n", ximg->width);
    MESS_print(M_DEBUG, "height: %d\n", ximg->height);
    MESS_print(M_DEBUG, "depth: %d\n", ximg->depth);
    MESS_print(M_DEBUG, "bits_per_pixel: %d\n", ximg->bits_per_pixel);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", ximg->bytes_per_line);
    return 1;
}

}  // namespace

int gset_ximage_params(IMG_report* img, XImage* ximg) { return fill_ximage(img, ximg, -1); }

int gload_image(IMG_report* image, int x, int y) {
    if (image == nullptr) return 0;
    const GKS_dev* dev = gks_dev();
    if (dev->image) dev->image(image, x, y);
    return 0;
}

int gx_image(IMG_report* image, int x, int y) {
    if (!have_drawable()) return 0;
    XImage ximg;
    if (!prepare(image, -1, &ximg)) return 0;
    put(image, &ximg, x, y);
    std::free(ximg.data);
    return 0;
}

int gload_image_file(const char* filename, int x, int y) {
    if (!have_drawable()) return 0;
    IMG_report image;
    if (IMG_read(filename, &image, 0) == 0) return 0;
    gload_image(&image, x, y);
    IMG_free(&image);
    return 1;
}

int goverlay_image(IMG_report* image, const char* background, int x, int y) {
    const GKS_dev* dev = gks_dev();
    return dev->overlay_image ? dev->overlay_image(image, background, x, y) : 0;
}

int gx_overlay_image(IMG_report* image, const char* background, int x, int y) {
    if (!have_drawable()) return 0;
    Display* dpy = gget_display();
    long trans;
    int ind = background != nullptr && background[0] != '\0' ? CLR_get_ind(background) : ZOR_MISS;
    if (background == nullptr || background[0] == '\0') {
        trans = gget_color_ind(-1);
    } else if (ind >= 0 && ind < G_MAX_COLR) {
        trans = gget_color_ind(ind);
    } else {
        XColor xc;
        XWindowAttributes wa;
        XGetWindowAttributes(dpy, gget_root_window(), &wa);
        if (XParseColor(dpy, wa.colormap, background, &xc) != 0 && XAllocColor(dpy, wa.colormap, &xc) != 0)
            trans = static_cast<long>(xc.pixel);
        else
            trans = gget_color_ind(-1);
    }
    XImage ximg;
    if (!prepare(image, static_cast<int>(trans), &ximg)) return 0;
    const int w = image->width, h = image->height;
    const int row = (w + 7) / 8;
    std::vector<char> bits(static_cast<size_t>(row) * h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (static_cast<long>(XGetPixel(&ximg, i, j)) != trans)
                bits[static_cast<size_t>(j) * row + i / 8] |= static_cast<char>(1 << (i % 8));
    Pixmap mask = XCreateBitmapFromData(dpy, gget_root_window(), bits.data(), static_cast<unsigned>(w),
                                        static_cast<unsigned>(h));
    XRectangle vp;
    gget_xviewport(&vp);
    int left, top;
    place(image, x, y, vp, &left, &top);
    GC gc = gget_root_gc();
    XSetClipMask(dpy, gc, mask);
    XSetClipOrigin(dpy, gc, left, top);
    put(image, &ximg, x, y);
    XSetClipMask(dpy, gc, None);
    XSetClipOrigin(dpy, gc, 0, 0);
    XFreePixmap(dpy, mask);
    std::free(ximg.data);
    return 0;
}

int goverlay_image_file(const char* filename, const char* background, int x, int y) {
    if (!have_drawable()) return 0;
    IMG_report image;
    if (IMG_read(filename, &image, 0) == 0) return 0;
    goverlay_image(&image, background, x, y);
    IMG_free(&image);
    return 0;
}

int gset_save_image_type(int val) {
    ims.output_type = val;
    return 0;
}

int gget_save_image_type() { return ims.output_type; }

int gsave_image_file(const char* filename) {
    if (ims.output_type == 56) return GIF_dump(filename);
    if (ims.output_type == 58) return PNG_dump(filename);
    return XWD_dump(filename);
}

namespace {

// The window's size and name for a capture; false (with a message) when
// its attributes cannot be had.
bool capture_head(Display* dpy, XWindowAttributes* wa, IMG_report* image) {
    if (XGetWindowAttributes(dpy, gget_root_window(), wa) == 0) {
        MESS_print(M_WARN, "gget_image: Can't get target window attributes\n");
        return false;
    }
    image->width = wa->width;
    image->height = wa->height;
    char* name = nullptr;
    if (XFetchName(dpy, gget_root_window(), &name) != 0 && name != nullptr && name[0] != '\0')
        zor_strlcpy(image->info, name, sizeof image->info);
    else
        zor_strlcpy(image->info, "xwdump", sizeof image->info);
    if (name != nullptr) XFree(name);
    return true;
}

// The pixel layout of the X images the capture reads.
void take_layout(const XImage* xi, IMG_report* image) {
    image->bits_pixel = xi->bits_per_pixel;
    image->bytes_line = xi->bytes_per_line;
    image->byte_order = xi->byte_order == MSBFirst ? 1 : 0;
    image->depth = xi->depth;
    image->red = static_cast<unsigned int>(xi->red_mask);
    image->grn = static_cast<unsigned int>(xi->green_mask);
    image->blu = static_cast<unsigned int>(xi->blue_mask);
    MESS_print(M_DEBUG, "width: %d\n", image->width);
    MESS_print(M_DEBUG, "height: %d\n", image->height);
    MESS_print(M_DEBUG, "depth: %d\n", xi->depth);
    MESS_print(M_DEBUG, "bits_per_pixel: %d\n", xi->bits_per_pixel);
    MESS_print(M_DEBUG, "bytes_per_line: %d\n", xi->bytes_per_line);
}

// The colour map of a DirectColor visual: a pixel holds, under each
// channel's mask, an entry of that channel's own part of the map. The
// capture turns each entry into the channel's intensity, so that the
// record's pixels read as on a TrueColor visual with the same masks.
class ChannelMaps {
public:
    bool active() const { return active_; }

    // Reads the entries of `cmap`; false when the masks are not three
    // disjoint runs of at most 16 bits.
    bool load(Display* dpy, Colormap cmap, const Visual* vis) {
        const unsigned long masks[3] = {vis->red_mask, vis->green_mask, vis->blue_mask};
        unsigned long all = 0;
        unsigned most = 0;
        for (int k = 0; k < 3; ++k) {
            if (masks[k] == 0 || (all & masks[k]) != 0) return false;
            all |= masks[k];
            shift_[k] = __builtin_ctzl(masks[k]);
            const unsigned long levels = masks[k] >> shift_[k];
            if ((levels & (levels + 1)) != 0 || levels > 0xffff) return false;
            mask_[k] = static_cast<unsigned int>(masks[k]);
            levels_[k] = static_cast<unsigned>(levels);
            most = std::max(most, levels_[k]);
        }
        std::vector<XColor> xc(most + 1);
        for (unsigned i = 0; i <= most; ++i) {
            unsigned long pixel = 0;
            for (int k = 0; k < 3; ++k) pixel |= static_cast<unsigned long>(std::min(i, levels_[k])) << shift_[k];
            xc[i].pixel = pixel;
            xc[i].flags = DoRed | DoGreen | DoBlue;
        }
        XQueryColors(dpy, cmap, xc.data(), static_cast<int>(xc.size()));
        for (int k = 0; k < 3; ++k) {
            value_[k].resize(levels_[k] + 1);
            for (unsigned i = 0; i <= levels_[k]; ++i) {
                const unsigned short c = k == 0 ? xc[i].red : k == 1 ? xc[i].green : xc[i].blue;
                value_[k][i] = (static_cast<unsigned long>(c) * levels_[k] + 32767) / 65535;
            }
        }
        active_ = true;
        return true;
    }

    // The band's pixels with every channel entry turned into its
    // intensity, in `buf`.
    const unsigned char* convert(const IMG_report* band, std::vector<unsigned char>& buf) const {
        const size_t n = static_cast<size_t>(band->bytes_line) * std::max(band->height, 0);
        buf.assign(band->data, band->data + n);
        const int bytes = band->bits_pixel / 8;
        if (bytes < 2 || bytes > 4 || band->bits_pixel % 8 != 0) return buf.data();
        for (int y = 0; y < band->height; ++y) {
            unsigned char* line = buf.data() + static_cast<size_t>(y) * band->bytes_line;
            for (int x = 0; x < band->width && (x + 1) * bytes <= band->bytes_line; ++x) {
                unsigned char* p = line + static_cast<size_t>(x) * bytes;
                unsigned int v = 0;
                for (int b = 0; b < bytes; ++b)
                    v |= static_cast<unsigned int>(p[band->byte_order == 1 ? bytes - 1 - b : b]) << (8 * b);
                unsigned int out = v & ~(mask_[0] | mask_[1] | mask_[2]);
                for (int k = 0; k < 3; ++k) out |= value_[k][(v & mask_[k]) >> shift_[k]] << shift_[k];
                for (int b = 0; b < bytes; ++b)
                    p[band->byte_order == 1 ? bytes - 1 - b : b] = static_cast<unsigned char>(out >> (8 * b));
            }
        }
        return buf.data();
    }

private:
    bool active_ = false;
    int shift_[3] = {};
    unsigned int mask_[3] = {};
    unsigned levels_[3] = {};
    std::vector<unsigned int> value_[3];
};

// The colours of the captured pixels: the channel masks of a true-colour
// visual, the channel masks and the entries of each channel of a
// DirectColor one, the colour of every pixel value of any other.
void take_colors(Display* dpy, const XWindowAttributes& wa, IMG_report* image, ChannelMaps* maps) {
    Visual* vis = wa.visual;
    if (wa.colormap == 0 || vis == nullptr) {
        image->num_colors = 0;
    } else if (vis->c_class == TrueColor || (vis->c_class == DirectColor && maps->load(dpy, wa.colormap, vis))) {
        image->color_type = 0;
        image->num_colors = 0;
        if (image->red == 0 || vis->c_class == DirectColor) {
            image->red = static_cast<unsigned int>(vis->red_mask);
            image->grn = static_cast<unsigned int>(vis->green_mask);
            image->blu = static_cast<unsigned int>(vis->blue_mask);
        }
    } else {
        image->color_type = 1;
        const int num = vis->map_entries;
        std::vector<XColor> xc(static_cast<size_t>(std::max(num, 0)));
        auto low_bit = [](unsigned long m) { return m & (~m + 1); };
        unsigned long r = 0, g = 0, b = 0;
        for (int i = 0; i < num; ++i) {
            if (vis->c_class == DirectColor) {
                xc[i].pixel = r | g | b;
                r += low_bit(vis->red_mask);
                g += low_bit(vis->green_mask);
                b += low_bit(vis->blue_mask);
                if (r > vis->red_mask) r = 0;
                if (g > vis->green_mask) g = 0;
                if (b > vis->blue_mask) b = 0;
            } else {
                xc[i].pixel = static_cast<unsigned long>(i);
            }
            xc[i].flags = DoRed | DoGreen | DoBlue;
        }
        image->colors = static_cast<IMG_color*>(std::malloc(sizeof(IMG_color) * std::max(num, 1)));
        if (image->colors == nullptr) {
            MESS_print(M_WARN, "gget_image: Unable to allocate memory for colors\n");
            image->num_colors = 0;
        } else {
            if (num > 0) XQueryColors(dpy, wa.colormap, xc.data(), num);
            auto chan = [](unsigned short v) {
                float f = v / 65535.0f;
                return f > 0.99f ? 1.0f : f;
            };
            for (int i = 0; i < num; ++i) image->colors[i] = {chan(xc[i].red), chan(xc[i].green), chan(xc[i].blue)};
            image->num_colors = num;
        }
    }
}

int note_shm_refusal(Display*, XErrorEvent*) {
    ims.shm_refused = true;
    return 0;
}

// A band of lines of the drawable read through a segment of memory shared
// with the server: the pixels come without passing through the connection,
// and one small band, read again and again, is all the memory the capture
// touches. Usable only where the server has the extension and can attach
// the segment (not across a network).
class ShmBand {
public:
    // Lines width wide of a drawable of that depth, height lines in all.
    // Like the connection's reading of a pixmap, the image names no
    // visual: its channel masks are left unset.
    ShmBand(Display* dpy, int width, int height, unsigned int depth) : dpy_(dpy) {
        if (width <= 0 || height <= 0 || depth == 0 || !XShmQueryExtension(dpy)) return;
        image_ = XShmCreateImage(dpy, nullptr, depth, ZPixmap, nullptr, &info_, static_cast<unsigned>(width), 1);
        if (image_ == nullptr || image_->bytes_per_line <= 0) return;
        // Bands of about 128 kB.
        rows_ = std::clamp(kBandBytes / image_->bytes_per_line, 1, height);
        info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * rows_, IPC_CREAT | 0600);
        if (info_.shmid < 0) return;
        void* at = shmat(info_.shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(info_.shmid, IPC_RMID, nullptr);
            return;
        }
        info_.shmaddr = image_->data = static_cast<char*>(at);
        info_.readOnly = False;
        XSync(dpy, False);
        ims.shm_refused = false;
        XErrorHandler previous = XSetErrorHandler(note_shm_refusal);
        const Status sent = XShmAttach(dpy, &info_);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        // Marked for removal now: it goes when the last of the two detaches.
        shmctl(info_.shmid, IPC_RMID, nullptr);
        attached_ = sent != 0 && !ims.shm_refused;
    }
    ~ShmBand() {
        if (attached_) XShmDetach(dpy_, &info_);
        if (info_.shmaddr != nullptr) shmdt(info_.shmaddr);
        if (image_ != nullptr) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    ShmBand(const ShmBand&) = delete;
    ShmBand& operator=(const ShmBand&) = delete;

    bool usable() const { return attached_; }
    int rows() const { return rows_; }
    const XImage* image() const { return image_; }
    // Reads `rows` lines from line y of the drawable; the pixels, or
    // NULL when the server refuses.
    const unsigned char* read(Drawable d, int y, int rows) {
        image_->height = rows;
        if (XShmGetImage(dpy_, d, image_, 0, y, AllPlanes) == 0) return nullptr;
        return reinterpret_cast<const unsigned char*>(image_->data);
    }

private:
    static constexpr int kBandBytes = 128 * 1024;
    Display* dpy_;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    int rows_ = 0;
    bool attached_ = false;
};

}  // namespace

int gget_image_bands(IMG_report* image, const std::function<void(const IMG_report* band)>& take) {
    IMG_init(image);
    if (!have_drawable()) return 0;
    Display* dpy = gget_display();
    XWindowAttributes wa;
    if (!capture_head(dpy, &wa, image)) return 0;
    const Drawable source = gget_draw_window();
    IMG_report band;
    // The drawable's own depth, which the shared image must have.
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned int gw = 0, gh = 0, border = 0, source_depth = 0;
    if (XGetGeometry(dpy, source, &root, &gx, &gy, &gw, &gh, &border, &source_depth) == 0) source_depth = 0;
    ShmBand shm(dpy, wa.width, wa.height, source_depth);
    const unsigned char* first = shm.usable() ? shm.read(source, 0, std::min(shm.rows(), wa.height)) : nullptr;
    ChannelMaps maps;
    std::vector<unsigned char> converted;
    // A band as the record describes it: on a DirectColor visual its
    // channel entries turned into intensities first.
    auto hand_over = [&](IMG_report* b) {
        if (maps.active()) b->data = const_cast<unsigned char*>(maps.convert(b, converted));
        take(b);
    };
    if (first != nullptr) {
        take_layout(shm.image(), image);
        take_colors(dpy, wa, image, &maps);
        band = *image;
        for (int y = 0; y < wa.height; y += shm.rows()) {
            const int rows = std::min(shm.rows(), wa.height - y);
            band.height = rows;
            band.data = const_cast<unsigned char*>(y == 0 ? first : shm.read(source, y, rows));
            if (band.data == nullptr) {
                MESS_print(M_WARN, "gget_image: Unable to get image at %dx%d+%d+%d\n", wa.width, rows, 0, y);
                IMG_free(image);
                return 0;
            }
            hand_over(&band);
        }
    } else {
        // Through the connection, in one piece.
        XImage* xi = XGetImage(dpy, source, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                               AllPlanes, ZPixmap);
        if (xi == nullptr) {
            MESS_print(M_WARN, "gget_image: Unable to get image at %dx%d+%d+%d\n", wa.width, wa.height, 0, 0);
            return 0;
        }
        take_layout(xi, image);
        take_colors(dpy, wa, image, &maps);
        band = *image;
        band.data = reinterpret_cast<unsigned char*>(xi->data);
        hand_over(&band);
        XDestroyImage(xi);
    }
    XFlush(dpy);
    return 1;
}

int gget_image(IMG_report* image) {
    size_t filled = 0, size = 0;
    bool no_memory = false;
    const int ok = gget_image_bands(image, [&](const IMG_report* band) {
        const size_t n = static_cast<size_t>(band->bytes_line) * band->height;
        if (image->data == nullptr && !no_memory) {
            size = static_cast<size_t>(image->bytes_line) * image->height;
            image->data = static_cast<unsigned char*>(std::malloc(std::max<size_t>(size, 1)));
            no_memory = image->data == nullptr;
        }
        if (no_memory || filled + n > size) return;
        std::memcpy(image->data + filled, band->data, n);
        filled += n;
    });
    if (ok == 0) return 0;
    if (no_memory) {
        MESS_print(M_WARN, "gget_image: Unable to allocate data buffer.\n");
        IMG_free(image);
        return 0;
    }
    return 1;
}

int gsave_image_as(const char* filename, int (*write)(const char* filename, IMG_report* image)) {
    IMG_report image;
    if (gget_image(&image) == 0) return 0;
    const int written = write(filename, &image);
    IMG_free(&image);
    return written;
}

ZOR_RESET_REGISTER(421, gks_img_reset_module)
