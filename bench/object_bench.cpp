// Objective analysis benchmark: random stations (500, 2,000 and 10,000)
// analysed onto 100 x 100 and 400 x 400 grids with the usual choice for
// a mean station spacing D (in grid intervals): filter 5.052 (2D/pi)^2 and
// a radius of 3D, for one and for three passes; and the 2,000 stations of
// the MOS plot's 101 x 71 grid with its radius 3 and filter 1. Beside it, in a Python
// process that answers in turn (bench/object_bench.py), the same analysis
// in float64 over the pairs inside the radius only (scipy's
// cKDTree.sparse_distance_matrix, then numpy.bincount) and, where the
// pairs fit in memory, numpy over every pair. The grids are compared
// first; then both sides are timed in turn on one processor, several
// rounds (minimum and median). Times are per station-grid pair inside the
// radius and per pass. The summary takes the slowest of the square-grid
// cases by their minimums; the MOS plot's grid is printed beside them and
// named in the summary.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "driver/zor_init.h"
#include "foundation/mess.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/object.h"

namespace {

constexpr int kRounds = 7;

struct Case {
    int nx, ny, nsta;
    float radius, filter;
    bool target = true;  // one of the square grids the target names
};

bool write(const std::string& path, const float* v, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(v, sizeof(float), n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// The mesh: latitude/longitude with its top left point at 0N 0E and one
// degree spacing, so that grid positions and map units agree.
bool set_mesh(int nx, int ny) {
    GRD_report* grids = GRD_get_grids();
    GRD_free(&grids[0]);
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.nx = nx;
    d.ny = ny;
    d.dx = d.dy = 1;
    d.plon = 0;
    d.clon = (nx - 1) / 2.0f;
    d.clat = -(ny - 1) / 2.0f;
    GRD_set_grid_domain(0, &d);
    if (GRD_alloc(&grids[0]) != 1) return false;
    MAP_domain(&d);
    return true;
}

}  // namespace

int main() {
    ZOR_init();
    char tmpl[] = "/tmp/zor_obj_benchXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;
    MESS_set_str("error");

    std::vector<Case> cases;
    for (int n : {100, 400})
        for (int s : {500, 2000, 10000}) {
            const float spacing = std::sqrt((float)n * n / s), k = 2 * spacing / 3.14159265f;
            cases.push_back({n, n, s, std::round(30 * spacing) / 10, std::round(50.52f * k * k) / 10});
        }
    cases.push_back({101, 71, 2000, 3, 1, false});

    if (bench::pin() < 0) return 1;
    bench::Reference ref;
    if (!ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/object_bench.py"})) {
        std::fprintf(stderr, "object_bench: cannot start the reference\n");
        return 1;
    }
    std::printf("Barnes analysis: ns per station-grid pair inside the radius and per pass, %d rounds in turn\n",
                kRounds);
    bench::header();
    int status = 0;
    double worst_rel = 0, mos = 0;
    bench::Times worst, worst_ref;  // ns per pair
    std::string worst_name;
    std::mt19937 rng(20240612);
    for (const Case& c : cases) {
        if (!set_mesh(c.nx, c.ny)) return 1;
        GRD_report* grids = GRD_get_grids();
        std::uniform_real_distribution<float> ux(0, c.nx - 1), uy(0, c.ny - 1);
        std::vector<float> st, mx, my, val;
        for (int s = 0; s < c.nsta; s++) {
            const float col = ux(rng), row = uy(rng), v = 280 + 10 * std::sin(col / 3) * std::cos(row / 4);
            float x, y, c2, r2;
            MAP_grid_tran(col, row, &x, &y);
            // The reference takes the grid position the analysis works
            // with: the map position taken back to the grid.
            MAP_grid_untran(x, y, &c2, &r2);
            st.insert(st.end(), {c2, r2, v});
            mx.push_back(x);
            my.push_back(y);
            val.push_back(v);
        }
        if (!write(dir + "/stations.f32", st.data(), st.size())) return 1;
        std::vector<float> x, y, v;
        auto ours = [&](int passes) {
            x = mx;
            y = my;
            v = val;
            float* z[1] = {v.data()};
            OBJ_initialize();
            OBJ_set_filter(c.filter);
            OBJ_set_rad_inf(c.radius);
            OBJ_set_num_pass(passes);
            auto t0 = bench::Clock::now();
            OBJ_analyze(x.data(), y.data(), z, c.nsta, 1, grids);
            return bench::seconds_since(t0);
        };
        for (int passes : {1, 3}) {
            ours(passes);
            if (!write(dir + "/grid" + std::to_string(passes) + ".f32", grids[0].grid, (size_t)c.nx * c.ny)) return 1;
        }
        // The outputs agree first: pairs inside the radius, largest
        // difference against the largest value, on both references.
        const std::string name = bench::format("%d stations onto %d x %d, radius %g", c.nsta, c.nx, c.ny, c.radius);
        std::string answer = ref.ask(bench::format("case %s %d %d %g %g", dir.c_str(), c.nx, c.ny, c.filter, c.radius));
        long pairs = 0;
        double rel_sparse = 1, rel_dense = -1;
        int dense = 0;
        if (std::sscanf(answer.c_str(), "ok %ld %lf %d %lf", &pairs, &rel_sparse, &dense, &rel_dense) < 3 || pairs <= 0) {
            std::printf("%s | reference failed: %s\n", name.c_str(), answer.c_str());
            status = 1;
            continue;
        }
        const bool same = rel_sparse <= 1e-5 && (!dense || rel_dense <= 1e-5);
        if (!same) status = 1;
        if (rel_sparse > worst_rel) worst_rel = rel_sparse;
        for (int passes : {1, 3}) {
            const double per = 1e9 / ((double)pairs * passes);
            bench::Times t, ts, td;
            for (int r = 0; r < kRounds; r++) {
                t.add(ours(passes) * per);
                ts.add(std::atof(ref.ask(bench::format("time sparse %d", passes)).c_str()) * per);
                if (dense) td.add(std::atof(ref.ask(bench::format("time dense %d", passes)).c_str()) * per);
            }
            const std::string label = bench::format("%s, %d pass%s", name.c_str(), passes, passes > 1 ? "es" : "");
            const std::string agree =
                bench::format("%ld pairs; grids agree to %.2g of the largest value", pairs, rel_sparse);
            bench::row(label, t, ts, 1, "ns/pair", "float64 over the pairs inside the radius (cKDTree + bincount); " + agree);
            if (dense) bench::row(label, t, td, 1, "ns/pair", "float64 numpy over every pair");
            if (!c.target) {
                mos = std::max(mos, t.min());
            } else if (worst.empty() || t.min() > worst.min()) {
                worst = t;
                worst_ref = ts;
                worst_name = label;
            }
        }
    }
    ref.ask("quit");
    if (!ref.finish()) status = 1;
    const double w = worst.min(), wr = worst_ref.min();
    bench::summary("barnes",
                   bench::format("%s (slowest square-grid case, %s; MOS grid %.2f)",
                                 bench::min_median(worst, 1, "ns/pair").c_str(), worst_name.c_str(), mos),
                   "kd-tree float64 " + bench::min_median(worst_ref, 1, "ns/pair"), wr > 0 ? w / wr : 0,
                   "<= 3 ns/pair, grids within 1e-5", !worst.empty() && w <= 3 && worst_rel <= 1e-5 && status == 0);
    GRD_free(&GRD_get_grids()[0]);
    std::string rm = "rm -rf " + dir;
    if (std::system(rm.c_str()) != 0) status = 1;
    return status;
}
