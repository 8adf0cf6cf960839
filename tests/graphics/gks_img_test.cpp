// Window images: the capture equals what xwd reads from the drawable, an
// image drawn at a negative offset lands inside the viewport's right
// edge, overlays leave the background's pixels, the saving type picks the
// file format, the window keys write files equal to their captures, an
// 8-bit PseudoColor screen captures and draws through its colormap, and
// the capture reads the same pixels through shared memory and through the
// connection.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "foundation/resrc.h"
#include "gks_fixture.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_img.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_tran.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool.h"
#include "map/region.h"

// After the test framework, whose names Xlib's macros would change.
#include <X11/extensions/XShm.h>

namespace {

// RGB bytes of a captured record: palette entries or the channels under
// the masks (8 bits each).
std::string capture_rgb(const IMG_report& im) {
    std::string s;
    auto chan = [](unsigned int v, unsigned int mask) {
        if (mask == 0) return static_cast<unsigned char>(0);
        while ((mask & 1) == 0) {
            mask >>= 1;
            v >>= 1;
        }
        return static_cast<unsigned char>((v & mask) * 255 / mask);
    };
    for (int j = 0; j < im.height; ++j) {
        const unsigned char* line = im.data + static_cast<size_t>(j) * im.bytes_line;
        for (int i = 0; i < im.width; ++i) {
            const unsigned int v = img_pixel(&im, line, i);
            if (im.color_type == 1) {
                const IMG_color& c = im.colors[v < static_cast<unsigned>(im.num_colors) ? v : 0];
                for (float f : {c.r, c.g, c.b}) s.push_back(static_cast<char>(static_cast<unsigned char>(255 * f)));
            } else {
                for (unsigned int m : {im.red, im.grn, im.blu}) s.push_back(static_cast<char>(chan(v, m)));
            }
        }
    }
    return s;
}

// RGB bytes of an image file as an independent reader decodes it (netpbm
// for XWD, ImageMagick otherwise).
std::string file_rgb(const std::string& file) {
    std::string out;
    const bool xwd = file.size() > 4 && file.compare(file.size() - 4, 4, ".xwd") == 0;
    zor_test::run_command(xwd ? "xwdtopnm " + file + " 2>/dev/null | /usr/bin/convert ppm:- -depth 8 rgb:-"
                              : "/usr/bin/convert " + file + " -depth 8 rgb:- 2>/dev/null",
                          &out);
    return out;
}

// The bytes of a PNG file without its "Creation Time" text chunk.
std::string png_without_time(const std::string& file) {
    std::string b;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.append(buf, n);
        std::fclose(f);
    }
    std::string out = b.substr(0, 8);
    for (size_t at = 8; at + 12 <= b.size();) {
        const size_t len = (size_t)(unsigned char)b[at] << 24 | (size_t)(unsigned char)b[at + 1] << 16 |
                           (size_t)(unsigned char)b[at + 2] << 8 | (unsigned char)b[at + 3];
        const std::string chunk = b.substr(at, 12 + len);
        if (chunk.compare(4, 4, "tEXt") != 0 || chunk.compare(8, 14, std::string("Creation Time\0", 14)) != 0)
            out += chunk;
        at += 12 + len;
    }
    return out;
}

// A palette image of w x h: index 0 left of the middle, index 1 right.
IMG_report two_colour_image(int w, int h, IMG_color left, IMG_color right) {
    IMG_report im;
    IMG_init(&im);
    im.width = w;
    im.height = h;
    im.depth = im.bits_pixel = 8;
    im.bytes_line = w;
    im.color_type = 1;
    im.num_colors = 2;
    im.colors = static_cast<IMG_color*>(std::malloc(2 * sizeof(IMG_color)));
    im.colors[0] = left;
    im.colors[1] = right;
    im.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * h));
    for (int k = 0; k < w * h; ++k) im.data[k] = static_cast<unsigned char>(k % w >= w / 2);
    return im;
}

