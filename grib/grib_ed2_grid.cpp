// GRIB edition 2: the grid definition section into the domain of the
// message's fields (latitude/longitude grids, also thinned, Mercator, polar
// stereographic and Lambert conformal), the scanning directions and row
// lengths the data decoder needs, and the grid code of the grid record.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation.h"
#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "map/region.h"

namespace {

const char* const kFn = "GRIB_GDS";

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr long kMicro = 1000000;          // latitudes and longitudes in millionths of a degree
constexpr long kFullCircle = 360 * kMicro;

// A longitude in millionths of a degree, brought into -180..180.
long lon_of(const GribSection& sec, int k) {
    long v = sec.s32(k);
    if (v > 180 * kMicro) v -= kFullCircle;
    return v;
}

double deg(long micro) { return static_cast<double>(micro) / kMicro; }

// What the grid code is made of: the first point and the spacing.
struct CodeParts {
    long la1 = 0, lo1 = 0;  // millionths of a degree
    long step = 0;          // L: tenths of a degree or kilometres
    int nx = 0;             // points per row
};

// The scanning mode: columns east to west (0x80), rows south to north
// (0x40), columns consecutive (0x20), rows alternating in direction
// (0x10). Other bits say nothing about the order.
void scanning(int scan) {
    GribState& s = grib_state();
    s.xdir = (scan & 0x80) != 0 ? -1 : 1;
    s.ydir = (scan & 0x40) != 0 ? 1 : -1;
    s.col_major = (scan & 0x20) != 0 ? 1 : 0;
    s.xalt = (scan & 0x10) != 0 ? 1 : 0;
    MESS_print(M_DEBUG_D, "Gridpoint direction: %x : %s\n", scan, s.ydir == 1 ? "south to north" : "north to south");
}

// The number of rows and of points per row; thinned rows are taken by
// the caller. False (after a message) for a grid that cannot be taken.
bool grid_size(uint32_t ni, uint32_t nj, uint32_t max_rows, bool thinned) {
    if (nj == 0 || nj > max_rows) {
        if (nj == 0)
            grib_refuse(kFn, "grid without rows");
        else
            grib_refuse(kFn, "grid of %u rows is larger than %u", nj, max_rows);
        return false;
    }
    if (!thinned && (ni == 0 || static_cast<uint64_t>(ni) * nj > INT_MAX)) {
        grib_refuse(kFn, "grid of %u x %u points cannot be taken", ni, nj);
        return false;
    }
    return true;
}

// Row lengths of a thinned latitude/longitude grid: one number per row
// after the template, each in as many octets as octet 11 says. The
// longest row is the grid's row length.
bool thinned_rows(const GribSection& sec, int first, uint32_t ny, int* nx) {
    GribState& s = grib_state();
    const int width = static_cast<int>(sec.u(11));
    const long end = first - 1 + static_cast<long>(ny) * width;
    if (width < 1 || width > 4 || sec.u(12) == 0 || end > sec.len()) {
        grib_refuse(kFn, "thinned grid without a list of its %u row lengths", ny);
        return false;
    }
    if (s.col_major) {
        grib_refuse(kFn, "thinned grid scanned by columns");
        return false;
    }
    MESS_print(M_DEBUG_D, "Thinning grid: %u rows of %d octets\n", ny, width);
    s.thin_rows.assign(ny, 0);
    int64_t longest = 0, total = 0;
    for (uint32_t j = 0; j < ny; j++) {
        uint32_t n = 0;
        for (int b = 0; b < width; b++) n = (n << 8) | sec.u(first + static_cast<int>(j) * width + b);
        if (n > INT_MAX) n = INT_MAX;
        s.thin_rows[j] = static_cast<int>(n);
        longest = std::max<int64_t>(longest, n);
        total += n;
    }
    if (longest < 1 || longest * ny > INT_MAX || total > INT_MAX) {
        grib_refuse(kFn, "thinned grid of %u rows has %s", ny, longest < 1 ? "no points" : "too many points");
        return false;
    }
    s.thin = 1;
    *nx = static_cast<int>(longest);
    return true;
}

// Latitude/longitude grid (template 3.0).
bool latlon(const GribSection& sec, Domain& dv, CodeParts& code) {
    GribState& s = grib_state();
    MESS_print(M_DEBUG_D, "Lat-lon Grid\n");
    const uint32_t ni = sec.u32(31), nj = sec.u32(35);
    const bool thinned = ni == kAllOnes;
    scanning(static_cast<int>(sec.u(72)));
    if (!grid_size(ni, nj, 10000, thinned)) return false;
    int nx = static_cast<int>(ni);
    if (thinned && !thinned_rows(sec, 73, nj, &nx)) return false;
    const int ny = static_cast<int>(nj);
    const long la1 = sec.s32(47), lo1 = lon_of(sec, 51), la2 = sec.s32(56), lo2 = lon_of(sec, 60);
    // The western and eastern columns; the eastern one moved a turn east
    // when it lies west of the western one (a grid across the date line or
    // a global grid from 0 to 359.5 read as -0.5).
    const long west = s.xdir == 1 ? lo1 : lo2;
    long east = s.xdir == 1 ? lo2 : lo1;
    if (east < west) east += kFullCircle;
    dv.nx = nx;
    dv.ny = ny;
    dv.plat = 0;
    double clon = deg(west + east) / 2;
    if (clon > 180) clon -= 360;
    dv.plon = dv.clon = static_cast<float>(clon);
    dv.clat = static_cast<float>(deg(la1 + la2) / 2);
    // A single column or row has no span: the increments, when given.
    const uint32_t di = sec.u32(64), dj = sec.u32(68);
    dv.dx = static_cast<float>(nx > 1 ? deg(east - west) / (nx - 1) : di != kAllOnes ? deg(di) : 0);
    dv.dy = static_cast<float>(ny > 1 ? deg(std::labs(la2 - la1)) / (ny - 1) : dj != kAllOnes ? deg(dj) : 0);
    MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E %3.2f - %d %d\n", deg(la1), deg(lo1),
               deg(la2), deg(lo2), deg(east), nx, ny);
    MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E\n", dv.clat, dv.clon);
    MESS_print(M_DEBUG_D, "Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    // The code's spacing: the increment from the western to the eastern
    // column (the eastern moved a turn east when it is not east of the
    // western), in tenths of a degree.
    long east_c = s.xdir == 1 ? lo2 : lo1;
    if (east_c <= west) east_c += kFullCircle;
    code.la1 = la1;
    code.lo1 = lo1;
    code.step = nx > 1 ? (east_c - west) * 10 / (kMicro * (nx - 1)) : 0;
    return true;
}

// Projected grids: points are projected in the grid's own domain.
bool project(MapProjector& grid, float lat, float lon, Point* pt) {
    return grid.forward(lat, lon, &pt->x, &pt->y) == 1;
}

bool centre_of(MapProjector& grid, Domain& dv, float x, float y) {
    EarthPoint e{};
    if (grid.inverse(x, y, &e.lat, &e.lon) != 1) return false;
    dv.clat = e.lat;
    dv.clon = e.lon;
    return true;
}

// Mercator grid (template 3.10): the spacing and centre from the first
// and last points projected in the grid's own domain.
bool mercator(const GribSection& sec, Domain& dv, CodeParts& code) {
    const GribState& s = grib_state();
    MESS_print(M_DEBUG_D, "Mercator Grid\n");
    const uint32_t ni = sec.u32(31), nj = sec.u32(35);
    scanning(static_cast<int>(sec.u(60)));
    if (!grid_size(ni, nj, 2000, false)) return false;
    const long la1 = sec.s32(39), lo1 = lon_of(sec, 43), la2 = sec.s32(52), lo2 = lon_of(sec, 56);
    const long west = s.xdir == 1 ? lo1 : lo2;
    long east = s.xdir == 1 ? lo2 : lo1;
    if (east < west) east += kFullCircle;
    double plon = deg(west + east) / 2;
    if (plon > 180) plon -= 360;
    dv.nx = static_cast<int>(ni);
    dv.ny = static_cast<int>(nj);
    dv.plat = 0;
    dv.plon = static_cast<float>(plon);
    MapProjector grid(dv);
    Point p1{}, p2{};
    if (!project(grid, static_cast<float>(deg(la1)), static_cast<float>(deg(lo1)), &p1) ||
        !project(grid, static_cast<float>(deg(la2)), static_cast<float>(deg(lo2)), &p2)) {
        grib_refuse(kFn, "the corners of the Mercator grid cannot be projected");
        return false;
    }
    dv.dx = dv.nx > 1 ? std::fabs(p2.x - p1.x) / static_cast<float>(dv.nx - 1) : 0;
    dv.dy = dv.ny > 1 ? std::fabs(p2.y - p1.y) / static_cast<float>(dv.ny - 1) : 0;
    if (!centre_of(grid, dv, (p1.x + p2.x) / 2, (p1.y + p2.y) / 2)) {
        grib_refuse(kFn, "the centre of the Mercator grid cannot be placed");
        return false;
    }
    MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E - %f %f\n", deg(la1), deg(lo1), deg(la2),
               deg(lo2), dv.dx, dv.dy);
    code.la1 = la1;
    code.lo1 = lo1;
    code.step = static_cast<long>(sec.u32(65) / kMicro);
    return true;
}

