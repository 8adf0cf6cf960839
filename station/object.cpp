// Objective analysis of station values by successive Barnes passes.
//
// The first pass gives every grid point the Gaussian-weighted mean of the
// stations within the radius of influence; each further pass analyses the
// residuals (station value minus the grid interpolated to the station) with
// a sharper weight and adds the correction.
//
// Stations are sorted into bins one grid interval wide, so that stations
// near each other are taken one after the other; each station reaches the
// grid points that the plain distance test (d² <= R², in double
// precision) keeps, so exactly the same stations count as in a loop over
// all of them.
#include "station/object.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "foundation.h"
#include "foundation/cpu.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/object_internal.h"

namespace {

constexpr int kMaxFields = GRD_MAX_GRIDS;
constexpr int kMaxPasses = 8;

float filter = 1;
float rad_inf = 1000;
int num_pass = 1;
float converg = 0.2f;
float miss_val = ZOR_MISS_F;
int min_sta = 1;
int grid_factor = 1;

// Filters of the passes of the last analysis (for tests and messages).
float pass_filter[kMaxPasses];
int pass_count = 0;

// The object_param text whose faults were last told: every analysis reads
// it again, and its faults are said once.
std::string told_params;

// The value of a "miss" word: "miss" and one separator character, then the
// number. False when the word is no such word.
bool miss_word(const char* w, float* val) {
    if (w == nullptr || strnicmp(w, "miss", 4) != 0 || std::strlen(w) < 6) return false;
    *val = (float)std::atof(w + 5);
    return true;
}

// Fields of a comma-separated text, empty ones kept.
std::vector<std::string> split_keep_empty(const char* s) {
    std::vector<std::string> out(1);
    for (; *s != '\0'; s++) {
        if (*s == ',')
            out.emplace_back();
        else
            out.back() += *s;
    }
    return out;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The number a parameter gives: NaN when it is no number or has text after
// its number (blanks around it are allowed), so that its default is used.
double param_number(const std::string& s) {
    const char* t = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(t, &end);
    if (end == t) return NAN;
    while (*end == ' ' || *end == '\t') end++;
    return *end == '\0' ? v : NAN;
}

// Stations sorted into bins of the extended grid, with their values.
struct Bins {
    int nbx = 1, nby = 1;    // bins along columns and rows
    double x0 = 0, y0 = 0;   // grid position of the first bin's corner
    double cs = 1;           // bin size in grid intervals
    double hx = 0, hy = 0;   // half-widths of a grid point's search window
    std::vector<int> start;  // first sorted station of every bin, and the end
    std::vector<double> sx, sy;
    std::vector<int> index;  // station number of every sorted station
    std::vector<int> keep, bin, fill;  // room for the sorting
};

// Sorts the usable stations (grid position present and within reach of
// the grid) into bins. R/dx and R/dy, the search half-widths, are widened
// a little so that no station with d² <= R² is ever left out.
bool make_bins(Bins& b, const float* gx, const float* gy, int numdata, int nx, int ny, double rx, double ry) {
    b.hx = rx * (1 + 1e-7) + 1e-7;
    b.hy = ry * (1 + 1e-7) + 1e-7;
    std::vector<int>& keep = b.keep;
    keep.clear();
    keep.reserve((size_t)numdata);
    for (int s = 0; s < numdata; s++) {
        const double x = gx[s], y = gy[s];
        if (!std::isfinite(x) || !std::isfinite(y) || gx[s] == ZOR_MISS_F || gy[s] == ZOR_MISS_F) continue;
        if (x < -b.hx || x > nx - 1 + b.hx || y < -b.hy || y > ny - 1 + b.hy) continue;
        keep.push_back(s);
    }
    const size_t n = keep.size();
    // Bins pay off only while a window covers a small part of the grid.
    const double wx = nx - 1 + 2 * b.hx, wy = ny - 1 + 2 * b.hy;
    const bool binned = 2 * b.hx + 1 < nx && 2 * b.hy + 1 < ny;
    if (binned) {
        b.x0 = -b.hx;
        b.y0 = -b.hy;
        const double limit = 8.0 * (double)n + 65536;
        b.cs = 1;
        while (((wx / b.cs) + 1) * ((wy / b.cs) + 1) > limit) b.cs *= 2;
        b.nbx = (int)(wx / b.cs) + 1;
        b.nby = (int)(wy / b.cs) + 1;
    } else {
        b.nbx = b.nby = 1;
        b.x0 = b.y0 = 0;
        b.cs = 1;
    }
    std::vector<int>& bin = b.bin;
    bin.resize(n);
    const double per_bin = 1 / b.cs;  // exact: the size is a power of two
    b.start.assign((size_t)b.nbx * b.nby + 1, 0);
    for (size_t k = 0; k < n; k++) {
        int bx = 0, by = 0;
        if (binned) {
            bx = std::min(b.nbx - 1, std::max(0, (int)((gx[keep[k]] - b.x0) * per_bin)));
            by = std::min(b.nby - 1, std::max(0, (int)((gy[keep[k]] - b.y0) * per_bin)));
        }
        bin[k] = by * b.nbx + bx;
        b.start[(size_t)bin[k] + 1]++;
    }
    for (size_t i = 1; i < b.start.size(); i++) b.start[i] += b.start[i - 1];
    std::vector<int>& fill = b.fill;
    fill.assign(b.start.begin(), b.start.end() - 1);
    b.sx.resize(n);
    b.sy.resize(n);
    b.index.resize(n);
    for (size_t k = 0; k < n; k++) {
        const int at = fill[(size_t)bin[k]]++;
        b.sx[(size_t)at] = gx[keep[k]];
        b.sy[(size_t)at] = gy[keep[k]];
        b.index[(size_t)at] = keep[k];
    }
    if (!binned) b.hx = b.hy = 0;  // unused: one bin holds every station
    return true;
}

// ------------------------------------------------------- the weights
//
// A pass adds every station's weighted value to the grid points within
// its radius: row by row, over the run of columns that the plain distance
// test (d² <= R², in double precision, as for every pair) keeps, so that
// the inner loop runs over contiguous grid points, several at a time. The
// runs are found once per analysis and serve every pass and field (the
// weights themselves change with each pass's filter); the weights are
// computed in single precision with an exponential of its own that
// vectorises. Where the sharpest weight of a pass can fall below what
// single precision holds, every grid point's weights are divided by the
// weight of its nearest station, which leaves the weighted mean as it is.
// Processors with eight-lane vectors and fused multiply-add take those
// (chosen at run time); their sums differ from the four-lane kernels'
// in the last bits only. An analysis whose passes all keep the weights
// within single precision (and count no stations) needs no runs at all:
// the box kernel below takes each station's box of rows and columns and
// keeps the same points by the same test, lane by lane.

// Work arrays kept from one analysis to the next: an animation analyses
// many times over, and memory taken anew each time costs more than the
// arithmetic.
struct Work {
    std::vector<float> sum, wsum, d2min, shifted;
    // The sorted stations and their values, field by field.
    Bins bins;
    std::vector<std::vector<float>> vals;
    // Squared offsets and weights of the columns and rows of a batch of
    // stations of the box kernel.
    std::vector<double> box_e2;
    std::vector<float> box_w;
    std::vector<int> cnt;
    // The stations with a value when d2min was found for the runs of the
    // analysis at hand: a later pass or field with the same ones (the
    // residuals of passes 2, 3 ...) takes d2min as it is.
    std::vector<char> d2min_from;
    bool d2min_valid = false;
    // Tests: the kernels of the narrower vectors even where wider ones run.
    bool narrow = false;
} work;

// The grid points of one station on one row: n points from grid index g,
// the first at column offset ex0 (map units, station minus point), ey2 the
// squared row offset.
struct Run {
    int g, n, k;
    float ex0, ey2;
};

constinit std::vector<Run> work_runs;

// The widest lane count of the kernels; the arrays they add into are
// aligned to that many floats and that much longer than the grid.
constexpr int kMaxLanes = 8;

// The eight-lane helpers below pass vectors by value; they are always
// inlined into the kernel compiled for the wider vectors, so the calling
// convention the compiler warns about is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

// Vectors of W floats and of W ints (and of four doubles).
template <int W>
struct Vec;
template <>
struct Vec<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef int I __attribute__((vector_size(16)));
    typedef unsigned U __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
};
template <>
struct Vec<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef int I __attribute__((vector_size(32)));
    typedef unsigned U __attribute__((vector_size(32)));
};