// A direct-colour image of w x h whose colour changes from pixel to pixel:
// red across, green down, blue against red; none is black.
IMG_report gradient_image(int w, int h) {
    IMG_report im;
    IMG_init(&im);
    im.width = w;
    im.height = h;
    im.depth = 24;
    im.bits_pixel = 32;
    im.bytes_line = 4 * w;
    im.color_type = 0;
    im.red = 0xFF0000;
    im.grn = 0xFF00;
    im.blu = 0xFF;
    im.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(4) * w * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            unsigned char* p = im.data + 4 * (static_cast<size_t>(j) * w + i);
            p[0] = 0;
            p[1] = static_cast<unsigned char>(i * 255 / std::max(w - 1, 1));
            p[2] = static_cast<unsigned char>(64 + j * 191 / std::max(h - 1, 1));
            p[3] = static_cast<unsigned char>(255 - i * 255 / std::max(w - 1, 1));
        }
    return im;
}

// The largest difference of a channel between two RGB byte strings of one
// size (256 when the sizes differ).
int worst_channel(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::abs(static_cast<unsigned char>(a[k]) - static_cast<unsigned char>(b[k])));
    return worst;
}

// Colour of a window pixel as (r << 16 | g << 8 | b), through the
// window's colormap on any visual.
unsigned long rgb_at(const std::string& display, Drawable d, int x, int y) {
    const Colormap cmap = gget_colormap();
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return ~0ul;
    XImage* img = XGetImage(dpy, d, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long rgb = ~0ul;
    if (img != nullptr) {
        XColor c;
        c.pixel = XGetPixel(img, 0, 0);
        XQueryColor(dpy, cmap, &c);
        rgb = ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
        XDestroyImage(img);
    }
    XCloseDisplay(dpy);
    return rgb;
}

TEST_F(GksWindow, CaptureEqualsTheDrawable) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0.8f, 0.3f, 1);
    gupdate_window();
    gsync();
    IMG_report im;
    ASSERT_EQ(gget_image(&im), 1);
    EXPECT_EQ(im.color_type, 0);  // TrueColor: no table
    EXPECT_EQ(im.num_colors, 0);
    EXPECT_EQ(im.depth, 24);
    const std::string dir = zor_test::make_temp_dir("zorcap");
    std::string out;
    // Pixels read through a connection of another client agree.
    int checked = 0;
    for (int j = 0; j < im.height; j += 41)
        for (int i = 0; i < im.width; i += 37, ++checked)
            ASSERT_EQ(img_pixel(&im, im.data + static_cast<size_t>(j) * im.bytes_line, i) & 0xFFFFFF,
                      pixel_of(x.name(), gget_draw_window(), i, j) & 0xFFFFFF)
                << i << "," << j;
    EXPECT_GT(checked, 100);
    // The window shows the drawable: xwd's dump of it is the capture.
    const std::string ours = dir + "/ours.xwd", theirs = dir + "/theirs.xwd";
    ASSERT_EQ(XWD_write(ours.c_str(), &im), 1);
    ASSERT_EQ(x.run("xwd -silent -nobdrs -id " + window_id() + " > " + theirs), 0);
    EXPECT_EQ(zor_test::image_diff("xwd:" + ours, "xwd:" + theirs), 0);
    EXPECT_STREQ(im.info, gget_win_title());
    IMG_free(&im);
    // A window without a name.
    gset_win_title("");
    ASSERT_EQ(gget_image(&im), 1);
    EXPECT_STREQ(im.info, "xwdump");
    IMG_free(&im);

    // The saving type: GIF at start, PNG for 58, else XWD.
    struct Case {
        int type;
        const char* magic;
    };
    const Case cases[] = {{-1, "GIF89a"}, {58, "\x89PNG"}, {3, ""}};
    for (const Case& c : cases) {
        if (c.type >= 0) gset_save_image_type(c.type);
        const std::string f = dir + "/save";
        ASSERT_EQ(gsave_image_file(f.c_str()), 1);
        IMG_report back;
        ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
        EXPECT_EQ(back.width, gget_window_width());
        if (c.magic[0] != '\0') {
            EXPECT_EQ(zor_test::slurp(f).compare(0, std::strlen(c.magic), c.magic), 0);
        }
        IMG_free(&back);
    }
    zor_test::run_command("rm -rf " + dir, &out);
}

