// Objective analysis of station values by successive Barnes passes.
//
// The first pass gives every grid point the Gaussian-weighted mean of the
// stations within the radius of influence; each further pass analyses the
// residuals (station value minus the grid interpolated to the station) with
// a sharper weight and adds the correction.
//
// Stations are sorted into bins one grid interval wide, so that a grid
// point visits only the stations of the bins its radius can reach; the
// distance test itself is the plain one (d² <= R², in double precision),
// so exactly the same stations count as in a loop over all of them.
#include "station/object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "plot/maptran.h"
#include "station/object_internal.h"

namespace {

constexpr float kMiss = -9999.0f;
constexpr int kMaxFields = GRD_MAX_GRIDS;
constexpr int kMaxPasses = 8;

float filter = 1;
float rad_inf = 1000;
int num_pass = 1;
float converg = 0.2f;
float miss_val = kMiss;
int min_sta = 1;
int grid_factor = 1;

// Filters of the passes of the last analysis (for tests and messages).
float pass_filter[kMaxPasses];
int pass_count = 0;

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

// Stations sorted into bins of the extended grid, with their values.
struct Bins {
    int nbx = 1, nby = 1;    // bins along columns and rows
    double x0 = 0, y0 = 0;   // grid position of the first bin's corner
    double cs = 1;           // bin size in grid intervals
    double hx = 0, hy = 0;   // half-widths of a grid point's search window
    std::vector<int> start;  // first sorted station of every bin, and the end
    std::vector<double> sx, sy;
    std::vector<int> index;  // station number of every sorted station
};

// The bins of a window [c - h, c + h] along one axis: first and last.
void bin_range(double c, double h, double origin, double cs, int n, int* b0, int* b1) {
    double lo = std::floor((c - h - origin) / cs), hi = std::floor((c + h - origin) / cs);
    *b0 = lo < 0 ? 0 : (lo > n - 1 ? n - 1 : (int)lo);
    *b1 = hi < 0 ? 0 : (hi > n - 1 ? n - 1 : (int)hi);
}

// Sorts the usable stations (grid position present and within reach of
// the grid) into bins. R/dx and R/dy, the search half-widths, are widened
// a little so that no station with d² <= R² is ever left out.
bool make_bins(Bins& b, const float* gx, const float* gy, int numdata, int nx, int ny, double rx, double ry) {
    b.hx = rx * (1 + 1e-7) + 1e-7;
    b.hy = ry * (1 + 1e-7) + 1e-7;
    std::vector<int> keep;
    keep.reserve((size_t)numdata);
    for (int s = 0; s < numdata; s++) {
        const double x = gx[s], y = gy[s];
        if (!std::isfinite(x) || !std::isfinite(y) || gx[s] == kMiss || gy[s] == kMiss) continue;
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
    std::vector<int> bin(n);
    b.start.assign((size_t)b.nbx * b.nby + 1, 0);
    for (size_t k = 0; k < n; k++) {
        int bx = 0, by = 0;
        if (binned) {
            bx = std::min(b.nbx - 1, std::max(0, (int)((gx[keep[k]] - b.x0) / b.cs)));
            by = std::min(b.nby - 1, std::max(0, (int)((gy[keep[k]] - b.y0) / b.cs)));
        }
        bin[k] = by * b.nbx + bx;
        b.start[(size_t)bin[k] + 1]++;
    }
    for (size_t i = 1; i < b.start.size(); i++) b.start[i] += b.start[i - 1];
    std::vector<int> fill(b.start.begin(), b.start.end() - 1);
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

// One pass over every grid point. vals[f] holds the sorted stations' values
// (pass 1) or residuals (later passes) of field fields[f], -9999 missing.
// The first pass stores the weighted mean, later passes add it to the grid.
void pass(const Bins& b, const std::vector<std::vector<float>>& vals, const std::vector<int>& fields,
          GRD_report* grid, int nx, int ny, double dx, double dy, double r2, double filt, int minsta, bool first) {
    const size_t nf = fields.size();
    std::vector<double> sum(nf), wsum(nf);
    std::vector<int> cnt(nf);
    std::vector<float*> out(nf);
    for (size_t f = 0; f < nf; f++) out[f] = grid[fields[f]].grid;
    const bool binned = b.nbx > 1 || b.nby > 1;
    for (int j = 0; j < ny; j++) {
        int by0 = 0, by1 = 0;
        if (binned) bin_range(j, b.hy, b.y0, b.cs, b.nby, &by0, &by1);
        for (int i = 0; i < nx; i++) {
            int bx0 = 0, bx1 = 0;
            if (binned) bin_range(i, b.hx, b.x0, b.cs, b.nbx, &bx0, &bx1);
            std::fill(sum.begin(), sum.end(), 0.0);
            std::fill(wsum.begin(), wsum.end(), 0.0);
            std::fill(cnt.begin(), cnt.end(), 0);
            for (int by = by0; by <= by1; by++) {
                const int k0 = b.start[(size_t)by * b.nbx + bx0], k1 = b.start[(size_t)by * b.nbx + bx1 + 1];
                for (int k = k0; k < k1; k++) {
                    const double ex = dx * (b.sx[(size_t)k] - i), ey = dy * (b.sy[(size_t)k] - j);
                    const double d2 = ex * ex + ey * ey;
                    if (d2 > r2) continue;
                    const double w = std::exp(-d2 / filt);
                    for (size_t f = 0; f < nf; f++) {
                        const float v = vals[f][(size_t)k];
                        if (v == kMiss) continue;
                        sum[f] += w * v;
                        wsum[f] += w;
                        cnt[f]++;
                    }
                }
            }
            const size_t at = (size_t)j * nx + i;
            for (size_t f = 0; f < nf; f++) {
                float& g = out[f][at];
                if (wsum[f] == 0 || cnt[f] < minsta || (!first && g == kMiss)) {
                    g = kMiss;
                    continue;
                }
                double v = sum[f] / wsum[f];
                if (!first) v += g;
                g = std::fabs(v) < 1e-10 ? 0.0f : (float)v;
            }
        }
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
        res[(size_t)s] = kMiss;
        const float x = gx[s], y = gy[s], v = z[s];
        if (v == kMiss || !std::isfinite(x) || !std::isfinite(y) || x == kMiss || y == kMiss) continue;
        if (x < 0 || y < 0 || x > nx - 1 || y > ny - 1) continue;
        int i0 = std::min((int)x, std::max(nx - 2, 0)), j0 = std::min((int)y, std::max(ny - 2, 0));
        const int i1 = std::min(i0 + 1, nx - 1), j1 = std::min(j0 + 1, ny - 1);
        const double fx = x - i0, fy = y - j0;
        const float g00 = g.grid[(size_t)j0 * nx + i0], g10 = g.grid[(size_t)j0 * nx + i1];
        const float g01 = g.grid[(size_t)j1 * nx + i0], g11 = g.grid[(size_t)j1 * nx + i1];
        if (g00 == kMiss || g10 == kMiss || g01 == kMiss || g11 == kMiss) continue;
        const double b = g00 * (1 - fx) * (1 - fy) + g10 * fx * (1 - fy) + g01 * (1 - fx) * fy + g11 * fx * fy;
        const double r = v - b;
        res[(size_t)s] = (float)r;
        *sumsq += r * r;
        ++*count;
    }
}

bool usable_spacing(float d) { return std::isfinite(d) && d != kMiss && d > 0; }

}  // namespace

int OBJ_initialize() {
    filter = 1;
    rad_inf = 1000;
    num_pass = 1;
    converg = 0.2f;
    miss_val = kMiss;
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
    if (np > 0 && !blank(p[0])) filter = (float)std::atof(p[0].c_str());
    if (!(filter > 0)) filter = 1;
    if (np > 1 && !blank(p[1])) {
        const float r = (float)std::atof(p[1].c_str());
        rad_inf = r > 0 ? r : 1000;
    }
    if (np > 2) {
        const int k = std::atoi(p[2].c_str());
        num_pass = k >= 1 && k <= 4 ? k : 1;
    }
    if (np > 3) {
        const float c = (float)std::atof(p[3].c_str());
        converg = c >= 0.01f && c < 1 ? c : 0.2f;
    }
    if (np > 4) {
        const int m = (int)std::atof(p[4].c_str());
        min_sta = m > 0 ? m : 1;
    }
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

int OBJ_analyze(float* x, float* y, float** z, int numdata, int num_fields, GRD_report* grid) {
    if (z == nullptr || grid == nullptr || num_fields <= 0) return -1;
    if (num_fields > kMaxFields) {
        MESS_print(64, "OBJ_analyze: Only the first %d of %d fields are analysed\n", kMaxFields, num_fields);
        num_fields = kMaxFields;
    }
    std::vector<int> fields;
    for (int f = 0; f < num_fields; f++)
        if (z[f] != nullptr) fields.push_back(f);
    if (fields.empty()) return -1;
    if (numdata < 0) numdata = 0;
    if (numdata > 0 && (x == nullptr || y == nullptr)) {
        MESS_print(192, "OBJ_analyze: No station positions\n");
        return -1;
    }

    OBJ_decode_params();

    // The mesh of slot 0 and the parameters must allow an analysis.
    const Domain mesh = grid[0].domain;
    if (mesh.nx < 1 || mesh.ny < 1 || (long long)mesh.nx * mesh.ny > GRD_MAX_POINTS || !usable_spacing(mesh.dx) ||
        !usable_spacing(mesh.dy)) {
        MESS_print(192, "OBJ_analyze: Unusable analysis grid: %d x %d points spaced %g x %g\n", mesh.nx, mesh.ny,
                   (double)mesh.dx, (double)mesh.dy);
        return -1;
    }
    if (!(filter > 0) || std::isnan(rad_inf) || rad_inf < 0 || (num_pass > 1 && !(converg > 0))) {
        MESS_print(192, "OBJ_analyze: Unusable parameters: filter %g, radius %g, convergence %g\n", (double)filter,
                   (double)rad_inf, (double)converg);
        return -1;
    }
    // Every field needs values on that mesh.
    std::vector<int> usable;
    for (int f : fields) {
        const GRD_report& g = grid[f];
        if (g.grid == nullptr || g.domain.nx != mesh.nx || g.domain.ny != mesh.ny) {
            MESS_print(192, "OBJ_analyze: Grid %d has no values on the analysis grid\n", f);
            continue;
        }
        usable.push_back(f);
    }
    fields.swap(usable);
    if (fields.empty()) return -1;
    const int nx = mesh.nx, ny = mesh.ny;

    MESS_print(0xF00, "Fitting to grid...\n");
    for (int f : fields) MESS_print(0xF00, "   Data field [%d] = %s\n", f + 1, grid[f].info);
    MESS_print(0xF000000, "Time and date are            = %s\n", grid[0].datim);
    MESS_print(0xF000000, "Number of stations           = %4d stats\n", numdata);
    MESS_print(0xF000000, "Number of passes             = %4d\n", num_pass);
    MESS_print(0xF000000, "Filter parameter             = %9.4f cm**2\n", (double)filter);
    if (num_pass > 1) MESS_print(0xF000000, "Convergence parameter        = %9.4f\n", (double)converg);
    MESS_print(0xF000000, "Radius of influence          = %7.2f grids\n", (double)rad_inf);
    MESS_print(0xF000000, "Minimum stations at gridpt   = %4d stats\n\n", min_sta);

    // Station positions to grid columns and rows (row 0 at the top).
    Domain saved;
    MAP_get_domain(&saved);
    MAP_domain(&grid[0].domain);
    MAP_limits lim;
    MAP_get_limits(&lim);
    const bool placed = lim.x_min != kMiss && lim.y_max != kMiss;
    for (int s = 0; s < numdata; s++) {
        float gx = kMiss, gy = kMiss;
        if (placed) MAP_grid_untran(x[s], y[s], &gx, &gy);
        x[s] = gx;
        y[s] = gy;
    }
    MAP_domain(&saved);
    if (!placed) MESS_print(192, "OBJ_analyze: The analysis grid has no place on the map\n");

    // Missing and unusable station values: -9999, or the missing-value word.
    for (int f : fields)
        for (int s = 0; s < numdata; s++) {
            float& v = z[f][s];
            if (!std::isfinite(v)) v = kMiss;
            if (v == kMiss && miss_val != kMiss) v = miss_val;
        }
    for (int f : fields) {
        grid[f].type = 2;
        grid[f].source = 1;
        grid[f].version = 1;
        grid[f].model = 1;
    }

    const double dx = mesh.dx, dy = mesh.dy;
    const double radius = (double)rad_inf * dx, r2 = radius * radius;
    Bins bins;
    std::vector<std::vector<float>> vals(fields.size());
    std::vector<std::vector<float>> res;
    try {
        make_bins(bins, x, y, numdata, nx, ny, radius / dx, radius / dy);
        for (size_t f = 0; f < fields.size(); f++) {
            vals[f].resize(bins.index.size());
            for (size_t k = 0; k < bins.index.size(); k++) vals[f][k] = z[fields[f]][bins.index[k]];
        }
    } catch (const std::bad_alloc&) {
        MESS_print(192, "OBJ_analyze: No memory for station data\n");
        return -1;
    }

    float filt = filter;
    pass_count = 0;
    pass_filter[pass_count++] = filt;
    MESS_print(0xF00000, "Pass: %d...\n", 1);
    pass(bins, vals, fields, grid, nx, ny, dx, dy, r2, filt, min_sta, true);

    // Residuals only when a later pass or the error message needs them.
    if (num_pass <= 1 && !MESS_check(0xF00000)) return 0;
    try {
        res.assign(fields.size(), std::vector<float>((size_t)numdata));
    } catch (const std::bad_alloc&) {
        MESS_print(192, "OBJ_analyze: No memory for residual data\n");
        return -1;
    }
    auto compute_residuals = [&]() {
        MESS_print(0xF00000, "Computing residuals...\n");
        for (size_t f = 0; f < fields.size(); f++) {
            double sumsq;
            int count;
            residuals(x, y, z[fields[f]], numdata, grid[fields[f]], res[f], &sumsq, &count);
            if (count == 0)
                MESS_print(0xF00000, "RMS Error for field %d: no stations\n", fields[f] + 1);
            else
                MESS_print(0xF00000, "RMS Error for field %d: %f\n", fields[f] + 1, std::sqrt(sumsq / count));
            for (size_t k = 0; k < bins.index.size(); k++) vals[f][k] = res[f][(size_t)bins.index[k]];
        }
    };
    compute_residuals();
    for (int p = 2; p <= num_pass; p++) {
        MESS_print(0xF00000, "Pass: %d...\n", p);
        // Each analysis lowers its own copy of the filter.
        filt = converg * filt;
        if (pass_count < kMaxPasses) pass_filter[pass_count++] = filt;
        pass(bins, vals, fields, grid, nx, ny, dx, dy, r2, filt, min_sta, false);
        compute_residuals();
    }
    return 0;
}

OBJ_params OBJ_get_params() { return {filter, rad_inf, num_pass, converg, miss_val, min_sta, grid_factor}; }

int OBJ_get_pass_filters(float* filters, int max) {
    int n = std::min(max, pass_count);
    for (int i = 0; i < n; i++) filters[i] = pass_filter[i];
    return n;
}

void OBJ_reset_module() {
    OBJ_initialize();
    grid_factor = 1;
    pass_count = 0;
}

ZOR_RESET_REGISTER(830, OBJ_reset_module)
