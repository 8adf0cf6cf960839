// Window images: the capture equals what xwd reads from the drawable, an
// image drawn at a negative offset lands inside the viewport's right
// edge, and the saving type picks the file format.
#include <cstdlib>
#include <cstring>

#include "../common/test_util.h"
#include "gks_fixture.h"
#include "graphics/gks_img.h"
#include "graphics/gks_tran.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"

namespace {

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
}

}  // namespace
