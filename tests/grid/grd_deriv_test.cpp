// Finite-difference operators and the calculator functions built on them
// (derivatives, kinematics, geostrophic wind, Q-vector), and the wind and
// vector functions: stencils at edges, poles and missing neighbours,
// refusals, analytic fields, results against numpy, units and descriptions.
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "grid/grd_calc_internal.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const float M = -9999.0f;
const std::string kInvalid = "GRD_math: Invalid grids\n";

// A projected grid (polar stereographic around 60N 100W) of nx by ny points
// spaced dx, dy map units, with a map factor unless it is -9999.
Domain projected(float dx, float dy, int nx, int ny, float factor = M) {
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_POLAR;
    d.plat = 90;
    d.clat = 60;
    d.clon = d.plon = -100;
    d.param[2] = factor;
    d.dx = dx;
    d.dy = dy;
    d.nx = nx;
    d.ny = ny;
    return d;
}

Domain lat_lon(float clat, float dx, float dy, int nx, int ny) {
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.clat = clat;
    d.clon = d.plon = -100;
    d.dx = dx;
    d.dy = dy;
    d.nx = nx;
    d.ny = ny;
    return d;
}

using Field = std::function<float(int i, int j)>;

// An operand: a grid or a constant.
struct Opd {
    GRD_report* grid;
    float value;
};
Opd G(GRD_report* g) { return {g, M}; }
Opd C(float v) { return {nullptr, v}; }

class Deriv : public zor_test::GridTest {
  protected:
    std::deque<GRD_report> made;
    Domain current;

    void SetUp() override {
        GridTest::SetUp();
        // A current map domain that every call must leave current.
        DOM_init(&current);
        current.proj = PROJ_LAMBERT;
        current.plat = 25;
        current.plon = -95;
        current.param[0] = current.param[1] = 25;
        current.clat = 38;
        current.clon = -95;
        current.dx = current.dy = 1;
        current.nx = 61;
        current.ny = 41;
        MAP_domain(&current);
    }
    void TearDown() override {
        for (auto& g : made) std::free(g.grid);
        GridTest::TearDown();
    }
    void expect_current(const std::string& what) {
        Domain now;
        MAP_get_domain(&now);
        Domain want = current;
        MAP_domain(&want);
        MAP_get_domain(&want);
        MAP_domain(&now);
        EXPECT_EQ(std::memcmp(&now, &want, sizeof now), 0) << what << " changed the current map domain";
    }

    GRD_report* on(const Domain& d, const Field& f, const char* units = "m/s", const char* abbr = "hght") {
        std::vector<float> v;
        for (int j = 0; j < d.ny; j++)
            for (int i = 0; i < d.nx; i++) v.push_back(f(i, j));
        made.push_back(make_grid(d.nx, d.ny, v));
        GRD_report* g = &made.back();
        g->domain = d;
        g->var = VAR_search_var_num(abbr);
        std::strcpy(g->units, units);
        GRD_make_datatype(g);
        return g;
    }
    GRD_report* empty() {
        made.push_back(zor_test::empty_grid());
        return &made.back();
    }
    // Runs word into out (a new record when NULL), with out2 for the
    // two-grid functions; NULL when refused, the messages in err.
    GRD_report* run(const char* word, const std::vector<Opd>& ops, std::string* err = nullptr,
                    GRD_report* out = nullptr, GRD_report* out2 = nullptr) {
        if (out == nullptr) out = empty();
        const bool two = GRD_is_vect_func(word) == 1;
        if (two && out2 == nullptr) out2 = empty();
        GRD_report* l[GRD_MATH_MAX + 2] = {out, out2};
        float v[GRD_MATH_MAX + 2];
        std::fill(std::begin(v), std::end(v), M);
        const int first = two ? 2 : 1;
        for (size_t k = 0; k < ops.size(); k++) {
            l[first + k] = ops[k].grid;
            v[first + k] = ops[k].value;
        }
        CaptureStderr();
        const int r = GRD_math(word, l, v);
        const std::string e = GetCapturedStderr();
        if (err != nullptr) *err = e;
        return r == 1 ? out : nullptr;
    }
};

void expect_all(const GRD_report* g, const Field& want, double tol, const std::string& what) {
    ASSERT_NE(g, nullptr) << what;
    ASSERT_NE(g->grid, nullptr) << what;
    const int nx = g->domain.nx, ny = g->domain.ny;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const float w = want(i, j), got = g->grid[j * nx + i];
            if (w == M)
                EXPECT_EQ(got, M) << what << " at " << i << "," << j;
            else
                EXPECT_NEAR(got, w, tol) << what << " at " << i << "," << j;
        }
}

// ---- the operators ----

