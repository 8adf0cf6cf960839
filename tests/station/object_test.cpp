// Objective analysis: parameters from setters, plot parameters, object_param
// and formats; the passes against a numpy reference; properties that need
// no reference; messages; bad input.
#include "station/object.h"
#include "station/object_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

constexpr float M = -9999.0f;

struct Station {
    float col, row, value;
};

// Frees the grid table's values and puts every module back to its start.
void clear() {
    for (int i = 0; i < GRD_MAX_GRIDS; i++) GRD_free(GRD_get_grid(i));
    ZOR_reset_all();
    FLAG_reset(-9999);
}

class Object : public testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // A latitude/longitude mesh of nx by ny points whose top left point
    // lies at 0N 0E in slots 0 .. fields-1, with values allocated.
    static void mesh(int nx, int ny, float dx = 1, float dy = 1, int fields = 1) {
        Domain d;
        DOM_init(&d);
        d.proj = PROJ_LATLON;
        d.plon = 0;
        d.clon = dx * (nx - 1) / 2;
        d.clat = -dy * (ny - 1) / 2;
        d.nx = nx;
        d.ny = ny;
        d.dx = dx;
        d.dy = dy;
        for (int f = 0; f < fields; f++) {
            GRD_set_grid_domain(f, &d);
            if (nx > 0 && ny > 0) {
                ASSERT_EQ(GRD_alloc(GRD_get_grid(f)), 1);
            }
        }
    }

    // Analyses the stations (grid columns and rows) as field 0 of slot 0.
    static int analyze(const std::vector<Station>& st) {
        MAP_domain(&GRD_get_grid(0)->domain);
        std::vector<float> x, y, v;
        v.reserve(st.size() + 1);  // a value array even without stations
        for (const Station& s : st) {
            float px, py;
            MAP_grid_tran(s.col, s.row, &px, &py);
            x.push_back(px);
            y.push_back(py);
            v.push_back(s.value);
        }
        float* z[1] = {v.data()};
        return OBJ_analyze(x.data(), y.data(), z, (int)st.size(), 1, GRD_get_grids());
    }

    static float at(int i, int j) {
        const GRD_report* g = GRD_get_grid(0);
        return g->grid[(size_t)j * g->domain.nx + i];
    }
    static std::vector<float> values() {
        const GRD_report* g = GRD_get_grid(0);
        return std::vector<float>(g->grid, g->grid + (size_t)g->domain.nx * g->domain.ny);
    }
};

TEST_F(Object, ParametersFromObjectParamAndPlotParam) {
    struct Case {
        const char* object_param;  // nullptr: unset
        const char* plot_param;
        float set_filter, set_radius;  // -1: not set by the caller
        OBJ_params want;
    };
    const Case cases[] = {
        {nullptr, nullptr, -1, -1, {1, 1000, 1, 0.2f, M, 1, 1}},
        {"2,4,3", nullptr, -1, -1, {2, 4, 3, 0.2f, M, 1, 1}},
        {"1,3,7", nullptr, -1, -1, {1, 3, 1, 0.2f, M, 1, 1}},
        {"1,3,2,1.5", nullptr, -1, -1, {1, 3, 2, 0.2f, M, 1, 1}},
        {"1,3,2,0.005,3", nullptr, -1, -1, {1, 3, 2, 0.2f, M, 3, 1}},
        {"1,3,2,0.5,2.7", nullptr, -1, -1, {1, 3, 2, 0.5f, M, 2, 1}},
        // Empty filter and radius keep the setting; empty later fields fall back.
        {",,,,", nullptr, 5, 3, {5, 3, 1, 0.2f, M, 1, 1}},
        {"", nullptr, 5, 3, {5, 3, 1, 0.2f, M, 1, 1}},
        // The filter's fallback applies to a filter the caller set too.
        {",6", nullptr, -2, -1, {1, 6, 1, 0.2f, M, 1, 1}},
        {"0,-2", nullptr, -1, -1, {1, 1000, 1, 0.2f, M, 1, 1}},
        {"nan,nan,x,nan,x", nullptr, -1, -1, {1, 1000, 1, 0.2f, M, 1, 1}},
        // Infinities and counts beyond an int are no parameters either.
        {"inf,inf,2,0.5,1e30", nullptr, -1, -1, {1, 1000, 2, 0.5f, M, 1, 1}},
        {"2,5,2,0.5,-inf", nullptr, -1, -1, {2, 5, 2, 0.5f, M, 1, 1}},
        {"4", nullptr, -1, 3, {4, 3, 1, 0.2f, M, 1, 1}},
        // gridx multiplies the radius; object_param's radius replaces it.
        {nullptr, "gridx2", -1, -1, {1, 2000, 1, 0.2f, M, 1, 2}},
        {nullptr, "GRIDX2", -1, 3, {1, 6, 1, 0.2f, M, 1, 2}},
        {"1,4", "gridx2", -1, 3, {1, 4, 1, 0.2f, M, 1, 2}},
        {nullptr, "gridx0", -1, 3, {1, 3, 1, 0.2f, M, 1, 1}},
        {nullptr, "miss=0", -1, -1, {1, 1000, 1, 0.2f, 0, 1, 1}},
        {nullptr, "lalo,miss:-2.5,nomiss", -1, -1, {1, 1000, 1, 0.2f, -2.5f, 1, 1}},
        {nullptr, "miss", -1, -1, {1, 1000, 1, 0.2f, M, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object_param ? c.object_param : "-") + " / " + (c.plot_param ? c.plot_param : "-"));
        clear();
        if (c.object_param) RES_put("object_param", c.object_param);
        if (c.plot_param) RES_put("plot_param", c.plot_param);
        if (c.set_filter != -1) OBJ_set_filter(c.set_filter);
        if (c.set_radius != -1) OBJ_set_rad_inf(c.set_radius);
        OBJ_decode_params();
        const OBJ_params p = OBJ_get_params();
        EXPECT_FLOAT_EQ(p.filter, c.want.filter);
        EXPECT_FLOAT_EQ(p.rad_inf, c.want.rad_inf);
        EXPECT_EQ(p.num_pass, c.want.num_pass);
        EXPECT_FLOAT_EQ(p.converg, c.want.converg);
        EXPECT_FLOAT_EQ(p.miss_val, c.want.miss_val);
        EXPECT_EQ(p.min_sta, c.want.min_sta);
        EXPECT_EQ(p.grid_factor, c.want.grid_factor);
    }
}

