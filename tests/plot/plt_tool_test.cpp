// The plot layer: plot parameters, panels, dumps, open and close, and the
// window callbacks driven by event texts.
#include "plot/plt_tool.h"
#include "plot/plt_tool_internal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "contour/cont.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "graphics/gif.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_x11.h"
#include "grib/grib.h"
#include "grid/grd_tool.h"
#include "plot/map.h"
#include "plot/maptran.h"
#include "plot/plt_labl.h"
#include "plot/region.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class PltTool : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
        MESS_set(0, 0xFFF);
    }
    void TearDown() override { ZOR_reset_all(); }
};

// What a parameter list leaves in the settings the plot layer writes.
struct Settings {
    Glim off;
    int base, over, dump, limit, factor, drop, bad, skip_x, skip_y;
    float off_x, off_y, dlat, dlon;
    std::string dump_file;
};

Settings read_settings() {
    Settings s{};
    PLT_get_view_offsets(&s.off);
    s.base = PLT_get_overlay_base();
    s.over = PLT_get_num_over();
    char name[PLT_DUMP_NAME_LEN + 1] = "";
    s.dump = PLT_get_dump(name);
    s.dump_file = name;
    s.limit = MAP_get_plot_limit();
    s.factor = GRD_get_grid_factor();
    s.drop = gget_font_drop();
    s.bad = GRIB_get_max_bad();
    CONT_get_skip(&s.skip_x, &s.skip_y);
    CONT_get_plot_offset(&s.off_x, &s.off_y);
    MAP_get_latlon(&s.dlat, &s.dlon);
    return s;
}

TEST_F(PltTool, PlotParametersTable) {
    const Settings start = read_settings();
    struct Case {
        const char* param;
        void (*check)(const Settings& s, const Settings& start);
    };
    const Case cases[] = {
        {"full,over=1:3,gif",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.off.x_min, 0);
             EXPECT_EQ(s.off.y_min, 0);
             EXPECT_EQ(s.off.y_max, 0);
             EXPECT_EQ(s.base, 1);
             EXPECT_EQ(s.over, 3);
             EXPECT_EQ(s.dump, PLT_DUMP_GIF);
             EXPECT_EQ(s.dump_file, "zor.gif");
         }},
        {"plt_grid", [](const Settings& s, const Settings&) { EXPECT_EQ(s.limit, 1); }},
        {"plt_grid=3", [](const Settings& s, const Settings&) { EXPECT_EQ(s.limit, 3); }},
        {"plt_off=0.5",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.off_x, 0.5f);
             EXPECT_EQ(s.off_y, 0.5f);
         }},
        {"plt_skip=2",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.skip_x, 2);
             EXPECT_EQ(s.skip_y, 2);
         }},
        {"plt_skip=3:4",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.skip_x, 3);
             EXPECT_EQ(s.skip_y, 4);
         }},
        // Values that cannot be read leave the settings as they were.
        {"plt_skip=x,plt_off=?,lalo=none",
         [](const Settings& s, const Settings& st) {
             EXPECT_EQ(s.skip_x, st.skip_x);
             EXPECT_EQ(s.skip_y, st.skip_y);
             EXPECT_EQ(s.off_x, st.off_x);
             EXPECT_EQ(s.dlat, st.dlat);
         }},
        {"gridx3", [](const Settings& s, const Settings&) { EXPECT_EQ(s.factor, 3); }},
        {"gridx", [](const Settings& s, const Settings& st) { EXPECT_EQ(s.factor, st.factor); }},
        {"shadow", [](const Settings& s, const Settings&) { EXPECT_EQ(s.drop, 4); }},
        {"shadow=0", [](const Settings& s, const Settings&) { EXPECT_EQ(s.drop, 4); }},
        {"shadow=2", [](const Settings& s, const Settings&) { EXPECT_EQ(s.drop, 2); }},
        {"max_bad", [](const Settings& s, const Settings&) { EXPECT_EQ(s.bad, 5); }},
        {"gif_interlace",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.dump, PLT_DUMP_GIF);
             EXPECT_EQ(s.dump_file, "interlace");
             EXPECT_EQ(GIF_get_interlace(), 0);
         }},
        {"gif_inter", [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.dump, PLT_DUMP_NONE);
             EXPECT_EQ(GIF_get_interlace(), 1);
         }},
        {"GIF=plot%i.gif", [](const Settings& s, const Settings&) { EXPECT_EQ(s.dump_file, "plot%i.gif"); }},
        {"png", [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.dump, PLT_DUMP_PNG);
             EXPECT_EQ(s.dump_file, "zor.png");
         }},
        {"xwd", [](const Settings& s, const Settings&) { EXPECT_EQ(s.dump_file, "zor.xwd"); }},
        {"lalo=10",
         [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.dlat, 10);
             EXPECT_EQ(s.dlon, 10);
         }},
        {"lalo=10:20", [](const Settings& s, const Settings&) { EXPECT_EQ(s.dlon, 20); }},
        {"fullab", [](const Settings& s, const Settings&) {
             EXPECT_EQ(s.off.y_max, 0);
             EXPECT_EQ(PLT_get_full_lab(), 1);
         }},
        {"bar=1:5", [](const Settings&, const Settings&) {
             float mx, mn;
             CONT_get_bar_range(&mx, &mn);
             EXPECT_EQ(CONT_get_bar(), 2);
             EXPECT_EQ(mn, 1);
             EXPECT_EQ(mx, 5);
         }},
        {"bar=3", [](const Settings&, const Settings&) {
             float mx, mn;
             CONT_get_bar_range(&mx, &mn);
             EXPECT_EQ(mn, 3);
             EXPECT_EQ(mx, 3);
         }},
        // Words that are not the layer's are left alone.
        {"labsimp,tz=EST:-5,unknown",
         [](const Settings& s, const Settings& st) {
             EXPECT_EQ(s.dump, st.dump);
             EXPECT_EQ(s.off.y_max, st.off.y_max);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        ZOR_reset_all();
        RES_put("plot_param", c.param);
        EXPECT_EQ(PLT_param_decode(), 0);
        c.check(read_settings(), start);
    }
}

