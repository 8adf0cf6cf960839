// Transformations, conversions, clipping and the kernel's error report.
// GoogleTest comes before the kernel headers: Xlib defines names (None)
// that GoogleTest declares itself.
#include <gtest/gtest.h>

#include "graphics/gks_tran.h"

#include <cmath>
#include <functional>
#include <string>

#include "../common/test_util.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// No display is needed: the conversions work from the kernel's own size of 640 by 512. The reset
// after a test matters too, because some tests leave the kernel open.
class GksTran : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MESS_reset_module();
        RES_reset_module();
    }
    void TearDown() override { ZOR_reset_all(); }
};

Glim lim(float x_min, float x_max, float y_min, float y_max) { return {x_min, x_max, y_min, y_max}; }

}  // namespace

TEST_F(GksTran, ErrorReportFollowsTheKernelErrorStream) {
    CaptureStderr();
    // The bad number is refused with -1 even before the kernel is open, but there is no error
    // stream yet to report it on.
    EXPECT_EQ(gsel_norm_tran(6), -1);
    EXPECT_EQ(GetCapturedStderr(), "");

    // Opened without a file name, the kernel reports on standard error, which is why the same call
    // now leaves a message.
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    CaptureStderr();
    EXPECT_EQ(gsel_norm_tran(6), -1);
    EXPECT_EQ(GetCapturedStderr(), "gsel_norm_tran: invalid transformation number: 6\n\n");

    // Closing the kernel keeps the standard error stream.
    EXPECT_EQ(gclose_gks(), 0);
    CaptureStderr();
    EXPECT_EQ(gsel_norm_tran(-1), -1);
    EXPECT_EQ(GetCapturedStderr(), "gsel_norm_tran: invalid transformation number: -1\n\n");
}

