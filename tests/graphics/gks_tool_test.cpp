// The GPH layer over the kernel.
#include "gks_fixture.h"

#include "graphics/gks_tool.h"

// GPH_set_color returns 0 both without a workstation and with one, so the result cannot reveal a
// failure. The test therefore tells the two cases apart by the kernel's error text and by asking
// for the index afterwards.
TEST_F(GksWindow, SetColorDefinesTheIndexOnTheWorkstation) {
    // Without a workstation nothing is defined.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GPH_set_color(3, 1, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gset_colr_rep: GKS not opened\n\n");

    ASSERT_EQ(open_own(), 0);
    // An index that has not been defined reads as -1. Checking this before the call is what gives
    // the later comparison with -1 its meaning.
    EXPECT_EQ(gget_color_ind(3), -1);
    EXPECT_EQ(GPH_set_color(3, 0.2f, 0.4f, 0.6f), 0);
    float r, g, b;
    gget_color_rgb(3, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.2f);
    EXPECT_FLOAT_EQ(g, 0.4f);
    EXPECT_FLOAT_EQ(b, 0.6f);
    EXPECT_NE(gget_color_ind(3), -1);
    EXPECT_EQ(gget_max_colr(), 3);
}

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tool_internal.h"
#include "graphics/gks_tran.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class GphSetup : public GksWindow {
protected:
    std::string dir;
    void SetUp() override {
        // The base set-up runs before the resources are put, and the base tear-down runs before
        // the directory is removed, so the directory outlives whatever the base closes.
        GksWindow::SetUp();
        dir = zor_test::make_temp_dir("gph_setup");
        RES_put("file_path", dir.c_str());
        RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
        // The part before the first comma chooses the device type and the rest is the connection.
        // DeviceChoice shows the same split: "w,:3,w7" gives type 6 and ":3,w7".
        RES_put("device", ("d," + x.name()).c_str());
    }
    void TearDown() override {
        GksWindow::TearDown();
        std::system(("rm -rf " + dir).c_str());
    }
    int ws_id = 0;
    // Starts at 0, which is no known device type, so finding DEV_DISPLAY here later proves that
    // GPH_setup stored it.
    Gws_type ws_type = 0;
};

// Kept outside the fixture because the stroke hook is a plain function with no argument for user
// data. It keeps counting until reset, so it must be set to 0 before a measured call.
int hook_chars = 0;
void count_chars(int, const Gpt*, const unsigned char*) { hook_chars++; }

}  // namespace

