// Contours: settings from formats, plot parameters and prompts; levels and
// the band table; the tracer against contourpy and on small cells; labels,
// highs and lows; the colour bar; the plot set-up and the grid driver;
// degenerate grids.
#include "contour/cont.h"
#include "plot/plt_tool_internal.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/test_util.h"
#include "../common/picture.h"
#include "../common/x_fixture.h"
#include "contour/cont_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include <algorithm>
#include "graphics/colors.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool.h"
#include "../common/realdata.h"

namespace {

constexpr float M = -9999.0f;

// What the tracer drew: segments, polygons and text positions.
struct Drawn {
    int type;
    int band;
    std::vector<Gpt> pts;
};
std::vector<Drawn> drawn;

void record(int type, int n, const Gpt* pts, int band) { drawn.push_back({type, band, std::vector<Gpt>(pts, pts + n)}); }

int count_type(int type) {
    int n = 0;
    for (const Drawn& d : drawn) n += d.type == type;
    return n;
}

double poly_area(const std::vector<Gpt>& p) {
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); i++) a += static_cast<double>(p[i].x) * p[i + 1].y - static_cast<double>(p[i + 1].x) * p[i].y;
    return std::fabs(a) / 2;
}

// How many of the drawn polygons hold the point (crossings of a ray to the
// right, so that a hole and the cut that joins it count right).
int cover_count(float x, float y) {
    int n = 0;
    for (const Drawn& d : drawn) {
        if (d.type != 15) continue;
        bool in = false;
        for (size_t i = 0; i + 1 < d.pts.size(); i++) {
            const Gpt a = d.pts[i], b = d.pts[i + 1];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
        n += in;
    }
    return n;
}

// A grid record over caller-owned values (top row first).
struct TestGrid {
    std::vector<float> v;
    GRD_report g{};
    TestGrid(int nx, int ny, std::vector<float> values) : v(std::move(values)) {
        DOM_init_like();
        g.domain.nx = nx;
        g.domain.ny = ny;
        g.grid = v.empty() ? nullptr : v.data();
        std::snprintf(g.info, sizeof g.info, "test field");
    }
    void DOM_init_like() {
        g.domain.proj = 2;
        g.domain.clat = 40;
        g.domain.clon = -100;
        g.domain.dx = g.domain.dy = 1;
        g.domain.plat = g.domain.plon = M;
        for (float& p : g.domain.param) p = M;
        g.domain.ellipse = 0;
        for (int* f : {&g.date.year, &g.date.month, &g.date.day, &g.date.jday, &g.date.wday, &g.date.hour, &g.date.min,
                       &g.date.sec})
            *f = -9999;
    }
};

class Cont : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MESS_reset_module();
        RES_reset_module();
        FLAG_reset_module();
        FLAG_set_batch(1);
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        CLR_read_table(nullptr);
        drawn.clear();
        CONT_set_record(record);
    }
    void TearDown() override {
        unsetenv("gridloc");
        ZOR_reset_all();
        MESS_reset_module();
        RES_reset_module();
        FLAG_reset_module();
    }
    // Draws a grid of the given type with interval and base through the
    // recorder, in grid coordinates.
    void trace(TestGrid& t, int type, float intrvl, float base) {
        CONT_init();
        CONT_set_type(type);
        CONT_set_intrvl(intrvl);
        CONT_set_base(base);
        CONT_draw_contour(&t.g);
    }
};

// ------------------------------------------------------------- settings

TEST_F(Cont, FormatTokensReadLeftToRight) {
    struct Case {
        const char* format;
        int type, dash;
        float intrvl, base;
        int skip, radius;
    };
    const Case cases[] = {
        {"lcf:in=5:cb=2", 16, 0, 5, 2, 2, 2},
        {"cf:ln", 12, 0, M, M, 2, 2},
        {"dln", 12, 1, M, M, 2, 2},
        {"ndln", 12, -1, M, M, 2, 2},
        {"VALUE", 17, 0, M, M, 2, 2},
        {"lab=23", -9999, 0, M, M, 2, 3},
        {"lab=0", -9999, 0, M, M, 0, 0},
        {"lab=3", -9999, 0, M, M, 0, 3},
        {"lab=4.1", -9999, 0, M, M, 4, 1},
        {"unknown:in=x", -9999, 0, 0, M, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CONT_init();
        CONT_set_dash(0);
        EXPECT_EQ(CONT_format_decode_type(c.format), 0);
        EXPECT_EQ(CONT_get_type(), c.type);
        EXPECT_EQ(cont_state().dash, c.dash);
        EXPECT_FLOAT_EQ(CONT_get_intrvl(), c.intrvl);
        EXPECT_FLOAT_EQ(CONT_get_base(), c.base);
        EXPECT_EQ(cont_state().label_skip, c.skip);
        EXPECT_EQ(cont_state().ext_radius, c.radius);
    }
    EXPECT_EQ(CONT_format_decode_type(nullptr), -1);
    CONT_format_decode_type("xy=1 2:sk=2:lab=1.2.3.4");
    EXPECT_FLOAT_EQ(cont_state().x_off, 0.012f);
    EXPECT_FLOAT_EQ(cont_state().y_off, 0.04f);
    EXPECT_EQ(cont_state().x_skip, 2);
    EXPECT_EQ(cont_state().y_skip, 2);
    EXPECT_EQ(cont_state().x_label_space, 3);
    EXPECT_EQ(cont_state().y_label_space, 4);
    CONT_set_type(52);
    EXPECT_EQ(CONT_get_type(), 15);
    CONT_set_cutoff(M, 5);
    EXPECT_FLOAT_EQ(cont_state().plot.min, 5);
    EXPECT_FLOAT_EQ(cont_state().plot.max, M);
}

TEST_F(Cont, FormatsAndNumericFormatsAreCutOrRefused) {
    std::string longform(150, 'x');
    CONT_set_format(13, longform.c_str());
    EXPECT_EQ(std::strlen(cont_state().format), 99u);
    EXPECT_EQ(CONT_get_type(), 12);
    EXPECT_EQ(cont_state().dash, 1);
    struct Case {
        const char* token;
        const char* stored;
    };
    const Case cases[] = {
        {"%5.1f", "%5.1f"},
        {"%.0f%%", "%.0f%%"},
        {"%d", ""},          // an integer conversion of a float value
        {"%s", ""},
        {"%f%f", ""},         // two conversions
        {"%5.1fxxxxxxxx", "%5.1fxxxx"},  // cut at nine characters
        {"%123456789f", ""},  // cut into no conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        CONT_init();
        CONT_format_decode_type(c.token);
        EXPECT_STREQ(cont_state().num_form, c.stored);
    }
    // Line attributes only from the variable's format.
    CONT_set_format(0, "co=3:wi=2.5:st=4:fp=sol");
    Gattribs a;
    ATTRIB_init(&a);
    CONT_format_decode_attrib(&a);
    EXPECT_EQ(a.color, 3);
    EXPECT_FLOAT_EQ(a.width, 2.5f);
    EXPECT_EQ(a.style, 4);
    EXPECT_EQ(a.fill_pat, 0);
}

TEST_F(Cont, PlotParamWords) {
    RES_put("plot_param", "maxl=5,conmin=3,conmax=40,mapcon,lab=31,labmin,grid,fill=hat,other");
    CONT_init();
    CONT_param_decode();
    const ContState& s = cont_state();
    EXPECT_EQ(s.max_line_fact, 5);
    EXPECT_FLOAT_EQ(s.plot.min, 3);
    EXPECT_FLOAT_EQ(s.plot.max, 40);
    EXPECT_EQ(s.mapcon, 1);
    EXPECT_EQ(s.label_skip, 3);
    EXPECT_EQ(s.ext_radius, 1);
    EXPECT_EQ(s.draw_grid, 1);
    EXPECT_EQ(s.fill_pat, 9);
    RES_put("plot_param", "labmin,conmap,lab=2:4:5");
    CONT_param_decode();
    EXPECT_EQ(s.mapcon, 0);
    EXPECT_EQ(s.label_skip, 2);
    EXPECT_EQ(s.ext_radius, 4);
    EXPECT_EQ(s.x_label_space, 5);
}

// Runs fn in a child whose standard input holds `input`; the child's exit
// status is fn's result.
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

TEST_F(Cont, PromptsAnsweredOnStandardInput) {
    FLAG_set_batch(0);
    struct Case {
        const char* answer;
        int type;
    };
    const Case cases[] = {{"yes\n", 15}, {"cf\n", 15}, {"lcf\n", 16}, {"dashed\n", 12}, {"dln\n", 12},
                          {"value\n", 17}, {"none\n", 99}, {"\n", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(with_stdin(c.answer, [] { return CONT_prompt_type(); }), c.type);
    }
    EXPECT_EQ(with_stdin("dln\n", [] { return CONT_prompt_type() * 10 + cont_state().dash + 1; }), 122);
    EXPECT_EQ(with_stdin("7.5\n", [] { return static_cast<int>(CONT_prompt_intrvl() * 10); }), 75);
    EXPECT_EQ(with_stdin("-3\n", [] { return static_cast<int>(CONT_prompt_intrvl() * 10 + 1); }), 1);
    // A type already set, or the plot type flag, asks nothing.
    CONT_set_type(16);
    EXPECT_EQ(CONT_prompt_type(), 16);
    CONT_init();
    FLAG_set(11, 14);
    EXPECT_EQ(CONT_prompt_type(), 12);
    EXPECT_EQ(cont_state().dash, -1);
    // Batch: no prompt, colour fill and an interval from the data.
    FLAG_set(11, -9999);
    FLAG_set_batch(1);
    CONT_init();
    EXPECT_EQ(CONT_prompt_type(), 15);
    EXPECT_FLOAT_EQ(CONT_prompt_intrvl(), 0);
}

// --------------------------------------------------------- levels, bands

TEST_F(Cont, RoundedIntervalsAndLevels) {
    struct Case {
        float max, min;
        int num;
        float expect;
    };
    const Case cases[] = {{1000, 0, 9, 200},         {7, 0, 10, 0.7f},          {5, 5, 3, 1},
                          {0.05f, 0, 0, 0.05f},      {12345, 0, 1, 13000},      {0.00033f, 0, 1, 0.0004f},
                          {3e-6f, 0, 1, 3e-6f},      {0, 30, 3, 10},            {2e-9f, 0, 14, 2e-10f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CONT_calc_intrvl(c.max, c.min, c.num), c.expect) << c.max;

    // The automatic interval: a step of 1, 2 or 5 times a power of ten
    // giving at most ten bands (fewer with fewer colours), for a field of
    // any magnitude.
    struct Auto {
        float max, min, base;
        int colours;
        float intrvl;
        int num;
    };
    const Auto autos[] = {
        {100, 0, M, 15, 10, 11},              // a probability in per cent
        {310, 250, M, 15, 10, 7},             // temperatures in K
        {27, 3, 2, 15, 5, 6},                 // aligned to a base
        {27, 3, M, 5, 10, 3},                 // five colours: four bands at most
        {1.1e-10f, -9e-11f, M, 15, 5e-11f, 5},  // frontogenesis in SI units
        {3.7e-8f, 1.2e-8f, M, 15, 5e-9f, 6},
        {5, 5, M, 15, 1, 1},                  // a constant field
    };
    for (const Auto& a : autos) {
        CONT_init();
        cont_state().color_num = a.colours;
        CONT_set_range(a.max, a.min);
        CONT_set_intrvl(0);
        CONT_set_base(a.base);
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0) << a.max;
        EXPECT_FLOAT_EQ(CONT_get_intrvl(), a.intrvl) << a.max;
        EXPECT_EQ(CONT_get_num_cont(), a.num) << a.max;
    }

    struct Lev {
        float base;
        float lo, hi;
        int num;
    };
    const Lev levs[] = {{M, 0, 30, 6}, {2, 2, 32, 6}, {-1, -1, 29, 6}};
    for (const Lev& l : levs) {
        CONT_init();
        CONT_set_range(27, 3);
        CONT_set_intrvl(5);
        CONT_set_base(l.base);
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0);
        EXPECT_FLOAT_EQ(cont_state().conlo, l.lo);
        EXPECT_FLOAT_EQ(cont_state().conhi, l.hi);
        EXPECT_EQ(CONT_get_num_cont(), l.num);
        EXPECT_FLOAT_EQ(cont_state().cbase, l.base != M ? l.base : l.lo);
    }
    CONT_init();
    EXPECT_EQ(CONT_set_cont_ext(nullptr), -1);  // no data range
    // A grid-value plot without an interval has no levels.
    CONT_init();
    CONT_set_type(17);
    CONT_set_range(27, 3);
    EXPECT_EQ(CONT_set_cont_ext(nullptr), -1);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), M);
    // An interval that gives more levels than a plot draws is widened to
    // the smallest step of 1, 2 or 5 times a power of ten that gives no
    // more, said once; one that gives few enough stays.
    struct Wide {
        float max, min, asked, used;
        const char* said;  // nullptr: nothing
    };
    const Wide wides[] = {
        {9.99e5f, 0, 1e-3f, 5000, "Contour interval 0.001 gives more levels than a plot can draw (at most 200); the "
                               "interval 5000 is used\n"},
        {78, 31, 0.01f, 0.5f, "interval 0.5 is used"},  // temperatures in F
        {78, 31, 0.1f, 0.5f, "interval 0.5 is used"},
        {5.02f, 4.98f, 0.005f, 0.005f, nullptr},  // 9 levels
        {78, 31, 0.3f, 0.3f, nullptr},              // 158 levels
    };
    for (const Wide& w : wides) {
        SCOPED_TRACE(w.asked);
        MESS_reset_module();
        CONT_init();
        CONT_set_range(w.max, w.min);
        CONT_set_intrvl(w.asked);
        testing::internal::CaptureStderr();
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0);
        ASSERT_EQ(CONT_set_cont_ext(nullptr), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(CONT_get_intrvl(), w.used);
        EXPECT_LE(CONT_get_num_cont(), CONT_MOST_LEVELS);
        EXPECT_GT(CONT_get_num_cont(), CONT_MOST_LEVELS / 5 * (w.said != nullptr));
        if (w.said == nullptr) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(w.said), std::string::npos) << err;
            EXPECT_EQ(err.find("Contour interval"), err.rfind("Contour interval")) << "said twice: " << err;
        }
    }
}

