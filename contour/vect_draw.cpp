// Vector drawing: a pair of component grids as arrows, wind barbs or
// streamlines, in the grid's index space or at the projected positions of
// its points on the plot's map. Components are turned in scratch copies, so
// that the grids keep their analysed values and a replot draws the same.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "contour/cont.h"
#include "contour/vect_plt.h"
#include "contour/vect_plt_internal.h"
#include "foundation/vecttool.h"
#include "contour/windbarb.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "plot/plt_tool.h"
#include "map/region.h"

namespace {

constexpr double kRadToDeg = 57.295779513082195;

bool set(float v) { return v != ZOR_MISS_F; }

VectState& st() { return vect_state(); }

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};

// Speeds are coloured by the contour bands when levels or an interval are
// given.
bool speed_colours() { return CONT_get_values(nullptr) > 0 || set(st().plot.intrvl); }

void apply_band(float spd) {
    Gattribs a;
    CONT_get_fill_attrib(spd, &a);
    GPH_line_attr(&a);
    GPH_fill_attr(&a);
    st().color = a.color;
}

// Projected position in the plot domain of grid point (i, row from the top).
void position(int i, int row, int nx, float* x, float* y) {
    if (st().posx != nullptr) {
        size_t k = static_cast<size_t>(i) + static_cast<size_t>(row) * static_cast<size_t>(nx);
        *x = st().posx[k];
        *y = st().posy[k];
    } else {
        MAP_grid_tran(static_cast<float>(i), static_cast<float>(row), x, y);
    }
}

// Grid coordinates (gy from the top) of drawing position (x, y).
void grid_coords(float x, float y, int ny, float* gx, float* gy) {
    if (st().posx == nullptr) {
        *gx = x;
        *gy = static_cast<float>(ny - 1) - y;
        return;
    }
    float x2 = ZOR_MISS_F, y2 = ZOR_MISS_F;
    MAP_domain_tran(&st().plot_dom, &st().grid_dom, x, y, &x2, &y2);
    MapProjector(st().grid_dom).grid_inverse(x2, y2, gx, gy);
}

void read_at(GRD_report* ugrid, GRD_report* vgrid, float gx, float gy, float* u, float* v) {
    if (!std::isfinite(gx) || !std::isfinite(gy) || gx == ZOR_MISS_F || gy == ZOR_MISS_F) {
        *u = *v = ZOR_MISS_F;
        return;
    }
    *u = GRD_get_value(ugrid, gx, gy);
    *v = GRD_get_value(vgrid, gx, gy);
}

// Occupancy cell of grid coordinates on a mesh twice as fine as the grid;
// anything off the mesh goes to the spare last cell.
size_t cell_of(float gx, float gy, int nx) {
    const size_t spare = st().num.size() - 1;
    const double cx = 2.0 * gx / st().xskip + 0.0001, cy = 2.0 * gy / st().yskip + 0.0001;
    if (!(cx > -1) || !(cy > -1) || cx > 4.0 * nx || cy > 1e9) return spare;
    const double c = std::trunc(cx) + std::trunc(cy) * 2.0 * nx;
    if (c < 0 || c >= static_cast<double>(spare) - 1) return spare;
    return static_cast<size_t>(c);
}

// Streamline sweep: start points in the given order whose components have
// the given signs (a missing component counts as negative).
void sweep(GRD_report* ugrid, GRD_report* vgrid, bool cols_up, bool rows_up, bool u_pos, bool v_pos, float length) {
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    const int xs = st().xskip, ys = st().yskip;
    for (int a = 0; a < nx; a += xs) {
        const int i = cols_up ? a : nx - 1 - a;
        for (int b = 0; b < ny; b += ys) {
            const int j = rows_up ? b : ny - 1 - b;
            const float u = GRD_get_value(ugrid, static_cast<float>(i), static_cast<float>(ny - 1 - j));
            const float v = GRD_get_value(vgrid, static_cast<float>(i), static_cast<float>(ny - 1 - j));
            if (u == 0 || v == 0) continue;
            if ((u > 0) != u_pos || (v > 0) != v_pos) continue;
            VECT_stream(ugrid, vgrid, i, j, length);
        }
    }
}

}  // namespace

