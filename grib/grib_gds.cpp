// GRIB editions 0 and 1: the grid description section into the domain of a
// grid record (latitude/longitude, Mercator, Lambert conformal and polar
// stereographic grids), the scanning directions and thinned-row lengths the
// data decoder needs, and the table of predefined grids.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "map/maptran.h"
#include "map/maptran_table.h"

namespace {

constexpr int kMaxPoints = 2000;  // rows or columns of a grid description

// Octet k (from 1) of the section.
struct Octets {
    const std::vector<unsigned char>& v;
    int u(int k) const { return v[k - 1]; }
    int u16(int k) const { return (u(k) << 8) | u(k + 1); }
    long u24(int k) const { return (static_cast<long>(u(k)) << 16) | (u(k + 1) << 8) | u(k + 2); }
    // Latitude or longitude: sign bit and 23-bit magnitude, thousandths of
    // a degree.
    float deg(int k) const {
        const long m = u24(k) & 0x7fffff;
        return static_cast<float>(((u(k) & 0x80) != 0 ? -m : m) / 1000.0);
    }
};

float wrap180(float lon) {
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    return lon;
}

// Projected grids: the first grid point is projected in the grid's own
// domain, the spacing comes from the section, and the centre is the
// middle of the grid taken back to the earth.
bool centre_from_corner(Domain* dom, float la1, float lo1, long dx_m, long dy_m) {
    const GribState& s = grib_state();
    MapProjector grid(*dom);
    float x1, y1;
    bool ok = grid.forward(la1, lo1, &x1, &y1) == 1;
    dom->dx = static_cast<float>(dx_m / 100000.0);
    dom->dy = static_cast<float>(dy_m / 100000.0);
    MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", la1, lo1, dom->plon, x1, y1);
    if (ok) {
        const float xc = x1 + dom->dx * s.xdir * (dom->nx - 1) / 2.0f;
        const float yc = y1 + dom->dy * s.ydir * (dom->ny - 1) / 2.0f;
        ok = grid.inverse(xc, yc, &dom->clat, &dom->clon) == 1;
        MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", dom->clat, dom->clon, dom->plon,
                   xc, yc);
    }
    return ok;
}

constexpr const char* kFn = "GRIB_GDB";

// Reads the whole section (so the next one is read from where it begins
// whatever this one holds) into v: 1, 0 refused, -1 read failure.
int read_section(std::vector<unsigned char>& v, long* len_out) {
    unsigned char head[3];
    if (!grib_read_bytes(head, 3, kFn, "grid description")) return -1;
    const long len = (static_cast<long>(head[0]) << 16) | (head[1] << 8) | head[2];
    if (len < 32) {
        grib_refuse(kFn, "grid description length %ld is below its 32 octets", len);
        return 0;
    }
    if (!grib_room(len - 3, kFn, "grid description")) return -1;
    try {
        v.resize(static_cast<size_t>(len));
    } catch (const std::bad_alloc&) {
        grib_refuse(kFn, "no memory for the grid description");
        return 0;
    }
    std::copy(head, head + 3, v.begin());
    if (!grib_read_bytes(v.data() + 3, len - 3, kFn, "grid description")) return -1;
    *len_out = len;
    return 1;
}

// The first 32 octets in hexadecimal, eight to a line.
void dump_head(const std::vector<unsigned char>& v) {
    if (!MESS_check(M_DEBUG_D)) return;
    std::string line;
    for (int i = 0; i < 32; i++) {
        char b[8];
        std::snprintf(b, sizeof b, "[%2.2X]", v[i]);
        line += b;
        if (i % 8 == 7) line += "\n";
    }
    MESS_print(M_DEBUG_D, "%s", line.c_str());
}