// e^x for x <= 0 in W lanes, to a few units in the last place. With
// `clamp` the result is e^-87 below -87 and 1 above 0; without, x must lie
// within -87 and 0.
template <int W, bool clamp>
[[gnu::always_inline]] inline auto exp_neg(const typename Vec<W>::F& arg) {
    typedef typename Vec<W>::F V;
    typedef typename Vec<W>::U U;
    V x = arg;
    if constexpr (clamp) {
        const V lowest = V{} - 87.0f, zero = V{};
        x = x < lowest ? lowest : x;
        x = x > zero ? zero : x;
    }
    const V magic = V{} + 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    const V t = x * 1.44269504f + magic;
    const V k = t - magic;
    const U ki = (U)t - 0x4B400000u;  // k, in two's complement
    const V r = x - k * 0.693359375f + k * 2.12194440e-4f;
    V p = V{} + 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    return (V)((U)p + (ki << 23));
}

// Unaligned vector loads and stores (inlined: the vectors must not cross a
// call, whose convention may differ in a kernel of wider vectors).
template <class T, class E>
[[gnu::always_inline]] inline T loadv(const E* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
template <class T, class E>
[[gnu::always_inline]] inline void storev(E* p, const T& x) {
    std::memcpy(p, &x, sizeof x);
}

// What a kernel run does: add plain weights, add weights divided by that of
// each point's nearest station (squared distance d2min), or store the
// squared distance of each point's nearest station into d2min.
enum class Mode { plain, scaled, nearest };

// What a kernel run works on: the runs, the stations' values, the sums of
// weighted values and of weights, the nearest squared distances, the grid
// spacing and the inverse of the filter; the longest run.
struct Job {
    const Run* runs;
    size_t nruns;
    const float* v;
    float *sum, *wsum, *d2min;
    float dx, inv;
    int longest;
};

// One block of W points of run r from grid index at: pos the column of
// each lane within the run, in the lanes inside it.
template <int W, Mode M>
[[gnu::always_inline]] inline void kernel_block(const Job& job, const Run& r, float val, int at,
                                                const typename Vec<W>::F& pos, const typename Vec<W>::I& in) {
    typedef typename Vec<W>::F V;
    typedef typename Vec<W>::I I;
    const V ex = r.ex0 - pos * job.dx;
    const V d2 = ex * ex + r.ey2;
    float* m = job.d2min + at;
    if constexpr (M == Mode::nearest) {
        const V old = loadv<V>(m);
        storev<V>(m, (in & (d2 < old)) != 0 ? d2 : old);
        return;
    }
    // Plain weights lie within e^-30 and 1 (lanes outside the run may hold
    // anything: they are masked).
    const V arg = M == Mode::scaled ? (loadv<V>(m) - d2) * job.inv : d2 * -job.inv;
    const V wt = (V)((I)exp_neg<W, M == Mode::scaled>(arg) & in);  // lanes outside the run: 0
    float *sum = job.sum + at, *wsum = job.wsum + at;
    storev<V>(sum, loadv<V>(sum) + wt * val);
    storev<V>(wsum, loadv<V>(wsum) + wt);
}

// The kernel of a pass, W lanes at a time: for every run of a station with
// a value, the weights of its points added into wsum and the weighted
// value into sum (or, for Mode::nearest, the nearest distances found).
// A run that fits W lanes is taken in one block from its first point. A
// longer one (with A) in the blocks aligned to W floats it touches, lanes
// outside it masked: a block read back after a neighbouring station wrote
// it then comes whole from the store just made, and no load straddles a
// cache line.
template <int W, Mode M, bool A>
[[gnu::always_inline]] inline void kernel(const Job& job) {
    typedef typename Vec<W>::F V;
    V lane;
    for (int l = 0; l < W; l++) lane[l] = (float)l;
    for (const Run& r : std::span<const Run>(job.runs, job.nruns)) {
        const float val = job.v[(size_t)r.k];
        if (val == ZOR_MISS_F) continue;
        const float n = (float)r.n;
        if constexpr (!A) {
            kernel_block<W, M>(job, r, val, r.g, lane, lane < n);  // one block from the first point
            continue;
        }
        const int first = r.g & -W, end = r.g + r.n;
        V pos = lane - (float)(r.g - first);  // column of each lane within the run
        for (int at = first; at < end; at += W, pos += (float)W)
            kernel_block<W, M>(job, r, val, at, pos, (pos >= 0.0f) & (pos < n));
    }
}

// The kernel in the mode asked for, in aligned blocks where a run may not
// fit W lanes.
template <int W>
[[gnu::always_inline]] inline void kernel_modes(Mode mode, const Job& job) {
    const bool aligned = job.longest > W;
    switch (mode) {
        case Mode::plain: return aligned ? kernel<W, Mode::plain, true>(job) : kernel<W, Mode::plain, false>(job);
        case Mode::scaled: return aligned ? kernel<W, Mode::scaled, true>(job) : kernel<W, Mode::scaled, false>(job);
        case Mode::nearest:
            return aligned ? kernel<W, Mode::nearest, true>(job) : kernel<W, Mode::nearest, false>(job);
    }
}

void kernel_any(Mode mode, const Job& job) { kernel_modes<4>(mode, job); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2,fma"))) void kernel_avx2(Mode mode, const Job& job) { kernel_modes<8>(mode, job); }
bool has_avx2() {
    return zor_cpu_avx2_fma();
}
#endif

// The arrays are aligned to kMaxLanes floats and reach kMaxLanes past the
// grid.
void run_kernel(Mode mode, const Job& job) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2() && !work.narrow) return kernel_avx2(mode, job);
#endif
    kernel_any(mode, job);
}

