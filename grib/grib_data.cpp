// GRIB editions 0 and 1: the bit map section and the simple-packed binary
// data section into the values of a grid record, first row the northern
// one, -9999 where a value is absent, with the layouts of the predefined
// grids (pole rows, the wrap-around column of grids 25 and 26, the rows of
// varying length of grid 50) and of thinned grids, whose rows are
// interpolated to the full row length.
//
// The data section is read into memory whole and every packed value is
// checked against its end, so a product that claims more values than it
// holds is refused instead of being filled with what follows it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation.h"
#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "grib/grib_unpack.h"

namespace {

bool spectral_type(int type) { return type == 50 || type == 60 || type == 70 || type == 80; }

// Drops what belongs to one product when the data decoder is left.
struct ProductEnd {
    ~ProductEnd() {
        GribState& s = grib_state();
        s.have_bmb = false;
        std::vector<unsigned char>().swap(s.bmb);
        s.thin = 0;
        std::vector<int>().swap(s.thin_rows);
        grib_bits_from_stream();
    }
};

}  // namespace

int GRIB_BMB(int grd_fd, GRD_report*) {
    GribState& s = grib_state();
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr) return -1;
    const char* fn = "GRIB_BMB";
    s.have_bmb = false;
    std::vector<unsigned char>().swap(s.bmb);
    s.bmoff = 0;
    s.bmb_overrun = false;
    if ((s.pds_flag & 0x40) == 0) return 1;
    MESS_print(M_DEBUG_D, "Bit Map section\n");
    unsigned char h[6];
    if (!grib_read_bytes(h, 6, fn, "bit map")) return -1;
    const long len = (static_cast<long>(h[0]) << 16) | (h[1] << 8) | h[2];
    if (len < 6) {
        grib_refuse(fn, "bit map length %ld is below its 6 octets", len);
        return 0;
    }
    if (len == 6 && (h[4] != 0 || h[5] != 0)) {
        grib_refuse(fn, "the bit map is predefined (%d) and not included", (h[4] << 8) | h[5]);
        return 0;
    }
    if (!grib_room(len - 6, fn, "bit map")) return -1;
    try {
        s.bmb.resize(static_cast<size_t>(len - 6));
    } catch (const std::bad_alloc&) {
        grib_refuse(fn, "no memory for the bit map");
        return 0;
    }
    if (!grib_read_bytes(s.bmb.data(), len - 6, fn, "bit map")) return -1;
    s.have_bmb = true;
    return 1;
}

