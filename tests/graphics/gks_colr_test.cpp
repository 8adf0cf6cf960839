// The colour table and X colours: exact colours on a true-colour screen,
// recolouring through read-write cells on a pseudo-colour screen, the
// any-index requests and the background.
#include "gks_fixture.h"

#include "graphics/gks_colr_internal.h"
#include "graphics/gks_x11_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/colors.h"

#include <cstdio>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class GksColr : public GksWindow {
protected:
    std::string dir;
    void SetUp() override {
        GksWindow::SetUp();
        dir = zor_test::make_temp_dir("gks_colr");
        ASSERT_FALSE(dir.empty());
    }
    // The window's inside on the screen, captured into dir/name.png.
    std::string capture(const std::string& name) {
        gupdate_window();
        int ix = 0, iy = 0, w = 0, h = 0;
        Window child;
        XTranslateCoordinates(gget_display(), gget_root_window(), DefaultRootWindow(gget_display()), 0, 0, &ix, &iy,
                              &child);
        gget_win_size(&w, &h);
        std::string png = dir + "/" + name + ".png";
        EXPECT_TRUE(x.capture(png, ix, iy, w, h));
        return png;
    }
    // A part of a capture, compared with a plain colour: pixels that differ.
    long differ(const std::string& png, int x0, int y0, int w, int h, const char* colour) {
        std::string part = png + "-" + std::to_string(x0) + "-" + std::to_string(y0) + ".png";
        std::string plain = part + ".plain.png";
        std::string out;
        char geom[64];
        std::snprintf(geom, sizeof geom, "%dx%d+%d+%d", w, h, x0, y0);
        zor_test::run_command("/usr/bin/convert " + png + " -crop " + geom + " +repage " + part, &out);
        zor_test::run_command("/usr/bin/convert -size " + std::to_string(w) + "x" + std::to_string(h) + " 'xc:" +
                                  colour + "' " + plain,
                              &out);
        return zor_test::image_diff(part, plain);
    }
};

// Pixel rectangle of side 40 number i in a row from (20, 20).
void fill_box(int i) {
    float x0 = (20.0f + 50.0f * (float)i) / 511.0f;
    fill_rect(x0, 1 - 60.0f / 511.0f, x0 + 40.0f / 511.0f, 1 - 20.0f / 511.0f);
}

}  // namespace

TEST_F(GksColr, EveryIndexDrawsItsExactColour) {
    ASSERT_EQ(open_own(), 0);
    struct Case {
        int r, g, b;  // 8-bit components
        const char* hex;
    } cases[] = {
        {255, 0, 0, "#FF0000"},   {0, 255, 0, "#00FF00"},   {0, 0, 255, "#0000FF"},  {51, 102, 153, "#336699"},
        {1, 128, 254, "#0180FE"}, {200, 17, 99, "#C81163"}, {255, 255, 255, "#FFFFFF"},
    };
    int n = 0;
    for (const Case& c : cases) {
        define(10 + n, (float)c.r / 255.0f, (float)c.g / 255.0f, (float)c.b / 255.0f);
        gset_fill_colr_ind(10 + n);
        fill_box(n);
        n++;
    }
    EXPECT_EQ(gget_rw_colors(), 0) << "a true-colour screen grants no read-write cell";
    std::string png = capture("exact");
    n = 0;
    for (const Case& c : cases) {
        // The inside of each box, away from its outline.
        EXPECT_EQ(differ(png, 20 + 50 * n + 2, 22, 36, 36, c.hex), 0) << c.hex;
        n++;
    }
    EXPECT_EQ(differ(png, 0, 100, 640, 400, "#000000"), 0) << "background";
    // The true-colour pixel of 16-bit components, from the visual's masks.
    EXPECT_EQ(gget_color_rgb_Xval(0xffff, 0x8000, 0x1234), 0xff8012);
}