TEST_F(Deriv, StencilsAtEdgesPolesAndMissingNeighbours) {
    // A field growing by 1 per column, spacing 0.5: 2 everywhere, the edge
    // columns included; 0 along y; 1 with a map factor of 2.
    const Field column = [](int i, int) { return (float)i; };
    GRD_report* ramp = on(projected(0.5f, 0.5f, 5, 4), column);
    GRD_report* ramp2 = on(projected(0.5f, 0.5f, 5, 4, 2), column);
    GRD_report o1 = zor_test::empty_grid(), o2 = zor_test::empty_grid(), o3 = zor_test::empty_grid();
    ASSERT_EQ(GRD_dx(ramp, &o1), 0);
    ASSERT_EQ(GRD_dy(ramp, &o2), 0);
    ASSERT_EQ(GRD_dx(ramp2, &o3), 0);
    EXPECT_EQ(o1.domain.nx, -9999);  // only the values are written
    for (int p = 0; p < 20; p++) {
        EXPECT_NEAR(o1.grid[p], 2, 1e-6) << p;
        EXPECT_NEAR(o2.grid[p], 0, 1e-6) << p;
        EXPECT_NEAR(o3.grid[p], 1, 1e-6) << p;
    }

    // Beside a missing neighbour one-sided; with both neighbours
    // unavailable 0; a missing point stays missing.
    GRD_report* gappy = on(projected(1, 1, 5, 1), [](int i, int) { return std::vector<float>{1, 2, 4, M, 7}[i]; });
    ASSERT_EQ(GRD_dx(gappy, &o1), 0);  // an output array is reused
    const float want[] = {1, 1.5f, 2, M, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(o1.grid[i], want[i]) << i;

    // The Laplacian of x squared is 2 at every point, both edge columns
    // included; a point of the second row with a missing southern neighbour
    // has no room for its y term.
    GRD_report* sq = on(projected(1, 1, 6, 3), [](int i, int) { return (float)(i * i); });
    GRD_report lap = zor_test::empty_grid();
    ASSERT_EQ(GRD_laplacian(sq, &lap), 0);
    for (int p = 0; p < 18; p++) EXPECT_NEAR(lap.grid[p], 2, 1e-5) << p;
    GRD_report* hole = on(projected(1, 1, 3, 4), [](int i, int j) { return i == 1 && j == 2 ? M : (float)(j * j); });
    GRD_report lap2 = zor_test::empty_grid();
    ASSERT_EQ(GRD_laplacian(hole, &lap2), 0);
    EXPECT_EQ(lap2.grid[1 * 3 + 1], M);
    EXPECT_NEAR(lap2.grid[1 * 3 + 0], 2, 1e-5);
    EXPECT_EQ(lap2.grid[3 * 3 + 1], M);          // the south edge needs the two rows above
    EXPECT_NEAR(lap2.grid[3 * 3 + 0], 2, 1e-5);

    // A missing z in the convergence is missing there; without z the plain
    // convergence. The second deformation of v growing eastward is negative.
    GRD_report* u = on(projected(1, 1, 3, 3), [](int i, int) { return (float)i; });
    GRD_report* v = on(projected(1, 1, 3, 3), [](int i, int) { return (float)(2 * i); });
    GRD_report* zero = on(projected(1, 1, 3, 3), [](int, int) { return 0.0f; });
    GRD_report* z = on(projected(1, 1, 3, 3), [](int i, int j) { return i == 2 && j == 0 ? M : 3.0f; });
    GRD_report cz = zor_test::empty_grid(), c = zor_test::empty_grid(), d2 = zor_test::empty_grid();
    ASSERT_EQ(GRD_converge(u, v, z, &cz), 0);
    ASSERT_EQ(GRD_converge(u, v, nullptr, &c), 0);
    ASSERT_EQ(GRD_deformation2(zero, v, &d2), 0);
    EXPECT_EQ(cz.grid[2], M);
    for (int p = 0; p < 9; p++) {
        EXPECT_NEAR(c.grid[p], -1, 1e-6) << p;
        if (p != 2) {
            EXPECT_NEAR(cz.grid[p], -3, 1e-6) << p;
        }
        EXPECT_NEAR(d2.grid[p], -2, 1e-6) << p;
    }

    // Latitude/longitude from pole to pole: the rows at 90 and -90 are
    // missing from every operator but d/dy.
    const Domain globe = lat_lon(0, 2.5f, 2.5f, 4, 73);
    GRD_report* a = on(globe, [](int i, int j) { return (float)(i + j * j); });
    GRD_report* b = on(globe, [](int i, int j) { return (float)(i * j); });
    const std::map<std::string, std::function<int(GRD_report*)>> ops = {
        {"GRD_dx", [&](GRD_report* o) { return GRD_dx(a, o); }},
        {"GRD_dy", [&](GRD_report* o) { return GRD_dy(a, o); }},
        {"GRD_laplacian", [&](GRD_report* o) { return GRD_laplacian(a, o); }},
        {"GRD_converge", [&](GRD_report* o) { return GRD_converge(a, b, nullptr, o); }},
        {"GRD_vorticity", [&](GRD_report* o) { return GRD_vorticity(a, b, o); }},
        {"GRD_deformation1", [&](GRD_report* o) { return GRD_deformation1(a, b, o); }},
        {"GRD_deformation2", [&](GRD_report* o) { return GRD_deformation2(a, b, o); }},
        {"GRD_advection", [&](GRD_report* o) { return GRD_advection(a, b, a, o); }},
    };
    for (const auto& [name, op] : ops) {
        GRD_report o = zor_test::empty_grid();
        ASSERT_EQ(op(&o), 0) << name;
        for (int i = 0; i < 4; i++) {
            for (int row : {0, 72}) {
                if (name == "GRD_dy")
                    EXPECT_NE(o.grid[row * 4 + i], M) << name << " row " << row;
                else
                    EXPECT_EQ(o.grid[row * 4 + i], M) << name << " row " << row;
            }
            EXPECT_NE(o.grid[36 * 4 + i], M) << name;
        }
        std::free(o.grid);
    }
    for (GRD_report* g : {&o1, &o2, &o3, &lap, &lap2, &cz, &c, &d2}) std::free(g->grid);
}

TEST_F(Deriv, OperatorsRefuseWhatTheyCannotWorkOn) {
    const Field f = [](int i, int j) { return (float)(i + j); };
    GRD_report* g = on(projected(1, 1, 4, 3), f);
    GRD_report* small = on(projected(1, 1, 3, 3), f);
    GRD_report* flat = on(projected(0, 1, 4, 3), f);
    GRD_report* down = on(projected(1, -1, 4, 3), f);
    GRD_report* nan = on(projected(NAN, 1, 4, 3), f);
    GRD_report* nofactor = on(projected(1, 1, 4, 3, 0), f);
    GRD_report* flat_ll = on(lat_lon(40, 0, 1, 4, 3), f);
    GRD_report* hollow = empty();
    const std::string spacing = ": Invalid grid spacing\n", self = ": Output grid is one of the inputs\n",
                      invalid = ": Invalid grids\n";
    GRD_report out = zor_test::empty_grid();
    const struct {
        const char* name;
        std::function<int()> call;
        std::string message;
    } cases[] = {
        {"GRD_dx", [&] { return GRD_dx(flat, &out); }, spacing},
        {"GRD_dy", [&] { return GRD_dy(down, &out); }, spacing},
        {"GRD_laplacian", [&] { return GRD_laplacian(nan, &out); }, spacing},
        {"GRD_vorticity", [&] { return GRD_vorticity(nofactor, g, &out); }, spacing},
        {"GRD_dx", [&] { return GRD_dx(flat_ll, &out); }, spacing},
        {"GRD_dx", [&] { return GRD_dx(g, g); }, self},
        {"GRD_advection", [&] { return GRD_advection(g, small, g, g); }, invalid},
        {"GRD_advection", [&] { return GRD_advection(g, g, g, g); }, self},
        {"GRD_deformation1", [&] { return GRD_deformation1(g, small, &out); }, invalid},
        {"GRD_converge", [&] { return GRD_converge(g, g, small, &out); }, invalid},
        {"GRD_dy", [&] { return GRD_dy(hollow, &out); }, invalid},
        {"GRD_dy", [&] { return GRD_dy(g, nullptr); }, invalid},
    };
    for (const auto& c : cases) {
        CaptureStderr();
        EXPECT_EQ(c.call(), -1) << c.name << c.message;
        EXPECT_EQ(GetCapturedStderr(), c.name + c.message);
        EXPECT_EQ(out.grid, nullptr) << c.name;
    }
    // An output sharing an input's values is the input.
    GRD_report alias = *g;
    alias.domain.nx = -9999;
    CaptureStderr();
    EXPECT_EQ(GRD_dx(g, &alias), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_dx" + self);
    EXPECT_EQ(g->grid[5], f(1, 1));

    // Through the calculator an operator's refusal fails the function.
    std::string err;
    EXPECT_EQ(run("dx", {G(flat)}, &err), nullptr);
    EXPECT_EQ(err, "GRD_dx" + spacing);
    EXPECT_EQ(run("rvort", {G(nofactor), G(nofactor)}, &err), nullptr);
    EXPECT_EQ(err, "GRD_vorticity" + spacing);
}

// ---- calculator functions ----

TEST_F(Deriv, AnalyticFieldsOnAProjectedGrid) {
    // Map coordinates of the points (100 km units, y northward) of a grid
    // with a map factor: x = 0.6 * 1.5 i, y = -0.4 * 1.5 j.
    const Domain d = projected(0.6f, 0.4f, 9, 7, 1.5f);
    const auto X = [](int i) { return 0.9 * i - 3; };
    const auto Y = [](int j) { return -0.6 * j + 2; };
    const double c = 3, k = 2, a = 4, b = -5, u0 = 7, v0 = -3;
    GRD_report* su = on(d, [&](int, int j) { return (float)(-c * Y(j)); });
    GRD_report* sv = on(d, [&](int i, int) { return (float)(c * X(i)); });
    GRD_report* ku = on(d, [&](int i, int) { return (float)(k * X(i)); });
    GRD_report* kv = on(d, [&](int, int j) { return (float)(k * Y(j)); });
    GRD_report* s = on(d, [&](int i, int j) { return (float)(a * X(i) + b * Y(j)); }, "K");
    GRD_report* uu = on(d, [&](int, int) { return (float)u0; });
    GRD_report* vv = on(d, [&](int, int) { return (float)v0; });
    const struct {
        const char* word;
        std::vector<Opd> ops;
        double want;
    } cases[] = {
        {"rvort", {G(su), G(sv)}, 2 * c},   {"conv", {G(su), G(sv)}, 0}, {"diverg", {G(su), G(sv)}, 0},
        {"def1", {G(su), G(sv)}, 0},        {"def2", {G(su), G(sv)}, 0}, {"conv", {G(ku), G(kv)}, -2 * k},
        {"diverg", {G(ku), G(kv)}, 2 * k},  {"def1", {G(ku), G(kv)}, 0}, {"rvort", {G(ku), G(kv)}, 0},
        {"adv", {G(uu), G(vv), G(s)}, -(u0 * a + v0 * b)},
        {"vconv", {G(ku), G(kv), G(uu)}, -2 * k * u0},
        {"dx", {G(s)}, a},                   {"dy", {G(s)}, b},            {"lapl", {G(s)}, 0},
    };
    for (const auto& cs : cases) {
        GRD_report* r = run(cs.word, cs.ops);
        expect_all(r, [&](int, int) { return (float)cs.want; }, 1e-5 * 30, cs.word);
    }
}

// The numpy reference: grids, operand fields and expected results.
struct Reference {
    std::map<std::string, Domain> grids;
    struct Case {
        std::string grid, file, func;
        int component;
        std::vector<std::string> ops;
    };
    std::vector<Case> cases;
};

std::vector<float> read_f32(const std::string& path, size_t n) {
    std::vector<float> v(n);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(v.data()), (std::streamsize)(n * sizeof(float)));
    if (!in) v.clear();
    return v;
}

TEST_F(Deriv, ResultsAgreeWithNumpy) {
    const std::string dir = ZOR_REFERENCE_DIR;
    std::ifstream list(dir + "/cases.txt");
    if (!list) GTEST_SKIP() << "no numpy results in " << dir << " (run through ctest)";
    Reference ref;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream w(line);
        std::string first;
        w >> first;
        if (first == "grid") {
            std::string name;
            int proj, nx, ny;
            float clat, dx, dy, mf;
            w >> name >> proj >> clat >> dx >> dy >> nx >> ny >> mf;
            Domain d = proj == PROJ_LATLON ? lat_lon(clat, dx, dy, nx, ny) : projected(dx, dy, nx, ny, mf);
            d.proj = proj;
            d.clat = clat;
            ref.grids[name] = d;
        } else {
            Reference::Case c;
            c.grid = first;
            w >> c.file >> c.func >> c.component;
            for (std::string op; w >> op;) c.ops.push_back(op);
            ref.cases.push_back(c);
        }
    }
    ASSERT_EQ(ref.grids.size(), 3u);
    ASSERT_GE(ref.cases.size(), 39u);

    std::map<std::string, GRD_report*> fields;
    for (const auto& [name, d] : ref.grids)
        for (const char* f : {"u", "v", "s"}) {
            const std::vector<float> v = read_f32(dir + "/" + name + "_" + f + ".f32", (size_t)d.nx * d.ny);
            ASSERT_FALSE(v.empty()) << name << " " << f;
            fields[name + f] = on(d, [&v, nx = d.nx](int i, int j) { return v[(size_t)j * nx + i]; });
        }
    for (const auto& c : ref.cases) {
        const Domain& d = ref.grids[c.grid];
        const size_t n = (size_t)d.nx * d.ny;
        const std::vector<float> want = read_f32(dir + "/" + c.file, n);
        ASSERT_EQ(want.size(), n) << c.file;
        // The kinematic functions also take the wind in knots, which they
        // convert, and refuse a wind without units; the other operands are
        // given as they are.
        const bool kinematic = GRD_calc_lookup(c.func.c_str())->family == GRD_FAM_KINEM;
        for (const auto& [wind_units, factor] :
             {std::pair{"m/s", 1.0f}, {"knt", 1.943844f}, {"", 1.0f}}) {
            if (!kinematic && wind_units[0] != 'm') continue;
            std::vector<Opd> ops;
            for (size_t k = 0; k < c.ops.size(); k++) {
                const GRD_report* f = fields.at(c.grid + c.ops[k]);
                if (k >= 2 || !kinematic) {
                    ops.push_back(G(const_cast<GRD_report*>(f)));
                    continue;
                }
                ops.push_back(G(on(d, [f, factor, nx = d.nx](int i, int j) { return f->grid[j * nx + i] * factor; },
                                   wind_units)));
            }
            GRD_report* o2 = empty();
            std::string err;
            GRD_report* r = run(c.func.c_str(), ops, &err, nullptr, o2);
            const std::string what = c.grid + " " + c.func + " " + std::to_string(c.component) + " wind in " +
                                     (wind_units[0] != '\0' ? wind_units : "no units");
            if (wind_units[0] == '\0') {
                EXPECT_EQ(r, nullptr) << what;
                EXPECT_NE(err.find(c.func + ": grid operand 1"), std::string::npos) << what << ": " << err;
                EXPECT_NE(err.find("has no units"), std::string::npos) << what << ": " << err;
                continue;
            }
            ASSERT_NE(r, nullptr) << what << ": " << err;
            if (kinematic) {
                // Per second, whatever the wind's units; times the scalar's.
                const std::string units = c.ops.size() == 3 ? "1e-05 m/s/s" : "1e-05 /s";
                EXPECT_EQ(std::string(r->units), units) << what;
            }
            const float* got = c.component == 2 ? o2->grid : r->grid;
            double top = 0;
            for (float x : want)
                if (x != M) top = std::max(top, std::fabs((double)x));
            // A wind converted from knots differs from numpy's by the
            // rounding of the conversion, which the differences magnify
            // near the poles (a wind left in knots would be 94% off).
            const double near = wind_units[0] == 'k' ? 1e-3 : 1e-6;
            int bad = 0;
            for (size_t p = 0; p < n && bad < 5; p++) {
                const bool ok = want[p] == M ? got[p] == M
                                             : got[p] != M && std::fabs((double)got[p] - want[p]) <=
                                                                  near * top + 1e-5 * std::fabs((double)want[p]);
                if (!ok) {
                    ADD_FAILURE() << what << " point " << p << ": " << got[p] << " numpy " << want[p];
                    bad++;
                }
            }
        }
    }
}