TEST_F(Cont, FillListsLevelFilesAndDefaults) {
    CONT_init();
    ASSERT_EQ(CONT_set_fill_colors("0:blue,16-18,100:red", 1), 0);
    float v[CONT_MAX_BANDS];
    ASSERT_EQ(CONT_get_values(v), 5);
    const float expect[] = {0, 25, 50, 75, 100};
    for (int k = 0; k < 5; k++) EXPECT_FLOAT_EQ(v[k], expect[k]);
    Gattribs a;
    CONT_get_fill_attrib_ind(2, &a);
    EXPECT_EQ(a.color, 17);
    CONT_get_fill_attrib_ind(5, &a);
    EXPECT_EQ(a.color, -2);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 25);
    EXPECT_EQ(CONT_set_fill_colors("1,2", 1), -1);  // built once per plot

    // A list beginning with a colour range carries no levels.
    CONT_init();
    CONT_set_fill_colors("3-5,50:red", 1);
    EXPECT_EQ(CONT_get_values(nullptr), 0);
    EXPECT_EQ(cont_state().color_num, 4);

    // The fifteen default colours.
    CONT_init();
    CONT_set_fill_colors(nullptr, 0);
    EXPECT_EQ(cont_state().color_num, 15);
    CONT_get_fill_attrib_ind(0, &a);
    EXPECT_EQ(a.color, CLR_get_ind("Magenta"));
    CONT_get_fill_attrib_ind(14, &a);
    EXPECT_EQ(a.color, CLR_get_ind("White"));

    // A level file with comments and labels.
    std::string dir = zor_test::make_temp_dir("cont");
    {
        std::ofstream f(dir + "/levels.lev");
        f << "# comment\n@ another\n-10:la=cold:blue\n0:red\n10:green:la=label_far_too_long\n";
    }
    RES_put("file_path", dir.c_str());
    CONT_init();
    ASSERT_EQ(CONT_set_fill_colors("levels.lev", 1), 0);
    ASSERT_EQ(CONT_get_values(v), 3);
    EXPECT_FLOAT_EQ(v[0], -10);
    EXPECT_STREQ(cont_state().cont_label[0], "cold");
    EXPECT_EQ(std::strlen(cont_state().cont_label[2]), 9u);

    // An unreadable file: the message, and the default colours.
    testing::internal::CaptureStderr();
    CONT_init();
    EXPECT_EQ(CONT_set_fill_colors("missing.lev", 1), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CONT_set_fill_colors: Unable to read contour level file: " + dir + "/missing.lev"),
              std::string::npos)
        << err;
    EXPECT_EQ(cont_state().color_num, 15);
    // A list yielding no band.
    CONT_init();
    CONT_set_fill_colors(",", 1);
    EXPECT_EQ(cont_state().color_num, 15);
}

TEST_F(Cont, BandOfAValue) {
    Gattribs bands[9];
    for (int i = 0; i < 8; i++) {
        ATTRIB_init(&bands[i]);
        bands[i].color = 10 + i;
    }
    bands[8].color = -2;
    CONT_init();
    CONT_set_fill_attribs(bands);
    CONT_set_intrvl(10);
    CONT_set_base(0);
    CONT_set_cutoff(200, M);
    struct Case {
        float value;
        int color;
    };
    const Case cases[] = {{95, 11}, {-5, 17}, {0, 10}, {9.95f, 11}, {M, -1}, {250, -1},
                          {std::numeric_limits<float>::quiet_NaN(), -1}};
    Gattribs a;
    for (const Case& c : cases) {
        CONT_get_fill_attrib(c.value, &a);
        EXPECT_EQ(a.color, c.color) << c.value;
    }
    CONT_get_fill_attrib(250, &a);
    EXPECT_EQ(a.width, M);

    const float levels[] = {0, 10, 20};
    ASSERT_EQ(CONT_set_values(levels, 3), 0);
    const Case expl[] = {{25, 12}, {-1, -1}, {0, 10}, {10, 11}};
    for (const Case& c : expl) {
        CONT_get_fill_attrib(c.value, &a);
        EXPECT_EQ(a.color, c.color) << c.value;
    }
    // Fewer than two values change nothing; 256 values keep their end mark.
    const float one[] = {5};
    EXPECT_EQ(CONT_set_values(one, 1), -1);
    EXPECT_EQ(CONT_get_values(nullptr), 3);
    std::vector<float> many(300);
    for (int i = 0; i < 300; i++) many[i] = static_cast<float>(i);
    EXPECT_EQ(CONT_set_values(many.data(), 300), 0);
    EXPECT_EQ(CONT_get_values(nullptr), 256);
    EXPECT_FLOAT_EQ(cont_state().cont_value[256], M);
    CONT_reset_values();
    EXPECT_EQ(CONT_get_values(nullptr), 0);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), M);
    // Without any band table the lookup still has bands.
    ZOR_reset_all();
    CONT_set_intrvl(1);
    CONT_get_fill_attrib(3, &a);
    EXPECT_EQ(a.color, -9999);
}

