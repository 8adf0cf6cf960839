// HP-GL/2 and PCL output (device 5).
//
// One output stream at a time: a file, the end of a file or a command's
// standard input. Plot coordinates are plotter units, 1015 to the inch,
// written as whole numbers; the drawing area sits 10 units inside the
// page corner. The driver remembers the pen value, fill shading, width and
// line type it last wrote, so that a state command is written only when
// it changes.
#include "gks_cnumeric.h"
#include "gks_devout.h"
#include "graphics/gks_hpgl.h"
#include "graphics/gks_hpgl_internal.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_mark_internal.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_pens.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

constexpr float UNITS_PER_INCH = 1015;
constexpr int OFFSET = 10;  // drawing area offset in plotter units

// The settings of every HP-GL/2 output: the options given at an open stay
// for the later ones.
struct Settings {
    int rotation = 0;
    float base_width = 0.2f;
    float scale = 1;
    int color_ps = 0;
    int reverse = 0;
};
Settings cfg;

// An HP-GL/2 workstation: its output, its page and what it last wrote.
// Pages: a clear of the workstation asks for a new page, which the next
// drawing begins, so that a clear of an empty page or one at the end
// leaves no blank page.
struct HpglWs : GKS_ws {
    FILE* output = nullptr;
    zor_gks::DevOut out_stream;
    int append = 0;
    int pcl_mode = 1;
    float cur_pen = 0;
    float cur_fill = 0;
    float cur_width = 1;
    float cur_type = 1;
    float page_width = 10.5f;
    float page_height = 8;
    bool page_drawn = false;
    bool page_pending = false;
};

// The current workstation's record; with no HP-GL/2 workstation current,
// a closed one that writes nothing.
HpglWs& W() {
    if (HpglWs* w = gks_ws_as<HpglWs>(gks_dev_hpgl)) return *w;
    static HpglWs closed;
    return closed;
}

void start_drawing();

using zor_gks::CNumeric;

void vwrite(const char* mess, va_list ap) {
    HpglWs& w = W();
    if (w.output == nullptr) return;
    CNumeric c;
    std::vfprintf(w.output, mess, ap);
}

void put(const char* mess, ...) __attribute__((format(printf, 1, 2)));
void put(const char* mess, ...) {
    va_list ap;
    va_start(ap, mess);
    vwrite(mess, ap);
    va_end(ap);
}

// Closes the stream without writing; true when everything written reached
// the file or the command, and the command ended well.
bool close_stream() { return W().out_stream.close(W().output); }

// ---- the back end ----

int hp_polyline(int num_pt, const Gpt* pts) {
    start_drawing();
    int color = gget_line_colr();
    ghpgl_set_width(color, gget_line_width());
    ghpgl_set_color(color);
    ghpgl_set_type(gget_line_type());
    ghpgl_move(pts[0].x, pts[0].y);
    for (int i = 1; i < num_pt; i++) {
        ghpgl_line(pts[i].x, pts[i].y);
        if (i % 10 == 9) put("\n");
    }
    put("\n");
    return 0;
}

// The input window hp_clip() sets, in plotter units.
bool input_window(double* x0, double* y0, double* x1, double* y1) {
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    Gtran t;
    if (ginq_norm_tran(tran, nullptr, &t) != 0) return false;
    *x0 = xNDC_ps(t.vp.x_min) - 0.1f, *y0 = yNDC_ps(t.vp.y_min) - 0.1f;
    *x1 = xNDC_ps(t.vp.x_max) + 0.1f, *y1 = yNDC_ps(t.vp.y_max) + 0.1f;
    return true;
}

// A fill area in plotter units, cut at the input window: a plotter (and
// hp2xx) leaves a polygon that reaches past it unfilled.
std::vector<Gpt> fill_in_window(int num_pt, const Gpt* pts) {
    std::vector<Gpt> poly, next;
    for (int i = 0; i < num_pt; i++) poly.push_back({xW_ps(pts[i].x), yW_ps(pts[i].y)});
    double x0, y0, x1, y1;
    if (!input_window(&x0, &y0, &x1, &y1)) return poly;
    // One side at a time: `in` gives a point's signed distance inside.
    auto cut = [&](auto in) {
        next.clear();
        for (size_t i = 0; i < poly.size(); i++) {
            const Gpt a = poly[i], b = poly[(i + 1) % poly.size()];
            const double da = in(a), db = in(b);
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                const double t = da / (da - db);
                next.push_back({(float)(a.x + t * ((double)b.x - a.x)), (float)(a.y + t * ((double)b.y - a.y))});
            }
        }
        poly.swap(next);
    };
    cut([&](const Gpt& p) { return p.x - x0; });
    cut([&](const Gpt& p) { return x1 - p.x; });
    cut([&](const Gpt& p) { return p.y - y0; });
    cut([&](const Gpt& p) { return y1 - p.y; });
    return poly;
}