TEST_F(GksColr, SharedColoursKeepWhatWasDrawn) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_box(0);
    define(2, 0, 0, 1);
    fill_box(1);
    EXPECT_EQ(gget_rw_colors(), 0);
    std::string png = capture("shared");
    EXPECT_EQ(differ(png, 22, 22, 36, 36, "#FF0000"), 0);
    EXPECT_EQ(differ(png, 72, 22, 36, 36, "#0000FF"), 0);
}

TEST_F(GksColr, PrintAndInvalidIndices) {
    Gcolr_rep rep = {1, 1, 0};
    CaptureStderr();
    EXPECT_EQ(gset_colr_rep(1, 2, &rep), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_colr_rep: GKS not opened\n\n");
    ASSERT_EQ(open_own(), 0);
    int max = gget_max_colr();
    EXPECT_EQ(gset_colr_rep(1, 503, &rep), 0);
    EXPECT_EQ(gget_max_colr(), max);
    CaptureStderr();
    EXPECT_EQ(gset_colr_rep(1, 300, &rep), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_colr_rep: invalid color index: 300\n\n");
    EXPECT_EQ(gget_color_ind(5), -1);
    EXPECT_EQ(gis_valid_colr(-1), 1);
    EXPECT_EQ(gis_valid_colr(508), 1);
    EXPECT_EQ(gis_valid_colr(257), 0);
    EXPECT_EQ(gis_valid_colr(-2), 0);
}

TEST_F(GksColr, AnyIndexRequests) {
    ASSERT_EQ(open_own(), 0);
    for (int i = 0; i <= 5; i++) define(i, 0.1f * (float)i, 0.5f, 0.2f);
    EXPECT_EQ(gget_max_colr(), 5);
    // Within 0.01 (sum of the differences) of index 4: stored there again,
    // its pixel returned.
    int near = galloc_colr(-1, 0.402f, 0.503f, 0.2f);
    EXPECT_EQ(near, gget_color_ind(4));
    EXPECT_EQ(gget_max_colr(), 5);
    EXPECT_TRUE(gis_color_near(4, 0.402f, 0.503f, 0.2f, 0));
    EXPECT_TRUE(gis_color_near(gget_color_ind(4), 0.4f, 0.5f, 0.2f, 1));
    EXPECT_FALSE(gis_color_near(4, 0.41f, 0.5f, 0.2f, 0));
    // Nothing near: one above the highest so far.
    int pixel = galloc_colr(-1, 0.9f, 0.1f, 0.9f);
    EXPECT_EQ(gget_max_colr(), 6);
    EXPECT_EQ(gget_color_ind(6), pixel);
    float r, g, b;
    gget_color_rgb(6, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.9f);
    int r8, g8, b8;
    gget_color_rgb256(6, &r8, &g8, &b8);
    EXPECT_EQ(g8, 25);

    // A full table gives the nearest colour it has and changes nothing.
    define(255, 1, 1, 1);
    float br, bg, bb;
    gget_color_rgb(-1, &br, &bg, &bb);
    pixel = galloc_colr(-1, 0.88f, 0.12f, 0.95f);
    EXPECT_EQ(gget_max_colr(), 255);
    EXPECT_EQ(pixel, gget_color_ind(6));
    gget_color_rgb(6, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.9f);
    float br2, bg2, bb2;
    gget_color_rgb(-1, &br2, &bg2, &bb2);
    EXPECT_FLOAT_EQ(br2, br);
}

TEST_F(GksColr, Backgrounds) {
    struct Case {
        const char* setting;  // gset_background text; NULL: none
        const char* resource;
        bool inverse;
        const char* hex;
    } cases[] = {
        {nullptr, nullptr, false, "#000000"},
        {nullptr, nullptr, true, "#FFFFFF"},
        {"#336699", nullptr, false, "#336699"},
        {nullptr, "#102030", false, "#102030"},
        {"#336699", "#102030", false, "#336699"},  // the setting wins
        {"over", nullptr, false, "#000000"},
        {"NONE", nullptr, true, "#FFFFFF"},
        {"nosuchcolour", nullptr, false, "#000000"},
        {"zorblue", nullptr, false, "#336699"},  // a name of the colour table
    };
    // Nine windows opened and captured: a longer hang guard for loaded machines.
    alarm(300);
    int n = 0;
    for (const Case& c : cases) {
        gset_background(c.setting != nullptr ? c.setting : "");
        if (c.resource != nullptr) RES_put("background", c.resource);
        if (c.inverse) setenv("zorinverse", "", 1);
        CaptureStderr();  // no workstation yet for the table's new colour
        CLR_add("zorblue", 0.2f, 0.4f, 0.6f);
        GetCapturedStderr();
        ASSERT_EQ(open_own(), 0);
        std::string png = capture("back" + std::to_string(n++));
        EXPECT_EQ(differ(png, 0, 0, 640, 512, c.hex), 0) << (c.setting ? c.setting : "") << " " << c.hex;
        gclose_ws(1);
        reset_all();
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
}

class GksPseudo : public GksColr {
protected:
    void SetUp() override {
        reset_all();
        ASSERT_TRUE(x.start("800x600x8"));
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        dir = zor_test::make_temp_dir("gks_colr");
        alarm(60);
    }
};

TEST_F(GksPseudo, RedefiningAnIndexRecoloursWhatWasDrawn) {
    ASSERT_EQ(open_own(), 0);
    ASSERT_EQ(gget_visual()->c_class, PseudoColor);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    fill_box(0);
    EXPECT_EQ(gget_rw_colors(), 1);
    int pixel = gget_color_ind(2);
    std::string png = capture("pseudo_red");
    EXPECT_EQ(differ(png, 22, 22, 36, 36, "#FF0000"), 0);
    define(2, 0, 0, 1);
    EXPECT_EQ(gget_color_ind(2), pixel) << "the same cell";
    XSync(gget_display(), False);
    png = dir + "/pseudo_blue.png";
    int ix = 0, iy = 0;
    Window child;
    XTranslateCoordinates(gget_display(), gget_root_window(), DefaultRootWindow(gget_display()), 0, 0, &ix, &iy,
                          &child);
    ASSERT_TRUE(x.capture(png, ix, iy, 640, 512));  // no redraw, no update
    EXPECT_EQ(differ(png, 22, 22, 36, 36, "#0000FF"), 0);
}

// Another client has taken all but a few cells of the screen's shared
// colour map: the window's first colours take those, and where the map
// has no room left the window takes a colour map of its own, installed,
// and says so once. Every colour is then the one asked for in the window's
// map, no two alike, and what was drawn before keeps its colour; nothing
// is refused.
TEST_F(GksPseudo, FullSharedColormapGivesTheWindowItsOwn) {
    Display* other = XOpenDisplay(x.name().c_str());
    ASSERT_NE(other, nullptr);
    const Colormap shared = DefaultColormap(other, DefaultScreen(other));
    std::vector<unsigned long> taken;
    unsigned long pixel = 0;
    while (XAllocColorCells(other, shared, False, nullptr, 0, &pixel, 1)) taken.push_back(pixel);
    ASSERT_GT(taken.size(), 8u);
    XFreeColors(other, shared, taken.data() + taken.size() - 4, 4, 0);
    XSync(other, False);

    ASSERT_EQ(open_own(), 0);
    CaptureStderr();
    const int n = 40;
    auto colour = [](int i, float* r, float* g, float* b) {
        *r = static_cast<float>(i % 4) / 3.0f;
        *g = static_cast<float>((i / 4) % 5) / 4.0f;
        *b = i < 20 ? 0.2f : 0.8f;
    };
    for (int i = 0; i < n; i++) {
        float r, g, b;
        colour(i, &r, &g, &b);
        define(10 + i, r, g, b);
        // One box drawn while the colours are still the shared map's, one
        // after the window took its own.
        if (i == 1 || i == n - 1) {
            gset_fill_colr_ind(10 + i);
            fill_box(i == 1 ? 0 : 1);
        }
    }
    const std::string err = GetCapturedStderr();
    const std::string said = "galloc_colr: the display's shared colour map is full: the window takes a colour map of its own";
    EXPECT_NE(err.find(said), std::string::npos) << err.substr(0, 300);
    EXPECT_EQ(err.find(said), err.rfind(said)) << "said once";
    EXPECT_EQ(err.find("refused"), std::string::npos) << err.substr(0, 300);
    const Colormap own = gget_user_cmap();
    ASSERT_NE(own, 0u);
    XWindowAttributes wa;
    XGetWindowAttributes(gget_display(), gget_root_window(), &wa);
    EXPECT_EQ(wa.colormap, own);
    EXPECT_TRUE(wa.map_installed);
    std::vector<int> pixels;
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        float r, g, b;
        colour(i, &r, &g, &b);
        XColor c;
        c.pixel = static_cast<unsigned long>(gget_color_ind(10 + i));
        XQueryColor(gget_display(), own, &c);
        EXPECT_NEAR(c.red / 65535.0, r, 0.02);
        EXPECT_NEAR(c.green / 65535.0, g, 0.02);
        EXPECT_NEAR(c.blue / 65535.0, b, 0.02);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), gget_color_ind(10 + i)), 0);
        pixels.push_back(gget_color_ind(10 + i));
    }
    // The window as its colour map shows it.
    gupdate_window();
    const std::string png = dir + "/own.png";
    std::string out;
    ASSERT_EQ(zor_test::run_command("DISPLAY=" + x.name() + " xwd -silent -nobdrs -id " + window_id() +
                                        " | /usr/bin/xwdtopnm 2>/dev/null | /usr/bin/convert - " +
                                        png,
                                    &out),
              0)
        << out;
    // The colours the map holds for the two boxes' indices.
    auto shown = [&](int ind) {
        XColor c;
        c.pixel = static_cast<unsigned long>(gget_color_ind(ind));
        XQueryColor(gget_display(), own, &c);
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c.red >> 8, c.green >> 8, c.blue >> 8);
        return std::string(hex);
    };
    EXPECT_EQ(differ(png, 22, 22, 36, 36, shown(11).c_str()), 0) << "drawn before";
    EXPECT_EQ(differ(png, 72, 22, 36, 36, shown(10 + n - 1).c_str()), 0) << "drawn after";
    EXPECT_EQ(gks_num_error(), 0);
    gclose_ws(1);
    EXPECT_EQ(gks_num_error(), 0);
    XCloseDisplay(other);
}