namespace {

const char* const kBdb = "GRIB_BDB";

// Reads the 11-octet header of the data section and checks it against
// the product and the grid: 1 with the section length and bits per value,
// 0 when the product is refused, -1 when the header cannot be read.
int read_bdb_header(GribState& s, FILE* f, const Domain& dom, long* len_out, int* bpval_out) {
    unsigned char h[11];
    const long start = std::ftell(f);
    if (!grib_read_bytes(h, 11, kBdb, "data section header")) return -1;
    const long len = (static_cast<long>(h[0]) << 16) | (h[1] << 8) | h[2];
    const int flags = h[3];
    const long end = grib_product_end();
    if (len < 11) {
        grib_refuse(kBdb, "data section length %ld is below its 11 octets", len);
        return 0;
    }
    if (end >= 0 && start + len > end) {
        grib_refuse(kBdb, "data section length %ld runs past the end of the %s", len,
                    s.prod_len >= 0 ? "product" : "file");
        return 0;
    }
    if ((flags & 0x80) != 0 || spectral_type(s.gds_type)) {
        grib_refuse(kBdb, "spherical harmonic (spectral) data are not decoded");
        return 0;
    }
    if ((flags & 0x40) != 0) {
        grib_refuse(kBdb, "second-order packing is not decoded");
        return 0;
    }
    // Additional flags in octet 14 mean another layout than simple packing:
    // with integer values flagged too, IEEE floating-point values (as
    // ecCodes writes them); otherwise a matrix of values at each point.
    if ((flags & 0x10) != 0) {
        if ((flags & 0x20) != 0)
            grib_refuse(kBdb, "IEEE floating-point packing (data flag 0x%02X) is not decoded", flags & 0xF0);
        else
            grib_refuse(kBdb, "packing with additional flags (data flag 0x%02X) is not decoded", flags & 0xF0);
        return 0;
    }
    s.sfac = GRIB_scl_conv(h + 4);
    s.ref = GRIB_flt_conv(h + 6);
    const int bpval = h[10];
    if (bpval > 32) {
        grib_refuse(kBdb, "%d bits per value are more than 32", bpval);
        return 0;
    }
    const int nx = dom.nx, ny = dom.ny;
    if (nx == ZOR_MISS || ny == ZOR_MISS || nx < 1 || ny < 1 || dom.proj == ZOR_MISS) {
        if (s.gds_type >= 0)
            grib_refuse(kBdb, "no domain for grid type %d", s.gds_type);
        else
            grib_refuse(kBdb, "grid %d is not a predefined grid and the product has no grid description", s.grid_id);
        return 0;
    }
    if (static_cast<long long>(nx) * ny > GRD_MAX_POINTS) {
        grib_refuse(kBdb, "grid of %dx%d points is too large", nx, ny);
        return 0;
    }
    if (!std::isfinite(s.sfac) || !std::isfinite(s.ref) || !std::isfinite(s.dscale)) {
        grib_refuse(kBdb, "scale factors out of range");
        return 0;
    }
    *len_out = len;
    *bpval_out = bpval;
    return 1;
}

// The values of one product being unpacked into its grid g (nx by ny,
// first row the northern one).
struct BdbValues {
    GribState& s;
    const Domain& dom;
    float* g;
    int nx, ny;
    bool range_error = false;
    std::vector<float> row;

    BdbValues(GribState& st, const Domain& d, float* grid)
        : s(st), dom(d), g(grid), nx(d.nx), ny(d.ny), row(static_cast<size_t>(d.nx)) {}

    // The next value of the stream; missing where the bit map or the
    // bad-value test says so.
    float value() {
        if (s.have_bmb && GRIB_BMB_read() == 0) return ZOR_MISS_F;
        const int64_t x = grib_read_bits(s, nullptr);
        if (x < 0 || s.bad == 1) return ZOR_MISS_F;
        const double v = (s.ref + static_cast<double>(x) * s.sfac) * s.dscale;
        if (!(std::fabs(v) <= FLT_MAX)) {
            range_error = true;
            return ZOR_MISS_F;
        }
        return static_cast<float>(v);
    }
    // Row i in product order into its array row, turned when points run
    // east to west.
    void store(int i) {
        float* dst = g + static_cast<size_t>(s.ydir == 1 ? ny - 1 - i : i) * nx;
        if (s.xdir == 1)
            std::copy(row.begin(), row.end(), dst);
        else
            std::reverse_copy(row.begin(), row.end(), dst);
    }
};

bool is_grid50(const GribState& s, int nx, int ny) { return s.grid_id == 50 && nx == 36 && ny == 33; }
bool wraps(const GribState& s, int nx) { return (s.grid_id == 25 || s.grid_id == 26) && nx > 1; }

// Plain rows with a value at every point, all of them in the data, the
// bad-value test off and every value within the float range: unpacked
// straight into their rows. False when the product is not such.
bool unpack_plain_rows(const GribState& s, const unsigned char* body, size_t body_len, int bpval, int nx, int ny,
                       float* g) {
    const bool plain_rows = !is_grid50(s, nx, ny) && !s.thin && !s.col_major && !s.pole && !wraps(s, nx);
    const double ref = s.ref, sfac = s.sfac, dscale = s.dscale;
    const auto in_range = [&](double x) { return std::fabs((ref + x * sfac) * dscale) <= FLT_MAX; };
    const uint64_t npts = static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny);
    if (!plain_rows || s.have_bmb || s.bad_max > 0 || npts * static_cast<uint64_t>(bpval) > body_len * 8 ||
        !in_range(0) || !in_range(std::ldexp(1.0, bpval) - 1))
        return false;
    for (int i = 0; i < ny; i++) {
        float* dst = g + static_cast<size_t>(s.ydir == 1 ? ny - 1 - i : i) * nx;
        const uint64_t pos = static_cast<uint64_t>(i) * static_cast<uint64_t>(nx) * static_cast<uint64_t>(bpval);
        if (s.xdir == 1 && bpval >= 1 && bpval <= 31)
            grib_unpack::unpack_scaled(body, pos, static_cast<size_t>(nx), bpval, {true, ref, sfac, dscale, 0, 0},
                                       dst);
        else if (s.xdir == 1)
            grib_unpack::unpack(body, pos, static_cast<size_t>(nx), bpval, [&](size_t k, uint32_t x) {
                dst[k] = static_cast<float>((ref + static_cast<double>(x) * sfac) * dscale);
            });
        else
            grib_unpack::unpack(body, pos, static_cast<size_t>(nx), bpval, [&](size_t k, uint32_t x) {
                dst[nx - 1 - static_cast<int>(k)] = static_cast<float>((ref + static_cast<double>(x) * sfac) * dscale);
            });
    }
    return true;
}

