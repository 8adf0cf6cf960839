// Polylines and line attributes on the own window, read back from its
// picture.
#include "gks_fixture.h"

#include "graphics/gks_line.h"
#include "graphics/gks_tran.h"

#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Draws polylines through the graphics kernel and checks the pixels that reach the window's
// off-screen picture, along with return values and error texts. The fixture opens the window and
// sets transformation 1 so that one world unit is one pixel; the tests then set attributes, draw,
// call gsync and read pixels back. World y grows upwards while picture rows grow downwards, so a
// line meant for row y is drawn at 511 - y. Attributes stay in the kernel between calls, so the
// order of steps within a test matters.
class GksLine : public GksWindow {
protected:
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        define(1, 1, 1, 1);
        // World units are pixels: x to the right, y upwards from row 511.
        Glim win = {0, 511, 0, 511};
        gset_win(1, &win);
        gsel_norm_tran(1);
    }
    // Row `y` of the picture, from column x0 to x1, as on/off.
    std::vector<bool> row(int y, int x0, int x1) {
        // Drawing requests may still be queued, so they are flushed before the picture is read.
        gsync();
        std::vector<bool> on;
        // Both end columns belong to the row, hence the + 1: columns 10 to 57 give 48 pixels.
        XImage* img = XGetImage(gget_display(), gget_base_window(), x0, y, (unsigned)(x1 - x0 + 1), 1, AllPlanes,
                                ZPixmap);
        if (img == nullptr) return on;
        unsigned long back = (unsigned long)gget_back_color();
        for (int i = 0; i <= x1 - x0; i++) on.push_back(XGetPixel(img, i, 0) != back);
        XDestroyImage(img);
        return on;
    }
};

// Lengths of the alternating on and off runs, starting with on.
std::vector<int> runs(const std::vector<bool>& on) {
    std::vector<int> r;
    // Counting starts in the on state, so a row that begins with background yields a leading 0:
    // off, off, on becomes {0, 2, 1}. Even positions are therefore on runs and odd ones off runs.
    bool state = true;
    int n = 0;
    for (bool b : on) {
        if (b == state) {
            n++;
        } else {
            r.push_back(n);
            state = b;
            n = 1;
        }
    }
    r.push_back(n);
    return r;
}

void hline(float x0, float x1, float y) {
    Gpt p[2] = {{x0, y}, {x1, y}};
    gpolyline(2, p);
}

}  // namespace

TEST_F(GksLine, LineTypesDrawTheirDashes) {
    struct Case {
        int type;
        std::vector<int> period;  // on, off, ...
    } cases[] = {
        {1, {48}},
        {2, {6, 6}},
        {3, {3, 6}},
        {4, {6, 6, 3, 6}},
        {5, {2, 2}},
    };
    int y = 20;
    for (const Case& c : cases) {
        ASSERT_EQ(gset_linetype(c.type), 0);
        EXPECT_EQ(gget_line_type(), c.type);
        hline(10, 57, 511 - y);
        std::vector<int> got = runs(row(y, 10, 57));
        // A one-entry period means solid: the line must be a single run of 48 pixels, so both its
        // ends are checked exactly and nothing is trimmed.
        if (c.period.size() == 1) {
            EXPECT_EQ(got, c.period) << "solid line";
            y += 10;
            continue;
        }
        std::vector<int> want;
        // Repeats the period until it covers the measured runs, then cuts it to the same count.
        // For type 4 the 48 pixels split into 6 6 3 6 6 6 3 6 6, nine runs, so twelve are
        // generated and three dropped.
        while ((int)want.size() < (int)got.size())
            for (int len : c.period) want.push_back(len);
        want.resize(got.size());
        // The last run may be cut by the end of the line.
        got.pop_back();
        want.pop_back();
        EXPECT_EQ(got, want) << "line type " << c.type;
        y += 10;
    }
}

TEST_F(GksLine, ColourIndicesOfLines) {
    define(3, 1, 0, 0);
    struct Case {
        int ind;
        int result;
        int stored;
        const char* message;
    } cases[] = {
        {3, 0, 3, ""},
        {505, 0, 1, ""},  // print colours draw in colour 1 on X
        {-1, 0, -1, ""},  // the background
        {300, -1, -1, "gset_line_colr_ind: invalid color index: 300\n\n"},
        {7, -1, -1, "gset_line_colr_ind: color index not initialized\n\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(gset_line_colr_ind(c.ind), c.result) << c.ind;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.ind;
        if (c.result == 0) {
            EXPECT_EQ(gget_line_colr(), c.stored) << c.ind;
        }
    }
    // The last index accepted in the loop was -1, the background, in which a line could not be
    // seen.
    gset_line_colr_ind(3);
    hline(10, 40, 511 - 50);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 20, 50), (unsigned long)gget_color_ind(3));
    // Redefining the current colour applies to the next line at once.
    define(3, 0, 1, 0);
    hline(10, 40, 511 - 60);
    gsync();
    // The pixel value is asked for again, because the new definition may have changed what index 3
    // stands for on the display.
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 20, 60), (unsigned long)gget_color_ind(3));
}