// The circle of influence on the grid: spacing, squared radius in map
// units, the radius in columns and rows, and the last column and row.
struct Circle {
    int nx, ny;
    double dx, dy, r2;
    double rx, ry, inv_dx, last_col, last_row;
    Circle(int nx_, int ny_, double dx_, double dy_, double r2_)
        : nx(nx_), ny(ny_), dx(dx_), dy(dy_), r2(r2_), rx(std::sqrt(r2_) / dx_), ry(std::sqrt(r2_) / dy_),
          inv_dx(1 / dx_), last_col(nx_ - 1), last_row(ny_ - 1) {}
};

// The rows a station at (x, y) may reach, j0 to j1, and the margin past
// every rounding of the bounds of its runs.
[[gnu::always_inline]] inline double station_rows(const Circle& c, double x, double y, int* j0, int* j1) {
    const double hair = 1e-9 * (1 + std::fabs(x) + std::fabs(y) + c.rx + c.ry);
    const double top = std::ceil(y - c.ry - hair), bottom = std::floor(y + c.ry + hair);
    *j0 = top <= 0 ? 0 : top > c.last_row ? c.ny : (int)top;
    *j1 = bottom >= c.last_row ? c.ny - 1 : (int)bottom;
    return hair;
}

// The run of station k at (x, y) on row j: the columns that the exact test
// keeps. The bounds come from the circle; only where one lies within a
// hair of a grid column does the exact test decide. False when the row
// has none.
[[gnu::always_inline]] inline bool row_run(const Circle& c, double x, double y, double hair, int j, int k, Run* run) {
    const double ey = c.dy * (y - j), ey2 = ey * ey;
    const double rem = c.r2 - ey2;
    if (rem < 0) return false;
    auto in = [&](double i) {
        const double ex = c.dx * (x - i);
        return ex * ex + ey2 <= c.r2;
    };
    const double h = std::sqrt(rem) * c.inv_dx, lo = x - h, hi = x + h;
    if (lo > c.last_col || hi < 0) return false;
    double c0 = 0, c1 = c.last_col;
    if (lo > 0) {
        c0 = std::ceil(lo);
        if (c0 - lo < hair && !in(c0)) c0++;
        if (lo - (c0 - 1) < hair && in(c0 - 1)) c0--;
    }
    if (hi < c.last_col) {
        c1 = std::floor(hi);
        if (hi - c1 < hair && !in(c1)) c1--;
        if (c1 + 1 - hi < hair && in(c1 + 1)) c1++;
    }
    if (c0 > c1) return false;
    const int i0 = (int)c0;
    *run = {j * c.nx + i0, (int)c1 - i0 + 1, k, (float)(c.dx * (x - c0)), (float)ey2};
    return true;
}

// Room for the runs of every sorted station: as many rows as a circle
// spans, per station. Grown, never shrunk: resizing would clear what is
// overwritten anyway.
void room_for_runs(size_t stations, const Circle& c, std::vector<Run>& runs) {
    const size_t rows = (size_t)std::min(2 * c.ry + 3, (double)c.ny) + 3;
    if (runs.size() < stations * rows) runs.resize(stations * rows);
}

