// Vector plots: settings from formats, plot parameters and the type prompt;
// the set-up with its memories and labels; bad grids.
#include "contour/vect_plt.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "contour/cont.h"
#include "contour/vect_plt_internal.h"
#include "../common/meta_records.h"
#include "../common/test_util.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "map/maptran.h"
#include "plot/plt_tool.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/colors.h"
#include "variables/plt_labl.h"
#include "map/region.h"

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
    // A child that asks nothing may be gone before the answer is written.
    void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
    (void)!write(fds[1], input.data(), input.size());
    std::signal(SIGPIPE, old);
    close(fds[1]);
    const int status = zor_test::finish_child(pid);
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
        EXPECT_FLOAT_EQ(s.plot.scale, c.scale);
        EXPECT_FLOAT_EQ(s.arrow_scale, c.arrow_scale);
        EXPECT_FLOAT_EQ(VECT_get_intrvl(), c.intrvl);
        EXPECT_FLOAT_EQ(s.plot.base, c.base);
        EXPECT_FLOAT_EQ(s.plot.min, c.min_cut);
        EXPECT_FLOAT_EQ(s.plot.max, c.max_cut);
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
    vect_state().plot.type = 20;
    EXPECT_EQ(VECT_prompt_type(), 23);

    // Batch mode never asks: unset flag arrows, 23 streamlines, and a plot
    // type of another kind arrows too.
    FLAG_set_batch(1);
    struct Batch {
        int flag, type;
    };
    for (const Batch& b : {Batch{-9999, 21}, Batch{0, 21}, Batch{23, 23}, Batch{22, 22}, Batch{15, 21}}) {
        FLAG_set(11, b.flag);
        vect_state().plot.type = M;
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
    EXPECT_FLOAT_EQ(vect_state().plot.base, 10);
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
        EXPECT_FLOAT_EQ(vect_state().plot.min, r.min_cut);
        EXPECT_FLOAT_EQ(vect_state().plot.max, r.max_cut);
        EXPECT_FLOAT_EQ(vect_state().plot.base, r.cbase);
    }

    // The reference vector takes the lower-right corner from "MAX: ".
    RES_reset_module();
    PLT_label_low_right("");
    VECT_set_vect(1);
    VECT_plot_setup(0, 8, &u.g, &v.g, &dom, nullptr);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), "");

    // Plot type 99 does nothing at all.
    FLAG_set(11, 99);
    vect_state().plot.type = 55;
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

// --------------------------------------------------------------- drawing

// One drawn polyline or fill area, in world units of the grid's index space.
struct Rec {
    bool fill;
    std::vector<Gpt> pts;
};

