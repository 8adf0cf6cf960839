// Grid calculator benchmark: "add", "mul", "sqrt" and the relative
// vorticity "rvort" through GRD_math and the derived item
// sqrt(add(mul(u,u),mul(v,v))) through GRD_calc_var, on 1000 by 1000
// latitude/longitude grids with scattered missing values, beside the numpy
// expressions with the same missing-value rule (bench/grd_calc_bench.py,
// a process that answers in turn) on the same input. Both sides' results
// are compared first; then each expression is timed on both sides in turn,
// on one processor, several rounds (minimum and median).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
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

// Where ours and numpy's results differ: the points missing on one side
// only, and the largest difference of the others relative to the value
// (at least 1 in size).
struct Diff {
    long miss = 0;
    double worst = 0;
};

Diff compare(const float* ours, const std::string& file) {
    Diff d;
    std::vector<float> theirs((size_t)N * N);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr || std::fread(theirs.data(), sizeof(float), theirs.size(), f) != theirs.size()) {
        if (f) std::fclose(f);
        d.miss = -1;
        return d;
    }
    std::fclose(f);
    for (size_t i = 0; i < theirs.size(); i++) {
        if ((ours[i] == MISS) != (theirs[i] == MISS)) {
            d.miss++;
            continue;
        }
        if (ours[i] == MISS) continue;
        const double e = std::fabs((double)ours[i] - theirs[i]) / std::max(1.0, std::fabs((double)theirs[i]));
        d.worst = std::max(d.worst, e);
    }
    return d;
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
    if (bench::pin() < 0) return 1;
    bench::Reference ref;
    if (!ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/grd_calc_bench.py", dir})) return 1;

    GRD_report gu = make(u), gv = make(v), out{};
    GRD_init(&out);
    DOM_init(&out.domain);
    auto math = [&](const char* f) {
        GRD_report* grids[] = {&out, &gu, std::strcmp(f, "sqrt") == 0 ? nullptr : &gv, nullptr};
        float values[] = {MISS, MISS, MISS, MISS};
        GRD_math(f, grids, values);
    };

    // The derived item, through the variable table and the grid table.
    VAR_setup(nullptr, "u,v,sqrt(add(mul(u,u),mul(v,v)))");
    GRD_init_grids();
    int derived = -1;
    for (int i = 0; i < VAR_get_num(); i++) {
        GRD_set_var(i);
        const char* name = VAR_get_name(i);
        if (std::strcmp(name, "u") == 0 || std::strcmp(name, "v") == 0) {
            GRD_report g = make(name[0] == 'u' ? u : v);
            GRD_set_grid(i, &g);
        } else if (VAR_is_calc_GRID(i) && derived < 0) {
            derived = i;  // the outermost function: the item's result
        }
    }
    auto speed = [&] {
        for (int i = 0; i < VAR_get_num(); i++)
            if (VAR_is_calc_GRID(i)) GRD_free(GRD_get_grid(i));
        GRD_calc_var();
    };

    // Both sides' results first.
    std::printf("grid calculator, %d x %d points: results against numpy's\n", N, N);
    std::printf("%-8s %22s %28s\n", "function", "missing on one side", "largest relative difference");
    int status = 0;
    const char* all[] = {"add", "mul", "sqrt", "rvort", "speed"};
    for (const char* f : all) {
        const bool is_speed = std::strcmp(f, "speed") == 0;
        if (is_speed)
            speed();
        else
            math(f);
        const GRD_report* g = is_speed ? (derived >= 0 ? GRD_get_grid(derived) : nullptr) : &out;
        Diff d;
        if (g == nullptr || g->grid == nullptr || ref.ask(std::string("check ") + f) != "ok")
            d.miss = -1;
        else
            d = compare(g->grid, dir + "/" + f + ".out");
        std::remove((dir + "/" + f + ".out").c_str());
        const bool ok = d.miss == 0 && d.worst <= 5e-4;
        if (!ok) status = 1;
        std::printf("%-8s %22ld %28.2g%s\n", f, d.miss, d.worst, ok ? "" : "  differ");
    }
    std::remove((dir + "/u.f32").c_str());
    std::remove((dir + "/v.f32").c_str());

    // Then both in turn, several rounds.
    std::map<std::string, bench::Times> ours, theirs;
    if (status == 0) {
        for (int r = 0; r < RUNS; r++)
            for (const char* f : all) {
                const bool is_speed = std::strcmp(f, "speed") == 0;
                auto s = std::chrono::steady_clock::now();
                if (is_speed)
                    speed();
                else
                    math(f);
                ours[f].add(std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count());
                theirs[f].add(std::atof(ref.ask(std::string("time ") + f).c_str()));
            }
    }
    ref.ask("quit");
    if (!ref.finish()) status = 1;
    rmdir(dir.c_str());
    if (status == 0) {
        bench::header();
        for (const char* f : all) {
            const std::string what =
                std::strcmp(f, "speed") == 0
                    ? "sqrt(add(mul(u,u),mul(v,v))) through the variable and grid tables; numpy's expression"
                : std::strcmp(f, "rvort") == 0
                    ? "relative vorticity per 100 km, one-sided differences at edges and missing neighbours"
                    : "GRD_math on two grids with missing values; numpy with the same mask";
            bench::row(bench::format("grid calc %s (%d x %d)", f, N, N), ours[f], theirs[f], 1e3, "ms", what);
        }
    }
    for (int i = 0; i < VAR_get_num(); i++) GRD_free(GRD_get_grid(i));
    GRD_free(&gu);
    GRD_free(&gv);
    GRD_free(&out);
    return status;
}
