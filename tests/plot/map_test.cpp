// Map line files: the converter that makes them and their drawing.
#include "plot/map.h"
#include "plot/map_internal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_tool.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "plot/plt_tool_internal.h"
#include "map/region.h"
#include "../common/realdata.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct LL {
    float lat, lon;
};
using Seg = std::vector<LL>;

std::vector<std::vector<Gpt>> drawn;
std::vector<bool> filled;

int record(int n, Gpt* pts, bool fill) {
    drawn.emplace_back(pts, pts + n);
    filled.push_back(fill);
    return 0;
}

class Map : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MESS_set(0, M_WARN);
        MAP_set_line_sink(record);
        drawn.clear();
        filled.clear();
        char tmpl[] = "/tmp/zor_map_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    std::string path(const char* name) const { return dir + "/" + name; }

    // A domain made current: code proj centred at (clat, clon) with plon,
    // 101 by 101 points of spacing d.
    static void domain(int proj, float clat, float clon, float d, float plat = -9999, float plon = -9999) {
        Domain dom;
        DOM_init(&dom);
        dom.proj = proj;
        dom.clat = clat;
        dom.clon = clon;
        dom.plat = plat;
        dom.plon = plon;
        dom.dx = dom.dy = d;
        dom.nx = dom.ny = 101;
        MAP_domain(&dom);
    }

    std::string dir;
};

