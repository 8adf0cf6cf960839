// The contour tracer beside contourpy: one 1000 x 1000 sum-of-Gaussians
// field with 20 levels, traced as lines and as filled bands into a
// recorder that copies every point it is handed into a kept buffer (what
// a writer would take); contourpy's serial lines() over every level and
// filled() over every band on the same field, in a Python process that
// answers in turn (bench/cont_bench.py). First both sides' closed and open
// lines per level and band areas are compared and their point counts
// printed; then both are timed in turn on one processor, several rounds
// (minimum and median).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "contour/cont.h"
#include "contour/cont_internal.h"
#include "driver/zor_init.h"
#include "foundation/reset_internal.h"

namespace {

constexpr int N = 1000;
constexpr int kRounds = 5;

// What reaches the recorder.
std::vector<Gpt> handed;
long points = 0;
// Lines per level and band areas, kept on the checking run.
bool keep = false;
std::vector<std::vector<Gpt>> lines_of[256];
double area_of[256];

void record(int type, int n, const Gpt* p, int band) {
    handed.insert(handed.end(), p, p + n);
    points += n;
    if (!keep || band < 0 || band >= 256) return;
    if (type == 12) lines_of[band].emplace_back(p, p + n);
    if (type == 15) {
        double a = 0;
        for (int i = 0; i + 1 < n; i++) a += (double)p[i].x * p[i + 1].y - (double)p[i + 1].x * p[i].y;
        area_of[band] += std::fabs(a) / 2;
    }
}

double run(GRD_report* g, int type, float intrvl, float base) {
    CONT_init();
    cont_state().color_fill_set = 1;
    CONT_set_type(type);
    CONT_set_intrvl(intrvl);
    CONT_set_base(base);
    handed.clear();
    points = 0;
    auto t0 = bench::Clock::now();
    CONT_draw_contour(g);
    return bench::seconds_since(t0);
}

}  // namespace

