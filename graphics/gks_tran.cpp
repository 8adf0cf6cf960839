// Normalisation transformations, the workstation transformation and the
// coordinate conversions.
//
// Six transformations map a window in world units onto a viewport in NDC;
// the workstation transformation maps the workstation window (NDC) onto the
// device rectangle `plt`, fitted into the workstation viewport (device
// units) with the window's shape kept: the unused strip lies at the right,
// or at the bottom of a window.
#include "graphics/gks_tran.h"
#include "graphics/gks_tran_internal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "foundation/reset_internal.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_x11.h"

namespace {

constexpr float PIXEL_LIMIT = 30000;
constexpr float PAPER_LIMIT = 100000;

struct Scale {
    float x;
    float y;
};
// The normalisation transformations, the workstation transformation and
// the clip rectangle.
struct TranState {

    Gcoords wn[G_NUM_TRAN] = {};
    Gcoords vp[G_NUM_TRAN] = {};
    int cur_trans = 0;
    Gcoords cur_wn{};
    Gcoords cur_vp{};
    Scale wn_vp{};     // viewport / window extents of the current transformation
    Gcoords wkwn{};    // workstation window, NDC
    Gcoords wkvp{};    // workstation viewport, device units
    Gcoords plt{};     // device rectangle used
    Scale wkwn_plt{};  // device / workstation window extents
    XRectangle clip_rect{};
    Glim far{};              // gfar_win() of the transformations as they are
    bool far_known = false;  // whether `far` is
};

constexpr Gcoords coords(float x_min, float x_max, float y_min, float y_max) {
    return {x_min, y_min, x_max, y_max, x_max - x_min, y_max - y_min};
}

constexpr Gcoords coords(const Glim& lim) { return coords(lim.x_min, lim.x_max, lim.y_min, lim.y_max); }

Glim lim_of(const Gcoords& c) { return {c.x_min, c.x_max, c.y_min, c.y_max}; }

constexpr Gcoords unit_square = {0, 0, 1, 1, 1, 1};

bool valid_tran(int t) { return t >= 0 && t < G_NUM_TRAN; }

// A rectangle whose extents would make a scale infinite or undefined: an
// extent of 0, or too small for its inverse to be a number, or a limit
// that is no finite number.
bool degenerate(const Glim* lim) {
    float x_ext = lim->x_max - lim->x_min;
    float y_ext = lim->y_max - lim->y_min;
    return !(x_ext != 0 && y_ext != 0 && std::isfinite(x_ext) && std::isfinite(y_ext) &&
             std::isfinite(1 / x_ext) && std::isfinite(1 / y_ext) && std::isfinite(lim->x_min) &&
             std::isfinite(lim->y_min));
}

constexpr void set_wn_vp(TranState& t) {
    t.wn_vp.x = t.cur_vp.x_ext / t.cur_wn.x_ext;
    t.wn_vp.y = t.cur_vp.y_ext / t.cur_wn.y_ext;
    t.far_known = false;
}

// A device coordinate held within the device's limits; NaN (from a
// transformation that overflowed) gives 0, so that no device writes it.
constexpr float clamp(float v, float limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v == v ? v : 0;
}

// The device rectangle from the workstation window and viewport, the
// drawing area at (win_x, win_y) of the window.
constexpr void fit_plt(TranState& t, int win_x, int win_y) {
    t.plt.x_min = win_x + t.wkvp.x_min;
    t.plt.y_min = win_y + t.wkvp.y_min;
    if (t.wkvp.x_ext / t.wkwn.x_ext > t.wkvp.y_ext / t.wkwn.y_ext) {
        t.plt.y_ext = t.wkvp.y_ext;
        t.plt.x_ext = t.wkwn.x_ext * t.wkvp.y_ext / t.wkwn.y_ext;
    } else {
        t.plt.x_ext = t.wkvp.x_ext;
        t.plt.y_ext = t.wkwn.y_ext * t.wkvp.x_ext / t.wkwn.x_ext;
    }
    t.plt.x_max = t.plt.x_min + t.plt.x_ext;
    t.plt.y_max = t.plt.y_min + t.plt.y_ext;
    t.wkwn_plt.x = t.plt.x_ext / t.wkwn.x_ext;
    t.wkwn_plt.y = t.plt.y_ext / t.wkwn.y_ext;
    set_wn_vp(t);
}

constexpr float ndc_px(const TranState& t, float nx) { return t.plt.x_min + (nx - t.wkwn.x_min) * t.wkwn_plt.x; }
constexpr float ndc_py(const TranState& t, float ny) { return t.plt.y_min + (t.wkwn.y_max - ny) * t.wkwn_plt.y; }

// A pixel extent of the clip rectangle: an inverted viewport gives 0, not
// a wrapped width.
constexpr unsigned short extent(float v) {
    if (!(v > 0)) return 0;
    return v > 65535 ? 65535 : (unsigned short)v;
}

// The X clip rectangle of the current viewport.
constexpr void set_clip_rect(TranState& t) {
    auto px = [&t](float x) { return clamp(ndc_px(t, x), PIXEL_LIMIT); };
    auto py = [&t](float y) { return clamp(ndc_py(t, y), PIXEL_LIMIT); };
    short x = (short)(0.5f + px(t.cur_vp.x_min));
    short y = (short)(0.5f + py(t.cur_vp.y_max));
    t.clip_rect.x = x;
    t.clip_rect.y = y;
    t.clip_rect.width = extent(px(t.cur_vp.x_max) - x + 1.5f);
    t.clip_rect.height = extent(py(t.cur_vp.y_min) - y + 1.5f);
}

constexpr void init_state(TranState& t, float width, float height) {
    t.wkwn = unit_square;
    t.wkvp = coords(0, width - 1, 0, height - 1);
    for (int i = 0; i < G_NUM_TRAN; i++) t.wn[i] = t.vp[i] = unit_square;
    t.cur_trans = 0;
    t.cur_wn = t.wn[0];
    t.cur_vp = t.vp[0];
}

// The state of a 640 by 512 drawing area at the window's corner, as a
// reset leaves it before any device is open: worked out when the program
// is built, so that a start runs no code for it.
constexpr TranState start_state() {
    TranState t;
    init_state(t, 640, 512);
    fit_plt(t, 0, 0);
    set_clip_rect(t);
    return t;
}

}  // namespace

