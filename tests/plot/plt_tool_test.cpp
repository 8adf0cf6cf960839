// The plot layer: plot parameters, panels, dumps, open and close, and the
// window callbacks driven by event texts.
#include "plot/plt_tool.h"
#include "plot/plt_tool_internal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../common/test_util.h"
#include "../common/x_fixture.h"
#include "bulletins/cty_tool.h"
#include "contour/cont.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "graphics/colors.h"
#include "graphics/gif.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"
#include "graphics/gks_x11.h"
#include "grib/grib.h"
#include "grid/grd_tool.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "map/region.h"
#include "variables/var_tool.h"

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

// A latitude/longitude spacing that is no number, or wider than the earth,
// is told and sets no lines; a good one is taken without a word.
TEST_F(PltTool, LatLonSpacingsThatCannotBeTakenAreTold) {
    const Settings start = read_settings();
    const struct {
        const char* param;
        float dlat;  // 0: as it was
        const char* told;
    } cases[] = {
        {"lalo=abc", 0, "Plot parameter \"lalo=abc\" is refused: give the spacing"},
        {"lalo=10x", 0, "\"lalo=10x\" is refused"},
        {"lalo=10:", 0, "\"lalo=10:\" is refused"},
        {"lalo=1:2:3:4:5", 0, "\"lalo=1:2:3:4:5\" is refused"},
        {"lalo=nan", 0, "\"lalo=nan\" is refused"},
        {"lalo=1e30", 0, "\"lalo=1e30\" is refused: a spacing wider than the earth"},
        {"lalo=10:400", 0, "a spacing wider than the earth"},
        {"lalo=15:30:2:3", 15, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        ZOR_reset_all();
        RES_put("plot_param", c.param);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PLT_param_decode(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_settings().dlat, c.dlat != 0 ? c.dlat : start.dlat);
        if (c.told == nullptr)
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.told), std::string::npos) << err;
    }
    // A long list of them gives a few lines, as other lists do: 20 told,
    // then one line for the rest, also when the list is decoded again.
    ZOR_reset_all();
    std::string list;
    for (int i = 1; i <= 60; i++) list += (i > 1 ? ",lalo=bad" : "lalo=bad") + std::to_string(i);
    RES_put("plot_param", list.c_str());
    testing::internal::CaptureStderr();
    PLT_param_decode();
    PLT_param_decode();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 21) << err;
    EXPECT_NE(err.find("\"lalo=bad20\" is refused"), std::string::npos) << err;
    EXPECT_EQ(err.find("lalo=bad21"), std::string::npos) << err;
    EXPECT_NE(err.find("More refused plot parameters of -pp are not told"), std::string::npos) << err;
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
    RES_put("out_file", "zor,xwd=a.xwd");
    PLT_param_decode();
    EXPECT_EQ(PLT_get_dump(name), PLT_DUMP_XWD);
    EXPECT_STREQ(name, "a.xwd");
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

// The cover tells which colours were filled under a box, the last fill of
// a cell winning, for as many colours as a picture fills (past 255 the
// cells change how they hold them).
TEST_F(PltTool, CoverTellsTheColoursUnderABox) {
    gsel_norm_tran(0);
    auto square = [](float x0, float y0, float x1, float y1, int color) {
        Gpt p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        PLT_cover_fill(4, p, color);
    };
    auto under = [](float x0, float y0, float x1, float y1) {
        Glim box{x0, x1, y0, y1};
        int c[8];
        const int n = PLT_cover_colors(&box, c, 8);
        return std::vector<int>(c, c + n);
    };
    using V = std::vector<int>;
    EXPECT_EQ(under(0, 0, 1, 1), V{});
    square(0.1f, 0.1f, 0.5f, 0.5f, 7);
    square(0.3f, 0.3f, 0.7f, 0.7f, 200);
    square(0.3f, 0.3f, 0.35f, 0.35f, 7);
    EXPECT_EQ(under(0.15f, 0.15f, 0.2f, 0.2f), V{7});
    EXPECT_EQ(under(0.4f, 0.4f, 0.45f, 0.45f), V{200});
    EXPECT_EQ(under(0.31f, 0.31f, 0.34f, 0.34f), V{7});
    EXPECT_EQ(under(0.6f, 0.6f, 0.8f, 0.65f), (V{200, -1}));
    // A fill over rows a box has asked for already is found there; what
    // reaches past the viewport lies where nothing is filled.
    square(0.12f, 0.12f, 0.18f, 0.18f, 9);
    EXPECT_EQ(under(0.15f, 0.15f, 0.16f, 0.16f), V{9});
    EXPECT_EQ(under(0.11f, 0.15f, 0.2f, 0.16f), (V{7, 9}));
    EXPECT_EQ(under(-0.1f, 0.15f, 0.11f, 0.16f), (V{-1, 7}));
    // 300 colours in narrow strips: each is found where it was filled, and
    // so are the ones filled before.
    for (int k = 0; k < 300; k++) square(k / 300.0f, 0.8f, (k + 1) / 300.0f, 0.9f, 1000 + k);
    for (int k : {0, 1, 254, 255, 256, 299}) {
        const float mid = (k + 0.5f) / 300.0f;
        EXPECT_EQ(under(mid, 0.84f, mid, 0.86f), V{1000 + k}) << k;
    }
    EXPECT_EQ(under(0.4f, 0.4f, 0.45f, 0.45f), V{200});
    EXPECT_EQ(under(0.31f, 0.31f, 0.34f, 0.34f), V{7});
    EXPECT_EQ(under(0.05f, 0.95f, 0.1f, 0.97f), V{-1});
    PLT_cover_clear();
    EXPECT_EQ(under(0, 0, 1, 1), V{});
}