// ----------------------------------------------------- tracer, contourpy

float bumps(int i, int j, bool* missing) {
    // Twenty Gaussian bumps from a fixed sequence.
    static std::vector<std::array<double, 4>> b;
    if (b.empty()) {
        unsigned s = 12345;
        auto rnd = [&] {
            s = s * 1103515245u + 12345u;
            return ((s >> 8) & 0xFFFF) / 65535.0;
        };
        for (int k = 0; k < 20; k++) b.push_back({rnd() * 100, rnd() * 80, (rnd() - 0.4) * 60, 4 + rnd() * 10});
    }
    double z = 0;
    for (const auto& p : b) z += p[2] * std::exp(-((i - p[0]) * (i - p[0]) + (j - p[1]) * (j - p[1])) / (2 * p[3] * p[3]));
    if (missing != nullptr) {
        unsigned h = static_cast<unsigned>(i * 7919 + j * 104729) * 2654435761u;
        *missing = (h >> 16) % 100 < 3;
    }
    return static_cast<float>(z);
}

class ContTrace : public Cont {
protected:
    // Traces the field (type 12 or 15) and checks it with contourpy.
    void check(int nx, int ny, float (*field)(int, int, bool*), bool with_missing, float intrvl, float base) {
        std::vector<float> v(static_cast<size_t>(nx) * ny);
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                bool miss = false;
                float z = field(i, j, with_missing ? &miss : nullptr);
                v[static_cast<size_t>(ny - 1 - j) * nx + i] = miss ? M : z;
            }
        check_values(nx, ny, v, intrvl, base);
    }
    void check_values(int nx, int ny, const std::vector<float>& v, float intrvl, float base) {
        TestGrid t(nx, ny, v);
        std::string dir = zor_test::make_temp_dir("conttrace");
        {
            std::ofstream f(dir + "/grid.txt");
            f << nx << " " << ny << "\n";
            char buf[32];
            for (float z : v) {
                std::snprintf(buf, sizeof buf, "%.9g\n", z);
                f << buf;
            }
        }
        // Distinct bands for every level.
        std::vector<Gattribs> bands(200);
        for (int i = 0; i < 199; i++) {
            ATTRIB_init(&bands[i]);
            bands[i].color = i % 200;
        }
        bands[199].color = -2;
        for (int type : {12, 15}) {
            drawn.clear();
            CONT_init();
            CONT_set_fill_attribs(bands.data());
            cont_state().color_fill_set = 1;
            CONT_set_type(type);
            CONT_set_intrvl(intrvl);
            CONT_set_base(base);
            ASSERT_EQ(CONT_draw_contour(&t.g), 0);
            const ContState& s = cont_state();
            ASSERT_GT(s.num_cont, 3);
            ASSERT_LT(s.num_cont, 199);
            int first = cont_band_of(s.conlo, s.cbase);
            {
                std::ofstream f(dir + "/levels.txt");
                char buf[32];
                for (int k = 0; k <= s.num_cont; k++) {
                    std::snprintf(buf, sizeof buf, "%.9g\n", static_cast<float>(s.conlo + k * static_cast<double>(intrvl)));
                    f << buf;
                }
            }
            std::ofstream f(dir + (type == 12 ? "/lines.txt" : "/fills.txt"));
            char buf[128];
            for (const Drawn& d : drawn) {
                int k = (d.band - first + 199) % 199;
                if (type == 12) {
                    // Each line as its segments.
                    ASSERT_GE(d.pts.size(), 2u);
                    for (size_t i = 0; i + 1 < d.pts.size(); i++) {
                        std::snprintf(buf, sizeof buf, "%d %.9g %.9g %.9g %.9g\n", k, d.pts[i].x, d.pts[i].y,
                                      d.pts[i + 1].x, d.pts[i + 1].y);
                        f << buf;
                    }
                } else {
                    f << k << " " << d.pts.size();
                    for (const Gpt& p : d.pts) {
                        std::snprintf(buf, sizeof buf, " %.9g %.9g", p.x, p.y);
                        f << buf;
                    }
                    f << "\n";
                }
            }
        }
        std::string out;
        int rc = zor_test::run_command(
            "/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/contour/cont_trace_check.py " + dir + " 2>&1", &out);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_NE(out.find("levels compared"), std::string::npos) << out;
    }
};

TEST_F(ContTrace, SmallFieldAgainstContourpy) {
    check(15, 12, [](int i, int j, bool*) { return static_cast<float>(10 * std::sin(i / 3.1) + 7 * std::cos(j / 2.3) + 0.37 * i); },
          false, 2, 0.123f);
}

TEST_F(ContTrace, BumpsAgainstContourpy) { check(101, 81, bumps, false, 5, 0.123f); }

TEST_F(ContTrace, BumpsWithMissingPointsAgainstContourpy) { check(101, 81, bumps, true, 5, 0.123f); }

// Fields of real GRIB files, read through the grid file layer, at twelve
// levels that stand off the data values.
TEST_F(ContTrace, RealGridsAgainstContourpy) {
    const char* files[] = {"cfgrib_fields_with_missing_values.grib", "cfgrib_lambert_grid.grib",
                           "pygrib_CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib"};
    int checked = 0;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::string path = zor_test::realdata() + "/grib/" + name;
        if (!zor_test::exists(path)) continue;
        int type = 0;
        int fd = GRD_open(path.c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        GRD_report g{};
        int num = 0;
        ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
        GRD_close(fd);
        int nx = g.domain.nx, ny = g.domain.ny;
        std::vector<float> v(g.grid, g.grid + static_cast<size_t>(nx) * ny);
        std::free(g.grid);
        // A large grid is cut to a window to keep the test quick.
        int wx = nx > 120 ? 120 : nx, wy = ny > 90 ? 90 : ny;
        std::vector<float> w(static_cast<size_t>(wx) * wy);
        for (int r = 0; r < wy; r++)
            for (int i = 0; i < wx; i++) w[static_cast<size_t>(r) * wx + i] = v[static_cast<size_t>(r) * nx + i];
        float mx = -1e30f, mn = 1e30f;
        for (float z : w)
            if (z != M) mx = std::max(mx, z), mn = std::min(mn, z);
        ASSERT_LT(mn, mx);
        float intrvl = CONT_calc_intrvl(mx, mn, 12);
        check_values(wx, wy, w, intrvl, mn + 0.0371f * intrvl);
        checked++;
    }
    if (checked == 0) GTEST_SKIP() << "no real GRIB files beside the project";
}

// ------------------------------------------------------ tracer, by hand

TEST_F(Cont, SaddleCellCutsOffC1AndC2) {
    // c0 = 0, c1 = 10 (bottom row), c2 = 10, c3 = 0 (top row).
    TestGrid t(2, 2, {10, 0, 0, 10});
    trace(t, 12, 10, 5);  // the one level 5
    std::vector<std::vector<Gpt>> at5;
    for (const Drawn& d : drawn)
        if (d.type == 12) at5.push_back(d.pts);
    ASSERT_EQ(at5.size(), 2u);
    EXPECT_FLOAT_EQ(at5[0][0].x, 1);  // side 3 to side 0: around c1
    EXPECT_FLOAT_EQ(at5[0][0].y, 0.5f);
    EXPECT_FLOAT_EQ(at5[0][1].x, 0.5f);
    EXPECT_FLOAT_EQ(at5[0][1].y, 0);
    EXPECT_FLOAT_EQ(at5[1][0].x, 0.5f);  // side 2 to side 1: around c2
    EXPECT_FLOAT_EQ(at5[1][0].y, 1);
    EXPECT_FLOAT_EQ(at5[1][1].x, 0);
    EXPECT_FLOAT_EQ(at5[1][1].y, 0.5f);
    // The fills of that cell add up to the cell.
    drawn.clear();
    trace(t, 15, 10, 5);
    double area = 0;
    for (const Drawn& d : drawn) area += poly_area(d.pts);
    EXPECT_NEAR(area, 1, 1e-6);
}

TEST_F(Cont, CornersFlatCellsAndMissingValues) {
    // A level through a grid point: every cell around it counts the point
    // once, so the line is one chain through it without doubled pieces.
    TestGrid through(3, 3, {4, 8, 12, 2, 5, 8, 0, 2, 4});
    trace(through, 12, 10, 5);
    ASSERT_EQ(count_type(12), 1);
    std::map<std::pair<float, float>, int> seen;
    for (const Gpt& p : drawn[0].pts) seen[{p.x, p.y}]++;
    EXPECT_EQ(seen.size(), drawn[0].pts.size());  // no point twice: open, no doubled piece
    EXPECT_EQ(seen.count({1.0f, 1.0f}), 1u);
    // A level touching only a corner draws nothing.
    TestGrid touch(2, 2, {1, 1, 5, 1});
    drawn.clear();
    trace(touch, 12, 10, 5);
    EXPECT_EQ(count_type(12), 0);
    // Flat cells: no line; one polygon fills the band.
    TestGrid flat(2, 2, {5, 5, 5, 5});
    drawn.clear();
    trace(flat, 12, 5, 0);
    EXPECT_EQ(drawn.size(), 0u);
    trace(flat, 15, 5, 0);
    ASSERT_EQ(count_type(15), 1);
    EXPECT_NEAR(poly_area(drawn[0].pts), 1, 1e-6);
    // A missing value empties its four cells and no other.
    std::vector<float> v(25);
    for (int i = 0; i < 25; i++) v[i] = static_cast<float>(i % 5 * 3 + i / 5);
    v[12] = M;
    TestGrid hole(5, 5, v);
    drawn.clear();
    trace(hole, 15, 2, 0.5f);
    double area = 0;
    for (const Drawn& d : drawn) area += poly_area(d.pts);
    EXPECT_NEAR(area, 12, 1e-5);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            const bool empty = (i == 1 || i == 2) && (j == 1 || j == 2);
            EXPECT_EQ(cover_count(i + 0.5f, j + 0.5f), empty ? 0 : 1) << i << "," << j;
        }
}