TEST_F(Object, FormatMissWordAndInitialize) {
    OBJ_decode_format("cont:miss=0:ln");
    EXPECT_EQ(OBJ_get_params().miss_val, 0);
    OBJ_decode_format("cont");
    EXPECT_EQ(OBJ_get_params().miss_val, 0);
    RES_put("plot_param", "gridx3");
    OBJ_decode_params();
    OBJ_initialize();
    const OBJ_params p = OBJ_get_params();
    EXPECT_EQ(p.miss_val, M);
    EXPECT_EQ(p.rad_inf, 1000);
    EXPECT_EQ(p.grid_factor, 3);  // the grid factor outlives a re-initialisation
}

// Every later pass lowers the analysis's own filter: 2, 0.4, 0.08; the
// setting itself stays for the next analysis.
TEST_F(Object, PassFiltersAreTheAnalysisOwn) {
    mesh(9, 7);
    RES_put("object_param", "2,4,3");
    std::vector<Station> st = {{2, 2, 1}, {6, 3, 2}, {4, 5, 3}};
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(analyze(st), 0);
        float f[8];
        ASSERT_EQ(OBJ_get_pass_filters(f, 8), 3);
        EXPECT_FLOAT_EQ(f[0], 2);
        EXPECT_FLOAT_EQ(f[1], 0.4f);
        EXPECT_FLOAT_EQ(f[2], 0.08f);
        EXPECT_FLOAT_EQ(OBJ_get_params().filter, 2);
    }
}

TEST_F(Object, Messages) {
    mesh(9, 7);
    std::strcpy(GRD_get_grid(0)->info, "2 m temperature");
    std::strcpy(GRD_get_grid(0)->datim, "12Z 5 MAR 2024");
    RES_put("object_param", "1,3,2,0.5,1");
    MESS_set_str("out4");
    CaptureStdout();
    ASSERT_EQ(analyze({{2, 2, 1}, {6, 3, 2}, {4, 5, 3}}), 0);
    const std::string out = GetCapturedStdout();
    const char* want =
        "Fitting to grid...\n"
        "   Data field [1] = 2 m temperature\n"
        "Time and date are            = 12Z 5 MAR 2024\n"
        "Number of stations           =    3 stats\n"
        "Number of passes             =    2\n"
        "Filter parameter             =    1.0000 cm**2\n"
        "Convergence parameter        =    0.5000\n"
        "Radius of influence          =    3.00 grids\n"
        "Minimum stations at gridpt   =    1 stats\n\n"
        "Pass: 1...\n"
        "Computing residuals...\n"
        "RMS Error for field 1: ";
    EXPECT_EQ(out.substr(0, std::strlen(want)), want);
    EXPECT_NE(out.find("Pass: 2...\nComputing residuals...\nRMS Error for field 1: "), std::string::npos) << out;
}

