// The colour bar with its pointer lookup and band blinking, the contour
// plot set-up, the drawing call and the grid contour driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contour/cont.h"
#include "contour/cont_internal.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_event.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

constinit ContState& st = cont_state();

void bar_text(const Gpt& p, const char* text, int k) {
    Gpt q = p;
    if (cont_recording())
        cont_record_text(30, &q, k);
    else
        gtext(&q, text);
}

// Reads con_base: ">" sets base and lower bound, "<" the upper bound, else
// the base; with `numbers_only` every value is a base.
void read_con_base(bool numbers_only, float* base, float* min, float* max) {
    int n = 0;
    char** vals = nullptr;
    if (RES_getvals("con_base", &n, &vals) <= 0) return;
    for (int i = 0; i < n; i++) {
        const char* v = vals[i];
        while (*v == ' ') v++;
        if (!numbers_only && v[0] == '>') {
            *base = static_cast<float>(std::atof(v + 1));
            if (min != nullptr) *min = *base;
        } else if (!numbers_only && v[0] == '<') {
            if (max != nullptr) *max = static_cast<float>(std::atof(v + 1));
        } else {
            if (v[0] == '>' || v[0] == '<') v++;
            *base = static_cast<float>(std::atof(v));
        }
    }
    free_parsed_array(n, vals);
}

// The bar's levels when none are set yet or the bar has a range of its
// own: the explicit values, or bands of the interval over the range. -1
// when there are none to draw.
int bar_levels(bool expl, float base, float min, float max) {
    if (expl) {
        st.conlo = st.cont_value[0];
        int n = 0;
        while (n < CONT_MAX_BANDS && st.cont_value[n] != ZOR_MISS_F) n++;
        st.num_cont = n;
    } else {
        if (max == ZOR_MISS_F || min == ZOR_MISS_F) return -1;
        if (st.plot.intrvl == ZOR_MISS_F || !std::isfinite(st.plot.intrvl)) return -1;
        if (st.plot.intrvl <= 0) st.plot.intrvl = cont_auto_intrvl(max, min, base);
        double lo, hi;
        int n;
        if (!cont_regular_levels(max, min, base, st.plot.intrvl, &lo, &hi, &n)) return -1;
        st.conlo = static_cast<float>(lo);
        st.conhi = static_cast<float>(hi);
        st.num_cont = n;
    }
    return 0;
}

struct BarBox {
    float x0, x1, ybot, ytop, ymid;
};

// The bar's place below the plot's view (inside it with full labels):
// false when the panel leaves no room.
bool bar_place(Glim* view, BarBox* box) {
    Glim panel;
    PLT_get_view(view);
    GPH_get_view_size(&panel);
    const bool full = PLT_get_full_lab() != 0;
    float space = view->y_min - panel.y_min;
    float h = space < 0.035f ? space : 0.035f;
    if (full)
        h = 0.035f;
    else if (space < 0.01f)
        return false;
    const float x0 = view->x_min + 0.03f * (view->x_max - view->x_min);
    const float x1 = (view->x_min + view->x_max) / 2;
    float ybot, ytop;
    if (full) {
        ybot = view->y_min + 0.15f * h;
        ytop = view->y_min + h;
    } else {
        ybot = view->y_min - h;
        ytop = view->y_min - 0.15f * h;
    }
    const float ymid = (ybot + ytop) / 2;
    *box = BarBox{x0, x1, ybot, ytop, ymid};
    return true;
}

// One band's box in its fill colour and pattern.
void bar_fill_box(const Gattribs& fb, const Gattribs& ln, bool rec, float xl, float xr, const BarBox& bx) {
    if (!rec) {
        gset_fill_colr_ind(fb.color);
        int pat = fb.fill_pat >= 0 && fb.fill_pat != ZOR_MISS ? fb.fill_pat : ln.fill_pat;
        if (pat == 0) {
            gset_fill_int_style(GSOLID);
        } else if (pat > 0 && pat != ZOR_MISS) {
            gset_fill_int_style(GPAT);
            gset_fill_style_ind(pat);
        }
    }
    Gpt box[5] = {{xl, bx.ymid}, {xr, bx.ymid}, {xr, bx.ytop}, {xl, bx.ytop}, {xl, bx.ymid}};
    CONT_draw_lines(15, 5, box);
}

