// The contour tracer: each grid cell on its own, its level segments and
// band polygons joined across cells into polylines and polygons that go
// to the kernel once the walk is done, with the wrap of whole-world maps;
// the grid-value plot; the line labels and the highs and lows.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "contour/cont.h"
#include "contour/cont_internal.h"
#include "contour/cont_join.h"
#include "foundation.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "plot/plt_tool.h"
#include "map/region.h"

namespace {


constinit ContState& st = cont_state();

CONT_record_fn recorder = nullptr;

// The current cell.
float cx[4], cy[4], cz[4];
float dz[4];
int numsides = 0;
int cross[8];
float total = 0, ptotal = 0;
// Projection whose wrap applies to what is drawn (0: none, in grid units).
int draw_proj = 0;

// Trace of one cell (environment variable gridloc).
int trace_i = -1, trace_j = -1;
bool tracing = false;

// Joining: while a walk runs, the segments of every level and the band
// polygons of every cell that can be joined (corners with values, drawn,
// no wrap) go to `join` under the walk's level index, to be drawn when
// the walk is done. Parts of a cell side are left out where the cell on
// the other side is joined too: its polygons have the same parts, the
// other way round, and the two cancel.
constinit ContJoin join;
bool joining = false;
bool cell_joins = false;  // the current cell's polygons are joined
int join_key = 0;         // the walk's level index
int cell_i = 0, cell_j = 0;
float band_lower = 0, band_upper = 0;  // bounds of the band being filled
constinit std::vector<unsigned char> joinable;  // per cell, row j at j * (nx - 1)
int cells_x = 0, cells_y = 0;
// What each level index draws with.
struct KeyInfo {
    bool set = false;
    int band = 0;        // con_off
    Gattribs line_band{};  // the band whose line attributes its line takes
    float upper = 0;
};
constinit std::vector<KeyInfo> keys;

// What a walk over the cells draws. Bands with lines over them walk twice,
// fills first, so that no later fill covers a line drawn before it.
constexpr int kDrawFills = 1, kDrawLines = 2;
int draw_what = kDrawFills | kDrawLines;

bool bad(float v) { return v == ZOR_MISS_F || !std::isfinite(v); }

// Side s runs from corner side_a[s] to corner side_b[s].
constexpr int side_a[4] = {0, 0, 2, 1};
constexpr int side_b[4] = {1, 2, 3, 3};

// The point at fraction d along side s.
Gpt side_point(int s, float d) {
    Gpt p;
    int a = side_a[s], b = side_b[s];
    int_xy(&p, cx[a], cy[a], cx[b], cy[b], d);
    return p;
}

// The fraction of the way from value a to value b at which `level` lies,
// worked out in double: the difference of values far apart (-3e38 and
// 3e38) lies beyond the largest float.
float level_frac(float level, float a, float b) {
    return static_cast<float>((static_cast<double>(level) - a) / (static_cast<double>(b) - a));
}

// A level of the regular walk as a float: one past the largest float (the
// band above the highest value) is held at it.
float level_at(double v) {
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

float side_frac(int s, float level) { return level_frac(level, cz[side_a[s]], cz[side_b[s]]); }

// ---------------------------------------------------------- band polygons

// A polygon vertex: its point, value and the ring edge it starts (ring c0,
// c1, c3, c2; edge e runs from ring corner e to ring corner e + 1).
struct Vert {
    Gpt p;
    float z;
    int edge;
    bool corner;  // a corner of the cell, else a crossing on ring edge `edge`
};
constexpr int ring_corner[4] = {0, 1, 3, 2};
constexpr int ring_side[4] = {0, 3, 2, 1};
constexpr int kMaxVert = 24;

struct Poly {
    int n = 0;
    Vert v[kMaxVert];
};

// True when `level` splits the cell as a saddle (corners alternate round
// the ring) and its pairing cuts off the corners on the kept side, so that
// the kept region falls apart into two pieces.
bool split_kept(float level, bool keep_above) {
    bool hi0 = cz[0] > level, hi3 = cz[3] > level, lo1 = cz[1] < level, lo2 = cz[2] < level;
    bool lo0 = cz[0] < level, lo3 = cz[3] < level, hi1 = cz[1] > level, hi2 = cz[2] > level;
    if (!((hi0 && hi3 && lo1 && lo2) || (lo0 && lo3 && hi1 && hi2))) return false;
    float d0 = side_frac(0, level), d1 = side_frac(1, level), d2 = side_frac(2, level), d3 = side_frac(3, level);
    float t = (d0 + d1) + (2 - d2 - d3);
    // t >= 2 cuts off c1 and c2, else c0 and c3.
    bool cut_above = t >= 2 ? hi1 : hi0;
    return cut_above == keep_above;
}

// Clips polygon `in` to z >= level (keep_above) or z <= level; the pieces go
// to out[], their number is returned.
int clip(const Poly& in, float level, bool keep_above, bool split, Poly* out) {
    Poly seq;
    int exits[4];
    int nexit = 0;
    auto kept = [&](float z) { return keep_above ? z >= level : z <= level; };
    for (int i = 0; i < in.n; i++) {
        const Vert& u = in.v[i];
        const Vert& w = in.v[(i + 1) % in.n];
        bool ku = kept(u.z), kw = kept(w.z);
        if (ku && seq.n < kMaxVert) seq.v[seq.n++] = u;
        if (ku != kw && seq.n < kMaxVert) {
            int s = ring_side[u.edge];
            Vert x{side_point(s, side_frac(s, level)), level, u.edge, false};
            if (ku && nexit < 4) exits[nexit++] = seq.n;
            seq.v[seq.n++] = x;
        }
    }
    if (seq.n < 3) return 0;
    if (!split || nexit != 2) {
        out[0].n = seq.n;
        std::copy(seq.v, seq.v + seq.n, out[0].v);
        return 1;
    }
    // Two runs, each from an entry (just after an exit) to the next exit.
    int count = 0;
    for (int r = 0; r < 2; r++) {
        Poly& p = out[count];
        p.n = 0;
        int start = (exits[r] + 1) % seq.n;
        int end = exits[1 - r];
        for (int i = start;; i = (i + 1) % seq.n) {
            p.v[p.n++] = seq.v[i];
            if (i == end || p.n == kMaxVert) break;
        }
        if (p.n >= 3) count++;
    }
    return count;
}

// Whether the cell across side s of the current cell is joined.
bool neighbour_joins(int s) {
    static constexpr int di[4] = {0, -1, 0, 1}, dj[4] = {-1, 0, 1, 0};
    const int i = cell_i + di[s], j = cell_j + dj[s];
    return i >= 0 && j >= 0 && i < cells_x && j < cells_y && joinable[(size_t)j * cells_x + i] != 0;
}

// An edge of the current cell's band polygon along ring edge e (-1: an
// edge inside the cell), to be joined.
void join_edge(Gpt a, Gpt b, int e) {
    if (e < 0) {
        join.edge(join_key, a, b);
        return;
    }
    const int s = ring_side[e];
    if (!neighbour_joins(s)) {
        join.edge(join_key, a, b);
        return;
    }
    // A flat side on a bound of the band: the cell across may end its
    // walk below the band and have no part of it.
    const float z = cz[side_a[s]];
    if (z == cz[side_b[s]] && (z == band_lower || z == band_upper)) join.maybe_edge(join_key, a, b);
}

// The ring edges a vertex lies on, as bits.
unsigned on_edges(const Vert& v) { return v.corner ? (1u << v.edge) | (1u << ((v.edge + 3) & 3)) : 1u << v.edge; }

void fill_poly(const Poly& p) {
    if (cell_joins) {
        for (int i = 0; i < p.n; i++) {
            const Vert& u = p.v[i];
            const Vert& w = p.v[(i + 1) % p.n];
            const unsigned common = on_edges(u) & on_edges(w);
            join_edge(u.p, w.p, common == 0 ? -1 : __builtin_ctz(common));
        }
        return;
    }
    Gpt pts[kMaxVert + 1];
    for (int i = 0; i < p.n; i++) pts[i] = p.v[i].p;
    pts[p.n] = pts[0];
    CONT_draw_lines(15, p.n + 1, pts);
}

// Fills the part of the cell where lower <= z <= upper; a bound that the
// cell does not cross is not clipped.
void fill_band(float lower, bool clip_lower, float upper, bool clip_upper) {
    if (!clip_lower && !clip_upper) {
        // The whole cell, as the ring c0, c1, c3, c2 closed; most cells of a
        // fine grid lie in one band, so this path skips the polygon copies.
        Gpt pts[5];
        for (int k = 0; k < 4; k++) pts[k] = Gpt{cx[ring_corner[k]], cy[ring_corner[k]]};
        pts[4] = pts[0];
        if (cell_joins) {
            for (int e = 0; e < 4; e++) join_edge(pts[e], pts[e + 1], e);
            return;
        }
        CONT_draw_lines(15, 5, pts);
        return;
    }
    Poly ring;
    ring.n = 4;
    for (int k = 0; k < 4; k++) {
        int c = ring_corner[k];
        ring.v[k] = Vert{{cx[c], cy[c]}, cz[c], k, true};
    }
    Poly a[2], b[2];
    int na = 1;
    const Poly* lowered = &ring;
    if (clip_lower) {
        na = clip(ring, lower, true, split_kept(lower, true), a);
        lowered = a;
    }
    for (int i = 0; i < na; i++) {
        if (!clip_upper) {
            fill_poly(lowered[i]);
            continue;
        }
        int nb = clip(lowered[i], upper, false, split_kept(upper, false), b);
        for (int k = 0; k < nb; k++) fill_poly(b[k]);
    }
}

// ------------------------------------------------------------ attributes

// Kernel attribute calls, left out while a recorder takes the drawing.
void set_fill(const Gattribs& band) {
    if (recorder != nullptr) return;
    if (band.color != -1 && band.color != ZOR_MISS) gset_fill_colr_ind(band.color);
    int pat = band.fill_pat;
    if (pat == ZOR_MISS || pat < 0) pat = st.plot.attrib.fill_pat;
    if (pat == 0) {
        gset_fill_int_style(GSOLID);
    } else if (pat > 0 && pat != ZOR_MISS) {
        gset_fill_int_style(GPAT);
        gset_fill_style_ind(pat);
    }
}

void set_line(const Gattribs& band, float upper) {
    if (recorder != nullptr) return;
    const Gattribs& ln = st.plot.attrib;
    // A band's colour draws its line readable on the background.
    if (ln.color == -1 && band.color != -1 && band.color != ZOR_MISS) gset_line_colr_ind(CLR_readable(band.color));
    int type;
    if (band.style != ZOR_MISS && band.style > 0) {
        type = band.style;
    } else if (st.dash == -1) {
        bool solid = (st.plot.base == ZOR_MISS_F || upper >= st.plot.base) && upper >= 0;
        type = solid ? 1 : (ln.style > 0 ? ln.style : 2);
    } else if (st.dash == 1) {
        type = ln.style > 0 ? ln.style : 2;
    } else {
        type = ln.style > 0 ? ln.style : 1;
    }
    gset_linetype(type);
    float w = band.width != ZOR_MISS_F ? band.width : (ln.width != ZOR_MISS_F ? ln.width : 0.0f);
    if (w >= 0) gset_linewidth(w);
}

// ------------------------------------------------------------- the trace

void trace_cross(const char* tag, float level) {
    if (!tracing) return;
    std::printf("%s-val: %f side: %.2f %.2f %.2f %.2f nside: %d cross: %d %d %d %d tside: %.2f\n", tag, level, dz[2],
                dz[3], dz[0], dz[1], numsides, cross[0], cross[1], cross[2], cross[3], total);
}

// Draws the segments of `level` in the current cell.
void draw_segments(float level) {
    Gpt pt[2];
    auto seg = [&](int s1, int s2) {
        pt[0] = side_point(s1, dz[s1]);
        pt[1] = side_point(s2, dz[s2]);
        CONT_draw_lines(12, 2, pt);
    };
    if (numsides == 2) {
        seg(cross[0], cross[1]);
    } else if (numsides == 4) {
        if (total >= 2) {
            seg(3, 0);
            seg(2, 1);
        } else {
            seg(2, 3);
            seg(0, 1);
        }
    }
    // Flat sides on the level.
    auto flat = [&](int s, int a, int b) {
        if (dz[s] == -3 && cz[a] == level) {
            pt[0] = Gpt{cx[a], cy[a]};
            pt[1] = Gpt{cx[b], cy[b]};
            CONT_draw_lines(12, 2, pt);
        }
    };
    flat(0, 0, 1);
    flat(1, 0, 2);
    flat(2, 2, 3);
    flat(3, 1, 3);
}

// The walk over the bands of one cell.
void walk_cell(int type, float zmin, float zmax, int first_band) {
    const bool fills = type == 15 || type == 16;
    const bool draw_fills = fills && (draw_what & kDrawFills) != 0;
    const bool lines = (type == 12 || type == 16) && (draw_what & kDrawLines) != 0;
    const bool expl = cont_explicit();
    const int nb = cont_band_count();
    const double iv0 = st.plot.intrvl;
    const bool cut_lo = st.plot.min != ZOR_MISS_F, cut_hi = st.plot.max != ZOR_MISS_F;
    for (int k = 0; k < 4; k++) cross[k] = -1;
    for (int k = 4; k < 8; k++) cross[k] = -2;
    int kstart = 0;
    if (!expl && iv0 > 0) {
        double f = std::floor((static_cast<double>(zmin) - st.conlo) / iv0) - 1;
        if (f > 0) kstart = f < st.num_cont ? static_cast<int>(f) : st.num_cont;
    }
    st.con_off = expl ? 0 : (first_band + kstart) % nb;
    // Level k of the walk; the band width stays local.
    auto level_of = [&](int k) -> float {
        if (expl) return k < st.num_cont ? st.cont_value[k] : st.cont_value[st.num_cont - 1] + 1e6f;
        return level_at(st.conlo + k * iv0);
    };
    for (int k = kstart; k < st.num_cont; k++) {
        if (tracing) std::printf("Loop %d\n", k);
        float lev = level_of(k);
        if (expl && k == 0) {
            compute_dz(lev);
            trace_cross("AA", lev);
        }
        float upper = type == 12 ? lev : level_of(k + 1);
        if (k > kstart) st.con_off = (st.con_off + 1) % nb;
        if (zmin > upper) continue;
        if (type == 12 && lev > zmax) break;
        float lower = lev;
        if (cut_lo && lev < st.plot.min) {
            if (upper < st.plot.min) continue;
            lower = st.plot.min;
            compute_dz(lower);
            trace_cross("BB", lower);
        }
        if (cut_hi && st.plot.max < upper) {
            if (st.plot.max <= lev) break;
            upper = st.plot.max;
        }
        // The current crossing becomes the lower state.
        for (int s = 0; s < 4; s++) cross[4 + s] = cross[s];
        const Gattribs& band = st.fill_attrib[st.con_off];
        const Gattribs& line_band = type == 12 ? band : st.fill_attrib[(st.con_off + 1) % nb];
        join_key = k;
        band_lower = lower;
        band_upper = upper;
        if (joining && (size_t)k < keys.size() && !keys[(size_t)k].set) keys[(size_t)k] = {true, st.con_off, line_band, upper};
        if (fills) {
            if (draw_fills && !cell_joins) set_fill(band);
            if (zmax <= upper) {
                // The cell ends in this band.
                if (draw_fills) fill_band(lower, zmin < lower, upper, false);
                return;
            }
        }
        if (lines && !joining) set_line(line_band, upper);
        compute_dz(upper);
        trace_cross("CC", upper);
        compute_lines(upper);
        if (draw_fills) fill_band(lower, zmin < lower, upper, true);
    }
}

// The grid-value plot.
void draw_values(const GRD_report* grid, const Gattribs& lab) {
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    if (recorder == nullptr) {
        int hor = st.x_off < 0 ? 3 : (st.x_off == 0 ? 2 : 1);
        GPH_text_align(hor, 3);
        gset_text_width(0);
    }
    const float base_size = st.plot.scale * st.vert_size * 0.015f;
    const float vert = st.grdx != nullptr ? MAP_get_vert() : st.vert_size;
    const bool banded = (st.plot.intrvl != ZOR_MISS_F && st.plot.intrvl > 0) || cont_explicit();
    for (int j = ny - 1; j >= 0; j--) {
        if (st.y_skip > 0 && j % st.y_skip != 0) continue;
        for (int i = 0; i < nx; i++) {
            if (st.x_skip > 0 && i % st.x_skip != 0) continue;
            size_t idx = static_cast<size_t>(ny - 1 - j) * nx + i;
            float v = grid->grid[idx];
            if (bad(v)) continue;
            Gpt p = st.grdx != nullptr ? Gpt{st.grdx[idx], st.grdy[idx]} : Gpt{static_cast<float>(i), static_cast<float>(j)};
            if (bad(p.x)) continue;
            p.x += st.x_off * vert;
            p.y += st.y_off * vert;
            int color = lab.color;
            if (banded) {
                Gattribs a;
                CONT_get_fill_attrib(v, &a);
                color = a.color;
                if (a.width == ZOR_MISS_F) a.width = 0;
                if (recorder == nullptr && color != -1) GPH_text_attr(&a, base_size);
            }
            if (color == -1) continue;
            char text[64];
            if (st.num_form[0] != '\0')
                std::snprintf(text, sizeof text, st.num_form, static_cast<double>(v));
            else
                cont_num(text, "1.1.0", v, 0, sizeof text);
            if (recorder != nullptr)
                recorder(17, 1, &p, 0);
            else
                gtext(&p, text);
        }
    }
}

// Loads the corners of cell (i, j); false when the cell is left out.
bool load_cell(const GRD_report* grid, int i, int j) {
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    size_t r0 = static_cast<size_t>(ny - 1 - j) * nx, r1 = static_cast<size_t>(ny - 2 - j) * nx;
    size_t idx[4] = {r0 + i, r0 + i + 1, r1 + i, r1 + i + 1};
    for (int k = 0; k < 4; k++) {
        cz[k] = grid->grid[idx[k]];
        if (bad(cz[k])) return false;
        if (st.grdx != nullptr) {
            cx[k] = st.grdx[idx[k]];
            cy[k] = st.grdy[idx[k]];
            if (bad(cx[k]) || bad(cy[k])) return false;
        } else {
            cx[k] = static_cast<float>(i + (k & 1));
            cy[k] = static_cast<float>(j + (k >> 1));
        }
    }
    return true;
}

// Draws the polyline of one segment or polygon, or hands it to the recorder.
void out_line(int n, Gpt* p) {
    if (joining) {
        join.segment(join_key, p[0], p[n - 1]);
        return;
    }
    if (recorder != nullptr)
        recorder(12, n, p, st.con_off);
    else
        gpolyline(n, p);
}
void out_fill(int n, Gpt* p) {
    if (recorder != nullptr) {
        recorder(15, n, p, st.con_off);
        return;
    }
    gfill_area(n, p);
    if (gget_fill_int_style() == GSOLID) PLT_cover_fill(n, p, gget_fill_colr());
}

// The edge of the map being drawn on (none in grid coordinates).
const MapWrap& draw_wrap() { return MAP_proj_row(draw_proj).wrap; }

// True when x lies past the edge of the map. On a map in degrees the
// range of a grid drawn before in grid coordinates still applies.
bool past_edge(const MapWrap& w, float lo, float hi) {
    if (w.edge == 0) return false;
    if (MAP_proj_row(draw_proj).degrees && st.x_min != ZOR_MISS) return lo < st.x_min || hi > st.x_max;
    return lo < -w.edge || hi > w.edge;
}

// True when the wrap of a whole-world map leaves every polygon of the
// current cell as it is.
bool cell_unwrapped() {
    if (st.grdx == nullptr) return true;
    float lo = cx[0], hi = cx[0];
    for (int k = 1; k < 4; k++) {
        lo = cx[k] < lo ? cx[k] : lo;
        hi = cx[k] > hi ? cx[k] : hi;
    }
    const MapWrap& w = draw_wrap();
    if (w.jump == 0) return true;
    if (past_edge(w, lo, hi)) return false;
    return hi - lo <= w.jump;
}

// True when the current cell adds nothing to what is joined: it lies
// below the first level, or strictly between two regular levels with,
// when bands are filled, joined cells all round (its whole-cell polygon
// then cancels against theirs).
struct QuietBand {
    bool regular = false;
    float first = 0;   // the lowest level
    float lo = 1, hi = 0;  // the levels around the last quiet cell
};
constinit QuietBand quiet;

void quiet_setup() {
    quiet = QuietBand{};
    quiet.regular = !cont_explicit() && st.plot.min == ZOR_MISS_F && st.plot.max == ZOR_MISS_F && st.plot.intrvl > 0;
    quiet.first = st.conlo;
}

bool quiet_cell(float zmin, float zmax, bool fill_pass) {
    if (!quiet.regular) return false;
    if (zmax < quiet.first) return true;
    if (!(quiet.lo < zmin && zmax < quiet.hi)) {
        // Another band than the last cell's: its levels, as the walk has
        // them.
        const double iv = st.plot.intrvl;
        const double f = std::floor((static_cast<double>(zmin) - st.conlo) / iv);
        if (!(f >= 0 && f < st.num_cont)) return false;
        const int k = static_cast<int>(f);
        const float lo = level_at(st.conlo + k * iv), hi = level_at(st.conlo + (k + 1) * iv);
        if (!(lo < zmin && zmax < hi)) return false;
        quiet.lo = lo;
        quiet.hi = hi;
    }
    if (!fill_pass) return true;
    if (!cell_joins) return false;
    for (int side = 0; side < 4; side++)
        if (!neighbour_joins(side)) return false;
    return true;
}

// Draws what the walk joined, level by level: the polygons of each band
// in its fill attributes, the lines of each level in theirs.
void draw_joined(bool fills, bool lines) {
    for (size_t k = 0; k < keys.size(); k++) {
        const KeyInfo& info = keys[k];
        if (!info.set) continue;
        st.con_off = info.band;
        const Gattribs& band = st.fill_attrib[info.band];
        if (fills && join.has_fills((int)k) && band.color != -1) {
            set_fill(band);
            join.polygons((int)k, [](int n, Gpt* p) { out_fill(n, p); });
        }
        if (lines && join.has_lines((int)k)) {
            set_line(info.line_band, info.upper);
            join.lines((int)k, [](int n, Gpt* p) { out_line(n, p); });
        }
    }
    join.begin(0);
}

// The share of the wrap width left at height y where it shrinks with
// height.
float row_width(const MapWrap& w, float y) {
    const float r = static_cast<float>(w.radius);
    float t = 1 - (y / r) * (y / r);
    return t > 0 ? std::sqrt(t) : 0.0f;
}

}  // namespace

void CONT_set_record(CONT_record_fn fn) { recorder = fn; }
void cont_record_text(int type, const Gpt* p, int k) {
    if (recorder != nullptr) recorder(type, 1, p, k);
}
bool cont_recording() { return recorder != nullptr; }

void cont_line_attribs(Gattribs* attr) {
    ATTRIB_init(attr);
    ATTRIB_get("color_cont", gget_inverse() ? "black" : "white", attr);
    if (st.fill_pat != ZOR_MISS) attr->fill_pat = st.fill_pat;
}

void cont_label_attribs(Gattribs* line_lab, Gattribs* fill_lab) {
    const char* def = gget_inverse() ? "black" : "white";
    const char* cc = RES_get("color_cont");
    const char* cl = RES_get("color_label");
    char own[100];
    if (cl == nullptr && cc != nullptr && stricmp(cc, "off") != 0) {
        zor_strlcpy(own, cc, sizeof own);
        def = own;
    }
    ATTRIB_init(line_lab);
    ATTRIB_get("color_label", def, line_lab);
    CONT_format_decode_attrib(line_lab);
    ATTRIB_init(fill_lab);
    ATTRIB_get("color_clabel", "black", fill_lab);
    CONT_format_decode_attrib(fill_lab);
}

int int_xy(Gpt* pt, float x1, float y1, float x2, float y2, float d) {
    const MapWrap& w = draw_wrap();
    const float width = static_cast<float>(w.width);
    if (w.jump == 0 || w.cut) {
        // nothing to carry across
    } else if (w.radius == 0) {
        if (x1 - x2 < -w.jump)
            x1 += width;
        else if (x1 - x2 > w.jump)
            x1 -= width;
    } else {
        if (x1 < 0 && x2 > 0 && x2 - x1 > w.jump) x1 += width * row_width(w, y1);
        if (x1 > 0 && x2 < 0 && x1 - x2 > w.jump) x2 += width * row_width(w, y2);
    }
    pt->x = x1 + (x2 - x1) * d;
    pt->y = y1 + (y2 - y1) * d;
    return 0;
}

int compute_dz(float level) {
    static constexpr int excluded[4] = {1, 0, 2, 3};
    numsides = 0;
    for (int s = 0; s < 4; s++) {
        float a = cz[side_a[s]], b = cz[side_b[s]];
        if (b - a == 0) {
            dz[s] = -3;
            continue;
        }
        float d = level_frac(level, a, b);
        if (cz[excluded[s]] == level)
            d = -1;
        else if (d < 0 || d > 1)
            d = -2;
        dz[s] = d;
        if (d >= 0) numsides++;
    }
    int list[4];
    int n = 0;
    for (int s = 0; s < 4; s++)
        if (dz[s] >= 0) list[n++] = s;
    if (n == 3) {
        static constexpr float corner_d[4] = {0, 1, 0, 1};
        int m = 0;
        bool dropped = false;
        for (int k = 0; k < 3; k++) {
            int s = list[k];
            if (!dropped && dz[s] == corner_d[s]) {
                dropped = true;
                continue;
            }
            list[m++] = s;
        }
        n = m > 2 ? 2 : m;
    } else if (n == 1) {
        n = 0;
    }
    numsides = n;
    for (int k = 0; k < 4; k++) cross[k] = k < n ? list[k] : -1;
    ptotal = total;
    total = (dz[0] + dz[1]) + (2 - dz[2] - dz[3]);
    return 0;
}

int compute_lines(float level) {
    if (cross[4] == -2) return 0;
    if ((st.plot.type == 12 || st.plot.type == 16) && (draw_what & kDrawLines) != 0) draw_segments(level);
    return 0;
}

int CONT_draw_lines(int type, int num_pt, Gpt* pts) {
    if (pts == nullptr || num_pt < 2) return -1;
    int band = st.con_off;
    if (band < 0 || band > CONT_MAX_BANDS) band = 0;
    if (st.fill_attrib[band].color == -1) return -1;
    const MapWrap& w = draw_wrap();
    // A constant wrap width carries pieces across the edge; a shrinking
    // one is worked out per point.
    const bool shifts = w.jump != 0 && !w.cut && w.radius == 0;
    st.offset = shifts ? static_cast<float>(w.width) : 0.0f;
    if (type == 15) {
        bool split = false;
        for (int i = 0; i + 1 < num_pt && !split; i++) {
            float dx = std::fabs(pts[i + 1].x - pts[i].x);
            if (w.jump != 0 && dx > w.jump) split = true;
        }
        for (int i = 0; i < num_pt && !split; i++)
            if (past_edge(w, pts[i].x, pts[i].x)) split = true;
        if (!split) {
            out_fill(num_pt, pts);
            return 0;
        }
        if (w.cut) return 0;
        Gpt tmp[kMaxVert + 2];
        int n = num_pt > kMaxVert + 2 ? kMaxVert + 2 : num_pt;
        for (int pass = 0; pass < 2; pass++) {
            for (int i = 0; i < n; i++) {
                tmp[i] = pts[i];
                if (w.radius != 0) {
                    float rw = static_cast<float>(w.width) * row_width(w, tmp[i].y);
                    if (pass == 0 && tmp[i].x < 0) tmp[i].x += rw;
                    if (pass == 1 && tmp[i].x > 0) tmp[i].x -= rw;
                } else {
                    if (pass == 0 && tmp[i].x < -150) tmp[i].x += st.offset;
                    if (pass == 1 && tmp[i].x > 150) tmp[i].x -= st.offset;
                }
            }
            out_fill(n, tmp);
        }
        return 0;
    }
    Gpt seg[2] = {pts[0], pts[1]};
    float dx = seg[1].x - seg[0].x;
    if (shifts && std::fabs(dx) > w.jump) {
        int west = seg[0].x < seg[1].x ? 0 : 1;
        Gpt a[2] = {seg[0], seg[1]};
        a[west].x += st.offset;
        out_line(2, a);
        Gpt b[2] = {seg[0], seg[1]};
        b[1 - west].x -= st.offset;
        out_line(2, b);
        return 0;
    }
    if (w.cut && !(std::fabs(dx) < w.jump)) return 0;
    if (w.radius != 0 && seg[0].x * seg[1].x < 0 && std::fabs(dx) > w.jump) {
        st.offset = static_cast<float>(w.width) * row_width(w, seg[0].y);
        int neg = seg[0].x < 0 ? 0 : 1;
        Gpt a[2] = {seg[0], seg[1]};
        a[neg].x += st.offset;
        out_line(2, a);
        Gpt b[2] = {seg[0], seg[1]};
        b[1 - neg].x -= st.offset;
        out_line(2, b);
        return 0;
    }
    out_line(2, seg);
    return 0;
}

void cont_set_draw_proj(int proj) { draw_proj = proj; }

namespace {

// Grid positions on the current map when the grid is not drawn in its own
// coordinates: 0, or -1 when the arrays cannot be had.
int set_up_positions(GRD_report* grid) {
    Domain* cur = MAP_get_domain(nullptr);
    if (cur != nullptr && MAP_get_proj() != ZOR_MISS && !DOM_comp(cur, &grid->domain)) {
        if (GRD_proj_XY(grid, cur, &st.grdx, &st.grdy) != 0) {
            MESS_print(M_WARN, "CONT_draw_contours: Unable to allocate grid arrays\n");
            return -1;
        }
    } else {
        std::free(st.grdx);
        std::free(st.grdy);
        st.grdx = st.grdy = nullptr;
    }
    return 0;
}

// The label attributes: color_label, else the contour colour when one is
// set, else black or white against the background.
Gattribs label_attribs() {
    Gattribs lab = st.plot.attrib;
    const char* cc = RES_get("color_cont");
    const char* def = gget_inverse() ? "black" : "white";
    char own[100];
    if (!(RES_get("color_label") != nullptr || cc == nullptr || stricmp(cc, "off") == 0)) {
        zor_strlcpy(own, cc, sizeof own);
        def = own;
    }
    ATTRIB_get("color_label", def, &lab);
    return lab;
}

// The drawing frame: grid coordinates on transformation 3 without
// positions, else the map's.
void set_up_frame(int nx, int ny, const Glim& view) {
    if (st.grdx == nullptr) {
        st.x_min = 0;
        st.x_max = static_cast<float>(nx - 1);
        st.vert_size = static_cast<float>(ny > 1 ? ny - 1 : 1);
        draw_proj = 0;
        if (recorder == nullptr) {
            Glim win{0, static_cast<float>(nx > 1 ? nx - 1 : 1), 0, static_cast<float>(ny > 1 ? ny - 1 : 1)};
            Glim vp = view;
            gset_vp(3, &vp);
            gset_win(3, &win);
            GPH_trans(3);
        }
    } else {
        st.vert_size = MAP_get_vert();
        draw_proj = MAP_get_proj();
    }
}

// Text, line and fill settings on the device before drawing.
void set_up_device(int type, const Gattribs& lab) {
    if (recorder != nullptr) return;
    Gattribs text = lab;
    GPH_text_align(2, 3);
    GPH_text_attr(&text, st.plot.scale * st.vert_size * 0.015f);
    if (type == 12 || type == 16) {
        if (st.plot.attrib.color != -1) gset_line_colr_ind(st.plot.attrib.color);
        GPH_line_attr(&st.plot.attrib);
        if (st.dash == 1) gset_linetype(2);
    }
    gset_fill_int_style(GSOLID);
}

// Which cells are drawn. A cell is left out when a corner has no value or
// position, when it holds too many lines or lies below the lower cut-off.
// Spreads up to spread_limit hold few enough lines without the division.
struct CellLimits {
    bool expl;
    float iv;
    double max_lines;
    float spread_limit;

