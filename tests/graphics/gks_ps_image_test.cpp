// Raster images in PostScript: the sample rows that fill the viewport, and
// the picture as Ghostscript renders it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_img.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/img_tool.h"

using zor_test::run_command;
using zor_test::slurp;

namespace {

// Module state lives in the process and would carry over from one test to the next. PSCOLOR is
// removed as well, because its mere presence, even with an empty value, selects colour output.
void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    unsetenv("PSCOLOR");
}

// A palette image of w x h pixels: columns left of the middle index 0,
// the rest index 1, one row of index 2 at the top.
IMG_report palette_image(int w, int h, std::vector<IMG_color> table) {
    IMG_report im;
    IMG_init(&im);
    im.width = w;
    im.height = h;
    im.depth = im.bits_pixel = 8;
    // With three spare bytes at the end of each line, code that steps from row to row by the width
    // instead of bytes_line would read a skewed picture.
    im.bytes_line = w + 3;  // padded lines
    im.color_type = 1;
    im.num_colors = static_cast<int>(table.size());
    im.colors = static_cast<IMG_color*>(std::malloc(table.size() * sizeof(IMG_color)));
    std::memcpy(im.colors, table.data(), table.size() * sizeof(IMG_color));
    // The buffer is zeroed, so the padding bytes hold index 0. Like the colour table it comes from
    // the C allocator, and the tests give both back through IMG_free.
    im.data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(im.bytes_line) * h, 1));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) im.data[j * im.bytes_line + i] = j == 0 ? 2 : i >= w / 2 ? 1 : 0;
    return im;
}

// The sample rows of the one image in a file, without their line feeds,
// and where the line feeds of the first row stood (sample counts).
struct Samples {
    std::string header;
    std::vector<std::string> rows;
    std::vector<size_t> feeds;
};

// chars is the number of hex digits in a sample, 2 for gray and 6 for colour. A file without the
// gsave line or the image operator yields an empty result, which the caller's header comparison
// then reports.
Samples samples_of(const std::string& text, int width, int chars) {
    Samples s;
    size_t p = text.find("gsave\n");
    // The search also hits the tail of "colorimage", so one pattern ends the header in both modes.
    // The 6 added below is the length of this pattern.
    size_t q = text.find("image\n", p);
    if (p == std::string::npos || q == std::string::npos) return s;
    s.header = text.substr(p, q + 6 - p);
    size_t end = text.find("grestore\n", q);
    std::istringstream in(text.substr(q + 6, end - q - 6));
    std::string line, row;
    while (std::getline(in, line)) {
        row += line;
        // Feeds are noted until the first row is stored, which happens just after this line, so
        // the feed that ends the row is included. A gray line of 160 digits counts as 160 / 2 = 80
        // samples.
        if (s.rows.empty()) s.feeds.push_back(row.size() / chars);
        if (static_cast<int>(row.size()) >= width * chars) {
            s.rows.push_back(row);
            row.clear();
        }
    }
    // A row cut short is kept, so that the caller's checks of row count and row length see it.
    if (!row.empty()) s.rows.push_back(row);
    return s;
}

// A rendered picture, three bytes a pixel, rows from the top.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    unsigned long at(int x, int y) const {
        // No 24-bit colour equals this value, so a point outside the picture fails any comparison
        // with an expected colour.
        if (x < 0 || y < 0 || x >= width || y >= height) return ~0ul;
        const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

Raster render(const std::string& file) {
    Raster r;
    std::string log;
    const std::string out = file + ".ppm";
    // At 72 dots per inch one pixel is one PostScript point, and letter paper becomes 612 by 792
    // pixels. The error output joins the log, where the checks below look for it.
    int st = run_command("gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA -r72 -sDEVICE=ppmraw "
                         "-sOutputFile=" + out + " " + file + " 2>&1",
                         &log);
    EXPECT_EQ(st, 0) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    std::string s = slurp(out);
    std::istringstream in(s);
    // The header's words, past comment lines.
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') std::getline(in, w);
        return w;
    };
    // The header words come in a fixed order: the magic, the width, the height and the largest
    // sample value. The magic and the largest value are read only to get past them.
    word();
    r.width = std::atoi(word().c_str());
    r.height = std::atoi(word().c_str());
    word();
    // Exactly one whitespace byte separates the header from the samples. Skipping more could
    // swallow a sample whose value happens to be a blank or a line feed.
    in.get();
    r.data.resize(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(r.data.data()), static_cast<std::streamsize>(r.data.size()));
    return r;
}

