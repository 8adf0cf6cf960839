// Time of unpacking GRIB fields beside ecCodes and beside the machine's
// floor, all three doing the same work: each starts from the file in the
// system's cache (read once before, so its pages are there) and ends with
// the values in a buffer kept from round to round. ecCodes reads every
// field from the file with multi-field support on, so that a message
// holding several fields (u and v on one grid) gives each, as the grid
// reader does, and decodes it into doubles (its only output type here);
// the grid reader reads the same file into its grid record's floats. The
// floor reads the file whole into memory and turns as many packed 16-bit
// values into floats (reference value plus value times scale) with a plain
// loop. The values are first checked to agree within the packing
// precision, field by field; then the three are timed in turn, round after
// round, all on one processor (so on one thread each), and the minimum and
// median ns per value printed with the ratios. A JPEG 2000 file that ours
// would decode on several threads is timed again, ours alone on all the
// processors the process was given (not compared). The closing lines give
// the slowest simple-packed file (of either edition) against the floor
// and the slowest complex and JPEG 2000 files against ecCodes, by their
// minimums. The files given are followed by the real files beside the
// project (tests/common/realdata.h); a file that is not there is named and
// left out.
//
//   grib_bench [-r ROUNDS] FILE...
#include <eccodes.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "tests/common/realdata.h"

namespace {

// The real files beside the project (simple, complex, spatial-differencing
// and JPEG 2000 packing), under its grib folder.
const char* const kRealFiles[] = {"cfgrib_regular_ll_msl.grib", "pygrib_dspr.temp.bin", "cfgrib_ds.waveh.5.grib",
                                  "gribrs_CMC_glb_TMP_ISBL_1_latlon.24x.24_2021051800_P000.grib2",
                                  "ncl_wafsgfs_L_t06z_intdsk60.grib2"};

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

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
    size_t fields = 0;
    bench::Times ours, theirs, floor;  // ns per round, on the one processor
    bench::Times loop;                 // the floor's loop alone
    // A JPEG 2000 file: the threads ours would decode its first field on,
    // given all the processors the process had, and its times so.
    int threads = 1;
    bench::Times ours_all;
    std::string packing;
    long edition = 0, bits = 0;
};

// ecCodes' fields of a file, read from its start in turn. With multi-field
// support on (main), a message that holds several fields on one grid (u
// and v) gives each of them, as the grid reader does.
class Fields {
  public:
    explicit Fields(FILE* f) : f_(f) {
        codes_grib_multi_support_reset_file(nullptr, f);
        std::rewind(f);
    }
    codes_handle* next() {
        int err = 0;
        return codes_handle_new_from_file(nullptr, f_, PRODUCT_GRIB, &err);
    }

  private:
    FILE* f_;
};

// ecCodes reading and decoding every field into one buffer of doubles kept
// from field to field, ns.
double theirs_ns(FILE* f, std::vector<double>& v) {
    volatile double sink = 0;
    auto t0 = Clock::now();
    Fields fields(f);
    while (codes_handle* h = fields.next()) {
        size_t n = 0;
        codes_get_size(h, "values", &n);
        if (v.size() < n) v.resize(n);
        codes_get_double_array(h, "values", v.data(), &n);
        sink = sink + v[0];
        codes_handle_delete(h);
    }
    return ns_since(t0);
}

// Ours decoding every field, ns.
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