TEST_F(GksWindow, ImageAtANegativeOffsetAndCutToTheViewport) {
    ASSERT_EQ(open_own(), 0);
    IMG_report im;
    IMG_init(&im);
    im.width = 100;
    im.height = 50;
    im.depth = im.bits_pixel = 8;
    im.bytes_line = 100;
    im.color_type = 1;
    im.num_colors = 2;
    im.colors = static_cast<IMG_color*>(std::malloc(2 * sizeof(IMG_color)));
    im.colors[0] = {0, 0, 1};
    im.colors[1] = {1, 1, 0};
    im.data = static_cast<unsigned char*>(std::malloc(5000));
    for (int k = 0; k < 5000; ++k) im.data[k] = static_cast<unsigned char>(k % 100 >= 50);
    XRectangle vp;
    gget_xviewport(&vp);
    gload_image(&im, -10, 0);
    gsync();
    const int right = vp.x + vp.width - 10 - 1;  // the image's last column
    EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), right, vp.y + 5), 0xFFFF00ul);
    EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), right - 60, vp.y + 5), 0x0000FFul);
    EXPECT_NE(pixel_of(x.name(), gget_draw_window(), right + 1, vp.y + 5), 0xFFFF00ul);
    // The record keeps its indices and draws the same again.
    EXPECT_EQ(im.data[99], 1);
    IMG_free(&im);

    // An image larger than the viewport is cut to it (its rows of 3 bytes a
    // pixel, an odd number of pixels, are no whole number of 4 bytes).
    Glim win = {0, 1, 0, 1}, view = {0.1f, 0.5f, 0.2f, 0.6f};
    gset_win(1, &win);
    gset_vp(1, &view);
    gsel_norm_tran(1);
    gget_xviewport(&vp);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    IMG_report big = two_colour_image((vp.width + 60) | 1, vp.height + 60, {0, 1, 0}, {0, 1, 0});
    gload_image(&big, 0, 0);
    gsync();
    const int r = vp.x + vp.width, b = vp.y + vp.height;
    EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), r - 1, b - 1) & 0xFFFFFF, 0x00FF00ul);
    EXPECT_NE(pixel_of(x.name(), gget_draw_window(), r, vp.y + 5) & 0xFFFFFF, 0x00FF00ul) << "right of it";
    EXPECT_NE(pixel_of(x.name(), gget_draw_window(), vp.x + 5, b) & 0xFFFFFF, 0x00FF00ul) << "below it";
    IMG_free(&big);

    // A 16-bit image has no conversion for a 24-bit window: nothing is
    // drawn, with a warning.
    fill_rect(0, 0, 1, 1);
    gsync();
    const unsigned long before = pixel_of(x.name(), gget_draw_window(), vp.x + 5, vp.y + 5);
    IMG_report deep;
    IMG_init(&deep);
    deep.width = 20;
    deep.height = 10;
    deep.depth = deep.bits_pixel = 16;
    deep.bytes_line = 40;
    deep.color_type = 0;
    deep.data = static_cast<unsigned char*>(std::calloc(400, 1));
    testing::internal::CaptureStderr();
    gload_image(&deep, 0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No conversion of a 16-bit image for a 24-bit window"), std::string::npos) << said;
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), vp.x + 5, vp.y + 5), before);
    IMG_free(&deep);
}

TEST_F(GksWindow, DumpWithALatLonDomain) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    gupdate_window();
    Domain d;
    DOM_init(&d);
    d.proj = 2;
    d.clat = 40;
    d.clon = -100;
    d.dx = 0.5f;
    d.dy = 0.25f;
    d.nx = 101;
    d.ny = 81;
    MAP_domain(&d);
    PLT_label_strcpy(0, "Surface");
    PLT_label_strcpy(2, "12Z 5 JUL 2026");
    PLT_label_strcpy(5, "GFS");
    const std::string dir = zor_test::make_temp_dir("zordump");
    const std::string f = dir + "/dump.img";
    std::string out;
    // A view offset of at most 0.7 takes the map's domain, fitted to the
    // window; a larger one writes the size line only.
    for (float offset : {0.5f, 0.9f}) {
        PLT_set_view_offset(offset);
        ASSERT_EQ(IMG_dump(f.c_str()), 1);
        IMG_report im;
        ASSERT_EQ(IMG_read(f.c_str(), &im, 0), 1);
        const int w = gget_window_width(), h = gget_window_height();
        EXPECT_EQ(im.width, w);
        EXPECT_EQ(im.height, h);
        EXPECT_STREQ(im.info, "Surface [GFS]");
        EXPECT_STREQ(im.datim, "12Z 5 JUL 2026");
        if (offset < 0.7f) {
            EXPECT_EQ(im.domain.proj, 2);
            EXPECT_EQ(im.domain.nx, w);
            EXPECT_EQ(im.domain.ny, h);
            EXPECT_NEAR(im.domain.dx, 0.5 * 100 / (w - 1), 1e-5);
            EXPECT_NEAR(im.domain.dy, 0.25 * 80 / (h - 1), 1e-5);
            EXPECT_FLOAT_EQ(im.domain.clat, 40);
        } else {
            EXPECT_EQ(im.domain.proj, -9999);
        }
        // Each pixel is the mean of its three colour bytes.
        EXPECT_EQ(im.data[static_cast<size_t>(h / 2) * im.bytes_line + w / 2], 85);
        IMG_free(&im);
    }
    // A window one pixel wide keeps the map's dx and takes its own size.
    ASSERT_EQ(gresize_window(1, 40), 1);
    PLT_set_view_offset(0.5f);
    ASSERT_EQ(IMG_dump(f.c_str()), 1);
    IMG_report one;
    ASSERT_EQ(IMG_read(f.c_str(), &one, 0), 1);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.height, 40);
    EXPECT_EQ(one.domain.nx, 1);
    EXPECT_FLOAT_EQ(one.domain.dx, 0.5f);
    EXPECT_NEAR(one.domain.dy, 0.25 * 80 / 39, 1e-5);
    IMG_free(&one);
    zor_test::run_command("rm -rf " + dir, &out);
}