TEST_F(PltTool, OutFileItemsSetDumps) {
    RES_put("out_file", "ps,gif=a.gif");
    PLT_param_decode();
    char name[PLT_DUMP_NAME_LEN + 1];
    EXPECT_EQ(PLT_get_dump(name), PLT_DUMP_GIF);
    EXPECT_STREQ(name, "a.gif");
    RES_put("out_file", "png");
    PLT_param_decode();
    EXPECT_EQ(PLT_get_dump(name), PLT_DUMP_PNG);
    EXPECT_STREQ(name, "zor.png");
}

TEST_F(PltTool, LongDumpNameIsRefused) {
    PLT_set_dump(PLT_DUMP_GIF, "keep.gif");
    std::string longname(160, 'a');
    CaptureStderr();
    EXPECT_EQ(PLT_set_dump(PLT_DUMP_PNG, longname.c_str()), -1);
    EXPECT_NE(GetCapturedStderr().find("longer than 159"), std::string::npos);
    char name[PLT_DUMP_NAME_LEN + 1];
    EXPECT_EQ(PLT_get_dump(name), PLT_DUMP_GIF);
    EXPECT_STREQ(name, "keep.gif");
    EXPECT_EQ(PLT_set_dump(PLT_DUMP_PNG, std::string(159, 'b').c_str()), 0);
}