int VECT_grid(float* grx, float* gry) {
    st().grdx = grx;
    st().grdy = gry;
    if (grx == nullptr || gry == nullptr) st().grdx = st().grdy = nullptr;
    return 0;
}

namespace {

// Two component grids of one size that can be drawn; false with a warning.
bool drawable(const GRD_report* ugrid, const GRD_report* vgrid) {
    if (ugrid == nullptr || vgrid == nullptr) {
        MESS_print(M_WARN, "VECT_draw: Invalid grids\n");
        return false;
    }
    if (ugrid->grid == nullptr || vgrid->grid == nullptr) {
        MESS_print(M_WARN, "VECT_draw: Invalid grid arrays\n");
        return false;
    }
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    if (vgrid->domain.nx != nx || vgrid->domain.ny != ny) {
        MESS_print(M_WARN, "VECT_draw: Grids of different sizes: %d x %d and %d x %d\n", nx, ny, vgrid->domain.nx,
                   vgrid->domain.ny);
        return false;
    }
    if (nx < 2 || ny < 2) {
        MESS_print(M_WARN, "VECT_draw: Grid too small to draw: %d x %d\n", nx, ny);
        return false;
    }
    return true;
}

// The scratch copies of both components; values that are not numbers are
// missing. false (with a warning) without memory.
bool scratch_copies(const GRD_report* ugrid, const GRD_report* vgrid, size_t n, std::vector<float>* uval,
                    std::vector<float>* vval) {
    try {
        uval->assign(ugrid->grid, ugrid->grid + n);
        vval->assign(vgrid->grid, vgrid->grid + n);
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "VECT_draw: Unable to allocate grid arrays\n");
        return false;
    }
    for (size_t k = 0; k < n; k++) {
        if (!std::isfinite((*uval)[k])) (*uval)[k] = ZOR_MISS_F;
        if (!std::isfinite((*vval)[k])) (*vval)[k] = ZOR_MISS_F;
    }
    return true;
}

using OwnedFloats = std::unique_ptr<float, FreeDeleter>;

// The positions the points are drawn at: those registered by VECT_grid,
// else the grid's points projected on a map of another domain (kept in
// own_x, own_y), else none (the grid's index space). false (with a warning)
// without memory.
bool place_points(GRD_report* grid, OwnedFloats* own_x, OwnedFloats* own_y) {
    VectState& s = st();
    MAP_get_domain(&s.plot_dom);
    s.grid_dom = grid->domain;
    s.posx = s.posy = nullptr;
    if (s.grdx != nullptr) {
        s.posx = s.grdx;
        s.posy = s.grdy;
    } else if (MAP_get_proj() != ZOR_MISS && DOM_comp(&s.plot_dom, &grid->domain) == 0) {
        float* gx = nullptr;
        float* gy = nullptr;
        if (GRD_proj_XY(grid, &s.plot_dom, &gx, &gy) != 0 || gx == nullptr || gy == nullptr) {
            std::free(gx);
            std::free(gy);
            MESS_print(M_WARN, "VECT_draw: Unable to allocate grid arrays\n");
            return false;
        }
        own_x->reset(gx);
        own_y->reset(gy);
        s.posx = gx;
        s.posy = gy;
    }
    return true;
}

// Base, cut-offs, scale and vector size from the resources, the drawing
// attributes and, without positions, the grid's index space as the window.
// false when the colour says nothing is drawn.
bool set_up_drawing(const GRD_report* grid, bool have_max) {
    VectState& s = st();
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    Glim view;
    PLT_get_view(&view);
    CONT_set_fill_colors(nullptr, 0);
    vect_read_con_base();
    float scale;
    if (RES_getval("plot_scale", &scale, CV_float) == 1) s.plot.scale = scale;
    s.vect_size = s.plot.scale;
    if (s.plot.base > 0 && have_max) s.vect_size = s.plot.scale * (s.grid_max / s.plot.base);

    Gattribs& attr = s.plot.attrib;
    ATTRIB_init(&attr);
    ATTRIB_get("color_cont", gget_inverse() ? "black" : "white", &attr);
    VECT_format_decode_attrib(&attr);
    if (attr.color == -1) return false;

    if (s.posx != nullptr) {
        s.vert_size = MAP_get_vert();
        s.vect_size *= grid->domain.dx;
    } else {
        s.dis_wind = Glim{0, static_cast<float>(nx - 1), 0, static_cast<float>(ny - 1)};
        gset_vp(3, &view);
        gset_win(3, &s.dis_wind);
        gsel_norm_tran(3);
        s.vert_size = static_cast<float>(ny - 1);
    }
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    GPH_line_attr(&attr);
    GPH_fill_attr(&attr);
    s.color = attr.color;
    return true;
}