TEST_F(GksWindow, OverlayLeavesTheBackgroundsPixels) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    XRectangle vp;
    gget_xviewport(&vp);
    // Index 0 has the background's colour, index 1 is yellow.
    IMG_color back;
    gget_color_rgb(-1, &back.r, &back.g, &back.b);
    IMG_report im = two_colour_image(60, 20, back, {1, 1, 0});
    struct Case {
        const char* background;
        unsigned long left, right;  // pixels of the two halves afterwards
    };
    const Case cases[] = {{"", 0xFF0000ul, 0xFFFF00ul}, {nullptr, 0xFF0000ul, 0xFFFF00ul}, {"yellow", 0, 0xFF0000ul}};
    for (const Case& c : cases) {
        fill_rect(0, 0, 1, 1);
        goverlay_image(&im, c.background, 5, 5);
        gsync();
        const unsigned long left = c.left != 0 ? c.left : static_cast<unsigned long>(gget_color_ind(-1)) & 0xFFFFFF;
        const std::string what = c.background == nullptr ? "NULL" : c.background;
        EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), vp.x + 5 + 10, vp.y + 10) & 0xFFFFFF, left) << what;
        EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), vp.x + 5 + 50, vp.y + 10) & 0xFFFFFF, c.right) << what;
        EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), vp.x + 5 + 70, vp.y + 10) & 0xFFFFFF, 0xFF0000ul) << what;
    }
    // The clip mask is gone: a plain load draws every pixel again.
    gload_image(&im, 5, 5);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_draw_window(), vp.x + 5 + 10, vp.y + 10) & 0xFFFFFF,
              static_cast<unsigned long>(gget_color_ind(-1)) & 0xFFFFFF);
    IMG_free(&im);
}

// A frame with an overlaid gradient holds far more than 256 colours: the
// PNG dump is RGB and equals the XWD dump (and the capture) pixel for
// pixel; the GIF dump keeps every pixel near its colour, from a palette
// built from the frame.
TEST_F(GksWindow, DumpsOfMoreColoursThanAPaletteKeepThem) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 1, 0);
    gset_fill_colr_ind(2);
    fill_rect(0.5f, 0.5f, 1, 1);
    IMG_report g = gradient_image(300, 40);
    goverlay_image(&g, "", 10, 10);
    IMG_free(&g);
    gupdate_window();
    gsync();
    IMG_report cap;
    ASSERT_EQ(gget_image(&cap), 1);
    const std::string pixels = capture_rgb(cap);
    IMG_free(&cap);
    const std::string dir = zor_test::make_temp_dir("zordumps");
    struct Dump {
        int type;
        const char* name;
        int near;  // largest channel difference to the window's
    };
    for (const Dump& d : {Dump{3, "d.xwd", 0}, Dump{58, "d.png", 0}, Dump{56, "d.gif", 16}}) {
        const std::string f = dir + "/" + d.name;
        gset_save_image_type(d.type);
        ASSERT_EQ(gsave_image_file(f.c_str()), 1) << d.name;
        EXPECT_LE(worst_channel(file_rgb(f), pixels), d.near) << d.name;
    }
    std::string out;
    zor_test::run_command("pngcheck -v " + dir + "/d.png 2>&1", &out);
    EXPECT_NE(out.find("24-bit RGB"), std::string::npos) << out;
    zor_test::run_command("rm -rf " + dir, &out);
}

