// Every reader of text files (bulletins, set-up and lookup files, header
// index files, grid, upper-air, raw station and map files, fonts, metafiles)
// takes a time linear in its input: a text of the input repeated to 64 KB
// and to 256 KB is read by the reader, and the larger must not take much
// more than four times as long as the smaller, nor more than a generous
// multiple of a plain read of the same bytes. Runs of one byte (line ends,
// blanks, NUL), a line without an end and lines of every kind are the
// seeds.
//
// Input: one byte choosing the reader (the order of fz::text_readers),
// then the text repeated (at most 4 KB of it).
//
// Each time is the least of three runs, and a failure is measured once
// more, so that a busy machine slows a run without failing it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/common.h"
#include "fuzz/readers.h"

namespace {

constexpr size_t kSmall = 64 * 1024;
constexpr size_t kLarge = 256 * 1024;
constexpr size_t kMaxUnit = 4096;
// Times below this are noise, whatever their ratio.
constexpr double kFloor = 0.05;
// Linear reading gives 4; a reader that rescans gives 16 and more.
constexpr double kMaxRatio = 10;
// Per byte, at most this many times a plain read with line splitting.
constexpr double kMaxPlain = 20000;

// The unit repeated whole until the text holds n bytes or more: a text cut
// inside a unit would end in another line than the shorter text does.
std::string repeated(std::string_view unit, size_t n) {
    std::string s;
    s.reserve(n + unit.size());
    while (s.size() < n) s.append(unit);
    return s;
}

double timed(const fz::TextReader& r, const std::string& text) {
    double best = 1e30;
    for (int i = 0; i < 3; i++) {
        fz::Run run;
        const double t0 = fz::now();
        r.read(text);
        best = std::min(best, fz::now() - t0);
    }
    return best;
}

// A plain read of the same bytes: written, read back line by line.
double plain(const std::string& text) {
    double best = 1e30;
    for (int i = 0; i < 3; i++) {
        fz::Run run;
        const double t0 = fz::now();
        const std::string file = fz::put("plain.txt", text);
        FILE* f = std::fopen(file.c_str(), "r");
        char line[512];
        long lines = 0;
        while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) lines++;
        if (f != nullptr) std::fclose(f);
        best = std::min(best, fz::now() - t0 + (lines < 0 ? 1 : 0));
    }
    return best;
}

// The fault, or "" when the reader is linear.
std::string judge(const fz::TextReader& r, std::string_view unit) {
    const std::string small = repeated(unit, kSmall), large = repeated(unit, kLarge);
    const double ts = timed(r, small), tl = timed(r, large), tp = plain(large);
    // Linear reading gives the ratio of the sizes, about 4.
    const double grown = (double)large.size() / (double)small.size();
    char why[200] = "";
    if (tl > kFloor && tl > kMaxRatio / 4 * grown * ts)
        std::snprintf(why, sizeof why, "%.3f s for %zu bytes, %.3f s for %zu", tl, large.size(), ts, small.size());
    else if (tl > kFloor && tl > kMaxPlain * tp)
        std::snprintf(why, sizeof why, "%.3f s for %zu bytes, a plain read %.6f s", tl, large.size(), tp);
    return why;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int count = 0;
    const fz::TextReader* readers = fz::text_readers(&count);
    fz::Input in{data, size};
    const fz::TextReader& r = readers[in.take() % (unsigned)count];
    if (in.size == 0) return 0;
    const std::string_view unit = in.text().substr(0, kMaxUnit);
    if (judge(r, unit).empty()) return 0;
    // Once more before failing: a busy moment is not a fault.
    const std::string why = judge(r, unit);
    if (!why.empty()) fz::fail("the %s reader is not linear: %s", r.name, why.c_str());
    return 0;
}
