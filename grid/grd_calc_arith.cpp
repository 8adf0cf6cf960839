// Grid calculator implementations of the plot-only, arithmetic,
// trigonometric, statistics, interpolation, smoothing and point-field
// functions. Each walks the output's points once, reading every operand at
// the same point before the result is written there, so an output that is
// also an operand works in place. A point where a value the function uses
// is missing gives -9999, and so does a result that is not finite (division
// by zero, roots and logarithms out of range, overflow): no NaN or infinity
// reaches contours, statistics or files.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"

namespace {

const double D2R = 0.017453292519943334;
const double R2D = 57.295779513082195;

// A result stored as a float, or -9999 when it is not a finite float.
inline float keep(double r) { return std::fabs(r) <= FLT_MAX ? (float)r : ZOR_MISS_F; }
inline float keepf(float r) { return std::isfinite(r) ? r : ZOR_MISS_F; }

// Operand k read along the points: a grid's values, or its constant.
struct Src {
    const float* p;
    size_t step;
    float at(size_t i) const { return p[i * step]; }
};

Src source(const GRD_calc_call& c, int k) {
    const float* d = c.data(k);
    if (d != nullptr) return {d, 1};
    return {&c.values[c.first + k - 1], 0};
}

// out[i] = f(a[i]) where a is present.
template <class F>
void walk1(const GRD_calc_call& c, F f) {
    float* o = c.ptr[0];
    const Src a = source(c, 1);
    const size_t n = c.points();
    for (size_t i = 0; i < n; i++) {
        const float x = a.at(i);
        o[i] = x == ZOR_MISS_F ? ZOR_MISS_F : f(x);
    }
}

// out[i] = f(a[i], b[i]) where both are present.
template <class F>
void walk2(const GRD_calc_call& c, F f) {
    float* o = c.ptr[0];
    const Src a = source(c, 1), b = source(c, 2);
    const size_t n = c.points();
    for (size_t i = 0; i < n; i++) {
        const float x = a.at(i), y = b.at(i);
        o[i] = x == ZOR_MISS_F || y == ZOR_MISS_F ? ZOR_MISS_F : f(x, y);
    }
}

}  // namespace

int GRD_calc_plot(GRD_calc_call&) { return 1; }

int GRD_calc_unary(GRD_calc_call& c) {
    switch (c.func->op) {
        case GRD_OP_COPY: walk1(c, [](float a) { return a; }); break;
        case GRD_OP_SQRT: walk1(c, [](float a) { return keep(std::sqrt((double)a)); }); break;
        case GRD_OP_EXP: walk1(c, [](float a) { return keep(std::exp((double)a)); }); break;
        case GRD_OP_LOG: walk1(c, [](float a) { return a > 0 ? keep(std::log((double)a)) : ZOR_MISS_F; }); break;
        case GRD_OP_LOG10: walk1(c, [](float a) { return a > 0 ? keep(std::log10((double)a)) : ZOR_MISS_F; }); break;
        case GRD_OP_ABS: walk1(c, [](float a) { return std::fabs(a); }); break;
        case GRD_OP_SIN: walk1(c, [](float a) { return keep(std::sin(a * D2R)); }); break;
        case GRD_OP_COS: walk1(c, [](float a) { return keep(std::cos(a * D2R)); }); break;
        case GRD_OP_TAN: walk1(c, [](float a) { return keep(std::tan(a * D2R)); }); break;
        case GRD_OP_ASIN: walk1(c, [](float a) { return keep(std::asin((double)a) * R2D); }); break;
        case GRD_OP_ACOS: walk1(c, [](float a) { return keep(std::acos((double)a) * R2D); }); break;
        case GRD_OP_ATAN: walk1(c, [](float a) { return keep(std::atan((double)a) * R2D); }); break;
        default: return 0;
    }
    return 1;
}

int GRD_calc_binary(GRD_calc_call& c) {
    switch (c.func->op) {
        case GRD_OP_ADD: walk2(c, [](float a, float b) { return keepf(a + b); }); break;
        case GRD_OP_SUB: walk2(c, [](float a, float b) { return keepf(a - b); }); break;
        case GRD_OP_MUL: walk2(c, [](float a, float b) { return keepf(a * b); }); break;
        case GRD_OP_DIV: walk2(c, [](float a, float b) { return keepf(a / b); }); break;
        case GRD_OP_MOD: walk2(c, [](float a, float b) { return keepf(std::fmod(a, b)); }); break;
        case GRD_OP_POW: walk2(c, [](float a, float b) { return keep(std::pow((double)a, (double)b)); }); break;
        case GRD_OP_ATAN2:
            walk2(c, [](float a, float b) { return keep(std::atan2((double)a, (double)b) * R2D); });
            break;
        default: return 0;
    }
    return 1;
}