// A sample of the line at the band's upper level, in its colour, style
// and width.
void bar_line_sample(const Gattribs& lb, const Gattribs& ln, bool rec, float upper, float xr, const BarBox& bx) {
    if (!rec) {
        if (ln.color == -1 && lb.color >= 0) gset_line_colr_ind(CLR_readable(lb.color));
        int lt;
        if (lb.style != ZOR_MISS && lb.style > 0)
            lt = lb.style;
        else if (st.dash == -1)
            lt = ((st.plot.base == ZOR_MISS_F || upper >= st.plot.base) && upper >= 0) ? 1 : 2;
        else if (st.dash == 1)
            lt = 2;
        else
            lt = ln.style > 0 ? ln.style : 1;
        gset_linetype(lt);
        float w = lb.width != ZOR_MISS_F ? lb.width : (ln.width != ZOR_MISS_F ? ln.width : 1.0f);
        if (w >= 0) gset_linewidth(w);
    }
    Gpt sample[2] = {{xr, bx.ymid}, {xr, bx.ytop}};
    CONT_draw_lines(12, 2, sample);
}

// The number under box k (k = num_cont: the top of the last band): the
// level's label, or the level to the digits that tell the levels apart.
void bar_number(char* text, int size, int k, bool expl, float iv, int place) {
    if (k <= CONT_MAX_BANDS && st.cont_label[k][0] != '\0') {
        zor_strlcpy(text, st.cont_label[k], size);
        return;
    }
    const double level = expl ? st.cont_value[k] : st.conlo + static_cast<double>(k) * iv;
    cont_level_text(text, level, place, size);
}

// Every step-th box gets a number: at least num_cont / 15 + 1, and as many
// more as keep the widest number (of height h, about a height wide a
// character) clear of the next one.
int bar_step(bool expl, float iv, int place, float h) {
    int step = st.num_cont / 15 + 1;
    size_t widest = 0;
    for (int k = 0; k <= st.num_cont; k++) {
        if (expl && k == st.num_cont) break;
        char text[32];
        bar_number(text, sizeof text, k, expl, iv, place);
        widest = std::max(widest, std::strlen(text));
    }
    const float need = h * (static_cast<float>(widest) + 0.5f);
    while (step < st.num_cont && static_cast<float>(step) * st.bar_inc < need) step++;
    return step;
}

// The frame round the bar and the bar's label at the right.
void bar_frame(Gattribs txt, const BarBox& bx, const Glim& view, const char* label) {
    GPH_line_attr(&txt);
    gset_linetype(1);
    GPH_rect(bx.x0, bx.ymid, bx.x1, bx.ytop);
    if (label != nullptr && label[0] != '\0') {
        GPH_text_align(1, 2);
        Gpt p{view.x_max, view.y_min - 0.01f};
        gtext(&p, label);
    }
}

}  // namespace

// ------------------------------------------------------------ colour bar