// The runs of every sorted station; their number, and the points of the
// longest into *longest.
size_t make_runs_any(const Bins& b, const Circle& c, std::vector<Run>& runs, int* longest) {
    room_for_runs(b.sx.size(), c, runs);
    size_t nruns = 0;
    for (size_t k = 0; k < b.sx.size(); k++) {
        const double x = b.sx[k], y = b.sy[k];
        int j0, j1;
        const double hair = station_rows(c, x, y, &j0, &j1);
        for (int j = j0; j <= j1; j++)
            if (row_run(c, x, y, hair, j, (int)k, &runs[nruns])) *longest = std::max(*longest, runs[nruns++].n);
    }
    return nruns;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, four rows at a time: the bounds of the rows in vectors (the
// same operations, so the same numbers), each row then as row_run would
// make it; the rows with a bound within a hair of a column, or none, go to
// row_run itself.
__attribute__((target("avx2"))) size_t make_runs_avx2(const Bins& b, const Circle& c, std::vector<Run>& runs,
                                                         int* longest) {
    typedef double D __attribute__((vector_size(32)));
    room_for_runs(b.sx.size(), c, runs);
    size_t nruns = 0;
    const D lane = {0, 1, 2, 3};
    int most = *longest;
    for (size_t k = 0; k < b.sx.size(); k++) {
        const double x = b.sx[k], y = b.sy[k];
        int j0, j1;
        const double hair = station_rows(c, x, y, &j0, &j1);
        for (int j = j0; j <= j1; j += 4) {
            const D ey = c.dy * (y - (lane + j)), ey2 = ey * ey, rem = c.r2 - ey2;
            const D h = (D)_mm256_sqrt_pd((__m256d)(rem < 0 ? D{} : rem)) * c.inv_dx, lo = x - h, hi = x + h;
            const D c0 = (D)_mm256_max_pd(_mm256_ceil_pd((__m256d)lo), __m256d{});
            const D c1 = (D)_mm256_min_pd(_mm256_floor_pd((__m256d)hi), _mm256_set1_pd(c.last_col));
            const auto doubt = (rem < 0) | ((lo > 0) & ((c0 - lo < hair) | (lo - (c0 - 1) < hair))) |
                               ((hi < c.last_col) & ((hi - c1 < hair) | (c1 + 1 - hi < hair)));
            for (int l = 0; l < 4 && j + l <= j1; l++) {
                if (doubt[l] != 0) {
                    if (row_run(c, x, y, hair, j + l, (int)k, &runs[nruns])) most = std::max(most, runs[nruns++].n);
                } else if (c0[l] <= c1[l]) {
                    const int i0 = (int)c0[l], n = (int)c1[l] - i0 + 1;
                    runs[nruns++] = {(j + l) * c.nx + i0, n, (int)k, (float)(c.dx * (x - c0[l])), (float)ey2[l]};
                    most = std::max(most, n);
                }
            }
        }
    }
    *longest = most;
    return nruns;
}
#endif

size_t make_runs(const Bins& b, int nx, int ny, double dx, double dy, double r2, std::vector<Run>& runs,
                 int* longest) {
    const Circle c(nx, ny, dx, dy, r2);
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2() && !work.narrow) return make_runs_avx2(b, c, runs, longest);
#endif
    return make_runs_any(b, c, runs, longest);
}

// ------------------------------------------------ plain weights by box
//
// A pass whose weights all stay within single precision needs no runs:
// exp(-(ex² + ey²)/f) is exp(-ex²/f) times exp(-ey²/f), so a station takes
// one exponential per column and one per row of the box around its circle,
// and the weight of a point is a product. The points of the box are kept
// by the exact test itself (ex² + ey² <= R², in double precision), lane by
// lane; columns and rows outside the box, and whole blocks that lie off
// a row's chord, are never looked at.

// What the box kernel works on: the sorted stations, the circle, their
// values, the sums and the inverse of the filter; room for the squared
// offsets and weights of the columns and rows of a batch of stations, and
// the number of stations in a batch.
struct BoxJob {
    const Bins* bins;
    const Circle* c;
    const float* v;
    float *sum, *wsum;
    float inv;
    double* e2;
    float* w;
    int batch;
};

// Stations of a batch of the box kernel, at most: the weights of the
// whole batch are found before any is added, so that the exponentials
// need not wait for the sums, and in one loop, whose constants stay in
// registers.
constexpr int kBoxBatch = 32;

// One station of a batch: its position, its box (columns i0 to i1, rows
// j0 to j1), where its lanes lie and its value.
struct BoxStation {
    double x, y;
    int i0, i1, j0, j1;
    int at;  // its first lane in the batch's room, the columns first
    float val;
};

typedef Vec<4>::D D4;

// The lanes of a block of W columns as the box arrays hold them: in order,
// or (packed, eight lanes) as two vectors of four doubles, lanes 0, 1, 4, 5
// and 2, 3, 6, 7, the order in which the test below packs them.
template <int W, bool packed>
[[gnu::always_inline]] constexpr D4 box_lanes(int half) {
    if constexpr (W == 8 && packed) return half == 0 ? D4{0, 1, 4, 5} : D4{2, 3, 6, 7};
    return half == 0 ? D4{0, 1, 2, 3} : D4{4, 5, 6, 7};
}

// W floats made of the doubles of a block at p.
template <int W, bool packed>
[[gnu::always_inline]] inline typename Vec<W>::F as_floats(const double* p) {
    typedef Vec<4>::F F4;
    const F4 a = __builtin_convertvector(loadv<D4>(p), F4);
    if constexpr (W == 4)
        return a;
    else if constexpr (packed)
        return __builtin_shufflevector(a, __builtin_convertvector(loadv<D4>(p + 4), F4), 0, 1, 4, 5, 2, 3, 6, 7);
    else
        return __builtin_shufflevector(a, __builtin_convertvector(loadv<D4>(p + 4), F4), 0, 1, 2, 3, 4, 5, 6, 7);
}

// The lanes of a block whose squared offset (doubles at p) plus ey2 lies
// within r2: -1 where it does, 0 where not.
template <int W>
[[gnu::always_inline]] inline typename Vec<W>::I within(const double* p, double ey2, double r2) {
    typedef Vec<8>::I I8;
    const auto a = loadv<D4>(p) + ey2 <= r2;
    if constexpr (W == 4)
        return __builtin_convertvector(a, Vec<4>::I);
    else
        return __builtin_shufflevector((I8)a, (I8)(loadv<D4>(p + 4) + ey2 <= r2), 0, 2, 8, 10, 4, 6, 12, 14);
}

// Lanes of one station's columns (packed, as the test takes them) or rows
// (in order) from first to last, W at a time: the squared offsets in map
// units into e2 (infinite past last, so that no lane there passes the
// test) and the arguments of their weights, in order, into w.
template <int W, bool packed>
[[gnu::always_inline]] inline void box_axis(double at, double spacing, int first, int last, float inv, double* e2,
                                            float* w) {
    for (int i = first; i <= last; i += W) {
        for (int h = 0; h < W; h += 4) {
            const D4 pos = box_lanes<W, packed>(h / 4) + i, e = spacing * (at - pos), sq = e * e;
            storev<D4>(e2 + (i - first + h), pos > (double)last ? D4{} + HUGE_VAL : sq);
        }
        storev<typename Vec<W>::F>(w + (i - first), as_floats<W, packed>(e2 + (i - first)) * -inv);
    }
}

// The weights of n lanes of arguments at w, in place. Weight 0 for an
// infinite argument: e^-87 times a row's weight would be a subnormal
// number, which costs the processor far more time.
template <int W>
[[gnu::always_inline]] inline void box_weights(float* w, int n) {
    typedef typename Vec<W>::F V;
    for (int q = 0; q < n; q += W) {
        const V arg = loadv<V>(w + q);
        storev<V>(w + q, (V)((typename Vec<W>::I)exp_neg<W, true>(arg) & (arg > -HUGE_VALF)));
    }
}

// The weights of one station's box (squared offsets and weights of its
// columns at ce2 and cw, of its rows at re2 and rw) into the sums s and
// ws of the box's first point. Blocks > 1 only where a block of a row may
// lie off its chord.
template <int W>
[[gnu::always_inline]] inline void box_rows(const Circle& c, const BoxStation& st, int blocks, const double* ce2,
                                            const float* cw, const double* re2, const float* rw, float* s, float* ws) {
    typedef typename Vec<W>::F V;
    typedef typename Vec<W>::I I;
    const double r2 = c.r2;
    for (int j = 0; j <= st.j1 - st.j0; j++, s += c.nx, ws += c.nx) {
        const double ey2 = re2[j];
        int q0 = 0, q1 = W;
        if (blocks > 1) {
            if (ey2 > r2) continue;
            // The blocks that meet the row's chord, a column wider.
            const double h = std::sqrt(r2 - ey2) * c.inv_dx + 1;
            // Held within the row's blocks before they become ints: the
            // chord of a huge radius reaches far past them.
            q0 = W * zor_to_int(std::clamp(std::floor((st.x - h - st.i0) / W), 0.0, (double)blocks), 0);
            q1 = W * zor_to_int(std::clamp(std::floor((st.x + h - st.i0) / W) + 1, 0.0, (double)blocks), 0);
        }
        for (int q = q0; q < q1; q += W) {
            const I in = within<W>(ce2 + q, ey2, r2);
            const V wt = (V)((I)(loadv<V>(cw + q) * rw[j]) & in);
            storev<V>(s + q, loadv<V>(s + q) + wt * st.val);
            storev<V>(ws + q, loadv<V>(ws + q) + wt);
        }
    }
}

// Lanes of W that hold n (n >= 0).
template <int W>
[[gnu::always_inline]] inline int lanes(int n) {
    return (int)(((unsigned)n + W - 1) & -(unsigned)W);
}

// The next batch of stations with a value and a box on the grid, from
// sorted station *k on, with the room their lanes take; their number, and
// their lanes into *used.
template <int W>
[[gnu::always_inline]] inline int box_batch(const BoxJob& job, size_t* k, BoxStation* batch, int* used) {
    const Circle& c = *job.c;
    const Bins& b = *job.bins;
    const size_t n = b.sx.size();
    int m = 0;
    *used = 0;
    for (; *k < n && m < job.batch; ++*k) {
        BoxStation& st = batch[m];
        st.val = job.v[*k];
        if (st.val == ZOR_MISS_F) continue;
        st.x = b.sx[*k];
        st.y = b.sy[*k];
        const double hair = station_rows(c, st.x, st.y, &st.j0, &st.j1);
        const double left = std::ceil(st.x - c.rx - hair), right = std::floor(st.x + c.rx + hair);
        if (st.j0 > st.j1 || left > c.last_col || right < 0) continue;
        st.i0 = left <= 0 ? 0 : (int)left;
        st.i1 = right >= c.last_col ? c.nx - 1 : (int)right;
        st.at = *used;
        *used += lanes<W>(st.i1 - st.i0 + 1) + lanes<W>(st.j1 - st.j0 + 1);
        m++;
    }
    return m;
}

// The box kernel, W lanes at a time, a batch of stations at a time: the
// boxes, their columns and rows, the weights of all of them, then the
// sums, each step over the whole batch. Its arithmetic has no fused
// multiply-add: the test adds the squares as they were rounded, and the
// kernels of every width give the same sums.
template <int W>
[[gnu::always_inline]] inline void box_kernel(const BoxJob& job) {
    const Circle& c = *job.c;
    BoxStation batch[kBoxBatch];
    for (size_t k = 0; k < job.bins->sx.size();) {
        int used;
        const int m = box_batch<W>(job, &k, batch, &used);
        for (int t = 0; t < m; t++) {
            const BoxStation& st = batch[t];
            const int rows = st.at + lanes<W>(st.i1 - st.i0 + 1);
            box_axis<W, true>(st.x, c.dx, st.i0, st.i1, job.inv, job.e2 + st.at, job.w + st.at);
            box_axis<W, false>(st.y, c.dy, st.j0, st.j1, job.inv, job.e2 + rows, job.w + rows);
        }
        box_weights<W>(job.w, used);
        for (int t = 0; t < m; t++) {
            const BoxStation& st = batch[t];
            const int blocks = lanes<W>(st.i1 - st.i0 + 1) / W, rows = st.at + blocks * W;
            const size_t at = (size_t)st.j0 * c.nx + st.i0;
            const double* e2 = job.e2 + st.at;
            const float* w = job.w + st.at;
            if (blocks == 1)
                box_rows<W>(c, st, 1, e2, w, job.e2 + rows, job.w + rows, job.sum + at, job.wsum + at);
            else
                box_rows<W>(c, st, blocks, e2, w, job.e2 + rows, job.w + rows, job.sum + at, job.wsum + at);
        }
    }
}

void box_any(const BoxJob& job) { box_kernel<4>(job); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void box_avx2(const BoxJob& job) { box_kernel<8>(job); }
#endif

// The plain weights of every station with a value into the sums (aligned
// to kMaxLanes floats and reaching kMaxLanes past the grid).
void run_box(const BoxJob& job) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2() && !work.narrow) return box_avx2(job);
#endif
    box_any(job);
}

