// Wind barbs, arrows and tracks: the shapes against their geometry, and the
// feathers counted on the records of a PostScript drawing.
#include "contour/windbarb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "contour/windbarb_internal.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_x11.h"
#include "map/maptran.h"

namespace {

constexpr float M = -9999.0f;
constexpr double kD2R = 3.14159265358979323846 / 180;

void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
}

struct Pt {
    double x, y;
};

// The point at fraction f along the staff of a barb at the origin, size 1,
// plus `across` times the clockwise normal.
Pt staff_point(double dir, double f, double across) {
    double s = std::sin(dir * kD2R), c = std::cos(dir * kD2R);
    return {f * s + across * c, f * c - across * s};
}

void expect_shape(const WindShape& got, bool filled, const std::vector<Pt>& want, const std::string& what) {
    EXPECT_EQ(got.filled, filled) << what;
    ASSERT_EQ(got.pts.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(got.pts[i].x, want[i].x, 1e-5) << what << " point " << i;
        EXPECT_NEAR(got.pts[i].y, want[i].y, 1e-5) << what << " point " << i;
    }
}

TEST(WindBarb, FeathersStandWhereTheyBelong) {
    struct Feather {
        char kind;  // 'b' full barb, 'h' half barb, 'p' pennant
        double f;   // inner end along the staff
    };
    struct Case {
        float spd;
        std::vector<Feather> feathers;
    };
    const Case cases[] = {
        {2, {}},
        {5, {{'h', 0.88}}},
        {10, {{'b', 1.0}}},
        {15, {{'b', 1.0}, {'h', 0.88}}},
        {50, {{'p', 1.0}}},
        {65, {{'p', 1.0}, {'b', 0.76}, {'h', 0.64}}},
    };
    for (double dir : {0.0, 30.0, 200.0}) {
        for (const Case& c : cases) {
            std::string what = "dir " + std::to_string(dir) + " speed " + std::to_string(c.spd);
            std::vector<WindShape> got = wind_barb_shapes(0, 0, static_cast<float>(dir), c.spd, 1, 0);
            ASSERT_EQ(got.size(), c.feathers.size() + 1) << what;
            expect_shape(got[0], false, {{0, 0}, staff_point(dir, 1, 0)}, what + " staff");
            for (size_t i = 0; i < c.feathers.size(); i++) {
                const Feather& f = c.feathers[i];
                std::vector<Pt> want;
                if (f.kind == 'p')
                    want = {staff_point(dir, f.f, 0), staff_point(dir, f.f, 0.5), staff_point(dir, f.f - 0.12, 0),
                            staff_point(dir, f.f, 0)};
                else if (f.kind == 'b')
                    want = {staff_point(dir, f.f, 0), staff_point(dir, f.f + 0.12, 0.5)};
                else
                    want = {staff_point(dir, f.f, 0), staff_point(dir, f.f + 0.06, 0.25)};
                expect_shape(got[i + 1], f.kind == 'p', want, what + " feather " + std::to_string(i));
            }
        }
    }
    // A north wind: staff along +y, feathers toward +x.
    std::vector<WindShape> north = wind_barb_shapes(0, 0, 0, 10, 1, 0);
    EXPECT_GT(north[0].pts[1].y, 0.99f);
    EXPECT_GT(north[1].pts[1].x, 0.49f);
    // The staff starts `offset` out from the point.
    std::vector<WindShape> off = wind_barb_shapes(1, 2, 90, 10, 3, 0.5f);
    expect_shape(off[0], false, {{1.5, 2}, {4, 2}}, "offset staff");
}