// One pass with the pass messages off is a complete analysis: 0, and no
// residuals are computed.
TEST_F(Object, OnePassQuietSucceeds) {
    mesh(5, 5);
    OBJ_set_rad_inf(3);
    CaptureStdout();
    EXPECT_EQ(analyze({{2, 2, 4}}), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.find("residuals"), std::string::npos) << out;
    EXPECT_EQ(out.find("Pass"), std::string::npos) << out;
    EXPECT_EQ(at(2, 2), 4);
    const GRD_report* g = GRD_get_grid(0);
    EXPECT_EQ(g->type, 2);
    EXPECT_EQ(g->source, 1);
    EXPECT_EQ(g->version, 1);
    EXPECT_EQ(g->model, 1);
}

TEST_F(Object, PropertiesWithoutReference) {
    // One station of value 5 in reach of every point: 5 everywhere.
    mesh(11, 9);
    OBJ_set_filter(1000);
    ASSERT_EQ(analyze({{3.3f, 4.7f, 5}}), 0);
    for (float v : values()) EXPECT_FLOAT_EQ(v, 5);

    // A station exactly at the radius counts; one beyond it does not.
    clear();
    mesh(7, 1);
    OBJ_set_rad_inf(3);
    OBJ_set_filter(100);
    ASSERT_EQ(analyze({{0, 0, 5}}), 0);
    EXPECT_EQ(at(3, 0), 5);
    EXPECT_EQ(at(4, 0), M);

    // min_sta 2 with one station in reach: missing.
    clear();
    mesh(9, 1);
    OBJ_set_rad_inf(2);
    OBJ_set_filter(100);
    OBJ_set_min_sta(2);
    ASSERT_EQ(analyze({{0, 0, 1}, {4, 0, 3}}), 0);
    EXPECT_EQ(at(0, 0), M);  // only station 0 in reach
    EXPECT_FLOAT_EQ(at(2, 0), 2);  // both at distance 2
    EXPECT_EQ(at(8, 0), M);  // no station

    // A linear field sampled at every grid point comes back at interior
    // points farther than the radius from the edge.
    clear();
    const int nx = 21, ny = 17;
    mesh(nx, ny);
    OBJ_set_rad_inf(3);
    OBJ_set_filter(2);
    std::vector<Station> st;
    auto lin = [](float i, float j) { return 100 + 2.5f * i - 1.5f * j; };
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) st.push_back({(float)i, (float)j, lin(i, j)});
    ASSERT_EQ(analyze(st), 0);
    for (int j = 4; j < ny - 4; j++)
        for (int i = 4; i < nx - 4; i++) EXPECT_NEAR(at(i, j), lin(i, j), 1e-4) << i << "," << j;
}

// Fields analysed together give what each gives alone, where the sharp
// weights are scaled by each point's nearest station with a value and the
// fields lack values at different stations.
TEST_F(Object, FieldsTogetherAsAlone) {
    // One row; the stations at columns 0, 4 and 7, the middle one without
    // a value in the second field: there column 4 takes the value at 7,
    // whose weight is e^140 times that of the one at 0.
    const int nx = 9, ny = 1;
    const std::vector<Station> st = {{0, 0, 0}, {4, 0, 0}, {7, 0, 0}};
    auto run = [&](const std::vector<std::vector<float>>& fields) {
        clear();
        mesh(nx, ny, 1, 1, (int)fields.size());
        MAP_domain(&GRD_get_grid(0)->domain);
        OBJ_set_rad_inf(8);
        OBJ_set_filter(0.05f);
        std::vector<float> x, y;
        for (const Station& s : st) {
            float px, py;
            MAP_grid_tran(s.col, s.row, &px, &py);
            x.push_back(px);
            y.push_back(py);
        }
        std::vector<std::vector<float>> v = fields;
        std::vector<float*> z;
        for (auto& f : v) z.push_back(f.data());
        EXPECT_EQ(OBJ_analyze(x.data(), y.data(), z.data(), (int)st.size(), (int)z.size(), GRD_get_grids()), 0);
        std::vector<std::vector<float>> out;
        for (int f = 0; f < (int)z.size(); f++) {
            const GRD_report* g = GRD_get_grid(f);
            out.emplace_back(g->grid, g->grid + (size_t)nx * ny);
        }
        return out;
    };
    const std::vector<float> all = {1, 5, 3}, some = {1, M, 3};
    const auto together = run({all, some, all});
    EXPECT_FLOAT_EQ(together[1][4], 3);
    EXPECT_EQ(together[0], run({all})[0]);
    EXPECT_EQ(together[1], run({some})[0]);
    EXPECT_EQ(together[2], together[0]);
}

