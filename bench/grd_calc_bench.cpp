// Grid calculator benchmark: "add", "mul", "sqrt" and the relative
// vorticity "rvort" through GRD_math and the derived item
// sqrt(add(mul(u,u),mul(v,v))) through GRD_calc_var, on 1000 by 1000
// latitude/longitude grids with scattered missing values, beside the numpy
// expressions with the same mask (bench/grd_calc_bench.py; np.gradient for
// the vorticity) on the same input. Prints both times (best of several
// runs) and their ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

const int N = 1000;
const int RUNS = 7;
const float MISS = -9999.0f;

GRD_report make(const std::vector<float>& v) {
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    g.source = 1;
    g.domain.proj = 2;
    g.domain.clat = 40;
    g.domain.clon = g.domain.plon = -100;
    g.domain.dx = g.domain.dy = 0.1f;
    g.domain.nx = g.domain.ny = N;
    g.grid = static_cast<float*>(std::malloc(v.size() * sizeof(float)));
    std::memcpy(g.grid, v.data(), v.size() * sizeof(float));
    std::strcpy(g.units, "m/s");
    return g;
}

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

// numpy's times by expression name.
std::map<std::string, double> reference(const std::string& dir) {
    std::map<std::string, double> t;
    std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/bench/grd_calc_bench.py " + dir;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return t;
    char name[32];
    double s;
    while (std::fscanf(p, "%31s %lf", name, &s) == 2) t[name] = s;
    pclose(p);
    return t;
}

}  // namespace

int main() {
    ZOR_init();
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    MESS_set_out(0);

    std::mt19937 rng(20240115);
    std::uniform_real_distribution<float> val(-30, 30), miss(0, 1);
    std::vector<float> u((size_t)N * N), v((size_t)N * N);
    for (size_t i = 0; i < u.size(); i++) {
        u[i] = miss(rng) < 0.05f ? MISS : val(rng);
        v[i] = miss(rng) < 0.05f ? MISS : val(rng);
    }
    char tmpl[] = "/tmp/zor_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;
    for (auto [name, data] : {std::pair{"u", &u}, std::pair{"v", &v}}) {
        FILE* f = std::fopen((dir + "/" + name + ".f32").c_str(), "wb");
        if (f == nullptr) return 1;
        std::fwrite(data->data(), sizeof(float), data->size(), f);
        std::fclose(f);
    }
    std::map<std::string, double> ref = reference(dir);
    std::remove((dir + "/u.f32").c_str());
    std::remove((dir + "/v.f32").c_str());
    rmdir(dir.c_str());

    GRD_report gu = make(u), gv = make(v), out{};
    GRD_init(&out);
    DOM_init(&out.domain);
    std::map<std::string, double> ours;
    for (const char* f : {"add", "mul", "sqrt", "rvort"}) {
        GRD_report* grids[] = {&out, &gu, std::strcmp(f, "sqrt") == 0 ? nullptr : &gv, nullptr};
        float values[] = {MISS, MISS, MISS, MISS};
        ours[f] = best([&] { GRD_math(f, grids, values); });
    }

    // The derived item, through the variable table and the grid table.
    VAR_setup(nullptr, "u,v,sqrt(add(mul(u,u),mul(v,v)))");
    GRD_init_grids();
    for (int i = 0; i < VAR_get_num(); i++) {
        GRD_set_var(i);
        const char* name = VAR_get_name(i);
        if (std::strcmp(name, "u") == 0 || std::strcmp(name, "v") == 0) {
            GRD_report g = make(name[0] == 'u' ? u : v);
            GRD_set_grid(i, &g);
        }
    }
    double t = 1e30;
    for (int r = 0; r < RUNS; r++) {
        for (int i = 0; i < VAR_get_num(); i++)
            if (VAR_is_calc_GRID(i)) GRD_free(GRD_get_grid(i));
        auto s = std::chrono::steady_clock::now();
        GRD_calc_var();
        t = std::min(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count());
    }
    ours["speed"] = t;

    std::printf("grid calculator, %d x %d points, best of %d runs\n", N, N, RUNS);
    std::printf("%-8s %12s %12s %8s\n", "function", "ours (ms)", "numpy (ms)", "ratio");
    int status = 0;
    for (const char* f : {"add", "mul", "sqrt", "rvort", "speed"}) {
        const double o = ours[f] * 1e3;
        if (ref.count(f) == 0) {
            std::printf("%-8s %12.2f %12s %8s\n", f, o, "-", "-");
            status = 1;
            continue;
        }
        const double n = ref[f] * 1e3;
        std::printf("%-8s %12.2f %12.2f %8.2f\n", f, o, n, o / n);
    }
    for (int i = 0; i < VAR_get_num(); i++) GRD_free(GRD_get_grid(i));
    GRD_free(&gu);
    GRD_free(&gv);
    GRD_free(&out);
    return status;
}