// Scanning: 0x80 points run east to west, 0x40 rows run south to north,
// 0x20 points run along columns first.
void scanning(GribState& s, int scan) {
    s.ydir = (scan & 0x40) != 0 ? 1 : -1;
    s.xdir = (scan & 0x80) != 0 ? -1 : 1;
    s.col_major = (scan & 0x20) != 0 ? 1 : 0;
    MESS_print(M_DEBUG_D, "Gridpoint direction: %x : %s\n", scan,
               s.ydir == 1 ? "south to north" : "north to south");
}

// A thinned grid has no row length of its own; its rows' lengths are
// listed after the vertical coordinates, if any. The longest row into nx;
// false when refused.
bool thinned_rows(GribState& s, const Octets& o, long len, int ny, int* nx) {
    MESS_print(M_DEBUG_D, "Thinning grid\n");
    const int nv = o.u(4), pv = o.u(5);
    const long at = nv > 0 ? pv + 4L * nv : pv;
    if (pv == 0 || pv == 255 || at + 2L * ny - 1 > len) {
        grib_refuse(kFn, "thinned grid without a list of its %d row lengths", ny);
        return false;
    }
    if (s.col_major) {
        grib_refuse(kFn, "thinned grid scanned by columns");
        return false;
    }
    s.thin = 1;
    s.thin_rows.resize(ny);
    *nx = 0;
    for (int j = 0; j < ny; j++) {
        s.thin_rows[j] = o.u16(static_cast<int>(at) + 2 * j);
        *nx = std::max(*nx, s.thin_rows[j]);
    }
    return true;
}

// The grid's columns and rows; false when refused.
bool grid_size(GribState& s, const Octets& o, long len, int* nx_out, int* ny_out) {
    int nx = o.u16(7);
    const int ny = o.u16(9);
    if (ny > kMaxPoints) {
        grib_refuse(kFn, "grid of %d rows is larger than %d", ny, kMaxPoints);
        return false;
    }
    if (ny < 1) {
        grib_refuse(kFn, "grid without rows");
        return false;
    }
    if (nx == 0xFFFF && !thinned_rows(s, o, len, ny, &nx)) return false;
    if (nx > kMaxPoints) {
        grib_refuse(kFn, "grid of %d columns is larger than %d", nx, kMaxPoints);
        return false;
    }
    if (nx < 1) {
        grib_refuse(kFn, "grid without columns");
        return false;
    }
    MESS_print(M_DEBUG_D, "Number of gridpoints: %dx%d\n", nx, ny);
    *nx_out = nx;
    *ny_out = ny;
    return true;
}

// Where the grid's first point lies, and its size.
struct GridCorner {
    int type;  // data representation type
    int nx, ny;
    float la1, lo1;
};

void latlon_domain(GribState& s, const Octets& o, const GridCorner& c, Domain& dom) {
    MESS_print(M_DEBUG_D, "Lat-Lon Grid\n");
    const int nx = c.nx, ny = c.ny;
    const int res = o.u(17);
    const float la2 = o.deg(18), lo2 = o.deg(21);
    const int di = o.u16(24), dj = o.u16(26);
    dom.proj = MAP_grib_proj(1, c.type);
    dom.nx = nx;
    dom.ny = ny;
    s.lat = c.la1;
    // Increments when given; otherwise (or where one is missing) the
    // spacing of the first and last points.
    if ((res & 0x80) != 0 && di != 0xFFFF) {
        dom.dx = di / 1000.0f;
    } else {
        float span = (lo2 - c.lo1) * s.xdir;
        if (span < 0) span += 360;
        dom.dx = nx > 1 ? span / (nx - 1) : 0;
    }
    if ((res & 0x80) != 0 && dj != 0xFFFF)
        dom.dy = dj / 1000.0f;
    else
        dom.dy = ny > 1 ? (la2 - c.la1) * s.ydir / (ny - 1) : 0;
    if (s.grid_id >= 37 && s.grid_id <= 44 && dom.dx > 30) dom.dx = 1.25f;
    dom.clon = wrap180(c.lo1 + dom.dx * s.xdir * (nx - 1) / 2.0f);
    dom.clat = c.la1 + dom.dy * s.ydir * (ny - 1) / 2.0f;
    MESS_print(M_DEBUG_D, "Res/comp flag: %X\n", res);
    MESS_print(M_DEBUG_D, "Grid locate: %3.2f N, %3.2f E\n", dom.clat, dom.clon);
    MESS_print(M_DEBUG_D, "Grid size: %3.2fx%3.2f\n", dom.dx, dom.dy);
}