// ---- window keys ----

class GksImageKeys : public GksWindow {
protected:
    std::string dir;
    void SetUp() override {
        GksWindow::SetUp();
        dir = zor_test::make_temp_dir("zorkeys");
        ASSERT_FALSE(dir.empty());
        RES_put("image_path", dir.c_str());
    }
    void TearDown() override {
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
        GksWindow::TearDown();
    }
    // Presses `keys` in the window and handles events until `file` exists.
    bool press_for(const std::string& keys, const std::string& file) {
        x.run("xdotool mousemove --window " + window_id() + " 30 40 key " + keys);
        if (!zor_test::wait_until([&] {
                gcheck_event();
                return access(file.c_str(), F_OK) == 0;
            }))
            return false;
        // The file is complete once the key's work is.
        for (int k = 0; k < 10; ++k) gcheck_event();
        return true;
    }
};

void ignore_event(int, char*, float, float) {}

TEST_F(GksImageKeys, AltGAndAltXWriteTheirCaptures) {
    ASSERT_EQ(open_own(), 0);
    gset_mouse_callback(ignore_event);
    gset_input_mode(1);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0.1f, 0.1f, 0.5f, 0.4f);
    gupdate_window();
    struct Case {
        const char* title;
        const char* keys;
        const char* file;
    };
    const Case cases[] = {{"Surface Map", "alt+g", "Surfa.gif"},
                          {"Surface Map", "alt+x", "Surfa.xwd"},
                          {"a/b c", "alt+g", "a_b_c.gif"}};
    for (const Case& c : cases) {
        gset_win_title(c.title);
        const std::string file = dir + "/" + c.file;
        ASSERT_TRUE(press_for(c.keys, file)) << c.file;
        IMG_report cap;
        ASSERT_EQ(gget_image(&cap), 1);
        EXPECT_EQ(file_rgb(file), capture_rgb(cap)) << c.file;
        IMG_free(&cap);
    }
    std::string out;
    zor_test::run_command("ls " + dir, &out);
    EXPECT_EQ(out, "Surfa.gif\nSurfa.xwd\na_b_c.gif\n") << "nothing outside the image directory";
}

TEST_F(GksImageKeys, LoopingFramesGiveOneFileEach) {
    ASSERT_EQ(open_own(), 0);
    gset_mouse_callback(ignore_event);
    gset_input_mode(1);
    gset_win_title("My plot");
    for (int i = 0; i < 3; ++i) {
        define(2 + i, i == 0 ? 1.0f : 0, i == 1 ? 1.0f : 0, i == 2 ? 1.0f : 0);
        ASSERT_EQ(gcreate_frame(i), i);
        gselect_frame(i);
        gset_fill_colr_ind(2 + i);
        fill_rect(0, 0, 0.3f + 0.1f * i, 0.5f);
    }
    gdisplay_frame(0);
    gset_looping(1);
    for (const char* ext : {"gif", "xwd"}) {
        const std::string last = dir + "/My_pl-02." + ext;
        ASSERT_TRUE(press_for(std::string("alt+") + (ext[0] == 'g' ? "g" : "x"), last)) << ext;
        for (int i = 0; i < 3; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "/My_pl-%02d.%s", i, ext);
            gselect_frame(i);
            IMG_report cap;
            ASSERT_EQ(gget_image(&cap), 1);
            EXPECT_EQ(file_rgb(dir + name), capture_rgb(cap)) << name;
            IMG_free(&cap);
        }
    }
    gset_looping(0);
}

// ---- an 8-bit PseudoColor screen ----

class GksPseudoColor : public ::testing::Test {
protected:
    zor_test::Xvfb x;
    std::string dir;
    void SetUp() override {
        reset_all();
        ASSERT_TRUE(x.start("1024x768x8")) << "Xvfb did not start";
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(gopen_ws(1, x.name().c_str(), DEV_DISPLAY), 0);
        dir = zor_test::make_temp_dir("zorpseudo");
        alarm(180);
    }
    void TearDown() override {
        alarm(0);
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
        reset_all();
        x.stop();
    }
};