// Polar stereographic (template 3.20) and Lambert conformal (3.30) grids:
// the spacing from Dx and Dy (thousandths of a metre to units of 100 km),
// the centre from the first point and the spacing.
bool conformal(const GribSection& sec, bool lambert, Domain& dv, CodeParts& code) {
    const GribState& s = grib_state();
    MESS_print(M_DEBUG_D, lambert ? "Lambert Conformal Grid\n" : "Polar Stereographic Grid\n");
    const uint32_t ni = sec.u32(31), nj = sec.u32(35);
    scanning(static_cast<int>(sec.u(65)));
    if (!grid_size(ni, nj, 2000, false)) return false;
    const long la1 = sec.s32(39), lo1 = lon_of(sec, 43);
    const uint32_t dx = sec.u32(56), dy = sec.u32(60);
    dv.nx = static_cast<int>(ni);
    dv.ny = static_cast<int>(nj);
    dv.plon = static_cast<float>(deg(lon_of(sec, 52)));
    dv.plat = (sec.u(64) & 0x80) != 0 ? -90 : 90;
    if (lambert) {
        dv.clon = dv.plon;
        dv.param[0] = static_cast<float>(deg(sec.s32(66)));
        dv.param[1] = static_cast<float>(deg(sec.s32(70)));
        dv.param[2] = 1;
        MESS_print(M_DEBUG_D, "Grid parallels: %3.2f N, %3.2f N\n", dv.param[0], dv.param[1]);
        MESS_print(M_DEBUG_D, "Grid start: %3.2f N, %3.2f E\n", deg(la1), deg(lo1));
    } else {
        dv.param[0] = static_cast<float>(deg(sec.s32(48)));
    }
    dv.dx = static_cast<float>(dx * 1e-8);
    dv.dy = static_cast<float>(dy * 1e-8);
    MapProjector grid(dv);
    Point p1{};
    if (!project(grid, static_cast<float>(deg(la1)), static_cast<float>(deg(lo1)), &p1) ||
        !centre_of(grid, dv, p1.x + s.xdir * dv.dx * static_cast<float>(dv.nx - 1) / 2,
                   p1.y + s.ydir * dv.dy * static_cast<float>(dv.ny - 1) / 2)) {
        grib_refuse(kFn, "the first point of the grid cannot be projected");
        return false;
    }
    code.la1 = la1;
    code.lo1 = lo1;
    code.step = static_cast<long>(dx / kMicro);
    return true;
}