// Fills and boxes far off the picture, of a size past what an int counts,
// or with a coordinate that is no number: a far fill covers nothing of
// the picture (a box in the middle still answers the band under it), one
// that spans the picture covers it, and a box far off lies beyond it.
TEST_F(PltTool, CoverOfFarOffAndHugeCoordinates) {
    gsel_norm_tran(0);
    const float inf = INFINITY, nan = NAN;
    const struct {
        const char* what;
        float x0, y0, x1, y1;
        std::vector<int> middle;  // what the middle box answers after it
    } fills[] = {
        {"far right", 1e6f, 0.4f, 1e6f + 1, 0.6f, {3}},
        {"far left", -1e9f, 0.4f, -1e9f + 1e3f, 0.6f, {3}},
        {"far up", 0.4f, 1e12f, 0.6f, 2e12f, {3}},
        {"far down", 0.4f, -3e38f, 0.6f, -1e38f, {3}},
        {"far right and up", 1e20f, 1e20f, 3e38f, 3e38f, {3}},
        {"infinite", 0.4f, 0.4f, inf, 0.6f, {3}},
        {"no number", 0.4f, nan, 0.6f, 0.6f, {3}},
        {"across the picture", -3e38f, 0.45f, 3e38f, 0.55f, {5}},
        {"over everything", -3e38f, -3e38f, 3e38f, 3e38f, {5}},
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.what);
        PLT_cover_clear();
        Gpt band[4] = {{0, 0.3f}, {1, 0.3f}, {1, 0.7f}, {0, 0.7f}};
        PLT_cover_fill(4, band, 3);
        Gpt p[4] = {{f.x0, f.y0}, {f.x1, f.y0}, {f.x1, f.y1}, {f.x0, f.y1}};
        EXPECT_EQ(PLT_cover_fill(4, p, 5), 0);
        Glim box{0.48f, 0.52f, 0.48f, 0.52f};
        int c[8];
        const int n = PLT_cover_colors(&box, c, 8);
        EXPECT_EQ(std::vector<int>(c, c + n), f.middle);
    }
    PLT_cover_clear();
    Gpt band[4] = {{0, 0.3f}, {1, 0.3f}, {1, 0.7f}, {0, 0.7f}};
    PLT_cover_fill(4, band, 3);
    const struct {
        Glim box;
        std::vector<int> under;
    } boxes[] = {
        {{1e9f, 1e9f + 1, 0.5f, 0.51f}, {-1}},
        {{-3e38f, -1e38f, -3e38f, -1e38f}, {-1}},
        {{0.5f, 0.5f, 3e38f, 3e38f}, {-1}},
        {{-3e38f, 3e38f, 0.49f, 0.51f}, {3, -1}},
        {{-3e38f, 3e38f, -3e38f, 3e38f}, {-1, 3}},
        {{0.5f, inf, 0.5f, 0.51f}, {}},
        {{nan, 0.5f, 0.5f, 0.51f}, {}},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box.x_min);
        int c[8];
        const int n = PLT_cover_colors(&b.box, c, 8);
        EXPECT_EQ(std::vector<int>(c, c + n), b.under);
    }
    PLT_cover_clear();
}