class VectDrawn : public Vect {
protected:
    std::string dir, file;
    void SetUp() override {
        Vect::SetUp();
        FLAG_set_batch(0);
        dir = zor_test::make_temp_dir("vect_plt");
        ASSERT_FALSE(dir.empty());
        file = dir + "/v.ps";
        RES_put("device", ("p," + file).c_str());
    }
    void TearDown() override {
        if (gchk_graphics()) PLT_close();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
        Vect::TearDown();
    }
    // Opens the picture for grids on `dom`, drawn in index space.
    void open(Domain* dom) {
        ASSERT_EQ(PLT_open(DOM_aspect(dom)), 0);
        MAP_setup(dom);
    }
    // Draws the pair under a label, set up as the given type, then two unit
    // lines of index space that tie device units back to grid units.
    int draw(const std::string& label, TestGrid& u, TestGrid& v, int type) {
        Domain dom = u.g.domain;
        VECT_set_type(type);
        MAP_setup(&dom);
        VECT_plot_setup(0, 0, &u.g, &v.g, &dom, nullptr);
        PLT_mess("%s", label.c_str());
        int r = VECT_draw(&u.g, &v.g);
        PLT_mess("cal %s", label.c_str());
        gsel_norm_tran(3);
        Gpt ex[2] = {{0, 0}, {1, 0}}, ey[2] = {{0, 0}, {0, 1}};
        gpolyline(2, ex);
        gpolyline(2, ey);
        return r;
    }
    // Closes the picture; the records drawn under each label.
    std::map<std::string, std::vector<Rec>> records() {
        PLT_close();
        std::istringstream in(zor_test::slurp(file));
        std::map<std::string, std::vector<Rec>> raw;
        std::string label, line;
        std::vector<Rec>* cur = nullptr;
        bool open_rec = false;
        while (std::getline(in, line)) {
            if (line.rfind("%%Message: ", 0) == 0) {
                label = line.substr(11);
                cur = &raw[label];
                open_rec = false;
            } else if (cur != nullptr && (line.rfind("%%PL:", 0) == 0 || line.rfind("%%FA:", 0) == 0)) {
                cur->push_back({line[2] == 'F', {}});
                open_rec = true;
            } else if (open_rec && line.size() > 3 &&
                       (line.compare(line.size() - 3, 3, " mv") == 0 || line.compare(line.size() - 3, 3, " ln") == 0)) {
                float x = 0, y = 0;
                std::sscanf(line.c_str(), "%f %f", &x, &y);
                cur->back().pts.push_back({x, y});
            } else if (line == "stroke" || line == "fill") {
                open_rec = false;
            }
        }
        // Device to index space through the two unit lines.
        std::map<std::string, std::vector<Rec>> out;
        for (auto& [name, recs] : raw) {
            if (name.rfind("cal ", 0) == 0) continue;
            const std::vector<Rec>& cal = raw["cal " + name];
            if (cal.size() < 2) continue;
            const Gpt o = cal[0].pts[0];
            const double ax = cal[0].pts[1].x - o.x, ay = cal[0].pts[1].y - o.y;
            const double bx = cal[1].pts[1].x - o.x, by = cal[1].pts[1].y - o.y;
            const double det = ax * by - ay * bx;
            for (Rec r : recs) {
                for (Gpt& p : r.pts) {
                    const double dx = p.x - o.x, dy = p.y - o.y;
                    p = Gpt{static_cast<float>((dx * by - dy * bx) / det), static_cast<float>((ax * dy - ay * dx) / det)};
                }
                out[name].push_back(r);
            }
        }
        return out;
    }
};

bool near(Gpt p, double x, double y, double tol = 0.02) { return std::fabs(p.x - x) < tol && std::fabs(p.y - y) < tol; }

// Two-point records starting at grid point (i, j) and ending at (i + dx, j + dy).
int count_from(const std::vector<Rec>& recs, double i, double j, double dx, double dy) {
    int n = 0;
    for (const Rec& r : recs)
        n += r.pts.size() == 2 && near(r.pts[0], i, j) && near(r.pts[1], i + dx, j + dy);
    return n;
}

TEST_F(VectDrawn, ArrowsAndBarbsOfAUniformField) {
    TestGrid u(5, 4, std::vector<float>(20, 6)), v(5, 4, std::vector<float>(20, 8));
    open(&u.g.domain);
    ASSERT_EQ(draw("arrows", u, v, 21), 0);
    VECT_set_format(10, "sc=0.5");
    ASSERT_EQ(draw("half", u, v, 21), 0);
    VECT_set_format(10, "sc=1");  // the scale stays until set again
    ASSERT_EQ(draw("barbs", u, v, 22), 0);
    auto recs = records();
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) {
            // One arrow per point, a grid interval long (scale 1, the
            // fastest speed), along (6, 8); half as long with scale 0.5.
            EXPECT_EQ(count_from(recs["arrows"], i, j, 0.6, 0.8), 1) << i << "," << j;
            EXPECT_EQ(count_from(recs["half"], i, j, 0.3, 0.4), 1) << i << "," << j;
            // A barb's staff toward (-6, -8).
            EXPECT_EQ(count_from(recs["barbs"], i, j, -0.6, -0.8), 1) << i << "," << j;
        }
    // Inside the window every point's arrow has its head and every barb
    // one full barb from the staff's end to the clockwise side.
    EXPECT_EQ(count_from(recs["arrows"], 2.6, 1.8, -0.2 * (0.8 + 0.6), -0.2 * (0.8 - 0.6)) +
                  count_from(recs["arrows"], 2.6, 1.8, 0.2 * (0.8 - 0.6), 0.2 * (-0.6 - 0.8)),
              2);
    const double sx = -0.6, sy = -0.8, qx = -0.8, qy = 0.6;  // staff and its clockwise normal
    EXPECT_EQ(count_from(recs["barbs"], 3 + sx, 3 + sy, 0.12 * sx + 0.5 * qx, 0.12 * sy + 0.5 * qy), 1);
    // 20 staffs and 20 feathers, less the feathers of the left column and
    // the bottom row that lie wholly outside the window.
    EXPECT_EQ(recs["barbs"].size(), 40u - 8u);
}