// Fills of every style are shaded in the fill colour.
int hp_fill_area(int num_pt, const Gpt* pts) {
    const std::vector<Gpt> poly = fill_in_window(num_pt, pts);
    if (poly.size() < 3) return 0;
    start_drawing();
    ghpgl_set_fill_color(gget_fill_colr());
    ghpgl_move_abs(poly[0].x, poly[0].y);
    put("PM0;");
    for (size_t i = 1; i < poly.size(); i++) ghpgl_line_abs(poly[i].x, poly[i].y);
    put("PM1;PM2;FP;\n");
    return 0;
}

int hp_text_begin(float /*x*/, float /*y*/, const char* /*text*/) {
    start_drawing();
    int color = gget_text_colr();
    ghpgl_set_width(color, gks_text_width());
    ghpgl_set_color(color);
    ghpgl_set_type(1);
    return 0;
}

// One character: pen-up points move, pen-down points draw; a line feed
// after every 30 points and at the end of a character of 2 points or more.
int hp_text_char(int npt, const Gpt* pts, const unsigned char* up) {
    for (int i = 0; i < npt; i++) {
        if (up[i] || i == 0)
            ghpgl_move(pts[i].x, pts[i].y);
        else
            ghpgl_line(pts[i].x, pts[i].y);
        if ((i + 1) % 30 == 0) put("\n");
    }
    if (npt >= 2 && npt % 30 != 0) put("\n");
    return 0;
}

int hp_marker_begin(int /*num_pt*/) {
    start_drawing();
    int color = gget_marker_colr();
    ghpgl_set_width(color, gks_mark_width());
    ghpgl_set_color(color);
    ghpgl_set_type(1);
    return 0;
}

int hp_marker_center(float x, float y, float* cx, float* cy) {
    *cx = xW_ps(x);
    *cy = yW_ps(y);
    return 0;
}

int hp_marker_stroke(int npt, const Gpt* pts) {
    ghpgl_move_abs(pts[0].x, pts[0].y);
    for (int i = 1; i < npt; i++) ghpgl_line_abs(pts[i].x, pts[i].y);
    put("\n");
    return 0;
}

// The input window: the current viewport widened by 0.1 unit.
int hp_clip() {
    if (W().output == nullptr) return 0;
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    Gtran t;
    if (ginq_norm_tran(tran, nullptr, &t) != 0) return 0;
    put("IW %.0f,%.0f,%.0f,%.0f;\n", xNDC_ps(t.vp.x_min) - 0.1f, yNDC_ps(t.vp.y_min) - 0.1f,
        xNDC_ps(t.vp.x_max) + 0.1f, yNDC_ps(t.vp.y_max) + 0.1f);
    return 0;
}

// The state a page starts with: the base width, solid black, line type 1.
void write_page_state() {
    HpglWs& w = W();
    put("PW%.1f;SV;LT;\n", cfg.base_width);
    w.cur_pen = 0;
    w.cur_fill = 0;
    w.cur_width = 1;
    w.cur_type = 1;
}

// Begins the page a clear asked for: PG advances the page of a plotter;
// a PCL printer ignores it and ejects the page on a form feed given in
// its own language. The input window is set again on the new page.
void start_drawing() {
    HpglWs& w = W();
    if (w.page_pending && w.output != nullptr) {
        w.page_pending = false;
        put("PG;\n");
        if (w.pcl_mode == 1 || w.pcl_mode == 2) put("\033%%0A\f\033%%1B\n");
        write_page_state();
        hp_clip();
    }
    w.page_drawn = true;
}

// A clear: the next drawing begins a new page, when this one has any.
int hp_clear() {
    HpglWs& w = W();
    if (w.page_drawn) {
        w.page_pending = true;
        w.page_drawn = false;
    }
    return 0;
}

int hp_background(const char* /*text*/, bool /*keep_picture*/) {
    gpaper_background(1, 1, 1);
    return 0;
}

int hp_close() { return ghpgl_close_file(); }