// What a box covers past the edge of the plot lies on the background: a
// black mark at the top or bottom row of a white band, on a black
// background, gets an outline; one inside the band none.
TEST_F(PltTool, StrokesPastThePlotLieOnTheBackground) {
    const std::string dir = zor_test::make_temp_dir("plt_edge");
    ASSERT_FALSE(dir.empty());
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    ASSERT_EQ(CLR_read_table(nullptr), 0);
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, (dir + "/e.meta").c_str(), DEV_METAFILE), 0);
    Gcolr_rep black{0, 0, 0}, white{1, 1, 1};
    ASSERT_EQ(gset_colr_rep(1, G_BACK_COLR, &black), 0);
    ASSERT_EQ(gset_colr_rep(1, 1, &white), 0);
    ASSERT_EQ(gset_colr_rep(1, 0, &black), 0);
    Glim vp{0.2f, 0.8f, 0.2f, 0.8f}, win{0, 1, 0, 1};
    gset_vp(3, &vp);
    gset_win(3, &win);
    gsel_norm_tran(3);
    // The band reaches past the plot on every side, as a fill cut there.
    Gpt band[4] = {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}};
    PLT_cover_fill(4, band, 1);
    const struct {
        Glim box;
        bool outline;
    } cases[] = {
        {{0.45f, 0.55f, 0.4f, 0.5f}, false},
        {{0.45f, 0.55f, 0.95f, 1.05f}, true},
        {{0.45f, 0.55f, -0.05f, 0.05f}, true},
    };
    for (const auto& c : cases) {
        int halo = -1;
        PLT_stand_out(0, &c.box, &halo);
        EXPECT_EQ(halo >= 0, c.outline) << c.box.y_min;
    }
    gclose_ws(1);
    gclose_gks();
    std::filesystem::remove_all(dir);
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
    const int status = zor_test::finish_child(pid);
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

// The colour of pixel (5, 5) of an image file as ImageMagick reads it:
// "r,g,b" of 0 to 255.
std::string corner_colour(const std::string& file) {
    std::string out;
    zor_test::run_command("/usr/bin/convert " + file +
                              " -format '%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.g)],%[fx:int(255*p{5,5}.b)]'"
                              " info: 2>&1",
                          &out);
    return out;
}

// Three animation frames of the open plot, filled red, green and blue:
// true when each was made. The colours' corners read as kFrameColours.
const char* const kFrameColours[3] = {"255,0,0", "0,255,0", "0,0,255"};
bool draw_three_frames() {
    for (int i = 0; i < 3; i++) {
        Gcolr_rep rgb = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        gset_colr_rep(1, 20 + i, &rgb);
        if (gcreate_frame(i) != i) return false;
        gselect_frame(i);
        gsel_norm_tran(1);
        gset_fill_int_style(GSOLID);
        gset_fill_colr_ind(20 + i);
        Gpt box[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        gfill_area(4, box);
    }
    return true;
}

// Three animation frames in the own window of an X server of the test's
// own: a dump of every frame writes one file per frame, each holding its
// own frame; with a dump kind the close does not wait for the user.
TEST_F(PltTool, DumpsEveryFrameOfTheWindow) {
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    alarm(120);  // a close that waited for the user fails instead of hanging
    const std::string dir = zor_test::make_temp_dir("plt_dump");
    ASSERT_FALSE(dir.empty());
    RES_put("device", ("d," + x.name()).c_str());
    RES_put("plot_param", "gif=plot%i.gif");
    RES_put("image_path", dir.c_str());
    ASSERT_EQ(PLT_open(1.0f), 0);
    ASSERT_TRUE(draw_three_frames());
    gsync();
    ASSERT_EQ(gget_num_images(), 3);
    MESS_set(0, 0xF00);
    CaptureStdout();
    EXPECT_EQ(PLT_dump(-4), 0);
    std::string out = GetCapturedStdout();
    std::string tool_out;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const std::string gif = dir + "/plot0" + std::to_string(i) + ".gif";
        EXPECT_NE(out.find("Wrote GIF file: " + gif + "\n"), std::string::npos) << out;
        EXPECT_EQ(zor_test::run_command("giftext " + gif + " 2>&1", &tool_out), 0) << tool_out;
        EXPECT_EQ(corner_colour(gif), kFrameColours[i]);
    }
    // The same as PNG files.
    PLT_set_dump(PLT_DUMP_PNG, "plot%i.png");
    CaptureStdout();
    EXPECT_EQ(PLT_dump(-4), 0);
    out = GetCapturedStdout();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const std::string png = dir + "/plot0" + std::to_string(i) + ".png";
        EXPECT_NE(out.find("Wrote PNG file: " + png + "\n"), std::string::npos) << out;
        EXPECT_EQ(zor_test::run_command("pngcheck " + png + " 2>&1", &tool_out), 0) << tool_out;
        EXPECT_EQ(corner_colour(png), kFrameColours[i]);
    }
    // One frame given: the current frame's number names the file.
    gdisplay_frame(1);
    CaptureStdout();
    EXPECT_EQ(PLT_dump(1), 0);
    EXPECT_NE(GetCapturedStdout().find("Wrote PNG file: " + dir + "/plot01.png\n"), std::string::npos);
    // A name that cannot be written: a warning, and the run goes on.
    RES_put("image_path", (dir + "/plot00.gif").c_str());  // a file, no folder
    MESS_set(0, 0xC0);
    CaptureStderr();
    EXPECT_EQ(PLT_dump(-4), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("PLT_dump: Unable to write PNG file: " + dir + "/plot00.gif/plot02.png\n"), std::string::npos)
        << err;
    EXPECT_EQ(PLT_close(), 0);
    EXPECT_EQ(gchk_graphics(), 0);
    alarm(0);
    ZOR_reset_all();  // before the server goes
    zor_test::run_command("rm -rf " + dir, &tool_out);
}