TEST_F(Deriv, UnitsDescriptionsAndSigns) {
    const Domain d = lat_lon(40, 1, 1, 6, 5);
    GRD_report* t = on(d, [](int i, int j) { return (float)(280 + i * j + 0.5 * i * i); }, "K", "t");
    GRD_report* o2 = empty();
    GRD_report* g = run("grad", {G(t)}, nullptr, nullptr, o2);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->units, "1e-05 K/m");
    EXPECT_STREQ(o2->units, "1e-05 K/m");
    EXPECT_NE(std::string(g->info).find("Gradient"), std::string::npos) << g->info;
    ASSERT_NE(o2->grid, nullptr);
    GRD_report* l = run("lapl", {G(t)});
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->units, "1e-10 K/m^2");
    EXPECT_NE(std::string(l->info).find("Laplacian"), std::string::npos) << l->info;
    // The derivatives along x and y name the variable they came from.
    for (const auto& [func, word] : {std::pair{"dx", "Temperature X Derivative"}, {"dy", "Temperature Y Derivative"}}) {
        GRD_report* d1 = run(func, {G(t)});
        ASSERT_NE(d1, nullptr) << func;
        EXPECT_STREQ(d1->units, "1e-05 K/m") << func;
        EXPECT_NE(std::string(d1->info).find(word), std::string::npos) << d1->info;
    }

    // Speed: described from u with the word Speed, unless a result name is
    // given; the description then is the rebuilt one.
    GRD_report* u = on(d, [](int i, int j) { return (float)(i - j); }, "m/s", "uwnd");
    GRD_report* v = on(d, [](int i, int j) { return (float)(i * j % 4 == 1 ? M : j + 0.3 * i * i); }, "m/s", "vwnd");
    GRD_report* sp = run("spd", {G(u), G(v)});
    GRD_report* ws = run("spd-ws", {G(u), G(v)});
    ASSERT_NE(sp, nullptr);
    ASSERT_NE(ws, nullptr);
    EXPECT_NE(std::string(sp->info).find("Speed"), std::string::npos) << sp->info;
    GRD_make_datatype(ws);
    const std::string rebuilt = ws->info;
    GRD_report* ws2 = run("spd-ws", {G(u), G(v)});
    EXPECT_EQ(std::string(ws2->info), rebuilt);
    EXPECT_EQ(std::string(ws2->info).find("Speed"), std::string::npos) << ws2->info;

    // Divergence is the convergence times -1 wherever it is not missing.
    GRD_report* cv = run("conv", {G(u), G(v)});
    GRD_report* dv = run("diverg", {G(u), G(v)});
    ASSERT_NE(cv, nullptr);
    ASSERT_NE(dv, nullptr);
    EXPECT_NE(std::string(cv->info).find("Convergence"), std::string::npos) << cv->info;
    // The other kinematics name the grid they came from too.
    GRD_report* tt = on(d, [](int i, int j) { return (float)(280 + i - j); }, "K", "t");
    for (const auto& [func, ops, word] :
         {std::tuple{"vconv", std::vector<Opd>{G(u), G(v), G(tt)}, "Temperature Convergence"},
          {"conv", {G(u), G(v), G(tt)}, "Temperature Convergence"}}) {
        GRD_report* k = run(func, ops);
        ASSERT_NE(k, nullptr) << func;
        EXPECT_NE(std::string(k->info).find(word), std::string::npos) << k->info;
    }
    // The absolute vorticity of a wind in knots is that of the same wind in
    // m/s: the Coriolis parameter is added to a vorticity per second.
    GRD_report* av = run("avort", {G(u), G(v)});
    GRD_report* uk = on(d, [u](int i, int j) { return u->grid[j * 6 + i] * 1.943844f; }, "knt", "uwnd");
    GRD_report* vk = on(d, [v](int i, int j) { return v->grid[j * 6 + i] == M ? M : v->grid[j * 6 + i] * 1.943844f; },
                        "knt", "vwnd");
    GRD_report* avk = run("avort", {G(uk), G(vk)});
    ASSERT_NE(av, nullptr);
    ASSERT_NE(avk, nullptr);
    EXPECT_STREQ(avk->units, "1e-05 /s");
    expect_all(avk, [av](int i, int j) { return av->grid[j * 6 + i]; }, 1e-4, "avort in knots");
    int present = 0;
    for (int p = 0; p < 30; p++) {
        EXPECT_EQ(cv->grid[p] == M, dv->grid[p] == M) << p;
        if (cv->grid[p] == M) continue;
        EXPECT_FLOAT_EQ(dv->grid[p], -cv->grid[p]) << p;
        present++;
    }
    EXPECT_GT(present, 10);
    EXPECT_LT(present, 30);
    EXPECT_STREQ(cv->units, "1e-05 /s");

    // Units and descriptions are whole, every power of m in them: a
    // Laplacian of precipitable water, its advection and convergence.
    GRD_report* pw = on(d, [](int i, int j) { return (float)(20 + i * j); }, "kg/m^2", "t");
    for (const auto& [func, ops, units] :
         {std::tuple{"lapl", std::vector<Opd>{G(pw)}, "1e-10 kg/m^2/m^2"},
          {"adv", {G(u), G(v), G(pw)}, "1e-05 kg/m^2/s"},
          {"vconv", {G(u), G(v), G(pw)}, "1e-05 kg/m^2/s"}}) {
        GRD_report* k = run(func, ops);
        ASSERT_NE(k, nullptr) << func;
        EXPECT_STREQ(k->units, units) << func;
        const std::string info = k->info, tail = std::string(" (") + units + ")";
        ASSERT_GE(info.size(), tail.size()) << info;
        EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
    }
    // Units the field cannot hold are refused, not cut into another unit.
    GRD_report* deep = on(d, [](int i, int j) { return (float)(i + j); }, "1e-10 kg/m^2/s/m^2/m^2/m^2/m^2/m^2/m^2", "t");
    std::string err;
    const GRD_report* refused = run("lapl", {G(deep)}, &err);
    EXPECT_TRUE(refused == nullptr);
    EXPECT_NE(err.find("Unit text too long"), std::string::npos) << err;
    // A grid without units gives a derivative labelled by its scale, which
    // its values carry.
    GRD_report* bare = on(d, [](int i, int j) { return (float)(i + j); }, "", "t");
    for (const auto& [func, units] : {std::pair{"dx", "1e-05 /m"}, {"dy", "1e-05 /m"}, {"lapl", "1e-10 /m^2"}}) {
        GRD_report* k = run(func, {G(bare)});
        ASSERT_NE(k, nullptr) << func;
        EXPECT_STREQ(k->units, units) << func;
        const std::string info = k->info, tail = std::string(" (") + units + ")";
        EXPECT_EQ(info.substr(info.size() - std::min(info.size(), tail.size())), tail) << info;
    }
}