// Applies the HPGL option words; "roll" only where `roll_ok` (the
// variable's words).
void apply_options(int count, char** list, bool roll_ok) {
    HpglWs& ws = W();
    for (int i = 0; i < count; i++) {
        const char* w = list[i];
        const char* value = nullptr;
        float pw, ph;
        if (stricmp(w, "pcl") == 0) {
            ghpgl_set_pcl(1);
        } else if (stricmp(w, "nopcl") == 0) {
            ghpgl_set_pcl(0);
        } else if (stricmp(w, "lj") == 0) {
            ghpgl_set_pcl(2);
        } else if (stricmp(w, "port") == 0) {
            ghpgl_set_rotate(90);
        } else if (stricmp(w, "land") == 0) {
            ghpgl_set_rotate(0);
        } else if (gks_option_value(w, "scale", &value)) {
            float v;
            if (gks_option_number(w, value, GKS_MIN_SCALE, GKS_MAX_SCALE, &v)) ghpgl_set_scale(v);
        } else if (gks_option_value(w, "lwidth", &value)) {
            // A pen of no width draws nothing.
            float v;
            if (gks_option_number(w, value, 0.01f, GKS_MAX_BASE_WIDTH, &v)) ghpgl_set_base_width(v);
        } else if (gks_option_value(w, "rot", &value)) {
            ghpgl_set_rotate(std::atoi(value));
        } else if (gks_option_value(w, "sz", &value)) {
            if (gks_option_page(w, value, &pw, &ph)) {
                ws.page_width = pw;
                ws.page_height = ph;
            }
        } else if (gks_page_size(w, &pw, &ph)) {
            ws.page_width = pw;
            ws.page_height = ph;
        } else if (roll_ok && gks_option_value(w, "roll", &value)) {
            if (gks_option_number(w, value, 0.1f, 999, &pw)) {
                ws.page_width = pw;
                ws.page_height = 23.5f;
            }
        } else {
            gks_option_unknown("HP-GL", w,
                               roll_ok ? "pcl, nopcl, lj, port, land, scale=, lwidth=, rot=, sz=, roll= and the page "
                                         "names letter, legal, 11x17, a1 to a4, b1 to b4 and ansid"
                                       : "pcl, nopcl, lj, port, land, scale=, lwidth=, rot=, sz= and the page names "
                                         "letter, legal, 11x17, a1 to a4, b1 to b4 and ansid (roll= in zorhp_param)");
        }
    }
}

void apply_option_text(const char* text, bool roll_ok) {
    if (text == nullptr || text[0] == '\0') return;
    int n = 0;
    char** words = nullptr;
    parse_string(text, ',', &n, &words);
    apply_options(n, words, roll_ok);
    free_parsed_array(n, words);
}

// Plotter units of a length in hundredths of an inch (in double, so that
// 400 x 10.15 gives 4060, not 4059).
int units(int hundredths) { return (int)(hundredths * 10.15); }

// Geometry of the drawing area: panel form, or hundredths of an inch.
void apply_geometry(const char* geom) {
    if (geom == nullptr || geom[0] == '\0') return;
    int x = 0, y = 0, w = 0, h = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&w, &h);
    if (geom[0] == 'P' || geom[0] == 'p') {
        gks_panel_geometry(geom, &x, &y, &w, &h);
    } else {
        int a = 0, b = 0, c = 0, d = 0;
        int n = std::sscanf(geom, "%dx%d+%d+%d", &a, &b, &c, &d);
        if (n == 4 || n == 2) {
            if (a > 0 && b > 0 && a < 100000 && b < 100000) {
                w = units(a);
                h = units(b);
            }
            if (n == 4 && std::abs(c) < 100000 && std::abs(d) < 100000) {
                x = OFFSET + units(c);
                y = OFFSET + units(d);
            }
        } else if (std::sscanf(geom, "+%d+%d", &a, &b) == 2 && std::abs(a) < 100000 && std::abs(b) < 100000) {
            x = OFFSET + units(a);
            y = OFFSET + units(b);
        }
    }
    gset_xsize(w, h);
    gset_xoff(x, y);
}

GKS_ws* hpgl_create() { return new HpglWs; }

// A workstation released while its output is open (an open without a
// close) closes the output without writing.
void hpgl_destroy(GKS_ws* ws) {
    HpglWs* w = static_cast<HpglWs*>(ws);
    if (w->output != nullptr) w->out_stream.close(w->output);
    delete w;
}

