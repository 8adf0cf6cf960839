// Far-off, huge and non-finite coordinates and sizes drawn through the
// kernel on every device kind: each is drawn (clipped where it lies
// outside) or refused with a message, never undefined behaviour or a
// crash, and the file a device writes stays readable by its own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/picture.h"
#include "../common/test_util.h"
#include "../common/x_fixture.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using zor_test::run_command;
using zor_test::slurp;

namespace {

const char* const dev_env[] = {"zorps_print", "PSPRINT", "zorps_param", "zorps_geometry", "PSGEOMETRY", "PSCOLOR",
                               "zorprint", "zormeta_out", "zorhp_param", "zorhp_geometry", "zorinverse",
                               "zorwindow", "WINDOW"};

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    for (const char* v : dev_env) unsetenv(v);
}

// Values a caller or a data file may hand over as a coordinate or a size.
const float kFar[] = {1e6f, -1e9f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, NAN, INFINITY, -INFINITY};

void line(float x0, float y0, float x1, float y1) {
    Gpt p[2] = {{x0, y0}, {x1, y1}};
    gpolyline(2, p);
}

void fill(float x0, float y0, float x1, float y1) {
    Gpt p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    gfill_area(4, p);
}

void text(float x, float y, const char* s) {
    Gpt p = {x, y};
    gtext(&p, s);
}

void marker(float x, float y) {
    Gpt p = {x, y};
    gpolymarker(1, &p);
}

// Transformation 1: window 0..100 by 0..80 on the NDC rectangle of the
// device's shape.
void unit_tran(Gws_type type) {
    Glim ws = {0, 1, 0, 1};
    ginq_maxview(type, &ws.x_max, &ws.y_max);
    gset_ws_win(1, &ws);
    gset_vp(1, &ws);
    Glim win = {0, 100, 0, 80};
    gset_win(1, &win);
    gsel_norm_tran(1);
}

// Everything the kernel draws, with the value `v` in every place a
// coordinate or a size goes, and an ordinary picture between them.
void draw_with(Gws_type type, float v) {
    // Coordinates: one end, both ends, every corner.
    line(50, 40, v, 40);
    line(50, 40, 50, v);
    line(50, 40, v, v);
    line(v, -v, -v, v);
    Gpt poly[5] = {{10, 10}, {v, 10}, {v, v}, {10, v}, {-v, -v}};
    gpolyline(5, poly);
    fill(20, 20, v, 30);
    fill(-v, -v, v, v);
    gfill_area(5, poly);
    text(v, 40, "AB");
    text(50, v, "AB");
    marker(v, 40);
    marker(v, v);
    for (int type = 1; type <= 5; type++) {
        gset_marker_type(type);
        Gpt row[3] = {{30, 30}, {v, 30}, {30, v}};
        gpolymarker(3, row);
    }
    // Sizes and factors, each followed by something drawn in it.
    gset_linewidth(v);
    line(10, 10, 90, 70);
    gset_linewidth(1);
    gset_marker_size(v);
    marker(50, 40);
    gset_marker_size(1);
    gset_marker_width(v);
    marker(50, 40);
    gset_marker_width(1);
    gset_char_ht(v);
    text(50, 40, "AB");
    gset_char_ht(2);
    gset_expan(v);
    text(50, 40, "AB");
    gset_expan(1);
    gset_text_width(v);
    text(50, 40, "AB");
    gset_text_width(1);
    gset_space(v);
    gset_char_space(v);
    text(50, 40, "AB");
    gset_space(0);
    gset_char_space(0);
    Gpt up = {v, 1};
    gset_char_up_vec(&up);
    text(50, 40, "AB");
    up = {0, 1};
    gset_char_up_vec(&up);
    // A text height set in one window and drawn in a far smaller one.
    gset_char_ht(2);
    Glim tiny = {0, 100 / (std::isfinite(v) && v != 0 ? std::fabs(v) : 1e30f), 0, 1e-30f};
    gset_win(1, &tiny);
    text(0, 0, "AB");
    marker(0, 0);
    line(0, 0, tiny.x_max, tiny.y_max);
    // Windows and viewports of the value.
    Glim win = {0, v, 0, v};
    gset_win(1, &win);
    line(0, 0, 1, 1);
    text(1, 1, "AB");
    fill(0, 0, 1, 1);
    Glim wide = {-v, v, -v, v};
    gset_win(1, &wide);
    line(0, 0, 1, 1);
    Glim vp = {0, v, 0, v};
    gset_vp(1, &vp);
    line(0, 0, 1, 1);
    fill(0, 0, 1, 1);
    gset_ws_win(1, &vp);
    gset_ws_vp(1, &vp);
    line(0, 0, 1, 1);
    unit_tran(type);
    Glim clear = {v, 100, 0, v};
    gclear_region(&clear);
    // Something ordinary after all of it still draws.
    line(10, 10, 90, 70);
}