int main() {
    ZOR_init();
    ZOR_reset_all();
    std::vector<float> v(static_cast<size_t>(N) * N);
    unsigned s = 2024;
    auto rnd = [&] {
        s = s * 1103515245u + 12345u;
        return ((s >> 8) & 0xFFFF) / 65535.0;
    };
    double b[30][4];
    for (auto& p : b) p[0] = rnd() * N, p[1] = rnd() * N, p[2] = (rnd() - 0.4) * 100, p[3] = 30 + rnd() * 80;
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++) {
            double z = 0;
            for (auto& p : b) z += p[2] * std::exp(-((i - p[0]) * (i - p[0]) + (j - p[1]) * (j - p[1])) / (2 * p[3] * p[3]));
            v[static_cast<size_t>(N - 1 - j) * N + i] = static_cast<float>(z);
        }
    GRD_report g{};
    g.domain.nx = g.domain.ny = N;
    g.grid = v.data();
    float mx = v[0], mn = v[0];
    for (float z : v) mx = z > mx ? z : mx, mn = z < mn ? z : mn;
    // 20 levels over the range, none on a grid value.
    float intrvl = (mx - mn) / 20.5f, base = mn + 0.0123f;
    CONT_set_record(record);
    // Bands as many as levels, so each level's band index is its own.
    std::vector<Gattribs> bands(64);
    for (int i = 0; i < 63; i++) bands[i] = Gattribs{i, -9999, -9999, -9999, -9999, -9999, -9999};
    bands[63].color = -2;
    CONT_set_fill_attribs(bands.data());

    // The checking runs.
    keep = true;
    run(&g, 12, intrvl, base);
    const long line_points = points;
    run(&g, 15, intrvl, base);
    const long fill_points = points;
    keep = false;
    const ContState& st = cont_state();
    const int first = cont_band_of(st.conlo, st.cbase);

    char dir[] = "/tmp/zor_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    std::string d = dir;
    FILE* f = std::fopen((d + "/field.f32").c_str(), "wb");
    // contourpy's rows go up from the bottom.
    for (int j = 0; j < N; j++) std::fwrite(&v[static_cast<size_t>(N - 1 - j) * N], sizeof(float), N, f);
    std::fclose(f);
    std::vector<float> levels;
    for (int k = 1; k < st.num_cont; k++) levels.push_back(static_cast<float>(st.conlo + k * static_cast<double>(intrvl)));
    f = std::fopen((d + "/levels.f32").c_str(), "wb");
    std::fwrite(levels.data(), sizeof(float), levels.size(), f);
    std::fclose(f);

    if (bench::pin() < 0) return 1;
    bench::Reference ref;
    if (!ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/cont_bench.py", d})) return 1;
    std::istringstream check(ref.ask("check"));
    int status = 0;
    std::printf("Contours of a 1000 x 1000 field, %zu levels\n", levels.size());
    std::printf("level         ours closed/open   contourpy closed/open\n");
    for (size_t k = 0; k < levels.size(); k++) {
        const int band = (first + static_cast<int>(k) + 1) % 63;
        int closed = 0, open = 0;
        for (const auto& l : lines_of[band]) {
            const bool c = l.size() > 2 && l.front().x == l.back().x && l.front().y == l.back().y;
            closed += c;
            open += !c;
        }
        int cc = -1, co = -1;
        check >> cc >> co;
        if (cc != closed || co != open) status = 1;
        std::printf("%-12g  %5d %5d            %5d %5d\n", levels[k], closed, open, cc, co);
    }
    double worst_area = 0;
    for (size_t k = 0; k + 1 < levels.size(); k++) {
        double want = 0;
        check >> want;
        const double got = area_of[(first + static_cast<int>(k) + 1) % 63];
        worst_area = std::max(worst_area, std::fabs(got - want) / ((double)(N - 1) * (N - 1)));
    }
    std::string word;
    long cp_lines = 0, cp_fills = 0;
    check >> word >> cp_lines >> cp_fills;
    std::printf("band areas agree with contourpy's to %.2g of the field's area\n", worst_area);
    if (worst_area > 1e-5) status = 1;

    bench::Times ol, of, rl, rf;
    for (int r = 0; r < kRounds; r++) {
        ol.add(run(&g, 12, intrvl, base));
        rl.add(std::atof(ref.ask("lines").c_str()));
        of.add(run(&g, 15, intrvl, base));
        rf.add(std::atof(ref.ask("fills").c_str()));
    }
    ref.ask("quit");
    if (!ref.finish()) status = 1;
    bench::header();
    bench::row("contour lines", ol, rl, 1e3, "ms",
               bench::format("joined polylines of every level handed over; points: ours %ld, contourpy %ld (%.2f x)",
                             line_points, cp_lines, (double)line_points / cp_lines));
    bench::row("contour fills", of, rf, 1e3, "ms",
               bench::format("polygons of every band handed over; points: ours %ld, contourpy %ld (%.2f x)",
                             fill_points, cp_fills, (double)fill_points / cp_fills));
    const double lp = (double)line_points / cp_lines, fp = (double)fill_points / cp_fills;
    const double tl = ol.min() / rl.min(), tf = of.min() / rf.min();
    bench::summary("contour lines", bench::format("%s, %ld points", bench::min_median(ol, 1e3, "ms").c_str(), line_points),
                   bench::format("contourpy %s, %ld points", bench::min_median(rl, 1e3, "ms").c_str(), cp_lines), tl,
                   "<= 0.5 x time, <= 1.5 x points", tl <= 0.5 && lp <= 1.5 && status == 0);
    bench::summary("contour fills", bench::format("%s, %ld points", bench::min_median(of, 1e3, "ms").c_str(), fill_points),
                   bench::format("contourpy %s, %ld points", bench::min_median(rf, 1e3, "ms").c_str(), cp_fills), tf,
                   "<= 0.5 x time, <= 2 x points", tf <= 0.5 && fp <= 2 && status == 0);
    std::string rm = "rm -rf " + d;
    if (std::system(rm.c_str()) != 0) return 1;
    return status;
}