// The kernels of the narrower vectors (the ones of processors without the
// wider) give the grids of the wider ones: short runs taken from their
// first point and long ones in aligned blocks, plain and scaled weights,
// analyses whose passes all take plain weights (by box, one block or
// several a row), widths that are no multiple of the vector, stations off
// the grid.
TEST_F(Object, NarrowAndWideKernelsAgree) {
    struct Case {
        int nx, ny, nsta;
        float radius, filter;
        int passes;
    };
    const Case cases[] = {{37, 23, 400, 3, 2, 3},    {101, 45, 300, 12, 30, 3}, {9, 130, 50, 40, 8, 2},
                          {37, 23, 400, 3, 20, 2},   {101, 45, 300, 12, 200, 1}, {9, 130, 50, 40, 400, 1}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        std::uniform_real_distribution<float> ux(-2, c.nx + 1), uy(-2, c.ny + 1);
        std::vector<Station> st;
        for (int s = 0; s < c.nsta; s++) {
            const float i = ux(rng), j = uy(rng);
            st.push_back({i, j, s % 17 == 0 ? M : 280 + 10 * std::sin(i / 3) * std::cos(j / 4)});
        }
        std::vector<float> grids[2];
        for (int narrow = 0; narrow < 2; narrow++) {
            clear();
            mesh(c.nx, c.ny);
            OBJ_use_narrow_kernels(narrow == 1);
            OBJ_set_rad_inf(c.radius);
            OBJ_set_filter(c.filter);
            OBJ_set_num_pass(c.passes);
            ASSERT_EQ(analyze(st), 0);
            grids[narrow] = values();
        }
        int compared = 0;
        for (size_t k = 0; k < grids[0].size(); k++) {
            const float a = grids[0][k], b = grids[1][k];
            ASSERT_EQ(a == M, b == M) << k;
            if (a == M) continue;
            EXPECT_NEAR(a, b, 2e-4f) << k;
            compared++;
        }
        EXPECT_GT(compared, (int)grids[0].size() / 2);
    }
}

