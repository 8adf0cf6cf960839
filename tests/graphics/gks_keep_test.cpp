// Boxes that lines keep out of, read back from the records of a text
// metafile: the parts of polylines and fill areas outside the boxes are
// drawn, the parts inside are not, and nothing else changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/test_util.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_keep.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using Pts = std::vector<std::pair<double, double>>;

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    unsetenv("zormeta_out");
}

class GksKeep : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("gks_keep");
        ASSERT_FALSE(dir.empty());
        RES_put("file_path", dir.c_str());
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // Draws into a metafile whose world is 0..100 by 0..80 on the NDC
    // rectangle 0..1 by 0..0.8 (so NDC is world / 100), and gives its
    // polyline and fill records.
    zor_test::MetaFile draw(void (*what)()) {
        const std::string file = dir + "/k.meta";
        CaptureStdout();
        EXPECT_EQ(gopen_ws(1, file.c_str(), DEV_METAFILE), 0);
        Glim ws = {0, 1, 0, 0.8f};
        gset_ws_win(1, &ws);
        Glim win = {0, 100, 0, 80};
        gset_win(1, &win);
        gset_vp(1, &ws);
        gsel_norm_tran(1);
        what();
        gset_keep_out(0, nullptr, 0);
        EXPECT_EQ(gclose_ws(1), 0);
        GetCapturedStdout();
        return zor_test::read_meta(zor_test::slurp(file));
    }
};

void line(Pts pts) {
    std::vector<Gpt> p;
    for (auto [x, y] : pts) p.push_back({static_cast<float>(x), static_cast<float>(y)});
    gpolyline(static_cast<Gint>(p.size()), p.data());
}

void area(Pts pts) {
    std::vector<Gpt> p;
    for (auto [x, y] : pts) p.push_back({static_cast<float>(x), static_cast<float>(y)});
    gfill_area(static_cast<Gint>(p.size()), p.data());
}

// A box of world units (NDC times 100).
Glim box(double x0, double x1, double y0, double y1) {
    return Glim{static_cast<float>(x0 / 100), static_cast<float>(x1 / 100), static_cast<float>(y0 / 100),
                static_cast<float>(y1 / 100)};
}

bool strictly_inside(std::pair<double, double> p, double x0, double x1, double y0, double y1) {
    return p.first > x0 + 1e-3 && p.first < x1 - 1e-3 && p.second > y0 + 1e-3 && p.second < y1 - 1e-3;
}

double polygon_area(const Pts& p) {
    double s = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) s += p[j].first * p[i].second - p[i].first * p[j].second;
    return std::fabs(s) / 2;
}

void expect_points(const Pts& got, const Pts& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-3) << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3) << i;
    }
}