// The first of n + kMaxLanes floats of v aligned to kMaxLanes floats; the
// same one on every call for the same n.
float* aligned(std::vector<float>& v, size_t n) {
    constexpr size_t bytes = kMaxLanes * sizeof(float);
    v.resize(n + 2 * kMaxLanes);
    const size_t skip = (bytes - (size_t)((uintptr_t)v.data() % bytes)) % bytes;
    return v.data() + skip / sizeof(float);
}

// The values less their mean, into shifted: single-precision sums of
// small numbers lose less. Returns the mean.
double shift_values(const std::vector<float>& raw, std::vector<float>& shifted) {
    double ref = 0;
    size_t nref = 0;
    for (float x : raw)
        if (x != ZOR_MISS_F) ref += x, nref++;
    ref = nref > 0 ? ref / nref : 0;
    shifted.resize(raw.size());
    for (size_t k = 0; k < raw.size(); k++) {
        float x = raw[k] == ZOR_MISS_F ? ZOR_MISS_F : (float)(raw[k] - ref);
        if (x == ZOR_MISS_F && raw[k] != ZOR_MISS_F) x = std::nextafter(ZOR_MISS_F, 0.0f);  // a value, not the mark
        shifted[k] = x;
    }
    return ref;
}

// The squared distance of every grid point's nearest station with a value
// into d2min, unless it holds them already for the same stations.
void nearest_distances(Job job, const std::vector<float>& v, size_t npts) {
    std::vector<char>& from = work.d2min_from;
    bool same = work.d2min_valid && from.size() == v.size();
    for (size_t k = 0; same && k < v.size(); k++) same = from[k] == (v[k] != ZOR_MISS_F);
    if (same) return;
    std::fill(job.d2min, job.d2min + npts + kMaxLanes, HUGE_VALF);
    job.v = v.data();
    run_kernel(Mode::nearest, job);
    from.resize(v.size());
    for (size_t k = 0; k < v.size(); k++) from[k] = v[k] != ZOR_MISS_F;
    work.d2min_valid = true;
}

// store_pass for the first pass with neither a least number of stations
// nor scaled weights: the same values without the branches, so that the
// loop vectorises.
void store_first(float* out, size_t npts, const float* sum, const float* wsum, double ref) {
    for (size_t at = 0; at < npts; at++) {
        const bool none = wsum[at] == 0;
        const double val = ref + (double)sum[at] / (none ? 1.0f : wsum[at]);
        out[at] = none ? ZOR_MISS_F : std::fabs(val) < 1e-10 ? 0.0f : (float)val;
    }
}

// The analysed grid of one pass from the sums: the weighted mean plus the
// mean of the values taken off, stored (first pass) or added to the grid.
void store_pass(float* out, size_t npts, const float* sum, const float* wsum, const float* d2min, double ref,
                double filt, bool scaled, int minsta, bool first) {
    if (first && minsta <= 1 && !scaled) return store_first(out, npts, sum, wsum, ref);
    const std::vector<int>& cnt = work.cnt;
    for (size_t at = 0; at < npts; at++) {
        float& g = out[at];
        // Every weight under e^-745 is 0 in double precision: no value.
        if (wsum[at] == 0 || (minsta > 1 && cnt[at] < minsta) || (!first && g == ZOR_MISS_F) ||
            (scaled && d2min[at] > 700 * filt && std::exp(-(double)d2min[at] / filt) == 0)) {
            g = ZOR_MISS_F;
            continue;
        }
        double val = ref + (double)sum[at] / wsum[at];
        if (!first) val += g;
        g = std::fabs(val) < 1e-10 ? 0.0f : (float)val;
    }
}

// Whether the weights of a pass with filter filt are divided by the
// nearest station's: those past e^-30 would leave single precision.
bool scaled_weights(double r2, double filt) {
    return r2 / filt > 30;
}

// What runs the kernel of a pass: over the runs in the job, or by box.
typedef std::function<void(Mode, Job)> Kernels;

// One pass over every grid point. vals[f] holds the sorted stations' values
// (pass 1) or residuals (later passes) of field fields[f], -9999 missing.
// The first pass stores the weighted mean, later passes add it to the grid.
void pass(const Run* runs, size_t nruns, int longest, const Kernels& kernels, const std::vector<std::vector<float>>& vals,
          const std::vector<int>& fields, GRD_report* grid, int nx, int ny, float dx, double r2, double filt,
          int minsta, bool first) {
    const size_t npts = (size_t)nx * ny;
    const bool scaled = scaled_weights(r2, filt);
    float* sum = aligned(work.sum, npts);
    float* wsum = aligned(work.wsum, npts);
    float* d2min = aligned(work.d2min, npts);
    Job job{runs, nruns, nullptr, sum, wsum, d2min, dx, (float)(1 / filt), longest};
    std::vector<int>& cnt = work.cnt;
    cnt.resize(minsta > 1 ? npts : 0);
    for (size_t f = 0; f < fields.size(); f++) {
        const double ref = shift_values(vals[f], work.shifted);
        const float* v = work.shifted.data();
        std::fill(sum, sum + npts + kMaxLanes, 0.0f);
        std::fill(wsum, wsum + npts + kMaxLanes, 0.0f);
        std::fill(cnt.begin(), cnt.end(), 0);
        if (scaled) nearest_distances(job, work.shifted, npts);
        job.v = v;
        kernels(scaled ? Mode::scaled : Mode::plain, job);
        if (!cnt.empty())
            for (const Run& r : std::span<const Run>(runs, nruns))
                if (v[(size_t)r.k] != ZOR_MISS_F)
                    for (int i = 0; i < r.n; i++) cnt[(size_t)(r.g + i)]++;
        store_pass(grid[fields[f]].grid, npts, sum, wsum, d2min, ref, filt, scaled, minsta, first);
    }
}