// A result of a vector is named by its function and the vector: the
// wind of the components' level, not the u component.
TEST_F(Deriv, VectorResultsNameTheirVector) {
    const Domain d = lat_lon(40, 1, 1, 6, 5);
    auto grid = [&](const char* abbr, int ltype, int level, const char* units = "m/s") {
        GRD_report* g = on(d, [](int i, int j) { return (float)(i * 0.5 - j + (i * j) % 3); }, units, abbr);
        g->ltype = ltype;
        g->level = level;
        return g;
    };
    GRD_report* u = grid("uwnd", 100, 500);
    GRD_report* v = grid("vwnd", 100, 500);
    GRD_report* us = grid("uwnd", 1, 0);
    GRD_report* vs = grid("vwnd", 1, 0);
    GRD_report* u8 = grid("uwnd", 100, 850);
    GRD_report* v8 = grid("vwnd", 100, 850);
    GRD_report* tu = grid("t", 100, 500);
    const struct {
        const char* word;
        std::vector<Opd> ops;
        int label_type;
        const char* info;
    } cases[] = {
        {"diverg", {G(u), G(v)}, 0, "Divergence of the 500 mb wind (1e-05 /s)"},
        {"diverg", {G(us), G(vs)}, 0, "Divergence of the surface wind (1e-05 /s)"},
        {"conv", {G(u), G(v)}, 0, "Convergence of the 500 mb wind (1e-05 /s)"},
        {"rvort", {G(u), G(v)}, 0, "Relative vorticity of the 500 mb wind (1e-05 /s)"},
        {"avort", {G(us), G(vs)}, 0, "Absolute vorticity of the surface wind (1e-05 /s)"},
        {"def1", {G(u), G(v)}, 0, "Stretching Deformation of the 500 mb wind (1e-05 /s)"},
        {"def2", {G(u), G(v)}, 0, "Shearing Deformation of the 500 mb wind (1e-05 /s)"},
        {"spd", {G(u), G(v)}, 0, "Speed of the 500 mb wind (m/s)"},
        {"vdiff", {G(u), G(v), G(u8), G(v8)}, 0, "Vector Diff of the 500 mb wind and the 850 mb wind (m/s)"},
        // Labels without levels name the vector alone; two grids that are
        // no components of one vector are both named.
        {"diverg", {G(u), G(v)}, -2, "Divergence of the wind (1e-05 /s)"},
        {"diverg", {G(tu), G(v)}, 0, "Divergence of the 500 mb vector of Temperature and v-component of wind (1e-05 /s)"},
    };
    for (const auto& c : cases) {
        PLT_set_label_type(c.label_type);
        GRD_report* o = run(c.word, c.ops);
        ASSERT_NE(o, nullptr) << c.word;
        EXPECT_STREQ(o->info, c.info) << c.word;
    }
    PLT_set_label_type(0);
    // The time words of the output's period lead.
    GRD_report* o = empty();
    o->time = 3006012;
    o = run("diverg", {G(u), G(v)}, nullptr, o);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->info, "6 hour avg Divergence of the 500 mb wind (1e-05 /s)");
}

