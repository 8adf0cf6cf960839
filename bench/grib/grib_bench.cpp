// Time of unpacking GRIB fields beside ecCodes and beside the machine's
// floor: each file is read into memory once; ecCodes decodes every message
// from that memory into one buffer of doubles kept from message to message
// (its only output type here), and the grid reader reads the same file,
// whose pages that first read left in the system's cache, into its grid
// record's floats, also kept. (A file of the in-memory file system, as
// memfd_create makes, would cost the reader more than a file on disk: its
// pages are copied out one at a time, which nearly doubles the time of a
// large field.) The floor is a plain loop that turns as many packed 16-bit
// values into floats (reference value plus value times scale), into a
// kept buffer. The values are first checked to agree within the packing
// precision; then the three are timed in turn, round after round (the
// best of each), and ns per value printed with the ratios. The closing
// lines give the slowest simple-packed file against the floor and the
// slowest complex and JPEG 2000 files against ecCodes.
//
//   grib_bench [-r ROUNDS] FILE...
#include <eccodes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grib/j2k_decode.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// The messages of a file: offset and length of each.
struct Msg {
    size_t off, len;
};

std::vector<Msg> messages(const std::string& b) {
    std::vector<Msg> out;
    size_t pos = 0;
    while ((pos = b.find("GRIB", pos)) != std::string::npos && pos + 16 <= b.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + pos);
        size_t len = 0;
        if (p[7] == 2)
            for (int i = 8; i < 16; i++) len = (len << 8) | p[i];
        else
            len = (size_t{p[4]} << 16) | (size_t{p[5]} << 8) | p[6];
        if (len < 16 || pos + len > b.size()) break;
        out.push_back({pos, len});
        pos += len;
    }
    return out;
}

long get_long(codes_handle* h, const char* key, long dflt = 0) {
    long v = dflt;
    return codes_get_long(h, key, &v) == 0 ? v : dflt;
}

// ecCodes' values of one message in the grid reader's layout (north row
// first, west to east, rows of a thinned grid interpolated to the longest
// row) and the packing's step; false when the message cannot be laid out.
bool reference(codes_handle* h, std::vector<double>& out, int& nx, int& ny, double& step) {
    codes_set_double(h, "missingValue", -9999);
    size_t n = 0;
    codes_get_size(h, "values", &n);
    std::vector<double> v(n);
    if (codes_get_double_array(h, "values", v.data(), &n) != 0) return false;
    step = std::ldexp(1.0, static_cast<int>(get_long(h, "binaryScaleFactor"))) *
           std::pow(10.0, -static_cast<double>(get_long(h, "decimalScaleFactor")));
    const bool west = get_long(h, "iScansNegatively") != 0, north_up = get_long(h, "jScansPositively") != 0;
    const bool cols = get_long(h, "jPointsAreConsecutive") != 0, alt = get_long(h, "alternativeRowScanning") != 0;
    ny = static_cast<int>(get_long(h, "Nj", get_long(h, "Ny")));
    size_t npl = 0;
    std::vector<std::vector<double>> rows;
    if (codes_get_size(h, "pl", &npl) == 0 && npl > 0) {
        std::vector<long> pl(npl);
        codes_get_long_array(h, "pl", pl.data(), &npl);
        nx = static_cast<int>(*std::max_element(pl.begin(), pl.end()));
        size_t b = 0;
        for (long len : pl) {
            std::vector<double> row(static_cast<size_t>(nx), -9999);
            const double* p = v.data() + b;
            for (int k = 0; k < nx; k++) {
                const double x = nx > 1 ? static_cast<double>(k) * (len - 1) / (nx - 1) : 0;
                const long i = std::min(static_cast<long>(x), len - 2 < 0 ? 0 : len - 2);
                const double f = x - i;
                const double a = p[i], c = len > 1 ? p[i + 1] : a;
                row[static_cast<size_t>(k)] = a == -9999 || c == -9999 ? -9999 : f * c + (1 - f) * a;
            }
            rows.push_back(row);
            b += static_cast<size_t>(len);
        }
        if (north_up) std::reverse(rows.begin(), rows.end());
    } else {
        nx = static_cast<int>(get_long(h, "Ni", get_long(h, "Nx")));
        if (static_cast<size_t>(nx) * ny != n) return false;
        const int nrun = cols ? nx : ny, len = cols ? ny : nx;
        rows.assign(static_cast<size_t>(ny), std::vector<double>(static_cast<size_t>(nx)));
        for (int r = 0; r < nrun; r++)
            for (int k = 0; k < len; k++) {
                const bool back = alt && (r & 1) != 0;
                const int along = back ? len - 1 - k : k;
                const double x = v[static_cast<size_t>(r) * len + k];
                int col = cols ? r : along, row = cols ? along : r;
                if (west) col = nx - 1 - col;
                if (north_up) row = ny - 1 - row;
                rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = x;
            }
    }
    out.clear();
    for (auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return true;
}

struct Result {
    long values = 0;
    double ours = 1e300, theirs = 1e300, floor = 1e300;  // ns per round
    double ours1 = 1e300;  // JPEG 2000: ours with the codec on one thread
    int threads = 1;       // JPEG 2000: the threads ours decoded the first message on
    std::string packing;
};

// Ours decoding every message, ns.
double ours_ns(int fd, GRD_report& g, size_t count) {
    volatile double sink = 0;
    auto t0 = Clock::now();
    for (size_t k = 0; k < count; k++) {
        int num = static_cast<int>(k);
        GRD_read(fd, &g, 0, &num);
        sink = sink + g.grid[0];
    }
    return ns_since(t0);
}

// The floor: n packed 16-bit values (big-endian) into floats.
double floor_ns(const std::vector<unsigned char>& packed, std::vector<float>& out, float ref, float scale) {
    const size_t n = out.size();
    const unsigned char* p = packed.data();
    float* o = out.data();
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; i++) o[i] = ref + (float)((unsigned)p[2 * i] << 8 | p[2 * i + 1]) * scale;
    const double t = ns_since(t0);
    volatile float sink = o[n / 2];
    (void)sink;
    return t;
}