TEST_F(VectDrawn, CutOffsLeaveOutArrowsAndBarbsButNotStreamlines) {
    RES_put("con_base", ">5,<15");
    struct Case {
        float speed;
        int type;
        bool drawn;
    };
    const Case cases[] = {{5, 21, false}, {15, 21, false}, {10, 21, true}, {5, 22, false},
                          {15, 22, false}, {10, 22, true},  {5, 23, true},  {15, 23, true}};
    TestGrid shape(4, 3, std::vector<float>(12, 0));
    open(&shape.g.domain);
    for (const Case& c : cases) {
        TestGrid u(4, 3, std::vector<float>(12, 0.6f * c.speed)), v(4, 3, std::vector<float>(12, 0.8f * c.speed));
        draw(std::to_string(c.speed) + " " + std::to_string(c.type), u, v, c.type);
    }
    auto recs = records();
    for (const Case& c : cases)
        EXPECT_EQ(!recs[std::to_string(c.speed) + " " + std::to_string(c.type)].empty(), c.drawn)
            << c.speed << " " << c.type;
}

// Where each streamline starts, in drawing order. A line is a chain of
// segments, each starting at the tip of the one before; head strokes run
// back from a tip, and the final arrowhead draws the last segment again.
std::vector<Gpt> line_starts(const std::vector<Rec>& recs) {
    std::vector<Gpt> starts;
    Gpt from{-1e9f, -1e9f}, tip{-1e9f, -1e9f};
    double dx = 0, dy = 0;
    for (const Rec& r : recs) {
        if (r.pts.size() != 2) continue;
        const Gpt a = r.pts[0], b = r.pts[1];
        if (near(a, from.x, from.y, 1e-3) && near(b, tip.x, tip.y, 1e-3)) continue;
        const double ex = b.x - a.x, ey = b.y - a.y;
        if (near(a, tip.x, tip.y, 1e-3) && ex * dx + ey * dy < 0) continue;
        if (!near(a, tip.x, tip.y, 1e-3)) starts.push_back(a);
        from = a;
        tip = b;
        dx = ex;
        dy = ey;
    }
    return starts;
}