TEST_F(Deriv, CoriolisGeostrophicWindAndQVector) {
    // Absolute vorticity of a wind without relative vorticity at 30N; the
    // pole rows of a global grid stay missing.
    GRD_report* z0 = on(lat_lon(30, 1, 1, 3, 1), [](int, int) { return 5.0f; });
    GRD_report* av = run("avort", {G(z0), G(z0)});
    expect_all(av, [](int, int) { return 7.292f; }, 1e-4, "avort at 30N");
    GRD_report* zg = on(lat_lon(0, 5, 2.5f, 3, 73), [](int, int) { return 5.0f; });
    GRD_report* avg = run("avort", {G(zg), G(zg)});
    ASSERT_NE(avg, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(avg->grid[i], M);
        EXPECT_EQ(avg->grid[72 * 3 + i], M);
        EXPECT_NEAR(avg->grid[36 * 3 + i], 0, 1e-5);
    }

    // Heights rising 10 m per 100 km eastward at 45N, given in km.
    const Domain d45 = lat_lon(45, 1, 1, 5, 1);
    const double hx = 1.11195 * std::cos(45 * 0.017453292519943334);
    GRD_report* h = on(d45, [&](int i, int) { return (float)(i * hx / 100); }, "km");
    GRD_report* vg = run("vgeos", {G(h)});
    GRD_report* ug = run("ugeos", {G(h)});
    expect_all(vg, [](int, int) { return (float)(9.8 * 10 / (14.584 * std::sqrt(0.5))); }, 1e-3, "vgeos");
    expect_all(ug, [](int, int) { return 0.0f; }, 1e-6, "ugeos");
    EXPECT_NEAR(vg->grid[2], 9.50, 0.01);
    EXPECT_STREQ(vg->units, "m/s");
    EXPECT_STREQ(h->units, "m");

    // On the equator the division by f stores missing values.
    GRD_report* he = on(lat_lon(0, 1, 1, 3, 3), [](int i, int j) { return (float)(i + j); }, "m");
    GRD_report* ue = run("ugeos", {G(he)});
    ASSERT_NE(ue, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ue->grid[3 + i], M);
        EXPECT_NE(ue->grid[i], M);
    }

    // The Q-vector from the geostrophic wind's and the temperature's
    // derivatives, on an isobaric output only.
    const Domain dq = lat_lon(45, 1, 1, 7, 6);
    GRD_report* z = on(dq, [](int i, int j) { return (float)(5500 + 3 * i * i - 2 * i * j + 4 * j * j); }, "m");
    GRD_report* t = on(dq, [](int i, int j) { return (float)(-20 + 0.5 * i * j - 0.3 * j * j + i); }, "C");
    for (const char* w : {"uq", "vq"}) {
        GRD_report* sfc = empty();
        sfc->ltype = 1;
        sfc->level = 0;
        std::string err;
        EXPECT_EQ(run(w, {G(z), G(t)}, &err, sfc), nullptr) << w;
        EXPECT_EQ(err, kInvalid) << w;
        EXPECT_EQ(sfc->grid, nullptr);
        GRD_report* none = empty();
        none->ltype = 100;
        none->level = 0;
        EXPECT_EQ(run(w, {G(z), G(t)}, &err, none), nullptr) << w;
    }
    GRD_report* iso[2];
    for (int k = 0; k < 2; k++) {
        iso[k] = empty();
        iso[k]->ltype = 100;
        iso[k]->level = 500;
        ASSERT_NE(run(k == 0 ? "uq" : "vq", {G(z), G(t)}, nullptr, iso[k]), nullptr);
    }
    EXPECT_STREQ(t->units, "K");
    GRD_report* u_g = run("ugeos", {G(z)});
    GRD_report* v_g = run("vgeos", {G(z)});
    GRD_report* tx = run("dx", {G(t)});
    GRD_report* ty = run("dy", {G(t)});
    const char* d_of[2] = {"dx", "dy"};
    for (int k = 0; k < 2; k++) {
        GRD_report* a = run(d_of[k], {G(u_g)});
        GRD_report* b = run(d_of[k], {G(v_g)});
        expect_all(
            iso[k],
            [&](int i, int j) {
                const int p = j * 7 + i;
                return (float)((a->grid[p] * tx->grid[p] + b->grid[p] * ty->grid[p]) * (-287.05 / 50000));
            },
            1e-6, d_of[k]);
    }
}