TEST_F(GksPseudo, FullColormapFallsBackToBlackOrWhite) {
    ASSERT_EQ(open_own(), 0);
    // Distinct colours until the server has no cell left, read-write or
    // shared, in the shared colour map and then in the window's own: the
    // rest are drawn black or white by their intensity.
    CaptureStderr();
    for (int i = 0; i < 256; i++) {
        float v = (float)i / 255.0f;
        galloc_colr(i, v, 1 - v, i % 2 ? 0.25f : 0.75f);
    }
    std::string err = GetCapturedStderr();
    EXPECT_NE(gget_user_cmap(), 0u);
    EXPECT_NE(err.find("takes a colour map of its own"), std::string::npos) << err.substr(0, 300);
    EXPECT_EQ(gget_rw_colors(), 0);
    EXPECT_NE(err.find("refused, drawn black"), std::string::npos) << err.substr(0, 300);
    EXPECT_NE(err.find("refused, drawn white"), std::string::npos) << err.substr(0, 300);
    unsigned long black = BlackPixel(gget_display(), gget_screen());
    unsigned long white = WhitePixel(gget_display(), gget_screen());
    int last = gget_color_ind(255);
    EXPECT_TRUE((unsigned long)last == black || (unsigned long)last == white);
    EXPECT_EQ(gks_num_error(), 0);
    gclose_ws(1);
    EXPECT_EQ(gks_num_error(), 0);
}