// The floor: the file read whole from the system's cache into a kept
// buffer, as both sides read it, and n packed 16-bit values (big-endian)
// turned into floats; ns in all, and of the loop alone in *loop.
double floor_ns(int fd, std::vector<unsigned char>& file, const std::vector<unsigned char>& packed,
                std::vector<float>& out, float ref, float scale, double* loop) {
    const size_t n = out.size();
    const unsigned char* p = packed.data();
    float* o = out.data();
    auto t0 = Clock::now();
    if (pread(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) return 1e300;
    auto t1 = Clock::now();
    for (size_t i = 0; i < n; i++) o[i] = ref + (float)((unsigned)p[2 * i] << 8 | p[2 * i + 1]) * scale;
    *loop = ns_since(t1);
    const double t = ns_since(t0);
    volatile float sink = o[n / 2];
    (void)sink;
    return t;
}

// The processors the process was given before it was pinned.
cpu_set_t all_processors;

// The process on all the processors it was given while alive, so that the
// JPEG 2000 decoder, which takes its threads from the processors it may
// use, decodes on as many as it would unpinned; then back to the one.
class AllProcessors {
  public:
    AllProcessors() {
        if (sched_getaffinity(0, sizeof one_, &one_) == 0)
            held_ = sched_setaffinity(0, sizeof all_processors, &all_processors) == 0;
    }
    ~AllProcessors() {
        if (held_) sched_setaffinity(0, sizeof one_, &one_);
    }
    AllProcessors(const AllProcessors&) = delete;
    AllProcessors& operator=(const AllProcessors&) = delete;

  private:
    cpu_set_t one_{};
    bool held_ = false;
};

bool bench_file(const char* file, int rounds, Result& res) {
    std::unique_ptr<FILE, int (*)(FILE*)> theirs(std::fopen(file, "rb"), std::fclose);
    const int raw = open(file, O_RDONLY);
    struct stat st {};
    if (theirs == nullptr || raw < 0 || fstat(raw, &st) != 0) {
        std::fprintf(stderr, "%s: not opened\n", file);
        if (raw >= 0) close(raw);
        return false;
    }
    std::vector<unsigned char> whole(static_cast<size_t>(st.st_size));
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file, 0, &type);
    GRD_info info{};
    if (fd < 0 || GRD_getinfo(fd, &info) != 0) {
        std::fprintf(stderr, "%s: not opened\n", file);
        close(raw);
        return false;
    }
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);

    // Values agree first, field by field; and ours has no field more.
    bool ok = true;
    res.values = 0;
    res.fields = 0;
    Fields fields(theirs.get());
    for (codes_handle* h; ok && (h = fields.next()) != nullptr; res.fields++) {
        const size_t k = res.fields;
        std::vector<double> want;
        int nx = 0, ny = 0;
        double step = 0;
        int num = static_cast<int>(k);
        if (!reference(h, want, nx, ny, step)) {
            std::fprintf(stderr, "%s: field %zu not laid out from ecCodes\n", file, k);
            ok = false;
        } else if (GRD_read(fd, &g, 0, &num) != 0 || g.domain.nx != nx || g.domain.ny != ny) {
            std::fprintf(stderr, "%s: field %zu not read alike\n", file, k);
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
                res.edition = get_long(h, "edition");
                res.bits = get_long(h, "bitsPerValue");
                if (res.packing.find("jpeg") != std::string::npos) {
                    const AllProcessors all;
                    res.threads = J2kImage::threads(n);
                }
            }
            long bad = 0;
            for (size_t i = 0; i < want.size(); i++) {
                const double a = g.grid[i], b = want[i];
                if ((a == -9999) != (b == -9999) || std::fabs(a - b) > step / 2 + 2.4e-7 * std::fabs(b) + 1e-30) {
                    if (bad++ == 0)
                        std::fprintf(stderr, "%s: field %zu point %zu: %.9g, ecCodes %.9g\n", file, k, i, a, b);
                }
            }
            if (bad > 0) {
                std::fprintf(stderr, "%s: field %zu: %ld of %zu values differ\n", file, k, bad, want.size());
                ok = false;
            }
        }
        codes_handle_delete(h);
    }
    if (ok && res.fields == 0) {
        std::fprintf(stderr, "%s: no GRIB field\n", file);
        ok = false;
    }
    if (ok) {
        int num = static_cast<int>(res.fields);
        if (GRD_read(fd, &g, 0, &num) == 0) {
            std::fprintf(stderr, "%s: ours reads a field %zu, ecCodes has %zu fields\n", file, res.fields, res.fields);
            ok = false;
        }
    }

    if (ok) {
        std::vector<double> v;
        std::vector<float> floor_out(static_cast<size_t>(res.values));
        std::vector<unsigned char> floor_in(2 * floor_out.size());
        for (size_t i = 0; i < floor_in.size(); i++) floor_in[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
        for (int r = 0; r < rounds; r++) {
            double loop = 0;
            res.floor.add(floor_ns(raw, whole, floor_in, floor_out, 250.0f, 0.001f, &loop));
            res.loop.add(loop);
            res.theirs.add(theirs_ns(theirs.get(), v));
            res.ours.add(ours_ns(fd, g, res.fields));
            if (res.threads > 1) {
                // Last, as the memory the threads free would slow the run
                // right after it.
                const AllProcessors all;
                res.ours_all.add(ours_ns(fd, g, res.fields));
            }
        }
    }
    std::free(g.grid);
    GRD_close(fd);
    close(raw);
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
    if (rounds < 1) {
        std::fprintf(stderr, "usage: grib_bench [-r ROUNDS] FILE...\n");
        return 2;
    }
    FLAG_reset(-9999);
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    MESS_set(0, M_ERROR);
    codes_grib_multi_support_on(nullptr);
    std::vector<std::string> files(argv + i, argv + argc);
    const std::string real = zor_test::realdata() + "/grib";
    if (access(real.c_str(), R_OK) == 0) {
        std::printf("real GRIB files from %s\n", real.c_str());
        for (const char* name : kRealFiles) files.push_back(real + "/" + name);
    } else {
        std::printf("no real GRIB files at %s (the data beside the project): only the files given are timed\n",
                    real.c_str());
    }
    if (sched_getaffinity(0, sizeof all_processors, &all_processors) != 0 || bench::pin() < 0) return 1;
    std::printf("GRIB unpacking: ns per value, %d rounds taken in turn\n", rounds);
    bench::header();
    int status = 0;
    // Worst of each kind by the minimums: ours over the floor (simple),
    // ours over ecCodes (complex, JPEG 2000).
    struct Worst {
        double ratio = -1;
        bench::Times ours, ref;
        std::string file;
        int threads = 1;
        double ours_threads = 0;  // ns per value on `threads` threads (minimum)
        double loop = 0;          // the floor's loop alone, ns per value (minimum)
        double per = 0;           // 1 / the values of the file
    } simple, complex_, jpeg;
    for (const std::string& file : files) {
        Result r;
        const char* base = std::strrchr(file.c_str(), '/') != nullptr ? std::strrchr(file.c_str(), '/') + 1 : file.c_str();
        if (access(file.c_str(), R_OK) != 0) {
            std::printf("%s | missing (%s): not timed\n", base, file.c_str());
            continue;
        }
        if (!bench_file(file.c_str(), rounds, r)) {
            std::printf("%s | values differ or cannot be read: not timed\n", base);
            status = 1;
            continue;
        }
        const double n = static_cast<double>(r.values);
        const std::string name = bench::format("%s (edition %ld, %s, %ld bits, %zu fields, %ld values)", base,
                                               r.edition, r.packing.c_str(), r.bits, r.fields, r.values);
        const char* what =
            "every field read from the file in the system's cache and decoded into a buffer kept from field to "
            "field: ours floats, ecCodes doubles";
        Worst* w = r.packing == "grid_simple" ? &simple
                   : r.packing.find("complex") != std::string::npos ? &complex_
                   : r.packing.find("jpeg") != std::string::npos ? &jpeg
                                                                  : nullptr;
        const std::string floor_what =
            bench::format("the floor: the file read whole and a plain loop turning packed 16-bit values into floats "
                          "(the loop alone %.3g ns/value)",
                          r.loop.min() / n);
        bench::row(name, r.ours, r.theirs, 1 / n, "ns/value", what);
        bench::row(name, r.ours, r.floor, 1 / n, "ns/value", floor_what);
        if (r.threads > 1)
            std::printf("%s | %s | - | - | ours again on %d threads, all the processors the process was given; not "
                        "compared\n",
                        name.c_str(), bench::min_median(r.ours_all, 1 / n, "ns/value").c_str(), r.threads);
        const bench::Times& ref = w == &simple ? r.floor : r.theirs;
        const double ratio = r.ours.min() / ref.min();
        if (w != nullptr && ratio > w->ratio)
            *w = {ratio, r.ours, ref, base, r.threads, r.ours_all.min() / n, w == &simple ? r.loop.min() / n : 0, 1 / n};
    }
    auto line = [](const char* name, const Worst& w, const char* ref, const char* target, double limit) {
        if (w.ratio < 0) {
            bench::summary(name, "not measured", ref, 0, target, false);
            return;
        }
        const std::string threads =
            w.threads > 1 ? bench::format("; on %d threads %.2f ns/value", w.threads, w.ours_threads) : "";
        const std::string loop = w.loop > 0 ? bench::format(" (the loop alone %.2f)", w.loop) : "";
        bench::summary(name,
                       bench::format("%s (%s%s)", bench::min_median(w.ours, w.per, "ns/value").c_str(), w.file.c_str(),
                                     threads.c_str()),
                       bench::format("%s %s%s", ref, bench::min_median(w.ref, w.per, "ns/value").c_str(), loop.c_str()),
                       w.ratio, target, w.ratio <= limit);
    };
    line("grib simple", simple, "floor", "<= 3 x the floor", 3);
    line("grib complex", complex_, "ecCodes", "<= 1 x ecCodes", 1);
    line("grib jpeg2000 (one thread)", jpeg, "ecCodes on one thread", "<= 1 x ecCodes", 1);
    return status;
}
