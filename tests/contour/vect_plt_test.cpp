// Vector plots: settings from formats, plot parameters and the type prompt;
// the set-up with its memories and labels; bad grids.
#include "contour/vect_plt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "contour/cont.h"
#include "contour/vect_plt_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "plot/colors.h"
#include "plot/plt_labl.h"
#include "plot/region.h"

namespace {

constexpr float M = -9999.0f;
constexpr int IM = -9999;

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
}

// A grid record over values of its own (top row first) on a latitude and
// longitude domain.
struct TestGrid {
    std::vector<float> v;
    GRD_report g{};
    TestGrid(int nx, int ny, std::vector<float> values, const char* units = "kts") : v(std::move(values)) {
        g.domain.proj = 2;
        g.domain.clat = 40;
        g.domain.clon = -100;
        g.domain.dx = g.domain.dy = 1;
        g.domain.plat = g.domain.plon = M;
        for (float& p : g.domain.param) p = M;
        g.domain.nx = nx;
        g.domain.ny = ny;
        g.grid = v.empty() ? nullptr : v.data();
        g.time = 12;
        g.ltype = 100;
        g.level = 500;
        std::snprintf(g.units, sizeof g.units, "%s", units);
        std::snprintf(g.datim, sizeof g.datim, "12Z 24 MAY 2010");
        for (int* f : {&g.date.year, &g.date.month, &g.date.day, &g.date.jday, &g.date.wday, &g.date.hour, &g.date.min,
                       &g.date.sec})
            *f = -9999;
    }
};

// Runs fn in a child whose standard input holds `input`; its exit status.
int with_stdin(const std::string& input, int (*fn)()) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        dup2(fds[0], 0);
        std::freopen("/dev/null", "w", stdout);
        std::_Exit(fn());
    }
    close(fds[0]);
    (void)!write(fds[1], input.data(), input.size());
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Vect : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        FLAG_set_batch(1);
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        CLR_read_table(nullptr);
    }
    void TearDown() override { reset_all(); }
};

// ------------------------------------------------------------- settings