TEST_F(GksColr, WindowOfItsOwnColormap) {
    gset_local_colormap(1);
    ASSERT_EQ(open_own(), 0);
    Colormap cmap = gget_user_cmap();
    ASSERT_NE(cmap, 0u);
    EXPECT_EQ(gget_colormap(), cmap);
    XWindowAttributes wa;
    XGetWindowAttributes(gget_display(), gget_root_window(), &wa);
    EXPECT_EQ(wa.colormap, cmap);
    EXPECT_TRUE(wa.map_installed);
    define(2, 0.2f, 0.4f, 0.6f);
    EXPECT_NE(gget_color_ind(2), -1);
    EXPECT_EQ(gclose_ws(1), 0);
    EXPECT_EQ(gget_user_cmap(), 0u);
    EXPECT_EQ(gks_num_error(), 0);
}

// The colours worked out for a TrueColor screen are the server's own
// answers, pixel and intensities, at 24 and 16 planes, for every level
// and the values between levels; so are the intensities of a pixel.
TEST(TrueColorAlloc, SameAsTheServer) {
    for (const char* screen : {"64x64x24", "64x64x16"}) {
        SCOPED_TRACE(screen);
        zor_test::Xvfb x;
        ASSERT_TRUE(x.start(screen)) << "Xvfb did not start";
        Display* dpy = XOpenDisplay(x.name().c_str());
        ASSERT_NE(dpy, nullptr);
        const int scr = DefaultScreen(dpy);
        std::vector<unsigned short> values;
        for (unsigned v = 0; v <= 65535; v += 61) values.push_back(static_cast<unsigned short>(v));
        for (unsigned v : {1u, 127u, 128u, 255u, 256u, 257u, 0x8080u, 0x8100u, 0x80ffu, 0xfeffu, 0xff00u, 65534u, 65535u})
            values.push_back(static_cast<unsigned short>(v));
        int differ = 0;
        for (size_t i = 0; i < values.size(); i++) {
            XColor asked{};
            asked.red = values[i];
            asked.green = values[(i * 7 + 3) % values.size()];
            asked.blue = values[(i * 13 + 5) % values.size()];
            asked.flags = DoRed | DoGreen | DoBlue;
            XColor mine = asked, server = asked;
            ASSERT_TRUE(true_color_alloc(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), &mine));
            ASSERT_NE(XAllocColor(dpy, DefaultColormap(dpy, scr), &server), 0);
            // The colour of the pixel granted, as the server tells it.
            XColor queried{}, known{};
            queried.pixel = known.pixel = server.pixel;
            XQueryColor(dpy, DefaultColormap(dpy, scr), &queried);
            ASSERT_TRUE(true_color_query(DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), &known));
            EXPECT_TRUE(known.red == queried.red && known.green == queried.green && known.blue == queried.blue)
                << server.pixel;
            if (mine.pixel != server.pixel || mine.red != server.red || mine.green != server.green ||
                mine.blue != server.blue) {
                if (++differ <= 5)
                    ADD_FAILURE() << asked.red << " " << asked.green << " " << asked.blue << ": " << mine.pixel << " ("
                                  << mine.red << " " << mine.green << " " << mine.blue << ") vs " << server.pixel
                                  << " (" << server.red << " " << server.green << " " << server.blue << ")";
            }
        }
        EXPECT_EQ(differ, 0);
        XCloseDisplay(dpy);
    }
}

// Any other visual is left to the server.
TEST(TrueColorAlloc, OtherVisualsAsked) {
    Visual v{};
    v.c_class = PseudoColor;
    v.bits_per_rgb = 8;
    XColor c{};
    EXPECT_FALSE(true_color_alloc(&v, 8, &c));
    EXPECT_FALSE(true_color_query(&v, 8, &c));
    v.c_class = TrueColor;
    v.red_mask = 0xff0000;
    v.green_mask = 0xff00;
    v.blue_mask = 0xff;
    EXPECT_FALSE(true_color_alloc(&v, 32, &c));  // alpha planes
    EXPECT_TRUE(true_color_alloc(&v, 24, &c));
}
