// Polymarkers on the own window, read back from its picture.
#include "gks_fixture.h"

#include <algorithm>
#include <vector>

#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Draws polymarkers and judges their shape, shadow and refusals from a snapshot of the window's
// picture. The fixture maps world units to pixels of the whole 640 x 512 window; a test sets
// marker attributes, draws, calls grab, and then examines the snapshot with at and lit. The
// snapshot does not follow later drawing, so grab must come after the drawing to be checked and
// before the first pixel is read. The fixture owns the image and frees it when it is replaced or
// at teardown.
class GksMark : public GksWindow {
protected:
    XImage* img = nullptr;
    void SetUp() override {
        GksWindow::SetUp();
        // Set before open_own, so that the font list is already in place when the workstation
        // opens.
        RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
        ASSERT_EQ(open_own(), 0);
        define(1, 1, 1, 1);
        define(2, 1, 0, 0);
        // World units are pixels of the 640 x 512 window, y upwards.
        Glim ws = {0, 1, 0, 0.8f};
        // The window is wider than high: 512 / 640 = 0.8, so a height of 0.8 fills it without
        // distortion.
        gset_ws_win(1, &ws);
        Glim vp = {0, 1, 0, 0.8f};
        gset_vp(1, &vp);
        Glim win = {0, 639, 0, 511};
        gset_win(1, &win);
        gsel_norm_tran(1);
    }
    void TearDown() override {
        if (img) XDestroyImage(img);
        GksWindow::TearDown();
    }
    void grab() {
        gsync();
        if (img) XDestroyImage(img);
        img = XGetImage(gget_display(), gget_base_window(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    }
    unsigned long at(int x, int y) { return XGetPixel(img, x, y); }
    // Pixels of `value` within the square of side 2r + 1 around (cx, cy).
    std::vector<std::pair<int, int>> lit(unsigned long value, int cx, int cy, int r) {
        // Pixels are not checked against the image bounds, so the square must lie within 640 x
        // 512. The pairs hold x first, then y.
        std::vector<std::pair<int, int>> v;
        for (int y = cy - r; y <= cy + r; y++)
            for (int x = cx - r; x <= cx + r; x++)
                if (at(x, y) == value) v.push_back({x, y});
        return v;
    }
};

}  // namespace

TEST_F(GksMark, ShapesOfTheNineTypes) {
    const unsigned long white = (unsigned long)gget_color_ind(1);
    ASSERT_EQ(gset_marker_size(1.0f), 0);  // s = 5 pixels
    // With s = 5 a shape spans 2 * 5 + 1 = 11 pixels. Two 11-pixel strokes sharing their centre
    // give 21 lit pixels, and the outline of an 11 x 11 square gives 4 * 11 - 4 = 40. Type 12 lies
    // past the nine shapes: it is accepted but must draw nothing.
    struct Case {
        int type;
        int width, height;  // of the ink box
        int count;          // lit pixels, 0: not checked
    } cases[] = {
        {1, 2, 2, 4}, {2, 11, 11, 21}, {3, 11, 11, 0}, {4, 11, 11, 0}, {5, 11, 11, 21},
        {6, 11, 11, 40}, {7, 11, 11, 0}, {8, 1, 1, 1}, {9, 11, 11, 0}, {12, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Markers share one position, so the previous one has to be wiped or its pixels would be
        // counted again.
        gclear_ws(1, GALWAYS);
        ASSERT_EQ(gset_marker_type(c.type), 0);
        Gpt p = {200.0f, 511.0f - 200.0f};
        ASSERT_EQ(gpolymarker(1, &p), 0);
        grab();
        auto v = lit(white, 200, 200, 12);
        if (c.width == 0) {
            EXPECT_TRUE(v.empty()) << c.type;
            continue;
        }
        ASSERT_FALSE(v.empty()) << c.type;
        // Start values lie outside the picture on the wrong side, so the first pixel replaces all
        // four.
        int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
        for (auto [x, y] : v) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        EXPECT_EQ(x1 - x0 + 1, c.width) << c.type;
        EXPECT_EQ(y1 - y0 + 1, c.height) << c.type;
        if (c.count) {
            EXPECT_EQ((int)v.size(), c.count) << c.type;
        }
        // Type 7 points up on the screen (one pixel at its top row), type 9
        // down.
        auto in_row = [&](int y) { return std::count_if(v.begin(), v.end(), [y](auto q) { return q.second == y; }); };
        if (c.type == 7) {
            EXPECT_LE(in_row(y0), 2);
            EXPECT_EQ(in_row(y1), 11);
        }
        if (c.type == 9) {
            EXPECT_EQ(in_row(y0), 11);
            EXPECT_LE(in_row(y1), 2);
        }
    }
}

TEST_F(GksMark, DropShadowBehindEveryMarker) {
    // A white ground, red squares of type 6 with a shadow of depth 2.
    gset_fill_colr_ind(1);
    gset_fill_int_style(GSOLID);
    fill_rect(0, 0, 639, 511);
    ASSERT_EQ(gset_marker_colr_ind(2), 0);
    ASSERT_EQ(gset_marker_type(6), 0);
    ASSERT_EQ(gset_marker_size(1.0f), 0);
    std::vector<Gpt> pts;
    // Two rows of 25 markers: i = 27 lands on column 70, row 140. Being 20 pixels apart,
    // neighbours stay outside the search radius of 8 used below.
    for (int i = 0; i < 50; i++) pts.push_back({30.0f + 20 * (i % 25), 511.0f - (100 + 40 * (i / 25))});
    gset_font_drop(2);
    ASSERT_EQ(gpolymarker(50, pts.data()), 0);
    // The drop depth is kernel state shared with text, so it is switched off once the markers are
    // drawn.
    gset_font_drop(0);
    grab();
    const unsigned long red = (unsigned long)gget_color_ind(2);
    const unsigned long black = BlackPixel(gget_display(), gget_screen());
    int shadowed = 0;
    for (int i = 0; i < 50; i++) {
        int cx = 30 + 20 * (i % 25), cy = 100 + 40 * (i / 25);
        auto r = lit(red, cx, cy, 8);
        auto k = lit(black, cx, cy, 8);
        // A marker lacking its square or its shadow is not counted, which makes the total fall
        // short of 50.
        if (r.empty() || k.empty()) continue;
        // The shadow's box lies one pixel right and down of the square's.
        int rx1 = 0, kx1 = 0, ry1 = 0, ky1 = 0;
        for (auto [x, y] : r) rx1 = std::max(rx1, x), ry1 = std::max(ry1, y);
        for (auto [x, y] : k) kx1 = std::max(kx1, x), ky1 = std::max(ky1, y);
        // For the first marker the red square ends at column 35 and row 105, so the black must end
        // at 36 and 106.
        if (kx1 == rx1 + 1 && ky1 == ry1 + 1) shadowed++;
    }
    EXPECT_EQ(shadowed, 50);
}

TEST_F(GksMark, SettersAndEmptyCalls) {
    CaptureStderr();
    EXPECT_EQ(gset_marker_size(-1), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_marker_size: invalid marker size: -1.000000\n\n");
    CaptureStderr();
    EXPECT_EQ(gset_marker_width(-2), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_marker_width: invalid marker width: -2.000000\n\n");
    // The refused negative values have left the initial size and width untouched.
    EXPECT_EQ(gks_mark_size(), 10.0f);
    EXPECT_EQ(gks_mark_width(), 1.0f);
    CaptureStderr();
    EXPECT_EQ(gset_marker_colr_ind(7), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_marker_colr_ind: color index not initialized\n\n");
    // Zero is a valid width; the refusal above concerns negative ones.
    EXPECT_EQ(gset_marker_width(0), 0);
    EXPECT_EQ(gks_mark_width(), 0.0f);
    // With a count of zero the call succeeds even though there is no point array.
    EXPECT_EQ(gpolymarker(0, nullptr), 0);
    gclose_ws(1);
    CaptureStderr();
    Gpt p = {1, 1};
    EXPECT_EQ(gpolymarker(1, &p), -1);
    EXPECT_EQ(GetCapturedStderr(), "gpolymarker: GKS not opened\n\n");
}