int CONT_draw_bar(int orient, const char* label) {
    (void)orient;
    Gattribs txt;
    ATTRIB_init(&txt);
    ATTRIB_get("color_text", gget_inverse() ? "black" : "white", &txt);
    cont_line_attribs(&st.plot.attrib);
    const bool ranged = st.bar_max != ZOR_MISS_F;
    float max = ranged ? st.bar_max : st.grid_max;
    float min = ranged ? st.bar_min : st.grid_min;
    if (st.plot.intrvl == ZOR_MISS_F) RES_getval("con_interval", &st.plot.intrvl, CV_float);
    float base = st.plot.base;
    read_con_base(ranged, &base, ranged ? nullptr : &min, ranged ? nullptr : &max);
    const bool expl = cont_explicit();
    if ((st.conlo == ZOR_MISS_F || ranged) && bar_levels(expl, base, min, max) != 0) return -1;
    float iv = st.plot.intrvl;
    if (expl && st.num_cont >= 2) iv = st.cont_value[1] - st.cont_value[0];
    if (st.num_cont <= 0 || st.num_cont > CONT_MOST_LEVELS || iv == 0 || iv == ZOR_MISS_F || st.color_num == 0)
        return -1;

    Glim view;
    BarBox bx;
    if (!bar_place(&view, &bx)) return -1;
    const float x0 = bx.x0, x1 = bx.x1, ybot = bx.ybot, ytop = bx.ytop;
    st.bar_lim = Glim{x0, x1, ybot, ytop};
    st.bar_inc = (x1 - x0) / st.num_cont;
    int place = 0;
    if (expl)
        place = cont_list_place(st.cont_value, st.num_cont);
    else
        place = cont_level_place(st.conlo, iv);
    const float char_h = 0.35f * (ytop - ybot);
    const int step = bar_step(expl, iv, place, char_h);

    const bool rec = cont_recording();
    if (!rec) {
        GPH_text_align(2, 4);
        GPH_text_attr(&txt, 0.35f * (ytop - ybot));
        gset_char_ht(char_h);
        GPH_line_attr(&txt);
    }
    cont_set_draw_proj(0);
    const int nb = cont_band_count();
    // The bands' colours as the plot gives them.
    const float b = st.cbase != ZOR_MISS_F ? st.cbase : (st.plot.base != ZOR_MISS_F ? st.plot.base : st.conlo);
    int band = expl ? 0 : cont_band_of(st.conlo, b);
    const int type = st.plot.type;
    const Gattribs& ln = st.plot.attrib;
    for (int k = 0; k < st.num_cont; k++) {
        float level, kiv = iv;
        if (expl) {
            level = st.cont_value[k];
            kiv = k + 1 < st.num_cont ? st.cont_value[k + 1] - level : 1e6f;
        } else {
            level = static_cast<float>(st.conlo + static_cast<double>(k) * iv);
        }
        if (k > 0) band = (band + 1) % nb;
        float upper = type == 12 ? level : level + kiv;
        const Gattribs& fb = st.fill_attrib[band];
        const Gattribs& lb = (type == 12 || type == 16) ? st.fill_attrib[(band + 1) % nb] : fb;
        float xl = x0 + k * st.bar_inc, xr = xl + st.bar_inc;
        st.con_off = band;
        if ((type == 15 || type == 16 || type == 17) && fb.color >= 0) bar_fill_box(fb, ln, rec, xl, xr, bx);
        if (type == 12 || type == 16) bar_line_sample(lb, ln, rec, upper, xr, bx);
        // With regular levels the top of the last band is numbered too: a
        // number too near it is left out.
        if (k % step == 0 && (expl || st.num_cont - k >= step)) {
            char text[32];
            bar_number(text, sizeof text, k, expl, iv, place);
            bar_text(Gpt{xl, ybot}, text, k);
        }
    }
    if (!expl) {
        char text[32];
        bar_number(text, sizeof text, st.num_cont, expl, iv, place);
        bar_text(Gpt{x1, ybot}, text, st.num_cont);
    }
    if (!rec) bar_frame(txt, bx, view, label);
    return 0;
}

float CONT_get_bar_value(float x, float y) {
    if (st.bar_inc == 0) return ZOR_MISS_F;
    const Glim& b = st.bar_lim;
    if (x < b.x_min || x > b.x_max || y < b.y_min || y > b.y_max) return ZOR_MISS_F;
    int idx = static_cast<int>((x - b.x_min) / st.bar_inc);
    if (cont_explicit()) return idx >= 0 && idx <= CONT_MAX_BANDS ? st.cont_value[idx] : ZOR_MISS_F;
    return st.conlo + idx * st.plot.intrvl;
}

int CONT_flash_value(const char* str, float x, float y) {
    if (str == nullptr || std::strncmp(str, "f-Alt", 4) != 0) return 0;
    float v = CONT_get_bar_value(xW_trans(x, 2, 1), yW_trans(y, 2, 1));
    if (v == ZOR_MISS_F) return 0;
    Gattribs a;
    CONT_get_fill_attrib(v, &a);
    if (a.color < 0) return 0;
    float r, g, b;
    CLR_get_rgb(a.color, &r, &g, &b);
    for (int i = 0; i < 4; i++) {
        ZOR_sleep(0.5f);
        GPH_set_color(a.color, 0, 0, 0);
        ZOR_sleep(0.5f);
        GPH_set_color(a.color, r, g, b);
    }
    return 0;
}

// --------------------------------------------------------------- set-up