// Grid-relative components turned to true north.
void turn_to_north(float* uval, float* vval, int nx, int ny) {
    MapProjector grid(st().grid_dom);
    for (int r = 0; r < ny; r++)
        for (int i = 0; i < nx; i++) {
            size_t k = static_cast<size_t>(i) + static_cast<size_t>(r) * nx;
            float& u = uval[k];
            float& v = vval[k];
            if (u == ZOR_MISS_F || (u == 0 && v == 0)) continue;
            if (v == ZOR_MISS_F) {
                u = ZOR_MISS_F;
                continue;
            }
            float dir, spd, x, y;
            vect2wind(u, v, &dir, &spd);
            grid.grid_forward(static_cast<float>(i), static_cast<float>(r), &x, &y);
            wind2vect(grid.undir_adj(dir, x, y), spd, &u, &v);
        }
}

// Streamlines of the scratch grids: their directions turned to the map at
// the selected points, then the lines from the upwind side first.
int draw_streamlines(GRD_report* ucopy, GRD_report* vcopy, float length) {
    VectState& s = st();
    const int nx = ucopy->domain.nx, ny = ucopy->domain.ny;
    float* uval = ucopy->grid;
    float* vval = vcopy->grid;
    try {
        s.num.assign(4 * static_cast<size_t>(nx) * static_cast<size_t>(ny) + 1, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int r = 0; r < ny; r += s.yskip)
        for (int i = 0; i < nx; i += s.xskip) {
            size_t k = static_cast<size_t>(i) + static_cast<size_t>(r) * nx;
            if (uval[k] == ZOR_MISS_F || vval[k] == ZOR_MISS_F) continue;
            float dir, spd, x, y;
            vect2wind(uval[k], vval[k], &dir, &spd);
            position(i, r, nx, &x, &y);
            wind2vect(MAP_dir_adj(dir, x, y), spd, &uval[k], &vval[k]);
        }
    sweep(ucopy, vcopy, true, true, true, true, length);
    sweep(ucopy, vcopy, true, false, true, false, length);
    sweep(ucopy, vcopy, false, true, false, true, length);
    sweep(ucopy, vcopy, false, false, false, false, length);
    std::vector<int>().swap(s.num);
    return 0;
}

// Barbs or arrows at the selected points, coloured by speed when bands are
// given; speeds outside the cut-offs are left out.
void draw_arrows(const float* uval, const float* vval, int nx, int ny, bool have_max) {
    VectState& s = st();
    const bool colours = speed_colours();
    for (int r = 0; r < ny; r += s.yskip)
        for (int i = 0; i < nx; i += s.xskip) {
            size_t k = static_cast<size_t>(i) + static_cast<size_t>(r) * nx;
            if (uval[k] == ZOR_MISS_F || vval[k] == ZOR_MISS_F) continue;
            float dir, spd;
            vect2wind(uval[k], vval[k], &dir, &spd);
            if (colours) apply_band(spd);
            float x, y, mx, my;
            position(i, r, nx, &mx, &my);
            if (s.posx != nullptr) {
                x = mx;
                y = my;
            } else {
                x = static_cast<float>(i);
                y = static_cast<float>(ny - 1 - r);
            }
            dir = MAP_dir_adj(dir, mx, my);
            if (s.color == -1 || (set(s.plot.min) && !(spd > s.plot.min)) || (set(s.plot.max) && !(spd < s.plot.max)))
                continue;
            if (s.plot.type == 22)
                WIND_barb(x, y, dir, spd, s.vect_size, 0);
            else if (s.plot.type == 21 && have_max)
                WIND_vect(x, y, dir, spd / s.grid_max, s.vect_size, 1);
        }
}

}  // namespace