// Bands with lines over them: every line comes after every fill (a fill
// drawn after a line would hide it), and the fills and lines are those of
// the fill and line plots.
TEST_F(Cont, LinesStayOverTheirBands) {
    std::vector<float> v(36);
    for (int i = 0; i < 36; i++) v[i] = static_cast<float>(std::sin(i * 0.7) * 10 + i % 6);
    TestGrid t(6, 6, v);
    trace(t, 15, 3, 0);
    const size_t fills = drawn.size();
    drawn.clear();
    trace(t, 16, 3, 0);
    ASSERT_GT(count_type(12), 0);
    EXPECT_EQ(static_cast<size_t>(count_type(15)), fills);
    size_t first_line = 0;
    while (first_line < drawn.size() && drawn[first_line].type != 12) first_line++;
    EXPECT_EQ(first_line, fills);
    for (size_t k = first_line; k < drawn.size(); k++) EXPECT_EQ(drawn[k].type, 12);
}

TEST_F(Cont, CutOffsAndBandsWithoutColour) {
    TestGrid ramp(2, 2, {10, 10, 0, 0});  // 0 at the bottom, 10 at the top
    CONT_init();
    CONT_set_type(15);
    CONT_set_intrvl(5);
    CONT_set_base(0);
    CONT_set_cutoff(M, 2);
    CONT_draw_contour(&ramp.g);
    double area = 0;
    for (const Drawn& d : drawn) area += poly_area(d.pts);
    EXPECT_NEAR(area, 0.8, 1e-6);  // from the cut-off up
    // A band coloured "none" leaves its polygons and its lines out.
    drawn.clear();
    CONT_init();
    CONT_set_fill_colors("red,none,blue", 1);
    CONT_set_type(16);
    CONT_set_intrvl(5);
    CONT_set_base(0);
    CONT_draw_contour(&ramp.g);
    area = 0;
    for (const Drawn& d : drawn) {
        EXPECT_NE(d.band, 1);
        if (d.type == 15) area += poly_area(d.pts);
    }
    EXPECT_NEAR(area, 0.5, 1e-6);
}

TEST_F(Cont, WrapOfWholeWorldMaps) {
    CONT_init();
    CONT_set_fill_colors("red,red", 1);
    Gpt seg[2] = {{-170, 10}, {170, 12}};
    cont_set_draw_proj(2);
    EXPECT_EQ(CONT_draw_lines(12, 2, seg), 0);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].pts[0].x, 190);
    EXPECT_FLOAT_EQ(drawn[0].pts[1].x, 170);
    EXPECT_FLOAT_EQ(drawn[1].pts[0].x, -170);
    EXPECT_FLOAT_EQ(drawn[1].pts[1].x, -190);
    drawn.clear();
    cont_set_draw_proj(4);
    CONT_draw_lines(12, 2, seg);
    Gpt poly[4] = {{-170, 0}, {170, 0}, {170, 5}, {-170, 0}};
    CONT_draw_lines(15, 4, poly);
    EXPECT_EQ(drawn.size(), 0u);  // Lambert: dropped
    cont_set_draw_proj(2);
    CONT_draw_lines(15, 4, poly);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].pts[0].x, 190);
    EXPECT_FLOAT_EQ(drawn[1].pts[1].x, -190);
    Gpt p;
    int_xy(&p, 179, 0, -179, 0, 0.5f);
    EXPECT_FLOAT_EQ(p.x, -180);
    cont_set_draw_proj(0);
}

TEST_F(Cont, GridValuesAndTheCellTrace) {
    std::vector<float> v(20);
    for (int i = 0; i < 20; i++) v[i] = static_cast<float>(i);
    TestGrid t(5, 4, v);
    CONT_init();
    CONT_set_type(17);
    CONT_set_skip(2, 1);
    CONT_draw_contour(&t.g);
    ASSERT_EQ(count_type(17), 12);
    for (const Drawn& d : drawn) EXPECT_EQ(static_cast<int>(d.pts[0].x) % 2, 0);
    // A value plot returns 0 from the drawing call.
    EXPECT_EQ(CONT_draw(&t.g), 0);

    setenv("gridloc", "1,0", 1);
    testing::internal::CaptureStdout();
    trace(t, 12, 2, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("GRIDPOINT: 16.000000 17.000000 11.000000 12.000000"), std::string::npos) << out;
    EXPECT_NE(out.find("Loop "), std::string::npos);
    EXPECT_NE(out.find("CC-val: 12.000000"), std::string::npos) << out;
}

// ------------------------------------------------- labels, highs and lows

TEST_F(Cont, LabelsOnCellsAndSpacing) {
    std::vector<float> v(40);
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 10; i++) v[r * 10 + i] = static_cast<float>(i * 2) + 0.5f;  // rising to the east
    TestGrid t(10, 4, v);
    trace(t, 12, 2, 0);
    CONT_draw_labels(&t.g);
    EXPECT_EQ(cont_state().x_label_space, 2);
    EXPECT_EQ(cont_state().y_label_space, 1);
    EXPECT_GT(count_type(20), 0);
    // Explicit 0, 5, 10, 15 with base 5 and skip 2 label 5 and 15.
    std::vector<float> w(16);
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 4; i++) w[r * 4 + i] = static_cast<float>(i * 6);
    TestGrid u(4, 4, w);
    drawn.clear();
    CONT_init();
    const float levels[] = {0, 5, 10, 15};
    CONT_set_values(levels, 4);
    CONT_set_base(5);
    CONT_set_type(12);
    CONT_set_label_space(1, 1);
    CONT_draw_contour(&u.g);
    drawn.clear();
    CONT_draw_labels(&u.g);
    std::set<int> labelled;
    for (const Drawn& d : drawn)
        if (d.type == 20) labelled.insert(d.band);
    EXPECT_EQ(labelled, (std::set<int>{1, 3}));
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 5);  // the walk keeps the plot's interval
    // No label in a saddle cell or a cell cut at a corner.
    TestGrid saddle(2, 2, {10, 0, 0, 10});
    TestGrid corner(2, 2, {1, 1, 10, 1});
    for (TestGrid* g : {&saddle, &corner}) {
        drawn.clear();
        trace(*g, 12, 10, 5);
        CONT_set_label_space(1, 1);
        CONT_draw_labels(&g->g);
        EXPECT_EQ(count_type(20), 0);
    }
}

TEST_F(Cont, LabelsThatWouldOverlapAreLeftOut) {
    // Where the field is steep five labelled lines cross every cell; labels
    // of a size near a cell's width cannot all stand there.
    std::vector<float> v(40);
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 10; i++) v[r * 10 + i] = static_cast<float>(i * 20 + r);
    TestGrid t(10, 4, v);
    trace(t, 12, 2, 0);
    CONT_set_scale(0.5f / (cont_state().vert_size * 0.015f));  // labels half a cell high
    CONT_set_label_space(1, 1);
    drawn.clear();
    CONT_draw_labels(&t.g);
    std::vector<Gpt> at;
    for (const Drawn& d : drawn)
        if (d.type == 20) at.push_back(d.pts[0]);
    ASSERT_GT(at.size(), 5u);
    for (size_t a = 0; a < at.size(); a++)
        for (size_t b = a + 1; b < at.size(); b++)
            EXPECT_GE(std::hypot(at[a].x - at[b].x, at[a].y - at[b].y), 0.5f) << a << " " << b;
}

