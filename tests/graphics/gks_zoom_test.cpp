// Pixel zoom: replication of every pixel size, the shown region and its
// mapping back to picture pixels, unzoom, the limit, frames and windows of
// another process.
#include "gks_fixture.h"

#include "graphics/gks_loop.h"
#include "graphics/gks_zoom.h"
#include "graphics/gks_zoom_internal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Pixel (col, row) of a packed image as the pixel sizes lay it out.
unsigned get_px(const std::vector<unsigned char>& d, int bpl, int bpp, int col, int row) {
    // The row is widened before multiplying, so the byte offset is computed in size_t whatever the
    // line length.
    const unsigned char* r = d.data() + (size_t)row * bpl;
    switch (bpp) {
        case 1:
            return (r[col / 8] >> (7 - col % 8)) & 1u;
        case 4:
            return col % 2 == 0 ? r[col / 2] & 0x0Fu : r[col / 2] >> 4;
        default: {
            unsigned v = 0;
            // Whole-byte pixels are gathered with the lowest address as the most significant byte.
            // The number serves comparison only; it need not be the value the display would use.
            for (int b = 0; b < bpp / 8; b++) v = v << 8 | r[col * (bpp / 8) + b];
            return v;
        }
    }
}

// Inverse of get_px: what it stores, get_px returns as the low bpp bits of v. At 1 and 4 bits it
// keeps the neighbours that share the byte, so pixels may be set in any order.
void set_px(std::vector<unsigned char>& d, int bpl, int bpp, int col, int row, unsigned v) {
    unsigned char* r = d.data() + (size_t)row * bpl;
    switch (bpp) {
        case 1:
            if (v & 1)
                r[col / 8] |= (unsigned char)(0x80 >> (col % 8));
            else
                r[col / 8] &= (unsigned char)~(0x80 >> (col % 8));
            break;
        case 4:
            r[col / 2] = col % 2 == 0 ? (unsigned char)((r[col / 2] & 0xF0) | (v & 0xF))
                                      : (unsigned char)((r[col / 2] & 0x0F) | (v & 0xF) << 4);
            break;
        default:
            // Runs from the last byte to the first because v gives up its low byte at each step;
            // get_px then joins them in the opposite direction.
            for (int b = bpp / 8 - 1; b >= 0; b--, v >>= 8) r[col * (bpp / 8) + b] = (unsigned char)v;
    }
}

}  // namespace