TEST(WindBarb, NothingForCalmMissingOrBadSpeeds) {
    struct Case {
        float dir, spd;
    };
    const float nan = std::nanf("");
    const Case cases[] = {{0, 0}, {M, 10}, {10, M}, {nan, 10}, {10, nan}, {10, INFINITY}, {10, -5}};
    for (const Case& c : cases) {
        EXPECT_TRUE(wind_barb_shapes(0, 0, c.dir, c.spd, 1, 0).empty()) << c.dir << " " << c.spd;
        EXPECT_EQ(WIND_barb(0, 0, c.dir, c.spd, 1, 0), -1) << c.dir << " " << c.spd;
        Gpt pts[8];
        EXPECT_EQ(WIND_barb_map_strokes(0, 0, c.dir, c.spd, 1, 0, pts, 8), 0) << c.dir << " " << c.spd;
    }
    for (const Case& c : {Case{0, 0}, Case{M, 1}, Case{1, M}, Case{nan, 1}}) {
        EXPECT_EQ(WIND_vect(0, 0, c.dir, c.spd, 1, 1), -1);
        EXPECT_EQ(WIND_track(0, 0, c.dir, c.spd, 1, 4, 0), -1);
    }
}

// The strokes of a barb are the pieces it draws, end to end in pairs (a
// pennant by its edges), as many as there is room for.
TEST(WindBarb, StrokesAreThePiecesDrawn) {
    reset_all();
    for (float spd : {3.0f, 15.0f, 65.0f, 300.0f}) {
        std::vector<Gpt> want;
        for (const WindShape& sh : wind_barb_shapes(0.5f, 0.5f, 120, spd, 0.1f, 0.01f))
            for (size_t k = 0; k + 1 < sh.pts.size(); k++) {
                want.push_back(sh.pts[k]);
                want.push_back(sh.pts[k + 1]);
            }
        Gpt pts[128];
        const int n = WIND_barb_map_strokes(0.5f, 0.5f, 120, spd, 0.1f, 0.01f, pts, 128);
        ASSERT_EQ(static_cast<size_t>(n), want.size()) << spd;
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(pts[k].x, want[k].x) << spd << " " << k;
            EXPECT_EQ(pts[k].y, want[k].y) << spd << " " << k;
        }
        EXPECT_EQ(WIND_barb_map_strokes(0.5f, 0.5f, 120, spd, 0.1f, 0.01f, pts, 3), 2) << spd;
    }
}

TEST(WindBarb, ArrowHeadsAndTrackTicks) {
    // An arrow from the west at speed 2, size 1.5: a shaft 3 long to the
    // east and head strokes back at 45 degrees, 0.2*sqrt(2)*arrow of the
    // shaft long.
    std::vector<WindShape> a = wind_vect_shapes(1, 1, 270, 2, 1.5f, 0.5f);
    ASSERT_EQ(a.size(), 3u);
    expect_shape(a[0], false, {{1, 1}, {4, 1}}, "shaft");
    const double g = 0.2 * 0.5 * 3;  // each head stroke reaches back and across by this
    expect_shape(a[1], false, {{4, 1}, {4 - g, 1 - g}}, "head right");
    expect_shape(a[2], false, {{4, 1}, {4 - g, 1 + g}}, "head left");
    EXPECT_EQ(wind_vect_shapes(0, 0, 270, 2, 1, 0).size(), 1u);  // no head
    EXPECT_EQ(WIND_vect(0, 0, 270, 2, 1, 0), 0);

    // A track of length 8 toward the south (wind from the north), four ticks
    // at 0, 2, 4 and 6, 0.4*arrow across, and a head.
    std::vector<WindShape> t = wind_track_shapes(0, 0, 0, 8, 1, 4);
    ASSERT_EQ(t.size(), 7u);
    expect_shape(t[0], false, {{0, 0}, {0, -8}}, "track");
    for (int i = 0; i < 4; i++)
        expect_shape(t[1 + i], false, {{0.2, -2.0 * i}, {-0.2, -2.0 * i}}, "tick " + std::to_string(i));
    expect_shape(t[5], false, {{0, -8}, {-0.2, -7.8}}, "head");
    expect_shape(t[6], false, {{0, -8}, {0.2, -7.8}}, "head");
    EXPECT_EQ(wind_track_shapes(0, 0, 0, 8, 0, 0).size(), 1u);  // no ticks, no head
}

// ---------------------------------------------------------- drawn records