int hp_open(int argc, char** argv) {
    HpglWs& w = W();
    CNumeric c;
    gset_cache(0);
    gset_redraw(0);
    const char* name = argc > 0 && argv[0][0] != '\0' ? argv[0] : nullptr;
    if (name == nullptr) name = getenv("zorhp_out");
    if (name == nullptr) name = "zor.hpgl";
    if (ghpgl_open_file(name) == nullptr) {
        gerr_printf("gopen_ws", "unable to open HPGL file %s: %s\n", name, w.out_stream.why());
        return -1;
    }
    gset_win_depth(10);

    w.page_width = 10.5f;
    w.page_height = 8;
    ghpgl_init();
    apply_option_text(getenv("zorhp_param"), true);
    if (argc > 1) apply_options(argc - 1, argv + 1, false);

    gset_xsize((int)(UNITS_PER_INCH * (w.page_width - 0.5f)), (int)(UNITS_PER_INCH * (w.page_height - 0.5f)));
    gset_xoff(OFFSET, OFFSET);
    const char* geom = RES_get("geometry");
    if (geom == nullptr) geom = getenv("zorhp_geometry");
    apply_geometry(geom);
    ghpgl_init_file();
    return 0;
}

}  // namespace

const GKS_dev gks_dev_hpgl = {
    .type = DEV_HPGL,
    .init_kind = 3,
    .records = true,
    .print_colors = true,
    .pages = true,
    .interactive = false,
    .open = hp_open,
    .close = hp_close,
    .clear = hp_clear,
    .hold = nullptr,
    .reinit = nullptr,
    .ready = nullptr,
    .resize = nullptr,
    .polyline = hp_polyline,
    .fill_area = hp_fill_area,
    .clear_region = nullptr,
    .line_color = nullptr,
    .line_width = nullptr,
    .line_type = nullptr,
    .fill_color = nullptr,
    .fill_style = nullptr,
    .fill_index = nullptr,
    .alloc_color = nullptr,
    .recolor = nullptr,
    .color_value = nullptr,
    .background = hp_background,
    .clip = hp_clip,
    .viewport = gpaper_viewport,
    .image = nullptr,
    .overlay_image = nullptr,
    .message = nullptr,
    .text_begin = hp_text_begin,
    .text_char = hp_text_char,
    .server_text = nullptr,
    .text_shadow = nullptr,
    .text_color = nullptr,
    .text_width = nullptr,
    .marker_unit = 10.15f * 10,
    .marker_begin = hp_marker_begin,
    .marker_center = hp_marker_center,
    .marker_stroke = hp_marker_stroke,
    .marker_shadow = nullptr,
    .marker_color = nullptr,
    .marker_width = nullptr,
    .zero_width_is_one = false,
    .record = nullptr,
    .create = hpgl_create,
    .destroy = hpgl_destroy,
    // One pen.
    .stroke_colours = [] { return 0; },
    // Its white pen leaves a shaded fill as it is (no ink on a plotter, a
    // transparent screen on a printer): nothing drawn over the bands can
    // take it, so the colours are chosen as on a colour page.
    .printed_gray = nullptr,
};

void gks_hpgl_reset_module() {
    cfg = Settings();
    // The kernel's reset has released the workstations: this is the
    // closed stand-in.
    HpglWs& w = W();
    if (w.output != nullptr) close_stream();
    w.append = 0;
    w.pcl_mode = 1;
    w.cur_pen = 0;
    w.cur_fill = 0;
    w.cur_width = 1;
    w.cur_type = 1;
    w.page_width = 10.5f;
    w.page_height = 8;
    w.page_drawn = w.page_pending = false;
}
ZOR_RESET_REGISTER(415, gks_hpgl_reset_module)

void gks_hpgl_page(float* width, float* height) {
    HpglWs& w = W();
    *width = w.page_width;
    *height = w.page_height;
}

int ghpgl_init() {
    HpglWs& w = W();
    w.pcl_mode = 1;
    w.cur_pen = 0;
    w.cur_fill = 0;
    w.cur_width = 1;
    w.cur_type = 1;
    return 0;
}

FILE* ghpgl_open_file(const char* filename) {
    HpglWs& ws = W();
    if (ws.output != nullptr) close_stream();
    ws.append = 0;
    ws.page_drawn = ws.page_pending = false;
    if (getenv("PSCOLOR") != nullptr) cfg.color_ps = 1;
    if (filename == nullptr) return nullptr;
    if (filename[0] == '|') {
        MESS_print(M_MESS, "Spooling to: %s\n", filename + 1);
        ws.output = ws.out_stream.open_pipe(filename);
    } else if (filename[0] == '+') {
        ws.append = 1;
        MESS_print(M_MESS, "Appending to: %s\n", filename + 1);
        ws.output = ws.out_stream.open_file(filename + 1, true);
    } else {
        MESS_print(M_MESS, "Creating: %s\n", filename);
        ws.output = ws.out_stream.open_file(filename, false);
    }
    return ws.output;
}

