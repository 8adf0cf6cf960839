// Map projection benchmark: every point of the shipped map line files
// projected for one frame ("zor.map" on the built-in region "us", polar
// stereographic; "cont.map" and "country.map" on a world Mollweide map)
// through MAP_tran, beside PROJ (pyproj, bench/map_proj_bench.py) on the
// same points. Prints milliseconds per frame (best of several runs) and
// the ratio. Needs the map files that scripts/setup.sh makes in etc/.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

    int status = 0;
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
        double best = 1e30;
        for (int r = 0; r < RUNS; r++) {
            auto s = std::chrono::steady_clock::now();
            for (size_t i = 0; i < n; i++) MAP_tran(pts[2 * i], pts[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count());
        }
        const std::string raw = dir + "/points.f32";
        FILE* f = std::fopen(raw.c_str(), "wb");
        std::fwrite(pts.data(), sizeof(float), pts.size(), f);
        std::fclose(f);
        std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/bench/map_proj_bench.py " + raw + " '" + fr.proj + "'";
        FILE* p = popen(cmd.c_str(), "r");
        double ref = -1;
        if (p == nullptr || std::fscanf(p, "%lf", &ref) != 1) ref = -1;
        if (p) pclose(p);
        std::printf("%-48s %7zu points  ours %7.3f ms  PROJ %7.3f ms  ratio %.2f\n", fr.name, n, best * 1e3,
                    ref * 1e3, ref > 0 ? best / ref : 0.0);
        if (ref <= 0) status = 1;
    }
    std::system(("rm -rf " + dir).c_str());
    return status;
}