TEST_F(Deriv, RefusedWithoutTheirGridOperands) {
    const Domain d = lat_lon(40, 1, 1, 3, 3);
    GRD_report* a = on(d, [](int i, int j) { return (float)(i + j); });
    const struct {
        const char* word;
        std::vector<Opd> ops;
    } cases[] = {
        {"conv", {G(a)}},   {"diverg", {G(a)}},          {"def1", {G(a)}},         {"def2", {G(a)}},
        {"dx", {C(1)}},     {"lapl", {C(1)}},             {"rvort", {G(a), C(2)}},  {"adv", {G(a), G(a), C(3)}},
        {"ugeos", {C(5)}},  {"uq", {G(a), C(250)}},       {"grad", {C(1)}},         {"conv", {G(a), G(a), C(1)}},
    };
    for (const auto& c : cases) {
        std::string err;
        GRD_report* out = empty();
        out->ltype = 100;
        out->level = 500;
        EXPECT_EQ(run(c.word, c.ops, &err, out), nullptr) << c.word;
        EXPECT_EQ(err, kInvalid) << c.word;
        EXPECT_EQ(out->grid, nullptr) << c.word;
    }
}

// ---- wind and vectors ----

TEST_F(Deriv, WindAndVectorFunctions) {
    const Domain d = lat_lon(40, 1, 1, 6, 1);
    auto row = [&](std::vector<float> v, const char* units = "m/s") {
        return on(d, [v](int i, int) { return v[i]; }, units);
    };
    GRD_report* u = row({0, -10, 0, 10, 3, M});
    GRD_report* v = row({-10, 0, 0, 0, 4, 1});
    const struct {
        const char* word;
        std::vector<Opd> ops;
        std::vector<float> want;
    } cases[] = {
        {"wdir", {G(u), G(v)}, {0, 90, 0, 270, (float)(std::atan2(-3.0, -4.0) * 57.29578 + 360), M}},
        {"dir", {G(u), G(v)}, {0, 90, 0, 270, (float)(std::atan2(-3.0, -4.0) * 57.29578 + 360), M}},
        {"wspd", {G(u), G(v)}, {10, 10, 0, 10, 5, M}},
        {"mag", {G(u), G(v)}, {10, 10, 0, 10, 5, M}},
        {"uwnd", {G(row({270, 180, 90, 0, M, 45}, "deg")), C(10)}, {10, 0, -10, 0, M, -7.0710678f}},
        {"vwnd", {G(row({270, 180, 90, 0, M, 45}, "deg")), C(10)}, {0, 10, 0, -10, M, -7.0710678f}},
        {"dot", {G(row({1, 2, 1, M, 1, 1})), G(row({0, 1, 0, 0, 1, 1})), G(row({0, 3, 1, 1, M, 1})), C(1)},
         {0, 7, 1, M, M, 2}},
        {"cross", {G(row({1, 2, 1, M, 1, 1})), G(row({0, 1, 0, 0, 1, 1})), G(row({0, 3, 1, 1, M, 1})), C(1)},
         {1, -1, 1, M, M, 0}},
    };
    for (const auto& c : cases) expect_all(run(c.word, c.ops), [&](int i, int) { return c.want[i]; }, 1e-4, c.word);

    // Speeds in knots are converted first.
    GRD_report* kt = row({10, 10, 10, 10, 10, 10}, "knt");
    GRD_report* s = run("wspd", {G(kt), C(0)});
    expect_all(s, [](int, int) { return 5.144444f; }, 1e-4, "wspd of knots");
    EXPECT_STREQ(kt->units, "m/s");

    // Two outputs: the differences of the components, both missing where an
    // operand is.
    GRD_report* o2 = empty();
    GRD_report* o1 = run("vdiff", {G(u), G(v), C(1), G(row({1, 1, 1, 1, M, 1}))}, nullptr, nullptr, o2);
    ASSERT_NE(o1, nullptr);
    const float dx[] = {-1, -11, -1, 9, M, M}, dy[] = {-11, -1, -1, -1, M, M};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(o1->grid[i] == M, dx[i] == M) << i;
        EXPECT_EQ(o2->grid[i] == M, dy[i] == M) << i;
        if (dx[i] != M) {
            EXPECT_NEAR(o1->grid[i], dx[i], 1e-5) << i;
            EXPECT_NEAR(o2->grid[i], dy[i], 1e-5) << i;
        }
    }
    EXPECT_NE(std::string(o1->info).find("Vector Diff"), std::string::npos) << o1->info;
}