uint32_t be(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

void put_u32(std::string& out, uint32_t v) {
    v = be(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void put_f(std::string& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put_u32(out, u);
}

// A binary map line file of the segments, with a zero-count segment at the
// end when terminate is set.
std::string binary(const std::vector<Seg>& segs, bool terminate) {
    std::string out;
    for (const Seg& s : segs) {
        out += (char)(s.size() >> 8);
        out += (char)(s.size() & 0xff);
        for (int i = 0; i < 4; i++) put_f(out, 0);
        put_u32(out, 0);
        for (const LL& p : s) {
            put_f(out, p.lat);
            put_f(out, p.lon);
        }
    }
    if (terminate) out.append(22, '\0');
    return out;
}

void write(const std::string& file, const std::string& bytes) {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Draws a file with MAP_map; its result.
int draw_file(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return -99;
    int r = MAP_map(f);
    std::fclose(f);
    return r;
}

// Reads a binary map line file independently of the module: the segments,
// checking each header's box and offset; *terminated tells whether a
// zero-count segment ended it.
std::vector<Seg> read_binary(const std::string& file, bool* terminated) {
    std::vector<Seg> segs;
    *terminated = false;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return segs;
    unsigned char h[22];
    auto f32 = [](const unsigned char* b) {
        uint32_t u = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    };
    for (long pos = std::ftell(f); std::fread(h, 1, 22, f) == 22; pos = std::ftell(f)) {
        int n = h[0] << 8 | h[1];
        if (n == 0) {
            *terminated = true;
            break;
        }
        EXPECT_EQ((long)((uint32_t)h[18] << 24 | h[19] << 16 | h[20] << 8 | h[21]), pos);
        Seg s(n);
        std::vector<unsigned char> b(8 * (size_t)n);
        if (std::fread(b.data(), 8, n, f) != (size_t)n) break;
        float maxlat = -999, minlat = 999, maxlon = -999, minlon = 999;
        for (int i = 0; i < n; i++) {
            s[i] = {f32(&b[8 * i]), f32(&b[8 * i + 4])};
            maxlat = std::max(maxlat, s[i].lat);
            minlat = std::min(minlat, s[i].lat);
            maxlon = std::max(maxlon, s[i].lon);
            minlon = std::min(minlon, s[i].lon);
        }
        EXPECT_EQ(f32(h + 2), maxlat);
        EXPECT_EQ(f32(h + 6), minlat);
        EXPECT_EQ(f32(h + 10), maxlon);
        EXPECT_EQ(f32(h + 14), minlon);
        segs.push_back(s);
    }
    std::fclose(f);
    return segs;
}

int run_converter(const std::string& args) {
    std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tools/make_maps.py " + args + " >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// The converter on a small topology of two squares sharing one edge, with
// quantised, delta-encoded arcs and one arc used reversed.
TEST_F(Map, ConverterCoastsAndBorders) {
    const std::string topo = ZOR_TEST_DATA "/plot/two_squares.topojson";
    struct Case {
        const char* kind;
        const char* box;
        std::vector<Seg> want;
    } cases[] = {
        {"coasts", "",
         {{{30, -99}, {30.5f, -99}, {30.5f, -100}, {30, -100}, {30, -99}},
          {{30, -99}, {30, -98}, {30.5f, -98}, {30.5f, -99}, {30, -99}}}},
        {"borders", "", {{{30, -99}, {30.5f, -99}}}},
        // The run inside the box keeps the points just outside it.
        {"coasts", " 29,31,-98.5,-97",
         {{{30, -99}, {30, -98}, {30.5f, -98}, {30.5f, -99}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.box);
        std::string out = path("out.map");
        ASSERT_EQ(run_converter("--one " + topo + " areas " + c.kind + " " + out + c.box), 0);
        bool term;
        std::vector<Seg> got = read_binary(out, &term);
        EXPECT_TRUE(term);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); i++) {
            ASSERT_EQ(got[i].size(), c.want[i].size());
            for (size_t j = 0; j < got[i].size(); j++) {
                EXPECT_FLOAT_EQ(got[i][j].lat, c.want[i][j].lat);
                EXPECT_FLOAT_EQ(got[i][j].lon, c.want[i][j].lon);
            }
        }
    }
    // Bad input fails with a status and leaves no file behind.
    const std::string bad[] = {"--one " + topo + " nothing coasts " + path("x.map"),
                               "--one " + topo + " areas rivers " + path("x.map"),
                               "--one " + topo + " areas coasts " + path("x.map") + " 1,2,3",
                               "--one " ZOR_TEST_DATA "/plot/basic.clr areas coasts " + path("x.map"),
                               "--one /nonexistent.json areas coasts " + path("x.map")};
    for (const std::string& args : bad) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run_converter(args), 1);
        EXPECT_NE(access(path("x.map").c_str(), F_OK), 0);
    }
}

// The us-atlas states converted: the Colorado-Utah border runs along
// 109.05 W from 37 to 41 N (south of 37 the same meridian parts Arizona and
// New Mexico).
TEST_F(Map, ConverterStateBorders) {
    const std::string states = zor_test::realdata() + "/maps/us-atlas_states-10m.json";
    if (access(states.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << states;
    std::string out = path("states.map");
    ASSERT_EQ(run_converter("--one " + states + " states borders " + out), 0);
    bool term;
    std::vector<Seg> segs = read_binary(out, &term);
    EXPECT_TRUE(term);
    float lo = 90, hi = -90;
    for (const Seg& s : segs)
        for (size_t i = 1; i < s.size(); i++)
            if (std::fabs(s[i].lon + 109.05f) < 0.01f && std::fabs(s[i - 1].lon + 109.05f) < 0.01f &&
                std::min(s[i].lat, s[i - 1].lat) > 36.99f) {
                lo = std::min({lo, s[i].lat, s[i - 1].lat});
                hi = std::max({hi, s[i].lat, s[i - 1].lat});
            }
    EXPECT_NEAR(lo, 37, 0.02);
    EXPECT_NEAR(hi, 41, 0.02);
}

// The text and binary layouts draw the same polyline; the end of a file
// without a zero-count segment gives -1; a non-map code reads nothing.
TEST_F(Map, FileLayouts) {
    write(path("a.txt"), "3 10 0 10 0 0\n0 0\n5 5\n10 10\n0 0 0 0 0 0\n");
    write(path("a.bin"), binary({{{0, 0}, {5, 5}, {10, 10}}}, true));
    write(path("open.bin"), binary({{{0, 0}, {5, 5}, {10, 10}}}, false));
    write(path("open.txt"), "3 10 0 10 0 0 0 0 5 5 10 10");
    write(path("a_cr.txt"), "3 10 0 10 0 0\r0 0\r5 5\r10 10\r0 0 0 0 0 0\r");
    write(path("a_crlf.txt"), "3 10 0 10 0 0\r\n0 0\r\n5 5\r\n10 10\r\n0 0 0 0 0 0\r\n");
    domain(2, 0, 0, 1, -9999, 0);
    struct Case {
        const char* file;
        int result;
    } cases[] = {{"a.txt", 0},     {"a_cr.txt", 0},  {"a_crlf.txt", 0},
                 {"a.bin", 0},     {"open.bin", -1}, {"open.txt", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        drawn.clear();
        EXPECT_EQ(draw_file(path(c.file)), c.result);
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].size(), 3u);
        EXPECT_FLOAT_EQ(drawn[0][1].x, 5);
        EXPECT_FLOAT_EQ(drawn[0][2].y, 10);
        EXPECT_FALSE(filled[0]);
    }
    MAP_set_fill_lines(true);
    drawn.clear();
    filled.clear();
    EXPECT_EQ(draw_file(path("a.bin")), 0);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_TRUE(filled[0]);

    for (int proj : {20, 99, 23}) {
        domain(proj, 0, 0, 1);
        FILE* f = std::fopen(path("a.bin").c_str(), "rb");
        EXPECT_EQ(MAP_map(f), 1);
        EXPECT_EQ(std::ftell(f), 0);
        std::fclose(f);
    }
}

// Lines break where they wrap round the projection or cannot be shown.
TEST_F(Map, LineBreaks) {
    Seg across = {{10, 178}, {10, 179}, {10, -179}, {10, -178}};
    Seg rim;
    for (int lon = -62; lon <= 298; lon += 5) rim.push_back({0, (float)lon});
    Seg long_line;
    for (int i = 0; i < 1500; i++) long_line.push_back({45, -120 + i * 0.02f});
    struct Case {
        const char* what;
        int proj;
        float clat, clon, d, plat, plon;
        Seg seg;
        std::vector<size_t> sizes;  // points of each drawn line
    } cases[] = {
        // 179 to -179 on plon 0: a piece from x 179 to 181, then anew at -179.
        {"lat/lon", 2, 0, 0, 1, -9999, 0, across, {3, 2}},
        // Lambert conformal centred at 100 W: the cut lies at 80 E.
        {"lambert", 4, 40, -100, 1, 40, -100, {{40, 70}, {40, 75}, {40, 85}, {40, 90}}, {3, 2}},
        // Orthographic seen from 0, 0: the far side is not drawn.
        {"ortho", 5, 0, 0, 1, 0, 0, rim, {31, 6}},
        {"long segment", 2, 45, -100, 1, -9999, -100, long_line, {1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        domain(c.proj, c.clat, c.clon, c.d, c.plat, c.plon);
        write(path("l.bin"), binary({c.seg}, true));
        drawn.clear();
        EXPECT_EQ(draw_file(path("l.bin")), 0);
        ASSERT_EQ(drawn.size(), c.sizes.size());
        for (size_t i = 0; i < drawn.size(); i++) EXPECT_EQ(drawn[i].size(), c.sizes[i]);
    }
    domain(2, 0, 0, 1, -9999, 0);
    write(path("l.bin"), binary({across}, true));
    drawn.clear();
    draw_file(path("l.bin"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0][2].x, 181);
    EXPECT_FLOAT_EQ(drawn[1][0].x, -179);
}

// A map file is drawn as it stands, on the map as it stands, however
// often it is drawn: points projected for an earlier drawing serve only
// the same file on the same map.
TEST_F(Map, DrawnAgain) {
    auto lines = [&](const char* file, int result = 0) {
        drawn.clear();
        EXPECT_EQ(draw_file(path(file)), result);
        std::vector<std::vector<std::pair<float, float>>> out;
        for (const auto& l : drawn) {
            out.emplace_back();
            for (const Gpt& p : l) out.back().push_back({p.x, p.y});
        }
        return out;
    };
    using Line = std::vector<std::pair<float, float>>;
    write(path("m.bin"), binary({{{40, -100}, {41, -99}, {42, -98}}}, true));
    write(path("cut.bin"), binary({{{40, -100}, {41, -99}}, {{42, -98}, {43, -97}}}, true).substr(0, 22 + 16 + 22 + 8));
    // Files older than the drawing's settling time.
    usleep(250000);
    domain(2, 40, -100, 1, -9999, -100);
    const Line plain = {{0, 40}, {1, 41}, {2, 42}};
    for (int round = 0; round < 2; round++) EXPECT_EQ(lines("m.bin"), std::vector<Line>{plain});
    domain(2, 40, -90, 1, -9999, -90);
    EXPECT_EQ(lines("m.bin"), (std::vector<Line>{{{-10, 40}, {-9, 41}, {-8, 42}}}));
    domain(4, 40, -100, 1, 40, -100);
    const auto lambert = lines("m.bin");
    ASSERT_EQ(lambert.size(), 1u);
    EXPECT_FLOAT_EQ(lambert[0][0].first, 0);
    EXPECT_NE(lambert[0][2], plain[2]);
    domain(2, 40, -100, 1, -9999, -100);
    EXPECT_EQ(lines("m.bin"), std::vector<Line>{plain});

    // The file changed: its new points, of the same file size.
    write(path("m.bin"), binary({{{30, -100}, {31, -99}, {32, -98}}}, true));
    usleep(250000);
    EXPECT_EQ(lines("m.bin"), (std::vector<Line>{{{0, 30}, {1, 31}, {2, 32}}}));

    // A file cut short says so each time it is drawn.
    for (int round = 0; round < 2; round++) {
        CaptureStderr();
        EXPECT_EQ(lines("cut.bin", -1), (std::vector<Line>{{{0, 40}, {1, 41}}}));
        EXPECT_NE(GetCapturedStderr().find("cut short"), std::string::npos);
    }
}

// A file cut short inside a segment stops with a warning naming the file
// and draws nothing of that segment; random bytes never crash or hang.
TEST_F(Map, DamagedFiles) {
    domain(2, 0, 0, 1, -9999, 0);
    std::string whole = binary({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}, true);
    write(path("cut.bin"), whole.substr(0, 22 + 16 + 22 + 12));
    MAP_set_map_name("cut.bin");
    CaptureStderr();
    EXPECT_EQ(draw_file(path("cut.bin")), -1);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("cut.bin"), std::string::npos) << err;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].size(), 2u);

    write(path("cut.txt"), "3 10 0 10 0 0 0 0 5 5 10");
    drawn.clear();
    CaptureStderr();
    EXPECT_EQ(draw_file(path("cut.txt")), -1);
    GetCapturedStderr();
    EXPECT_TRUE(drawn.empty());

    srand(7);
    for (int round = 0; round < 20; round++) {
        std::string bytes(200 + rand() % 2000, '\0');
        for (char& ch : bytes) ch = (char)(rand() & 0xff);
        write(path("rand.bin"), bytes);
        CaptureStderr();
        int r = draw_file(path("rand.bin"));
        GetCapturedStderr();
        EXPECT_TRUE(r == 0 || r == -1);
    }
}

namespace {
struct Label {
    float x, y;
    std::string text;
    int hor, ver;
};
std::vector<Label> labels;
int record_label(float x, float y, const char* text, int hor, int ver) {
    labels.push_back({x, y, text, hor, ver});
    return 0;
}
bool has_label(const std::string& t) {
    for (const Label& l : labels)
        if (l.text == t) return true;
    return false;
}
}  // namespace

// The graticule on a north polar stereographic map: circles 0 to 80 N and
// south from 10 S, meridians from 80 S to 80 N, labels along the lines.
TEST_F(Map, Graticule) {
    MAP_set_label_sink(record_label);
    labels.clear();
    domain(1, 90, 0, 1, 90, 0);
    MAP_latlon(10, 10, 0, 30);
    EXPECT_EQ(MAP_lines(10, 10), 0);
    float lo = 90, hi = -90;
    for (const auto& l : drawn)
        for (const Gpt& p : l) {
            float lat, lon;
            ASSERT_EQ(MAP_untran(p.x, p.y, &lat, &lon), 1);
            lo = std::min(lo, lat);
            hi = std::max(hi, lat);
        }
    EXPECT_NEAR(hi, 80, 1e-3);
    // The southern lines stop at the projection's limit of 75 S.
    EXPECT_NEAR(lo, -75, 1e-3);
    for (const char* t : {"EQ", "10N", "80N", "10S", "20S", "PM", "DL", "30E", "30W", "170W"})
        EXPECT_TRUE(has_label(t)) << t;
    for (const char* t : {"90N", "0N", "-30W", "180W"}) EXPECT_FALSE(has_label(t)) << t;

    // Crosses every 10 degrees: latitudes -70 to 70, longitudes -170 to 180.
    domain(2, 0, 0, 1, -9999, 0);
    MAP_latlon(10, 10, 10, 0);
    drawn.clear();
    MAP_lines(30, 30);
    float clat_lo = 90, clat_hi = -90, clon_lo = 180, clon_hi = -180;
    int crosses = 0;
    for (const auto& l : drawn)
        if (std::hypot(l[1].x - l[0].x, l[1].y - l[0].y) < 0.25f) {
            crosses++;
            float cy = (l[0].y + l[1].y) / 2, cx = (l[0].x + l[1].x) / 2;
            clat_lo = std::min(clat_lo, cy);
            clat_hi = std::max(clat_hi, cy);
            clon_lo = std::min(clon_lo, cx);
            clon_hi = std::max(clon_hi, cx);
        }
    // At 180 the piece along the circle would cross the edge: left out.
    EXPECT_EQ(crosses, 2 * 15 * 36 - 15);
    EXPECT_NEAR(clat_lo, -70, 1e-3);
    EXPECT_NEAR(clat_hi, 70, 1e-3);
    EXPECT_NEAR(clon_lo, -170, 1e-3);
    EXPECT_NEAR(clon_hi, 180, 1e-3);
}

// Spacings of 0 or below draw nothing and never loop without end: ignored
// with a warning on maps, refused on diagrams; so are spacings finer than
// a picture can show, which would draw lines without end.
TEST_F(Map, BadSpacings) {
    struct Case {
        int proj;
        float dlat, dlon;
    } cases[] = {{2, 0, 10},         {2, 10, 0},        {2, -5, 10},   {1, 10, -1},  {20, 0, 5},
                 {20, 5, 0},         {20, 1e-7f, 5},    {2, 0.001f, 0.001f}, {1, 10, 1e-4f}, {2, 0.01f, 10},
                 {2, 1e-30f, 1e-30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proj << " " << c.dlat << "," << c.dlon);
        if (c.proj == 20) {
            Domain d;
            DOM_init(&d);
            d.proj = 20;
            d.clat = d.clon = 0;
            d.dx = d.dy = 10;
            d.nx = d.ny = 5;
            MAP_domain(&d);
        } else {
            domain(c.proj, c.proj == 1 ? 90 : 0, 0, 1, c.proj == 1 ? 90 : -9999, 0);
        }
        drawn.clear();
        CaptureStderr();
        EXPECT_EQ(MAP_lines(c.dlat, c.dlon), -1);
        EXPECT_NE(GetCapturedStderr(), "");
        EXPECT_TRUE(drawn.empty());
    }
    CaptureStderr();
    MAP_latlon(10, 10, -5, -2);
    EXPECT_NE(GetCapturedStderr(), "");
    domain(2, 0, 0, 1, -9999, 0);
    drawn.clear();
    EXPECT_EQ(MAP_lines(90, 90), 0);
    for (const auto& l : drawn) EXPECT_GT(std::hypot(l[1].x - l[0].x, l[1].y - l[0].y), 1);
}

// The axis grid of diagrams; a category diagram writes no values under
// its horizontal axis.
TEST_F(Map, DiagramGrid) {
    MAP_set_label_sink(record_label);
    for (int proj : {20, 24}) {
        SCOPED_TRACE(proj);
        Domain d;
        DOM_init(&d);
        d.proj = proj;
        d.clat = d.clon = 0;
        d.dx = d.dy = 10;
        d.nx = d.ny = 5;
        MAP_setup(&d);
        // Labels go around the plot area, here the viewport of the map.
        Glim area;
        GPH_get_view(2, &area);
        PLT_set_dis_view(area);
        drawn.clear();
        labels.clear();
        EXPECT_EQ(MAP_lines(2, 5), -1);
        EXPECT_EQ(drawn.size(), 6u + 2u);
        int below = 0, left = 0;
        for (const Label& l : labels) (l.hor == 2 ? below : left)++;
        EXPECT_EQ(below, proj == 24 ? 0 : 6);
        EXPECT_EQ(left, 3);
    }
    // The second axis runs down on pressure diagrams, up on the others.
    const struct {
        int proj;
        float clat, clon, dx, dy, p, q;
        size_t lines;
    } axes[] = {{42, -40, 1000, 80, -500, 20, 100, 5 + 5}, {40, -40, 1000, 80, -500, 20, 100, 5 + 5},
                {25, 0, 0, 10, 10, 2, 5, 6 + 2},          {23, 0, 0, 10, 10, 2, 5, 6 + 2}};
    for (const auto& c : axes) {
        SCOPED_TRACE(c.proj);
        Domain d;
        DOM_init(&d);
        d.proj = c.proj;
        d.clat = c.clat;
        d.clon = c.clon;
        d.dx = c.dx;
        d.dy = c.dy;
        d.nx = d.ny = 5;
        MAP_setup(&d);
        drawn.clear();
        EXPECT_EQ(MAP_lines(c.p, c.q), -1);
        EXPECT_EQ(drawn.size(), c.lines);
    }
}

namespace {
// Which files a map list drew: each test map file holds one line along a
// latitude of its own, so on a lat/lon domain the drawn y names the file.
const struct {
    const char* name;
    float lat;
} kFiles[] = {{"a.map", 1}, {"b.map", 2}, {"zor.map", 3}, {"cont.map", 4},
              {"country.map", 5}, {"x.map", 6}, {"county.map", 7}};

std::string drawn_files() {
    std::string out;
    for (const auto& l : drawn)
        for (const auto& f : kFiles)
            if (l.size() == 2 && l[0].y == f.lat && l[1].y == f.lat) out += std::string(out.empty() ? "" : " ") + f.name;
    return out;
}
}  // namespace

class MapList : public Map {
protected:
    void SetUp() override {
        Map::SetUp();
        for (const auto& f : kFiles) write(path(f.name), binary({{{f.lat, 0}, {f.lat, 1}}}, true));
        write(path("list"), "[20,50,-130,-60,100] a.map\n  [0,90,-180,180]\tb.map\n");
        // A block of fewer than four numbers matches; after the matching
        // block no later one does.
        write(path("blocks1"), "[10,20] a.map");
        write(path("blocks2"), "[10,20,30,40] a.map [10,-10,10,-10] b.map [0,0,0,0] x.map");
        write(path("empty.map"), "");
        mkdir(path("adir").c_str(), 0755);
        mkfifo(path("feed").c_str(), 0600);
        RES_put("file_path", dir.c_str());
        CLR_read_table(ZOR_SOURCE_DIR "/etc/zor.clr");
    }
    // A lat/lon domain centred at (clat, clon) whose plot is vert high.
    static void plot_domain(float clat, float clon, float vert) {
        Domain d;
        DOM_init(&d);
        d.proj = 2;
        d.clat = clat;
        d.clon = clon;
        d.plon = clon;
        d.dx = d.dy = vert / 100;
        d.nx = d.ny = 101;
        MAP_setup(&d);
    }
};

// Map lists as a table: the list (nullptr: none), the domain, the pass
// mask and the files drawn; each case starts a run anew.
TEST_F(MapList, Items) {
    const std::string map_dir = "MAP_process: Map file " + path("adir") + " is a directory\n",
                      map_empty = "MAP_process: Map file " + path("empty.map") + " is empty\n",
                      list_dir = "MAP_draw: Map list file " + path("adir") + " is a directory\n",
                      list_empty = "MAP_draw: Map list file " + path("empty.map") + " is empty\n",
                      mf_fifo = "mf:" + path("feed") + ",cont.map",
                      mf_fifo_said = "MAP_process: Map file mf:" + path("feed") + " (a text metafile) is a FIFO";
    struct Case {
        const char* list;
        float clat, clon, vert;
        int mask;
        const char* want;
        const char* warning;  // part of the message, or nullptr
    } cases[] = {
        {nullptr, 40, -100, 40, 5, "zor.map", nullptr},
        {nullptr, 25, -100, 40, 5, "cont.map country.map", nullptr},
        {nullptr, 40, -100, 80, 5, "cont.map country.map", nullptr},
        {"fi:list", 40, -100, 30, 5, "a.map", nullptr},
        {"fi:list", 60, -100, 30, 5, "b.map", nullptr},
        {"fi:list", 40, -100, 200, 5, "b.map", nullptr},
        {"-cont.map", 0, 0, 40, 5, "cont.map", nullptr},
        {"-cont.map", 0, 0, 40, 2, "", nullptr},
        {"+cont.map", 0, 0, 40, 2, "cont.map", nullptr},
        {"+cont.map", 0, 0, 40, 5, "", nullptr},
        {"s-20:county.map", 0, 0, 20, 4, "county.map", nullptr},
        {"s-20:county.map", 0, 0, 30, 4, "", nullptr},
        {">5<50:x.map", 0, 0, 30, 4, "x.map", nullptr},
        {">5<50:x.map", 0, 0, 60, 4, "", nullptr},
        {">5<50:x.map", 0, 0, 4, 4, "", nullptr},
        {"s+10:x.map,<20>10:a.map", 0, 0, 15, 4, "x.map a.map", nullptr},
        {"nothere.map,cont.map", 0, 0, 40, 4, "cont.map", "Map file not found: "},
        {"fi:nolist,b.map", 0, 0, 40, 4, "b.map", "Unable to open map list file: "},
        // Files that open but hold nothing to draw.
        {"adir,cont.map", 0, 0, 40, 4, "cont.map", map_dir.c_str()},
        {"empty.map,cont.map", 0, 0, 40, 4, "cont.map", map_empty.c_str()},
        {"fi:adir,b.map", 0, 0, 40, 4, "b.map", list_dir.c_str()},
        {"fi:empty.map,b.map", 0, 0, 40, 4, "b.map", list_empty.c_str()},
        {"mf:nothere.meta,cont.map", 0, 0, 40, 4, "cont.map",
         "MAP_process: Map file mf:nothere.meta (a text metafile) does not open: No such file or directory\n"},
        {mf_fifo.c_str(), 0, 0, 40, 4, "cont.map", mf_fifo_said.c_str()},  // no writer waited for
        {"s+20country.map,a.map", 0, 0, 40, 4, "a.map", "Malformed size guard"},
        {"fi:blocks1", 0, 0, 40, 4, "a.map", nullptr},
        {"fi:blocks2", 0, 0, 40, 4, "b.map", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list != nullptr ? c.list : "(default)");
        ZOR_reset_all();
        MESS_set(0, M_WARN);
        MAP_set_line_sink(record);
        RES_put("file_path", dir.c_str());
        CLR_read_table(ZOR_SOURCE_DIR "/etc/zor.clr");
        if (c.list != nullptr) RES_put("map_file", c.list);
        plot_domain(c.clat, c.clon, c.vert);
        drawn.clear();
        CaptureStderr();
        EXPECT_EQ(MAP_draw(c.mask), 0);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(drawn_files(), c.want);
        if (c.warning != nullptr)
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    // A file that does not serve is told of once, however often the map
    // is drawn.
    ZOR_reset_all();
    MESS_set(0, M_WARN);
    MAP_set_line_sink(record);
    RES_put("file_path", dir.c_str());
    RES_put("map_file", ("nothere.map,adir,fi:empty.map,mf:" + path("adir")).c_str());
    plot_domain(0, 0, 40);
    CaptureStderr();
    for (int pass = 0; pass < 3; pass++) MAP_draw(4);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err, "MAP_process: Map file not found: " + path("nothere.map") + "\nMAP_process: Map file " +
                       path("adir") + " is a directory\nMAP_draw: Map list file " + path("empty.map") +
                       " is empty\nMAP_process: Map file mf:" + path("adir") + " (a text metafile) is a directory\n");
}

// The default, once chosen, holds for the rest of the run; latitude and
// longitude lines come on every pass; fills and outlines; refused lengths.
TEST_F(MapList, RunState) {
    plot_domain(40, -100, 40);
    MAP_draw(5);
    EXPECT_EQ(drawn_files(), "zor.map");
    plot_domain(0, 0, 180);
    drawn.clear();
    MAP_draw(5);
    EXPECT_EQ(drawn_files(), "zor.map");

    RES_put("map_file", "cont.map:red:fp=0,country.map");
    drawn.clear();
    filled.clear();
    MAP_draw(4);
    EXPECT_EQ(drawn_files(), "cont.map country.map");
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_TRUE(filled[0]);
    EXPECT_FALSE(filled[1]);

    RES_put("map_file", "none.map");
    MAP_latlon(30, 30, 0, 0);
    for (int mask : {5, 2}) {
        drawn.clear();
        CaptureStderr();
        MAP_draw(mask);
        GetCapturedStderr();
        EXPECT_GT(drawn.size(), 100u) << mask;
    }

    CaptureStderr();
    EXPECT_EQ(MAP_file(std::string(250, 'm').c_str()), -1);
    EXPECT_EQ(MAP_set_format(std::string(40, 'r').c_str()), -1);
    EXPECT_EQ(MAP_set_format(std::string(39, 'r').c_str()), 0);
    MAP_set_format("blue");
    RES_put("map_file", std::string(250, 'm').c_str());
    write(path("longlist"), std::string(100, 'w') + " a.map\n");
    MAP_file("fi:longlist");
    MAP_latlon(0, 0, 0, 0);
    drawn.clear();
    MAP_draw(4);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("longer than 249"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 39"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 79"), std::string::npos) << err;
    EXPECT_EQ(drawn_files(), "a.map") << err;
}

// "lalo" items: every 5 degrees alone, every 10 with ":10"; a spacing
// finer than a picture can show draws nothing.
TEST_F(MapList, LaloItems) {
    for (const auto& [item, step] : {std::pair<const char*, float>{"lalo", 5}, {"lalo:10:blue", 10}, {"lalo:10:20", 10}}) {
        SCOPED_TRACE(item);
        plot_domain(0, 0, 180);
        drawn.clear();
        EXPECT_EQ(MAP_process(item), 0);
        float lowest = 90;
        for (const auto& l : drawn)
            if (l[0].y == l[1].y && l[0].y > 0) lowest = std::min(lowest, l[0].y);
        EXPECT_FLOAT_EQ(lowest, step);
    }
    plot_domain(0, 0, 180);
    drawn.clear();
    CaptureStderr();
    MAP_process("lalo:0.0001");
    EXPECT_NE(GetCapturedStderr().find("too many lines"), std::string::npos);
    EXPECT_TRUE(drawn.empty());
}

// Range rings: 49 points at the radius; broken where points cannot be
// shown; none without a radius; a ring round a pole ends.
TEST_F(Map, RangeRings) {
    auto km = [](float lat1, float lon1, float lat2, float lon2) {
        const double d = 0.017453292519943334;
        double h = std::pow(std::sin((lat2 - lat1) * d / 2), 2) +
                   std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon2 - lon1) * d / 2), 2);
        return 2 * 6371.22 * std::asin(std::sqrt(h));
    };
    domain(4, 40, -100, 1, 40, -100);
    float x, y;
    ASSERT_EQ(MAP_tran(40, -100, &x, &y), 1);
    EXPECT_EQ(MAP_draw_circle(x, y, 1.852f * 100), 0);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 49u);
    for (const Gpt& p : drawn[0]) {
        float lat, lon;
        ASSERT_EQ(MAP_untran(p.x, p.y, &lat, &lon), 1);
        EXPECT_NEAR(km(40, -100, lat, lon), 185.2, 1.5);
    }
    EXPECT_NEAR(drawn[0][0].x, drawn[0][48].x, 1e-3);

    drawn.clear();
    EXPECT_EQ(MAP_draw_circle(x, y, -9999), 0);
    EXPECT_TRUE(drawn.empty());

    // Near the rim of an orthographic map part of the ring lies behind.
    domain(5, 0, 0, 1, 0, 0);
    ASSERT_EQ(MAP_tran(0, 88, &x, &y), 1);
    drawn.clear();
    MAP_draw_circle(x, y, 1000);
    ASSERT_FALSE(drawn.empty());
    size_t n = 0;
    for (const auto& l : drawn) {
        n += l.size();
        for (const Gpt& p : l) EXPECT_NE(p.x, -9999);
    }
    EXPECT_LT(n, 49u);

    for (int proj : {1, 2}) {
        domain(proj, 90, 0, 1, 90, 0);
        ASSERT_EQ(MAP_tran(90, 0, &x, &y), 1);
        drawn.clear();
        EXPECT_EQ(MAP_draw_circle(x, y, 500), 0);
    }
}