struct Device {
    const char* name;
    Gws_type type;
    const char* file;     // the file written, "" for the window
    const char* options;  // after the file name
};

const Device kDevices[] = {
    {"own window", DEV_DISPLAY, "", ""},
    {"PostScript", DEV_POSTSCRIPT, "far.ps", ",color"},
    {"EPS", DEV_POSTSCRIPT, "far.eps", ",eps"},
    {"HPGL", DEV_HPGL, "far.hpgl", ",nopcl"},
    {"PCL", DEV_HPGL, "far.pcl", ""},
    {"metafile", DEV_METAFILE, "far.meta", ""},
    {"CGM", DEV_METAFILE, "far.cgm", ",cgm"},
};

class GksFar : public ::testing::Test {
protected:
    std::string dir;
    zor_test::Xvfb x;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_far");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(x.start()) << "Xvfb did not start";
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    }
    void TearDown() override {
        reset_all();
        x.stop();
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Opens the device, runs `draw` and closes; the messages printed.
    std::string on(const Device& d, const std::function<void()>& draw) {
        const std::string conn = d.file[0] ? path(d.file) + d.options : x.name();
        CaptureStderr();
        CaptureStdout();
        EXPECT_EQ(gopen_ws(1, conn.c_str(), d.type), 0) << conn;
        define(1, 0, 0, 0);
        unit_tran(d.type);
        draw();
        EXPECT_EQ(gclose_ws(1), 0) << d.name;
        GetCapturedStdout();
        return GetCapturedStderr();
    }
    static void define(int ind, float r, float g, float b) {
        Gcolr_rep rep = {r, g, b};
        gset_colr_rep(1, ind, &rep);
    }
    // What the file's own reader says of it: "" when it reads it whole.
    std::string read_back(const Device& d) {
        const std::string file = path(d.file);
        std::string out;
        switch (d.type) {
            case DEV_POSTSCRIPT:
                if (run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file + " 2>&1", &out) != 0)
                    return "gs: " + out.substr(0, out.find('\n'));
                return out;
            case DEV_HPGL:
                if (std::string(d.options) != ",nopcl") return "";
                if (access("/usr/bin/hp2xx", X_OK) != 0) return "";
                if (run_command("/usr/bin/hp2xx -q -m png -f " + path("far.png") + " " + file + " 2>&1", &out) != 0)
                    return "hp2xx: " + out.substr(0, out.find('\n'));
                return "";
            case DEV_METAFILE:
                if (std::string(d.options) == ",cgm") {
                    run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/graphics/cgm_check.py " + file, &out);
                    return out.rfind("valid:", 0) == 0 ? "" : out;
                }
                return zor_test::read_meta(slurp(file)).error;
            default:
                return "";
        }
    }
};

}  // namespace

TEST_F(GksFar, EveryDeviceTakesFarHugeAndNonFiniteValues) {
    for (const Device& d : kDevices) {
        for (float v : kFar) {
            SCOPED_TRACE(std::string(d.name) + " with " + std::to_string(v));
            on(d, [&] { draw_with(d.type, v); });
            if (d.file[0]) {
                EXPECT_EQ(read_back(d), "");
            }
        }
    }
}