TEST(GksZoomReplicate, EveryPixelSize) {
    // The factor 3 divides the width (21) but not the height (7), so the last replicated row is
    // cut. The furthest source pixel read is (5 + 20/3, 2 + 6/3) = (11, 4), inside the image.
    const int w = 21, h = 7, left = 5, top = 2, f = 3;
    for (int bpp : {32, 24, 16, 8, 4, 1}) {
        // Rounded up to whole bytes before the padding: 21 pixels of 1 bit take (21 + 7) / 8 = 3
        // bytes, so a line has 6; at 4 bits it is 11 + 3 = 14.
        int bpl = (w * bpp + 7) / 8 + 3;  // with padding at the end of a line
        std::vector<unsigned char> img((size_t)bpl * h, 0);
        // Unsigned arithmetic wraps, and set_px keeps the low bits. At 1 bit the odd multiplier
        // preserves parity, so a pixel is 0 exactly where row and column are both even.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) set_px(img, bpl, bpp, c, r, (unsigned)(c * 7 + r * 31 + c * r) * 2654435761u);
        // Replication overwrites its own input, so the expected values must come from a copy taken
        // beforehand.
        std::vector<unsigned char> src = img;
        ASSERT_EQ(gzoom_replicate(img.data(), w, h, bpl, bpp, left, top, f), 1) << bpp;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                ASSERT_EQ(get_px(img, bpl, bpp, c, r), get_px(src, bpl, bpp, left + c / f, top + r / f))
                    << bpp << " bits at " << c << "," << r;
    }

    // The layouts themselves: at 4 bits the low half-byte is the left
    // pixel, at 1 bit the most significant bit comes first.
    struct Case {
        int bpp, width;
        std::vector<unsigned char> in, out;
    };
    // All cases magnify by 2 from the left edge. 0x21, 0x43 holds the pixels 1, 2, 3, 4 and
    // becomes 1, 1, 2, 2; 0xB0 starts 1, 0, 1, 1 and becomes 11 00 11 11 = 0xCF. With three pixels
    // the second copy of 8 falls off the end.
    const Case layouts[] = {
        {4, 4, {0x21, 0x43}, {0x11, 0x22}},
        {1, 8, {0xB0}, {0xCF}},
        {8, 3, {7, 8, 9}, {7, 7, 8}},
        {16, 2, {1, 2, 3, 4}, {1, 2, 1, 2}},
    };
    for (const Case& c : layouts) {
        std::vector<unsigned char> img = c.in;
        ASSERT_EQ(gzoom_replicate(img.data(), c.width, 1, (int)img.size(), c.bpp, 0, 0, 2), 1);
        EXPECT_EQ(img, c.out) << c.bpp << " bits";
    }

    // Other pixel sizes and regions outside the image are left alone.
    std::vector<unsigned char> img = {1, 2, 3, 4, 5, 6};
    // Three refusals, each returning 0: 12 bits a pixel, a left edge equal to the width, and a
    // factor of 0. The comparison after them shows that no byte was touched.
    EXPECT_EQ(gzoom_replicate(img.data(), 4, 1, 6, 12, 0, 0, 2), 0);
    EXPECT_EQ(gzoom_replicate(img.data(), 6, 1, 6, 8, 6, 0, 2), 0);
    EXPECT_EQ(gzoom_replicate(img.data(), 6, 1, 6, 8, 0, 0, 0), 0);
    EXPECT_EQ(img, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

namespace {

// Fixture for zooming a window of its own: a test draws a pattern, grabs it as the reference
// picture, zooms, and counts the window pixels that do not match the magnified reference.
class GksZoom : public GksWindow {
protected:
    int w = 0, h = 0;
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        // The size is asserted because every expected origin in the tests below is worked out for
        // 640 x 512.
        gget_win_size(&w, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 512);
    }
    // A picture in which most pixels differ from their neighbours.
    void draw_pattern(int seed) {
        // Colours 2 to 9 are the eight on/off combinations of the three components. An odd seed
        // inverts all of them, so pictures of seeds 3 and 4 differ in colours as well as in
        // rectangles.
        for (int i = 0; i < 8; i++) define(2 + i, (float)((i + seed) % 2), (float)((i / 2 + seed) % 2),
                                           (float)((i / 4 + seed) % 2));
        for (int i = 0; i < 40; i++) {
            float x0 = (float)((i * 37 + seed * 11) % 97) / 100, y0 = (float)((i * 53 + seed * 7) % 89) / 100;
            gset_fill_colr_ind(2 + i % 8);
            fill_rect(x0, y0, x0 + 0.05f + (float)(i % 5) / 50, y0 + 0.03f + (float)(i % 3) / 40);
        }
        gsync();
    }
    std::vector<unsigned long> grab(Drawable d) {
        // Reads w x h pixels from the corner, so the drawable must be at least as large as the
        // window; XGetImage reports an error otherwise.
        XImage* img = XGetImage(gget_display(), d, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        std::vector<unsigned long> px;
        if (img == nullptr) return px;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) px.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
        return px;
    }
    // Number of window pixels that differ from picture pixel
    // (origin + x / zoom) of `picture`.
    long mismatches(const std::vector<unsigned long>& picture, int ox, int oy, int zoom) {
        // The root window is what the user sees. A differing pixel count gives -1, which fails a
        // test expecting 0 instead of passing for a match.
        std::vector<unsigned long> now = grab(gget_root_window());
        if (now.size() != picture.size()) return -1;
        long bad = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (now[(size_t)y * w + x] != picture[(size_t)(oy + y / zoom) * w + ox + x / zoom]) bad++;
        return bad;
    }
};

}  // namespace

// Each origin follows from centring the shown region on the pointer and pushing it back inside the
// picture.
TEST_F(GksZoom, RegionsAroundThePointer) {
    draw_pattern(0);
    gupdate_window();
    std::vector<unsigned long> picture = grab(gget_base_window());
    EXPECT_FLOAT_EQ(xZ_p(10), 10) << "unzoomed";
    EXPECT_EQ(gzoom(-2, 10, 10, -2, 1), 0) << "a re-zoom while unzoomed does nothing";
    EXPECT_EQ(gget_zoom(), 1);

    struct Case {
        int x, y, ox, oy;
    };
    // At 2x the region is 320 x 256. Pointer (630, 500) would start it at (470, 372), which is
    // held at (320, 256); (100, 50) gives negative values, held at 0; (320, 256) gives (160, 128)
    // without any holding.
    const Case cases[] = {{100, 50, 0, 0}, {630, 500, 320, 256}, {320, 256, 160, 128}};
    for (const Case& c : cases) {
        ASSERT_EQ(gzoom(-2, c.x, c.y, -2, 0), 1);
        EXPECT_EQ(gget_zoom(), 2);
        EXPECT_FLOAT_EQ(xZ_p(0), (float)c.ox) << c.x;
        EXPECT_FLOAT_EQ(yZ_p(0), (float)c.oy) << c.y;
        EXPECT_FLOAT_EQ(xZ_p(10), (float)c.ox + 5);
        EXPECT_EQ(mismatches(picture, c.ox, c.oy, 2), 0) << c.x << "," << c.y;
        gunzoom();
        EXPECT_EQ(gget_zoom(), 1);
        EXPECT_EQ(grab(gget_base_window()), picture);
    }

    // A second zoom magnifies the region shown, around the pointer there.
    gzoom(-2, 630, 500, -2, 0);
    // A negative factor multiplies the present zoom: 2 becomes 4. The pointer at the window's
    // corner is picture pixel (320, 256), and the new region may not leave the one shown, so the
    // origin stays.
    ASSERT_EQ(gzoom(-2, 0, 0, -2, 0), 1);
    EXPECT_EQ(gget_zoom(), 4);
    EXPECT_FLOAT_EQ(xZ_p(0), 320);
    // Eight window rows at 4x are two picture rows: 256 + 8/4 = 258.
    EXPECT_FLOAT_EQ(yZ_p(8), 258);
    EXPECT_EQ(mismatches(picture, 320, 256, 4), 0);
    EXPECT_EQ(gunzoom(), 0);
    EXPECT_EQ(grab(gget_base_window()), picture) << "the unzoomed pixels come back exactly";
    EXPECT_EQ(grab(gget_root_window()), picture);
    // Unzooming a window that is not zoomed is harmless and gives the same result.
    EXPECT_EQ(gunzoom(), 0);
}

TEST_F(GksZoom, StopsAt1024) {
    draw_pattern(1);
    // 512 times 4 would be 2048, so the second call is the one that meets the limit.
    ASSERT_EQ(gzoom(-2, 0, 0, 512, 0), 1);
    ASSERT_EQ(gzoom(-2, 0, 0, -4, 0), 1);
    EXPECT_EQ(gget_zoom(), 1024) << "a step past the limit stops at it";
    std::vector<unsigned long> shown = grab(gget_root_window());
    CaptureStderr();
    // Already at the limit, a further zoom is refused with a message, and both the zoom and the
    // screen stay as they were.
    EXPECT_EQ(gzoom(-2, 5, 5, -2, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "gzoom: Cannot zoom past 1024x\n");
    EXPECT_EQ(gget_zoom(), 1024);
    EXPECT_EQ(grab(gget_root_window()), shown);
    gunzoom();
    EXPECT_EQ(gget_zoom(), 1);

    // Closing the window forgets the zoom.
    gzoom(-2, 0, 0, -2, 0);
    gclose_ws(1);
    EXPECT_EQ(gget_zoom(), 1);
}

TEST_F(GksZoom, FramesAreMagnifiedFromTheirOwnPixels) {
    std::vector<unsigned long> frame[2];
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(gcreate_frame(i), i);
        gselect_frame(i);
        draw_pattern(i + 3);
        frame[i] = grab(gget_frame_id(i));
    }
    // Were both frames alike, showing the wrong one would go unnoticed in the checks below.
    ASSERT_NE(frame[0], frame[1]);
    gdisplay_frame(0);
    ASSERT_EQ(gzoom(-2, 630, 500, -2, 0), 1);
    EXPECT_EQ(mismatches(frame[0], 320, 256, 2), 0);
    // Another frame is shown at the same magnification and centre.
    gdisplay_frame(1);
    EXPECT_EQ(mismatches(frame[1], 320, 256, 2), 0);
    // Zooming again magnifies the frame's own pixels, around the pointer
    // taken back to frame pixels.
    ASSERT_EQ(gzoom(-2, 320, 256, -2, 0), 1);
    EXPECT_EQ(gget_zoom(), 4);
    // Window point (320, 256) at 2x is frame pixel (320 + 160, 256 + 128) = (480, 384). Half of
    // the 160 x 128 region is taken off, which gives (400, 320).
    EXPECT_EQ(mismatches(frame[1], 400, 320, 4), 0);
    EXPECT_FLOAT_EQ(xZ_p(4), 401);
    gunzoom();
    EXPECT_EQ(grab(gget_root_window()), frame[1]);
    EXPECT_EQ(gget_cur_frame(), 1);

    // At the limit another frame is still shown: that is no further zoom.
    ASSERT_EQ(gzoom(-2, 0, 0, 1024, 0), 1);
    CaptureStderr();
    gdisplay_frame(0);
    EXPECT_EQ(GetCapturedStderr(), "");
    // At 1024x one frame pixel is larger than the whole window, so every window pixel must have
    // the colour of pixel (0, 0) of frame 0.
    EXPECT_EQ(grab(gget_root_window()), std::vector<unsigned long>(frame[0].size(), frame[0][0]));
}

TEST_F(GksZoom, WithoutACurrentFrameThePictureIsZoomed) {
    ASSERT_EQ(gcreate_frame(0), 0);
    gselect_frame(-3);
    draw_pattern(2);
    std::vector<unsigned long> picture = grab(gget_base_window());
    // Precondition of the test: a frame exists but none is current, so the zoom has to take its
    // pixels from the base window.
    ASSERT_EQ(gget_cur_frame(), -1);
    ASSERT_EQ(gzoom(-2, 100, 50, -2, 0), 1);
    EXPECT_EQ(mismatches(picture, 0, 0, 2), 0);
    gunzoom();
    EXPECT_EQ(grab(gget_base_window()), picture);
}

TEST_F(GksZoom, AWindowOfAnotherProcessNeverZooms) {
    gclose_ws(1);
    Display* dpy = XOpenDisplay(x.name().c_str());
    ASSERT_NE(dpy, nullptr);
    Pixmap pix = XCreatePixmap(dpy, DefaultRootWindow(dpy), 200, 100, (unsigned)DefaultDepth(dpy, 0));
    // Xlib buffers requests. The pixmap must exist in the server before another connection names
    // it by its id.
    XSync(dpy, False);
    std::string conn = x.name();
    conn += ",";
    conn += std::to_string(pix);
    conn += ":200x100:0";
    ASSERT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), 0);
    // Tried with a multiplying factor and with a plain one; both are refused.
    EXPECT_EQ(gzoom(-2, 10, 10, -2, 0), 0);
    EXPECT_EQ(gzoom(-2, 10, 10, 4, 0), 0);
    EXPECT_EQ(gget_zoom(), 1);
    EXPECT_EQ(gunzoom(), 0);
    // The workstation is closed before the pixmap goes, since the pixmap belongs to the second
    // connection and is freed there.
    gclose_ws(1);
    XFreePixmap(dpy, pix);
    XCloseDisplay(dpy);
}