TEST_F(GphSetup, PanelsWithMarginsAndAspect) {
    Glim m = {0.1f, 0.1f, 0.1f, 0.1f};
    // The limits go in as four margins and come back as the plot area, so the same variable means
    // two different things before and after the call.
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 1, &m), 0);
    EXPECT_EQ(ws_id, 1);
    EXPECT_EQ(ws_type, DEV_DISPLAY);
    float xv, yv;
    ginq_maxview(ws_type, &xv, &yv);
    EXPECT_FLOAT_EQ(xv, 1);
    // The longer side of the 640 by 512 window has length 1. Sizes are pixel spans, one less than
    // the pixel counts, so the height is 511 / 639 = 0.79969.
    EXPECT_FLOAT_EQ(yv, 511.0f / 639.0f);
    Glim t1;
    GPH_get_view(1, &t1);
    EXPECT_NEAR(t1.x_max, 1, 1e-6);
    EXPECT_NEAR(t1.y_max, 0.7997f, 1e-4);
    // Aspect 1: the centred square of side 0.63975 inside the margins.
    EXPECT_NEAR(m.x_min, 0.18013, 1e-5);
    EXPECT_NEAR(m.x_max, 0.81987, 1e-5);
    // Margins are fractions of the panel: 0.1 * 0.79969 = 0.07997 and 0.9 * 0.79969 = 0.71972,
    // which leaves a height of 0.63975. Aspect 1 makes the width equal to it, so x runs from 0.5 -
    // 0.31987 to 0.5 + 0.31987.
    EXPECT_NEAR(m.y_min, 0.07997, 1e-5);
    EXPECT_NEAR(m.y_max, 0.71972, 1e-5);
    Glim t2, w3;
    GPH_get_view(2, &t2);
    GPH_get_win(3, &w3);
    // Transformation 1 has the whole panel as its viewport, while the viewport of 2 and the window
    // of 3 follow the plot area that was returned in the margins.
    EXPECT_FLOAT_EQ(t2.x_min, m.x_min);
    EXPECT_FLOAT_EQ(w3.y_max, m.y_max);

    struct Case {
        // Panel size and offset are fractions of the display, and asp is width over height. In the
        // last row a width of 0.5 at aspect 2 needs a height of 0.25. The panel is 0.39984 high,
        // so 0.07492 stays free above and below, and y runs from 0.47476 to 0.72477.
        float sx, sy, ox, oy, asp, margin;
        Glim area;
    } cases[] = {
        // Aspect 0: the display's own shape fills the margins.
        {1, 1, 0, 0, 0, 0.1f, {0.1f, 0.9f, 0.07997f, 0.71972f}},
        // The lower right quarter of the display.
        {0.5f, 0.5f, 0.5f, 0, 0, 0, {0.5f, 1, 0, 0.39984f}},
        // A wide aspect in the upper left quarter.
        {0.5f, 0.5f, 0, 0.5f, 2, 0, {0, 0.5f, 0.39984f + (0.39984f - 0.25f) / 2, 0.79969f - (0.39984f - 0.25f) / 2}},
    };
    for (const Case& c : cases) {
        // The size is stored first and GPH_panel then works from it. The values of the last row
        // stay in force and are what the checks after the loop read.
        GPH_set_view_size(c.sx, c.sy, c.ox, c.oy);
        // Filled anew for each row, because GPH_panel overwrites the margins with the resulting
        // area.
        Glim mm = {c.margin, c.margin, c.margin, c.margin};
        ASSERT_EQ(GPH_panel(&ws_id, &ws_type, c.asp, &mm), 0);
        EXPECT_NEAR(mm.x_min, c.area.x_min, 1e-5) << c.ox << " " << c.oy;
        EXPECT_NEAR(mm.x_max, c.area.x_max, 1e-5) << c.ox << " " << c.oy;
        EXPECT_NEAR(mm.y_min, c.area.y_min, 1e-5) << c.ox << " " << c.oy;
        EXPECT_NEAR(mm.y_max, c.area.y_max, 1e-5) << c.ox << " " << c.oy;
    }
    Glim panel;
    GPH_get_view_size(&panel);
    EXPECT_NEAR(panel.y_min, 0.39984, 1e-5);
    // This is the height of the whole display, not of the current panel, which is half as high
    // after the last row.
    EXPECT_NEAR(GPH_get_vert_win_size(), 0.79969, 1e-5);
}

TEST_F(GphSetup, SecondSetupClearsWithoutOpeningAgain) {
    Glim m = {0, 0, 0, 0};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 0, &m), 0);
    // Kept so that the second GPH_setup can be shown to reuse this window instead of creating
    // another.
    const Window first = gget_root_window();
    define(1, 1, 1, 1);
    gset_fill_colr_ind(1);
    GPH_frect(0.2f, 0.2f, 0.4f, 0.4f);
    gsync();
    const unsigned long back = (unsigned long)gget_back_color();
    // Column 192 is about 0.3 of 639 and lies inside the rectangle. Without this check, finding
    // the background there after the second setup would prove nothing.
    ASSERT_NE(pixel_of(x.name(), gget_base_window(), 192, 383), back);
    Glim m2 = {0.1f, 0.1f, 0.1f, 0.1f};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 1, &m2), 0);
    EXPECT_EQ(gks_tool_ws_open(), 1);
    EXPECT_EQ(gget_root_window(), first);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 192, 383), back);
    EXPECT_NEAR(m2.x_min, 0.18013, 1e-5);
    ASSERT_EQ(GPH_end(ws_id), 0);
    EXPECT_EQ(gks_tool_ws_open(), 0);
    EXPECT_EQ(gchk_graphics(), 0);
}