// Grid 50: rows shorten towards the north, centred in their 36 slots.
void unpack_grid50(BdbValues& b) {
    for (int r = 32; r >= 0; r--) {
        const int p = r >= 1 ? (r - 1) / 4 : 0;
        grib_new_row();
        float* dst = b.g + static_cast<size_t>(r) * b.nx;
        for (int k = p; k < 36 - p; k++) dst[k] = b.value();
    }
}

// A thinned grid: every row of its own length interpolated to nx points.
void unpack_thinned(BdbValues& b) {
    const int nx = b.nx;
    std::vector<float>& row = b.row;
    for (int i = 0; i < b.ny; i++) {
        const int n = b.s.thin_rows[i];
        grib_new_row();
        if (n <= 1) {
            std::fill(row.begin(), row.end(), n == 1 ? b.value() : ZOR_MISS_F);
        } else {
            float p0 = b.value();
            float p1 = b.value();
            grib_new_row();
            // The position along the row in steps of (n - 1)/(nx - 1),
            // kept as a whole numerator so that it meets each point
            // exactly.
            const long den = nx - 1;
            long fnum = 0;
            int c = 2;
            for (int k = 0; k < nx; k++) {
                if (fnum >= den && c < n) {
                    p0 = p1;
                    p1 = b.value();
                    fnum -= den;
                    c++;
                }
                const double f = static_cast<double>(fnum) / den;
                row[k] = p0 == ZOR_MISS_F || p1 == ZOR_MISS_F ? ZOR_MISS_F : static_cast<float>(f * p1 + (1 - f) * p0);
                fnum += n - 1;
            }
            for (; c < n; c++) b.value();
        }
        b.store(i);
    }
}

// Points that run along columns first.
void unpack_columns(BdbValues& b) {
    const GribState& s = b.s;
    for (int i = 0; i < b.nx; i++) {
        grib_new_row();
        const int col = s.xdir == 1 ? i : b.nx - 1 - i;
        for (int j = 0; j < b.ny; j++)
            b.g[static_cast<size_t>(s.ydir == 1 ? b.ny - 1 - j : j) * b.nx + col] = b.value();
    }
}