int ghpgl_set_pcl(int value) {
    W().pcl_mode = value;
    return 0;
}

int ghpgl_set_rotate(int value) {
    cfg.rotation = value;
    return 0;
}

int ghpgl_set_base_width(float width) {
    cfg.base_width = width;
    return 0;
}

int ghpgl_set_color(int color) {
    HpglWs& w = W();
    // Black is the plain pen; white and gray shade it.
    const GKS_print_colr* p = gks_print_colr(color);
    const float pen = p != nullptr ? p->gray : 0;
    if (pen != w.cur_pen) {
        if (pen == 0)
            put("SV;\n");
        else
            put("SV1,%.0f;\n", 100 - 100 * pen);
    }
    w.cur_pen = pen;
    return 0;
}

int ghpgl_set_fill_color(int color) {
    HpglWs& w = W();
    if (gget_fill_print_solid()) {
        put("FT1;\n");
        w.cur_fill = 0;
    } else if (color == -1) {
        if (w.cur_fill != 1) put("FT10,0;\n");
        w.cur_fill = 1;
    } else {
        float g = gps_get_gray(color);
        if (g != w.cur_fill) put("FT10,%.0f;\n", 100 - 100 * g);
        w.cur_fill = g;
    }
    return 0;
}

int ghpgl_set_width(int color, float width) {
    HpglWs& w = W();
    if (width == 0) width = 1;
    const GKS_print_colr* p = gks_print_colr(color);
    const int factor = p != nullptr ? p->factor : 0;
    if (factor != 0) {
        float eff = (float)factor * width;
        if (eff != w.cur_width) put("PW%.1f;\n", width * cfg.base_width * (float)factor);
        w.cur_width = eff;
    } else {
        float bold = (float)gget_line_print_bold();
        float eff = bold * width;
        if (eff != w.cur_width) put("PW%.1f;\n", cfg.base_width * bold * width);
        w.cur_width = eff;
    }
    return 0;
}

int ghpgl_set_type(int type) {
    HpglWs& w = W();
    if ((float)type == w.cur_type) return 0;
    if (const GKS_dash* d = gks_dash(type))
        put("LT%d,%d,1;\n", d->hpgl_pattern, d->hpgl_length);
    else if (type == 1)
        put("LT;\n");
    w.cur_type = (float)type;
    return 0;
}

int ghpgl_printf(const char* mess, ...) {
    va_list ap;
    va_start(ap, mess);
    vwrite(mess, ap);
    va_end(ap);
    return 0;
}

int ghpgl_move(float x, float y) { return ghpgl_move_abs(xW_ps(x), yW_ps(y)); }
int ghpgl_line(float x, float y) { return ghpgl_line_abs(xW_ps(x), yW_ps(y)); }

int ghpgl_move_abs(float x, float y) {
    put("PU%.0f,%.0f;", x, y);
    return 0;
}

int ghpgl_line_abs(float x, float y) {
    put("PD%.0f,%.0f;", x, y);
    return 0;
}

int ghpgl_init_file() {
    HpglWs& w = W();
    if (w.output == nullptr) return 0;
    if (!w.append) {
        if (w.pcl_mode == 1 || w.pcl_mode == 2) put("\033E\033%%1B\033&l1O\n");
        put("IN;SP1;PA;\n");
        if (w.pcl_mode == 2) put("RO90;\n");
        if (cfg.rotation == 90) put("RO90;\n");
        if (cfg.rotation == 180) put("RO180;\n");
        if (cfg.rotation == 270) put("RO270;\n");
    }
    write_page_state();
    return 0;
}

int ghpgl_close_file() {
    HpglWs& w = W();
    if (w.output == nullptr) return -1;
    if (!w.append) {
        put("SP;PG;\n");
        if (w.pcl_mode == 1 || w.pcl_mode == 2) put("\033%%0A\033E");
    }
    if (!close_stream()) return -1;
    MESS_print(M_MESS, "Created HPGL file\n");
    return 0;
}

int ghpgl_set_scale(float val) {
    cfg.scale = val;
    return 0;
}

int ghpgl_set_colorPS(int val) {
    cfg.color_ps = val;
    return 1;
}

int ghpgl_get_colorPS() { return cfg.color_ps; }

int ghpgl_set_reverse(int val) {
    cfg.reverse = val;
    return 1;
}