// The ink's bounding box of a picture: x0, y0, x1, y1 (x1 < 0: no ink).
std::array<int, 4> ink_box(const zor_test::Picture& pic) {
    std::array<int, 4> b = {pic.w, pic.h, -1, -1};
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            if (pic.at(x, y)[0] < 128) {
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
    return b;
}

// A line from inside the picture to a point far off is drawn as the line
// to the point where it leaves the window: it leaves the picture the way
// the point lies.
TEST_F(GksFar, LinesToFarPointsLeaveTheWayThePointLies) {
    const Device ps = {"PostScript", DEV_POSTSCRIPT, "way.ps", ",color"};
    const std::pair<double, double> far[] = {{1e30, 40},    {-1e9, 40},      {50, FLT_MAX},  {50, -1e6},
                                             {1e30, 1e29}, {-1e30, 3e29}, {1e6, -2e5}, {-FLT_MAX, -FLT_MAX}};
    auto picture = [&](float x, float y) {
        on(ps, [&] { line(50, 40, x, y); });
        zor_test::Picture pic;
        EXPECT_TRUE(zor_test::read_ppm(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r36 -sDEVICE=ppmraw -sOutputFile=- " + path(ps.file),
            &pic));
        return ink_box(pic);
    };
    for (const auto& [fx, fy] : far) {
        SCOPED_TRACE(std::to_string(fx) + "," + std::to_string(fy));
        // Where the ray from (50, 40) to the point leaves the window
        // 0..100 by 0..80.
        const double dx = fx - 50, dy = fy - 40;
        double t = 1e300;
        if (dx > 0) t = std::min(t, 50 / dx);
        if (dx < 0) t = std::min(t, -50 / dx);
        if (dy > 0) t = std::min(t, 40 / dy);
        if (dy < 0) t = std::min(t, -40 / dy);
        const auto want = picture((float)(50 + t * dx), (float)(40 + t * dy));
        const auto got = picture((float)fx, (float)fy);
        ASSERT_GE(want[2], 0);
        for (int k = 0; k < 4; k++) EXPECT_NEAR(got[k], want[k], 1) << k;
    }
}

namespace {

// The part inside `f` of the line through p with direction u, for the line
// parameters s (p + s*u) from s0 to s1: false when none is. All in small
// numbers, so that double is exact enough.
bool chord(const Glim& f, double px, double py, double ux, double uy, double s0, double s1, double* x0, double* y0,
           double* x1, double* y1) {
    double lo = std::min(s0, s1), hi = std::max(s0, s1);
    const double p[4] = {-ux, ux, -uy, uy};
    const double q[4] = {px - f.x_min, f.x_max - px, py - f.y_min, f.y_max - py};
    for (int k = 0; k < 4; k++) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0) lo = std::max(lo, r);
        else hi = std::min(hi, r);
    }
    if (lo > hi) return false;
    *x0 = px + lo * ux, *y0 = py + lo * uy, *x1 = px + hi * ux, *y1 = py + hi * uy;
    return true;
}

// What part of the far rectangle a fill covers.
enum class Part { kAll, kBand, kBelowDiagonal };

double area(const std::vector<std::pair<double, double>>& pts) {
    double a = 0;
    for (size_t i = 0; i < pts.size(); i++) {
        const auto& [x0, y0] = pts[i];
        const auto& [x1, y1] = pts[(i + 1) % pts.size()];
        a += x0 * y1 - x1 * y0;
    }
    return std::fabs(a) / 2;
}

}  // namespace

// Lines and fills whose ends lie anywhere up to the largest float are cut
// where their lines cross the far rectangle, to within a small part of the
// picture: a line reaching from one far side to the other keeps its place
// and slope, and a fill that covers the picture covers the rectangle.
TEST_F(GksFar, FarEndsAreCutWhereTheirLinesLie) {
    const float M = FLT_MAX;
    // Ends a and b, and the line through them: a point p and direction u
    // in small numbers (the ends lie on it exactly).
    const struct {
        Gpt a, b;
        double px, py, ux, uy;
    } lines[] = {
        {{-1e20f, 0.1f}, {1e20f, 0.1f}, 0, 0.1f, 1, 0},
        {{1e30f, 40}, {-1e30f, 40}, 0, 40, -1, 0},
        {{40, -M}, {40, M}, 40, 0, 0, 1},
        {{-M, -M}, {M, M}, 0, 0, 1, 1},
        {{M, M / 2}, {-M, -M / 2}, 0, 0, -2, -1},
        {{-1e38f, -2e38f}, {1e38f, 2e38f}, 0, 0, 1, 2},
        {{-1e20f, 1e20f}, {1e20f, -1e20f}, 0, 0, 1, -1},
        {{50, 40}, {-1e20f, 40}, 50, 40, -1, 0},
        {{-M, 70}, {M, 70}, 0, 70, 1, 0},
        {{-1e12f, 10}, {1e25f, 10}, 0, 10, 1, 0},
    };
    const float m = FLT_MAX;
    const struct {
        std::vector<Gpt> pts;
        // The fill's part of the rectangle: all of it, a band of the given
        // height, or the part below y = x.
        Part part;
        double band;
    } fills[] = {
        {{{-m, -m}, {m, -m}, {0.5f, m}}, Part::kAll, 0},
        {{{-m, -m}, {m, -m}, {m, m}, {-m, m}}, Part::kAll, 0},
        {{{-1e20f, 10}, {1e20f, 10}, {1e20f, 20}, {-1e20f, 20}}, Part::kBand, 10},
        {{{-m, 30}, {m, 30}, {m, 30.5f}, {-m, 30.5f}}, Part::kBand, 0.5},
        {{{-m, -m}, {m, m}, {m, -m}}, Part::kBelowDiagonal, 0},
    };
    const Device meta = {"metafile", DEV_METAFILE, "cut.meta", ""};
    Glim f{};
    on(meta, [&] {
        f = gfar_win();
        for (const auto& l : lines) {
            Gpt p[2] = {l.a, l.b};
            EXPECT_EQ(gpolyline(2, p), 0);
        }
        for (const auto& fl : fills) {
            std::vector<Gpt> p = fl.pts;
            EXPECT_EQ(gfill_area((Gint)p.size(), p.data()), 0);
        }
    });
    const zor_test::MetaFile file = zor_test::read_meta(slurp(path(meta.file)));
    ASSERT_EQ(file.error, "");
    const auto pl = file.all("PL"), fa = file.all("FA");
    ASSERT_EQ(pl.size(), std::size(lines));
    ASSERT_EQ(fa.size(), std::size(fills));
    // A small part of the picture: the metafile writes some digits only.
    const double tol = 1e-3 * (f.x_max - f.x_min);
    for (size_t i = 0; i < std::size(lines); i++) {
        const auto& l = lines[i];
        SCOPED_TRACE("line " + std::to_string(i));
        const double uu = l.ux * l.ux + l.uy * l.uy;
        const double sa = ((l.a.x - l.px) * l.ux + (l.a.y - l.py) * l.uy) / uu;
        const double sb = ((l.b.x - l.px) * l.ux + (l.b.y - l.py) * l.uy) / uu;
        double x0, y0, x1, y1;
        ASSERT_TRUE(chord(f, l.px, l.py, l.ux, l.uy, sa, sb, &x0, &y0, &x1, &y1));
        if (sa > sb) std::swap(x0, x1), std::swap(y0, y1);
        ASSERT_EQ(pl[i].points.size(), 2u);
        EXPECT_NEAR(pl[i].points[0].first, x0, tol);
        EXPECT_NEAR(pl[i].points[0].second, y0, tol);
        EXPECT_NEAR(pl[i].points[1].first, x1, tol);
        EXPECT_NEAR(pl[i].points[1].second, y1, tol);
    }
    const double w = f.x_max - f.x_min, h = f.y_max - f.y_min;
    for (size_t i = 0; i < std::size(fills); i++) {
        SCOPED_TRACE("fill " + std::to_string(i));
        for (const auto& [x, y] : fa[i].points) {
            EXPECT_TRUE(x >= f.x_min - tol && x <= f.x_max + tol && y >= f.y_min - tol && y <= f.y_max + tol)
                << x << "," << y;
        }
        double want = w * h;
        if (fills[i].part == Part::kBand) want = w * fills[i].band;
        if (fills[i].part == Part::kBelowDiagonal) {
            // The rectangle's part with y <= x, summed over thin columns.
            want = 0;
            const int n = 100000;
            for (int k = 0; k < n; k++) {
                const double x = f.x_min + (k + 0.5) * w / n;
                want += std::clamp(x - f.y_min, 0.0, h) * w / n;
            }
        }
        EXPECT_NEAR(area(fa[i].points), want, 1e-3 * w * h);
    }
}