TEST_F(Cont, HighsAndLows) {
    struct Case {
        const char* name;
        std::vector<float> v;
        int highs, lows;
    };
    auto field = [](float centre, std::vector<int> missing) {
        std::vector<float> v(25, 1);
        v[12] = centre;
        for (int m : missing) v[m] = M;
        return v;
    };
    const Case cases[] = {
        {"plateau", std::vector<float>(25, 3), 0, 0},
        {"isolated max", field(9, {}), 1, 0},
        {"one missing", field(9, {0}), 1, 0},
        {"two missing", field(9, {0, 24}), 0, 0},
        {"isolated min", field(-9, {}), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid t(5, 5, c.v);
        drawn.clear();
        trace(t, 12, 1, 0);
        drawn.clear();
        CONT_draw_maxmin(&t.g);
        EXPECT_EQ(count_type(21), c.highs);
        EXPECT_EQ(count_type(22), c.lows);
    }
}

// --------------------------------------------------------- colour bar

class ContBar : public Cont {
protected:
    // Plot area from y0 up, the panel from 0.
    void view(float y0) {
        Glim panel{0, 1, 0, 1}, plot{0.1f, 0.9f, y0, 0.9f};
        gset_vp(1, &panel);
        gset_vp(2, &plot);
        PLT_set_dis_view(plot);
    }
    std::vector<int> numbers() {
        std::vector<int> k;
        for (const Drawn& d : drawn)
            if (d.type == 30) k.push_back(d.band);
        return k;
    }
};

TEST_F(ContBar, NumbersBoxesAndSpace) {
    EXPECT_FLOAT_EQ(CONT_get_bar_value(0.3f, 0.05f), M);
    view(0.1f);
    CONT_init();
    CONT_set_type(15);
    CONT_set_range(30, 0);
    CONT_set_intrvl(1);
    CONT_set_base(0);
    CONT_set_fill_colors(nullptr, 0);
    CONT_set_cont_ext(nullptr);
    ASSERT_EQ(CONT_get_num_cont(), 31);
    ASSERT_EQ(CONT_draw_bar(1, ""), 0);
    std::vector<int> k = numbers();
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(k[1] - k[0], 3);           // 31 / 15 + 1
    EXPECT_EQ(k.back(), 31);              // the extra number of regular levels
    EXPECT_EQ(count_type(15), 31);
    EXPECT_FLOAT_EQ(CONT_get_bar_value(0.1f, 0.05f), M);  // left of the bar
    const ContState& s = cont_state();
    float x = s.bar_lim.x_min + 2.5f * s.bar_inc;
    EXPECT_FLOAT_EQ(CONT_get_bar_value(x, s.bar_lim.y_max - 0.001f), 2);
    // 0.02 of space gives a bar 0.02 high; 0.005 none.
    view(0.02f);
    EXPECT_EQ(CONT_draw_bar(1, ""), 0);
    EXPECT_NEAR(s.bar_lim.y_min, 0, 1e-6);
    view(0.005f);
    EXPECT_EQ(CONT_draw_bar(1, ""), -1);
    // With full labels the bar stands inside the plot area, 0.035 high
    // whatever the space below.
    RES_put("plot_param", "fullab");
    PLT_param_decode();
    ASSERT_EQ(PLT_get_full_lab(), 1);
    EXPECT_EQ(CONT_draw_bar(1, ""), 0);
    EXPECT_NEAR(s.bar_lim.y_min, 0.005 + 0.15 * 0.035, 1e-6);
    EXPECT_NEAR(s.bar_lim.y_max, 0.005 + 0.035, 1e-6);
    EXPECT_NEAR(s.bar_lim.x_min, 0.1 + 0.03 * 0.8, 1e-6);
    EXPECT_NEAR(s.bar_lim.x_max, 0.5, 1e-6);
    PLT_reset_tool();
    // Explicit levels: one number per box.
    view(0.1f);
    drawn.clear();
    CONT_init();
    CONT_set_fill_colors("0:red,10:blue,20:green", 1);
    CONT_set_type(15);
    CONT_set_cont_ext(nullptr);
    ASSERT_EQ(CONT_draw_bar(1, ""), 0);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2}));
    // A bar range overrides the plot's levels.
    drawn.clear();
    CONT_init();
    CONT_set_type(15);
    CONT_set_range(30, 0);
    CONT_set_intrvl(10);
    CONT_set_cont_ext(nullptr);
    CONT_set_bar_range(100, 0);
    ASSERT_EQ(CONT_draw_bar(1, ""), 0);
    EXPECT_EQ(CONT_get_num_cont(), 11);
    CONT_set_bar_range(M, M);
}

// --------------------------------------------------- set-up and driver

TEST_F(Cont, SetUpRanksSourcesAndKeepsFrameZero) {
    std::vector<float> v(16);
    for (int i = 0; i < 16; i++) v[i] = static_cast<float>(3 + i * 1.6);
    TestGrid t(4, 4, v);
    RES_put("con_interval", "5");
    RES_put("plot_format", "cb=2");
    ASSERT_EQ(CONT_plot_setup(0, 0, &t.g, &t.g.domain, nullptr), 0);
    EXPECT_EQ(CONT_get_type(), 15);  // batch
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 5);
    EXPECT_FLOAT_EQ(cont_state().conlo, 2);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), "INTERVAL:   5.0");
    EXPECT_NE(std::string(PLT_get_label(PLT_LABEL_LR, 0)).find("LO:"), std::string::npos);
    EXPECT_NE(std::string(PLT_get_label(PLT_LABEL_LR, 0)).find("  HI: "), std::string::npos);
    // Frame 1 of other data keeps frame 0's type, interval and alignment.
    RES_reset_module();
    for (float& x : t.v) x += 0.7f;
    RES_put("plot_param", "lab=11");
    ASSERT_EQ(CONT_plot_setup(1, 0, &t.g, &t.g.domain, nullptr), 0);
    EXPECT_EQ(CONT_get_type(), 15);
    EXPECT_FLOAT_EQ(CONT_get_intrvl(), 5);
    EXPECT_FLOAT_EQ(cont_state().cbase, 2);
    EXPECT_EQ(cont_state().label_skip, 1);
    // The plot type flag 99 does nothing.
    FLAG_set(11, 99);
    cont_state().label_skip = 7;
    EXPECT_EQ(CONT_plot_setup(0, 0, &t.g, &t.g.domain, nullptr), 0);
    EXPECT_EQ(cont_state().label_skip, 7);
}

// Corner labels of numbers too long for their text: the interval and grid
// extremes of 1e24 and more are written in exponent form instead of
// running past the label buffers.
TEST_F(Cont, HugeNumbersInCornerLabelsTakeExponentForm) {
    std::vector<float> v(16);
    for (int i = 0; i < 16; i++) v[i] = (i % 2 ? 1.0f : -1.0f) * (3e38f / 16) * static_cast<float>(i + 1);
    TestGrid t(4, 4, v);
    RES_put("con_interval", "1e30");
    RES_put("plot_format", "cb=2");
    ASSERT_EQ(CONT_plot_setup(0, 0, &t.g, &t.g.domain, nullptr), 0);
    // 1e30 would give 6e8 levels: the interval drawn is named.
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), "INTERVAL: 5e+36");
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), "LO: -2.81e+38  HI: 3.00e+38");
}

// Fields far below 1 (SI units of frontogenesis or moisture flux
// divergence) get their own interval and their corner labels print their
// values with significant digits.
TEST_F(Cont, SmallFieldsGetTheirIntervalAndSignificantDigits) {
    // Fields of 16 values, offset + (3 + 1.6 i) scale: LO tells itself
    // from HI and INTERVAL writes the interval whole; a grid without
    // values has neither.
    struct Case {
        double offset, scale;
        const char* interval;
        const char* lohi;
        int num;  // levels; 0: nothing to draw
    } cases[] = {
        {0, 1, "INTERVAL:   5.0", "LO:  3.00  HI:  27.0", 6},
        {0, 1e-8, "INTERVAL: 5e-08", "LO: 3e-08  HI: 2.7e-07", 6},
        {0, 1e-10, "INTERVAL: 5e-10", "LO: 3e-10  HI: 2.7e-09", 6},
        {999.99 - 3 * 0.02 / 24, 0.02 / 24, "INTERVAL: 0.005", "LO: 999.99  HI: 1000.01", 5},  // 1000 +- 0.01
        {-5e-6 - 3e-10 - 3 * 6e-10 / 24, 6e-10 / 24, "INTERVAL: 1e-10", "LO: -5.0003e-06  HI: -4.9997e-06", 6},
        {0, 1e20 / 27, "INTERVAL: 1e+19", "LO: 1.11e+19  HI: 1.00e+20", 10},
        {M, 0, "", "no values", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lohi);
        std::vector<float> v(16);
        for (int i = 0; i < 16; i++) v[i] = c.offset == M ? M : static_cast<float>(c.offset + (3 + i * 1.6) * c.scale);
        TestGrid t(4, 4, v);
        RES_put("con_interval", "0");
        ASSERT_EQ(CONT_plot_setup(0, 0, &t.g, &t.g.domain, nullptr), 0);
        EXPECT_STREQ(PLT_get_label(PLT_LABEL_LL, 0), c.interval);
        EXPECT_STREQ(PLT_get_label(PLT_LABEL_LR, 0), c.lohi);
        if (c.num == 0) continue;
        EXPECT_EQ(CONT_get_num_cont(), c.num);
        drawn.clear();
        CONT_draw_contour(&t.g);
        EXPECT_GT(count_type(15), 0);
    }
    // Levels with as many digits as their interval needs to tell
    // neighbouring levels apart, and no more, in exponent form for fields
    // far from 1; the crumbs of adding intervals up are 0.
    struct Level {
        double v, iv;
        const char* text;
    } levels[] = {
        {4e-10, 2e-10, "4e-10"},    {3e-26, 2e-10, "0"},         {500, 10, "500"},
        {0.5, 0.5, "0.5"},          {1011.5, 0.5, "1011.5"},     {1012, 0.5, "1012.0"},
        {4.995f, 0.005f, "4.995"},  {5.005f, 0.005f, "5.005"},   {5, 0.005f, "5.000"},
        {1.5e-10, 5e-11, "1.5e-10"}, {2.0 / 3, 1.0 / 3, "0.67"}, {0.03f, 0.01f, "0.03"},
        {2e19f, 1e19f, "2e+19"},    {-2.5, 0.25, "-2.50"},
    };
    for (const Level& l : levels) {
        char text[32];
        cont_level_text(text, l.v, cont_level_place(l.v, l.iv), sizeof text);
        EXPECT_STREQ(text, l.text) << l.v << " by " << l.iv;
    }
    // Explicit levels: the digits that tell each from its neighbours.
    const float thirds[] = {0, 33.333f, 66.667f, 100}, halves[] = {0, 0.5f, 1, 2};
    EXPECT_EQ(cont_list_place(thirds, 4), 0);
    EXPECT_EQ(cont_list_place(halves, 4), -1);
    // Values printed without levels.
    struct Num {
        double v;
        const char* format;
        const char* text;
    } nums[] = {{1.24e-10, "1.2.0", "1.2e-10"}, {-1.234e-9, "5.3.1", "-1.23e-09"}};
    for (const Num& n : nums) {
        char text[32];
        cont_num(text, n.format, n.v, 0, sizeof text);
        EXPECT_STREQ(text, n.text) << n.v;
    }
}