// Residuals of the stations (by station number) against grid slot g, and
// the sum of their squares and their count. The bilinear value uses the
// cell whose corner lies at the station's integer position, moved one cell
// left or up on the last column or row, so no value outside the grid is
// read.
void residuals(const float* gx, const float* gy, const float* z, int numdata, const GRD_report& g,
               std::vector<float>& res, double* sumsq, int* count) {
    const int nx = g.domain.nx, ny = g.domain.ny;
    *sumsq = 0;
    *count = 0;
    for (int s = 0; s < numdata; s++) {
        res[(size_t)s] = ZOR_MISS_F;
        const float x = gx[s], y = gy[s], v = z[s];
        if (v == ZOR_MISS_F || !std::isfinite(x) || !std::isfinite(y) || x == ZOR_MISS_F || y == ZOR_MISS_F) continue;
        if (x < 0 || y < 0 || x > nx - 1 || y > ny - 1) continue;
        int i0 = std::min((int)x, std::max(nx - 2, 0)), j0 = std::min((int)y, std::max(ny - 2, 0));
        const int i1 = std::min(i0 + 1, nx - 1), j1 = std::min(j0 + 1, ny - 1);
        const double fx = x - i0, fy = y - j0;
        const float g00 = g.grid[(size_t)j0 * nx + i0], g10 = g.grid[(size_t)j0 * nx + i1];
        const float g01 = g.grid[(size_t)j1 * nx + i0], g11 = g.grid[(size_t)j1 * nx + i1];
        if (g00 == ZOR_MISS_F || g10 == ZOR_MISS_F || g01 == ZOR_MISS_F || g11 == ZOR_MISS_F) continue;
        const double b = g00 * (1 - fx) * (1 - fy) + g10 * fx * (1 - fy) + g01 * (1 - fx) * fy + g11 * fx * fy;
        const double r = v - b;
        res[(size_t)s] = (float)r;
        *sumsq += r * r;
        ++*count;
    }
}

}  // namespace

const char* OBJ_mesh_fault(const Domain* mesh, int least) {
    if (mesh == nullptr) return "no domain";
    if (const char* fault = DOM_grid_fault(mesh, least); fault != nullptr) return fault;
    if ((long long)mesh->nx * mesh->ny > GRD_MAX_POINTS) return "more points than a grid holds";
    return nullptr;
}

int OBJ_initialize() {
    filter = 1;
    rad_inf = 1000;
    num_pass = 1;
    converg = 0.2f;
    miss_val = ZOR_MISS_F;
    min_sta = 1;
    return 0;
}

int OBJ_set_filter(float val) {
    filter = val;
    return 0;
}
int OBJ_set_rad_inf(float val) {
    rad_inf = val;
    return 0;
}
int OBJ_set_num_pass(int val) {
    num_pass = val;
    return 0;
}
int OBJ_set_converg(float val) {
    converg = val;
    return 0;
}
int OBJ_set_min_sta(int val) {
    min_sta = val;
    return 0;
}
int OBJ_set_miss_val(float val) {
    miss_val = val;
    return 0;
}

int OBJ_decode_params() {
    int n = 0;
    char** words = nullptr;
    RES_getvals("plot_param", &n, &words);
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        float v;
        if (w == nullptr) continue;
        if (miss_word(w, &v)) {
            miss_val = v;
        } else if (strnicmp(w, "gridx", 5) == 0) {
            if (std::strlen(w) > 5) {
                const int f = std::atoi(w + 5);
                if (f > 0) grid_factor = f;
            }
            rad_inf *= (float)grid_factor;
        }
    }
    free_parsed_array(n, words);

    const char* op = RES_get("object_param");
    if (op == nullptr) return 0;
    std::vector<std::string> p = split_keep_empty(op);
    const size_t np = p.size();
    // Each value as its reader takes it (the number it begins with, 0 for
    // none), and what is told of one that is no number, has text after its
    // number or lies outside its range: its position, what it sets, the
    // range and the value used.
    const bool tell = told_params != op;
    told_params = op;
    auto told = [&](size_t k, const char* what, const char* range, double used) {
        if (!tell) return;
        char* end = nullptr;
        const std::string& text = p[k];
        const double v = std::strtod(text.c_str(), &end);
        const bool none = end == text.c_str();
        while (!none && (*end == ' ' || *end == '\t')) end++;
        if (!none && *end == '\0' && std::isfinite(v) && static_cast<float>(v) == static_cast<float>(used)) return;
        const char* why = none || !std::isfinite(v) ? "is no number"
                          : *end != '\0'            ? "has text after its number"
                                                    : "is out of range";
        MESS_print(M_WARN, "Analysis parameter %zu of -oa \"%s\" (the %s, a %s): \"%s\" %s; %g is used\n", k + 1, op,
                   what, range, text.c_str(), why, used);
    };
    if (np > 0 && !blank(p[0])) filter = (float)param_number(p[0]);
    if (!(filter > 0) || !std::isfinite(filter)) filter = 1;
    if (np > 0 && !blank(p[0])) told(0, "filter", "number above 0", filter);
    if (np > 1 && !blank(p[1])) {
        const float r = (float)param_number(p[1]);
        rad_inf = r > 0 && std::isfinite(r) ? r : 1000;
        told(1, "radius of influence", "number above 0", rad_inf);
    }
    if (np > 2) {
        const double k = param_number(p[2]);
        num_pass = k >= 1 && k < 5 ? (int)k : 1;
        if (!blank(p[2])) told(2, "number of passes", "whole number from 1 to 4", num_pass);
    }
    if (np > 3) {
        const float c = (float)param_number(p[3]);
        converg = c >= 0.01f && c < 1 ? c : 0.2f;
        if (!blank(p[3])) told(3, "convergence", "number from 0.01 to below 1", converg);
    }
    if (np > 4) {
        const double m = param_number(p[4]);
        min_sta = m >= 1 && m <= INT_MAX ? (int)m : 1;
        if (!blank(p[4])) told(4, "fewest stations", "whole number above 0", min_sta);
    }
    if (np > 5 && tell)
        MESS_print(M_WARN, "-oa \"%s\" gives %zu values; the analysis takes five (filter, radius, passes, convergence, "
                   "fewest stations): the rest is ignored\n", op, np);
    return 0;
}

int OBJ_decode_format(const char* fmt) {
    if (fmt == nullptr) return 0;
    int n = 0;
    char** words = nullptr;
    if (parse_string(fmt, ':', &n, &words) != 0) return 0;
    for (int i = 0; i < n; i++) {
        float v;
        if (miss_word(words[i], &v)) miss_val = v;
    }
    free_parsed_array(n, words);
    return 0;
}

