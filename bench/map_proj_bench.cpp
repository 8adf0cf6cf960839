// Map projection benchmark: every point of the shipped map line files
// projected for one frame ("zor.map" on the built-in region "us", polar
// stereographic; "cont.map" and "country.map" on a world Mollweide map)
// through MAP_tran, beside PROJ (pyproj, bench/map_proj_bench.py, a process
// that answers in turn) on the same points. The projected points of both,
// each less its frame's centre, are compared first; then both are timed
// in turn on one processor, milliseconds per frame, several rounds
// (minimum and median). Needs the map
// files that scripts/setup.sh makes in etc/.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "driver/zor_init.h"
#include "map/maptran.h"
#include "map/region.h"

namespace {

const int RUNS = 7;

// The points of a binary map line file, lat and lon interleaved.
bool read_points(const std::string& file, std::vector<float>& pts) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    auto f32 = [](const unsigned char* b) {
        uint32_t u = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    };
    unsigned char h[22];
    std::vector<unsigned char> b;
    while (std::fread(h, 1, 22, f) == 22) {
        int n = h[0] << 8 | h[1];
        if (n == 0) break;
        b.resize(8 * (size_t)n);
        if (std::fread(b.data(), 8, n, f) != (size_t)n) break;
        for (int i = 0; i < 2 * n; i++) pts.push_back(f32(&b[4 * i]));
    }
    std::fclose(f);
    return true;
}

struct Frame {
    const char* name;
    Domain dom;
    std::string proj;  // PROJ's equivalent
    std::vector<std::string> files;
};

}  // namespace

int main() {
    ZOR_init();
    char tmpl[] = "/tmp/zor_mapbench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;

    Frame frames[2];
    frames[0].name = "zor.map on us";
    DOM_get_def_region("us", &frames[0].dom);
    {
        const Domain& d = frames[0].dom;
        float ts = d.param[0] != -9999 ? d.param[0] : (d.plat < 0 ? -60 : 60);
        frames[0].proj = "+proj=stere +lat_0=" + std::string(d.plat < 0 ? "-90" : "90") +
                         " +lat_ts=" + std::to_string(ts) + " +lon_0=" + std::to_string(d.plon) + " +R=63.7122";
    }
    frames[0].files = {"zor.map"};
    frames[1].name = "cont.map and country.map on a world Mollweide";
    DOM_decode("moll,0,0,81,41,3.2,3.2", &frames[1].dom);
    frames[1].proj = "+proj=moll +lon_0=0 +R=45.05136";
    frames[1].files = {"cont.map", "country.map"};

    if (bench::pin() < 0) return 1;
    int status = 0;
    // The table lines, printed after every frame's check.
    struct Row {
        std::string name;
        bench::Times ours, ref;
    };
    std::vector<Row> rows;
    for (Frame& fr : frames) {
        std::vector<float> pts;
        for (const std::string& f : fr.files)
            if (!read_points(ZOR_SOURCE_DIR "/etc/" + f, pts)) {
                std::fprintf(stderr, "no %s: run scripts/setup.sh first\n", f.c_str());
                return 1;
            }
        const size_t n = pts.size() / 2;
        MAP_domain(&fr.dom);
        std::vector<float> out(pts.size());
        auto project = [&] {
            for (size_t i = 0; i < n; i++) MAP_tran(pts[2 * i], pts[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
        };
        const std::string raw = dir + "/points.f32";
        FILE* f = std::fopen(raw.c_str(), "wb");
        std::fwrite(pts.data(), sizeof(float), pts.size(), f);
        std::fclose(f);
        bench::Reference ref;
        if (!ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/map_proj_bench.py", raw, fr.proj})) return 1;

        // Both sides' points first, each less its frame's centre.
        project();
        float cx = 0, cy = 0;
        MAP_tran_center(&cx, &cy);
        std::vector<double> theirs(pts.size());
        bool got = ref.ask(bench::format("check %.6f %.6f", fr.dom.clat, fr.dom.clon)) == "ok";
        if (got) {
            FILE* g = std::fopen((raw + ".out").c_str(), "rb");
            got = g != nullptr && std::fread(theirs.data(), sizeof(double), theirs.size(), g) == theirs.size();
            if (g) std::fclose(g);
        }
        double worst = 0;
        size_t compared = 0;
        for (size_t i = 0; got && i < n; i++) {
            const double ox = out[2 * i], oy = out[2 * i + 1];
            if (ox == -9999.0 || oy == -9999.0 || !std::isfinite(theirs[2 * i]) || !std::isfinite(theirs[2 * i + 1]))
                continue;
            compared++;
            worst = std::max(worst, std::hypot(ox - cx - theirs[2 * i], oy - cy - theirs[2 * i + 1]));
        }
        // Ours is single precision: a thousandth of a map unit is 100 m.
        const bool agree = got && compared == n && worst <= 1e-3;
        std::printf("%s: %zu points, %zu projected on both sides, largest distance %.2g map units%s\n", fr.name, n,
                    compared, worst, agree ? "" : ": the sides differ, not timed");
        if (!agree) {
            status = 1;
            ref.ask("quit");
            ref.finish();
            continue;
        }
        bench::Times ours, theirs_t;
        for (int r = 0; r < RUNS; r++) {
            auto s = std::chrono::steady_clock::now();
            project();
            ours.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count());
            theirs_t.add(std::atof(ref.ask("time").c_str()));
        }
        ref.ask("quit");
        if (!ref.finish()) status = 1;
        rows.push_back({bench::format("map projection, %s (%zu points)", fr.name, n), ours, theirs_t});
    }
    bench::header();
    for (const Row& r : rows)
        bench::row(r.name, r.ours, r.ref, 1e3, "ms",
                   "every point of the map files projected once: MAP_tran point by point against pyproj on "
                   "the arrays; points compared first");
    std::system(("rm -rf " + dir).c_str());
    return status;
}
