// The GIF and PNG writers beside python3-pil: one 1000 x 800 frame of a
// contour-plot-like picture (filled bands of a smooth field, black band
// edges, a white frame), held as a window capture holds it (32 bits a
// pixel, TrueColor masks), written as GIF and as PNG; PIL saves the same
// pixels (as a palette image) in both formats. Prints both times (best of
// several runs), their ratio, the file sizes and whether PIL decodes our
// files to the frame's pixels.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/reset_internal.h"
#include "graphics/gif.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"

namespace {

constexpr int W = 1000, H = 800;

// Band colours of the picture, then black edges and white.
const unsigned char kBands[12][3] = {{49, 54, 149},  {69, 117, 180},  {116, 173, 209}, {171, 217, 233},
                                     {224, 243, 248}, {255, 255, 191}, {254, 224, 144}, {253, 174, 97},
                                     {244, 109, 67},  {215, 48, 39},   {165, 0, 38},    {120, 0, 20}};

// Band of a smooth field of a few bumps.
int band_at(int i, int j) {
    const double x = i / static_cast<double>(W), y = j / static_cast<double>(H);
    double z = std::sin(3.1 * x + 0.4) * std::cos(2.3 * y - 0.2) + 0.6 * std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) / 0.02) -
               0.5 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.3) * (y - 0.3)) / 0.03);
    int b = static_cast<int>(std::floor((z + 1.5) / 3.0 * 12));
    return b < 0 ? 0 : b > 11 ? 11 : b;
}

double seconds_of(int (*write)(const char*, IMG_report*), const std::string& file, IMG_report* im) {
    double best = 1e9;
    for (int r = 0; r < 7; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (write(file.c_str(), im) != 1) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    ZOR_init();
    ZOR_reset_all();
    std::vector<int> band(static_cast<size_t>(W) * H);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) band[static_cast<size_t>(j) * W + i] = band_at(i, j);
    // RGB of every pixel: the band's colour, black where the band changes
    // to the right or below, white outside a frame of 40 pixels.
    std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const size_t k = static_cast<size_t>(j) * W + i;
            unsigned char c[3];
            if (i < 40 || j < 40 || i >= W - 40 || j >= H - 40) {
                c[0] = c[1] = c[2] = 255;
            } else if (band[k] != band[k + 1] || band[k] != band[k + W]) {
                c[0] = c[1] = c[2] = 0;
            } else {
                for (int m = 0; m < 3; ++m) c[m] = kBands[band[k]][m];
            }
            for (int m = 0; m < 3; ++m) rgb[k * 3 + m] = c[m];
        }

    IMG_report im;
    IMG_init(&im);
    im.width = W;
    im.height = H;
    im.depth = 24;
    im.bits_pixel = 32;
    im.bytes_line = W * 4;
    im.byte_order = 0;  // as an X server on this host delivers it
    im.color_type = 0;
    im.red = 0xFF0000;
    im.grn = 0xFF00;
    im.blu = 0xFF;
    std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
    for (size_t k = 0; k < static_cast<size_t>(W) * H; ++k) {
        px[k * 4 + 0] = rgb[k * 3 + 2];
        px[k * 4 + 1] = rgb[k * 3 + 1];
        px[k * 4 + 2] = rgb[k * 3 + 0];
    }
    im.data = px.data();

    char dir[] = "/tmp/zor_img_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string d = dir;
    const double tg = seconds_of(GIF_write, d + "/ours.gif", &im);
    const double tp = seconds_of(PNG_write, d + "/ours.png", &im);
    im.data = nullptr;
    if (tg < 0 || tp < 0) {
        std::fprintf(stderr, "img_bench: writing failed\n");
        return 1;
    }
    FILE* f = std::fopen((d + "/frame.rgb").c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);

    const std::string cmd = "/usr/bin/python3 " ZOR_SOURCE_DIR "/bench/img_bench.py " + d + " " + std::to_string(W) +
                            " " + std::to_string(H);
    FILE* p = popen(cmd.c_str(), "r");
    double rg = 0, rp = 0;
    long sg = 0, sp = 0, og = 0, op = 0;
    char same_g[8] = "?", same_p[8] = "?";
    char line[256];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) {
        std::sscanf(line, "gif %lf %ld %ld %7s", &rg, &sg, &og, same_g);
        std::sscanf(line, "png %lf %ld %ld %7s", &rp, &sp, &op, same_p);
    }
    if (p != nullptr) pclose(p);
    std::printf("GIF %dx%d: ours %.4f s (%ld bytes), PIL %.4f s (%ld bytes), ratio %.2f; PIL reads ours equal: %s\n",
                W, H, tg, og, rg, sg, rg > 0 ? tg / rg : 0, same_g);
    std::printf("PNG %dx%d: ours %.4f s (%ld bytes), PIL %.4f s (%ld bytes), ratio %.2f; PIL reads ours equal: %s\n",
                W, H, tp, op, rp, sp, rp > 0 ? tp / rp : 0, same_p);
    const std::string rm = "rm -rf " + d;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