// The spacing and centre from the first and last points projected in the
// grid's own domain; false when refused.
bool mercator_domain(const GribState& s, const Octets& o, long len, const GridCorner& c, Domain& dom) {
    MESS_print(M_DEBUG_D, "Mercator Grid\n");
    if (len < 42) {
        grib_refuse(kFn, "Mercator grid description length %ld is below its 42 octets", len);
        return false;
    }
    const int nx = c.nx, ny = c.ny;
    const float la1 = c.la1, lo1 = c.lo1, la2 = o.deg(18), lo2 = o.deg(21);
    dom.proj = MAP_grib_proj(1, c.type);
    dom.nx = nx;
    dom.ny = ny;
    float plon = lo1 <= lo2 ? (lo1 + lo2) / 2 : (lo1 - 360 + lo2) / 2;
    if (plon < -180) plon += 360;
    dom.plon = plon;
    dom.plat = 0;
    MapProjector grid(dom);
    float x1, y1, x2, y2;
    bool ok = grid.forward(la1, lo1, &x1, &y1) == 1 && grid.forward(la2, lo2, &x2, &y2) == 1;
    if (ok) {
        dom.dx = nx > 1 ? (x2 - x1) * s.xdir / (nx - 1) : 0;
        dom.dy = ny > 1 ? (y2 - y1) * s.ydir / (ny - 1) : 0;
        ok = grid.inverse((x1 + x2) / 2, (y1 + y2) / 2, &dom.clat, &dom.clon) == 1;
    }
    if (!ok) grib_refuse(kFn, "the corners of the Mercator grid cannot be projected");
    return ok;
}

// Lambert conformal (type 3) and polar stereographic (5) grids; false when
// refused.
bool conformal_domain(const GribState& s, const Octets& o, long len, const GridCorner& c, GRD_report* grd) {
    const int type = c.type;
    if (type == 3 && len < 42) {
        grib_refuse(kFn, "Lambert conformal grid description length %ld is below its 42 octets", len);
        return false;
    }
    MESS_print(M_DEBUG_D, type == 3 ? "Lambert Conformal Grid\n" : "Polar Stereographic Grid\n");
    Domain& dom = grd->domain;
    const float lov = o.deg(18);
    const long dx_m = o.u24(21), dy_m = o.u24(24);
    const bool south = (o.u(27) & 0x80) != 0;
    dom.proj = MAP_grib_proj(1, type);
    dom.nx = c.nx;
    dom.ny = c.ny;
    dom.plon = lov > 180 ? lov - 360 : lov;
    dom.plat = south ? -90 : 90;
    if (type == 3) {
        dom.param[0] = o.deg(29);
        dom.param[1] = o.deg(32);
        dom.param[2] = 1;
        MESS_print(M_DEBUG_D, "Grid parallels: %3.2f N, %3.2f N\n", dom.param[0], dom.param[1]);
    } else {
        if (grd->source == 98 && s.grid_id == 45) dom.plon = 0;
        dom.param[0] = south ? -60 : 60;
    }
    if (!centre_from_corner(&dom, c.la1, c.lo1, dx_m, dy_m)) {
        grib_refuse(kFn, "the first point of the grid cannot be projected");
        return false;
    }
    return true;
}

}  // namespace