TEST_F(VectDrawn, StreamlinesStartUpwindAndStopInCrossedCells) {
    const int nx = 12, ny = 4;
    TestGrid u(nx, ny, std::vector<float>(nx * ny, 10)), v(nx, ny, std::vector<float>(nx * ny, 1));
    open(&u.g.domain);
    ASSERT_EQ(draw("east", u, v, 23), 0);
    // A reversal between columns 2 and 3 ends the line.
    std::vector<float> ur(2 * 6), vr(2 * 6, 0.01f);
    for (int k = 0; k < 12; k++) ur[k] = k % 6 < 3 ? 10.0f : -50.0f;
    TestGrid u2(6, 2, ur), v2(6, 2, vr);
    ASSERT_EQ(draw("reverse", u2, v2, 23), 0);
    auto recs = records();
    std::vector<Gpt> starts = line_starts(recs["east"]);
    ASSERT_GE(starts.size(), 4u);
    // Sweep 1 only: the first column from the bottom row up comes first.
    for (int j = 0; j < 4; j++) EXPECT_TRUE(near(starts[j], 0, j)) << j << ": " << starts[j].x << "," << starts[j].y;
    for (const Gpt& p : starts) {
        EXPECT_NEAR(p.x, std::round(p.x), 1e-3);
        EXPECT_NEAR(p.y, std::round(p.y), 1e-3);
        // The line from (0, 0) has crossed the cells of (6..9, 1) by then.
        EXPECT_FALSE(p.y > 0.5f && p.y < 1.5f && p.x > 5.5f && p.x < 9.5f) << p.x << "," << p.y;
    }
    // Segments are a quarter of a grid interval along the flow.
    for (const Rec& r : recs["east"]) {
        if (r.pts.size() == 2 && near(r.pts[0], 0, 0, 1e-3)) {
            EXPECT_NEAR(std::hypot(r.pts[1].x - r.pts[0].x, r.pts[1].y - r.pts[0].y), 0.25, 1e-3);
        }
    }

    // The line from (0, 0) of the reversing field: segments up to x = 2,
    // the last drawn again with a head at x = 2.25, nothing beyond.
    std::vector<Rec> first;
    for (const Rec& r : recs["reverse"]) {
        if (r.pts.size() != 2) continue;
        bool joined = first.empty();
        for (const Rec& q : first)
            for (const Gpt& p : q.pts) joined = joined || near(r.pts[0], p.x, p.y, 1e-3);
        if (!joined) break;
        first.push_back(r);
    }
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(near(first[0].pts[0], 0, 0, 1e-3));
    int heads = 0;
    for (const Rec& r : first) {
        EXPECT_LE(r.pts[0].x, 2.26f);
        EXPECT_LE(r.pts[1].x, 2.26f);
        if (near(r.pts[0], 2.25, 0, 0.01) && r.pts[1].x < 2.25f) heads++;
    }
    EXPECT_EQ(heads, 2);
}

TEST_F(VectDrawn, TurnsAreTrueToTheProjectionAndReplotsAreTheSame) {
    // A polar stereographic grid whose centre lies 90 degrees east of the
    // pole's meridian: map up there is true west.
    TestGrid u(5, 5, std::vector<float>(25, 0)), v(5, 5, std::vector<float>(25, -10));
    Domain& d = u.g.domain;
    d.proj = 1;
    d.plat = 90;
    d.plon = -105;
    d.clat = 60;
    d.clon = -15;
    v.g.domain = d;
    const std::vector<float> u0 = u.v, v0 = v.v;
    open(&d);
    ASSERT_EQ(draw("grid", u, v, 21), 0);
    ASSERT_EQ(draw("again", u, v, 21), 0);
    RES_put("plot_param", "uvew");
    ASSERT_EQ(draw("true", u, v, 21), 0);
    EXPECT_EQ(u.v, u0);  // the grids keep their values
    EXPECT_EQ(v.v, v0);
    auto recs = records();
    // Grid-relative north winds blow down the grid; true north winds at the
    // centre blow east on the map.
    EXPECT_EQ(count_from(recs["grid"], 2, 2, 0, -1), 1);
    EXPECT_EQ(count_from(recs["true"], 2, 2, 1, 0), 1);
    // Drawn twice, the same records.
    ASSERT_EQ(recs["grid"].size(), recs["again"].size());
    for (size_t k = 0; k < recs["grid"].size(); k++)
        for (size_t m = 0; m < recs["grid"][k].pts.size(); m++) {
            EXPECT_FLOAT_EQ(recs["grid"][k].pts[m].x, recs["again"][k].pts[m].x);
            EXPECT_FLOAT_EQ(recs["grid"][k].pts[m].y, recs["again"][k].pts[m].y);
        }
    // Everywhere the turn is the meridian convergence.
    MAP_setup(&d);
    for (int i = 0; i < 5; i++)
        for (int r = 0; r < 5; r++) {
            float x, y;
            MAP_grid_tran(static_cast<float>(i), static_cast<float>(r), &x, &y);
            float lat, lon;
            MAP_untran(x, y, &lat, &lon);
            const double turn = (lon - d.plon) * 3.14159265358979 / 180;  // map turned from true north
            EXPECT_EQ(count_from(recs["true"], i, 4 - r, std::sin(turn), -std::cos(turn)), 1) << i << "," << r;
        }
}

