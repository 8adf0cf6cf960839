// Objective analysis benchmark: 2,000 random stations analysed onto a 101
// by 71 grid with the filter 1 and a radius of 3 grid intervals, for one
// and for three passes, beside the plain numpy analysis of the same
// stations (bench/object_bench.py). Prints the times per station-grid point
// pair and per pass, their ratio and the largest difference of the grids.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_tool.h"
#include "plot/maptran.h"
#include "plot/region.h"
#include "station/object.h"

namespace {

const int NX = 101, NY = 71, NSTA = 2000, RUNS = 7;
const float FILTER = 1, RADIUS = 3;

template <class F>
double best(F f) {
    double t = 1e30;
    for (int r = 0; r < RUNS; r++) {
        auto s = std::chrono::steady_clock::now();
        f();
        t = std::min(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count());
    }
    return t;
}

bool write(const std::string& path, const float* v, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(v, sizeof(float), n, f) == n;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/zor_obj_benchXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;

    // The mesh: latitude/longitude with its top left point at 0N 0E, so that
    // grid positions are exact.
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.nx = NX;
    d.ny = NY;
    d.dx = d.dy = 1;
    d.plon = 0;
    d.clon = (NX - 1) / 2.0f;
    d.clat = -(NY - 1) / 2.0f;
    GRD_set_grid_domain(0, &d);
    GRD_report* grids = GRD_get_grids();
    if (GRD_alloc(&grids[0]) != 1) return 1;
    MAP_domain(&d);

    std::mt19937 rng(20240612);
    std::uniform_real_distribution<float> ux(0, NX - 1), uy(0, NY - 1);
    std::vector<float> st, mx, my, val;
    for (int s = 0; s < NSTA; s++) {
        const float c = ux(rng), r = uy(rng), v = 280 + 10 * std::sin(c / 3) * std::cos(r / 4);
        float x, y;
        MAP_grid_tran(c, r, &x, &y);
        st.insert(st.end(), {c, r, v});
        mx.push_back(x);
        my.push_back(y);
        val.push_back(v);
    }
    if (!write(dir + "/stations.f32", st.data(), st.size())) return 1;

    MESS_set_str("error");
    double ours[4] = {0, 0, 0, 0};
    for (int passes : {1, 3}) {
        std::vector<float> x, y, v;
        ours[passes] = best([&] {
            x = mx;
            y = my;
            v = val;
            float* z[1] = {v.data()};
            OBJ_initialize();
            OBJ_set_filter(FILTER);
            OBJ_set_rad_inf(RADIUS);
            OBJ_set_num_pass(passes);
            OBJ_analyze(x.data(), y.data(), z, NSTA, 1, grids);
        });
        if (!write(dir + "/grid" + std::to_string(passes) + ".f32", grids[0].grid, (size_t)NX * NY)) return 1;
    }

    std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/bench/object_bench.py " + dir + " " + std::to_string(NX) +
                      " " + std::to_string(NY) + " 1 3";
    FILE* p = popen(cmd.c_str(), "r");
    int status = 1;
    if (p != nullptr) {
        const double pairs = (double)NX * NY * NSTA;
        std::printf("Barnes analysis, %d stations onto %d x %d, filter %g, radius %g grid intervals\n", NSTA, NX, NY,
                    (double)FILTER, (double)RADIUS);
        std::printf("%-8s %12s %12s %12s %12s %8s %10s\n", "passes", "ours ms", "numpy ms", "ours ns/pr", "numpy ns/pr",
                    "ratio", "max diff");
        int passes;
        double secs, diff;
        int lines = 0;
        while (std::fscanf(p, "%d %lf %lf", &passes, &secs, &diff) == 3 && (passes == 1 || passes == 3)) {
            const double o = ours[passes], per = pairs * passes;
            std::printf("%-8d %12.3f %12.3f %12.3f %12.3f %8.1f %10.3g\n", passes, o * 1e3, secs * 1e3, o / per * 1e9,
                        secs / per * 1e9, secs / o, diff);
            lines++;
        }
        status = pclose(p) == 0 && lines == 2 ? 0 : 1;
    }
    GRD_free(&grids[0]);
    std::string rm = "rm -rf " + dir;
    if (std::system(rm.c_str()) != 0) status = 1;
    return status;
}
