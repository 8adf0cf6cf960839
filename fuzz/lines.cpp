// Every reader of text files (bulletins, set-up and lookup files, header
// index files, grid, upper-air, raw station and map files, fonts, metafiles)
// takes a time linear in its input: a text of the input made 64 KB and
// 256 KB long is read by the reader, and the larger must not take much
// more than four times as long as the smaller, nor more than a generous
// multiple of a plain read of the same bytes. The text is made long by
// repeating it whole, or by stretching it: each of its bytes repeated in
// place, so that its runs (of carriage returns, of blanks, a line without
// an end) grow with the text. Runs of one byte (line ends, blanks, NUL), a
// line without an end and lines of every kind are the seeds.
//
// Input: one byte choosing the reader (its low seven bits, in the order of
// fz::text_readers) and whether the text is stretched (its high bit), then
// the text (at most 4 KB of it).
//
// Each time is the processor time the reading thread spent, the least of
// several runs, so that other processes on a loaded machine, which take
// wall-clock time but not this thread's time, slow a run without failing
// it. A text that looks slow is measured again, least of five runs, and
// only a fault seen there too fails the target: at four times the sizes
// (256 KB and 1 MB) where the smaller text read in a few milliseconds, so
// that the times swamp the noise, else at the same sizes.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/common.h"
#include "fuzz/readers.h"

namespace {

struct Sizes {
    size_t small, large;
};
constexpr Sizes kFirst{64 * 1024, 256 * 1024};
constexpr Sizes kConfirm{256 * 1024, 1024 * 1024};
constexpr size_t kMaxUnit = 4096;
// Times below this are noise, whatever their ratio.
constexpr double kFloor = 0.05;
// Linear reading gives 4; a reader that rescans gives 16 and more.
constexpr double kMaxRatio = 10;
// Per byte, at most this many times a plain read with line splitting.
constexpr double kMaxPlain = 20000;

// Seconds of processor time this thread has used.
double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

// The unit repeated whole until the text holds n bytes or more: a text cut
// inside a unit would end in another line than the shorter text does.
// Stretched, each byte of the unit is repeated in place as often.
std::string made(std::string_view unit, size_t n, bool stretched) {
    std::string s;
    s.reserve(n + unit.size());
    if (stretched) {
        const size_t times = (n + unit.size() - 1) / unit.size();
        for (char c : unit) s.append(times, c);
        return s;
    }
    while (s.size() < n) s.append(unit);
    return s;
}

// The least time of up to `runs` reads of the text; stops at the first
// run within `enough`, which already shows the reader keeps its pace, and
// after a run four times beyond it, which no busy moment explains (the
// larger sizes judge it again).
double timed(const fz::TextReader& r, const std::string& text, int runs, double enough = 0) {
    double best = 1e30;
    for (int i = 0; i < runs && best > enough && (enough <= 0 || best == 1e30 || best < 4 * enough); i++) {
        fz::Run run;
        const double t0 = cpu_now();
        r.read(text);
        best = std::min(best, cpu_now() - t0);
    }
    return best;
}

// A plain read of the same bytes: written, read back line by line.
double plain(const std::string& text, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        fz::Run run;
        const double t0 = cpu_now();
        const std::string file = fz::put("plain.txt", text);
        FILE* f = std::fopen(file.c_str(), "r");
        char line[512];
        long lines = 0;
        while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) lines++;
        if (f != nullptr) std::fclose(f);
        best = std::min(best, cpu_now() - t0 + (lines < 0 ? 1 : 0));
    }
    return best;
}

// Below this time for the smaller text the sizes are too small to judge
// again at.
constexpr double kShort = 0.02;

// The fault, or "" when the reader is linear at these sizes; *small_time
// the time of the smaller text.
std::string judge(const fz::TextReader& r, std::string_view unit, bool stretched, Sizes sizes, int runs,
                  double* small_time = nullptr) {
    const std::string small = made(unit, sizes.small, stretched), large = made(unit, sizes.large, stretched);
    const double ts = timed(r, small, runs);
    if (small_time != nullptr) *small_time = ts;
    // Linear reading gives the ratio of the sizes, about 4.
    const double grown = (double)large.size() / (double)small.size();
    const double limit = std::max(kFloor, kMaxRatio / 4 * grown * ts);
    const double tl = timed(r, large, runs, limit);
    char why[200] = "";
    if (tl > limit) {
        std::snprintf(why, sizeof why, "%.3f s for %zu bytes, %.3f s for %zu", tl, large.size(), ts, small.size());
    } else if (tl > kFloor) {
        const double tp = plain(large, runs);
        if (tl > kMaxPlain * tp)
            std::snprintf(why, sizeof why, "%.3f s for %zu bytes, a plain read %.6f s", tl, large.size(), tp);
    }
    return why;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int count = 0;
    const fz::TextReader* readers = fz::text_readers(&count);
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const fz::TextReader& r = readers[(pick & 0x7f) % (unsigned)count];
    const bool stretched = (pick & 0x80) != 0;
    if (in.size == 0) return 0;
    const std::string_view unit = in.text().substr(0, kMaxUnit);
    double ts = 0;
    if (judge(r, unit, stretched, kFirst, 3, &ts).empty()) return 0;
    // Once more before failing: a busy moment is not a fault.
    const std::string why = judge(r, unit, stretched, ts < kShort ? kConfirm : kFirst, 5);
    if (!why.empty())
        fz::fail("the %s reader is not linear%s: %s", r.name, stretched ? " (the text stretched)" : "", why.c_str());
    return 0;
}
