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
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "plot/maptran.h"
#include "plot/plt_tool.h"
#include "plot/region.h"

namespace {

constexpr double kRadToDeg = 57.295779513082195;

bool set(float v) { return v != ZOR_MISS_F; }

VectState& st() { return vect_state(); }

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};

// Speeds are coloured by the contour bands when levels or an interval are
// given.
bool speed_colours() { return CONT_get_values(nullptr) > 0 || set(st().intrvl); }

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

int VECT_draw(GRD_report* ugrid, GRD_report* vgrid) {
    VectState& s = st();
    if (FLAG_getplot(7) == 0) return 0;
    if (ugrid == nullptr || vgrid == nullptr) {
        MESS_print(M_WARN, "VECT_draw: Invalid grids\n");
        return -1;
    }
    if (ugrid->grid == nullptr || vgrid->grid == nullptr) {
        MESS_print(M_WARN, "VECT_draw: Invalid grid arrays\n");
        return -1;
    }
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    if (vgrid->domain.nx != nx || vgrid->domain.ny != ny) {
        MESS_print(M_WARN, "VECT_draw: Grids of different sizes: %d x %d and %d x %d\n", nx, ny, vgrid->domain.nx,
                   vgrid->domain.ny);
        return -1;
    }
    if (nx < 2 || ny < 2) {
        MESS_print(M_WARN, "VECT_draw: Grid too small to draw: %d x %d\n", nx, ny);
        return -1;
    }
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);

    // Scratch copies; values that are not numbers are missing.
    std::vector<float> uval, vval;
    try {
        uval.assign(ugrid->grid, ugrid->grid + n);
        vval.assign(vgrid->grid, vgrid->grid + n);
    } catch (const std::bad_alloc&) {
        MESS_print(M_WARN, "VECT_draw: Unable to allocate grid arrays\n");
        return -1;
    }
    for (size_t k = 0; k < n; k++) {
        if (!std::isfinite(uval[k])) uval[k] = ZOR_MISS_F;
        if (!std::isfinite(vval[k])) vval[k] = ZOR_MISS_F;
    }
    GRD_report ucopy = *ugrid, vcopy = *vgrid;
    ucopy.grid = uval.data();
    vcopy.grid = vval.data();

    // Positions.
    MAP_get_domain(&s.plot_dom);
    s.grid_dom = ugrid->domain;
    std::unique_ptr<float, FreeDeleter> own_x, own_y;
    s.posx = s.posy = nullptr;
    if (s.grdx != nullptr) {
        s.posx = s.grdx;
        s.posy = s.grdy;
    } else if (MAP_get_proj() != ZOR_MISS && DOM_comp(&s.plot_dom, &ugrid->domain) == 0) {
        float* gx = nullptr;
        float* gy = nullptr;
        if (GRD_proj_XY(&ucopy, &s.plot_dom, &gx, &gy) != 0 || gx == nullptr || gy == nullptr) {
            std::free(gx);
            std::free(gy);
            MESS_print(M_WARN, "VECT_draw: Unable to allocate grid arrays\n");
            return -1;
        }
        own_x.reset(gx);
        own_y.reset(gy);
        s.posx = gx;
        s.posy = gy;
    }

    Glim view;
    PLT_get_view(&view);
    CONT_set_fill_colors(nullptr, 0);
    {
        int cnt = 0;
        char** vals = nullptr;
        if (RES_getvals("con_base", &cnt, &vals) > 0) {
            for (int i = 0; i < cnt; i++) {
                const char* v = vals[i];
                while (*v == ' ') v++;
                if (v[0] == '<')
                    s.max_cut = static_cast<float>(std::atof(v + 1));
                else if (v[0] == '>')
                    s.min_cut = static_cast<float>(std::atof(v + 1));
                else
                    s.base = static_cast<float>(std::atof(v));
            }
            free_parsed_array(cnt, vals);
        }
    }
    float scale;
    if (RES_getval("plot_scale", &scale, CV_float) == 1) s.scale = scale;
    const bool have_max = s.grid_max > 0 && std::isfinite(s.grid_max);
    s.vect_size = s.scale;
    if (s.base > 0 && have_max) s.vect_size = s.scale * (s.grid_max / s.base);

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_cont", gget_inverse() ? "black" : "white", &attr);
    VECT_format_decode_attrib(&attr);
    if (attr.color == -1) return 0;

    if (s.posx != nullptr) {
        s.vert_size = MAP_get_vert();
        s.vect_size *= ugrid->domain.dx;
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
    const float length = s.scale == ZOR_MISS_F ? 4.0f * nx : s.scale * 4.0f * nx;

    // Grid-relative components turned to true north.
    if (s.uvgrid == 1) {
        MapProjector grid(s.grid_dom);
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
    if (s.vect_type == 99) return 0;

    if (s.vect_type == 23) {
        try {
            s.num.assign(4 * n + 1, 0);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        // Directions turned to the map at the selected points.
        for (int r = 0; r < ny; r += s.yskip)
            for (int i = 0; i < nx; i += s.xskip) {
                size_t k = static_cast<size_t>(i) + static_cast<size_t>(r) * nx;
                if (uval[k] == ZOR_MISS_F || vval[k] == ZOR_MISS_F) continue;
                float dir, spd, x, y;
                vect2wind(uval[k], vval[k], &dir, &spd);
                position(i, r, nx, &x, &y);
                wind2vect(MAP_dir_adj(dir, x, y), spd, &uval[k], &vval[k]);
            }
        // Lines start on the upwind side of the field first.
        sweep(&ucopy, &vcopy, true, true, true, true, length);
        sweep(&ucopy, &vcopy, true, false, true, false, length);
        sweep(&ucopy, &vcopy, false, true, false, true, length);
        sweep(&ucopy, &vcopy, false, false, false, false, length);
        std::vector<int>().swap(s.num);
        s.posx = s.posy = nullptr;
        return 0;
    }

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
            if (s.color == -1 || (set(s.min_cut) && !(spd > s.min_cut)) || (set(s.max_cut) && !(spd < s.max_cut)))
                continue;
            if (s.vect_type == 22)
                WIND_barb(x, y, dir, spd, s.vect_size, 0);
            else if (s.vect_type == 21 && have_max)
                WIND_vect(x, y, dir, spd / s.grid_max, s.vect_size, 1);
        }
    s.posx = s.posy = nullptr;
    return 0;
}

int VECT_stream(GRD_report* ugrid, GRD_report* vgrid, int i, int j, float length) {
    VectState& s = st();
    if (ugrid == nullptr || vgrid == nullptr || ugrid->grid == nullptr || vgrid->grid == nullptr || s.num.empty())
        return 0;
    const int nx = ugrid->domain.nx, ny = ugrid->domain.ny;
    if (i < 0 || i >= nx || j < 0 || j >= ny) return 0;
    const float base = s.base > 0 ? s.base : 1;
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
    int len = static_cast<int>(10 * s.arrow_scale);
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
        const bool valid = !((set(s.min_cut) && spd < s.min_cut) || (set(s.max_cut) && spd > s.max_cut));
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