class WindBarbDrawn : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_all();
        dir = zor_test::make_temp_dir("windbarb");
        ASSERT_FALSE(dir.empty());
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(gopen_ws(1, (dir + "/w.ps").c_str(), DEV_POSTSCRIPT), 0);
    }
    void TearDown() override {
        reset_all();
        std::string out;
        zor_test::run_command("rm -rf " + dir, &out);
    }
    // Closes the file and splits its records at each message: per message,
    // the number of polylines and fill areas after it.
    struct Counts {
        std::string label;
        int pl = 0, fa = 0;
        std::vector<std::string> lines;
    };
    std::vector<Counts> close_and_count() {
        EXPECT_EQ(gclose_ws(1), 0);
        std::istringstream in(zor_test::slurp(dir + "/w.ps"));
        std::vector<Counts> out;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("%%Message: ", 0) == 0) out.push_back(Counts{line.substr(11), 0, 0, {}});
            if (out.empty()) continue;
            if (line.rfind("%%PL:", 0) == 0) out.back().pl++;
            if (line.rfind("%%FA:", 0) == 0) out.back().fa++;
            out.back().lines.push_back(line);
        }
        return out;
    }
};

// Every speed from 0.5 to 300 by quarters, against a count of its own: the
// speed plus 2.01 in fives gives pennants, full barbs and a half barb.
TEST_F(WindBarbDrawn, FeatherCountsOfEverySpeed) {
    std::vector<float> speeds;
    for (int q = 2; q <= 1200; q++) {
        double s = q * 0.25;
        double r = std::fmod(s - 2.99, 5.0);
        if (std::fabs(r) < 1e-3 || std::fabs(r - 5) < 1e-3) continue;  // at a rounding edge
        speeds.push_back(static_cast<float>(s));
    }
    speeds.push_back(400);  // drawn as 300
    for (float s : speeds) {
        gmessage(1, std::to_string(s).c_str());
        EXPECT_EQ(WIND_barb(0.5f, 0.5f, 45, s, 0.1f, 0), 0) << s;
    }
    std::vector<Counts> counts = close_and_count();
    ASSERT_EQ(counts.size(), speeds.size());
    for (size_t i = 0; i < speeds.size(); i++) {
        double s = std::min(speeds[i], 300.0f);
        int n5 = static_cast<int>(std::floor((s + 2.01) / 5));
        int pennants = n5 / 10, barbs = (n5 % 10) / 2, half = n5 % 2;
        // A pennant is filled and outlined; the staff and every barb are
        // polylines.
        EXPECT_EQ(counts[i].fa, pennants) << speeds[i];
        EXPECT_EQ(counts[i].pl, 1 + pennants + barbs + half) << speeds[i];
    }
    EXPECT_EQ(counts.back().fa, 6);
}

TEST_F(WindBarbDrawn, MapVariantsTurnOnlyByTheProjection) {
    // Without a projection directions stay as they are.
    gmessage(1, "plain");
    WIND_barb(0.5f, 0.5f, 120, 65, 0.1f, 0.01f);
    WIND_vect(0.3f, 0.3f, 120, 2, 0.1f, 1);
    gmessage(1, "map");
    WIND_barb_map(0.5f, 0.5f, 120, 65, 0.1f, 0.01f);
    WIND_vect_map(0.3f, 0.3f, 120, 2, 0.1f, 1);
    gmessage(1, "zero");
    EXPECT_EQ(WIND_barb_map(0.5f, 0.5f, 120, 0, 0.1f, 0), -1);
    EXPECT_EQ(WIND_track(0.2f, 0.2f, 270, 0.5f, 0.1f, 3, 1), 0);
    std::vector<Counts> c = close_and_count();
    ASSERT_EQ(c.size(), 3u);
    c[0].lines.erase(c[0].lines.begin());
    c[1].lines.erase(c[1].lines.begin());
    EXPECT_EQ(c[0].lines, c[1].lines);
    EXPECT_EQ(c[2].pl, 1 + 3 + 2);  // the track alone: line, ticks, head
}

}  // namespace