// Each frame keeps its own file where the name holds no frame number (no
// %i): the first frame's file takes the name, the later frames' are
// numbered after it, as the frames are shown and dumped one by one; the
// bare xwd word likewise. A redraw of the plot writes the same files
// again. A name that a later frame's file of another name takes is
// refused when it is set, with a message and the run's failure.
TEST_F(PltTool, EveryFrameKeepsItsFile) {
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    alarm(120);
    const std::string dir = zor_test::make_temp_dir("plt_frames");
    ASSERT_FALSE(dir.empty());
    RES_put("device", ("d," + x.name()).c_str());
    RES_put("plot_param", "png=one.png,xwd,png=two_%i.png,png=a.png,png=a_01.png");
    RES_put("image_path", dir.c_str());
    CaptureStdout();
    CaptureStderr();
    ASSERT_EQ(PLT_open(1.0f), 0);
    const std::string opened = GetCapturedStdout() + GetCapturedStderr();
    EXPECT_NE(opened.find("PLT_set_dump: a_01.png is the name of a later frame's file of a.png: the png file is not "
                          "written"),
              std::string::npos)
        << opened;
    ASSERT_TRUE(draw_three_frames());
    gsync();
    MESS_set(0, 0xFC0);
    auto dump_frames = [&] {
        CaptureStdout();
        CaptureStderr();
        for (int i = 0; i < 3; i++) {
            gdisplay_frame(i);
            EXPECT_EQ(PLT_dump(i), 0);
        }
        return GetCapturedStdout() + GetCapturedStderr();
    };
    std::string out = dump_frames();
    const struct {
        const char* file;
        int frame;
    } files[] = {
        {"one.png", 0}, {"one_01.png", 1}, {"one_02.png", 2}, {"zor.xwd", 0}, {"zor_01.xwd", 1},
        {"zor_02.xwd", 2}, {"two_00.png", 0}, {"two_01.png", 1}, {"two_02.png", 2},
        {"a.png", 0},      {"a_01.png", 1},   {"a_02.png", 2},
    };
    std::string tool_out;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = dir + "/" + f.file;
        EXPECT_NE(out.find(" file: " + path + "\n"), std::string::npos) << out;
        EXPECT_EQ(corner_colour(path), kFrameColours[f.frame]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/one_00.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/two_00_01.png"));
    EXPECT_EQ(out.find("is written already"), std::string::npos) << out;
    EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
    // The same plot drawn again (a zoom) writes the same files.
    ASSERT_EQ(PLT_reset(1.0f), 0);
    out = dump_frames();
    EXPECT_NE(out.find(" file: " + dir + "/one.png\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" file: " + dir + "/one_02.png\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("one_03"), std::string::npos) << out;
    // A name that fits only without its number: the later frames' files
    // are refused as too long, never cut.
    const std::string longest = dir + "/" + std::string(158 - dir.size() - 5, 'n') + ".png";
    ASSERT_EQ(longest.size(), 158u);
    PLT_set_dump(PLT_DUMP_PNG, longest.substr(dir.size() + 1).c_str());
    out = dump_frames();
    EXPECT_NE(out.find(" file: " + longest + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLT_dump: File name too long: " + longest.substr(0, 154) + "_01.png\n"), std::string::npos)
        << out;
    EXPECT_EQ(PLT_close(), 0);
    alarm(0);
    ZOR_reset_all();  // before the server goes
    zor_test::run_command("rm -rf " + dir, &tool_out);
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

// The values under the pointer: the grids of the plotted variables, each
// vector once; "e-Alt" edits only a plot of one variable.
TEST_F(PltCall, ValueLines) {
    VAR_set_def_type(VT_GRID);
    // Every grid holds 3 x 3 values on one domain; slot i's values are
    // 10 i + the point's index.
    // The grids handed to the table are freed before the next set-up.
    int held = 0;
    auto release = [&held]() {
        for (int i = 0; i < held; i++) GRD_free(GRD_get_grid(i));
        held = 0;
    };
    auto start = [&](const char* spec) {
        release();
        ZOR_reset_all();
        MESS_set(0, 0);
        VAR_set_def_type(VT_GRID);
        ASSERT_EQ(VAR_setup(nullptr, spec), 1) << spec;
        GRD_init_grids();
        for (int i = 0; i < VAR_get_num(); i++) {
            GRD_set_var(i);
            GRD_report g;
            GRD_init(&g);
            DOM_init(&g.domain);
            DOM_decode("ll,40,-100,1.0", &g.domain);
            g.domain.nx = g.domain.ny = 3;
            g.grid = static_cast<float*>(std::malloc(9 * sizeof(float)));
            for (int k = 0; k < 9; k++) g.grid[k] = 10.0f * i + k;
            GRD_report* slot = GRD_get_grid(i);
            g.var = slot->var;
            GRD_set_grid(i, &g);
            held = i + 1;
        }
        MAP_domain(&GRD_get_grid(0)->domain);
    };
    struct Case {
        const char* spec;
        const char* event;
        std::vector<std::string> lines;  // after the location line
    } cases[] = {
        {"t:F:ln", "v-Alt", {"Grid:   1.00,  1.00 =   4.00"}},
        {"t:F:ln,h:m:ln", "v-Alt", {"Var:      t - Grid:   1.00,  1.00 =   4.00", "Var:      h - Grid:   1.00,  1.00 =  14.00"}},
        {"vect(u,v),vect(a,b)", "v-Alt", {}},  // filled in below from the entries
        {"t:F:ln,h:m:ln", "e-Alt", {}},
        {"t:F:ln", "B1-P", {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.spec) + " " + c.event);
        start(c.spec);
        if (std::string(c.spec).rfind("vect", 0) == 0) {
            // Each vector's pair: its two components at the point.
            for (int i = 0; i < VAR_get_num(); i++) {
                if (!VAR_is_PLOT(i) || !VAR_is_type_VECT(i)) continue;
                int u = i + 1;
                while (VAR_get_flag(u) != 10) u++;
                char line[80];
                std::snprintf(line, sizeof line, "Var: %6.6s - Grid:   1.00,  1.00 = %6.2f,%6.2f", VAR_get_name(i),
                              10.0f * u + 4, 10.0f * (u + 1) + 4);
                c.lines.push_back(line);
            }
            ASSERT_EQ(c.lines.size(), 2u);
        }
        float x, y;
        MAP_grid_tran(1, 1, &x, &y);
        MESS_set(0, 0xFFF);
        CaptureStdout();
        EXPECT_EQ(PLT_print_values(c.event, x, y), 0);
        std::string out = GetCapturedStdout();
        std::vector<std::string> lines;
        for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(out.substr(at, nl - at));
        if (std::string(c.event) != "v-Alt") {
            EXPECT_EQ(out, "");
            continue;
        }
        ASSERT_EQ(lines.size(), c.lines.size() + 1) << out;
        EXPECT_EQ(lines[0].rfind("Lat:  40.00 Lon: -100.00", 0), 0u) << out;
        for (size_t k = 0; k < c.lines.size(); k++) EXPECT_EQ(lines[k + 1], c.lines[k]);
    }
    // The nearest station of the table comes before the values.
    const std::string dir = zor_test::make_temp_dir("plt_values");
    ASSERT_FALSE(dir.empty());
    std::FILE* f = std::fopen((dir + "/one.cty").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ONE CO US KONE 1 40.2 -100.1 300 72000 0\n", f);
    std::fclose(f);
    start("t:F:ln,h:m:ln");
    RES_put("file_path", dir.c_str());
    Domain grid_dom = GRD_get_grid(0)->domain;
    ASSERT_EQ(CTY_store("one.cty", 3, &grid_dom, 9), 1);
    MAP_domain(&grid_dom);
    float sx, sy;
    MAP_grid_tran(1, 1, &sx, &sy);
    MESS_set(0, 0xFFF);
    CaptureStdout();
    PLT_print_values("v-Alt", sx, sy);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("\nId: KONE Lat:  40.20 Lon: -100.10 \nVar:      t - Grid:   1.00,  1.00 =   4.00\n"),
              std::string::npos)
        << out;
    CTY_clear();

    // With values plotted, the query names the nearest station that holds
    // them, not a nearer one of the table that the plot left empty.
    f = std::fopen((dir + "/two.cty").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ONE CO US KONE 1 40.2 -100.1 300 72000 0\nTWO CO US KTWO 1 40.02 -99.99 300 72001 0\n", f);
    std::fclose(f);
    start("t::value");
    RES_put("file_path", dir.c_str());
    CTY_data_size(40);
    ASSERT_EQ(CTY_store("two.cty", 3, &grid_dom, 9), 1);
    MAP_domain(&grid_dom);
    char* text = static_cast<char*>(CTY_get_data("KONE"));
    ASSERT_NE(text, nullptr);
    std::strcpy(text, "t=21 ");
    MAP_grid_tran(1, 1, &sx, &sy);
    MESS_set(0, 0xFFF);
    CaptureStdout();
    PLT_print_values("v-Alt", sx, sy);
    out = GetCapturedStdout();
    EXPECT_NE(out.find("\nId: KONE Lat:  40.20 Lon: -100.10 = t=21 \n"), std::string::npos) << out;
    CTY_clear_data(0);
    CTY_clear();

    // Far from every station that holds values (the one plotted lies 7.5
    // degrees away) the query says so, naming no empty station of the
    // table; near it, it names that station.
    f = std::fopen((dir + "/far.cty").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ONE CO US KONE 1 40.2 -100.1 300 72000 0\nFAR ND US KFAR 1 47.5 -100.0 300 72002 0\n", f);
    std::fclose(f);
    Domain wide;
    DOM_init(&wide);
    DOM_decode("ll,40,-100,1.0", &wide);
    wide.nx = wide.ny = 21;
    CTY_data_size(40);
    ASSERT_EQ(CTY_store("far.cty", 3, &wide, 9), 1);
    MAP_domain(&wide);
    text = static_cast<char*>(CTY_get_data("KFAR"));
    ASSERT_NE(text, nullptr);
    std::strcpy(text, "t=21 ");
    for (const auto& [lat, said] : {std::pair{40.0f, std::string("\nNo plotted station within 5 degrees\n")},
                                    std::pair{46.0f, std::string("\nId: KFAR Lat:  47.50 Lon: -100.00 = t=21 \n")}}) {
        MAP_tran(lat, -100, &sx, &sy);
        MESS_set(0, 0xFFF);
        CaptureStdout();
        PLT_print_values("v-Alt", sx, sy);
        out = GetCapturedStdout();
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(out.find("KONE"), std::string::npos) << out;
    }
    CTY_clear_data(0);
    CTY_clear();
    std::string rm;
    zor_test::run_command("rm -rf " + dir, &rm);

    // "e-Alt" on one variable edits its grid: off the grid it says so
    // without asking for a value.
    start("t:F:ln");
    MESS_set(0, 0xFFF);
    CaptureStdout();
    float x, y;
    MAP_grid_tran(5, 5, &x, &y);
    PLT_print_values("e-Alt", x, y);
    EXPECT_EQ(GetCapturedStdout(), "Grid:   5,  5 Off grid\n");
    release();
}

}  // namespace