// A station on the last column and row takes its residual from the cell
// to its left and above: it is counted (error 0), nothing outside the grid
// is read (the sanitizers watch).
TEST_F(Object, ResidualOnLastColumnAndRow) {
    struct Case {
        int nx, ny;
        Station s;
    };
    const Case cases[] = {{6, 4, {5, 3, 7}}, {6, 4, {5, 1.5f, 7}}, {6, 4, {2.5f, 3, 7}}, {1, 4, {0, 3, 7}},
                          {6, 1, {5, 0, 7}}, {1, 1, {0, 0, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        clear();
        mesh(c.nx, c.ny);
        OBJ_set_filter(1000);
        OBJ_set_num_pass(2);
        MESS_set_str("out3");
        CaptureStdout();
        ASSERT_EQ(analyze({c.s}), 0);
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("RMS Error for field 1: 0.000000\n"), std::string::npos) << out;
        for (float v : values()) EXPECT_FLOAT_EQ(v, 7);
    }
}

TEST_F(Object, BadInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // No station at all: every value missing.
    mesh(6, 5);
    EXPECT_EQ(analyze({}), 0);
    for (float v : values()) EXPECT_EQ(v, M);

    // NaN and infinite values count as missing, also under miss=0.
    for (const char* pp : {"", "miss=0"}) {
        SCOPED_TRACE(pp);
        clear();
        mesh(6, 5);
        RES_put("plot_param", pp);
        OBJ_set_filter(1000);
        OBJ_set_num_pass(2);
        ASSERT_EQ(analyze({{2, 2, 5}, {2, 2, nan}, {2, 2, inf}, {2, 2, -inf}, {2, 2, M}}), 0);
        const float want = pp[0] != '\0' ? 1.0f : 5.0f;  // 5 + 0 + 0 + 0 + 0 over 5
        for (float v : values()) EXPECT_FLOAT_EQ(v, want);
    }

    // Stations far outside the mesh or without a position do no harm, with
    // a radius that needs bins and with one that reaches everything.
    for (float radius : {2.0f, 1e30f}) {
        SCOPED_TRACE(radius);
        clear();
        mesh(20, 20);
        OBJ_set_rad_inf(radius);
        MAP_domain(&GRD_get_grid(0)->domain);
        std::vector<float> x = {1e30f, -1e30f, M, nan, inf, 1}, y = {0, 0, M, 0, 0, 1}, v = {1, 2, 3, 4, 5, 9};
        float px, py;
        MAP_grid_tran(1, 1, &px, &py);
        x[5] = px;
        y[5] = py;
        float* z[1] = {v.data()};
        ASSERT_EQ(OBJ_analyze(x.data(), y.data(), z, 6, 1, GRD_get_grids()), 0);
        EXPECT_FLOAT_EQ(at(1, 1), 9);
    }

    // Unusable meshes: a clear message and failure, slots untouched.
    struct Mesh {
        int nx, ny;
        float dx, dy;
    };
    const Mesh bad[] = {{6, 5, 0, 1}, {6, 5, 1, 0},    {6, 5, M, 1},    {6, 5, nan, 1},
                        {6, 5, -1, 1}, {0, 5, 1, 1}, {6, 5, 1e30f, 1}, {6, 5, 1, 361}};
    for (const Mesh& b : bad) {
        SCOPED_TRACE(std::to_string(b.nx) + " " + std::to_string(b.dx) + " " + std::to_string(b.dy));
        clear();
        mesh(6, 5);
        Domain d = GRD_get_grid(0)->domain;
        d.nx = b.nx;
        d.ny = b.ny;
        d.dx = b.dx;
        d.dy = b.dy;
        GRD_get_grid(0)->domain = d;
        std::vector<float> x = {0}, y = {0}, v = {1};
        float* z[1] = {v.data()};
        CaptureStderr();
        EXPECT_EQ(OBJ_analyze(x.data(), y.data(), z, 1, 1, GRD_get_grids()), -1);
        EXPECT_NE(GetCapturedStderr().find("OBJ_analyze: Unusable analysis grid"), std::string::npos);
        EXPECT_EQ(GRD_get_grid(0)->source, 0);
    }

    // A field slot without values, or with another mesh: a message; with
    // no other field the analysis fails.
    clear();
    mesh(6, 5, 1, 1, 3);
    std::free(GRD_get_grid(1)->grid);
    GRD_get_grid(1)->grid = nullptr;
    GRD_get_grid(2)->domain.nx = 5;
    {
        std::vector<float> x = {0}, y = {0}, v0 = {1}, v1 = {2}, v2 = {3};
        float* z[3] = {nullptr, v1.data(), v2.data()};
        CaptureStderr();
        EXPECT_EQ(OBJ_analyze(x.data(), y.data(), z, 1, 3, GRD_get_grids()), -1);
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("OBJ_analyze: Grid 1 has no values on the analysis grid"), std::string::npos) << err;
        EXPECT_NE(err.find("OBJ_analyze: Grid 2 has no values"), std::string::npos) << err;
        z[0] = v0.data();
        CaptureStderr();
        EXPECT_EQ(OBJ_analyze(x.data(), y.data(), z, 1, 3, GRD_get_grids()), 0);
        GetCapturedStderr();
        EXPECT_EQ(GRD_get_grid(0)->source, 1);
    }

    // No field with data: -1 without a message.
    {
        float* z[2] = {nullptr, nullptr};
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(OBJ_analyze(nullptr, nullptr, z, 0, 2, GRD_get_grids()), -1);
        EXPECT_EQ(GetCapturedStdout() + GetCapturedStderr(), "");
    }

    // Parameters set by the caller that cannot work: a message and failure.
    for (int k = 0; k < 3; k++) {
        clear();
        mesh(6, 5);
        if (k == 0) OBJ_set_filter(-1);
        if (k == 1) OBJ_set_rad_inf(nan);
        if (k == 2) {
            OBJ_set_num_pass(2);
            OBJ_set_converg(0);
        }
        CaptureStderr();
        EXPECT_EQ(analyze({{1, 1, 1}}), -1) << k;
        EXPECT_NE(GetCapturedStderr().find("OBJ_analyze: Unusable parameters"), std::string::npos) << k;
    }
}

// ---- against the numpy reference ----

struct Result {
    std::vector<std::string> rms;              // "F VALUE" or "F none", in order
    std::vector<std::vector<float>> fields;    // values of every field
    std::vector<std::pair<int, int>> near;
    int nx = 0, ny = 0;
};