TEST_F(PltTool, PanelDecode) {
    struct Case {
        const char* str;
        Glim panel;  // expected GPH_get_view_size on a unit display
    } cases[] = {
        {"2x2+1+0", {0.5f, 1.0f, 0.5f, 1.0f}},
        {"3x2+0+1", {0.0f, 1.0f / 3, 0.0f, 0.5f}},
        {"0.5x0.25+0.1+0.2", {0.1f, 0.6f, 0.2f, 0.45f}},
        {"3x2", {0.1f, 0.6f, 0.2f, 0.45f}},  // not all four: unchanged
        {"9x9+0+0", {0.0f, 0.125f, 0.875f, 1.0f}},  // at most 8 by 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.str);
        EXPECT_EQ(PLT_panel_decode(c.str), 0);
        Glim v;
        GPH_get_view_size(&v);
        EXPECT_NEAR(v.x_min, c.panel.x_min, 1e-6);
        EXPECT_NEAR(v.x_max, c.panel.x_max, 1e-6);
        EXPECT_NEAR(v.y_min, c.panel.y_min, 1e-6);
        EXPECT_NEAR(v.y_max, c.panel.y_max, 1e-6);
    }
}

TEST_F(PltTool, PlottingOffOpensNothing) {
    for (int off : {0, 1}) {
        ZOR_reset_all();
        FLAG_reset(-9999);
        if (off == 0) FLAG_setplot(12, 0);
        if (off == 1) FLAG_set(FL_plot_type, 99);
        EXPECT_EQ(PLT_open(1.0f), -1);
        EXPECT_EQ(PLT_reset(1.0f), -1);
        EXPECT_EQ(gchk_graphics(), 0);
    }
    EXPECT_EQ(PLT_close(), -1);
}

TEST_F(PltTool, ResetBringsLabelTypeBack) {
    FLAG_setplot(12, 0);
    for (auto [before, after] : {std::pair{-2, -1}, {3, 1}, {0, 0}}) {
        PLT_set_label_type(before);
        PLT_reset(1.0f);
        EXPECT_EQ(PLT_get_label_type(), after);
    }
}

TEST_F(PltTool, BarIsClaimedOnce) {
    EXPECT_EQ(PLT_bar(), 0);  // no colour bar
    CONT_set_bar(2);
    EXPECT_EQ(PLT_bar(), 1);
    EXPECT_EQ(PLT_bar(), 0);
    PLT_set_bar(0);
    EXPECT_EQ(PLT_bar(), 1);
}

TEST_F(PltTool, DumpWithoutKindOrWriter) {
    EXPECT_EQ(PLT_dump(0), -1);
    // Without frames the name takes "win"; the run goes on after a failed
    // write.
    PLT_set_dump(PLT_DUMP_GIF, "plot%i.gif");
    RES_put("image_path", "/nonexistent");
    CaptureStderr();
    EXPECT_EQ(PLT_dump(0), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("PLT_dump: Unable to write GIF file: /nonexistent/plotwin.gif\n"), std::string::npos)
        << err;
}

TEST_F(PltTool, CloseInBatchDetachesFirst) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FLAG_set_batch(1);
        PLT_close();
        _exit(7);  // the detached child
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PltTool, PostScriptPlotOpensLabelsAndCloses) {
    std::string dir = zor_test::make_temp_dir("plt_ps");
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/plot.ps";
    RES_put("device", ("p," + file).c_str());
    MESS_set(0, 0);
    ASSERT_EQ(PLT_open(1.0f), 0);
    EXPECT_EQ(gchk_graphics(), 1);
    Glim area;
    PLT_get_view(&area);
    EXPECT_LT(area.x_min, area.x_max);
    EXPECT_LT(area.y_min, area.y_max);
    PLT_label_up_left("Upper left");
    PLT_label_low_right("Lower right");
    EXPECT_EQ(PLT_labels(), 0);
    EXPECT_EQ(PLT_close(), 0);
    EXPECT_EQ(gchk_graphics(), 0);
    EXPECT_STREQ(PLT_get_label(0, 0), "");  // cleared at the close
    std::string out;
    ASSERT_EQ(zor_test::run_command("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox " + file + " 2>&1", &out), 0) << out;
    float x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(out.c_str(), "%%%%BoundingBox: %f %f %f %f", &x0, &y0, &x1, &y1), 4) << out;
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, 612);
    EXPECT_LE(y1, 842);
    EXPECT_EQ(zor_test::run_command("gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -sOutputFile=" + dir +
                                        "/plot.png " + file + " 2>&1",
                                    &out),
              0)
        << out;
    zor_test::run_command("rm -rf " + dir, &out);
}