TEST_F(Deriv, GridRelativeWinds) {
    // On latitude/longitude grids grid-relative and true directions agree.
    const Domain ll = lat_lon(40, 5, 5, 3, 2);
    GRD_report* dir = on(ll, [](int i, int j) { return (float)(i * 100 + j * 35); }, "deg");
    GRD_report* spd = on(ll, [](int i, int j) { return (float)(3 + i + j); });
    for (auto [g, t] : {std::pair{"uwndg", "uwnd"}, std::pair{"vwndg", "vwnd"}}) {
        GRD_report* a = run(g, {G(dir), G(spd)});
        expect_current(g);
        GRD_report* b = run(t, {G(dir), G(spd)});
        expect_all(a, [&](int i, int j) { return b->grid[j * 3 + i]; }, 1e-5, g);
    }
    GRD_report* uu = on(ll, [](int i, int j) { return (float)(i - j - 1); });
    GRD_report* vv = on(ll, [](int i, int j) { return (float)(2 * j - i + 0.5); });
    GRD_report* ew = run("ewdir", {G(uu), G(vv)});
    expect_current("ewdir");
    GRD_report* wd = run("wdir", {G(uu), G(vv)});
    expect_all(ew, [&](int i, int j) { return wd->grid[j * 3 + i]; }, 1e-4, "ewdir");
    EXPECT_EQ(ew->var, VAR_search_var_num("wdir"));

    // North polar stereographic with the meridian 100W down the page: at
    // 10W a wind from true north blows along +x. The direction operand
    // holds the grid-relative direction afterwards (from -x, 270), so each
    // function takes a direction grid of its own; a point without speed
    // keeps its direction.
    Domain ps;
    DOM_init(&ps);
    ps.proj = PROJ_POLAR;
    ps.plat = 90;
    ps.clat = 45;
    ps.clon = -10;
    ps.plon = -100;
    ps.dx = ps.dy = 1;
    ps.nx = ps.ny = 1;
    auto north = [&] { return on(ps, [](int, int) { return 0.0f; }, "deg"); };
    GRD_report* ten = on(ps, [](int, int) { return 10.0f; });
    GRD_report* none = on(ps, [](int, int) { return M; });
    GRD_report *du = north(), *dv = north(), *dn = north();
    GRD_report* gu = run("uwndg", {G(du), G(ten)});
    GRD_report* gv = run("vwndg", {G(dv), G(ten)});
    expect_current("vwndg on a polar grid");
    ASSERT_NE(gu, nullptr);
    ASSERT_NE(gv, nullptr);
    EXPECT_NEAR(gu->grid[0], 10, 1e-3);
    EXPECT_NEAR(gv->grid[0], 0, 1e-3);
    for (GRD_report* d : {du, dv}) EXPECT_NEAR(std::remainder(d->grid[0] - 270, 360.0), 0, 1e-2) << d->grid[0];
    GRD_report* gn = run("uwndg", {G(dn), G(none)});
    ASSERT_NE(gn, nullptr);
    EXPECT_EQ(gn->grid[0], M);
    EXPECT_EQ(dn->grid[0], 0);
    // And back: the grid-relative wind along +x comes from true north.
    GRD_report* e = run("ewdir", {G(gu), G(gv)});
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(std::remainder(e->grid[0], 360.0), 0, 1e-2);
    EXPECT_TRUE(e->grid[0] >= 0 && e->grid[0] <= 360) << e->grid[0];
}

}  // namespace