class GksPsImage : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_ps_image");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    // Opens a portrait page (plot units from the page's lower left corner
    // a quarter inch in, no rotation), selects a viewport and draws.
    std::string picture(const std::string& name, bool color, IMG_report* im, int x, int y, Grectangle* vp) {
        // The colour flag outlives the file: set it either way.
        gps_set_colorPS(color ? 1 : 0);
        const std::string file = dir + "/" + name;
        EXPECT_EQ(gopen_ws(1, (file + ",port").c_str(), DEV_POSTSCRIPT), 0);
        // The viewport is given in normalized coordinates, 0.4 wide and 0.2 high, in contrast to
        // the image sizes, which are in pixels.
        Glim win = {0, 1, 0, 1}, view = {0.1f, 0.5f, 0.2f, 0.4f};
        gset_win(1, &win);
        gset_vp(1, &view);
        gsel_norm_tran(1);
        // The rectangle is read after the transformation is selected, so it describes the viewport
        // in plot units that the image is drawn into. The callers derive their expected positions
        // from it.
        gget_gviewport(vp);
        gload_image(im, x, y);
        // The file is complete only after the close, so callers must not read it earlier.
        EXPECT_EQ(gclose_ws(1), 0);
        return file;
    }
};

TEST_F(GksPsImage, RowsFillTheViewportWithWhite) {
    IMG_report im = palette_image(100, 40, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    struct Case {
        bool color;
        int x, y;
        const char* red;   // sample of index 0
        const char* blue;  // sample of index 1
        const char* white;
    };
    // In gray, red is 0.9 / 2.7 = 0.333 of 255, which is 85 or 55 in hex. Blue is 0.8 / 2.7 =
    // 0.296 of 255, which is 75.6 and appears as 75 or 4B, the fraction dropped. Negative offsets
    // push the image into the viewport, positive ones cut off its first columns and rows.
    const Case cases[] = {
        {false, 0, 0, "55", "4B", "FF"},
        {true, 0, 0, "FF0000", "0000FF", "FFFFFF"},
        {false, -5, -3, "55", "4B", "FF"},
        {true, 10, 1, "FF0000", "0000FF", "FFFFFF"},
    };
    for (const Case& c : cases) {
        Grectangle vp;
        const std::string file = picture("rows.ps", c.color, &im, c.x, c.y, &vp);
        const std::string text = slurp(file);
        const int chars = c.color ? 6 : 2;
        const std::string what = std::string(c.color ? "colour" : "gray") + " at " + std::to_string(c.x) + "," +
                                 std::to_string(c.y);
        // The line feeds expected below at 80 and 160 samples need a row longer than 160. It also
        // leaves room to the right of the 100 columns of the image.
        ASSERT_GT(vp.width, 160) << what;
        Samples s = samples_of(text, vp.width, chars);
        std::ostringstream head;
        // The matrix with the negative height maps the first sample row to the top of the unit
        // square, since PostScript counts upwards from the bottom.
        head << "gsave\n" << vp.x << " " << vp.y << " translate\n" << vp.width << " " << vp.height
             << " scale\n/picstr " << vp.width << " string def\n" << vp.width << " " << vp.height << " 8 [ "
             << vp.width << " 0 0 " << -vp.height << " 0 " << vp.height << " ]\n"
             << "{ currentfile picstr readhexstring pop }\n" << (c.color ? "false 3 colorimage\n" : "image\n");
        EXPECT_EQ(s.header, head.str()) << what;
        ASSERT_EQ(static_cast<int>(s.rows.size()), vp.height) << what;
        for (const std::string& row : s.rows) ASSERT_EQ(static_cast<int>(row.size()), vp.width * chars) << what;
        EXPECT_EQ(s.feeds, (std::vector<size_t>{80, 160, static_cast<size_t>(vp.width)})) << what;
        auto sample = [&](int row, int col) { return s.rows[row].substr(static_cast<size_t>(col) * chars, chars); };
        // Output row r shows image row r + y, sample k image column k + x.
        const int row = 10 - c.y, left = 10 - c.x, right = 90 - c.x;
        // Image row 10 lies below the index 2 row, and columns 10 and 90 lie on either side of the
        // colour change at 50. With x = -5 and y = -3 they are found at output row 13, samples 15
        // and 95.
        EXPECT_EQ(sample(row, left), c.red) << what;
        EXPECT_EQ(sample(row, right), c.blue) << what;
        EXPECT_EQ(sample(row, 100 - c.x), c.white) << what << ": past the image's right edge";
        EXPECT_EQ(sample(vp.height - 1, left), c.white) << what << ": below the image";
        // An offset of x = -5 leaves samples 0 to 4 blank, so sample 4 is the last one of the
        // margin.
        if (c.x < 0) {
            EXPECT_EQ(sample(row, -c.x - 1), c.white) << what << ": left margin";
        }
        if (c.y < 0) {
            EXPECT_EQ(sample(-c.y - 1, left), c.white) << what << ": top margin";
        }
        // With a positive y the first image row is cut off and cannot be looked up. Otherwise it
        // stands at output row -y and has index 2, which differs from red in both modes.
        if (c.y <= 0) {
            EXPECT_NE(sample(-c.y, left), c.red) << what << ": the image's first row";
        }
    }
    IMG_free(&im);
}

TEST_F(GksPsImage, GhostscriptShowsTheImageInTheViewport) {
    IMG_report im = palette_image(100, 40, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    Grectangle vp;
    const std::string file = picture("look.ps", true, &im, 0, 0, &vp);
    Raster r = render(file);
    ASSERT_EQ(r.width, 612);
    // Plot units start a quarter inch in from the page's lower left corner.
    auto page = [&](int px, int py) { return r.at(18 + vp.x + px, r.height - 1 - (18 + vp.y + vp.height - 1 - py)); };
    // The helper counts from the viewport's upper left corner, px to the right and py downwards.
    // The 18 in it is a quarter inch in points, and the row is flipped because the raster starts
    // at the top of the page.
    EXPECT_EQ(page(10, 10), 0xFF0000ul);
    EXPECT_EQ(page(90, 10), 0x0000FFul);
    EXPECT_EQ(page(40, 0), 0x00FF00ul) << "the image's first row is at the viewport's top";
    // Column 110 is past the 100 image columns, and row 60 in the next check is below the 40 image
    // rows. Both points are still inside the viewport.
    EXPECT_EQ(page(110, 10), 0xFFFFFFul);
    EXPECT_EQ(page(10, 60), 0xFFFFFFul);
    IMG_free(&im);

    // A direct-colour image takes its colours from its masks.
    IMG_report rgb;
    IMG_init(&rgb);
    rgb.width = 20;
    rgb.height = 20;
    rgb.depth = 24;
    rgb.bits_pixel = 32;
    rgb.bytes_line = 80;
    // The lowest byte comes first, so the bytes 30 80 C0 00 form the pixel 0x00C08030. The red
    // mask then picks C0, the green one 80 and the blue one 30.
    rgb.byte_order = 0;
    rgb.color_type = 0;
    rgb.red = 0xFF0000;
    rgb.grn = 0xFF00;
    rgb.blu = 0xFF;
    rgb.data = static_cast<unsigned char*>(std::calloc(80 * 20, 1));
    for (int k = 0; k < 400; ++k) {
        rgb.data[k * 4 + 0] = 0x30;  // blue
        rgb.data[k * 4 + 1] = 0x80;  // green
        rgb.data[k * 4 + 2] = 0xC0;  // red
    }
    const std::string direct = picture("direct.ps", true, &rgb, 0, 0, &vp);
    Raster d = render(direct);
    auto at = [&](int px, int py) { return d.at(18 + vp.x + px, d.height - 1 - (18 + vp.y + vp.height - 1 - py)); };
    EXPECT_EQ(at(5, 5), 0xC08030ul);
    IMG_free(&rgb);
}

}  // namespace