// ---- window callbacks ----

std::vector<Domain> replots;
int record(Domain* d) {
    replots.push_back(*d);
    return 0;
}

class PltCall : public PltTool {
protected:
    void SetUp() override {
        PltTool::SetUp();
        MESS_set(0, 0);
        replots.clear();
        DOM_init(&dom);
        DOM_decode("ps,60,-100,1.0", &dom);
        dom.nx = 51;
        dom.ny = 41;
        dom.dx = dom.dy = 1;
        MAP_domain(&dom);
        PLT_set_zoom_func(record);
        PLT_set_resize_func(record);
        MAP_tran(60, -100, &cx, &cy);
    }
    Domain dom;
    float cx = 0, cy = 0;
};

TEST_F(PltCall, ZoomBoxTable) {
    struct Step {
        const char* event;
        float dx, dy;  // position relative to the centre point
        int result;
        int replots;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"down right", {{"B1-P-Shft", -250, 100, 0, 0}, {"B1-R", 250, -100, 0, 1}}},
        {"up left", {{"B1-P-Shft", 250, -100, 0, 0}, {"B1-R-Ctrl", -250, 100, 0, 1}}},
        {"zero width stays armed",
         {{"B1-P-Shft", -250, 100, 0, 0}, {"B1-R", -250, -100, -1, 0}, {"B1-R", 250, -100, 0, 1}}},
        {"release without press", {{"B1-R", 250, -100, 0, 0}}},
        {"other event disarms", {{"B1-P-Shft", -250, 100, 0, 0}, {"a", 0, 0, 0, 0}, {"B1-R", 250, -100, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replots.clear();
        PLT_set_zoom(0);
        MAP_domain(&dom);
        for (const Step& s : c.steps)
            EXPECT_EQ(PLT_plot_zoom(s.event, cx + s.dx, cy + s.dy), s.result) << s.event;
        ASSERT_EQ(static_cast<int>(replots.size()), c.steps.back().replots);
        if (replots.empty()) continue;
        const Domain& z = replots[0];
        EXPECT_FLOAT_EQ(z.dx, 10);
        EXPECT_FLOAT_EQ(z.dy, 10);
        EXPECT_NEAR(z.clat, 60, 1e-3);
        EXPECT_NEAR(z.clon, -100, 1e-3);
        EXPECT_EQ(z.nx, 51);
        EXPECT_EQ(z.ny, 41);
        EXPECT_EQ(PLT_get_zoom(), 1);
    }
}

TEST_F(PltCall, UnzoomRestoresFirstDomain) {
    PLT_plot_zoom("u-Alt", 0, 0);  // no zoom yet: nothing
    EXPECT_TRUE(replots.empty());
    PLT_plot_zoom("B1-P-Shft", cx - 100, cy - 100);
    PLT_plot_zoom("B1-R", cx + 100, cy + 100);
    MAP_domain(&replots.back());
    PLT_plot_zoom("B1-P-Shft", cx - 10, cy - 10);
    PLT_plot_zoom("B1-R", cx + 10, cy + 10);
    ASSERT_EQ(replots.size(), 2u);
    EXPECT_EQ(PLT_get_zoom(), 2);
    EXPECT_EQ(PLT_plot_zoom("u-Alt", 0, 0), 0);
    ASSERT_EQ(replots.size(), 3u);
    EXPECT_EQ(DOM_comp(&replots[2], &dom), 1);
    EXPECT_EQ(replots[2].dx, dom.dx);
    EXPECT_EQ(PLT_get_zoom(), 0);
    // "r-Alt" replots the current domain; "size" calls the resize function.
    MAP_domain(&dom);
    PLT_plot_zoom("r-Alt", 0, 0);
    PLT_plot_resize("size", 0, 0);
    PLT_plot_resize("v-Alt", 0, 0);
    ASSERT_EQ(replots.size(), 5u);
    EXPECT_EQ(replots[3].clat, dom.clat);
    EXPECT_EQ(replots[4].dx, dom.dx);
}

TEST_F(PltCall, ZoomRefusals) {
    // A box centre off the earth of an orthographic map.
    Domain ortho;
    DOM_init(&ortho);
    DOM_decode("or,40,-100,1.0", &ortho);
    ortho.nx = ortho.ny = 51;
    MAP_domain(&ortho);
    MESS_set(0, 0xC0);
    CaptureStderr();
    PLT_plot_zoom("B1-P-Shft", 100, 100);
    EXPECT_EQ(PLT_plot_zoom("B1-R", 200, 200), -1);
    EXPECT_NE(GetCapturedStderr().find("off the map"), std::string::npos);
    // A domain of one point.
    Domain one = dom;
    one.nx = one.ny = 1;
    MAP_domain(&one);
    CaptureStderr();
    PLT_plot_zoom("B1-P-Shft", cx - 1, cy - 1);
    EXPECT_EQ(PLT_plot_zoom("B1-R", cx + 1, cy + 1), -1);
    GetCapturedStderr();
    EXPECT_TRUE(replots.empty());
    EXPECT_EQ(PLT_get_zoom(), 0);
    // One row: the spacing comes from the width alone.
    Domain row = dom;
    row.ny = 1;
    MAP_domain(&row);
    PLT_plot_zoom("B1-P-Shft", cx - 250, cy - 100);
    EXPECT_EQ(PLT_plot_zoom("B1-R", cx + 250, cy + 100), 0);
    ASSERT_EQ(replots.size(), 1u);
    EXPECT_FLOAT_EQ(replots[0].dx, 10);
}

TEST_F(PltCall, DiagramZoomsByCorners) {
    // Diagram domains zoom by their corners in data values; a corner that
    // cannot be converted is refused rather than replotted at -9999.
    Domain pix;
    DOM_init(&pix);
    pix.proj = PROJ_PIXEL;
    pix.clat = pix.clon = 0;
    pix.dx = pix.dy = 100;
    pix.nx = pix.ny = 100;
    MAP_domain(&pix);
    float a, b, au, bu;
    int ll = MAP_untran(10, -30, &a, &b), ur = MAP_untran(40, -10, &au, &bu);
    PLT_plot_zoom("B1-P-Shft", 40, -10);
    MESS_set(0, 0xC0);
    CaptureStderr();
    int r = PLT_plot_zoom("B1-R", 10, -30);
    std::string err = GetCapturedStderr();
    if (!ll || !ur) {
        EXPECT_EQ(r, -1);
        EXPECT_NE(err.find("cannot be converted"), std::string::npos) << err;
        EXPECT_TRUE(replots.empty());
        return;
    }
    ASSERT_EQ(r, 0);
    ASSERT_EQ(replots.size(), 1u);
    EXPECT_FLOAT_EQ(replots[0].clat, a);
    EXPECT_FLOAT_EQ(replots[0].clon, b);
    EXPECT_FLOAT_EQ(replots[0].dx, au - a);
    EXPECT_FLOAT_EQ(replots[0].dy, bu - b);
    EXPECT_EQ(replots[0].nx, 100);
}

TEST_F(PltCall, LocationLine) {
    MESS_set(0, 8);
    CaptureStdout();
    PLT_print_location("v-Alt", cx, cy);
    PLT_print_location("e-Alt", cx, cy);
    std::string out = GetCapturedStdout();
    char want[160];
    std::snprintf(want, sizeof want, "Lat: %6.2f Lon: %7.2f XY: %6.2f %6.2f Pixel:", 60.0, -100.0, cx, cy);
    EXPECT_EQ(out.rfind(want, 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

}  // namespace