// Polylines: cut at the sides of the boxes they cross, a vertex inside a
// box taken out with the parts around it, a polyline that meets no box
// drawn whole in one record; a line that only touches a box's corner is
// not cut.
TEST_F(GksKeep, PolylinesLeaveOutTheirPartsInsideTheBoxes) {
    const struct {
        const char* name;
        Pts line;
        std::vector<Pts> parts;
    } cases[] = {
        {"across", {{0, 35}, {100, 35}}, {{{0, 35}, {30, 35}}, {{50, 35}, {100, 35}}}},
        {"bend inside", {{10, 25}, {40, 35}, {70, 35}}, {{{10, 25}, {30, 31.6667}}, {{50, 35}, {70, 35}}}},
        {"beside", {{0, 10}, {50, 10}, {50, 20}}, {{{0, 10}, {50, 10}, {50, 20}}}},
        {"along the run", {{0, 35}, {20, 35}, {35, 35}, {45, 35}, {60, 35}}, {{{0, 35}, {20, 35}, {30, 35}}, {{50, 35}, {60, 35}}}},
        {"corner only", {{20, 30}, {40, 50}}, {{{20, 30}, {40, 50}}}},
        {"into the box and out the same side", {{20, 35}, {40, 35}, {20, 38}}, {{{20, 35}, {30, 35}}, {{30, 36.5}, {20, 38}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static Pts current;
        current = c.line;
        zor_test::MetaFile m = draw([] {
            // One box from 30 to 50 across and 30 to 40 up.
            Glim b = box(30, 50, 30, 40);
            ASSERT_EQ(gset_keep_out(1, &b, 0), 0);
            EXPECT_EQ(gget_keep_out(), 1);
            line(current);
        });
        ASSERT_EQ(m.error, "");
        const auto pl = m.all("PL");
        ASSERT_EQ(pl.size(), c.parts.size());
        for (size_t k = 0; k < pl.size(); k++) expect_points(pl[k].points, c.parts[k]);
    }
}

// Handing a part on may run an event callback that draws a polyline of
// its own before the first is done: each is cut whole and right.
TEST_F(GksKeep, APolylineDrawnWhileAnotherIsCut) {
    static std::vector<Pts> got;
    static int depth;
    got.clear();
    depth = 0;
    draw([] {
        Glim b = box(30, 50, 30, 40);
        ASSERT_EQ(gset_keep_out(1, &b, 0), 0);
        std::vector<Gpt> outer = {{0, 35}, {100, 35}};
        gks_keep_polyline(2, outer.data(), [](Gint n, Gpt* p) -> Gint {
            Pts part;
            for (int i = 0; i < n; i++) part.push_back({p[i].x, p[i].y});
            got.push_back(part);
            if (depth++ == 0) {
                std::vector<Gpt> inner = {{40, 0}, {40, 10}, {40, 20}, {40, 32}, {40, 38}, {40, 60}, {40, 80}};
                gks_keep_polyline(static_cast<int>(inner.size()), inner.data(), [](Gint m, Gpt* q) -> Gint {
                    Pts in;
                    for (int i = 0; i < m; i++) in.push_back({q[i].x, q[i].y});
                    got.push_back(in);
                    return 0;
                });
            }
            return 0;
        });
    });
    ASSERT_EQ(got.size(), 4u);
    expect_points(got[0], {{0, 35}, {30, 35}});
    expect_points(got[1], {{40, 0}, {40, 10}, {40, 20}, {40, 30}});
    expect_points(got[2], {{40, 40}, {40, 60}, {40, 80}});
    expect_points(got[3], {{50, 35}, {100, 35}});
}

// Many boxes along one line, past what a segment looks at without the
// buckets: a part between every two boxes, none inside one.
TEST_F(GksKeep, ALineAcrossARowOfBoxes) {
    zor_test::MetaFile m = draw([] {
        std::vector<Glim> boxes;
        for (int k = 0; k < 20; k++) boxes.push_back(box(2 + 5 * k, 4 + 5 * k, 20, 30));
        // Boxes without area or not finite are passed over.
        boxes.push_back(Glim{0.5f, 0.5f, 0.1f, 0.2f});
        boxes.push_back(Glim{NAN, 0.5f, 0.1f, 0.2f});
        ASSERT_EQ(gset_keep_out(static_cast<int>(boxes.size()), boxes.data(), 0), 0);
        EXPECT_EQ(gget_keep_out(), 20);
        line({{0, 25}, {100, 25}});
        line({{0, 75}, {100, 75}});
    });
    const auto pl = m.all("PL");
    ASSERT_EQ(pl.size(), 22u);
    for (size_t k = 0; k + 1 < pl.size(); k++) {
        ASSERT_EQ(pl[k].points.size(), 2u);
        EXPECT_NEAR(pl[k].points[0].first, k == 0 ? 0 : 5 * static_cast<double>(k) - 1, 1e-3);
        EXPECT_NEAR(pl[k].points[1].first, k == 20 ? 100 : 5 * static_cast<double>(k) + 2, 1e-3);
    }
    expect_points(pl.back().points, {{0, 75}, {100, 75}});
}

// Fill areas are cut only when asked: the parts left cover the area less
// the box, and no corner of a part lies inside it.
TEST_F(GksKeep, FillAreasAreCutWhenAsked) {
    for (int fills : {0, 1}) {
        SCOPED_TRACE(fills);
        static int asked;
        asked = fills;
        zor_test::MetaFile m = draw([] {
            Glim b = box(30, 50, 30, 40);
            ASSERT_EQ(gset_keep_out(1, &b, asked), 0);
            area({{20, 20}, {60, 20}, {60, 60}, {20, 60}});
            area({{70, 70}, {90, 70}, {80, 78}});
        });
        const auto fa = m.all("FA");
        if (fills == 0) {
            ASSERT_EQ(fa.size(), 2u);
            EXPECT_NEAR(polygon_area(fa[0].points), 1600, 1e-2);
            continue;
        }
        ASSERT_GE(fa.size(), 3u);
        double total = 0;
        for (size_t k = 0; k + 1 < fa.size(); k++) {
            total += polygon_area(fa[k].points);
            for (const auto& p : fa[k].points) EXPECT_FALSE(strictly_inside(p, 30, 50, 30, 40));
        }
        EXPECT_NEAR(total, 1600 - 200, 1e-2);
        // The triangle far from the box is drawn as it was.
        expect_points(fa.back().points, {{70, 70}, {90, 70}, {80, 78}});
    }
}

// A count of 0 ends it; a negative count or boxes missing are refused and
// leave what was set.
TEST_F(GksKeep, EndedAndRefused) {
    zor_test::MetaFile m = draw([] {
        Glim b = box(30, 50, 30, 40);
        ASSERT_EQ(gset_keep_out(1, &b, 1), 0);
        CaptureStderr();
        EXPECT_EQ(gset_keep_out(-1, &b, 0), -1);
        EXPECT_EQ(gset_keep_out(2, nullptr, 0), -1);
        EXPECT_NE(GetCapturedStderr().find("gset_keep_out: invalid number of boxes"), std::string::npos);
        EXPECT_EQ(gget_keep_out(), 1);
        ASSERT_EQ(gset_keep_out(0, nullptr, 0), 0);
        EXPECT_EQ(gget_keep_out(), 0);
        line({{0, 35}, {100, 35}});
    });
    const auto pl = m.all("PL");
    ASSERT_EQ(pl.size(), 1u);
    expect_points(pl[0].points, {{0, 35}, {100, 35}});
}

}  // namespace