TEST_F(GphSetup, DeviceChoice) {
    // Batch without "device": the own window, nothing asked.
    RES_put("device", "");
    setenv("DISPLAY", x.name().c_str(), 1);
    FLAG_set_batch(1);
    FLAG_set(FL_ws_type, -9999);
    // The reset also drops what SetUp stored, so the font list has to be put again or the
    // workstation would have no font setting.
    RES_reset_module();
    RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    // A question to the user would go to standard output, so an empty capture shows that batch
    // mode asked nothing.
    CaptureStdout();
    Glim m = {0, 0, 0, 0};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 0, &m), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(ws_type, DEV_DISPLAY);
    EXPECT_EQ(gget_win_type(), DEV_DISPLAY);
    GPH_end(ws_id);

    // The first letter of a device word gives the type.
    struct Word {
        const char* word;
        // Upper and lower case count alike, and an empty word falls back to type 1, the display.
        int type;
    } words[] = {{"p", 4}, {"Ps", 4}, {"h", 5}, {"q", 5}, {"m", 3}, {"w", 6}, {"d", 1}, {"x", 1}, {"", 1}};
    char conn[FILE_NAME_LEN];
    for (const Word& w : words) EXPECT_EQ(gdevice_setup(w.word, conn), w.type) << w.word;
    // The split is made at the first comma, so the window part ",w7" stays within the connection
    // text.
    EXPECT_EQ(gdevice_setup("w,:3,w7", conn), 6);
    EXPECT_STREQ(conn, ":3,w7");

}