bool polar(const GribSection& sec, Domain& dv, CodeParts& code) { return conformal(sec, false, dv, code); }

bool lambert(const GribSection& sec, Domain& dv, CodeParts& code) { return conformal(sec, true, dv, code); }

// A grid this decoder does not lay out: no domain; its code from the
// template and the row length, where the section gives one.
bool unknown_grid(const GribSection& sec, Domain&, CodeParts& code) {
    if (sec.len() >= 38 && sec.u32(31) != kAllOnes && sec.u32(31) <= INT_MAX)
        code.nx = static_cast<int>(sec.u32(31));
    return true;
}

// One row per grid definition template: its number, the octets of the
// section it reads, what it defines (for messages), and its reader into
// the domain and the parts of the grid code. The last row stands for
// every template the decoder does not lay out.
struct GdsTemplate {
    int number;
    int min_len;
    const char* title;
    bool (*read)(const GribSection&, Domain&, CodeParts&);
};

constexpr GdsTemplate kGdsTemplates[] = {
    {0, 72, "latitude/longitude grid", latlon},
    {10, 72, "Mercator grid", mercator},
    {20, 65, "polar stereographic grid", polar},
    {30, 73, "Lambert conformal grid", lambert},
    {-1, 14, "grid", unknown_grid},
};