TEST_F(VectDrawn, FieldsWithoutSpeedsDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> u, v;
    };
    const Case cases[] = {
        {"missing", std::vector<float>(9, M), std::vector<float>(9, M)},
        {"zero", std::vector<float>(9, 0), std::vector<float>(9, 0)},
        {"odd", {nan, inf, -inf, M, nan, 0, inf, nan, M}, {1, 2, 3, 4, nan, 0, -inf, M, nan}},
    };
    TestGrid shape(3, 3, std::vector<float>(9, 0));
    open(&shape.g.domain);
    for (const Case& c : cases)
        for (int type : {21, 22, 23}) {
            TestGrid u(3, 3, c.u), v(3, 3, c.v);
            EXPECT_EQ(draw(std::string(c.name) + std::to_string(type), u, v, type), 0);
        }
    auto recs = records();
    for (const Case& c : cases)
        for (int type : {21, 22, 23}) EXPECT_TRUE(recs[std::string(c.name) + std::to_string(type)].empty()) << c.name << type;
}


// ------------------------------------------- end to end through vect_plot

// Pairs of grid files plotted by the tool onto the text metafile: the
// records drawn between the map's set-up and the labels, and the labels.
class VectPlotTool : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = zor_test::make_temp_dir("vect_plot");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // A grid of nx x ny points centred on 40N 100W, a degree apart.
    std::string grid(const std::string& name, const std::vector<float>& values, int nx, int ny) {
        const std::string file = dir + "/" + name;
        std::ofstream f(file);
        f << "ZORGRID\n12Z 15 JAN 24\n2-Wind (kts)\n1 2 7 2 100 500 0 7:kts\n"
          << "LL 40.000000 -100.000000 1.000000 1.000000 " << nx << " " << ny << "\n";
        for (float v : values) f << v << "\n";
        return file;
    }
    std::string grid(const std::string& name, float value, int nx = 5, int ny = 4) {
        return grid(name, std::vector<float>(nx * ny, value), nx, ny);
    }
    // Runs the tool without map lines; its status, and what it said into
    // *out.
    int plot(const std::string& u, const std::string& v, const std::string& resources, std::string* out) {
        return zor_test::run_command("cd " + dir + " && " + zor_test::binary_dir() + "/tests/vect_plot -r file_path=" +
                                         ZOR_SOURCE_DIR "/etc -r map_file=no_map_lines -r device=m," + dir + "/v.meta " + resources + " " + u +
                                         " " + v + " </dev/null 2>&1",
                                     out);
    }
    struct Picture {
        std::vector<zor_test::MetaRecord> drawn;  // after the map's "ME Map" record, before "ME Labels"
        std::vector<zor_test::MetaRecord> after;  // from "ME Labels" on
        std::vector<zor_test::MetaRecord> vects;  // between the drawing and "ME Labels"
        std::string error;
    };
    Picture read() {
        zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/v.meta"));
        Picture p;
        p.error = m.error;
        int part = -1;  // -1 before the map, 0 the drawing, 1 after it, 2 labels
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "ME" && r.text.rfind("Map", 0) == 0) part = 0;
            if (r.key == "ME" && r.text == "Labels") part = 2;
            if (part == 0 && r.key == "TR" && !r.numbers.empty() && r.numbers[0] == 1) part = 1;
            if (part == 0) p.drawn.push_back(r);
            if (part == 1) p.vects.push_back(r);
            if (part == 2) p.after.push_back(r);
        }
        return p;
    }
};

int count_key(const std::vector<zor_test::MetaRecord>& recs, const std::string& key) {
    int n = 0;
    for (const zor_test::MetaRecord& r : recs) n += r.key == key;
    return n;
}

