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
// Each time is the processor time the reading thread spent in its own
// code, so that other processes on a loaded machine, which take
// wall-clock time but not this thread's time, do not count, nor does the
// kernel's work for the thread, which grows with the files it writes when
// the machine is short of clean memory (a drawn map of 1 MB of lines
// writes some megabytes). Other processes still slow the thread (a shared
// core, caches and memory), by two or three times at a load of twice the
// processors. So the two texts are read by turns, and each takes the least
// of its runs: a busy moment slows both alike. A text that looks slow is
// measured again, and only a fault seen there too fails the target: at
// sizes eight times apart (128 KB and 1 MB) where the smaller text read in
// a few milliseconds, so that linear reading (eight times as long) and a
// reader that rescans (sixty-four times) lie far apart, else at the same
// sizes.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/common.h"
#include "fuzz/readers.h"

namespace {

// The sizes of the two texts, and how many times the time linear reading
// would take the larger text may take.
struct Sizes {
    size_t small, large;
    double slack;
};
// Linear reading gives a ratio of 4; a reader that rescans 16 and more.
constexpr Sizes kFirst{64 * 1024, 256 * 1024, 2.5};
// Linear reading gives 8; a reader that rescans 64 and more.
constexpr Sizes kConfirm{128 * 1024, 1024 * 1024, 3};
constexpr size_t kMaxUnit = 4096;
// Times below this are noise, whatever their ratio.
constexpr double kFloor = 0.05;
// A time within this many seconds a byte is no fault whatever its ratio:
// a reader of records (a binary map's segments of up to 65535 points,
// half a megabyte) reads nothing of a smaller text that holds no whole
// record and all of a larger one, a jump no rescanning makes. A reader
// that rescans takes several times this at these sizes.
constexpr double kPerByte = 2e-6;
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

// Seconds of processor time this thread has used in its own code.
double user_now() {
    rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    return (double)ru.ru_utime.tv_sec + 1e-6 * (double)ru.ru_utime.tv_usec;
}

// The time of one read of the text.
double timed(const fz::TextReader& r, const std::string& text) {
    fz::Run run;
    const double t0 = user_now();
    r.read(text);
    return user_now() - t0;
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
// the time of the smaller text. The texts are read by turns, up to `runs`
// times each, until the least times show the reader keeps its pace.
std::string judge(const fz::TextReader& r, std::string_view unit, bool stretched, Sizes sizes, int runs,
                  double* small_time = nullptr) {
    const std::string small = made(unit, sizes.small, stretched), large = made(unit, sizes.large, stretched);
    // Linear reading gives the ratio of the sizes.
    const double grown = (double)large.size() / (double)small.size();
    double ts = 1e30, tl = 1e30, limit = kFloor;
    for (int i = 0; i < runs; i++) {
        ts = std::min(ts, timed(r, small));
        tl = std::min(tl, timed(r, large));
        limit = std::max({kFloor, sizes.slack * grown * ts, kPerByte * (double)large.size()});
        if (tl <= limit) break;
    }
    if (small_time != nullptr) *small_time = ts;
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
