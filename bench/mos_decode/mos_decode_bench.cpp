// Time of decoding a large GFS MOS collective (every station, every row)
// beside a plain line-by-line read of the same file (the target is set
// against it) and a read of the whole file in one go, printed beside:
// milliseconds, MB/s and their ratios, the best of several rounds, the
// three taken in turn.
//
//   mos_decode_bench FILE [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bulletins/mos_read.h"
#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"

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

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    int rounds = argc == 3 ? std::atoi(argv[2]) : 15;
    if (argc < 2 || argc > 3 || rounds < 1) {
        std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const char* file = argv[1];
    MESS_set(0, M_ERROR);
    long bytes = plain_read(file);
    if (bytes < 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file);
        return 1;
    }
    int stations = decode(file);
    std::vector<char> buf;
    if (whole_read(file, buf) != bytes) {
        std::fprintf(stderr, "%s: the whole read of %s gave another size than the line read\n", argv[0], file);
        return 1;
    }
    double best_read = 1e30, best_whole = 1e30, best_decode = 1e30;
    for (int r = 0; r < rounds; r++) {
        auto t0 = Clock::now();
        plain_read(file);
        best_read = std::min(best_read, ms_since(t0));
        t0 = Clock::now();
        whole_read(file, buf);
        best_whole = std::min(best_whole, ms_since(t0));
        t0 = Clock::now();
        decode(file);
        best_decode = std::min(best_decode, ms_since(t0));
    }
    const double mb = (double)bytes / 1e6;
    std::printf("file %s: %.2f MB, %d stations\n", file, mb, stations);
    std::printf("line read   %8.2f ms  %8.1f MB/s\n", best_read, mb / (best_read / 1000));
    std::printf("whole read  %8.2f ms  %8.1f MB/s\n", best_whole, mb / (best_whole / 1000));
    std::printf("MOS decode  %8.2f ms  %8.1f MB/s\n", best_decode, mb / (best_decode / 1000));
    std::printf("case | ours | reference | ratio | what is compared\n");
    std::printf("mos decode | %.2f ms | %.2f ms | %.3g | every station and row of the file against a plain "
                "line-by-line read of it (fgets), in turn\n",
                best_decode, best_read, best_decode / best_read);
    std::printf("mos decode | %.2f ms | %.2f ms | %.3g | the same against a read of the whole file into one "
                "buffer (fread)\n",
                best_decode, best_whole, best_decode / best_whole);
    std::printf("summary: mos decode | %.2f ms | line read %.2f ms (whole read %.2f ms, %.3g x) | %.3g | "
                "<= 2 x the line read | %s\n",
                best_decode, best_read, best_whole, best_decode / best_whole, best_decode / best_read,
                best_decode <= 2 * best_read ? "yes" : "no");
    return 0;
}
