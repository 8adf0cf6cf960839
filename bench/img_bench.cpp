// The GIF and PNG writers beside python3-pil: one 1000 x 800 frame of a
// contour-plot-like picture (filled bands of a smooth field, black band
// edges, a white frame), held as a window capture holds it (32 bits a
// pixel, TrueColor masks), written as GIF and as PNG; PIL saves the same
// pixels (as a palette image) in both formats, in a Python process that
// answers in turn (bench/img_bench.py). First PIL decodes our files and
// compares them with the frame's pixels; then both sides are timed in turn
// on one processor, several rounds, and the minimum and median times
// printed with their ratios and the file sizes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"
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

constexpr int kRounds = 7;

// Seconds of one write of the image; -1 when it fails.
double seconds_of(int (*write)(const char*, IMG_report*), const std::string& file, IMG_report* im) {
    auto t0 = bench::Clock::now();
    if (write(file.c_str(), im) != 1) return -1;
    return bench::seconds_since(t0);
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
    const std::string gif = d + "/ours.gif", png = d + "/ours.png";
    FILE* f = std::fopen((d + "/frame.rgb").c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    int status = 0;
    if (seconds_of(GIF_write, gif, &im) < 0 || seconds_of(PNG_write, png, &im) < 0) {
        std::fprintf(stderr, "img_bench: writing failed\n");
        status = 1;
    }
    if (status == 0 && bench::pin() < 0) status = 1;
    bench::Reference ref;
    if (status == 0 &&
        !ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/img_bench.py", d, std::to_string(W), std::to_string(H)}))
        status = 1;
    // Both sides' files first: PIL reads ours as the frame.
    long sg = 0, sp = 0, og = 0, op = 0;
    char same_g[8] = "?", same_p[8] = "?";
    if (status == 0 && std::sscanf(ref.ask("check").c_str(), "gif %ld %ld %7s png %ld %ld %7s", &sg, &og, same_g, &sp,
                                   &op, same_p) != 6)
        status = 1;
    std::printf("PIL reads our GIF as the frame: %s; our PNG: %s\n", same_g, same_p);
    if (std::strcmp(same_g, "yes") != 0 || std::strcmp(same_p, "yes") != 0) status = 1;
    bench::Times tg, tp, rg, rp;
    for (int r = 0; status == 0 && r < kRounds; ++r) {
        tg.add(seconds_of(GIF_write, gif, &im));
        rg.add(std::atof(ref.ask("time gif").c_str()));
        tp.add(seconds_of(PNG_write, png, &im));
        rp.add(std::atof(ref.ask("time png").c_str()));
    }
    im.data = nullptr;
    ref.ask("quit");
    if (!ref.finish()) status = 1;
    if (status == 0) {
        bench::header();
        bench::row(bench::format("GIF %dx%d", W, H), tg, rg, 1e3, "ms",
                   bench::format("the frame written as GIF: ours %ld bytes, PIL %ld bytes (a palette image)", og, sg));
        bench::row(bench::format("PNG %dx%d", W, H), tp, rp, 1e3, "ms",
                   bench::format("the frame written as PNG: ours %ld bytes, PIL %ld bytes (a palette image)", op, sp));
    }
    const std::string rm = "rm -rf " + d;
    if (std::system(rm.c_str()) != 0) status = 1;
    return status;
}