int VECT_draw(GRD_report* ugrid, GRD_report* vgrid) {
    VectState& s = st();
    if (FLAG_getplot(7) == 0) return 0;
    if (!drawable(ugrid, vgrid)) return -1;
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    std::vector<float> uval, vval;
    if (!scratch_copies(ugrid, vgrid, n, &uval, &vval)) return -1;
    GRD_report ucopy = *ugrid, vcopy = *vgrid;
    ucopy.grid = uval.data();
    vcopy.grid = vval.data();

    OwnedFloats own_x, own_y;
    if (!place_points(&ucopy, &own_x, &own_y)) return -1;
    const bool have_max = s.grid_max > 0 && std::isfinite(s.grid_max);
    if (!set_up_drawing(ugrid, have_max)) return 0;
    const float length = s.plot.scale == ZOR_MISS_F ? 4.0f * nx : s.plot.scale * 4.0f * nx;
    if (s.uvgrid == 1) turn_to_north(uval.data(), vval.data(), nx, ny);
    if (s.plot.type == 99) return 0;

    int res = 0;
    if (s.plot.type == 23)
        res = draw_streamlines(&ucopy, &vcopy, length);
    else
        draw_arrows(uval.data(), vval.data(), nx, ny, have_max);
    if (res == 0) s.posx = s.posy = nullptr;
    return res;
}

int VECT_stream(GRD_report* ugrid, GRD_report* vgrid, int i, int j, float length) {
    VectState& s = st();
    if (ugrid == nullptr || vgrid == nullptr || ugrid->grid == nullptr || vgrid->grid == nullptr || s.num.empty())
        return 0;
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    if (i < 0 || i >= nx || j < 0 || j >= ny) return 0;
    const float base = s.plot.base > 0 ? s.plot.base : 1;
    float x, y, gx, gy;
    if (s.posx != nullptr) {
        position(i, ny - 1 - j, nx, &x, &y);
        grid_coords(x, y, ny, &gx, &gy);
    } else {
        x = gx = static_cast<float>(i);
        y = static_cast<float>(j);
        gy = static_cast<float>(ny - 1 - j);
    }
    float u, v;
    read_at(ugrid, vgrid, gx, gy, &u, &v);
    // Arrowheads every `len` steps; at least every step.
    int len = zor_to_int(10 * s.arrow_scale, 1);
    if (len < 1) len = 1;
    const bool colours = speed_colours();
    size_t prev_cell = s.num.size();
    int same = 0;
    float dir = ZOR_MISS_F, pdir = ZOR_MISS_F;
    float px = x, py = y;
    for (int k = 0; k < length; k++) {
        const size_t c = cell_of(gx, gy, nx);
        if (c != prev_cell) {
            s.num[c]++;
            same = 0;
            prev_cell = c;
        } else {
            same++;
        }
        bool end = (s.num[c] > base && !(k >= 1 && k <= 5)) || same > 6 * s.xskip;
        const float spd = u == ZOR_MISS_F || v == ZOR_MISS_F ? ZOR_MISS_F : static_cast<float>(std::sqrt(u * u + v * v));
        if (spd == ZOR_MISS_F || spd < 0.001f) end = true;
        const bool valid = !((set(s.plot.min) && spd < s.plot.min) || (set(s.plot.max) && spd > s.plot.max));
        pdir = dir;
        if (spd == ZOR_MISS_F)
            dir = ZOR_MISS_F;
        else if (spd < 0.01f)
            dir = 0;
        else
            dir = static_cast<float>(std::atan2(-static_cast<double>(u), -static_cast<double>(v)) * kRadToDeg);
        if (k > 0) {
            const float turn = std::fabs(pdir - dir);
            if (turn > 120 && turn < 240) end = true;  // the flow reverses
        }
        if (end) {
            if (k > 0 && s.color != -1 && valid && pdir != ZOR_MISS_F)
                WIND_vect(px, py, pdir, 0.25f, 1, 4 * s.arrow_scale);
            return 0;
        }
        if (colours) apply_band(spd);
        if (s.color != -1 && valid) WIND_vect(x, y, dir, 0.25f, 1, k % len == len - 1 ? 4 * s.arrow_scale : 0);
        px = x;
        py = y;
        x += u / (4 * spd);
        y += v / (4 * spd);
        grid_coords(x, y, ny, &gx, &gy);
        read_at(ugrid, vgrid, gx, gy, &u, &v);
    }
    return 0;
}