// The transformations of one workstation.
struct GKS_tran {
    TranState s;
};

namespace {

// The set of the workstation that is current when none is open.
constinit GKS_tran idle = {start_state()};

// The transformations of the current workstation.
TranState& cur() {
    GKS_tran* t = gks_ws()->tran;
    return t != nullptr ? t->s : idle.s;
}

void set_wn_vp() { set_wn_vp(cur()); }

void fit_plt() {
    int win_x = 0, win_y = 0;
    gget_win_offset(&win_x, &win_y);
    fit_plt(cur(), win_x, win_y);
}

float ndc_px(float nx) { return ndc_px(cur(), nx); }
float ndc_py(float ny) { return ndc_py(cur(), ny); }
float ndc_paper_y(float ny) {
    const TranState& t = cur();
    return t.plt.y_min + (ny - t.wkwn.y_min) * t.wkwn_plt.y;
}

void set_clip_rect() { set_clip_rect(cur()); }

// The clip rectangle follows the current viewport on the open device.
void apply_clip() {
    set_clip_rect();
    const GKS_dev* dev = gks_dev();
    if (dev->clip) dev->clip();
}

void record_lim(int code, int values, const Glim* lim) {
    gnew_obj(code, values, (int)sizeof(Glim), (void*)lim);
}

void init_state(float width, float height) { init_state(cur(), width, height); }

}  // namespace

GKS_tran* gks_tran_create() { return new GKS_tran{start_state()}; }

void gks_tran_destroy(GKS_tran* tran) { delete tran; }

void gks_tran_reset_module() {
    idle.s = start_state();
    init_state(640, 512);
    fit_plt();
    set_clip_rect();
}
ZOR_RESET_REGISTER(402, gks_tran_reset_module)