TEST_F(GksPseudoColor, CaptureSaveAndDrawThroughTheColormap) {
    ASSERT_EQ(gget_win_depth(), 8);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0.5f, 0.4f, 0.8f);
    XRectangle vp;
    gget_xviewport(&vp);
    // Index 0 blue, index 1 the background's colour.
    IMG_color back;
    gget_color_rgb(-1, &back.r, &back.g, &back.b);
    IMG_report im = two_colour_image(100, 50, {0, 0, 1}, back);
    gload_image(&im, 0, 0);
    gload_image(&im, 0, 60);  // drawn twice from one record
    EXPECT_EQ(im.data[99], 1) << "the record keeps its indices";
    gsync();
    for (int y : {10, 70}) {
        EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 10, vp.y + y), 0x0000FFul) << y;
    }

    IMG_report cap;
    ASSERT_EQ(gget_image(&cap), 1);
    EXPECT_EQ(cap.depth, 8);
    EXPECT_EQ(cap.color_type, 1);
    EXPECT_EQ(cap.num_colors, 256);
    const unsigned int v = img_pixel(&cap, cap.data + static_cast<size_t>(vp.y + 10) * cap.bytes_line, vp.x + 10);
    EXPECT_EQ(cap.colors[v].b, 1.0f);
    EXPECT_EQ(cap.colors[v].r, 0.0f);
    // Saved as GIF and as XWD (12-byte colour entries), both read by
    // other tools as the capture.
    struct Case {
        int type;
        const char* name;
    };
    for (const Case& c : {Case{56, "p.gif"}, Case{58, "p.png"}, Case{3, "p.xwd"}}) {
        const std::string f = dir + "/" + c.name;
        gset_save_image_type(c.type);
        ASSERT_EQ(gsave_image_file(f.c_str()), 1) << c.name;
        EXPECT_EQ(file_rgb(f), capture_rgb(cap)) << c.name;
    }
    IMG_free(&cap);

    // An overlay leaves out the palette colour equal to the background.
    fill_rect(0, 0, 1, 1);
    goverlay_image(&im, "", 0, 0);
    gsync();
    EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 10, vp.y + 10), 0x0000FFul);
    EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 90, vp.y + 10), 0xFF0000ul);
    IMG_free(&im);
}

// ---- a 24-bit DirectColor screen ----

// Each channel of a pixel names an entry of that channel's own colour map:
// the capture and its dumps carry the colours those entries hold, the
// window's colours.
TEST(GksDirectColor, CaptureAndDumpsCarryTheWindowsColours) {
    reset_all();
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start("1024x768x24", {"-cc", "5"})) << "Xvfb did not start";
    const std::string dir = zor_test::make_temp_dir("zordirect");
    alarm(180);
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, x.name().c_str(), DEV_DISPLAY), 0);
    ASSERT_EQ(gget_visual()->c_class, DirectColor);
    const float rgb[][3] = {{1, 0, 0}, {0, 0.5f, 1}, {1, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        define(2 + k, rgb[k][0], rgb[k][1], rgb[k][2]);
        gset_fill_colr_ind(2 + k);
        fill_rect(0.3f * k, 0.1f, 0.3f * k + 0.25f, 0.5f);
    }
    gupdate_window();
    gsync();
    XRectangle vp;
    gget_xviewport(&vp);
    IMG_report cap;
    ASSERT_EQ(gget_image(&cap), 1);
    const std::string pixels = capture_rgb(cap);
    // Points inside the three rectangles and the background.
    for (float fx : {0.1f, 0.4f, 0.7f, 0.95f}) {
        const int px = vp.x + (int)(fx * vp.width), py = vp.y + (int)(0.8f * vp.height);
        const unsigned long want = rgb_at(x.name(), gget_draw_window(), px, py);
        const size_t at = 3 * ((size_t)py * cap.width + px);
        const unsigned long got = (unsigned long)(unsigned char)pixels[at] << 16 |
                                  (unsigned long)(unsigned char)pixels[at + 1] << 8 | (unsigned char)pixels[at + 2];
        EXPECT_EQ(got, want) << fx;
    }
    struct Dump {
        int type;
        const char* name;
    };
    for (const Dump& d : {Dump{56, "d.gif"}, Dump{58, "d.png"}, Dump{3, "d.xwd"}}) {
        const std::string f = dir + "/" + d.name;
        gset_save_image_type(d.type);
        ASSERT_EQ(gsave_image_file(f.c_str()), 1) << d.name;
        EXPECT_EQ(file_rgb(f), pixels) << d.name;
    }
    IMG_free(&cap);

    // Overlay images are drawn in their own colours: each channel of a
    // pixel names an entry of that channel's map holding the intensity. A
    // red palette image is red; a gradient's pixels are its colours.
    IMG_report red = two_colour_image(40, 10, {1, 0, 0}, {1, 0, 0});
    goverlay_image(&red, "", 5, 5);
    IMG_free(&red);
    IMG_report g = gradient_image(64, 16);
    goverlay_image(&g, "", 5, 30);
    gsync();
    EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 15, vp.y + 8), 0xFF0000ul);
    for (int i : {0, 21, 42, 63})
        for (int j : {0, 15}) {
            const unsigned char* p = g.data + 4 * (static_cast<size_t>(j) * 64 + i);
            const unsigned long got = rgb_at(x.name(), gget_draw_window(), vp.x + 5 + i, vp.y + 30 + j);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(static_cast<int>((got >> (16 - 8 * k)) & 0xFF), p[1 + k], 2) << i << " " << j << " " << k;
        }
    IMG_free(&g);
    alarm(0);
    std::string out;
    zor_test::run_command("rm -rf " + dir, &out);
    reset_all();
}