namespace {

// The fields with station values whose grid slot lies on the mesh of slot
// 0, when the mesh and the parameters allow an analysis; empty (with a
// message) when they do not.
std::vector<int> analysis_fields(float** z, int num_fields, const GRD_report* grid) {
    std::vector<int> fields;
    for (int f = 0; f < num_fields; f++)
        if (z[f] != nullptr) fields.push_back(f);
    if (fields.empty()) return fields;
    const Domain& mesh = grid[0].domain;
    if (const char* fault = OBJ_mesh_fault(&mesh, 1); fault != nullptr) {
        MESS_print(M_WARN, "OBJ_analyze: Unusable analysis grid: %d x %d points spaced %g x %g (%s)\n", mesh.nx,
                   mesh.ny, (double)mesh.dx, (double)mesh.dy, fault);
        return {};
    }
    if (!(filter > 0) || std::isnan(rad_inf) || rad_inf < 0 || (num_pass > 1 && !(converg > 0))) {
        MESS_print(M_WARN, "OBJ_analyze: Unusable parameters: filter %g, radius %g, convergence %g\n", (double)filter,
                   (double)rad_inf, (double)converg);
        return {};
    }
    std::vector<int> usable;
    for (int f : fields) {
        const GRD_report& g = grid[f];
        if (g.grid == nullptr || g.domain.nx != mesh.nx || g.domain.ny != mesh.ny) {
            MESS_print(M_WARN, "OBJ_analyze: Grid %d has no values on the analysis grid\n", f);
            continue;
        }
        usable.push_back(f);
    }
    return usable;
}

void print_setup(const GRD_report* grid, const std::vector<int>& fields, int numdata) {
    MESS_print(M_MESS, "Fitting to grid...\n");
    for (int f : fields) MESS_print(M_MESS, "   Data field [%d] = %s\n", f + 1, grid[f].info);
    MESS_print(M_OUT4, "Time and date are            = %s\n", grid[0].datim);
    MESS_print(M_OUT4, "Number of stations           = %4d stats\n", numdata);
    MESS_print(M_OUT4, "Number of passes             = %4d\n", num_pass);
    MESS_print(M_OUT4, "Filter parameter             = %9.4f cm**2\n", (double)filter);
    if (num_pass > 1) MESS_print(M_OUT4, "Convergence parameter        = %9.4f\n", (double)converg);
    MESS_print(M_OUT4, "Radius of influence          = %7.2f grids\n", (double)rad_inf);
    MESS_print(M_OUT4, "Minimum stations at gridpt   = %4d stats\n\n", min_sta);
}

// Station positions to grid columns and rows of the mesh (row 0 at the
// top), missing where the mesh has no place on the map.
void stations_to_grid(float* x, float* y, int numdata, Domain mesh) {
    const MapProjector proj(mesh);
    const MAP_limits& lim = proj.limits();
    const bool placed = lim.x_min != ZOR_MISS_F && lim.y_max != ZOR_MISS_F;
    for (int s = 0; s < numdata; s++) {
        float gx = ZOR_MISS_F, gy = ZOR_MISS_F;
        if (placed) proj.grid_inverse(x[s], y[s], &gx, &gy);
        x[s] = gx;
        y[s] = gy;
    }
    if (!placed) MESS_print(M_WARN, "OBJ_analyze: The analysis grid has no place on the map\n");
}

// Missing and unusable station values become -9999, or the missing-value
// word; the grids are marked as analyses.
void prepare_fields(float** z, GRD_report* grid, const std::vector<int>& fields, int numdata) {
    for (int f : fields)
        for (int s = 0; s < numdata; s++) {
            float& v = z[f][s];
            if (!std::isfinite(v)) v = ZOR_MISS_F;
            if (v == ZOR_MISS_F && miss_val != ZOR_MISS_F) v = miss_val;
        }
    for (int f : fields) {
        grid[f].type = 2;
        grid[f].source = 1;
        grid[f].version = 1;
        grid[f].model = 1;
    }
}

// The analysis of one call once the stations lie on the grid: the sorted
// stations, their runs where a pass needs them, and each field's values in
// the stations' order.
struct Analysis {
    float *x, *y;
    float** z;
    int numdata;
    GRD_report* grid;
    std::vector<int> fields;
    int nx, ny;
    double dx, r2;
    Bins& bins;
    bool by_box = false;  // every pass by box, no runs
    size_t nruns = 0;
    int longest = 0;  // points of the longest run
    std::vector<std::vector<float>>& vals;
};

// Whether every pass of the analysis takes plain weights (see pass).
bool plain_passes(double r2) {
    float filt = filter;
    for (int p = 1; p <= num_pass; p++, filt = converg * filt)
        if (scaled_weights(r2, filt)) return false;
    return true;
}

bool make_geometry(Analysis& a) {
    const double dy = a.grid[0].domain.dy, radius = std::sqrt(a.r2);
    try {
        make_bins(a.bins, a.x, a.y, a.numdata, a.nx, a.ny, radius / a.dx, radius / dy);
        // Where every pass takes plain weights and no least number of
        // stations is asked, the box kernel needs no runs; where some pass
        // needs them, they are made once and serve every pass and field.
        a.by_box = min_sta <= 1 && plain_passes(a.r2);
        if (!a.by_box)
            a.nruns = make_runs(a.bins, a.nx, a.ny, a.dx, dy, a.r2, work_runs, &a.longest);
        const std::vector<int>& index = a.bins.index;
        a.vals.resize(a.fields.size());
        for (size_t f = 0; f < a.fields.size(); f++) {
            a.vals[f].resize(index.size());
            for (size_t k = 0; k < index.size(); k++) a.vals[f][k] = a.z[a.fields[f]][index[k]];
        }
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "OBJ_analyze: No memory for station data\n");
        return false;
    }
    work.d2min_valid = false;  // new runs
    return true;
}

// The kernel of a pass: by box, or over the runs.
void kernels(const Analysis& a, Mode mode, const Job& job) {
    if (!a.by_box) return run_kernel(mode, job);
    const Circle c(a.nx, a.ny, a.dx, a.grid[0].domain.dy, a.r2);
    // Room for the columns and rows of a station, in whole blocks; as many
    // stations in a batch as about 32 kB hold.
    const size_t cols = ((size_t)std::min(2 * c.rx + 3, (double)a.nx) / kMaxLanes + 1) * kMaxLanes;
    const size_t rows = ((size_t)std::min(2 * c.ry + 3, (double)a.ny) / kMaxLanes + 1) * kMaxLanes;
    const size_t stride = cols + rows;
    const int batch = (int)std::clamp(32768 / (stride * (sizeof(double) + sizeof(float))), (size_t)1, (size_t)kBoxBatch);
    work.box_e2.resize(stride * batch);
    work.box_w.resize(stride * batch);
    run_box({&a.bins, &c, job.v, job.sum, job.wsum, job.inv, work.box_e2.data(), work.box_w.data(), batch});
}

