// Fill areas, fill attributes and patterns on the own window.
#include "gks_fixture.h"

#include "graphics/gks_tran.h"

#include <cmath>
#include <functional>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Draws fill areas in a window whose world units are its pixels, then reads the pixels back to
// check patterns, outlines, colours and refused arguments. SetUp opens the workstation, defines
// colour 1 as white and 2 as orange, and selects the transformation under which a world y and its
// pixel row add up to 511. The helper fill_pixels turns a pixel square into world corners, and
// square reads the same pixels back as flags.
class GksFill : public GksWindow {
protected:
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        define(1, 1, 1, 1);
        define(2, 1, 0.5f, 0);
        // World units are pixels: x to the right, y upwards from row 511.
        Glim win = {0, 511, 0, 511};
        gset_win(1, &win);
        gsel_norm_tran(1);
    }
    // Pixels of the picture in the square of side n at (x0, y0), each
    // compared with `pixel`.
    std::vector<bool> square(int x0, int y0, int n, unsigned long pixel) {
        // The drawing is synchronised before it is read. The flags run row by row, so pixel (x, y)
        // is at y * n + x; a failed read gives an empty vector, which callers notice by its size
        // or its count.
        gsync();
        std::vector<bool> on;
        XImage* img = XGetImage(gget_display(), gget_base_window(), x0, y0, (unsigned)n, (unsigned)n, AllPlanes,
                                ZPixmap);
        if (img == nullptr) return on;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) on.push_back(XGetPixel(img, x, y) == pixel);
        XDestroyImage(img);
        return on;
    }
};

// Fills the pixel square of side n whose top-left pixel is (x0, y0).
void fill_pixels(int x0, int y0, int n) {
    // Both ends are drawn pixels, hence n - 1: x0 = 8 and n = 16 give 8 to 23 across, and y0 = 8
    // gives 503 down to 488.
    float left = (float)x0, right = (float)(x0 + n - 1);
    float top = 511.0f - (float)y0, bottom = 511.0f - (float)(y0 + n - 1);
    Gpt p[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    gfill_area(4, p);
}

}  // namespace

TEST_F(GksFill, EveryPatternFillsItsBits) {
    gset_fill_colr_ind(2);
    ASSERT_EQ(gset_fill_int_style(GPAT), 0);
    unsigned long orange = (unsigned long)gget_color_ind(2);
    for (int pat = 0; pat < G_NUM_FILL_PAT; pat++) {
        // Steps of 20 and 40 keep squares of 16 apart: pattern 13 starts at (68, 48).
        int x0 = 20 * (pat % 10) + 8, y0 = 40 * (pat / 10) + 8;  // multiples of 8: pattern origin
        ASSERT_EQ(gset_fill_style_ind(pat), 0);
        EXPECT_EQ(gget_fill_style_ind(), pat);
        fill_pixels(x0, y0, 16);
        std::vector<bool> on = square(x0, y0, 16, orange);
        ASSERT_EQ(on.size(), 256u);
        int set = 0, wrong = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // The pattern is asked at window coordinates, not at offsets within the square, so
                // its phase matches wherever the square starts.
                bool want = gfill_test(pat, x0 + x, y0 + y) != 0;
                set += want;
                wrong += on[(size_t)(y * 16 + x)] != want;
            }
        EXPECT_EQ(wrong, 0) << "pattern " << pat;
        // Known counts back up the comparison by pixel: 10 is empty, 0 and 19 are full, 1 is half
        // of 256. The others take their own count and rest on `wrong` alone.
        int want_set = pat == 10 ? 0 : (pat == 0 || pat == 19) ? 256 : pat == 1 ? 128 : set;
        EXPECT_EQ(set, want_set) << "pattern " << pat;
    }
}

TEST_F(GksFill, SolidFillWithItsOutline) {
    gset_fill_colr_ind(2);
    unsigned long orange = (unsigned long)gget_color_ind(2);
    // A triangle whose outline includes its corners.
    Gpt tri[3] = {{100, 411}, {200, 411}, {150, 311}};
    ASSERT_EQ(gfill_area(3, tri), 0);
    gsync();
    // The points become pixels (100, 100), (200, 100) and (150, 200). pixel_of reads through
    // another connection, so gsync has to come first.
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 150, 150), orange);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 100, 100), orange);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 150, 200), orange);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 99, 100), (unsigned long)gget_back_color());
    // Many points take the allocated path.
    std::vector<Gpt> circle;
    for (int i = 0; i < 40; i++)
        circle.push_back({350 + 30 * std::cos(i * 0.157f), 150 + 30 * std::sin(i * 0.157f)});
    ASSERT_EQ(gfill_area((int)circle.size(), circle.data()), 0);
    gsync();
    // The centre's world y of 150 is pixel row 361.
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 350, 361), orange);
}

TEST_F(GksFill, RefusedArguments) {
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        const char* message;
    } cases[] = {
        {"no points", [] { return gfill_area(0, nullptr); }, -1, "gfill_area: invalid number of points: 0\n\n"},
        {"pattern 20", [] { return gset_fill_style_ind(20); }, -1, "gset_fill_style_ind: invalid style index: 20\n\n"},
        {"pattern -1", [] { return gset_fill_style_ind(-1); }, -1, "gset_fill_style_ind: invalid style index: -1\n\n"},
        {"colour 255 undefined", [] { return gset_fill_colr_ind(255); }, -1,
         "gset_fill_colr_ind: color index not initialized\n\n"},
        {"colour 509", [] { return gset_fill_colr_ind(509); }, -1, "gset_fill_colr_ind: invalid color index: 509\n\n"},
        {"print colour", [] { return gset_fill_colr_ind(500); }, 0, ""},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    }
    // Colour 1 is expected even though index 500 was accepted with 0, so that call must leave the
    // current colour alone.
    EXPECT_EQ(gget_fill_colr(), 1);
    EXPECT_EQ(gget_fill_style_ind(), 1);

    // A refused pattern keeps the stipple: pattern 1 still fills.
    gset_fill_colr_ind(2);
    gset_fill_int_style(GPAT);
    gset_fill_style_ind(20);
    fill_pixels(400, 400, 8);
    std::vector<bool> on = square(400, 400, 8, (unsigned long)gget_color_ind(2));
    int set = 0;
    for (bool b : on) set += b;
    // Half of the 64 pixels, the same share as 128 of 256 above.
    EXPECT_EQ(set, 32);

    EXPECT_EQ(gset_fill_print_solid(1), 0);
    EXPECT_EQ(gget_fill_print_solid(), 1);
}

TEST_F(GksFill, WithoutWorkstation) {
    gclose_ws(1);
    Gpt p[3] = {{0, 0}, {1, 0}, {1, 1}};
    CaptureStderr();
    EXPECT_EQ(gfill_area(3, p), -1);
    EXPECT_EQ(GetCapturedStderr(), "gfill_area: GKS not opened\n\n");
    // The current colour is accepted at once; another one is refused.
    CaptureStderr();
    EXPECT_EQ(gset_fill_colr_ind(gget_fill_colr()), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    // Colour 2 was defined in SetUp but not selected, so this is a real change.
    EXPECT_EQ(gset_fill_colr_ind(2), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_fill_colr_ind: GKS not opened\n\n");
}