// On the paper devices the line from far left to far right at 0.1 crosses
// the whole picture along its foot, and the triangle that covers the page
// fills it.
TEST_F(GksFar, FarLinesAndFillsOnPaper) {
    const Device devices[] = {{"PostScript", DEV_POSTSCRIPT, "cross.ps", ",color"},
                              {"HPGL", DEV_HPGL, "cross.hpgl", ",nopcl"}};
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        if (d.type == DEV_HPGL && access("/usr/bin/hp2xx", X_OK) != 0) continue;
        const std::string render =
            d.type == DEV_POSTSCRIPT
                ? "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -r36 -sDEVICE=ppmraw -sOutputFile=- " +
                      path(d.file)
                : "/usr/bin/hp2xx -q -m png -f " + path("cross.png") + " " + path(d.file) +
                      " >/dev/null 2>&1 && /usr/bin/convert " + path("cross.png") + " -flatten ppm:-";
        auto ink = [&](const std::function<void()>& draw) {
            on(d, draw);
            zor_test::Picture pic;
            EXPECT_TRUE(zor_test::read_ppm(render, &pic));
            return ink_box(pic);
        };
        // The same line and the same fill drawn with their ends on the window.
        const auto want_line = ink([] { line(0, 40, 100, 40); });
        const auto got_line = ink([] { line(-1e20f, 40, 1e20f, 40); });
        const auto want_diag = ink([] { line(0, 0, 80, 80); });
        const auto got_diag = ink([] { line(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX); });
        const auto want_fill = ink([] { fill(0, 0, 100, 80); });
        const auto got_fill = ink([] {
            Gpt t[3] = {{-FLT_MAX, -FLT_MAX}, {FLT_MAX, -FLT_MAX}, {0.5f, FLT_MAX}};
            gfill_area(3, t);
        });
        ASSERT_GE(want_line[2], 0);
        ASSERT_GE(want_fill[2], 0);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(got_line[k], want_line[k], 1) << k;
            EXPECT_NEAR(got_diag[k], want_diag[k], 1) << k;
            EXPECT_NEAR(got_fill[k], want_fill[k], 1) << k;
        }
    }
}