// On a 16-bit DirectColor screen each channel's map holds 32 or 64
// entries: every colour of a table of a hundred is drawn, each as near as
// the channels' levels allow (none refused and drawn white).
TEST(GksDirectColor, SixteenBitScreenDrawsEveryColourOfTheTable) {
    reset_all();
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start("1024x768x16", {"-cc", "5"})) << "Xvfb did not start";
    alarm(180);
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, x.name().c_str(), DEV_DISPLAY), 0);
    ASSERT_EQ(gget_visual()->c_class, DirectColor);
    ASSERT_EQ(gget_win_depth(), 16);
    XRectangle vp;
    gget_xviewport(&vp);
    constexpr int n = 100;
    auto colour = [](int i, int k) { return static_cast<float>((i * (37 + 50 * k) + 20 * k) % 101) / 100.0f; };
    for (int i = 0; i < n; ++i) {
        define(2 + i, colour(i, 0), colour(i, 1), colour(i, 2));
        gset_fill_colr_ind(2 + i);
        const float x0 = static_cast<float>(i % 10) / 10, y0 = static_cast<float>(i / 10) / 10;
        fill_rect(x0, y0, x0 + 0.09f, y0 + 0.09f);
    }
    gupdate_window();
    gsync();
    for (int i = 0; i < n; ++i) {
        const int px = vp.x + static_cast<int>((static_cast<float>(i % 10) / 10 + 0.045f) * vp.width);
        const int py = vp.y + static_cast<int>((1 - (static_cast<float>(i / 10) / 10 + 0.045f)) * vp.height);
        const unsigned long got = rgb_at(x.name(), gget_draw_window(), px, py);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<int>((got >> (16 - 8 * k)) & 0xFF), 255 * colour(i, k), 6) << i << " " << k;
    }
    // An overlay's colours too.
    IMG_report red = two_colour_image(40, 10, {1, 0, 0}, {0, 0, 1});
    goverlay_image(&red, "", 5, 5);
    IMG_free(&red);
    gsync();
    EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 10, vp.y + 8), 0xFF0000ul);
    EXPECT_EQ(rgb_at(x.name(), gget_draw_window(), vp.x + 40, vp.y + 8), 0x0000FFul);
    alarm(0);
    reset_all();
}

// ---- the ways a capture reads the drawing ----

// A capture reads the drawing through memory shared with the server where
// it can, and through the connection where the server lacks that
// extension or refuses to attach the memory (a client across a network).
struct CapturePath {
    const char* name;
    std::vector<std::string> options;  // of the server
    bool tcp;                          // the window's client connects by TCP
    int shared;                        // 1 when the memory can be attached
};

void PrintTo(const CapturePath& p, std::ostream* os) { *os << p.name; }

