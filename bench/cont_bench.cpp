// The contour tracer beside contourpy: one 1000 x 1000 sum-of-Gaussians
// field with 20 levels, traced as lines and as filled bands into an
// in-memory recorder; contourpy's serial lines() over every level and
// filled() over every band on the same field. Prints both times, their
// ratios and the closed and open line counts per level on both sides.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "contour/cont.h"
#include "contour/cont_internal.h"
#include "foundation/reset_internal.h"

namespace {

constexpr int N = 1000;

// Segments of one level, for the line counts.
std::vector<std::pair<Gpt, Gpt>> segs[256];
long primitives = 0;
bool keep = false;

void record(int type, int n, const Gpt* p, int band) {
    primitives++;
    if (keep && type == 12 && n == 2 && band >= 0 && band < 256) segs[band].push_back({p[0], p[1]});
}

// Closed and open chains of segments joined at equal end points.
std::pair<int, int> chains(const std::vector<std::pair<Gpt, Gpt>>& s) {
    std::map<std::pair<float, float>, std::vector<int>> at;
    for (size_t i = 0; i < s.size(); i++) {
        at[{s[i].first.x, s[i].first.y}].push_back(static_cast<int>(i));
        at[{s[i].second.x, s[i].second.y}].push_back(static_cast<int>(i));
    }
    std::vector<bool> used(s.size());
    int closed = 0, open = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (used[i]) continue;
        used[i] = true;
        std::pair<float, float> ends[2];
        for (int e = 0; e < 2; e++) {
            Gpt cur = e == 0 ? s[i].first : s[i].second;
            for (;;) {
                int next = -1;
                for (int j : at[{cur.x, cur.y}])
                    if (!used[j]) next = j;
                if (next < 0) break;
                used[next] = true;
                cur = (s[next].first.x == cur.x && s[next].first.y == cur.y) ? s[next].second : s[next].first;
            }
            ends[e] = {cur.x, cur.y};
        }
        if (ends[0] == ends[1])
            closed++;
        else
            open++;
    }
    return {closed, open};
}

double run(GRD_report* g, int type, float intrvl, float base) {
    CONT_init();
    cont_state().color_fill_set = 1;
    CONT_set_type(type);
    CONT_set_intrvl(intrvl);
    CONT_set_base(base);
    auto t0 = std::chrono::steady_clock::now();
    CONT_draw_contour(g);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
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

    double tl = 1e9, tf = 1e9;
    for (int r = 0; r < 5; r++) {
        tl = std::min(tl, run(&g, 12, intrvl, base));
        tf = std::min(tf, run(&g, 15, intrvl, base));
    }
    keep = true;
    run(&g, 12, intrvl, base);
    const ContState& st = cont_state();
    int first = cont_band_of(st.conlo, st.cbase);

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

    std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/bench/cont_bench.py " + d;
    FILE* p = popen(cmd.c_str(), "r");
    double rl = 0, rf = 0;
    std::vector<std::string> counts;
    char line[256];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) {
        if (std::sscanf(line, "lines %lf", &rl) == 1 || std::sscanf(line, "fills %lf", &rf) == 1) continue;
        counts.push_back(line);
    }
    if (p != nullptr) pclose(p);
    std::printf("contour lines: ours %.4f s, contourpy %.4f s, ratio %.2f\n", tl, rl, rl > 0 ? tl / rl : 0);
    std::printf("contour fills: ours %.4f s, contourpy %.4f s, ratio %.2f\n", tf, rf, rf > 0 ? tf / rf : 0);
    std::printf("level         ours closed/open   contourpy closed/open\n");
    for (size_t k = 0; k < levels.size(); k++) {
        int band = (first + static_cast<int>(k) + 1) % 63;
        auto c = chains(segs[band]);
        float lv;
        int cc = -1, co = -1;
        if (k < counts.size()) std::sscanf(counts[k].c_str(), "%f %d %d", &lv, &cc, &co);
        std::printf("%-12g  %5d %5d            %5d %5d\n", levels[k], c.first, c.second, cc, co);
    }
    std::string rm = "rm -rf " + d;
    if (std::system(rm.c_str()) != 0) return 1;
    return 0;
}