TEST_F(GphSetup, DeviceAskedOnStandardInput) {
    // Asked on standard input: the answer's first letter; GPH_end gives
    // flag 2 back. GPH_begin removes the kernel's old error file. The
    // child opens the only X connection.
    auto asked = [&] {
            RES_reset_module();
            RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
            setenv("DISPLAY", x.name().c_str(), 1);
            FLAG_set_batch(0);
            FLAG_set(FL_ws_type, -9999);
            // The error file and the answer are opened by relative names, so the child moves into
            // the temporary directory. Exit codes 2 and 3 mark a failed preparation, as opposed to
            // 1 for a failed check.
            if (chdir(dir.c_str()) != 0) std::exit(2);
            FILE* f = std::fopen("zorgks.err", "w");
            std::fclose(f);
            FILE* in = std::fopen("answer", "w");
            std::fputs("display\n", in);
            std::fclose(in);
            // Replaces standard input by the file, so the question is answered without a terminal.
            // It must happen before GPH_setup, which asks.
            if (std::freopen("answer", "r", stdin) == nullptr) std::exit(3);
            int id;
            Gws_type t = 0;
            Glim mm = {0, 0, 0, 0};
            GPH_setup(&id, &t, 0, &mm);
            // The flag has to be read while the workstation is open: it is 1 here and back at 0
            // after GPH_end.
            bool ok = t == DEV_DISPLAY && FLAG_get(FL_ws_type) == 1 && access("zorgks.err", F_OK) != 0;
            GPH_end(id);
            ok = ok && FLAG_get(FL_ws_type) == 0;
            // Written to standard error because that is the stream EXPECT_EXIT compares with its
            // pattern.
            std::fprintf(stderr, "ok %d\n", ok ? 1 : 0);
            std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(asked(), testing::ExitedWithCode(0), "ok 1");
}

TEST(GphBegin, WorkstationThatCannotOpenEndsWithStatus4) {
    reset_all();
    auto open = [] {
            setenv("DISPLAY", ":59999", 1);
            RES_put("device", "d");
            int id;
            Gws_type t = 0;
            Glim mm = {0, 0, 0, 0};
            GPH_setup(&id, &t, 0, &mm);
            // Reached if GPH_setup returns. Status 0 then fails the test, which expects the
            // program to end with 4 inside the call.
            std::exit(0);
    };
    EXPECT_EXIT(open(), testing::ExitedWithCode(4), "gopen_ws: unable to connect to display\nGPH_begin: Error opening workstation\n$");
}

TEST_F(GphSetup, AttributeRecords) {
    Glim m = {0, 0, 0, 0};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 0, &m), 0);
    for (int i = 2; i <= 6; i++) define(i, 0.1f * i, 0, 0);
    // The value -9999 marks a field as missing. Judged by the results below, the fields in order
    // are colour, width, size, expansion, type and style; the seventh stays missing throughout.
    const Gattribs none = {-9999, -9999, -9999, -9999, -9999, -9999, -9999};

    // Known state, then records applied over it.
    Gattribs start = {2, 3, 2, 1.5f, 2, 7, -9999};
    GPH_line_attr(&start);
    GPH_fill_attr(&start);
    GPH_mark_attr(&start, 1);
    GPH_text_attr(&start, 1);
    ASSERT_EQ(gget_line_colr(), 2);
    ASSERT_EQ(gget_fill_int_style(), GPAT);
    ASSERT_EQ(gget_fill_style_ind(), 7);

    // The rows build on one another, so their order matters. "solid", for example, still expects
    // pattern index 7 from the start record, because style 0 changes the fill style but leaves the
    // index alone.
    struct Case {
        const char* what;
        Gattribs a;
        float scale;
        int line_colr, line_type;
        float line_width;
        int fill_style, fill_ind;
        float mark_size, text_height;
    } cases[] = {
        {"all missing", none, 0.5f, 2, 2, 3, GPAT, 7, 0.5f, 0.5f},
        {"colour -1", {-1, -9999, -9999, -9999, -9999, -9999, -9999}, 1, 2, 2, 3, GPAT, 7, 1, 1},
        {"colour -2", {-2, -9999, 4, -9999, -9999, -9999, -9999}, 0, 2, 2, 3, GPAT, 7, 0, 0},
        {"solid", {5, 1, 3, -9999, 1, 0, -9999}, 2, 5, 1, 1, GSOLID, 7, 6, 6},
        {"pattern 5", {6, 0, -9999, -9999, 3, 5, -9999}, 0, 6, 3, 0, GPAT, 5, 6, 0},
        {"marker kept", none, 0, 6, 3, 0, GPAT, 5, 6, 0},
    };
    for (const Case& c : cases) {
        Gattribs a = c.a;
        GPH_line_attr(&a);
        GPH_fill_attr(&a);
        // Marker size is size times scale, with a missing size taken as 1: "solid" gives 3 * 2 =
        // 6. If the size is missing and the scale is 0, the marker keeps its old size, 6 in the
        // last two rows, while the text height does become 0.
        GPH_mark_attr(&a, c.scale);
        EXPECT_EQ(GPH_text_attr(&a, c.scale), 0);
        EXPECT_EQ(gget_line_colr(), c.line_colr) << c.what;
        EXPECT_EQ(gget_line_type(), c.line_type) << c.what;
        EXPECT_EQ(gget_line_width(), c.line_width) << c.what;
        EXPECT_EQ(gget_fill_colr(), c.line_colr) << c.what;
        EXPECT_EQ(gget_fill_int_style(), c.fill_style) << c.what;
        EXPECT_EQ(gget_fill_style_ind(), c.fill_ind) << c.what;
        EXPECT_EQ(gget_marker_colr(), c.line_colr) << c.what;
        EXPECT_FLOAT_EQ(gks_mark_size(), c.mark_size) << c.what;
        EXPECT_EQ(gget_text_colr(), c.line_colr) << c.what;
        EXPECT_FLOAT_EQ(gks_text_height(), c.text_height) << c.what;
        EXPECT_FLOAT_EQ(gks_text_space(), 0.25f) << c.what;
    }
    // Type 3 was last set by "pattern 5", and expansion 1.5 still comes from the start record,
    // since no row gives one.
    EXPECT_EQ(gks_mark_type(), 3);
    EXPECT_FLOAT_EQ(gks_text_expan(), 1.5f);

    // The NULL records: line type 1 and width 0, solid fill, marker width
    // 0, stroke width 0 and expansion 1 with the height untouched.
    gset_text_width(2);
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    GPH_mark_attr(nullptr, 1);
    // The -1 reports the missing record, yet the stroke width and expansion are still reset, as
    // the checks below show.
    EXPECT_EQ(GPH_text_attr(nullptr, 1), -1);
    EXPECT_EQ(gget_line_type(), 1);
    EXPECT_EQ(gget_line_width(), 0);
    EXPECT_EQ(gget_fill_int_style(), GSOLID);
    EXPECT_EQ(gks_mark_width(), 0);
    EXPECT_EQ(gks_text_width(), 0);
    EXPECT_EQ(gks_text_expan(), 1);
    EXPECT_FLOAT_EQ(gks_text_height(), 0);
}