int GRIB_GDB(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    GRIB_stream* gf = grib_fetch(grd_fd);
    if (gf == nullptr || grd == nullptr) return -1;
    s.thin = 0;
    s.thin_rows.clear();
    s.gds_type = -1;
    if ((s.pds_flag & 0x80) == 0) return 1;
    MESS_print(M_DEBUG_D, "Grid description block\n");

    std::vector<unsigned char> v;
    long len = 0;
    const int got = read_section(v, &len);
    if (got != 1) return got;
    const Octets o{v};
    dump_head(v);
    const int type = o.u(6);
    s.gds_type = type;
    MESS_print(M_DEBUG_D, "Grid type: %d\n", type);
    scanning(s, o.u(28));

    GridCorner c{};
    c.type = type;
    if (!grid_size(s, o, len, &c.nx, &c.ny)) return 0;
    c.la1 = o.deg(11);
    c.lo1 = o.deg(14);
    switch (type) {
    case 0:
        latlon_domain(s, o, c, grd->domain);
        break;
    case 1:
        if (!mercator_domain(s, o, len, c, grd->domain)) return 0;
        break;
    case 3:
    case 5:
        if (!conformal_domain(s, o, len, c, grd)) return 0;
        break;
    default:
        // No domain for this grid type: the predefined grid, if any, stays.
        break;
    }
    return 1;
}

int GRIB_set_domain(int type, Domain* domain) {
    struct Predefined {
        int first, last;  // grid numbers
        int proj, nx, ny;
        float dx, dy;
        float centre[4][2];  // (clat, clon) of each number from first
        const float* conic;  // plon and the three parameters; nullptr none
    };
    // The conformal grids over North America: pole longitude -95, both
    // standard parallels 25.
    static const float na_conic[4] = {-95, 25, 25, 1};
    static const Predefined grids[] = {
        {21, 24, PROJ_LATLON, 37, 37, 5.0f, 2.5f, {{45, 90}, {45, -90}, {-45, 90}, {-45, -90}}, nullptr},
        {25, 26, PROJ_LATLON, 73, 19, 5.0f, 5.0f, {{45, 180}, {-45, 180}}, nullptr},
        // Thinned grids of 1.25 degrees from the equator to a pole (their
        // descriptions give the row lengths).
        {37, 40, PROJ_LATLON, 73, 73, 1.25f, 1.25f, {{45, 15}, {45, 105}, {45, -165}, {45, -75}}, nullptr},
        {41, 44, PROJ_LATLON, 73, 73, 1.25f, 1.25f, {{-45, 15}, {-45, 105}, {-45, -165}, {-45, -75}}, nullptr},
        {50, 50, PROJ_LATLON, 36, 33, 2.5f, 1.25f, {{40, -96.25f}}, nullptr},
        {61, 64, PROJ_LATLON, 91, 46, 2.0f, 2.0f, {{45, 90}, {45, -90}, {-45, 90}, {-45, -90}}, nullptr},
        {211, 211, PROJ_LAMBERT, 93, 65, 0.8127f, 0.8127f, {{40.607f, -100.553f}}, na_conic},
        {212, 212, PROJ_LAMBERT, 185, 129, 0.4063f, 0.4063f, {{40.606f, -100.554f}}, na_conic},
        {215, 215, PROJ_LAMBERT, 369, 257, 0.2032f, 0.2032f, {{40.607f, -100.553f}}, na_conic},
    };
    if (domain == nullptr) return 1;
    for (const Predefined& g : grids) {
        if (type < g.first || type > g.last) continue;
        domain->proj = g.proj;
        domain->nx = g.nx;
        domain->ny = g.ny;
        domain->dx = g.dx;
        domain->dy = g.dy;
        domain->clat = g.centre[type - g.first][0];
        domain->clon = g.centre[type - g.first][1];
        if (g.conic != nullptr) {
            domain->plon = g.conic[0];
            for (int k = 0; k < 3; k++) domain->param[k] = g.conic[k + 1];
        }
        break;
    }
    return 1;
}