TEST_F(GksTran, KernelErrorFileThatCannotBeCreated) {
    std::string dir = zor_test::make_temp_dir("gks_tran");
    ASSERT_FALSE(dir.empty());
    std::string plain = dir + "/plain";
    FILE* f = std::fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A directory cannot be made below a plain file.
    EXPECT_EQ(gopen_gks((plain + "/zorgks.err").c_str(), 0), 1);
    // Succeeds directly after the failed attempt, so a failed open, which returns 1, needs no
    // close before the next try.
    EXPECT_EQ(gopen_gks((dir + "/zorgks.err").c_str(), 0), 0);
    EXPECT_TRUE(zor_test::exists(dir + "/zorgks.err"));
    EXPECT_EQ(gclose_gks(), 0);
    // Closed error file: nothing is reported any more.
    CaptureStderr();
    gsel_norm_tran(9);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(GksTran, ConversionsOfTheUnitSquareOnA640By512Window) {
    ginit_tran(0);
    // The unit square is fitted to the shorter side, so 1 becomes pixel 511 and not 639. Pixel y
    // counts downwards, which turns y = 0 into 511, whereas paper y counts upwards. Pixel results
    // are held within 30000 either way, inside the signed 16 bits of X coordinates; paper results
    // are held within 100000.
    struct Case {
        const char* what;
        float got;
        float want;
    } cases[] = {
        {"NDC 1 -> px", xNDC_p(1), 511},     {"NDC 1 -> py", yNDC_p(1), 0},
        {"NDC 0 -> px", xNDC_p(0), 0},       {"NDC 0 -> py", yNDC_p(0), 511},
        {"world 1 -> px", xW_p(1), 511},     {"world 0 -> py", yW_p(0), 511},
        {"huge x held", xW_p(1e9f), 30000},  {"huge y held", yW_p(-1e9f), 30000},
        {"tiny x held", xW_p(-1e9f), -30000}, {"paper held", xW_ps(-1e9f), -100000},
        {"paper y up", yW_ps(1), 511},       {"paper y max", yW_ps(1e9f), 100000},
        {"pixel to world x", xp_W(511), 1},  {"pixel to world y", yp_W(511), 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
}

TEST_F(GksTran, WindowViewportAndWorkstationFit) {
    ginit_tran(0);
    Glim w = lim(0, 100, 0, 50), v = lim(0, 0.5f, 0, 0.25f);
    // Setting the window and viewport of transformation 1 only stores them, because 0 is still
    // selected. They start to count with gsel_norm_tran.
    ASSERT_EQ(gset_win(1, &w), 0);
    ASSERT_EQ(gset_vp(1, &v), 0);
    // Not current yet: the unit square still converts (100 is held).
    EXPECT_FLOAT_EQ(xW_p(100), 30000);
    EXPECT_FLOAT_EQ(xW_p(0.5f), 255.5f);
    ASSERT_EQ(gsel_norm_tran(1), 0);
    // World 100 is the right edge, NDC 0.5, so 0.5 * 511 = 255.5. World y 50 is NDC 0.25: 511 -
    // 127.75 = 383.25 in pixels and 127.75 on paper.
    EXPECT_FLOAT_EQ(xW_p(100), 255.5f);
    EXPECT_FLOAT_EQ(yW_p(50), 383.25f);
    EXPECT_FLOAT_EQ(yW_ps(50), 127.75f);
    EXPECT_NEAR(xp_W(xW_p(37)), 37, 1e-3);
    EXPECT_NEAR(yp_W(yW_p(13)), 13, 1e-3);
    EXPECT_NEAR(xW_NDC(50), 0.25f, 1e-6);
    // Between transformations: world of 1 to the unit square of 0.
    EXPECT_NEAR(xW_trans(100, 1, 0), 0.5f, 1e-6);
    // The arguments are the value, the transformation it comes from and the one it goes to. NDC
    // 0.25 is the top of viewport 1, hence world 50.
    EXPECT_NEAR(yW_trans(0.25f, 0, 1), 50, 1e-4);

    Gint err = -1, num = -1;
    ginq_cur_norm_tran_num(&err, &num);
    EXPECT_EQ(num, 1);
    Gtran t;
    EXPECT_EQ(ginq_norm_tran(1, &err, &t), 0);
    EXPECT_FLOAT_EQ(t.win.x_max, 100);
    EXPECT_FLOAT_EQ(t.vp.y_max, 0.25f);
    EXPECT_EQ(ginq_norm_tran(6, &err, &t), -1);

    // A wider workstation viewport is fitted by its height.
    Glim d = lim(0, 99, 0, 49);
    // The viewport spans 99 by 49 pixels. One scale serves both axes, so the smaller span wins and
    // NDC 1 lands on 49.
    ASSERT_EQ(gset_ws_vp(1, &d), 0);
    EXPECT_FLOAT_EQ(xNDC_p(1), 49);
    EXPECT_FLOAT_EQ(yNDC_p(0), 49);
    // Halving the height of the workstation window doubles what the height allows: 49 / 0.5 = 98,
    // still below 99, so NDC 1 now lands on 98.
    Glim k = lim(0, 1, 0, 0.5f);
    ASSERT_EQ(gset_ws_win(1, &k), 0);
    EXPECT_FLOAT_EQ(xNDC_p(1), 98);
    EXPECT_FLOAT_EQ(yNDC_p(0), 49);

    Gdsp_size size;
    EXPECT_EQ(ginq_disp_space_size(DEV_DISPLAY, &err, &size), 0);
    EXPECT_EQ(size.units, GOTHER_UNIT);
    // The raster size counts pixels and the device size gives the largest coordinate, 512 - 1 =
    // 511. Both ignore the smaller workstation viewport set above.
    EXPECT_EQ(size.raster.x, 640);
    EXPECT_FLOAT_EQ(size.device.y, 511);
}

TEST_F(GksTran, BoundingBoxTest) {
    ginit_tran(0);
    // The test compares the bounding box of the points with the window. A box may therefore count
    // as inside although none of its points is, and touching the edge is enough.
    struct Case {
        Gpt a, b;
        int in;
    } cases[] = {
        {{0.2f, 0.2f}, {0.3f, 0.3f}, 1},    // inside
        {{-1, 0.5f}, {2, 0.5f}, 1},         // all points outside, box overlaps
        {{-2, 0.5f}, {-1, 0.7f}, 0},        // left of the window
        {{0.5f, 1.5f}, {0.6f, 3}, 0},       // above
        {{1, 1}, {2, 2}, 1},                // touches a corner
        {{0.1f, -0.5f}, {0.9f, -0.01f}, 0}, // below
    };
    for (const Case& c : cases) {
        Gpt pts[2] = {c.a, c.b};
        EXPECT_EQ(gpts_in_win(2, pts), c.in) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    // An empty list counts as outside, and its pointer may be null.
    EXPECT_EQ(gpts_in_win(0, nullptr), 0);
}

TEST_F(GksTran, BadTransformationNumbersAndSizesAreRefused) {
    // The kernel must be open here, as the refusals would otherwise leave no message to compare.
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ginit_tran(0);
    Glim good = lim(0, 10, 0, 10);
    Glim flat = lim(1, 1, 0, 1);
    // NAN is unequal to everything, itself included, so a check for equal limits alone would let
    // this one pass.
    Glim undefined = lim(0, NAN, 0, 1);
    // Extents too small for a scale (the inverse overflows) and limits at
    // infinity: scales and pixel positions would be no numbers.
    Glim tiny = lim(0, 1e-40f, 0, 1);
    // The width would be infinite and the scale 0, and infinity times 0 is not a number. For the
    // tiny extent above, 1 / 1e-40 exceeds the largest float, about 3.4e38.
    Glim endless = lim(-INFINITY, INFINITY, 0, 1);
    struct Case {
        const char* what;
        std::function<int()> call;
        const char* message;
    } cases[] = {
        {"window 6", [&] { return gset_win(6, &good); }, "gset_win: invalid transformation number: 6\n\n"},
        {"viewport -1", [&] { return gset_vp(-1, &good); }, "gset_vp: invalid transformation number: -1\n\n"},
        {"flat window", [&] { return gset_win(0, &flat); }, "gset_win: invalid window: zero width or height\n\n"},
        {"undefined viewport", [&] { return gset_vp(0, &undefined); },
         "gset_vp: invalid viewport: zero width or height\n\n"},
        {"flat workstation viewport", [&] { return gset_ws_vp(1, &flat); },
         "gset_ws_vp: invalid viewport: zero width or height\n\n"},
        {"flat workstation window", [&] { return gset_ws_win(1, &flat); },
         "gset_ws_win: invalid window: zero width or height\n\n"},
        {"tiny window", [&] { return gset_win(0, &tiny); }, "gset_win: invalid window: zero width or height\n\n"},
        {"tiny workstation window", [&] { return gset_ws_win(1, &tiny); },
         "gset_ws_win: invalid window: zero width or height\n\n"},
        {"endless viewport", [&] { return gset_vp(0, &endless); },
         "gset_vp: invalid viewport: zero width or height\n\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    }
    // The old values stay: the unit square still converts as before.
    EXPECT_FLOAT_EQ(xW_p(1), 511);
    EXPECT_FLOAT_EQ(yW_p(0), 511);

    CaptureStderr();
    // With a bad number on either side the value comes back unchanged, so the message is the sole
    // sign of the error.
    EXPECT_FLOAT_EQ(xW_trans(3, 0, 7), 3);
    EXPECT_FLOAT_EQ(yW_trans(4, 9, 0), 4);
    EXPECT_EQ(GetCapturedStderr(),
              "xW_trans: invalid transformation number: 7\n\nyW_trans: invalid transformation number: 9\n\n");
}

TEST_F(GksTran, ClipRectangleOfTheViewport) {
    ginit_tran(0);
    XRectangle r;
    gget_xviewport(&r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The width is 512 and not 640, because the viewport is the unit square, which is fitted to
    // the window's height.
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 512);

    Glim half = lim(0.25f, 0.75f, 0, 0.5f);
    // Transformation 0 is the selected one, so its new viewport takes effect at once.
    ASSERT_EQ(gset_vp(0, &half), 0);
    gget_xviewport(&r);
    EXPECT_EQ(r.x, 128);     // 0.5 + 127.75
    EXPECT_EQ(r.width, 256); // 383.25 - 128 + 1.5
    EXPECT_EQ(r.y, 256);     // 0.5 + 255.5
    // The bottom edge is pixel 511, so 511 - 256 + 1.5 = 256.5, which is cut to 256.
    EXPECT_EQ(r.height, 256);

    // An inverted viewport gives an empty rectangle, not a wrapped width.
    Glim inverted = lim(0.8f, 0.2f, 0.9f, 0.1f);
    // Reversed limits are accepted, unlike limits of zero extent. XRectangle holds unsigned sizes,
    // so a negative width would otherwise turn into a very large one.
    ASSERT_EQ(gset_vp(0, &inverted), 0);
    gget_xviewport(&r);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}