// The lower-left label of explicit levels: levels are added while the text
// is at most 74 characters long.
std::string cont_levels_label() {
    std::string text = "LEVELS: ";
    int n = 0;
    while (n < CONT_MAX_BANDS && st.cont_value[n] != ZOR_MISS_F) n++;
    for (int k = 0; k < n; k++) {
        if (text.size() > 74) break;
        char num[32];
        cont_num(num, "1.1.1", st.cont_value[k], 0, sizeof num);
        if (k > 0) text += ",";
        text += num;
    }
    return text;
}

int CONT_plot_setup(int plot, int ind, GRD_report* grid, Domain* domain, void (*call)(int, char*, float, float)) {
    (void)domain;
    if (FLAG_get(11) == 99) return 0;
    st.grd_ptr = grid;
    st.callback = call;
    CONT_init();
    GPH_text_font(nullptr);
    const bool item = ind >= 0 && ind < CONT_NUM_VARS;
    if (item) CONT_set_format(VAR_get_type(ind), VAR_get_format(ind));
    if (plot > 0 && item) {
        st.plot.type = st.cont_types[ind];
        st.plot.intrvl = st.intrvls[ind];
        st.dash = st.dashs[ind];
        st.plot.base = st.bases[ind];
    }
    {
        std::string form = st.format;
        CONT_format_decode_type(form.c_str());
    }
    CONT_param_decode();
    CONT_set_fill_colors(nullptr, 0);
    if (grid == nullptr || grid->grid == nullptr) return 0;
    MESS_print(M_MESS, "Contouring data for %s\n\n", grid->info);
    float max, min;
    cont_maxmin(grid, &max, &min);
    if (!cont_explicit()) CONT_set_range(max, min);
    if (FLAG_get(11) != 17 && st.plot.type != 17 && st.plot.intrvl == ZOR_MISS_F && !cont_explicit()) {
        float dummy;
        if (!FLAG_batch() && RES_getval("con_interval", &dummy, CV_float) == 0) {
            MESS_print(M_PRINT, "Maximum value: %f\n", max);
            MESS_print(M_PRINT, "Minimum value: %f\n\n", min);
        }
        CONT_prompt_intrvl();
    }
    if (cont_explicit()) st.plt_bar = st.plt_bar == -2 ? 0 : 1;
    {
        float base = st.plot.base, lo = st.plot.min, hi = st.plot.max;
        int n = 0;
        char** vals = nullptr;
        if (RES_getvals("con_base", &n, &vals) > 0) {
            for (int i = 0; i < n; i++) {
                const char* v = vals[i];
                while (*v == ' ') v++;
                if (v[0] == '>') {
                    lo = base = static_cast<float>(std::atof(v + 1));
                } else if (v[0] == '<') {
                    hi = static_cast<float>(std::atof(v + 1));
                } else {
                    base = static_cast<float>(std::atof(v));
                }
            }
            free_parsed_array(n, vals);
            st.plot.base = base;
            st.plot.min = lo;
            st.plot.max = hi;
        }
    }
    {
        float scale;
        if (RES_getval("plot_scale", &scale, CV_float) == 1) st.plot.scale = scale > 0 ? scale : 1;
    }
    if (const char* pf = RES_get("plot_format")) {
        std::string form = pf;
        CONT_format_decode_type(form.c_str());
    }
    CONT_prompt_type();
    CONT_set_cont_ext(grid);
    MAP_fill_cont(st.plot.type == 15 || st.plot.type == 16 ? 1 : 0);

    PLT_label_up_left(grid->info);
    PLT_label_up_right(grid->datim);
    // LO and HI with the digits that tell them apart; a grid without a
    // value has neither, and no interval computed from its values.
    char lo[32], hi[32], text[100];
    const bool values = max != ZOR_MISS_F;
    if (values) {
        const int apart = cont_apart_place(min, max);
        cont_corner_num(lo, min, apart, 3, sizeof lo);
        cont_corner_num(hi, max, apart, 3, sizeof hi);
        std::snprintf(text, sizeof text, "LO: %s  HI: %s", lo, hi);
        PLT_label_low_right(text);
    } else {
        PLT_label_low_right("no values");
    }
    if (cont_explicit()) {
        PLT_label_low_left(cont_levels_label().c_str());
    } else if (FLAG_get(11) != 17 && st.plot.intrvl > 0 && std::isfinite(st.plot.intrvl)) {
        char iv[32];
        cont_corner_num(iv, st.plot.intrvl, cont_step_place(st.plot.intrvl), 1, sizeof iv);
        std::snprintf(text, sizeof text, "INTERVAL: %s", iv);
        PLT_label_low_left(text);
    } else {
        PLT_label_low_left("");
    }
    if (plot == 0 && item) {
        st.cont_types[ind] = st.plot.type;
        st.intrvls[ind] = st.plot.intrvl;
        st.dashs[ind] = st.dash;
        st.bases[ind] = st.cbase;
    }
    return 0;
}