std::string texts(const std::vector<zor_test::MetaRecord>& recs) {
    std::string all;
    for (const zor_test::MetaRecord& r : recs)
        if (r.key == "TE") all += r.text + "\n";
    return all;
}

TEST_F(VectPlotTool, ArrowsBarbsAndStreamlinesFromGridFiles) {
    const std::string u = grid("u.zor", 6), v = grid("v.zor", 8);
    std::string out;
    // Arrows on the grid's own domain, in grid index space: one per point,
    // a grid interval long (the fastest speed), along (6, 8).
    ASSERT_EQ(plot(u, v, "-r plot_type=vect", &out), 0) << out;
    Picture p = read();
    ASSERT_EQ(p.error, "");
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) {
            int n = 0;
            for (const zor_test::MetaRecord& r : p.drawn)
                n += r.key == "PL" && r.points.size() == 2 && std::fabs(r.points[0].first - i) < 1e-4 &&
                     std::fabs(r.points[0].second - j) < 1e-4 && std::fabs(r.points[1].first - i - 0.6) < 1e-4 &&
                     std::fabs(r.points[1].second - j - 0.8) < 1e-4;
            EXPECT_EQ(n, 1) << i << "," << j;
        }
    const std::string labels = texts(p.after);
    EXPECT_NE(labels.find("Wind (kts)\n"), std::string::npos) << labels;
    EXPECT_NE(labels.find("MAX:  10.0\n"), std::string::npos) << labels;

    // Barbs of 65 knots from the south on a wider map, where nothing is cut
    // at the window: each staff points south and carries a filled and
    // outlined pennant, a full barb and a half barb on its west side.
    const std::string v65 = grid("v65.zor", 65), u0 = grid("u0.zor", 0);
    ASSERT_EQ(plot(u0, v65, "-r plot_type=barb -r plot_domain=ll,41.5,-98,11,9,1,1", &out), 0) << out;
    p = read();
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(count_key(p.drawn, "FA"), 20);
    EXPECT_EQ(count_key(p.drawn, "PL"), 20 * 4);
    int south = 0;
    for (const zor_test::MetaRecord& r : p.drawn) {
        if (r.key == "FA") {
            ASSERT_EQ(r.points.size(), 4u);
            EXPECT_NEAR(r.points[1].first - r.points[0].first, -0.5, 1e-4);  // half the staff to the west
        }
        if (r.key == "PL" && r.points.size() == 2 && std::fabs(r.points[1].second - r.points[0].second + 1) < 1e-4 &&
            std::fabs(r.points[1].first - r.points[0].first) < 1e-4)
            south++;
    }
    EXPECT_EQ(south, 20);

    // Streamlines have their own label and no reference vector.
    ASSERT_EQ(plot(u, v, "-r plot_type=strm -r plot_param=vect", &out), 0) << out;
    p = read();
    EXPECT_GT(count_key(p.drawn, "PL"), 20);
    EXPECT_EQ(count_key(p.drawn, "FA"), 0);
    EXPECT_NE(texts(p.after).find("Streamlines (kts)\n"), std::string::npos) << texts(p.after);
    EXPECT_EQ(texts(p.vects), "");
    // Arrow scales below 0.1 put a head on every segment.
    const int lines = count_key(p.drawn, "PL");
    ASSERT_EQ(plot(u, v, "-r plot_type=strm -f ss=0.05", &out), 0) << out;
    EXPECT_GT(count_key(read().drawn, "PL"), lines);
}