TEST_F(Cont, LevelsLabelStopsAtSeventyFour) {
    std::vector<float> v(40);
    for (int i = 0; i < 40; i++) v[i] = 1000.0f + i * 10;
    CONT_set_values(v.data(), 40);
    std::string label = cont_levels_label();
    EXPECT_EQ(label.rfind("LEVELS: 1000.0,1010.0,", 0), 0u) << label;
    EXPECT_LE(label.size(), 74u + 5);
    EXPECT_GT(label.size(), 70u);
    // Explicit levels draw a bar unless "nobar".
    std::vector<float> g(4, 5);
    TestGrid t(2, 2, g);
    CONT_init();
    RES_put("color_fill", "0:red,10:blue");
    CONT_plot_setup(0, 0, &t.g, &t.g.domain, nullptr);
    EXPECT_EQ(CONT_get_bar(), 1);
}

TEST_F(Cont, SaveKeyWritesOutputGrid) {
    std::string dir = zor_test::make_temp_dir("contsave");
    RES_put("grid_path", dir.c_str());
    GRD_report* g = &GRD_get_grids()[0];
    g->domain = TestGrid(3, 3, {}).g.domain;
    g->domain.nx = g->domain.ny = 3;
    ASSERT_EQ(GRD_alloc(g), 1);
    for (int i = 0; i < 9; i++) g->grid[i] = static_cast<float>(i);
    g->source = 1;
    std::snprintf(g->info, sizeof g->info, "field");
    char s2[] = "s-Alt2";
    CONT_callback(2, s2, 0, 0);
    EXPECT_FALSE(zor_test::exists(dir + "/output.grd"));
    char s1[] = "s-Alt";
    CONT_callback(2, s1, 0, 0);
    EXPECT_TRUE(zor_test::exists(dir + "/output.grd"));
    GRD_free(g);
}

// The grid driver draws the grid it is given, whatever the grid table's
// first slot holds; given no grid it draws nothing.
TEST_F(Cont, DriverDrawsTheGridItIsGiven) {
    std::string dir = zor_test::make_temp_dir("contdrv");
    ASSERT_FALSE(dir.empty());
    RES_put("map_file", "none.map");
    RES_put("con_interval", "5");
    std::vector<float> v(16);
    for (int i = 0; i < 16; i++) v[i] = static_cast<float>(i);
    TestGrid given(4, 4, v);
    GRD_report* slot0 = &GRD_get_grids()[0];
    slot0->domain = given.g.domain;
    ASSERT_EQ(GRD_alloc(slot0), 1);
    for (int i = 0; i < 16; i++) slot0->grid[i] = static_cast<float>(100 - 3 * i);
    slot0->source = 1;
    std::snprintf(slot0->info, sizeof slot0->info, "slot zero");
    ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    ASSERT_EQ(gopen_ws(1, (dir + "/d.meta").c_str(), DEV_METAFILE), 0);

    EXPECT_EQ(CONT_plot_grid(&given.g, &given.g.domain, nullptr), 0);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "test field");
    EXPECT_GT(count_type(15), 0);
    drawn.clear();
    EXPECT_EQ(CONT_plot_grid(nullptr, &given.g.domain, nullptr), 0);
    EXPECT_EQ(drawn.size(), 0u);
    EXPECT_STREQ(PLT_get_label(PLT_LABEL_UL, 0), "test field");

    gclose_ws(1);
    gclose_gks();
    GRD_free(slot0);
    std::filesystem::remove_all(dir);
}

// ------------------------------------------- end to end through cont_plot

// The four explicit bands of the ramp, left to right.
const std::vector<std::array<int, 3>> kRampColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

class ContPlot : public Cont {
protected:
    std::string dir, grid_file;
    void SetUp() override {
        Cont::SetUp();
        dir = zor_test::make_temp_dir("contplot");
        ASSERT_FALSE(dir.empty());
        // A ramp rising eastward from 0 to 40 on a latitude/longitude grid:
        // with levels 0, 10, 20, 30 each band is a quarter of the width.
        grid_file = dir + "/ramp.zor";
        std::ofstream f(grid_file);
        f << "ZORGRID\n12Z 15 JAN 24\n2-Ramp (m)\n1 2 7 2 100 500 0 7:m\n"
             "LL 40.000000 -100.000000 1.000000 1.000000 21 11\n";
        for (int j = 0; j < 11; j++)
            for (int i = 0; i < 21; i++) f << 2 * i << "\n";
    }
    std::string plot_command(const std::string& device, const std::string& extra) {
        return "cd " + dir + " && " + tool() + " -file_path " ZOR_SOURCE_DIR "/etc -device " + device +
               " -color_fill 0:red,10:green,20:blue,30:yellow " + extra + " " + grid_file + " </dev/null 2>&1";
    }
    static std::string tool() { return zor_test::binary_dir() + "/tests/cont_plot"; }
    // Plots the ramp to PostScript and renders the page upright.
    bool plot_ps(const std::string& extra, zor_test::Picture* pic) {
        std::string ps = dir + "/ramp.ps", out;
        if (zor_test::run_command("export zorps_param=color,land; " + plot_command("p," + ps, extra), &out) != 0) {
            ADD_FAILURE() << out;
            return false;
        }
        EXPECT_NE(out.find("plotted 21 x 11"), std::string::npos) << out;
        return zor_test::read_ppm("/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r50 -sOutputFile=- " + ps +
                            " | /usr/bin/convert ppm:- -rotate 90 ppm:-",
                        pic);
    }
};

// Rows of a picture that hold band colours: the plot area is the first run
// of rows mostly covered by them, the bar the run that follows below it.
struct Runs {
    int plot_top = -1, plot_bottom = -1, bar_top = -1, bar_bottom = -1;
};
Runs find_runs(const zor_test::Picture& pic) {
    Runs r;
    for (int y = 0; y < pic.h; y++) {
        int n = 0;
        for (int x = 0; x < pic.w; x++) n += pic.colour(x, y, kRampColours) >= 0;
        if (r.plot_bottom < 0) {
            if (n > pic.w / 3 && r.plot_top < 0) r.plot_top = y;
            if (n == 0 && r.plot_top >= 0) r.plot_bottom = y - 1;
        } else if (n > 0) {
            if (r.bar_top < 0) r.bar_top = y;
            r.bar_bottom = y;
        } else if (r.bar_top >= 0) {
            break;
        }
    }
    return r;
}

// The row of the plot area most covered by band colours (one that no map
// line crosses along its length).
int clear_row(const zor_test::Picture& pic, const Runs& r) {
    int best = r.plot_top, most = -1;
    for (int y = r.plot_top; y <= r.plot_bottom; y++) {
        int n = 0;
        for (int x = 0; x < pic.w; x++) n += pic.colour(x, y, kRampColours) >= 0;
        if (n > most) {
            most = n;
            best = y;
        }
    }
    return best;
}

// Left and right ends of each colour along row y.
std::vector<std::pair<int, int>> extents(const zor_test::Picture& pic, int y) {
    std::vector<std::pair<int, int>> e(kRampColours.size(), {-1, -1});
    for (int x = 0; x < pic.w; x++) {
        int k = pic.colour(x, y, kRampColours);
        if (k < 0) continue;
        if (e[k].first < 0) e[k].first = x;
        e[k].second = x;
    }
    return e;
}

TEST_F(ContPlot, PostScriptPictureHasBandsAndTheBarBelow) {
    zor_test::Picture pic;
    ASSERT_TRUE(plot_ps("-plot_type cf", &pic));
    Runs r = find_runs(pic);
    ASSERT_GT(r.plot_top, 0);
    ASSERT_GT(r.plot_bottom - r.plot_top, pic.h / 4);
    // Bands left to right in level order, a quarter of the plot each.
    std::vector<std::pair<int, int>> e = extents(pic, clear_row(pic, r));
    const int left = e[0].first, right = e[3].second, width = right - left + 1;
    for (size_t k = 0; k < e.size(); k++) {
        ASSERT_GE(e[k].first, 0) << "band " << k << " missing";
        EXPECT_NEAR(e[k].second - e[k].first + 1, width / 4.0, width * 0.02) << "band " << k;
        if (k > 0) {
            EXPECT_NEAR(e[k].first, e[k - 1].second + 1, 2) << "band " << k;
        }
    }
    // The bar hangs below the plot area, from 3 % of its width to its middle,
    // one box per band in the same order.
    ASSERT_GT(r.bar_top, r.plot_bottom) << "no colour bar below the plot";
    EXPECT_LT(r.bar_bottom - r.bar_top, pic.h / 20);
    std::vector<std::pair<int, int>> b = extents(pic, (r.bar_top + r.bar_bottom) / 2);
    EXPECT_NEAR(b[0].first, left + 0.03 * width, 3);
    EXPECT_NEAR(b[3].second, left + width / 2.0, 3);
    for (size_t k = 1; k < b.size(); k++) EXPECT_GT(b[k].first, b[k - 1].second) << "box " << k;
    // The map's lines lie over the bands, unless "mapcon" draws them first.
    auto dark_inside = [&](const zor_test::Picture& p) {
        Runs q = find_runs(p);
        std::vector<std::pair<int, int>> f = extents(p, clear_row(p, q));
        int n = 0;
        for (int y = q.plot_top + 3; y < q.plot_bottom - 3; y++)
            for (int x = f[0].first + 3; x < f[3].second - 3; x++) {
                const unsigned char* c = p.at(x, y);
                n += c[0] < 80 && c[1] < 80 && c[2] < 80;
            }
        return n;
    };
    EXPECT_GT(dark_inside(pic), 50);
    zor_test::Picture under;
    ASSERT_TRUE(plot_ps("-plot_type cf -plot_param mapcon", &under));
    EXPECT_EQ(dark_inside(under), 0);
}