Gint gset_win(Gint tran_num, Glim* win_lim) {
    if (!valid_tran(tran_num)) {
        gerr_printf("gset_win", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (win_lim == nullptr || degenerate(win_lim)) {
        gerr_printf("gset_win", "invalid window: zero width or height\n");
        return -1;
    }
    record_lim(OBJ_WIN, tran_num, win_lim);
    TranState& t = cur();
    t.wn[tran_num] = coords(*win_lim);
    if (tran_num == t.cur_trans) {
        t.cur_wn = t.wn[tran_num];
        set_wn_vp();
    }
    return 0;
}

Gint gset_vp(Gint tran_num, Glim* vp_lim) {
    if (!valid_tran(tran_num)) {
        gerr_printf("gset_vp", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (vp_lim == nullptr || degenerate(vp_lim)) {
        gerr_printf("gset_vp", "invalid viewport: zero width or height\n");
        return -1;
    }
    record_lim(OBJ_VP, tran_num, vp_lim);
    TranState& t = cur();
    t.vp[tran_num] = coords(*vp_lim);
    if (tran_num == t.cur_trans) {
        t.cur_vp = t.vp[tran_num];
        set_wn_vp();
        apply_clip();
    }
    return 0;
}

Gint gsel_norm_tran(Gint tran_num) {
    if (!valid_tran(tran_num)) {
        gerr_printf("gsel_norm_tran", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (tran_num == cur().cur_trans) return 0;
    gnew_obj(OBJ_SEL_TRAN, tran_num, 0, nullptr);
    TranState& t = cur();
    t.cur_trans = tran_num;
    t.cur_wn = t.wn[tran_num];
    t.cur_vp = t.vp[tran_num];
    set_wn_vp();
    apply_clip();
    return 0;
}

Gint gset_ws_win(Gint ws_id, Glim* ws_win_lim) {
    if (ws_win_lim == nullptr || degenerate(ws_win_lim)) {
        gerr_printf("gset_ws_win", "invalid window: zero width or height\n");
        return -1;
    }
    record_lim(OBJ_WS_WIN, ws_id, ws_win_lim);
    cur().wkwn = coords(*ws_win_lim);
    fit_plt();
    apply_clip();
    return 0;
}

Gint gset_ws_vp(Gint ws_id, Glim* ws_vp_lim) {
    if (ws_vp_lim == nullptr || degenerate(ws_vp_lim)) {
        gerr_printf("gset_ws_vp", "invalid viewport: zero width or height\n");
        return -1;
    }
    record_lim(OBJ_WS_VP, ws_id, ws_vp_lim);
    cur().wkvp = coords(*ws_vp_lim);
    fit_plt();
    apply_clip();
    return 0;
}

int gget_ws_win(Glim* ws_win_lim) {
    if (ws_win_lim != nullptr) *ws_win_lim = lim_of(cur().wkwn);
    return 0;
}

Gint ginq_norm_tran(Gint norm_tran, Gint* err_ind, Gtran* tran) {
    if (!valid_tran(norm_tran) || tran == nullptr) return -1;
    const TranState& t = cur();
    tran->win = lim_of(t.wn[norm_tran]);
    tran->vp = lim_of(t.vp[norm_tran]);
    if (err_ind) *err_ind = 0;
    return 0;
}

int ginq_tran_state(Gtran_state* state) {
    if (state == nullptr) return -1;
    const TranState& ts = cur();
    for (int t = 0; t < G_NUM_TRAN; t++) {
        state->win[t] = lim_of(ts.wn[t]);
        state->vp[t] = lim_of(ts.vp[t]);
    }
    state->cur = ts.cur_trans;
    return 0;
}

int gset_tran_state(const Gtran_state* state) {
    if (state == nullptr || !valid_tran(state->cur)) return -1;
    auto same = [](const Glim& a, const Glim& b) {
        return a.x_min == b.x_min && a.x_max == b.x_max && a.y_min == b.y_min && a.y_max == b.y_max;
    };
    int result = 0;
    for (int t = 0; t < G_NUM_TRAN; t++) {
        Glim win = state->win[t], vp = state->vp[t];
        if (!same(win, lim_of(cur().wn[t])) && gset_win(t, &win) != 0) result = -1;
        if (!same(vp, lim_of(cur().vp[t])) && gset_vp(t, &vp) != 0) result = -1;
    }
    if (gsel_norm_tran(state->cur) != 0) result = -1;
    return result;
}

Gint ginq_cur_norm_tran_num(Gint* err_ind, Gint* norm_tran) {
    if (err_ind) *err_ind = 0;
    if (norm_tran) *norm_tran = cur().cur_trans;
    return 0;
}

Gint ginq_disp_space_size(Gws_type /*ws_type*/, Gint* err_ind, Gdsp_size* dsp_size) {
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    if (dsp_size != nullptr) {
        dsp_size->units = GOTHER_UNIT;
        dsp_size->device.x = (float)(width - 1);
        dsp_size->device.y = (float)(height - 1);
        dsp_size->raster.x = width;
        dsp_size->raster.y = height;
    }
    if (err_ind) *err_ind = 0;
    return 0;
}

int ginit_tran(int type) {
    int width = 0, height = 0;
    gget_win_size(&width, &height);
    if (type == 10) {
        cur().wkvp = coords(0, (float)width - 1, 0, (float)height - 1);
    } else {
        init_state((float)width, (float)height);
    }
    fit_plt();
    set_clip_rect();
    // A paper or metafile device writes its clipping itself; the X devices'
    // contexts take the rectangle when their modules are initialised.
    if (type >= 2 && type <= 4 && gks_dev()->init_kind == type) apply_clip();
    return 0;
}

namespace {

// The bounding box of points (at least one).
Glim box_of(Gint num_pt, const Gpt* array_pt) {
    Glim b = {array_pt[0].x, array_pt[0].x, array_pt[0].y, array_pt[0].y};
    for (int i = 1; i < num_pt; i++) {
        b.x_min = std::fmin(b.x_min, array_pt[i].x);
        b.x_max = std::fmax(b.x_max, array_pt[i].x);
        b.y_min = std::fmin(b.y_min, array_pt[i].y);
        b.y_max = std::fmax(b.y_max, array_pt[i].y);
    }
    return b;
}

bool meets_win(const Glim& b) {
    const Gcoords& wn = cur().cur_wn;
    return !(b.x_max < wn.x_min || b.x_min > wn.x_max || b.y_max < wn.y_min || b.y_min > wn.y_max);
}

}  // namespace

Gint gpts_in_win(Gint num_pt, Gpt* array_pt) {
    if (num_pt <= 0 || array_pt == nullptr) return 0;
    return meets_win(box_of(num_pt, array_pt)) ? 1 : 0;
}

int gpts_where(Gint num_pt, const Gpt* array_pt) {
    if (num_pt <= 0 || array_pt == nullptr) return 0;
    const Glim b = box_of(num_pt, array_pt);
    if (!meets_win(b)) return 0;
    const Glim f = gfar_win();
    return b.x_min >= f.x_min && b.x_max <= f.x_max && b.y_min >= f.y_min && b.y_max <= f.y_max ? 1 : 2;
}

Glim gfar_win() {
    TranState& t = cur();
    if (t.far_known) return t.far;
    // Picture sizes beyond each side of the workstation window: the
    // devices' units of that stay well inside their limits.
    constexpr double kFar = 2;
    const double margin = kFar * std::fmax(std::fabs(t.wkwn.x_ext), std::fabs(t.wkwn.y_ext));
    const double nx0 = std::fmin(t.wkwn.x_min, t.wkwn.x_max) - margin;
    const double nx1 = std::fmax(t.wkwn.x_min, t.wkwn.x_max) + margin;
    const double ny0 = std::fmin(t.wkwn.y_min, t.wkwn.y_max) - margin;
    const double ny1 = std::fmax(t.wkwn.y_min, t.wkwn.y_max) + margin;
    // NDC to world of the current transformation, in double; an end out
    // of a float's range (or undefined) sets no bound on its side.
    auto world = [](double n, float wn_min, float wn_ext, float vp_min, float vp_ext) {
        return wn_min + (n - vp_min) * ((double)wn_ext / vp_ext);
    };
    auto span = [](double a, double b, float* lo, float* hi) {
        if (a != a || b != b) a = -INFINITY, b = INFINITY;
        const double l = std::fmin(a, b), h = std::fmax(a, b);
        *lo = l >= -FLT_MAX ? (float)l : -FLT_MAX;
        *hi = h <= FLT_MAX ? (float)h : FLT_MAX;
    };
    Glim g;
    span(world(nx0, t.cur_wn.x_min, t.cur_wn.x_ext, t.cur_vp.x_min, t.cur_vp.x_ext),
         world(nx1, t.cur_wn.x_min, t.cur_wn.x_ext, t.cur_vp.x_min, t.cur_vp.x_ext), &g.x_min, &g.x_max);
    span(world(ny0, t.cur_wn.y_min, t.cur_wn.y_ext, t.cur_vp.y_min, t.cur_vp.y_ext),
         world(ny1, t.cur_wn.y_min, t.cur_wn.y_ext, t.cur_vp.y_min, t.cur_vp.y_ext), &g.y_min, &g.y_max);
    t.far = g;
    t.far_known = true;
    return g;
}

bool gpts_finite(const char* func, Gint num_pt, const Gpt* array_pt) {
    for (int i = 0; i < num_pt; i++)
        if (!std::isfinite(array_pt[i].x) || !std::isfinite(array_pt[i].y)) {
            gerr_printf(func, "invalid point: %f,%f\n", array_pt[i].x, array_pt[i].y);
            return false;
        }
    return true;
}

float glen_NDC(float len) {
    const Scale& k = cur().wn_vp;
    return len * std::fmax(std::fabs(k.x), std::fabs(k.y));
}

int gget_xviewport(XRectangle* rect) {
    if (rect) *rect = cur().clip_rect;
    return 0;
}

int gget_gviewport(Grectangle* rect) {
    if (rect == nullptr) return 0;
    const GKS_dev* dev = gks_dev();
    if (dev->viewport) dev->viewport(rect);
    return 0;
}

int gx_viewport(Grectangle* rect) {
    const XRectangle& c = cur().clip_rect;
    *rect = {c.x, c.y, c.width, c.height};
    return 0;
}

int gpaper_viewport(Grectangle* rect) {
    const Gcoords& vp = cur().cur_vp;
    rect->x = (int)xNDC_ps(vp.x_min);
    rect->width = (int)(xNDC_ps(vp.x_max) - rect->x + 1.5f);
    rect->y = (int)yNDC_ps(vp.y_min);
    rect->height = (int)(yNDC_ps(vp.y_max) - rect->y + 1.5f);
    return 0;
}

int gprint_win() {
    const TranState& t = cur();
    std::printf("C-%d: %7.3f %7.3f %7.3f %7.3f\n", t.cur_trans, t.cur_wn.x_min, t.cur_wn.x_max, t.cur_wn.y_min,
                t.cur_wn.y_max);
    for (int i = 0; i <= 3; i++)
        std::printf("W-%d: %7.3f %7.3f %7.3f %7.3f\n", i, t.wn[i].x_min, t.wn[i].x_max, t.wn[i].y_min, t.wn[i].y_max);
    return 0;
}

float xW_NDC(float x) {
    const TranState& t = cur();
    return t.cur_vp.x_min + (x - t.cur_wn.x_min) * t.wn_vp.x;
}
float yW_NDC(float y) {
    const TranState& t = cur();
    return t.cur_vp.y_min + (y - t.cur_wn.y_min) * t.wn_vp.y;
}

float xNDC_p(float x) { return clamp(ndc_px(x), PIXEL_LIMIT); }
float yNDC_p(float y) { return clamp(ndc_py(y), PIXEL_LIMIT); }
float xNDC_ps(float x) { return clamp(ndc_px(x), PAPER_LIMIT); }
float yNDC_ps(float y) { return clamp(ndc_paper_y(y), PAPER_LIMIT); }

float xW_p(float x) { return clamp(ndc_px(xW_NDC(x)), PIXEL_LIMIT); }
float yW_p(float y) { return clamp(ndc_py(yW_NDC(y)), PIXEL_LIMIT); }
float xW_ps(float x) { return clamp(ndc_px(xW_NDC(x)), PAPER_LIMIT); }
float yW_ps(float y) { return clamp(ndc_paper_y(yW_NDC(y)), PAPER_LIMIT); }

float xp_W(float x) {
    const TranState& t = cur();
    return t.cur_wn.x_min + (t.wkwn.x_min + (x - t.plt.x_min) / t.wkwn_plt.x - t.cur_vp.x_min) / t.wn_vp.x;
}

float yp_W(float y) {
    const TranState& t = cur();
    return t.cur_wn.y_min + (t.wkwn.y_max - (y - t.plt.y_min) / t.wkwn_plt.y - t.cur_vp.y_min) / t.wn_vp.y;
}

float xW_trans(float x, int t1, int t2) {
    if (!valid_tran(t1) || !valid_tran(t2)) {
        gerr_printf("xW_trans", "invalid transformation number: %d\n", valid_tran(t1) ? t2 : t1);
        return x;
    }
    const TranState& t = cur();
    float n = t.vp[t1].x_min + (x - t.wn[t1].x_min) * t.vp[t1].x_ext / t.wn[t1].x_ext;
    return t.wn[t2].x_min + (n - t.vp[t2].x_min) / t.vp[t2].x_ext * t.wn[t2].x_ext;
}

float yW_trans(float y, int t1, int t2) {
    if (!valid_tran(t1) || !valid_tran(t2)) {
        gerr_printf("yW_trans", "invalid transformation number: %d\n", valid_tran(t1) ? t2 : t1);
        return y;
    }
    const TranState& t = cur();
    float n = t.vp[t1].y_min + (y - t.wn[t1].y_min) * t.vp[t1].y_ext / t.wn[t1].y_ext;
    return t.wn[t2].y_min + (n - t.vp[t2].y_min) / t.vp[t2].y_ext * t.wn[t2].y_ext;
}