bool run_pass(Analysis& a, double filt, bool first) {
    try {
        const Kernels run = [&a](Mode mode, Job job) { kernels(a, mode, job); };
        pass(work_runs.data(), a.nruns, a.longest, run, a.vals, a.fields, a.grid, a.nx, a.ny, (float)a.dx, a.r2, filt, min_sta,
             first);
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "OBJ_analyze: No memory for the analysis grids\n");
        return false;
    }
    return true;
}

// The residuals of every field against its grid, with their RMS error,
// as the values of the next pass.
void next_values(Analysis& a, std::vector<std::vector<float>>& res) {
    MESS_print(M_OUT3, "Computing residuals...\n");
    for (size_t f = 0; f < a.fields.size(); f++) {
        const int field = a.fields[f];
        double sumsq;
        int count;
        residuals(a.x, a.y, a.z[field], a.numdata, a.grid[field], res[f], &sumsq, &count);
        if (count == 0)
            MESS_print(M_OUT3, "RMS Error for field %d: no stations\n", field + 1);
        else
            MESS_print(M_OUT3, "RMS Error for field %d: %f\n", field + 1, std::sqrt(sumsq / count));
        const std::vector<int>& index = a.bins.index;
        for (size_t k = 0; k < index.size(); k++) a.vals[f][k] = res[f][(size_t)index[k]];
    }
}

// The passes, each analysing the residuals of the one before with its
// own, lower filter.
int run_passes(Analysis& a) {
    float filt = filter;
    pass_count = 0;
    pass_filter[pass_count++] = filt;
    MESS_print(M_OUT3, "Pass: %d...\n", 1);
    if (!run_pass(a, filt, true)) return -1;
    // Residuals only when a later pass or the error message needs them.
    if (num_pass <= 1 && !MESS_check(M_OUT3)) return 0;
    std::vector<std::vector<float>> res;
    try {
        res.assign(a.fields.size(), std::vector<float>((size_t)a.numdata));
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "OBJ_analyze: No memory for residual data\n");
        return -1;
    }
    next_values(a, res);
    for (int p = 2; p <= num_pass; p++) {
        MESS_print(M_OUT3, "Pass: %d...\n", p);
        filt = converg * filt;
        if (pass_count < kMaxPasses) pass_filter[pass_count++] = filt;
        if (!run_pass(a, filt, false)) return -1;
        // After the last pass the residuals serve the error message only.
        if (p < num_pass || MESS_check(M_OUT3)) next_values(a, res);
    }
    return 0;
}

}  // namespace

namespace {

// Fields whose values reach past this are analysed scaled down by a power
// of two: the weighted sums of single precision then stay far below the
// largest float (a sum over a million stations of twice the largest value
// fits), and the scale loses no digit.
constexpr int kScaleExp = 100;

// The power of two each field is divided by (0: not scaled), and the
// scaled copies of the fields that are, in place of the caller's values.
struct Scaled {
    std::vector<int> exp;
    std::vector<std::vector<float>> values;
    std::vector<float*> z;
};

bool scale_fields(float** z, int num_fields, const std::vector<int>& fields, int numdata, Scaled* sc) {
    sc->exp.assign((size_t)num_fields, 0);
    sc->values.resize((size_t)num_fields);
    sc->z.assign(z, z + num_fields);
    try {
        for (int f : fields) {
            float most = 0;
            for (int s = 0; s < numdata; s++)
                if (z[f][s] != ZOR_MISS_F) most = std::max(most, std::fabs(z[f][s]));
            if (most < std::ldexp(1.0f, kScaleExp)) continue;
            const int e = std::ilogb(most) - kScaleExp;
            std::vector<float>& v = sc->values[(size_t)f];
            v.resize((size_t)numdata);
            for (int s = 0; s < numdata; s++) {
                float x = z[f][s] == ZOR_MISS_F ? ZOR_MISS_F : std::ldexp(z[f][s], -e);
                if (x == ZOR_MISS_F && z[f][s] != ZOR_MISS_F) x = std::nextafter(ZOR_MISS_F, 0.0f);  // a value
                v[(size_t)s] = x;
            }
            sc->exp[(size_t)f] = e;
            sc->z[(size_t)f] = v.data();
        }
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "OBJ_analyze: No memory for station data\n");
        return false;
    }
    return true;
}

// The analysed grids of the scaled fields brought back to the values'
// scale; an analysis that overshoots past the largest float is held at it.
void unscale_grids(const Scaled& sc, const std::vector<int>& fields, GRD_report* grid, size_t npts) {
    for (int f : fields) {
        const int e = sc.exp[(size_t)f];
        if (e == 0) continue;
        float* g = grid[f].grid;
        for (size_t k = 0; k < npts; k++) {
            if (g[k] == ZOR_MISS_F) continue;
            const double v = std::ldexp((double)g[k], e);
            g[k] = (float)std::clamp(v, -(double)FLT_MAX, (double)FLT_MAX);
        }
    }
}

}  // namespace

int OBJ_analyze(float* x, float* y, float** z, int numdata, int num_fields, GRD_report* grid) {
    if (z == nullptr || grid == nullptr || num_fields <= 0) return -1;
    if (num_fields > kMaxFields) {
        MESS_print(M_WARN_C, "OBJ_analyze: Only the first %d of %d fields are analysed\n", kMaxFields, num_fields);
        num_fields = kMaxFields;
    }
    bool any = false;
    for (int f = 0; f < num_fields; f++) any = any || z[f] != nullptr;
    if (!any) return -1;
    if (numdata < 0) numdata = 0;
    if (numdata > 0 && (x == nullptr || y == nullptr)) {
        MESS_print(M_WARN, "OBJ_analyze: No station positions\n");
        return -1;
    }

    OBJ_decode_params();
    Analysis a{x, y, z, numdata, grid, analysis_fields(z, num_fields, grid), 0, 0, 0, 0, work.bins, false, 0, 0, work.vals};
    if (a.fields.empty()) return -1;
    const Domain& mesh = grid[0].domain;
    a.nx = mesh.nx;
    a.ny = mesh.ny;
    print_setup(grid, a.fields, numdata);
    stations_to_grid(x, y, numdata, mesh);
    prepare_fields(z, grid, a.fields, numdata);
    Scaled sc;
    if (!scale_fields(z, num_fields, a.fields, numdata, &sc)) return -1;
    a.z = sc.z.data();

    a.dx = mesh.dx;
    const double radius = (double)rad_inf * a.dx;
    a.r2 = radius * radius;
    if (!make_geometry(a)) return -1;
    const int status = run_passes(a);
    unscale_grids(sc, a.fields, grid, (size_t)a.nx * a.ny);
    return status;
}
OBJ_params OBJ_get_params() { return {filter, rad_inf, num_pass, converg, miss_val, min_sta, grid_factor}; }

int OBJ_get_pass_filters(float* filters, int max) {
    int n = std::min(max, pass_count);
    for (int i = 0; i < n; i++) filters[i] = pass_filter[i];
    return n;
}

void OBJ_use_narrow_kernels(bool narrow) { work.narrow = narrow; }

void OBJ_reset_module() {
    OBJ_initialize();
    told_params.clear();
    work = Work();
    std::vector<Run>().swap(work_runs);
    grid_factor = 1;
    pass_count = 0;
}

ZOR_RESET_REGISTER(830, OBJ_reset_module)