bool bench_file(const char* file, int rounds, Result& res) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Msg> msgs = messages(bytes);
    if (msgs.empty()) {
        std::fprintf(stderr, "%s: no GRIB message\n", file);
        return false;
    }
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file, 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) {
        std::fprintf(stderr, "%s: not opened\n", file);
        return false;
    }
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);

    // Values agree first.
    bool ok = true;
    res.values = 0;
    for (size_t k = 0; k < msgs.size() && ok; k++) {
        codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data() + msgs[k].off, msgs[k].len);
        std::vector<double> want;
        int nx = 0, ny = 0;
        double step = 0;
        int num = static_cast<int>(k);
        if (h == nullptr || !reference(h, want, nx, ny, step)) {
            std::fprintf(stderr, "%s: message %zu not laid out from ecCodes\n", file, k);
            ok = false;
        } else if (GRD_read(fd, &g, 0, &num) != 0 || g.domain.nx != nx || g.domain.ny != ny) {
            std::fprintf(stderr, "%s: message %zu not read alike\n", file, k);
            ok = false;
        } else {
            size_t n = 0;
            codes_get_size(h, "values", &n);
            res.values += static_cast<long>(n);
            if (k == 0) {
                char packing[64] = "";
                size_t len = sizeof packing;
                codes_get_string(h, "packingType", packing, &len);
                res.packing = packing;
                res.threads = res.packing.find("jpeg") != std::string::npos ? J2kImage::threads(n) : 1;
            }
            long bad = 0;
            for (size_t i = 0; i < want.size(); i++) {
                const double a = g.grid[i], b = want[i];
                if ((a == -9999) != (b == -9999) || std::fabs(a - b) > step / 2 + 2.4e-7 * std::fabs(b) + 1e-30) {
                    if (bad++ == 0)
                        std::fprintf(stderr, "%s: message %zu point %zu: %.9g, ecCodes %.9g\n", file, k, i, a, b);
                }
            }
            if (bad > 0) {
                std::fprintf(stderr, "%s: message %zu: %ld of %zu values differ\n", file, k, bad, want.size());
                ok = false;
            }
        }
        if (h != nullptr) codes_handle_delete(h);
    }

    if (ok) {
        volatile double sink = 0;
        std::vector<double> v;
        std::vector<float> floor_out(static_cast<size_t>(res.values));
        std::vector<unsigned char> floor_in(2 * floor_out.size());
        for (size_t i = 0; i < floor_in.size(); i++) floor_in[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
        for (int r = 0; r < rounds; r++) {
            res.floor = std::min(res.floor, floor_ns(floor_in, floor_out, 250.0f, 0.001f));
            if (res.threads > 1) {
                // The codec's own setting, which ours leaves to it when given.
                // Timed before the threaded decode, whose freed memory would
                // slow the run right after it.
                setenv("OPJ_NUM_THREADS", "1", 1);
                res.ours1 = std::min(res.ours1, ours_ns(fd, g, msgs.size()));
                unsetenv("OPJ_NUM_THREADS");
            }
            auto t0 = Clock::now();
            for (const Msg& m : msgs) {
                codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data() + m.off, m.len);
                size_t n = 0;
                codes_get_size(h, "values", &n);
                if (v.size() < n) v.resize(n);
                codes_get_double_array(h, "values", v.data(), &n);
                sink = sink + v[0];
                codes_handle_delete(h);
            }
            res.theirs = std::min(res.theirs, ns_since(t0));
            res.ours = std::min(res.ours, ours_ns(fd, g, msgs.size()));
        }
    }
    std::free(g.grid);
    GRD_close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    int rounds = 10;
    int i = 1;
    if (argc > 2 && std::strcmp(argv[1], "-r") == 0) {
        rounds = std::atoi(argv[2]);
        i = 3;
    }
    if (i >= argc || rounds < 1) {
        std::fprintf(stderr, "usage: grib_bench [-r ROUNDS] FILE...\n");
        return 2;
    }
    FLAG_reset(-9999);
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    MESS_set(0, M_ERROR);
    std::printf("GRIB unpacking: ns per value, best of %d rounds taken in turn\n", rounds);
    bench::header();
    int status = 0;
    // Worst of each kind: ours over the floor (simple), ours over ecCodes.
    struct Worst {
        double ratio = -1, ours = 0, ref = 0;
        std::string file;
        int threads = 1;
        double ratio1 = 0;  // on one thread
    } simple, complex_, jpeg;
    for (; i < argc; i++) {
        Result r;
        const char* base = std::strrchr(argv[i], '/') != nullptr ? std::strrchr(argv[i], '/') + 1 : argv[i];
        if (!bench_file(argv[i], rounds, r)) {
            std::printf("%s | values differ or cannot be read: not timed\n", base);
            status = 1;
            continue;
        }
        const double n = static_cast<double>(r.values);
        const double o = r.ours / n, t = r.theirs / n, f = r.floor / n;
        const std::string name = bench::format("%s (%s, %ld values)", base, r.packing.c_str(), r.values);
        bench::row(name, o, t, "ns/value",
                   "every message decoded: ecCodes from the bytes in memory, ours from the file in the "
                   "system's cache; ours floats, ecCodes doubles, each into a buffer kept from message to "
                   "message");
        bench::row(name, o, f, "ns/value", "the floor: a plain loop turning packed 16-bit values into floats");
        if (r.threads > 1) {
            bench::row(name, o, t, "ns/value", bench::format("ours decoding on %d threads, ecCodes on one", r.threads));
            bench::row(name, r.ours1 / n, t, "ns/value", "ours decoding on one thread, ecCodes on one");
        }
        Worst* w = r.packing == "grid_simple" ? &simple
                   : r.packing.find("complex") != std::string::npos ? &complex_
                   : r.packing.find("jpeg") != std::string::npos ? &jpeg
                                                                  : nullptr;
        const double ratio = w == &simple ? o / f : o / t;
        if (w != nullptr && ratio > w->ratio)
            *w = {ratio, o, w == &simple ? f : t, base, r.threads, r.threads > 1 ? r.ours1 / r.theirs : ratio};
    }
    auto line = [](const char* name, const Worst& w, const char* ref, const char* target, double limit) {
        if (w.ratio < 0) {
            bench::summary(name, "not measured", ref, 0, target, false);
            return;
        }
        const std::string threads =
            w.threads > 1 ? bench::format(", %d decoding threads; one thread %.3g x", w.threads, w.ratio1) : "";
        bench::summary(name, bench::format("%.2f ns/value (%s%s)", w.ours, w.file.c_str(), threads.c_str()),
                       bench::format("%s %.2f ns/value", ref, w.ref), w.ratio, target, w.ratio <= limit);
    };
    line("grib simple", simple, "floor", "<= 3 x the floor", 3);
    line("grib complex", complex_, "ecCodes", "<= 1 x ecCodes", 1);
    line("grib jpeg2000", jpeg, "ecCodes", "<= 1 x ecCodes", 1);
    return status;
}