int GRD_calc_stats(GRD_calc_call& c) {
    Src ops[GRD_MATH_MAX];
    const int m = c.n;
    for (int k = 0; k < m; k++) ops[k] = source(c, k + 1);
    float* o = c.ptr[0];
    const size_t n = c.points();
    const int op = c.func->op;
    if (op == GRD_OP_MAX || op == GRD_OP_MIN) {
        const bool larger = op == GRD_OP_MAX;
        for (size_t i = 0; i < n; i++) {
            float r = ZOR_MISS_F;
            for (int k = 0; k < m; k++) {
                const float v = ops[k].at(i);
                if (v != ZOR_MISS_F && (r == ZOR_MISS_F || (larger ? v > r : v < r))) r = v;
            }
            o[i] = r;
        }
        return 1;
    }
    for (size_t i = 0; i < n; i++) {
        double s = 0;
        int present = 0;
        for (int k = 0; k < m; k++) {
            const float v = ops[k].at(i);
            if (v != ZOR_MISS_F) {
                s += v;
                present++;
            }
        }
        if (op == GRD_OP_SUM)
            o[i] = keep(s);
        else
            o[i] = present == m && s != ZOR_MISS_F ? keep(s / m) : ZOR_MISS_F;
    }
    return 1;
}

int GRD_calc_interp(GRD_calc_call& c) {
    float* o = c.ptr[0];
    const Src a = source(c, 1), b = source(c, 2), e = source(c, 3);
    const size_t n = c.points();
    for (size_t i = 0; i < n; i++) {
        const float x = a.at(i), f = b.at(i), y = e.at(i);
        o[i] = x == ZOR_MISS_F || f == ZOR_MISS_F || y == ZOR_MISS_F ? ZOR_MISS_F : keep(x + (double)f * ((double)y - x));
    }
    return 1;
}

// The weight constant must be a number other than 0 (missing reads as
// -9999, close to a plain mean); a grid in its place is not supported.
bool GRD_calc_smooth_check(const GRD_calc_call& c) {
    return c.grid(2) == nullptr && c.value(2) != 0;
}

int GRD_calc_smooth(GRD_calc_call& c) {
    const int R = 4;
    const double cw = c.value(2);
    double w[2 * R + 1][2 * R + 1];
    for (int l = -R; l <= R; l++)
        for (int k = -R; k <= R; k++) w[l + R][k + R] = std::exp((k * k + l * l) / cw);
    const int nx = c.nx, ny = c.ny;
    const size_t n = c.points();
    float* o = c.ptr[0];
    const float* a = c.data(1);
    // Working in place needs the input as it was.
    float* copy = nullptr;
    if (a == o) {
        copy = static_cast<float*>(std::malloc(n * sizeof(float)));
        if (copy == nullptr) {
            MESS_print(M_WARN_C, "GRD_math: No memory for grid field\n");
            return 0;
        }
        std::memcpy(copy, a, n * sizeof(float));
        a = copy;
    }
    for (int j = 0; j < ny; j++) {
        const int l0 = j - R < 0 ? -j : -R, l1 = j + R >= ny ? ny - 1 - j : R;
        for (int i = 0; i < nx; i++) {
            const size_t p = (size_t)j * nx + i;
            if (a[p] == ZOR_MISS_F) {
                o[p] = ZOR_MISS_F;
                continue;
            }
            const int k0 = i - R < 0 ? -i : -R, k1 = i + R >= nx ? nx - 1 - i : R;
            double s = 0, ws = 0;
            for (int l = l0; l <= l1; l++) {
                const float* row = a + (size_t)(j + l) * nx + i;
                const double* wr = w[l + R] + R;
                for (int k = k0; k <= k1; k++) {
                    const float v = row[k];
                    if (v != ZOR_MISS_F) {
                        s += wr[k] * v;
                        ws += wr[k];
                    }
                }
            }
            o[p] = keep(s / ws);
        }
    }
    std::free(copy);
    return 1;
}

int GRD_calc_point(GRD_calc_call& c) {
    GRD_report* o = c.out();
    GRD_report* a = c.grid(1);
    if (o != a) {
        float* values = o->grid;
        *o = *a;
        o->grid = values;
        std::memcpy(o->grid, a->grid, c.points() * sizeof(float));
    }
    GRD_point_locate(o, c.name);
    return 1;
}