int CONT_draw(GRD_report* grid) {
    if (FLAG_getplot(7) == 0) return -1;
    if (grid == nullptr) {
        MESS_print(M_WARN, "CONT_draw: Invalid grids\n");
        return -1;
    }
    if (grid->grid == nullptr) {
        MESS_print(M_WARN, "CONT_draw: Invalid grid arrays\n");
        return -1;
    }
    float max, min;
    cont_maxmin(grid, &max, &min);
    if (max == ZOR_MISS_F) {
        MESS_print(M_WARN, "CONT_draw: No valid values in grid: %s\n", grid->info);
        return -1;
    }
    CONT_draw_contour(grid);
    if (st.plot.type != 17) {
        CONT_draw_labels(grid);
        CONT_draw_maxmin(grid);
    }
    return 0;
}

// ------------------------------------------------------ the grid driver

namespace {

// The grid the driver draws: the one its run was given; a driver entered
// on its own (not by CONT_plot_grid) plots the grid table's first slot.
GRD_report* driver_grid() { return st.driver_grid != nullptr ? st.driver_grid : &GRD_get_grids()[0]; }

// The driver on `grid`: opens the plot when none is open, draws the map,
// the contours, the labels and the bar, and ends a plot it opened.
int plot_grid_on(GRD_report* grid, Domain* domain) {
    if (FLAG_get(11) == 99 || domain == nullptr) return 0;
    bool opened = false;
    float aspect = DOM_aspect(domain);
    if (gchk_graphics()) {
        PLT_reset(aspect);
    } else {
        if (PLT_open(aspect) != 0) return 0;
        opened = true;
        PLT_set_callback(CONT_callback);
        PLT_set_zoom_func(CONT_plot);
        PLT_set_resize_func(CONT_plot);
    }
    MAP_setup(domain);
    // The first set-up of the request stands: re-entries restore it.
    CONT_plot_setup(st.driver_set ? 1 : 0, 0, grid, domain, CONT_callback);
    st.driver_set = true;
    if (st.mapcon == 1) {
        MAP_draw(5);
        CONT_draw(grid);
    } else {
        CONT_draw(grid);
        MAP_draw(6);
    }
    PLT_labels();
    if (CONT_get_bar() > 0) CONT_draw_bar(1, "");
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}

// "s-Alt": the grid drawn goes to "output.grd".
void save_grid(GRD_report* grid) {
    if (grid->grid == nullptr) return;
    GRD_info info;
    std::memset(&info, 0, sizeof info);
    GRD_set_info(&info, &grid->date, &grid->domain);
    zor_strlcpy(info.datim, grid->datim, sizeof info.datim);
    GRD_save_file("output.grd", grid, &info, 2);
}

void save_driver_grid() { save_grid(driver_grid()); }

}  // namespace

int CONT_plot_grid(GRD_report* grid, Domain* domain, void (*call)(int, char*, float, float)) {
    // Without a grid there is nothing to plot (and no other grid to take).
    if (FLAG_get(11) == 99 || grid == nullptr) return 0;
    st.driver_grid = grid;
    Domain dom;
    if (domain == nullptr || domain->clat == ZOR_MISS_F) {
        dom = grid->domain;
    } else {
        dom = *domain;
    }
    CONT_plot_setup(0, 0, grid, &dom, call);
    st.driver_set = true;
    plot_grid_on(grid, &dom);
    st.driver_set = false;
    st.driver_grid = nullptr;
    CONT_set_type(ZOR_MISS);
    return 0;
}

int CONT_plot(Domain* domain) { return plot_grid_on(driver_grid(), domain); }

void CONT_callback(int type, char* str, float x, float y) {
    (void)type;
    PLT_event({CONT_flash_value, save_driver_grid}, str, x, y);
}