// The reference vector: an eastward arrow of the length of the fastest
// speed, its right end 0.01 of the plot area's width in from the area's
// right edge and 0.025 of its height below it, the text ending left of it.
TEST_F(VectPlotTool, ReferenceVectorUnderThePlotArea) {
    std::string out;
    ASSERT_EQ(plot(grid("u.zor", 6), grid("v.zor", 8), "-r plot_type=vect -r plot_param=vect", &out), 0) << out;
    zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(dir + "/v.meta"));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const zor_test::MetaRecord& r : m.records)
        if (r.key == "VP" && r.numbers.size() == 5 && r.numbers[0] == 2) {
            x0 = r.numbers[1], y0 = r.numbers[2], x1 = r.numbers[3], y1 = r.numbers[4];
        }
    ASSERT_GT(x1, x0);
    const double xs = x1 - x0, ys = y1 - y0, len = xs / 4;  // four grid intervals across
    Picture p = read();
    std::vector<zor_test::MetaRecord> lines, text;
    for (const zor_test::MetaRecord& r : p.vects) {
        if (r.key == "PL") lines.push_back(r);
        if (r.key == "TE") text.push_back(r);
    }
    ASSERT_EQ(lines.size(), 3u);  // the shaft and its head
    EXPECT_NEAR(lines[0].points[1].first, x1 - 0.01 * xs, 1e-5);
    EXPECT_NEAR(lines[0].points[0].first, x1 - 0.01 * xs - len, 1e-5);
    EXPECT_NEAR(lines[0].points[0].second, y0 - 0.025 * ys, 1e-5);
    EXPECT_NEAR(lines[0].points[1].second, y0 - 0.025 * ys, 1e-5);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "MAX VECTOR:  10.0 kts");
    EXPECT_NEAR(text[0].points[0].first, x1 - 0.02 * xs - len, 1e-5);
    // With the vector shown, "MAX: " is not a corner label.
    EXPECT_EQ(texts(p.after).find("MAX:"), std::string::npos) << texts(p.after);
}

// Speed bands of con_interval colour the arrows: the same colour within a
// band, another in the next.
TEST_F(VectPlotTool, SpeedBandsColourTheArrows) {
    const std::vector<float> speeds = {5, 8, 15, 25, 28};
    std::vector<float> u;
    for (int j = 0; j < 2; j++) u.insert(u.end(), speeds.begin(), speeds.end());
    std::string out;
    ASSERT_EQ(plot(grid("u.zor", u, 5, 2), grid("v.zor", 0, 5, 2), "-r plot_type=vect -r con_interval=10", &out), 0)
        << out;
    Picture p = read();
    std::map<int, int> colour;  // column -> colour of its arrows
    int current = -1;
    for (const zor_test::MetaRecord& r : p.drawn) {
        if (r.key == "PL_CLR" && !r.numbers.empty()) current = static_cast<int>(r.numbers[0]);
        if (r.key != "PL" || r.points.size() != 2 || std::fabs(r.points[1].second - r.points[0].second) > 1e-4) continue;
        const double i = r.points[0].first;
        if (std::fabs(i - std::round(i)) > 1e-4 || r.points[1].first <= i) continue;  // a shaft from a point
        const int col = static_cast<int>(std::lround(i));
        if (colour.count(col) != 0) {
            EXPECT_EQ(colour[col], current) << col;
        }
        colour[col] = current;
    }
    ASSERT_EQ(colour.size(), 5u);
    EXPECT_EQ(colour[0], colour[1]);
    EXPECT_NE(colour[1], colour[2]);
    EXPECT_NE(colour[2], colour[3]);
    EXPECT_EQ(colour[3], colour[4]);
    EXPECT_NE(texts(p.after).find("INTERVAL:  10.0"), std::string::npos) << texts(p.after);
}

TEST_F(VectPlotTool, BadFilesAndPairs) {
    std::string out;
    EXPECT_EQ(plot(dir + "/none.zor", grid("v.zor", 8), "-r plot_type=vect", &out), 1);
    EXPECT_NE(out.find("vect_plot: Unable to open grid file: " + dir + "/none.zor"), std::string::npos) << out;
    // Components of different sizes: a message and nothing drawn.
    ASSERT_EQ(plot(grid("u.zor", 6), grid("v3.zor", 8, 3, 3), "-r plot_type=vect", &out), 0) << out;
    EXPECT_NE(out.find("VECT_draw: Grids of different sizes: 5 x 4 and 3 x 3"), std::string::npos) << out;
    Picture p = read();
    EXPECT_EQ(count_key(p.drawn, "PL") + count_key(p.drawn, "FA"), 0);
}

}  // namespace