class GksCapturePaths : public ::testing::TestWithParam<CapturePath> {
protected:
    zor_test::Xvfb x;
    std::string dir;
    void SetUp() override {
        reset_all();
        ASSERT_TRUE(x.start("1024x768x24", GetParam().options)) << "Xvfb did not start";
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        dir = zor_test::make_temp_dir("zorpath");
        alarm(180);
    }
    void TearDown() override {
        alarm(0);
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
        reset_all();
        x.stop();
    }
};

// 1 when a client on `display` can attach a shared segment to the server.
int can_attach(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return -1;
    int ok = 0;
    if (XShmQueryExtension(dpy)) {
        XShmSegmentInfo info{};
        info.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        static bool refused;
        refused = false;
        XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) {
            refused = true;
            return 0;
        });
        XShmAttach(dpy, &info);
        XSync(dpy, False);
        XSetErrorHandler(old);
        ok = refused ? 0 : 1;
        if (ok) XShmDetach(dpy, &info);
        XSync(dpy, False);
        shmdt(info.shmaddr);
        shmctl(info.shmid, IPC_RMID, nullptr);
    }
    XCloseDisplay(dpy);
    return ok;
}

TEST_P(GksCapturePaths, EveryPathReadsTheDrawing) {
    const CapturePath& path = GetParam();
    const std::string display = (path.tcp ? "127.0.0.1" : "") + x.name();
    ASSERT_EQ(can_attach(display), path.shared) << "the server is not set up as the case needs";
    ASSERT_EQ(gopen_ws(1, display.c_str(), DEV_DISPLAY), 0);
    // Rectangles of colour at heights that fall across the capture's bands.
    const float rgb[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {0.5f, 0.5f, 0.5f}};
    for (int k = 0; k < 7; ++k) {
        define(2 + k, rgb[k][0], rgb[k][1], rgb[k][2]);
        gset_fill_colr_ind(2 + k);
        fill_rect(0.1f * k, 0.13f * k, 0.1f * k + 0.35f, 0.13f * k + 0.2f);
    }
    gupdate_window();
    gsync();
    IMG_report im;
    ASSERT_EQ(gget_image(&im), 1);
    ASSERT_EQ(im.width, gget_window_width());
    ASSERT_EQ(im.height, gget_window_height());
    // Every pixel agrees with another client's reading of the drawable.
    Display* other = XOpenDisplay(x.name().c_str());
    ASSERT_NE(other, nullptr);
    XImage* theirs = XGetImage(other, gget_draw_window(), 0, 0, static_cast<unsigned>(im.width),
                               static_cast<unsigned>(im.height), AllPlanes, ZPixmap);
    ASSERT_NE(theirs, nullptr);
    long differ = 0;
    for (int j = 0; j < im.height; ++j)
        for (int i = 0; i < im.width; ++i)
            if ((img_pixel(&im, im.data + static_cast<size_t>(j) * im.bytes_line, i) & 0xFFFFFF) !=
                (XGetPixel(theirs, i, j) & 0xFFFFFF))
                ++differ;
    XDestroyImage(theirs);
    XCloseDisplay(other);
    EXPECT_EQ(differ, 0);
    // The dumps, reduced band by band, read back as the capture.
    struct Dump {
        int type;
        const char* name;
    };
    for (const Dump& d : {Dump{56, "p.gif"}, Dump{58, "p.png"}, Dump{3, "p.xwd"}}) {
        const std::string f = dir + "/" + d.name;
        gset_save_image_type(d.type);
        ASSERT_EQ(gsave_image_file(f.c_str()), 1) << d.name;
        EXPECT_EQ(file_rgb(f), capture_rgb(im)) << d.name;
    }
    // The PNG file made band by band is the one the writer makes of the
    // whole capture.
    const std::string whole = dir + "/w.png";
    ASSERT_EQ(PNG_write(whole.c_str(), &im), 1);
    EXPECT_EQ(png_without_time(dir + "/p.png"), png_without_time(whole));
    EXPECT_GT(png_without_time(whole).size(), 800u);
    IMG_free(&im);
}

INSTANTIATE_TEST_SUITE_P(Servers, GksCapturePaths,
                         ::testing::Values(CapturePath{"Shared", {}, false, 1},
                                           CapturePath{"NoExtension", {"-extension", "MIT-SHM"}, false, 0},
                                           CapturePath{"OverTcp", {"-listen", "tcp"}, true, 0}),
                         [](const ::testing::TestParamInfo<CapturePath>& p) { return std::string(p.param.name); });

}  // namespace