TEST_F(GksLine, RefusedArgumentsAndPolylines) {
    Gpt one[1] = {{1, 1}};
    CaptureStderr();
    int r1 = gpolyline(1, one);
    std::string m1 = GetCapturedStderr();
    CaptureStderr();
    int r2 = gset_linewidth(-1);
    std::string m2 = GetCapturedStderr();
    CaptureStderr();
    int r3 = gset_linetype(-2);
    std::string m3 = GetCapturedStderr();
    EXPECT_EQ(r1, -1);
    EXPECT_EQ(m1, "gpolyline: invalid number of points: 1\n\n");
    EXPECT_EQ(r2, -1);
    EXPECT_EQ(m2, "gset_linewidth: invalid line width: -1.000000\n\n");
    EXPECT_EQ(r3, -1);
    EXPECT_EQ(m3, "gset_linetype: invalid line type: -2\n\n");
    // The refused -1 must leave the earlier width in place.
    EXPECT_FLOAT_EQ(gget_line_width(), 1);
    // A bold factor of 0 is accepted without an error, yet reads back as 1.
    EXPECT_EQ(gset_line_print_bold(0), 0);
    EXPECT_EQ(gget_line_print_bold(), 1);
    EXPECT_EQ(gset_line_print_bold(3), 0);
    EXPECT_EQ(gget_line_print_bold(), 3);

    // A line wholly left of the window draws nothing and succeeds.
    Gpt left[2] = {{-100, 100}, {-10, 200}};
    EXPECT_EQ(gpolyline(2, left), 0);

    // After the workstation is closed the primitives refuse.
    gclose_ws(1);
    // These points would be valid on an open workstation, so the refusal can come from the closed
    // state alone.
    Gpt two[2] = {{0, 0}, {1, 1}};
    CaptureStderr();
    EXPECT_EQ(gpolyline(2, two), -1);
    EXPECT_EQ(GetCapturedStderr(), "gpolyline: GKS not opened\n\n");
    CaptureStderr();
    EXPECT_EQ(gset_line_colr_ind(1), -1);
    EXPECT_EQ(GetCapturedStderr(), "gset_line_colr_ind: GKS not opened\n\n");
}

TEST_F(GksLine, ManyPointsWidthAndClipping) {
    // Twelve points: a staircase, more than the points kept at hand.
    std::vector<Gpt> stair;
    // Even i starts a tread and odd i ends it 10 units to the right; the next point lies 10 lower.
    // Point 0 falls on column 100, row 100, and points 10 and 11 on columns 150 and 160 of row
    // 150, so the probe at (155, 150) sees the last segment.
    for (int i = 0; i < 12; i++) stair.push_back({100.0f + 10 * (float)(i / 2 + i % 2), 411.0f - 10 * (float)(i / 2)});
    ASSERT_EQ(gpolyline((int)stair.size(), stair.data()), 0);
    gsync();
    unsigned long white = (unsigned long)gget_color_ind(1);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 100, 100), white);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 155, 150), white);

    // Width 5: five rows.
    ASSERT_EQ(gset_linewidth(5), 0);
    hline(300, 400, 511 - 300);
    gsync();
    std::vector<int> column;
    for (int y = 295; y <= 305; y++) column.push_back(pixel_of(x.name(), gget_base_window(), 350, y) == white);
    // The line is centred on row 300, so rows 298 to 302 are lit, which are entries 3 to 7 of a
    // column starting at row 295.
    EXPECT_EQ(column, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
    gset_linewidth(0);

    // The viewport clips: the right half of the picture only.
    Glim vp = {0.5f, 1, 0, 1};
    gset_vp(1, &vp);
    Glim win = {0, 1, 0, 1};
    gset_win(1, &win);
    // World x from 0 to 1 now covers the right half, starting near column 256. Unclipped, x = -1
    // would map to the picture's left edge and the line would cross column 200, which must stay
    // background.
    hline(-1, 2, 0.5f);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 200, 256), (unsigned long)gget_back_color());
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 300, 256), white);
}

TEST_F(GksLine, PixelLinesForRubberBands) {
    // These are window pixels with y downwards, so no 511 - y here. The corners come in reverse
    // order, and the rectangle must still span columns 10 to 30 and rows 20 to 40 as an outline
    // with an empty centre.
    XPoint a = {30, 40}, b = {10, 20};
    EXPECT_EQ(gxrect(gget_base_window(), &a, &b), 0);
    gsync();
    unsigned long white = WhitePixel(gget_display(), gget_screen());
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 10, 30), white);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 30, 20), white);
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 20, 30), (unsigned long)gget_back_color());
    gset_line_gc_func(GXxor);
    EXPECT_EQ(gget_line_gc_func(), GXxor);
    // The diagonal from (30, 40) to (10, 20) passes through (20, 30), the centre just found empty,
    // so XOR on the background must show white there.
    EXPECT_EQ(gxline(gget_base_window(), &a, &b), 0);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 20, 30), white);
}