TEST_F(Vect, FormatTokens) {
    struct Case {
        int plot_type;
        const char* format;
        int type;  // -9999: undecided
        int xskip, yskip;
        float scale, arrow_scale, intrvl, base, min_cut, max_cut;
    };
    const Case cases[] = {
        {21, "barb:sk=2:co=red", 22, 2, 2, 1, 1, M, M, M, M},
        {21, "sk=0", 21, 1, 1, 1, 1, M, M, M, M},
        {23, "SK=-4", 23, 1, 1, 1, 1, M, M, M, M},
        // Barbs never come from the type passed with the format.
        {22, "sk=3", IM, 3, 3, 1, 1, M, M, M, M},
        {10, "vect:stream", 23, 1, 1, 1, 1, M, M, M, M},
        {10, "strm:VECT:sc=2.5:ss=-1:in=5:cb=10:mn=3:mx=20.5", 21, 1, 1, 2.5f, 1, 5, 10, 3, 20.5f},
        {10, "ss=0.5:junk:sk=x:in=", IM, 1, 1, 1, 0.5f, 0, M, M, M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        VECT_reset_module();
        VECT_set_format(c.plot_type, c.format);
        VECT_init();
        VECT_format_decode_type();
        VectState& s = vect_state();
        EXPECT_EQ(VECT_get_type(), c.type);
        EXPECT_EQ(s.type_set, c.type == IM ? 0 : 1);
        EXPECT_EQ(s.xskip, c.xskip);
        EXPECT_EQ(s.yskip, c.yskip);
        EXPECT_FLOAT_EQ(s.scale, c.scale);
        EXPECT_FLOAT_EQ(s.arrow_scale, c.arrow_scale);
        EXPECT_FLOAT_EQ(VECT_get_intrvl(), c.intrvl);
        EXPECT_FLOAT_EQ(s.base, c.base);
        EXPECT_FLOAT_EQ(s.min_cut, c.min_cut);
        EXPECT_FLOAT_EQ(s.max_cut, c.max_cut);
    }
    // The line tokens go to the attributes, leaving the others.
    VECT_set_format(21, "barb:co=red:wi=2.5:st=3");
    Gattribs a;
    ATTRIB_init(&a);
    a.font = 4;
    VECT_format_decode_attrib(&a);
    EXPECT_EQ(a.color, CLR_get_ind("red"));
    EXPECT_FLOAT_EQ(a.width, 2.5f);
    EXPECT_EQ(a.style, 3);
    EXPECT_EQ(a.font, 4);
    // Switch tokens: the reference vector and the lower-right label.
    EXPECT_EQ(FLAG_getplot(6), 1);
    VECT_set_format(21, "vbar:nolr");
    VECT_format_decode_type();
    EXPECT_EQ(VECT_get_vect(), 1);
    EXPECT_EQ(FLAG_getplot(6), 0);
}

TEST_F(Vect, LongFormatIsCut) {
    std::string form = "barb";
    while (form.size() < 150) form += ":sk=2";
    testing::internal::CaptureStderr();
    VECT_set_format(21, form.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::strlen(vect_state().format), 99u);
    EXPECT_EQ(std::string(vect_state().format), form.substr(0, 99));
    VECT_set_format(21, nullptr);
    EXPECT_STREQ(vect_state().format, "");
}

TEST_F(Vect, PlotParamWords) {
    struct Case {
        const char* words;
        int xskip, yskip, uvgrid, vect, bar;
        float arrow_scale;
    };
    const Case cases[] = {
        {"wv_skip=3", 3, 3, 1, 0, 0, 1},
        {"wv_skip=2:4", 2, 4, 1, 0, 0, 1},
        {"WV_SKIP=0:-1", 1, 1, 1, 0, 0, 1},
        {"strm_sc=-1", 1, 1, 1, 0, 0, 1},
        {"strm_sc=2.5,uvew", 1, 1, 0, 0, 0, 2.5f},
        {"uvew,uvgrid", 1, 1, 1, 0, 0, 1},
        {"vect", 1, 1, 1, 1, 0, 1},
        {"vbar,bar", 1, 1, 1, 1, 1, 1},
        {"bar,nobar,other", 1, 1, 1, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        reset_all();
        RES_put("plot_param", c.words);
        CONT_init();
        VECT_param_decode();
        const VectState& s = vect_state();
        EXPECT_EQ(s.xskip, c.xskip);
        EXPECT_EQ(s.yskip, c.yskip);
        EXPECT_EQ(s.uvgrid, c.uvgrid);
        EXPECT_EQ(VECT_get_vect(), c.vect);
        EXPECT_EQ(CONT_get_bar(), c.bar);
        EXPECT_FLOAT_EQ(s.arrow_scale, c.arrow_scale);
    }
}

TEST_F(Vect, TypePrompt) {
    FLAG_set_batch(0);
    struct Case {
        const char* answer;
        int type;
    };
    const Case cases[] = {{"S\n", 23}, {"y\n", 23}, {"b\n", 22}, {"none\n", 99}, {"x\n", 21},
                          {"\n", 21},  {"STRM\n", 23}, {"barb\n", 22}, {"vect\n", 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(with_stdin(c.answer, [] { return VECT_prompt_type(); }), c.type);
    }
    // A type already set, or the plot type flag, asks nothing; the prompt
    // clears the mark that kept a set type.
    VECT_set_type(22);
    EXPECT_EQ(with_stdin("s\n", [] { return VECT_prompt_type() + 100 * vect_state().type_set; }), 22);
    FLAG_set(11, 23);
    VECT_init();
    vect_state().vect_type = 20;
    EXPECT_EQ(VECT_prompt_type(), 23);

    // Batch mode never asks: unset flag arrows, 23 streamlines, and a plot
    // type of another kind arrows too.
    FLAG_set_batch(1);
    struct Batch {
        int flag, type;
    };
    for (const Batch& b : {Batch{-9999, 21}, Batch{0, 21}, Batch{23, 23}, Batch{22, 22}, Batch{15, 21}}) {
        FLAG_set(11, b.flag);
        vect_state().vect_type = M;
        EXPECT_EQ(with_stdin("s\n", [] { return VECT_prompt_type(); }), b.type) << b.flag;
    }
}

// ---------------------------------------------------------- plot set-up

TEST_F(Vect, SetUpKeepsFrameZeroAndWritesLabels) {
    // Speeds 5 and 10 (u 3, 6; v 4, 8), one calm point.
    TestGrid u(2, 2, {3, 6, 0, 3}), v(2, 2, {4, 8, 0, 4});
    Domain dom;
    DOM_init(&dom);
    VECT_set_format(21, "barb:in=5:cb=10");
    ASSERT_EQ(VECT_plot_setup(0, 7, &u.g, &v.g, &dom, nullptr), 0);
    EXPECT_EQ(DOM_comp(&dom, &u.g.domain), 1);  // the plot domain from the grid
    EXPECT_EQ(VECT_get_type(), 22);
    EXPECT_FLOAT_EQ(VECT_get_intrvl(), 5);
    EXPECT_FLOAT_EQ(vect_state().grid_max, 10);
    EXPECT_EQ(CONT_get_type(), 15);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 5);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), "MAX:  10.0");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), "INTERVAL:   5.0");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UR, 0), "12Z 24 MAY 2010");
    std::string ul = PLT_get_label(PLT_LABEL_UL, 0);
    EXPECT_NE(ul.find("kts"), std::string::npos) << ul;
    EXPECT_EQ(ul.find("m/s"), std::string::npos) << ul;

    // Frame 1 of the same variable with no format keeps type, interval and
    // base; another variable is asked afresh (batch: arrows).
    VECT_set_format(10, "");
    ASSERT_EQ(VECT_plot_setup(1, 7, &u.g, &v.g, &dom, nullptr), 0);
    EXPECT_EQ(VECT_get_type(), 22);
    EXPECT_FLOAT_EQ(VECT_get_intrvl(), 5);
    EXPECT_FLOAT_EQ(vect_state().base, 10);
    ASSERT_EQ(VECT_plot_setup(0, 8, &u.g, &v.g, &dom, nullptr), 0);
    EXPECT_EQ(VECT_get_type(), 21);
    EXPECT_FLOAT_EQ(VECT_get_intrvl(), M);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), "");

    // Resources: the interval, and cut-offs with the base.
    struct Res {
        const char* interval;
        const char* base;
        float intrvl, min_cut, max_cut, cbase;
    };
    const Res res[] = {
        {"0", nullptr, M, M, M, M},
        {"-2", ">5,<30,10", M, 5, 30, 10},
        {"4", "<12", 4, M, 12, M},
    };
    for (const Res& r : res) {
        SCOPED_TRACE(r.interval);
        RES_reset_module();
        RES_put("con_interval", r.interval);
        if (r.base) RES_put("con_base", r.base);
        ASSERT_EQ(VECT_plot_setup(0, 8, &u.g, &v.g, &dom, nullptr), 0);
        EXPECT_FLOAT_EQ(VECT_get_intrvl(), r.intrvl);
        EXPECT_FLOAT_EQ(vect_state().min_cut, r.min_cut);
        EXPECT_FLOAT_EQ(vect_state().max_cut, r.max_cut);
        EXPECT_FLOAT_EQ(vect_state().base, r.cbase);
    }

    // The reference vector takes the lower-right corner from "MAX: ".
    RES_reset_module();
    PLT_label_low_right("");
    VECT_set_vect(1);
    VECT_plot_setup(0, 8, &u.g, &v.g, &dom, nullptr);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), "");

    // Plot type 99 does nothing at all.
    FLAG_set(11, 99);
    vect_state().vect_type = 55;
    EXPECT_EQ(VECT_plot_setup(0, 8, &u.g, &v.g, &dom, nullptr), 0);
    EXPECT_EQ(VECT_get_type(), 55);
    EXPECT_EQ(VECT_plot_grid(&u.g, &v.g, &dom, nullptr), 0);
}