// The grid code: template x 10,000,000 + A x 1,000,000 + B x 10,000 +
// (nx / 10) x 100 + L, where A and B are the first latitude and longitude
// in whole tens of degrees (B counted from 36 westward for a western
// longitude, plus 36 for a southern latitude) and L the spacing. A code
// that does not fit an int is missing.
int grid_code(int tmpl, const CodeParts& c) {
    const long a = std::labs(c.la1) / (10 * kMicro);
    long b = std::labs(c.lo1) / (10 * kMicro);
    if (c.lo1 < 0) b = 36 - b;
    if (c.la1 < 0) b += 36;
    const int64_t code = tmpl * int64_t{10000000} + a * int64_t{1000000} + b * int64_t{10000} +
                         (std::max(c.nx, 0) / 10) * int64_t{100} + c.step;
    return code >= 0 && code <= INT_MAX ? static_cast<int>(code) : ZOR_MISS;
}

}  // namespace

int GRIB_GDS(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr || grd == nullptr) return 0;
    GribSection sec;
    if (!grib_read_section_body(sec, 14, kFn, "grid definition")) return 0;
    const int tmpl = static_cast<int>(sec.u16(13));
    MESS_print(M_DEBUG_D, "GDS: %d\n", tmpl);
    const GdsTemplate& t = grib_template(kGdsTemplates, tmpl);
    if (sec.len() < t.min_len) {
        grib_refuse(kFn, "%s definition of %d octets is shorter than its %d", t.title, sec.len(), t.min_len);
        return 0;
    }

    Domain& dv = s.dv;
    DOM_init(&dv);
    // The projection of the template; the decoders below fill in the rest.
    dv.proj = MAP_grib_proj(2, tmpl);
    s.have_gds = false;
    s.gdt = tmpl;
    s.ydir = 1;
    s.xdir = 1;
    s.col_major = 0;
    s.xalt = 0;
    s.thin = 0;
    s.thin_rows.clear();
    CodeParts code;
    const bool ok = t.read(sec, dv, code);
    if (!ok) {
        DOM_init(&dv);
        s.thin = 0;
        s.thin_rows.clear();
        return 0;
    }
    if (dv.nx != ZOR_MISS) code.nx = dv.nx;
    DOM_print(M_DEBUG, &dv);
    MESS_print(M_DEBUG_D, "Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    s.grid_code = grid_code(tmpl, code);
    s.have_gds = true;
    grd->domain = dv;
    grd->type = s.grid_code;
    return 1;
}