    bool keeps(float lo, float hi) const {
        if (!expl && hi - lo > spread_limit && (hi - lo) / iv > max_lines) return false;
        return !(st.plot.min != ZOR_MISS_F && st.plot.min > hi);
    }
    bool drawn(GRD_report* grid, int i, int j, float* zmin, float* zmax) const {
        if (!load_cell(grid, i, j)) return false;
        float lo = cz[0], hi = cz[0];
        for (int k = 1; k < 4; k++) {
            lo = cz[k] < lo ? cz[k] : lo;
            hi = cz[k] > hi ? cz[k] : hi;
        }
        *zmin = lo;
        *zmax = hi;
        return keeps(lo, hi);
    }
};

// Which cells' polygons are joined: those drawn whose polygons the wrap
// leaves as they are.
void mark_joinable(GRD_report* grid, const CellLimits& lim) {
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    cells_x = nx - 1;
    cells_y = ny - 1;
    joinable.assign((size_t)cells_x * cells_y, 0);
    const float* z = grid->grid;
    for (int j = 0; j < cells_y; j++) {
        unsigned char* row = joinable.data() + (size_t)j * cells_x;
        if (st.grdx != nullptr) {
            for (int i = 0; i < cells_x; i++) {
                float zmin, zmax;
                row[i] = lim.drawn(grid, i, j, &zmin, &zmax) && cell_unwrapped();
            }
            continue;
        }
        // In grid coordinates, straight from the values.
        const float* r0 = z + (size_t)(ny - 1 - j) * nx;
        const float* r1 = z + (size_t)(ny - 2 - j) * nx;
        for (int i = 0; i < cells_x; i++) {
            const float a = r0[i], b = r0[i + 1], c = r1[i], e = r1[i + 1];
            if (bad(a) || bad(b) || bad(c) || bad(e)) continue;
            const float lo = std::min(std::min(a, b), std::min(c, e)), hi = std::max(std::max(a, b), std::max(c, e));
            row[i] = (lim.expl || hi - lo <= lim.spread_limit || !((hi - lo) / lim.iv > lim.max_lines)) &&
                     !(st.plot.min != ZOR_MISS_F && st.plot.min > hi);
        }
    }
}

// One pass over the cells, lines or fills or both, joined and drawn.
void draw_pass(GRD_report* grid, const CellLimits& lim, int type, int pass, int passes, bool fills,
               int first_band) {
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    draw_what = passes == 1 ? (kDrawFills | kDrawLines) : (pass == 0 ? kDrawFills : kDrawLines);
    const bool fill_pass = fills && (draw_what & kDrawFills) != 0;
    join.begin(st.num_cont + 1);
    keys.assign((size_t)st.num_cont + 1, KeyInfo{});
    joining = true;
    for (int j = ny - 2; j >= 0; j--) {
        const float* r0 = grid->grid + (size_t)(ny - 1 - j) * nx;
        const float* r1 = grid->grid + (size_t)(ny - 2 - j) * nx;
        for (int i = 0; i <= nx - 2; i++) {
            float zmin, zmax;
            if (fill_pass && st.grdx == nullptr && trace_i < 0) {
                // A quick look at the values first: most cells of a
                // fine grid add nothing.
                if (joinable[(size_t)j * cells_x + i] == 0) continue;
                zmin = std::min(std::min(r0[i], r0[i + 1]), std::min(r1[i], r1[i + 1]));
                zmax = std::max(std::max(r0[i], r0[i + 1]), std::max(r1[i], r1[i + 1]));
                cell_i = i;
                cell_j = j;
                cell_joins = true;
                if (quiet_cell(zmin, zmax, true)) continue;
            }
            if (!lim.drawn(grid, i, j, &zmin, &zmax)) continue;
            if (type == 12 && zmin == zmax) continue;
            cell_i = i;
            cell_j = j;
            cell_joins = fill_pass && joinable[(size_t)j * cells_x + i] != 0;
            tracing = pass == 0 && i == trace_i && j == trace_j;
            if (quiet_cell(zmin, zmax, fill_pass) && !tracing) continue;
            if (tracing) std::printf("GRIDPOINT: %f %f %f %f\n", cz[0], cz[1], cz[2], cz[3]);
            walk_cell(type, zmin, zmax, first_band);
        }
    }
    joining = cell_joins = false;
    draw_joined(fill_pass, (type == 12 || type == 16) && (draw_what & kDrawLines) != 0);
}

}  // namespace

int CONT_draw_contour(GRD_report* grid) {
    if (grid == nullptr || grid->grid == nullptr) return 0;
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    if (nx <= 0 || ny <= 0) return 0;
    if (set_up_positions(grid) != 0) return -1;
    Glim view{0, 1, 0, 1};
    if (recorder == nullptr) PLT_get_view(&view);
    if (st.color_fill_set != 1) CONT_set_fill_colors(nullptr, 0);
    if (st.grid_max == ZOR_MISS_F || st.conlo == ZOR_MISS_F) {
        if (st.grid_max == ZOR_MISS_F) cont_maxmin(grid, &st.grid_max, &st.grid_min);
        CONT_set_cont_ext(grid);
    }
    cont_line_attribs(&st.plot.attrib);
    CONT_format_decode_attrib(&st.plot.attrib);
    if (st.fill_pat != ZOR_MISS) st.plot.attrib.fill_pat = st.fill_pat;
    Gattribs lab = label_attribs();
    set_up_frame(nx, ny, view);
    const int type = st.plot.type;
    set_up_device(type, lab);
    // By default a cell may hold every level of the plot: only a limit
    // the user sets ("maxl=") leaves cells with more lines empty.
    const int nb = std::max(cont_band_count(), st.num_cont);
    double max_lines = st.max_line_fact < 0 ? static_cast<double>(nb) * -st.max_line_fact
                                             : (st.max_line_fact == 0 ? 10000.0 : st.max_line_fact);
    if (type == 17) {
        if (lab.color != -1) draw_values(grid, lab);
        return 0;
    }
    if (type != 12 && type != 15 && type != 16) return 0;
    if (st.num_cont <= 0 || st.conlo == ZOR_MISS_F) return 0;
    if (!cont_explicit() && !(st.plot.intrvl > 0)) return 0;
    const bool expl = cont_explicit();
    const int first_band = expl ? 0 : cont_band_of(st.conlo, st.cbase != ZOR_MISS_F ? st.cbase : st.conlo);
    const float iv = st.plot.intrvl;
    trace_i = trace_j = -1;
    if (const char* loc = std::getenv("gridloc")) std::sscanf(loc, "%d,%d", &trace_i, &trace_j);
    const int passes = type == 16 ? 2 : 1;
    const CellLimits lim{expl, iv, max_lines, static_cast<float>(static_cast<double>(iv) * max_lines * 0.999)};
    const bool fills = type == 15 || type == 16;
    try {
        if (fills) mark_joinable(grid, lim);
        quiet_setup();
        for (int pass = 0; pass < passes; pass++) draw_pass(grid, lim, type, pass, passes, fills, first_band);
    } catch (const std::bad_alloc&) {
        joining = cell_joins = false;
        draw_what = kDrawFills | kDrawLines;
        tracing = false;
        MESS_print(M_WARN, "CONT_draw_contour: No memory to join the contours\n");
        return -1;
    }
    draw_what = kDrawFills | kDrawLines;
    tracing = false;
    return 0;
}

// ------------------------------------------------------------------ labels

namespace {

// Draws `str` at p in the current text attributes so that it stands out
// from the bands under the box its strokes cover (a server font's box is
// estimated from the height h): in `color` where it does, else in black or
// white, with an outline where neither does (a label on the boundary of a
// dark and a light band). A colour the user chose (`own`) is kept, with an
// outline where it does not stand out.
void text_standing_out(int color, Gpt p, const char* str, float h, bool own) {
    Glim box;
    if (ginq_text_extent(&p, str, &box) != 0) {
        const float half = 0.6f * h * static_cast<float>(std::strlen(str));
        box = Glim{p.x - half, p.x + half, p.y - h / 2, p.y + h / 2};
    }
    // A quarter character round the strokes: bands as thin as a pixel
    // (many levels over a steep field) lie beside them too.
    const float m = 0.25f * h;
    box = Glim{box.x_min - m, box.x_max + m, box.y_min - m, box.y_max + m};
    PLT_draw_standing_out_as(color, &box, own ? PLT_OWN_COLOUR : 0, [&] { gtext(&p, str); });
    // The map's lines drawn over the analysis stop short of it.
    PLT_keep_figure(&box);
}

// Whether the colour of the label record `use` is one the user chose
// (-cocl for the labels of filled contours, -cola or -coco for those of
// lines): another than the record's default. A colour refused leaves the
// default, which is judged as a default.
bool own_label_colour(const Gattribs* use, bool fill) {
    if (use == nullptr || use->color < 0) return false;
    Gattribs plain;
    ATTRIB_init(&plain);
    ATTRIB_parse(fill ? "black" : gget_inverse() ? "black" : "white", &plain);
    return use->color != plain.color;
}

// The room a line label of character height h takes, centred on p, upright
// or turned (up vector along x), with a margin of a quarter character
// around it; the width reckons with the widest characters of the stroke
// fonts.
Glim label_box(Gpt p, Gpt up, const char* text, float h) {
    const float len = static_cast<float>(std::strlen(text));
    float half_w = 0.5f * h * (0.9f * len + 0.5f), half_h = 0.5f * h * 1.5f;
    if (up.x != 0) std::swap(half_w, half_h);
    return Glim{p.x - half_w, p.x + half_w, p.y - half_h, p.y + half_h};
}

}  // namespace

int CONT_draw_labels(GRD_report* grid) {
    if (grid == nullptr || grid->grid == nullptr) return 0;
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    if (nx < 2 || ny < 2) return 0;
    if (recorder == nullptr) GPH_line_attr(nullptr);
    Gattribs line_lab, fill_lab;
    cont_label_attribs(&line_lab, &fill_lab);
    if (st.x_label_space == ZOR_MISS) st.x_label_space = nx / 5 > 1 ? nx / 5 : 1;
    if (st.y_label_space == ZOR_MISS) st.y_label_space = ny / 5 > 1 ? ny / 5 : 1;
    const int xs = st.x_label_space > 0 ? st.x_label_space : 1;
    const int ys = st.y_label_space > 0 ? st.y_label_space : 1;
    const double density =
        st.max_line_fact < 1 ? 10000.0 : static_cast<double>(st.max_line_fact) * cont_band_count();
    if (st.label_skip <= 0 || fill_lab.color == -1) return 0;
    const float base_size = st.plot.scale * st.vert_size * 0.015f;
    float size = base_size;
    const int type = st.plot.type;
    const Gattribs* use = nullptr;
    if (type == 15 || type == 16)
        use = &fill_lab;
    else if (line_lab.color != -1)
        use = &line_lab;
    if (use != nullptr) {
        if (recorder == nullptr) GPH_text_attr(const_cast<Gattribs*>(use), base_size);
        if (use->height != ZOR_MISS_F) size = use->height * base_size;
    }
    const bool own = own_label_colour(use, use == &fill_lab);
    const bool expl = cont_explicit();
    if (st.num_cont <= 0 || st.conlo == ZOR_MISS_F) return 0;
    if (!expl && !(st.plot.intrvl > 0)) return 0;
    const float iv = st.plot.intrvl;
    // First label level.
    int k0 = 0;
    double first = st.conlo;
    if (expl) {
        if (st.plot.base != ZOR_MISS_F)
            for (int k = 0; k < st.num_cont; k++)
                if (st.cont_value[k] == st.plot.base) {
                    k0 = k;
                    break;
                }
    } else if (st.plot.base != ZOR_MISS_F) {
        double step = static_cast<double>(st.label_skip) * iv;
        double v = st.plot.base + step * std::ceil((st.conlo - st.plot.base) / step);
        if (st.plot.base > st.conlo && v == st.conlo) v += step;
        first = v;
        k0 = zor_to_int(std::round((v - st.conlo) / iv), 0);
    }
    // Every label with the digits that tell neighbouring levels apart.
    int place = 0;
    cont_plot_place(&place);
    std::vector<Glim> placed;
    for (int j = ny - 2; j >= 0; j--) {
        for (int i = 0; i <= nx - 2; i++) {
            bool ok = load_cell(grid, i, j);
            if (st.draw_grid == 1 && recorder == nullptr && ok) {
                Gpt o[5] = {{cx[0], cy[0]}, {cx[1], cy[1]}, {cx[3], cy[3]}, {cx[2], cy[2]}, {cx[0], cy[0]}};
                gpolyline(5, o);
            }
            if (!ok) continue;
            bool col = i % xs == st.over, row = j % ys == st.over;
            if (!col && !row) continue;
            float zmin = cz[0], zmax = cz[0];
            for (int k = 1; k < 4; k++) {
                zmin = cz[k] < zmin ? cz[k] : zmin;
                zmax = cz[k] > zmax ? cz[k] : zmax;
            }
            float sx = cx[1] - cx[0], sy = cy[1] - cy[0];
            if (static_cast<double>(size) * size > (static_cast<double>(sx) * sx + static_cast<double>(sy) * sy) * xs * ys)
                continue;
            if (!expl && (static_cast<double>(zmax) - zmin) / iv > density) continue;
            double level = first;
            for (int k = k0; k < st.num_cont; k += st.label_skip) {
                if (expl) {
                    level = st.cont_value[k];
                } else if (k > k0) {
                    level += static_cast<double>(st.label_skip) * iv;
                }
                float lv = static_cast<float>(level);
                if (st.plot.min != ZOR_MISS_F && lv < st.plot.min) continue;
                if (st.plot.max != ZOR_MISS_F && lv > st.plot.max) continue;
                if (lv < zmin || lv > zmax) continue;
                float d[4];
                static constexpr float edge[4] = {1, 0, 0, 1};
                int list[4], n = 0;
                for (int s = 0; s < 4; s++) {
                    float a = cz[side_a[s]], b = cz[side_b[s]];
                    if (b - a == 0) {
                        d[s] = -3;
                        continue;
                    }
                    d[s] = level_frac(lv, a, b);
                    if (d[s] == edge[s])
                        d[s] = -1;
                    else if (d[s] < 0 || d[s] > 1)
                        d[s] = -2;
                    if (d[s] >= 0) list[n++] = s;
                }
                if (n == 3) n = 2;
                if (n != 2) continue;
                Gpt p1 = side_point(list[0], d[list[0]]), p2 = side_point(list[1], d[list[1]]);
                Gpt mid{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
                Gpt up{0, 1};
                if (list[0] == 0 && list[1] == 2 && row) {
                    if (st.rot_label == 1) up = Gpt{1, 0};
                } else if (!(list[0] == 1 && list[1] == 3 && col)) {
                    continue;
                }
                char text[CONT_LABEL_LEN + 16];
                if (k < CONT_MAX_BANDS && st.cont_label[k][0] != '\0')
                    zor_strlcpy(text, st.cont_label[k], sizeof text);
                else
                    cont_level_text(text, level, place, sizeof text);
                // Where lines converge their labels would run into one
                // another: a label that would overlap one already written,
                // or the room of a station plotted later (its values must
                // read whole), is left out.
                const Glim box = label_box(mid, up, text, size);
                bool clash = PLT_meets_kept(&box) != 0;
                for (const Glim& b : placed)
                    if (box.x_min < b.x_max && b.x_min < box.x_max && box.y_min < b.y_max && b.y_min < box.y_max) {
                        clash = true;
                        break;
                    }
                if (clash) continue;
                placed.push_back(box);
                if (recorder != nullptr) {
                    recorder(20, 1, &mid, k);
                } else {
                    gset_char_up_vec(&up);
                    if (use != nullptr && use->color >= 0)
                        text_standing_out(gget_text_colr(), mid, text, size, own);
                    else
                        gtext(&mid, text);
                }
            }
        }
    }
    if (recorder == nullptr) {
        Gpt up{0, 1};
        gset_char_up_vec(&up);
    }
    return 0;
}

int CONT_draw_maxmin(GRD_report* grid) {
    if (grid == nullptr || grid->grid == nullptr || st.ext_radius == 0) return 0;
    const int nx = grid->domain.nx, ny = grid->domain.ny;
    if (nx <= 0 || ny <= 0) return 0;
    if (recorder == nullptr) GPH_line_attr(nullptr);
    Gattribs line_lab, fill_lab;
    cont_label_attribs(&line_lab, &fill_lab);
    if (fill_lab.color == -1) return 0;
    const int type = st.plot.type;
    float s = st.vert_size * st.plot.scale;
    const Gattribs* use = nullptr;
    if (type == 15 || type == 16)
        use = &fill_lab;
    else if (line_lab.color != -1)
        use = &line_lab;
    if (use != nullptr) {
        if (recorder == nullptr) GPH_text_attr(const_cast<Gattribs*>(use), st.plot.scale * st.vert_size * 0.015f);
        if (use->height != ZOR_MISS_F) s = use->height * st.vert_size * st.plot.scale;
    }
    const bool own = own_label_colour(use, use == &fill_lab);
    if (recorder == nullptr) {
        Gpt up{0, 1};
        gset_char_up_vec(&up);
    }
    // The values of highs and lows to the digits of the levels.
    int place = 0;
    const bool levels = cont_plot_place(&place);
    const int r = st.ext_radius > 0 ? st.ext_radius : -st.ext_radius;
    const float* g = grid->grid;
    for (int j = ny - 1; j >= 0; j--) {
        int row = ny - 1 - j;
        for (int i = 0; i < nx; i++) {
            size_t idx = static_cast<size_t>(row) * nx + i;
            float v = g[idx];
            if (bad(v)) continue;
            if (st.plot.min != ZOR_MISS_F && v < st.plot.min) continue;
            if (st.plot.max != ZOR_MISS_F && v > st.plot.max) continue;
            bool above = true, below = true;
            int missing = 0;
            for (int rr = row - r; rr <= row + r && (above || below); rr++) {
                if (rr < 0 || rr >= ny) continue;
                for (int ii = i - r; ii <= i + r; ii++) {
                    if (ii < 0 || ii >= nx || (rr == row && ii == i)) continue;
                    float w = g[static_cast<size_t>(rr) * nx + ii];
                    if (bad(w)) {
                        missing++;
                        continue;
                    }
                    if (!(v > w)) above = false;
                    if (!(v < w)) below = false;
                    if (!above && !below) break;
                }
            }
            if (missing > 1 || (!above && !below)) continue;
            Gpt p = st.grdx != nullptr ? Gpt{st.grdx[idx], st.grdy[idx]} : Gpt{static_cast<float>(i), static_cast<float>(j)};
            if (bad(p.x)) continue;
            const char* mark = above ? "H" : "L";
            if (recorder != nullptr) {
                recorder(above ? 21 : 22, 1, &p, 0);
                continue;
            }
            char text[32];
            if (levels)
                cont_level_text(text, v, place, sizeof text);
            else
                cont_num(text, "3.3.0", v, 0, sizeof text);
            Gpt q{p.x, p.y - 0.02f * s};
            // A high or low whose mark or value would cover the room of a
            // station plotted later is left out, as a line label is.
            const Glim mark_box = label_box(p, Gpt{0, 1}, mark, 0.02f * s);
            const Glim value_box = label_box(q, Gpt{0, 1}, text, 0.015f * s);
            if (PLT_meets_kept(&mark_box) != 0 || PLT_meets_kept(&value_box) != 0) continue;
            // The mark and its value, centred on the point and the one
            // below it, each stand out from the bands under its own strokes.
            const bool stand = use != nullptr && use->color >= 0;
            gset_char_ht(0.02f * s);
            if (stand)
                text_standing_out(gget_text_colr(), p, mark, 0.02f * s, own);
            else
                gtext(&p, mark);
            gset_char_ht(0.015f * s);
            if (stand)
                text_standing_out(gget_text_colr(), q, text, 0.015f * s, own);
            else
                gtext(&q, text);
        }
    }
    return 0;
}