// The plot as text metafile records: what the tracer draws in grid units
// (transformation 3), the map, the corner labels and the bar.
struct MetaPlot {
    std::string error;
    std::map<std::string, double> band_area;  // fill colour "r g b" -> area
    double fill_area = 0;
    std::map<double, double> line_length;  // x of a vertical line -> length
    bool lines_after_fills = true;
    bool map_before_grid = false, map_after_grid = false;
    std::vector<std::string> bar_colours, texts;
};

MetaPlot read_plot(const std::string& text) {
    MetaPlot m;
    zor_test::MetaFile f = zor_test::read_meta(text);
    m.error = f.error;
    std::map<int, std::string> colour;
    int tr = 0, fill_colour = 0;
    bool grid_seen = false, line_seen = false;
    auto rgb = [&](int ind) { return colour.count(ind) != 0 ? colour[ind] : "?"; };
    for (const zor_test::MetaRecord& r : f.records) {
        if (r.key == "CLR" && r.numbers.size() == 5) {
            char c[40];
            std::snprintf(c, sizeof c, "%.0f %.0f %.0f", r.numbers[2] * 255, r.numbers[3] * 255, r.numbers[4] * 255);
            colour[static_cast<int>(r.numbers[1])] = c;
        } else if (r.key == "TR" && !r.numbers.empty()) {
            tr = static_cast<int>(r.numbers[0]);
            grid_seen |= tr == 3;
        } else if (r.key == "FA_CLR" && !r.numbers.empty()) {
            fill_colour = static_cast<int>(r.numbers[0]);
        } else if (r.key == "ME" && r.text.rfind("Map:", 0) == 0) {
            (grid_seen ? m.map_after_grid : m.map_before_grid) = true;
        } else if (r.key == "TE") {
            m.texts.push_back(r.text);
        } else if (r.key == "FA" && tr == 3) {
            double a = 0;
            for (size_t i = 0; i < r.points.size(); i++) {
                const auto& p = r.points[i];
                const auto& q = r.points[(i + 1) % r.points.size()];
                a += p.first * q.second - q.first * p.second;
            }
            m.band_area[rgb(fill_colour)] += std::fabs(a) / 2;
            m.fill_area += std::fabs(a) / 2;
            if (line_seen) m.lines_after_fills = false;
        } else if (r.key == "FA" && tr == 1) {
            m.bar_colours.push_back(rgb(fill_colour));
        } else if (r.key == "PL" && tr == 3 && r.points.size() >= 2) {
            line_seen = true;
            for (size_t i = 0; i + 1 < r.points.size(); i++) {
                const auto& p = r.points[i];
                const auto& q = r.points[i + 1];
                if (p.first == q.first)
                    m.line_length[p.first] += std::fabs(q.second - p.second);
                else
                    m.line_length[-1] += 1;  // not along a column
            }
        }
    }
    return m;
}