// Reads the reference file, or the tool's output (messages and grids).
Result parse(const std::string& text) {
    Result r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "rms") {
            std::string f, v;
            ls >> f >> v;
            r.rms.push_back(f + " " + v);
        } else if (line.rfind("RMS Error for field ", 0) == 0) {
            int f = 0;
            char v[64] = "";
            if (std::sscanf(line.c_str(), "RMS Error for field %d: %63s", &f, v) == 2)
                r.rms.push_back(std::to_string(f) + " " + (std::strcmp(v, "no") == 0 ? "none" : v));
        } else if (word == "field") {
            int f;
            ls >> f >> r.nx >> r.ny;
            std::vector<float> vals((size_t)r.nx * r.ny);
            for (float& v : vals) in >> v;
            r.fields.push_back(vals);
        } else if (word == "near") {
            int i, j;
            ls >> i >> j;
            r.near.emplace_back(i, j);
        }
    }
    return r;
}

TEST(ObjectReference, AgreesWithNumpy) {
    const std::string ref = ZOR_REFERENCE_DIR;
    const std::string tool = zor_test::binary_dir() + "/tests/obj_grid";
    const char* cases[] = {"basic",   "object_param", "min_sta", "miss",   "radius",
                           "outside", "spacing",      "wide",    "gentle", "realdata"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        const std::string base = ref + "/" + name;
        if (!zor_test::exists(base + ".ref")) {
            ASSERT_STREQ(name, "realdata") << "reference missing";
            std::printf("realdata station table absent: real-data case skipped\n");
            continue;
        }
        std::string args;
        std::ifstream af(base + ".args");
        for (std::string a; std::getline(af, a);) args += " '" + a + "'";
        std::string out;
        ASSERT_EQ(zor_test::run_command(tool + args + " < " + base + ".csv", &out), 0) << out;
        const Result got = parse(out), want = parse(zor_test::slurp(base + ".ref"));
        ASSERT_EQ(got.fields.size(), want.fields.size());
        ASSERT_EQ(got.nx, want.nx);
        ASSERT_EQ(got.ny, want.ny);
        ASSERT_EQ(got.rms.size(), want.rms.size());
        for (size_t k = 0; k < want.rms.size(); k++) {
            std::istringstream g(got.rms[k]), w(want.rms[k]);
            int gf, wf;
            std::string gv, wv;
            g >> gf >> gv;
            w >> wf >> wv;
            EXPECT_EQ(gf, wf) << k;
            if (wv == "none" || gv == "none") {
                EXPECT_EQ(gv, wv) << k;
            } else {
                const double a = std::stod(gv), b = std::stod(wv);
                EXPECT_LE(std::fabs(a - b), 1e-4 * std::fabs(b) + 1e-6) << "rms " << k << ": " << a << " vs " << b;
            }
        }
        std::vector<char> skip((size_t)want.nx * want.ny, 0);
        for (auto [i, j] : want.near) skip[(size_t)j * want.nx + i] = 1;
        int compared = 0, bad = 0;
        for (size_t f = 0; f < want.fields.size(); f++)
            for (size_t k = 0; k < skip.size(); k++) {
                if (skip[k]) continue;
                const float a = got.fields[f][k], b = want.fields[f][k];
                compared++;
                // The analysis sums weights in single precision: a few units in the
                // last place of large values.
                const bool same = (a == M || b == M) ? a == b : std::fabs(a - b) <= 5e-4f + 1e-6f * std::fabs(b);
                if (!same && bad++ < 10) ADD_FAILURE() << "field " << f + 1 << " point " << k << ": " << a << " vs " << b;
            }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(compared, 0);
    }
}

TEST(ObjectTool, RefusesBadInput) {
    const std::string tool = zor_test::binary_dir() + "/tests/obj_grid";
    struct Case {
        const char* args;
        const char* input;
        int status;
    };
    const Case cases[] = {
        {"41 31 1 1", "1,2,x\n", 2},
        {"41 31 1 1", "1,2,3\n1,2\n", 2},
        {"41 31", "1,2,3\n", 2},
        {"41 31 0 1", "1,2,3\n", 1},
        {"1 31 1 1", "0,2,3\n", 0},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(zor_test::run_command("printf '" + std::string(c.input) + "' | " + tool + " " + c.args + " 2>&1", &out),
                  c.status)
            << c.args << ": " << out;
    }
}

}  // namespace
