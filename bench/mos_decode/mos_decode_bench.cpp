// Time of decoding a large GFS MOS collective (every station, every row)
// beside a plain line-by-line read of the same file (the target is set
// against it) and a read of the whole file in one go, printed beside:
// milliseconds, MB/s and their ratios, the minimum and median of several
// rounds, the three taken in turn on one processor. The collective is
// FILE, or without one a 2,000-station collective written from the real
// GFS MOS product beside the project (tools/make_gfs_collective.py).
//
//   mos_decode_bench [FILE [ROUNDS]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"

#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "tests/common/realdata.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Reads the file line by line as the bulletin layer does; the bytes read.
long plain_read(const char* file) {
    FILE* f = std::fopen(file, "r");
    if (f == nullptr) return -1;
    char line[512];
    long bytes = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) bytes += (long)std::strlen(line);
    std::fclose(f);
    return bytes;
}

// Reads the whole file into one buffer; the bytes read.
long whole_read(const char* file, std::vector<char>& buf) {
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) return -1;
    long bytes = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) bytes = std::ftell(f);
    std::rewind(f);
    if (bytes < 0) bytes = 0;
    buf.resize(static_cast<size_t>(bytes) + 1);
    const size_t got = std::fread(buf.data(), 1, static_cast<size_t>(bytes), f);
    std::fclose(f);
    return static_cast<long>(got);
}

// Decodes every station of the file; the number of stations.
int decode(const char* file) {
    FLAG_set(FL_in_kind, MOS_GFS);
    FILE_set_filename(file);
    int ind = MOS_open(nullptr);
    if (ind < 0) return -1;
    MOS_report rep;
    int n = 0;
    for (int statnum = 0; MOS_read(ind, &rep, 26, &statnum) == 0; statnum++) n++;
    MOS_close(ind);
    return n;
}

// Times the three on the file, in turn; the exit status.
int bench_decode(const char* file, int rounds) {
    MESS_set(0, M_ERROR);
    long bytes = plain_read(file);
    if (bytes < 0) {
        std::fprintf(stderr, "mos_decode_bench: cannot read %s\n", file);
        return 1;
    }
    int stations = decode(file);
    std::vector<char> buf;
    if (whole_read(file, buf) != bytes) {
        std::fprintf(stderr, "mos_decode_bench: the whole read of %s gave another size than the line read\n", file);
        return 1;
    }
    if (bench::pin() < 0) return 1;
    bench::Times read, whole, dec;
    for (int r = 0; r < rounds; r++) {
        auto t0 = Clock::now();
        plain_read(file);
        read.add(ms_since(t0));
        t0 = Clock::now();
        whole_read(file, buf);
        whole.add(ms_since(t0));
        t0 = Clock::now();
        decode(file);
        dec.add(ms_since(t0));
    }
    const double mb = (double)bytes / 1e6;
    std::printf("file %s: %.2f MB, %d stations; %d rounds\n", file, mb, stations, rounds);
    std::printf("line read   %8.2f ms (median %8.2f)  %8.1f MB/s\n", read.min(), read.median(), mb / (read.min() / 1000));
    std::printf("whole read  %8.2f ms (median %8.2f)  %8.1f MB/s\n", whole.min(), whole.median(),
                mb / (whole.min() / 1000));
    std::printf("MOS decode  %8.2f ms (median %8.2f)  %8.1f MB/s\n", dec.min(), dec.median(), mb / (dec.min() / 1000));
    bench::header();
    bench::row("mos decode", dec, read, 1, "ms",
               "every station and row of the file against a plain line-by-line read of it (fgets), in turn");
    bench::row("mos decode", dec, whole, 1, "ms",
               "the same against a read of the whole file into one buffer (fread)");
    const double ratio = dec.min() / read.min();
    bench::summary("mos decode", bench::min_median(dec, 1, "ms"),
                   bench::format("line read %s (whole read %s, %.3g x)", bench::min_median(read, 1, "ms").c_str(),
                                 bench::min_median(whole, 1, "ms").c_str(), dec.min() / whole.min()),
                   ratio, "<= 2 x the line read", ratio <= 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    int rounds = argc == 3 ? std::atoi(argv[2]) : 15;
    if (argc > 3 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [FILE [ROUNDS]]\n", argv[0]);
        return 2;
    }
    std::string made;
    if (argc < 2) {
        const std::string real = zor_test::realdata() + "/mos/pyiem_MAVWC0.txt";
        if (access(real.c_str(), R_OK) != 0) {
            std::printf("mos decode: not measured: the real GFS MOS product %s is missing (the real data beside the "
                        "project)\n",
                        real.c_str());
            std::printf("summary: mos decode | not measured (no %s) | - | - | <= 2 x the line read | no\n",
                        real.c_str());
            return 0;
        }
        char dir[] = "/tmp/zor_mos_decode_XXXXXX";
        if (mkdtemp(dir) == nullptr) return 1;
        made = std::string(dir) + "/gfs_collective.txt";
        if (!bench::run({"/usr/bin/python3", ZOR_SOURCE_DIR "/tools/make_gfs_collective.py", real, made, "2000"})) {
            std::fprintf(stderr, "%s: the collective was not written from %s\n", argv[0], real.c_str());
            return 1;
        }
    }
    const int status = bench_decode(made.empty() ? argv[1] : made.c_str(), rounds);
    if (!made.empty()) {
        std::remove(made.c_str());
        rmdir(made.substr(0, made.rfind('/')).c_str());
    }
    return status;
}