// The ramp plotted to the text metafile: each band fills its quarter of the
// 20 x 10 grid cells once, the lines stand on the columns of their levels
// after every fill, the labels and the bar follow, and "mapcon" puts the map
// before the grid.
TEST_F(ContPlot, MetafileRecordsOfTheDriver) {
    const std::string red = "255 0 0", green = "0 255 0", blue = "0 0 255", yellow = "255 255 0";
    struct Case {
        const char* extra;
        std::map<std::string, double> bands;
        std::map<double, double> lines;
        std::vector<std::string> bar;
        const char* lower_left;  // "" for none
        bool mapcon;
    };
    const std::string ramp = "-color_fill 0:red,10:green,20:blue,30:yellow ";
    const Case cases[] = {
        {"-plot_type cf", {{red, 50}, {green, 50}, {blue, 50}, {yellow, 50}}, {}, {red, green, blue, yellow}, "", false},
        {"-plot_type lcf -plot_param mapcon",
         {{red, 50}, {green, 50}, {blue, 50}, {yellow, 50}},
         {{5, 10}, {10, 10}, {15, 10}},
         {red, green, blue, yellow},
         "",
         true},
        {"-plot_type ln -con_interval 10 -con_base 5",
         {},
         {{2.5, 10}, {7.5, 10}, {12.5, 10}, {17.5, 10}},
         {},
         "INTERVAL:  10.0",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const bool filled = !c.bands.empty();
        const std::string meta = dir + "/ramp.meta";
        std::string out;
        ASSERT_EQ(zor_test::run_command("cd " + dir + " && " + tool() + " -file_path " ZOR_SOURCE_DIR
                                            "/etc -device m," + meta + " " + (filled ? ramp : "") + c.extra +
                                            " " + grid_file + " </dev/null 2>&1",
                                        &out),
                  0)
            << out;
        EXPECT_NE(out.find("plotted 21 x 11"), std::string::npos) << out;
        MetaPlot m = read_plot(zor_test::slurp(meta));
        auto has = [&](const std::string& t) { return std::find(m.texts.begin(), m.texts.end(), t) != m.texts.end(); };
        EXPECT_EQ(m.error, "");
        ASSERT_EQ(m.band_area.size(), c.bands.size());
        for (const auto& [rgb, area] : c.bands) EXPECT_NEAR(m.band_area[rgb], area, 1e-3) << rgb;
        if (filled) {
            EXPECT_NEAR(m.fill_area, 200, 1e-3);
            for (const char* n : {"0", "10", "20", "30"}) EXPECT_TRUE(has(n)) << n;
        }
        EXPECT_EQ(m.line_length, c.lines);
        EXPECT_TRUE(m.lines_after_fills);
        EXPECT_EQ(m.bar_colours, c.bar);
        EXPECT_TRUE(has("Ramp (m)"));
        EXPECT_TRUE(has("12Z 15 JAN 24"));
        EXPECT_TRUE(has("LO:   0.0  HI:  40.0"));
        if (*c.lower_left != '\0') {
            EXPECT_TRUE(has(c.lower_left));
        }
        if (zor_test::exists(ZOR_SOURCE_DIR "/etc/zor.map")) {
            EXPECT_EQ(m.map_before_grid, c.mapcon);
            EXPECT_EQ(m.map_after_grid, !c.mapcon);
        }
    }
}

// Line labels, the bar's numbers and the values of highs and lows carry
// the decimals that tell neighbouring levels apart: a low and a high of
// 1013 +- 2 every 0.5 and of 5 +- 0.02 every 0.005, every level labelled.
TEST_F(ContPlot, LabelsTellNeighbouringLevelsApart) {
    const struct {
        double centre, amplitude;
        const char* interval;
        int decimals;
        std::vector<std::string> labels;  // some of the line labels
    } cases[] = {
        {1013, 2, "0.5", 1, {"1011.5", "1012.0", "1014.5"}},
        {5, 0.02, "0.005", 3, {"4.995", "5.000", "5.005"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const std::string file = dir + "/bump.zor", meta = dir + "/bump.meta";
        {
            std::ofstream f(file);
            f << "ZORGRID\n12Z 15 JAN 24\n2-Bump (m)\n1 2 7 2 100 500 0 7:m\n"
                 "LL 40.000000 -100.000000 1.000000 1.000000 21 11\n";
            char buf[32];
            for (int j = 0; j < 11; j++)
                for (int i = 0; i < 21; i++) {
                    const double z = c.centre + c.amplitude * (std::exp(-((i - 15) * (i - 15) + (j - 5) * (j - 5)) / 12.0) -
                                                               std::exp(-((i - 5) * (i - 5) + (j - 5) * (j - 5)) / 12.0));
                    std::snprintf(buf, sizeof buf, "%.9g\n", z);
                    f << buf;
                }
        }
        std::string out;
        ASSERT_EQ(zor_test::run_command("cd " + dir + " && " + tool() + " -file_path " ZOR_SOURCE_DIR "/etc -device m," +
                                            meta + " -plot_type lcf -plot_param bar,lab=12 -con_interval " +
                                            c.interval + " " + file + " </dev/null 2>&1",
                                        &out),
                  0)
            << out;
        zor_test::MetaFile m = zor_test::read_meta(zor_test::slurp(meta));
        ASSERT_EQ(m.error, "");
        // The texts drawn in the grid's frame (labels, highs and lows) and
        // in the whole display's (the bar's numbers, the corner labels).
        std::set<std::string> in_grid;
        int tr = 0, numbers = 0, marks = 0;
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "TR" && !r.numbers.empty()) tr = static_cast<int>(r.numbers[0]);
            if (r.key != "TE" || (tr != 3 && tr != 1)) continue;
            if (r.text == "H" || r.text == "L") {
                marks++;
                continue;
            }
            char* end = nullptr;
            std::strtod(r.text.c_str(), &end);
            if (r.text.empty() || *end != '\0') continue;  // a corner label
            numbers++;
            const size_t dot = r.text.find('.');
            ASSERT_NE(dot, std::string::npos) << r.text;
            EXPECT_EQ(static_cast<int>(r.text.size() - dot - 1), c.decimals) << r.text;
            if (tr == 3) in_grid.insert(r.text);
        }
        EXPECT_GE(marks, 2);
        EXPECT_GT(numbers, 10);
        for (const std::string& l : c.labels) EXPECT_EQ(in_grid.count(l), 1u) << l;
    }
}

// The same plot in the own window of an X server of the test's own: the
// picture shows the bands and the bar below, Alt-s saves the grid as
// "output.grd" (with its date and domain) and Return ends the plot.
TEST_F(ContPlot, WindowShowsTheBandsAndSavesTheGridOnAltS) {
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string out = dir + "/tool.out";
    const std::string display = x.name();
    const std::string cmd = plot_command("d", "-plot_type lcf -grid_path " + dir) + " >" + out;
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Keys count only once the plot waits for them: press until the file is
    // there, giving each press time to be handled, so that a second save
    // does not find the file of the first and ask whether to overwrite it.
    const std::string saved = dir + "/output.grd";
    EXPECT_TRUE(zor_test::wait_until(
        [&] {
            x.run("xdotool mousemove 300 300 key alt+s");
            return zor_test::wait_until([&] { return zor_test::exists(saved); }, 5);
        },
        zor_test::kWaitSeconds, 0));
    zor_test::Picture pic;
    const std::string png = dir + "/window.png";
    const bool captured = x.capture(png, 0, 0, 1024, 768);
    x.run("xdotool mousemove 300 300 key Return");
    const int status = zor_test::finish_child(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the plot did not end on Return";
    ASSERT_TRUE(captured);
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + png + " ppm:-", &pic));
    EXPECT_NE(zor_test::slurp(out).find("plotted 21 x 11"), std::string::npos) << zor_test::slurp(out);

    Runs r = find_runs(pic);
    ASSERT_GT(r.plot_bottom - r.plot_top, 100);
    std::vector<std::pair<int, int>> e = extents(pic, clear_row(pic, r));
    const int width = e[3].second - e[0].first + 1;
    for (size_t k = 0; k < e.size(); k++) EXPECT_NEAR(e[k].second - e[k].first + 1, width / 4.0, width * 0.02) << k;
    EXPECT_GT(r.bar_top, r.plot_bottom) << "no colour bar below the plot";

    // The saved grid: the ramp on its own domain and date.
    int type = 0;
    int fd = GRD_open(saved.c_str(), 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(type, 2);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    EXPECT_STREQ(info.datim, "12Z 15 JAN 24");
    GRD_report g{};
    GRD_init(&g);
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    GRD_close(fd);
    EXPECT_EQ(g.domain.nx, 21);
    EXPECT_EQ(g.domain.ny, 11);
    EXPECT_FLOAT_EQ(g.domain.clat, 40);
    EXPECT_FLOAT_EQ(g.domain.clon, -100);
    EXPECT_STREQ(g.datim, "12Z 15 JAN 24");
    ASSERT_NE(g.grid, nullptr);
    for (int k = 0; k < 21 * 11; k++) ASSERT_FLOAT_EQ(g.grid[k], 2.0f * (k % 21)) << k;
    GRD_free(&g);
}

// A zoom (Shift and a drag of button 1) replots through the driver again:
// the set-up of the first plot stands, so the interval asked once on
// standard input is not asked a second time.
TEST_F(ContPlot, ZoomReplotKeepsTheFirstSetUp) {
    zor_test::Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string out = dir + "/tool.out", in = dir + "/answers";
    std::ofstream(in) << "5\n";
    const std::string display = x.name();
    const std::string cmd = "cd " + dir + " && " + tool() + " -file_path " ZOR_SOURCE_DIR
                            "/etc -device d -plot_type ln " + grid_file + " <" + in + " >" + out + " 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Drags count only once the plot waits for them: drag until it zooms.
    EXPECT_TRUE(zor_test::wait_until(
        [&] {
            x.run("xdotool mousemove 300 300 keydown shift mousedown 1 mousemove 320 320 mousemove 450 420 "
                  "mouseup 1 keyup shift");
            return zor_test::slurp(out).find("New domain") != std::string::npos;
        },
        zor_test::kWaitSeconds, 100));
    // The replot may still be drawing when the first Return arrives, and a
    // key pressed before it waits again is lost: press it every second
    // until the plot ends.
    int status = -1;
    const bool ended = zor_test::wait_until(
        [&] {
            x.run("xdotool mousemove 300 300 key Return");
            return zor_test::wait_child(pid, &status, 1);
        },
        zor_test::kWaitSeconds, 0);
    if (!ended) {
        zor_test::end_child(pid);
        ADD_FAILURE() << "the plot did not end on Return";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = zor_test::slurp(out);
    EXPECT_NE(text.find("New domain"), std::string::npos) << text;
    size_t asked = 0;
    for (size_t at = text.find("Enter the contour interval: "); at != std::string::npos;
         at = text.find("Enter the contour interval: ", at + 1))
        asked++;
    EXPECT_EQ(asked, 1u) << text;
    EXPECT_NE(text.find("plotted 21 x 11"), std::string::npos) << text;
}

// ------------------------------------------------------ degenerate grids

TEST_F(Cont, DegenerateGridsDrawSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Constant: no line, one band fills every cell.
    TestGrid flat(3, 3, std::vector<float>(9, 4));
    trace(flat, 16, 0, M);
    EXPECT_EQ(count_type(12), 0);
    ASSERT_EQ(count_type(15), 1);
    EXPECT_NEAR(poly_area(drawn[0].pts), 4, 1e-6);
    // All missing: a warning and -1.
    TestGrid none(3, 3, std::vector<float>(9, M));
    drawn.clear();
    CONT_init();
    CONT_set_type(12);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CONT_draw(&none.g), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CONT_draw"), std::string::npos);
    EXPECT_EQ(drawn.size(), 0u);
    // NaN and infinity are missing everywhere.
    TestGrid odd(3, 3, {0, 1, 2, 3, nan, 5, 6, inf, -inf});
    drawn.clear();
    CONT_init();
    CONT_set_type(16);
    CONT_set_intrvl(1);
    EXPECT_EQ(CONT_draw(&odd.g), 0);
    EXPECT_EQ(drawn.size(), 0u);  // every cell touches a bad value
    EXPECT_FLOAT_EQ(cont_state().grid_max, 6);
    // One row, one column, no points, no values.
    TestGrid row(5, 1, {1, 2, 3, 4, 5}), col(1, 5, {1, 2, 3, 4, 5}), empty(0, 0, {});
    for (TestGrid* g : {&row, &col, &empty}) {
        drawn.clear();
        CONT_init();
        CONT_set_type(15);
        CONT_set_intrvl(1);
        CONT_draw(&g->g);
        CONT_draw_maxmin(&g->g);
        EXPECT_EQ(count_type(15), 0);
    }
    EXPECT_EQ(CONT_draw(nullptr), -1);
}

}  // namespace

// Fields whose values reach the largest float: a ramp from -3e38 to 3e38
// and a checkerboard of the two, with the interval from the data and set:
// every band is filled in a colour of its own, side by side across the
// ramp, and no point of a band is no number.
TEST_F(ContPlot, ValuesNearTheFloatLimitFillEveryBand) {
    const struct {
        const char* name;
        bool checker;
        const char* interval;
        int bands;  // across the ramp
    } cases[] = {
        {"ramp", false, "0", 3},       {"ramp", false, "1e38", 6},   {"ramp", false, "2e38", 3},
        {"checker", true, "0", 0}, {"checker", true, "5e37", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by " + c.interval);
        const std::string file = dir + "/" + c.name + ".zor", ps = dir + "/far.ps";
        {
            std::ofstream f(file);
            f << "ZORGRID\n12Z 15 JAN 24\n2-Ramp (m)\n1 2 7 2 100 500 0 7:m\n"
                 "LL 40.000000 -100.000000 1.000000 1.000000 21 11\n";
            for (int j = 0; j < 11; j++)
                for (int i = 0; i < 21; i++) f << (c.checker ? ((i + j) % 2 ? 3e38 : -3e38) : (i - 10) * 3e37) << "\n";
        }
        std::string out;
        ASSERT_EQ(zor_test::run_command("cd " + dir + " && export zorps_param=color,land; " + tool() +
                                            " -file_path " ZOR_SOURCE_DIR "/etc -device p," + ps +
                                            " -plot_type cf -con_interval " + c.interval +
                                            " -color_fill red,green,blue,yellow,cyan,magenta " + file + " </dev/null 2>&1",
                                        &out),
                  0);
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        EXPECT_EQ(out.find("invalid"), std::string::npos) << out;
        EXPECT_EQ(out.find("too small"), std::string::npos) << out;
        zor_test::Picture pic;
        ASSERT_TRUE(zor_test::read_ppm("/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r50 -sOutputFile=- " +
                                           ps + " | /usr/bin/convert ppm:- -rotate 90 ppm:-",
                                       &pic));
        // A fill's pixel: neither the white page nor a black line or text.
        auto fill = [&](int x, int y) {
            const unsigned char* p = pic.at(x, y);
            const int sum = p[0] + p[1] + p[2];
            return sum != 3 * 255 && sum != 0;
        };
        // The row most covered by fills.
        int best = -1, most = -1;
        for (int y = 0; y < pic.h; y++) {
            int n = 0;
            for (int x = 0; x < pic.w; x++) n += fill(x, y);
            if (n > most) most = n, best = y;
        }
        ASSERT_GT(most, pic.w / 3);
        // Along it: no white between the first fill and the last, and
        // across the ramp one run of each band's colour.
        int first = -1, last = -1, white = 0;
        std::vector<std::array<int, 3>> runs;
        std::array<int, 3> prev = {-1, -1, -1};
        int run = 0;
        for (int x = 0; x < pic.w; x++) {
            const unsigned char* p = pic.at(x, best);
            if (!fill(x, best)) {
                if (first >= 0 && p[0] == 255 && p[1] == 255 && p[2] == 255) white = x;
                run = 0;
                continue;
            }
            if (first < 0) first = x;
            last = x;
            const std::array<int, 3> rgb = {p[0], p[1], p[2]};
            run = run > 0 && rgb == prev ? run + 1 : 1;
            prev = rgb;
            if (run == 4 && (runs.empty() || runs.back() != rgb)) runs.push_back(rgb);
        }
        EXPECT_FALSE(white > first && white < last) << "white at " << white << " between " << first << " and " << last;
        if (c.checker) continue;
        EXPECT_EQ((int)runs.size(), c.bands);
        for (size_t k = 0; k < runs.size(); k++)
            for (size_t m = 0; m < k; m++) EXPECT_NE(runs[k], runs[m]) << "bands " << m << " and " << k << " alike";
    }
}