TEST_F(Vect, LevelsLabelFitsItsText) {
    RES_put("color_fill", "0:red,2:blue,4:green,6:cyan,8:magenta,10:yellow,12:red,14:blue,16:green,18:cyan,"
                          "20:magenta,22:yellow,24:red,26:blue,28:green");
    TestGrid u(2, 2, {3, 6, 0, 3}), v(2, 2, {4, 8, 0, 4});
    Domain dom = u.g.domain;
    RES_put("plot_param", "");
    ASSERT_EQ(VECT_plot_setup(0, 0, &u.g, &v.g, &dom, nullptr), 0);
    ASSERT_GT(CONT_get_values(nullptr), 0);
    ASSERT_EQ(CONT_get_bar(), 0);
    // Whole levels, as many as a corner label shows.
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0),
                 "LEVELS:   0.0,  2.0,  4.0,  6.0,  8.0, 10.0, 12.0, 14.0, 16.0, 18.0");
}

// ------------------------------------------------------------ bad grids

TEST_F(Vect, BadGridsGiveAMessage) {
    TestGrid u(3, 3, std::vector<float>(9, 1)), v(3, 3, std::vector<float>(9, 1));
    TestGrid none(3, 3, {}), small_u(1, 1, {1}), small_v(1, 1, {1}), other(2, 3, std::vector<float>(6, 1));
    struct Case {
        GRD_report* u;
        GRD_report* v;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, &v.g, "VECT_draw: Invalid grids\n"},
        {&u.g, nullptr, "VECT_draw: Invalid grids\n"},
        {&u.g, &none.g, "VECT_draw: Invalid grid arrays\n"},
        {&none.g, &v.g, "VECT_draw: Invalid grid arrays\n"},
        {&u.g, &other.g, "VECT_draw: Grids of different sizes: 3 x 3 and 2 x 3\n"},
        {&small_u.g, &small_v.g, "VECT_draw: Grid too small to draw: 1 x 1\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(VECT_draw(c.u, c.v), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // With the data switch off nothing is drawn or said.
    FLAG_setplot(7, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VECT_draw(nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