// Rows, with a single value for a row at a pole and the last column of
// grids 25 and 26 repeating the first.
void unpack_rows(BdbValues& b) {
    const GribState& s = b.s;
    std::vector<float>& row = b.row;
    double lat = s.lat;
    const double step = s.ydir * static_cast<double>(b.dom.dy);
    auto at_pole = [&] { return s.pole && std::fabs(std::fabs(lat) - 90) < 1e-3; };
    const bool wrap = wraps(s, b.nx);
    int i = 0;
    if (at_pole()) {
        grib_new_row();
        std::fill(row.begin(), row.end(), b.value());
        b.store(i++);
        lat += step;
    }
    while (i < b.ny && !at_pole()) {
        grib_new_row();
        for (int k = 0; k < b.nx; k++) row[k] = wrap && k == b.nx - 1 ? row[0] : b.value();
        b.store(i++);
        lat += step;
    }
    if (i < b.ny) {
        grib_new_row();
        std::fill(row.begin(), row.end(), b.value());
        b.store(i);
    }
}

}  // namespace

int GRIB_BDB(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr || grd == nullptr) return -1;
    const ProductEnd product_end;
    s.bmoff = 0;
    s.bmb_overrun = false;
    const Domain& dom = grd->domain;
    long len = 0;
    int bpval = 0;
    const int head = read_bdb_header(s, gf->file, dom, &len, &bpval);
    if (head < 1) return head;

    // Bad-value test: jumps above half the range of the packed values count,
    // on every level type (a limit of the whole range could never be passed
    // by two values of bpval bits).
    s.bad_limit = bpval == 0 ? 0 : int64_t{1} << (bpval - 1);
    s.bad = 0;
    grib_new_row();
    MESS_print(M_DEBUG_D, "Decimal Scale factor: %f\n", s.dscale);
    MESS_print(M_DEBUG_D, "Scale factor: %f\n", s.sfac);
    MESS_print(M_DEBUG_D, "Reference value: %f\n", s.ref);
    MESS_print(M_DEBUG_D, "Bits per value: %d\n", bpval);
    MESS_print(M_DEBUG_D, "Bad limit value: %d\n", static_cast<int>(s.bad_limit));

    // The body is followed by eight zero bytes for the whole-word reads of
    // the fast path. The buffer is kept from one message to the next:
    // memory taken anew and cleared costs more than the unpacking.
    const size_t body_len = static_cast<size_t>(len - 11);
    static std::vector<unsigned char> body;
    try {
        if (body.size() < body_len + 8) body.resize(body_len + 8);
    } catch (const std::bad_alloc&) {
        grib_refuse(kBdb, "no memory for the data section");
        return 0;
    }
    if (!grib_read_bytes(body.data(), len - 11, kBdb, "data section")) return -1;
    std::memset(body.data() + body_len, 0, 8);
    grib_bits_from_memory(body.data(), body.data() + body_len);
    grib_set_bits(bpval);

    const int nx = dom.nx, ny = dom.ny;
    const size_t npts = static_cast<size_t>(nx) * ny;
    float* g = grd->grid != nullptr ? static_cast<float*>(std::realloc(grd->grid, npts * sizeof(float)))
                                    : static_cast<float*>(std::malloc(npts * sizeof(float)));
    if (g == nullptr) {
        grib_refuse(kBdb, "no memory for %zu values", npts);
        return 0;
    }
    grd->grid = g;
    if (unpack_plain_rows(s, body.data(), body_len, bpval, nx, ny, g)) return 1;

    std::fill(g, g + npts, ZOR_MISS_F);
    BdbValues b(s, dom, g);
    if (is_grid50(s, nx, ny) && !s.thin)
        unpack_grid50(b);
    else if (s.thin)
        unpack_thinned(b);
    else if (s.col_major)
        unpack_columns(b);
    else
        unpack_rows(b);

    const char* fault = s.overrun       ? "packed values run past the end of the data section"
                        : s.bmb_overrun ? "the bit map is shorter than the grid"
                        : b.range_error ? "values out of range"
                                        : nullptr;
    if (fault != nullptr) {
        grib_refuse(kBdb, "%s", fault);
        std::free(grd->grid);
        grd->grid = nullptr;
        return 0;
    }
    return 1;
}