TEST_F(GphSetup, ShapesAndFormattedText) {
    Gpt c[37];
    // 36 steps of 10 degrees plus the closing point make 37, so the caller's array needs that much
    // room. Point 0 lies at (1 + 3, 2) and point 9, at 90 degrees, at (1, 2 + 3).
    ASSERT_EQ(gks_tool_circle(1, 2, 3, c), 37);
    EXPECT_EQ(c[36].x, c[0].x);
    EXPECT_EQ(c[36].y, c[0].y);
    EXPECT_FLOAT_EQ(c[0].x, 4);
    EXPECT_NEAR(c[9].x, 1, 1e-6);
    EXPECT_NEAR(c[9].y, 5, 1e-6);

    Glim m = {0, 0, 0, 0};
    ASSERT_EQ(GPH_setup(&ws_id, &ws_type, 0, &m), 0);
    gks_text_set_stroke_hook(count_chars);
    // Longer than both formatted limits, so the cut becomes visible in the number of characters
    // drawn.
    const std::string many(150, 'A');
    struct Case {
        // The formatted calls cut long text, GPH_printf to 99 characters and GPH_pprintf to 59,
        // while GPH_pprint draws all 150. They return 0 even when text was cut.
        int drawn;
        int (*draw)(const std::string&);
    } cases[] = {
        {99, [](const std::string& s) { return GPH_printf(0.5f, 0.5f, "%s", s.c_str()); }},
        {59, [](const std::string& s) {
             Gpt p = {0.5f, 0.5f};
             return GPH_pprintf(&p, "%s", s.c_str());
         }},
        {150, [](const std::string& s) {
             Gpt p = {0.5f, 0.5f};
             return GPH_pprint(&p, s.c_str());
         }},
    };
    for (const Case& k : cases) {
        hook_chars = 0;
        EXPECT_EQ(k.draw(many), 0);
        EXPECT_EQ(hook_chars, k.drawn);
    }
    // Removed so that drawing in later tests no longer calls the counter.
    gks_text_set_stroke_hook(nullptr);
}

// "p" answers the question with PostScript: flag 2 holds 4 whether or not
// the PostScript device can then be opened here (the child reports the
// flag as it ends, whichever way it ends). GPH_device_prompt asks alike.
TEST(GphBegin, AnswerPChoosesPostScript) {
    reset_all();
    const std::string dir = zor_test::make_temp_dir("gph_answer");
    auto asked = [&] {
        if (chdir(dir.c_str()) != 0) std::exit(2);
        FILE* in = std::fopen("answer", "w");
        // One word for each of the three questions: the two prompts take "p" and "Print", and
        // GPH_begin is left with the last "p".
        std::fputs("p Print p\n", in);
        std::fclose(in);
        if (std::freopen("answer", "r", stdin) == nullptr) std::exit(3);
        int t = 0;
        GPH_device_prompt(&t);
        int u = 0;
        GPH_device_prompt(&u);
        std::fprintf(stderr, "prompt %d %d\n", t, u);
        // GPH_begin may end the program itself, so the flag is printed from an exit handler, which
        // has to be registered before that call.
        std::atexit([] { std::fprintf(stderr, "flag %d\n", (int)FLAG_get(FL_ws_type)); });
        int id;
        Gws_type w = 0;
        GPH_begin(&id, nullptr, &w);
        std::exit(0);
    };
    EXPECT_EXIT(asked(), [](int) { return true; }, "prompt 4 4\n(.|\n)*flag 4\n");
    std::system(("rm -rf " + dir).c_str());
}
