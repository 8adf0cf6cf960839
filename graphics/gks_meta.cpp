// Metafile output (device 3): the text metafile and the binary CGM, their
// workstation open, and the player of the text form.
//
// On a text metafile every call that the other devices record in the
// display list is written as one record instead (the kernel hands the
// object code and its data to this back end); nothing is drawn. On a CGM
// only the polylines (stroke text included, as the polylines it is made
// of) and the clip rectangles of the viewport are written, in plot units;
// the polylines are cut to the VDC extent.
#include "gks_cnumeric.h"
#include "gks_devout.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_meta_internal.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

int meta_type = 0;  // 0 text, 1 CGM: stays for the later opens and copies

// Longest CGM polyline element: its long-form length 4 n stays below 32768.
constexpr int CGM_MAX_POINTS = 8191;

// A metafile workstation: its output and the CGM writer's state.
struct MetaWs : GKS_ws {
    FILE* output = nullptr;
    zor_gks::DevOut out_stream;
    int append = 0;
    int cgm_line_type = 0;  // line type last requested of the CGM writer
    // VDC extent of the CGM being written, in plot units: polylines are
    // clipped to it so that every point written lies inside.
    double vdc_x0 = 0, vdc_y0 = 0, vdc_x1 = 1000, vdc_y1 = 800;
    // The part of the VDC extent inside the current clip rectangle:
    // polylines are cut to it in the file, since viewers that ignore the
    // clip rectangle would draw past the plot area.
    double cut_x0 = 0, cut_y0 = 0, cut_x1 = 1000, cut_y1 = 800;
    // Pictures: a clear of the workstation asks for a new picture, which
    // the next drawing begins, so that a clear of an empty picture or one
    // at the end leaves no empty picture.
    bool picture_drawn = false;
    bool picture_pending = false;
};

// The current workstation's record; with no metafile workstation current,
// a closed one that writes nothing.
MetaWs& W() {
    if (MetaWs* w = gks_ws_as<MetaWs>(gks_dev_metafile)) return *w;
    static MetaWs closed;
    return closed;
}

void start_drawing();

// ---- output ----

using zor_gks::CNumeric;

bool text_form() { return W().output != nullptr && meta_type == 0; }
bool cgm_form() { return W().output != nullptr && meta_type == 1; }

void put(const char* mess, ...) __attribute__((format(printf, 1, 2)));
void put(const char* mess, ...) {
    MetaWs& w = W();
    if (w.output == nullptr) return;
    CNumeric c;
    va_list ap;
    va_start(ap, mess);
    std::vfprintf(w.output, mess, ap);
    va_end(ap);
}

// A text that ends its record with the line: control characters become
// blanks, so that a line feed cannot end the record early.
std::string record_text(const char* text) {
    std::string s = text != nullptr ? text : "";
    for (char& c : s)
        if (std::iscntrl((unsigned char)c)) c = ' ';
    return s;
}

void put_word(int v) {
    MetaWs& w = W();
    if (w.output == nullptr) return;
    unsigned int u = (unsigned int)v & 0xFFFFu;
    std::fputc((int)(u >> 8), w.output);
    std::fputc((int)(u & 0xFF), w.output);
}

void put_bytes(std::initializer_list<int> bytes) {
    MetaWs& w = W();
    if (w.output == nullptr) return;
    for (int b : bytes) std::fputc(b & 0xFF, w.output);
}

// A plot coordinate as a CGM integer: its whole part, clamped to 16 bits
// so that a point far outside never wraps round to the other side.
int cgm_coord(float v) {
    if (!(v == v)) return 0;
    double t = std::trunc((double)v);
    if (t < -32768) return -32768;
    if (t > 32767) return 32767;
    return (int)t;
}

// Closes the stream; true when everything written reached the file or
// the command, and the command ended well.
bool close_stream() { return W().out_stream.close(W().output); }

// ---- text records ----

// A point list: "\n   " after every fourth point; `close_last` writes it
// after the last point too (fill areas and markers), else the last point
// never gets one (polylines).
void put_points(const char* key, int n, const Gpt* pts, bool close_last) {
    put("%s %d ", key, n);
    for (int i = 0; i < n; i++) {
        put("%f,%f ", pts[i].x, pts[i].y);
        if ((i + 1) % 4 == 0 && (close_last || i + 1 < n)) put("\n   ");
    }
    if (!close_last || n % 4 != 0) put("\n");
}

void put_lim(const char* key, int num, const void* data) {
    if (data == nullptr) return;
    const Glim* l = static_cast<const Glim*>(data);
    put("%s %d %f %f %f %f\n", key, num, l->x_min, l->y_min, l->x_max, l->y_max);
}

float float_of(const void* data) { return data != nullptr ? *static_cast<const float*>(data) : 0; }

// The one-number setters: the display-list object of each, its record
// word and the call the player makes of the number.
enum class Arg { INT, REAL };

struct Setter {
    int code;
    const char* key;
    Arg arg;
    Gint (*set_int)(Gint);
    Gint (*set_real)(Gfloat);
    bool colour = false;  // the number is a colour index
};

const Setter setters[] = {
    {OBJ_LINE_COLR, "PL_CLR", Arg::INT, gset_line_colr_ind, nullptr, true},
    {OBJ_LINE_TYPE, "PL_TYPE", Arg::INT, gset_linetype, nullptr},
    {OBJ_MARK_COLR, "PM_CLR", Arg::INT, gset_marker_colr_ind, nullptr, true},
    {OBJ_MARK_TYPE, "PM_TYPE", Arg::INT, gset_marker_type, nullptr},
    {OBJ_FILL_COLR, "FA_CLR", Arg::INT, gset_fill_colr_ind, nullptr, true},
    {OBJ_FILL_INT, "FA_INT", Arg::INT, gset_fill_int_style, nullptr},
    {OBJ_FILL_STYLE, "FA_ST", Arg::INT, gset_fill_style_ind, nullptr},
    {OBJ_TEXT_COLR, "TE_CLR", Arg::INT, gset_text_colr_ind, nullptr, true},
    {OBJ_LINE_WIDTH, "PL_LW", Arg::REAL, nullptr, gset_linewidth},
    {OBJ_MARK_SIZE, "PM_SIZE", Arg::REAL, nullptr, gset_marker_size},
    {OBJ_MARK_WIDTH, "PM_WDTH", Arg::REAL, nullptr, gset_marker_width},
    {OBJ_TEXT_HGHT, "TE_HGHT", Arg::REAL, nullptr, gset_char_ht},
    {OBJ_TEXT_EXPAN, "TE_EXP", Arg::REAL, nullptr, gset_expan},
    {OBJ_TEXT_WIDTH, "TE_WDTH", Arg::REAL, nullptr, gset_text_width},
    {OBJ_TEXT_SPACE, "TE_SPC", Arg::REAL, nullptr, gset_space},
    {OBJ_TEXT_CSPACE, "TE_CSPC", Arg::REAL, nullptr, gset_char_space},
};

// Records of messages, transformations, colours, cleared regions and
// segment marks; false for another code.
bool put_frame_record(int code, int values, const void* data) {
    switch (code) {
        case OBJ_MESSAGE:
            put("ME %s\n", record_text(static_cast<const char*>(data)).c_str());
            return true;
        case OBJ_WS_VP: put_lim("WS_VP", values, data); return true;
        case OBJ_WS_WIN: put_lim("WS_WIN", values, data); return true;
        case OBJ_SEL_TRAN: put("TR %d\n", values); return true;
        case OBJ_VP: put_lim("VP", values, data); return true;
        case OBJ_WIN: put_lim("WIN", values, data); return true;
        case OBJ_COLR_REP:
            if (data != nullptr) {
                const Gcolr_rep* r = static_cast<const Gcolr_rep*>(data);
                put("CLR %d %d %f %f %f\n", 1, values, r->red, r->green, r->blue);
            }
            return true;
        case OBJ_CLEAR_REGION:
            if (data != nullptr) {
                const Glim* l = static_cast<const Glim*>(data);
                put("CLR_REG %f %f %f %f\n", l->x_min, l->y_min, l->x_max, l->y_max);
            }
            return true;
        case OBJ_SEG_CREATE: put("SEG_CR %d\n", values); return true;
        case OBJ_SEG_CLOSE: put("SEG_CL %d\n", values); return true;
        case OBJ_SEG_DELETE: put("SEG_DE %d\n", values); return true;
        default: return false;
    }
}

// Records of the primitives and the text attributes with more than one
// number. Other codes have no record (print bold, print solid, redraw
// functions).
void put_drawing_record(int code, int values, const void* data) {
    switch (code) {
        case OBJ_POLYLINE:
            if (data != nullptr && values > 0) put_points("PL", values, static_cast<const Gpt*>(data), false);
            break;
        case OBJ_FILL_AREA:
            if (data != nullptr && values > 0) put_points("FA", values, static_cast<const Gpt*>(data), true);
            break;
        case OBJ_MARKER:
            if (data != nullptr && values > 0) put_points("PM", values, static_cast<const Gpt*>(data), true);
            break;
        case OBJ_TEXT:
            if (data != nullptr) {
                const Gpt* p = static_cast<const Gpt*>(data);
                const char* s = static_cast<const char*>(data) + sizeof(Gpt);
                put("TE %f,%f %s\n", p->x, p->y, record_text(s).c_str());
            }
            break;
        case OBJ_TEXT_UP:
            if (data != nullptr) {
                const Gpt* p = static_cast<const Gpt*>(data);
                put("TE_UP %f,%f\n", p->x, p->y);
            }
            break;
        case OBJ_TEXT_FONT:
            if (data != nullptr) {
                const Gfontprec* f = static_cast<const Gfontprec*>(data);
                put("TE_FNT %d %d\n", f->font, f->prec);
            }
            break;
        case OBJ_TEXT_ALIGN:
            if (data != nullptr) {
                const Gtext_align* a = static_cast<const Gtext_align*>(data);
                put("TE_ALGN %d %d\n", a->hor, a->ver);
            }
            break;
        default: break;
    }
}

// The record of a call that the other devices keep as display-list object
// `code` (gks_obj.h) with `values` and `data`.
int meta_record(int code, int values, const void* data) {
    if (!text_form()) return 0;
    if (code == OBJ_POLYLINE || code == OBJ_FILL_AREA || code == OBJ_MARKER || code == OBJ_TEXT ||
        code == OBJ_CLEAR_REGION)
        start_drawing();
    for (const Setter& s : setters) {
        if (s.code != code) continue;
        if (s.arg == Arg::INT)
            put("%s %d\n", s.key, values);
        else
            put("%s %f\n", s.key, float_of(data));
        return 0;
    }
    if (!put_frame_record(code, values, data)) put_drawing_record(code, values, data);
    return 0;
}

// ---- CGM drawing ----

// One polyline in plot units, split into elements of at most
// CGM_MAX_POINTS points that share their end points.
void cgm_elements(const std::vector<Gpt>& pts) {
    int n = (int)pts.size();
    int start = 0;
    while (n - start >= 2) {
        int count = n - start < CGM_MAX_POINTS ? n - start : CGM_MAX_POINTS;
        gcgm_control(4, 1, 31, 4 * count);
        for (int i = 0; i < count; i++) gcgm_ps_point(pts[(size_t)(start + i)].x, pts[(size_t)(start + i)].y);
        start += count - 1;
    }
}

// Cuts the segment a-b to the VDC extent and clip rectangle (Liang-Barsky); false when no
// part of it lies inside. t0 and t1 tell where the kept part starts and
// ends along the segment (0 and 1 when an end point is inside).
bool clip_segment(double ax, double ay, double bx, double by, double& t0, double& t1) {
    MetaWs& w = W();
    double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - w.cut_x0, w.cut_x1 - ax, ay - w.cut_y0, w.cut_y1 - ay};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to this edge and outside it
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return true;
}

Gpt clipped_point(double ax, double ay, double bx, double by, double t) {
    MetaWs& w = W();
    double x = t == 0 ? ax : t == 1 ? bx : ax + t * (bx - ax);
    double y = t == 0 ? ay : t == 1 ? by : ay + t * (by - ay);
    // Rounding must not carry a cut point past the edge it was cut at.
    x = std::clamp(x, w.cut_x0, w.cut_x1);
    y = std::clamp(y, w.cut_y0, w.cut_y1);
    return {(float)x, (float)y};
}

// One polyline in plot units, clipped to the VDC extent: the parts
// inside become polylines of their own, a run of consecutive segments
// that stays inside one polyline. Segments with a point that is not a
// finite number are left out.
void cgm_polyline_abs(int n, const Gpt* pts) {
    MetaWs& w = W();
    if (w.cut_x0 > w.cut_x1 || w.cut_y0 > w.cut_y1) return;
    std::vector<Gpt> piece;
    auto flush = [&piece]() {
        if (piece.size() >= 2) cgm_elements(piece);
        piece.clear();
    };
    for (int i = 0; i + 1 < n; i++) {
        double ax = pts[i].x, ay = pts[i].y, bx = pts[i + 1].x, by = pts[i + 1].y;
        double t0 = 0, t1 = 1;
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) ||
            !clip_segment(ax, ay, bx, by, t0, t1)) {
            flush();
            continue;
        }
        if (t0 > 0) flush();  // enters from outside: a new piece
        if (piece.empty()) piece.push_back(clipped_point(ax, ay, bx, by, t0));
        piece.push_back(clipped_point(ax, ay, bx, by, t1));
        if (t1 < 1) flush();  // leaves the extent
    }
    flush();
}

int meta_polyline(int num_pt, const Gpt* pts) {
    if (!cgm_form()) return 0;
    start_drawing();
    std::vector<Gpt> plot((size_t)num_pt);
    for (int i = 0; i < num_pt; i++) plot[(size_t)i] = {xW_ps(pts[i].x), yW_ps(pts[i].y)};
    cgm_polyline_abs(num_pt, plot.data());
    return 0;
}

// The clip rectangle: the current viewport's corners in plot units.
int meta_clip() {
    MetaWs& w = W();
    if (!cgm_form()) return 0;
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    Gtran t;
    if (ginq_norm_tran(tran, nullptr, &t) != 0) return 0;
    const float x0 = xNDC_ps(t.vp.x_min), y0 = yNDC_ps(t.vp.y_min);
    const float x1 = xNDC_ps(t.vp.x_max), y1 = yNDC_ps(t.vp.y_max);
    gcgm_control(3, 5, 8, 0);
    gcgm_ps_point(x0, y0);
    gcgm_ps_point(x1, y1);
    // The rectangle as written, within the extent.
    const double a = cgm_coord(x0), b = cgm_coord(x1), c = cgm_coord(y0), d = cgm_coord(y1);
    w.cut_x0 = std::max(w.vdc_x0, std::min(a, b));
    w.cut_x1 = std::min(w.vdc_x1, std::max(a, b));
    w.cut_y0 = std::max(w.vdc_y0, std::min(c, d));
    w.cut_y1 = std::min(w.vdc_y1, std::max(c, d));
    if (w.cut_x0 > w.cut_x1 || w.cut_y0 > w.cut_y1) {
        // No overlap: nothing is drawn until the next clip.
        w.cut_x0 = w.cut_y0 = 1;
        w.cut_x1 = w.cut_y1 = 0;
    }
    return 0;
}

int meta_text_begin(float /*x*/, float /*y*/, const char* /*text*/) {
    gcgm_set_width(gget_text_colr(), gks_text_width());
    gcgm_set_color(gget_text_colr());
    gcgm_set_type(1);
    return 0;
}

// Stroke text on CGM: each stroke of a character as a polyline.
int meta_text_char(int npt, const Gpt* pts, const unsigned char* up) {
    if (!cgm_form()) return 0;
    start_drawing();
    std::vector<Gpt> stroke;
    auto flush = [&stroke]() {
        if (stroke.size() >= 2) cgm_polyline_abs((int)stroke.size(), stroke.data());
        stroke.clear();
    };
    for (int i = 0; i < npt; i++) {
        if (up[i]) flush();
        stroke.push_back({xW_ps(pts[i].x), yW_ps(pts[i].y)});
    }
    flush();
    return 0;
}

// The header lines of a text metafile, which also begin each further
// picture in the file (the player passes over them as over those of an
// appended file).
void write_text_header() {
    put("ZORMETA\n");
    put("#Title: ZOR Graphics Display: %s\n", record_text(gget_win_title()).c_str());
    put("#Creator: ZOR Metafile Processor-1.0\n");
    std::time_t now = std::time(nullptr);
    char date[64];
    if (ctime_r(&now, date) == nullptr) std::strcpy(date, "\n");
    put("#CreationDate: %s", date);
}

// The start of a CGM picture: BEGIN PICTURE (an empty name), the picture
// descriptor and BEGIN PICTURE BODY, then the line state of the picture.
// The descriptor gives the VDC extent, which belongs to the picture, not
// to the metafile; colours given directly and line widths in VDC units,
// with a white background: the lines are drawn black, one plot unit
// (1/100 inch) wide, as on paper, where a viewer's defaults (a black
// background, lines in colour index 1, of a nominal width that may be
// none) would show nothing.
void write_cgm_picture_start() {
    MetaWs& ws = W();
    int x = 0, y = 0, w = 0, h = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&w, &h);
    put_bytes({0x00, 0x61, 0x00, 0x00});  // BEGIN PICTURE ""
    put_bytes({0x20, 0x42, 0x00, 0x01});  // COLOUR SELECTION MODE direct
    put_bytes({0x20, 0x62, 0x00, 0x00});  // line widths given in drawing units
    // VDC EXTENT: from the origin to the far corner of the drawing area.
    put_bytes({0x20, 0xC8});
    int far_x = cgm_coord((float)(x + w)), far_y = cgm_coord((float)(y + h));
    put_word(0);
    put_word(0);
    put_word(far_x);
    put_word(far_y);
    ws.vdc_x0 = ws.cut_x0 = std::min(0, far_x);
    ws.vdc_x1 = ws.cut_x1 = std::max(0, far_x);
    ws.vdc_y0 = ws.cut_y0 = std::min(0, far_y);
    ws.vdc_y1 = ws.cut_y1 = std::max(0, far_y);
    put_bytes({0x20, 0xE3, 0xFF, 0xFF, 0xFF, 0x00});  // BACKGROUND COLOUR white
    put_bytes({0x00, 0x80});                          // BEGIN PICTURE BODY
    put_bytes({0x50, 0x83, 0x00, 0x00, 0x00, 0x00});  // LINE COLOUR black
    put_bytes({0x50, 0x62, 0x00, 0x01});              // LINE WIDTH 1
}

// Begins the picture a clear asked for, and sets the current clip on it.
void start_drawing() {
    MetaWs& w = W();
    if (w.picture_pending && w.output != nullptr) {
        w.picture_pending = false;
        if (meta_type == 1) {
            put_bytes({0x00, 0xA0});  // END PICTURE
            write_cgm_picture_start();
        } else {
            write_text_header();
        }
        meta_clip();
    }
    w.picture_drawn = true;
}

// A clear: the next drawing begins a new picture, when this one has any.
int meta_clear() {
    MetaWs& w = W();
    if (w.picture_drawn) {
        w.picture_pending = true;
        w.picture_drawn = false;
    }
    return 0;
}

int meta_background(const char* /*text*/, bool /*keep_picture*/) {
    gpaper_background(1, 1, 1);
    return 0;
}

int meta_close() { return gmeta_close_file(); }

// Geometry of the drawing area: panel form, or whole inches.
void apply_geometry(const char* geom) {
    if (geom == nullptr || geom[0] == '\0') return;
    int x = 0, y = 0, w = 0, h = 0;
    gget_win_offset(&x, &y);
    gget_win_size(&w, &h);
    if (geom[0] == 'P' || geom[0] == 'p') {
        gks_panel_geometry(geom, &x, &y, &w, &h);
    } else {
        int a = 0, b = 0, c = 0, d = 0;
        int n = std::sscanf(geom, "%dx%d%d%d", &a, &b, &c, &d);
        if (n == 4 || n == 2) {
            if (a > 0 && b > 0 && a <= 300 && b <= 300) {
                w = a * 100;
                h = b * 100;
            }
            if (n == 4 && std::abs(c) <= 300 && std::abs(d) <= 300) {
                x = c * 100;
                y = d * 100;
            }
        } else if (std::sscanf(geom, "%d%d", &a, &b) == 2 && std::abs(a) <= 300 && std::abs(b) <= 300) {
            x = a * 100;
            y = b * 100;
        }
    }
    gset_xsize(w, h);
    gset_xoff(x, y);
}

GKS_ws* meta_create() { return new MetaWs; }

// A workstation released while its output is open (an open without a
// close) closes the output without writing.
void meta_destroy(GKS_ws* ws) {
    MetaWs* w = static_cast<MetaWs*>(ws);
    if (w->output != nullptr) w->out_stream.close(w->output);
    delete w;
}

int meta_open(int argc, char** argv) {
    CNumeric c;
    gset_cache(0);
    gset_redraw(0);
    for (int i = 1; i < argc; i++) {
        if (stricmp(argv[i], "cgm") == 0)
            gmeta_set_type(1);
        else if (stricmp(argv[i], "zor") == 0)
            gmeta_set_type(0);
        else
            gks_option_unknown("metafile", argv[i], "cgm and zor");
    }
    gset_xsize(1000, 800);
    gset_xoff(0, 0);
    apply_geometry(RES_get("geometry"));
    const char* name = argc > 0 && argv[0][0] != '\0' ? argv[0] : nullptr;
    if (name == nullptr) name = getenv("zormeta_out");
    if (name == nullptr) name = meta_type == 1 ? "zor.cgm" : "zor.meta";
    if (gmeta_open_file(name) == nullptr) {
        gerr_printf("gopen_ws", "unable to open metafile %s: %s\n", name, W().out_stream.why());
        return -1;
    }
    gset_win_depth(10);
    gmeta_init_file();
    return 0;
}

}  // namespace

const GKS_dev gks_dev_metafile = {
    .type = DEV_METAFILE,
    .init_kind = 4,
    .records = true,
    .print_colors = true,
    .pages = true,
    .interactive = false,
    .open = meta_open,
    .close = meta_close,
    .clear = meta_clear,
    .hold = nullptr,
    .reinit = nullptr,
    .ready = nullptr,
    .resize = nullptr,
    .polyline = meta_polyline,
    .fill_area = nullptr,
    .clear_region = nullptr,
    .line_color = nullptr,
    .line_width = nullptr,
    .line_type = nullptr,
    .fill_color = nullptr,
    .fill_style = nullptr,
    .fill_index = nullptr,
    .alloc_color = gpaper_alloc_colr,
    .recolor = nullptr,
    .color_value = nullptr,
    .background = meta_background,
    .clip = meta_clip,
    .viewport = nullptr,
    .image = nullptr,
    .overlay_image = nullptr,
    .message = nullptr,
    .text_begin = meta_text_begin,
    .text_char = meta_text_char,
    .server_text = nullptr,
    .text_shadow = nullptr,
    .text_color = nullptr,
    .text_width = nullptr,
    .marker_unit = 10.0f,
    .marker_begin = nullptr,
    .marker_center = nullptr,
    .marker_stroke = nullptr,
    .marker_shadow = nullptr,
    .marker_color = nullptr,
    .marker_width = nullptr,
    .zero_width_is_one = false,
    .record = meta_record,
    .create = meta_create,
    .destroy = meta_destroy,
    .stroke_colours = nullptr,
    .printed_gray = nullptr,
};

void gks_meta_reset_module() {
    meta_type = 0;
    // The kernel's reset has released the workstations: this is the
    // closed stand-in.
    MetaWs& w = W();
    if (w.output != nullptr) close_stream();
    w.append = 0;
    w.cgm_line_type = 0;
    w.vdc_x0 = w.vdc_y0 = w.cut_x0 = w.cut_y0 = 0;
    w.vdc_x1 = w.cut_x1 = 1000;
    w.vdc_y1 = w.cut_y1 = 800;
    w.picture_drawn = w.picture_pending = false;
}
ZOR_RESET_REGISTER(416, gks_meta_reset_module)

int gmeta_set_type(int type) {
    meta_type = type == 1 ? 1 : 0;
    return 0;
}

int gmeta_get_type() { return meta_type; }

FILE* gmeta_open_file(const char* filename) {
    MetaWs& ws = W();
    if (ws.output != nullptr) close_stream();
    ws.append = 0;
    ws.picture_drawn = ws.picture_pending = false;
    if (filename == nullptr) return nullptr;
    MESS_print(M_MESS, "Creating metafile: %s\n", filename);
    if (filename[0] == '|') {
        ws.output = ws.out_stream.open_pipe(filename);
    } else if (filename[0] == '+') {
        ws.append = 1;
        ws.output = filename[1] == '\0' ? nullptr : ws.out_stream.open_file(filename + 1, true);
    } else {
        ws.output = ws.out_stream.open_file(filename, false);
    }
    return ws.output;
}

int gmeta_init_file() {
    MetaWs& w = W();
    if (w.output == nullptr) return 0;
    w.cgm_line_type = 0;
    if (meta_type == 0) {
        write_text_header();
        return 0;
    }
    put_bytes({0x00, 0x21, 0x00, 0x00});                          // BEGIN METAFILE ""
    put_bytes({0x10, 0x22, 0x00, 0x01});                          // METAFILE VERSION 1
    put_bytes({0x10, 0x4B, 0x0A});                                // METAFILE DESCRIPTION
    std::fputs("ZORCGM-1.0", w.output);
    put_bytes({0x00});
    put_bytes({0x11, 0x66, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01});  // METAFILE ELEMENT LIST
    // MAXIMUM COLOUR INDEX 255, with the colour index precision stated:
    // a reader that takes the default one-byte index as signed refuses
    // 255 there.
    put_bytes({0x11, 0x02, 0x00, 0x10});  // COLOUR INDEX PRECISION 16
    put_bytes({0x11, 0x22, 0x00, 0xFF});  // MAXIMUM COLOUR INDEX 255
    write_cgm_picture_start();
    return 0;
}

int gmeta_printf(const char* mess, ...) {
    if (!text_form()) return 0;
    CNumeric c;
    va_list ap;
    va_start(ap, mess);
    std::vfprintf(W().output, mess, ap);
    va_end(ap);
    return 0;
}

int gmeta_close_file() {
    if (W().output == nullptr) return -1;
    // Every CGM, appended ones too, ends its picture and its metafile:
    // each append writes a whole metafile of its own.
    if (meta_type == 1) put_bytes({0x00, 0xA0, 0x00, 0x40});
    if (!close_stream()) return -1;
    MESS_print(M_MESS, "Created metafile\n");
    return 0;
}

int gcgm_control(int maj, int min, int len, int param) {
    if (W().output == nullptr) return -1;
    put_word(((maj & 0xF) << 12) | ((min & 0x7F) << 5) | (len & 0x1F));
    if (len == 31 || param > 0) put_word(param);
    return 0;
}

int gcgm_ps_point(float x, float y) {
    put_word(cgm_coord(x));
    put_word(cgm_coord(y));
    return 0;
}

int gcgm_point(float x, float y) { return gcgm_ps_point(xW_ps(x), yW_ps(y)); }

int gcgm_set_color(int /*color*/) { return 0; }
int gcgm_set_fill_color(int /*color*/) { return 0; }
int gcgm_set_width(int /*color*/, float /*width*/) { return 0; }

int gcgm_set_type(int type) {
    MetaWs& w = W();
    if (type == w.cgm_line_type) return -1;
    w.cgm_line_type = type;
    return 0;
}

// ---- the player ----

namespace {

// Reads a text metafile held in memory, word by word and number by
// number, never past its end.
class Reader {
public:
    explicit Reader(std::string text) : s_(std::move(text)) {}

    bool at_end() {
        skip_space();
        return p_ >= s_.size();
    }
    size_t left() const { return s_.size() - p_; }
    // Line of the reading position (1 is the first).
    int line() const { return line_; }

    // Where a record starts, to come back to when it cannot be played.
    size_t mark() const { return p_; }
    void rewind(size_t at, int line) {
        p_ = at;
        line_ = line;
    }

    void skip_line() {
        while (p_ < s_.size() && s_[p_] != '\n') p_++;
        if (p_ < s_.size()) {
            p_++;
            line_++;
        }
    }

    // Skips the continuation lines (led by a blank) of a record that
    // could not be played.
    void skip_continuation() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) skip_line();
    }

    std::string word() {
        skip_space();
        size_t b = p_;
        while (p_ < s_.size() && !std::isspace((unsigned char)s_[p_])) p_++;
        return s_.substr(b, p_ - b);
    }

    bool integer(int* v) {
        skip_space();
        const char* b = s_.c_str() + p_;
        char* e = nullptr;
        errno = 0;
        long x = std::strtol(b, &e, 10);
        if (e == b || errno != 0 || x < -2147483647L || x > 2147483647L || !ends_number(e)) return false;
        p_ += (size_t)(e - b);
        *v = (int)x;
        return true;
    }

    bool real(float* v) {
        skip_space();
        return real_here(v);
    }

    // "x,y": a real, a comma right after it, then a real.
    bool point(Gpt* pt) {
        skip_space();
        float x = 0, y = 0;
        if (!real_here(&x, true) || p_ >= s_.size() || s_[p_] != ',') return false;
        p_++;
        skip_space();
        if (!real_here(&y)) return false;
        pt->x = x;
        pt->y = y;
        return true;
    }

    // The rest of the line after leading blanks, at most `max` characters;
    // *cut tells when more was there (it is passed over).
    std::string rest_of_line(size_t max, bool* cut) {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) p_++;
        size_t b = p_;
        while (p_ < s_.size() && s_[p_] != '\n') p_++;
        size_t n = p_ - b;
        *cut = n > max;
        std::string t = s_.substr(b, n > max ? max : n);
        skip_line();
        return t;
    }

private:
    void skip_space() {
        while (p_ < s_.size() && std::isspace((unsigned char)s_[p_])) {
            if (s_[p_] == '\n') line_++;
            p_++;
        }
    }

    // A number ends at a blank, the end, or (in a point) a comma.
    bool ends_number(const char* e, bool comma = false) const {
        return *e == '\0' || std::isspace((unsigned char)*e) || (comma && *e == ',');
    }

    bool real_here(float* v, bool comma = false) {
        const char* b = s_.c_str() + p_;
        char* e = nullptr;
        float x = std::strtof(b, &e);
        if (e == b || !std::isfinite(x) || !ends_number(e, comma)) return false;
        p_ += (size_t)(e - b);
        *v = x;
        return true;
    }

    std::string s_;
    size_t p_ = 0;
    int line_ = 1;
};


// Words whose line is passed over: records that do not draw, comment
// lines and the header of an appended picture.
bool passed_over(const std::string& w) {
    static const char* const words[] = {"ME", "WS_VP", "SEG_CR", "SEG_CL", "SEG_DE", "CLR_REG", "ZORMETA"};
    if (!w.empty() && w[0] == '#') return true;
    for (const char* k : words)
        if (w == k) return true;
    return false;
}

// Where the picture's normalised coordinates go on the current
// workstation. The file's workstation window (its WS_WIN record) is laid
// onto the current one with one scale, kept at the lower left corner and
// as large as fits: a picture made for one shape of drawing area (the
// metafile's 10 by 8 inches) played onto another (a page, a window) keeps
// everything it drew, the labels and colour bar outside the map included,
// where it drew them relative to each other. Without a WS_WIN record the
// coordinates are taken as they are.
//
// Played onto a map instead, the picture's own map (its viewport of the
// map's transformation) is laid onto the current map's viewport, each
// axis scaled on its own, and every viewport of the picture is cut to that
// map, its window cut with it so that what stays keeps its place: a
// picture recorded on the plot's own domain lies on the plot's map, and
// its labels and colour bar around the map are left out. A viewport that
// lies wholly off the map draws nothing (hidden).
class Placement {
public:
    Placement() {
        gget_ws_win(&target_);
        ginq_tran_state(&caller_);
        for (int t = 0; t < G_NUM_TRAN; t++) {
            vp_[t] = caller_.vp[t];
            win_[t] = caller_.win[t];
        }
    }

    // Lays the picture's viewport `own` of transformation `tran` onto the
    // current viewport of `tran`, and cuts every transformation to it.
    void onto_map(int tran, const Glim& own) {
        map_ = true;
        map_src_ = own;
        map_dst_ = caller_.vp[tran];
        for (int t = 0; t < G_NUM_TRAN; t++) apply(t);
    }

    // A new workstation window of the file: the viewports already set are
    // laid out anew, as the workstation transformation of the original
    // moved everything drawn after it.
    void set_source(const Glim& ws) {
        if (map_) return;
        if (have_source_ && ws.x_min == source_.x_min && ws.x_max == source_.x_max && ws.y_min == source_.y_min &&
            ws.y_max == source_.y_max)
            return;
        source_ = ws;
        have_source_ = true;
        for (int t = 0; t < G_NUM_TRAN; t++)
            if (set_[t]) apply(t);
    }

    void viewport(int tran, const Glim& vp) {
        if (tran < 0 || tran >= G_NUM_TRAN) {
            Glim l = vp;
            gset_vp(tran, &l);  // refused with the kernel's message
            return;
        }
        vp_[tran] = vp;
        set_[tran] = true;
        apply(tran);
    }

    void window(int tran, const Glim& win) {
        if (!map_ || tran < 0 || tran >= G_NUM_TRAN) {
            Glim l = win;
            gset_win(tran, &l);  // a bad number refused with the kernel's message
            return;
        }
        win_[tran] = win;
        apply(tran);
    }

    // Whether what transformation `tran` draws is left out.
    bool hidden(int tran) const { return map_ && tran >= 0 && tran < G_NUM_TRAN && hidden_[tran]; }

private:
    void apply(int tran) {
        if (!map_) {
            Glim l = placed(vp_[tran]);
            gset_vp(tran, &l);
            return;
        }
        // A viewport the file never set is the caller's, already placed.
        const Glim p = set_[tran] ? on_map(vp_[tran]) : caller_.vp[tran];
        const Glim c = {std::max(p.x_min, map_dst_.x_min), std::min(p.x_max, map_dst_.x_max),
                        std::max(p.y_min, map_dst_.y_min), std::min(p.y_max, map_dst_.y_max)};
        hidden_[tran] = !(c.x_max > c.x_min && c.y_max > c.y_min);
        if (hidden_[tran]) return;
        // The window cut in the same proportions as the viewport.
        const Glim& w = win_[tran];
        auto cut = [](float w0, float w1, float p0, float p1, float c) {
            return (float)(w0 + ((double)c - p0) / ((double)p1 - p0) * ((double)w1 - w0));
        };
        Glim nw = {cut(w.x_min, w.x_max, p.x_min, p.x_max, c.x_min), cut(w.x_min, w.x_max, p.x_min, p.x_max, c.x_max),
                   cut(w.y_min, w.y_max, p.y_min, p.y_max, c.y_min), cut(w.y_min, w.y_max, p.y_min, p.y_max, c.y_max)};
        Glim nv = c;
        gset_win(tran, &nw);
        gset_vp(tran, &nv);
    }

    Glim placed(const Glim& vp) const {
        if (!have_source_) return vp;
        const double sw = (double)source_.x_max - source_.x_min, sh = (double)source_.y_max - source_.y_min;
        const double tw = (double)target_.x_max - target_.x_min, th = (double)target_.y_max - target_.y_min;
        const double s = std::min(tw / sw, th / sh);
        auto x = [&](float v) { return (float)(target_.x_min + (v - (double)source_.x_min) * s); };
        auto y = [&](float v) { return (float)(target_.y_min + (v - (double)source_.y_min) * s); };
        return {x(vp.x_min), x(vp.x_max), y(vp.y_min), y(vp.y_max)};
    }

    // The picture's own map onto the current one.
    Glim on_map(const Glim& vp) const {
        const Glim &s = map_src_, &d = map_dst_;
        auto x = [&](float v) {
            return (float)(d.x_min + ((double)v - s.x_min) * (((double)d.x_max - d.x_min) / ((double)s.x_max - s.x_min)));
        };
        auto y = [&](float v) {
            return (float)(d.y_min + ((double)v - s.y_min) * (((double)d.y_max - d.y_min) / ((double)s.y_max - s.y_min)));
        };
        return {x(vp.x_min), x(vp.x_max), y(vp.y_min), y(vp.y_max)};
    }

    Glim target_{0, 1, 0, 1};
    Glim source_{0, 1, 0, 1};
    bool have_source_ = false;
    Gtran_state caller_{};
    Glim vp_[G_NUM_TRAN] = {};
    Glim win_[G_NUM_TRAN] = {};
    bool set_[G_NUM_TRAN] = {};
    bool map_ = false;
    Glim map_src_{0, 1, 0, 1};
    Glim map_dst_{0, 1, 0, 1};
    bool hidden_[G_NUM_TRAN] = {};
};

// A workstation window that can be laid onto another: its extents finite
// and above 0.
bool usable(const Glim& l) {
    const float w = l.x_max - l.x_min, h = l.y_max - l.y_min;
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// VP and WIN: a viewport or window of a transformation.
bool play_view(Reader& r, const std::string& key, Placement& place) {
    int tran = 0;
    Glim l;
    if (!r.integer(&tran) || !r.real(&l.x_min) || !r.real(&l.y_min) || !r.real(&l.x_max) || !r.real(&l.y_max))
        return false;
    if (key == "VP")
        place.viewport(tran, l);
    else
        place.window(tran, l);
    return true;
}

// WS_WIN: the workstation window the picture was drawn on (its number is
// read and left).
bool play_ws_window(Reader& r, Placement& place, const char** why) {
    int ws = 0;
    Glim l;
    if (!r.integer(&ws) || !r.real(&l.x_min) || !r.real(&l.y_min) || !r.real(&l.x_max) || !r.real(&l.y_max))
        return false;
    if (!usable(l)) {
        *why = "invalid workstation window";
        return false;
    }
    place.set_source(l);
    return true;
}

// PL, FA and PM: a count and the points.
bool play_points(Reader& r, const std::string& key, bool draw, const char** why) {
    int n = 0;
    if (!r.integer(&n)) return false;
    // Each point takes at least four bytes ("0,0 "): a count the rest of
    // the file cannot hold is refused before anything is allocated.
    const int least = key == "PL" ? 2 : 1;
    if (n < least || n > GMETA_MAX_POINTS || (size_t)n > r.left() / 3 + 1) {
        *why = "invalid point count";
        return false;
    }
    std::vector<Gpt> pts((size_t)n);
    for (Gpt& p : pts)
        if (!r.point(&p)) return false;
    if (!draw) return true;
    if (key == "PL")
        gpolyline(n, pts.data());
    else if (key == "FA")
        gfill_area(n, pts.data());
    else
        gpolymarker(n, pts.data());
    return true;
}

// TE: the point and the rest of the line, cut to 100 characters. A text
// the kernel refuses (too large under the transformation it is drawn in)
// is not played.
bool play_text(Reader& r, const char* file, bool draw, const char** why) {
    Gpt at;
    if (!r.point(&at)) return false;
    bool cut = false;
    std::string text = r.rest_of_line(100, &cut);
    if (!draw) return true;
    if (cut) MESS_print(M_WARN, "gread_metafile: %s: line %d: text cut to 100 characters\n", file, r.line() - 1);
    if (gtext(&at, text.c_str()) != 0) {
        *why = "the text cannot be drawn";
        return false;
    }
    return true;
}

// The colour table's black and white entries. A picture is recorded in
// normal video, as on the metafile workstation and the screen: black
// background, white foreground.
constexpr int BLACK_IND = 0;
constexpr int WHITE_IND = 1;

// CLR: a colour representation (the workstation number is read and left).
// The background and foreground entries stay the current workstation's
// own: the picture's white foreground redefined on paper would draw its
// labels white on the white page.
bool play_color(Reader& r, const char** why) {
    int ws = 0, ind = 0;
    Gcolr_rep rep;
    if (!r.integer(&ws) || !r.integer(&ind) || !r.real(&rep.red) || !r.real(&rep.green) || !r.real(&rep.blue))
        return false;
    if (ind != BLACK_IND && ind != WHITE_IND && gset_colr_rep(1, ind, &rep) != 0) {
        *why = "the value is refused";
        return false;
    }
    return true;
}

// The index that draws a colour index of the picture: on a workstation
// in inverse video (paper: white background, black foreground) the
// picture's foreground draws in the workstation's foreground, black;
// every other index is itself.
int device_colour(int ind) { return ind == WHITE_IND && gget_inverse() ? BLACK_IND : ind; }

// TE_UP, TE_ALGN and TE_FNT: the text attributes of two numbers.
bool play_text_pair(Reader& r, const std::string& key) {
    if (key == "TE_UP") {
        Gpt up;
        if (!r.point(&up)) return false;
        gset_char_up_vec(&up);
    } else if (key == "TE_ALGN") {
        Gtext_align a;
        if (!r.integer(&a.hor) || !r.integer(&a.ver)) return false;
        gset_text_align(&a);
    } else {
        Gfontprec f;
        if (!r.integer(&f.font) || !r.integer(&f.prec)) return false;
        gset_fontprec(&f);
    }
    return true;
}

// A one-number setter of the table; false for another word, and when the
// kernel refuses the value (a size too large to draw).
bool play_setter(Reader& r, const std::string& key, const char** why) {
    for (const Setter& s : setters) {
        if (key != s.key) continue;
        int status = 0;
        if (s.arg == Arg::INT) {
            int v = 0;
            if (!r.integer(&v)) return false;
            status = s.set_int(s.colour ? device_colour(v) : v);
        } else {
            float v = 0;
            if (!r.real(&v)) return false;
            status = s.set_real(v);
        }
        if (status != 0) *why = "the value is refused";
        return status == 0;
    }
    return false;
}

// Plays one record of keyword `key`; false when it could not be played
// (its remaining fields are then passed over) and *why says why.
bool play(Reader& r, const std::string& key, const char* file, Placement& place, const char** why) {
    if (key == "VP" || key == "WIN") return play_view(r, key, place);
    if (key == "TR") {
        int tran = 0;
        if (!r.integer(&tran)) return false;
        gsel_norm_tran(tran);
        return true;
    }
    int cur = 0;
    ginq_cur_norm_tran_num(nullptr, &cur);
    const bool draw = !place.hidden(cur);
    if (key == "PL" || key == "FA" || key == "PM") return play_points(r, key, draw, why);
    if (key == "TE") return play_text(r, file, draw, why);
    if (key == "CLR") return play_color(r, why);
    if (key == "TE_UP" || key == "TE_ALGN" || key == "TE_FNT") return play_text_pair(r, key);
    if (key == "WS_WIN") return play_ws_window(r, place, why);
    return play_setter(r, key, why);
}

bool known(const std::string& key) {
    static const char* const words[] = {"VP", "WIN", "TR", "PL", "FA", "PM", "TE", "CLR", "TE_UP", "TE_ALGN",
                                        "TE_FNT", "WS_WIN"};
    for (const char* k : words)
        if (key == k) return true;
    for (const Setter& s : setters)
        if (key == s.key) return true;
    return false;
}

}  // namespace

int gmeta_ws_win(const char* filename, Glim* ws_win) {
    FILE* f = filename != nullptr ? std::fopen(filename, "rb") : nullptr;
    if (f == nullptr) return -1;
    CNumeric c;
    // The lines after the header, with any line end.
    TextLines lines(f);
    std::string rec;
    bool header = true;
    int found = -1;
    while (found != 0 && lines.next(rec)) {
        if (header) {
            header = false;
            continue;
        }
        if (rec.compare(0, 6, "WS_WIN") == 0 && rec.size() > 6 && std::isspace((unsigned char)rec[6])) {
            Reader r(rec);
            r.word();
            int ws = 0;
            Glim l;
            if (r.integer(&ws) && r.real(&l.x_min) && r.real(&l.y_min) && r.real(&l.x_max) && r.real(&l.y_max) &&
                r.at_end() && usable(l)) {
                if (ws_win != nullptr) *ws_win = l;
                found = 0;
            }
        }
    }
    std::fclose(f);
    return found;
}

namespace {

// The first viewport the file gives transformation `tran` (a "VP" record
// at the start of a line); false when it gives none that is usable.
bool first_viewport(const std::string& text, int tran, Glim* vp) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        at++;
        if (text.compare(at, 3, "VP ") != 0) continue;
        const size_t end = text.find('\n', at);
        Reader r(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        r.word();
        int t = 0;
        Glim l;
        if (r.integer(&t) && t == tran && r.real(&l.x_min) && r.real(&l.y_min) && r.real(&l.x_max) &&
            r.real(&l.y_max) && usable(l)) {
            *vp = l;
            return true;
        }
    }
    return false;
}

// Plays the file; with `map_tran` of 0 or more, onto the map of that
// transformation (Placement) when the file has a viewport of it.
int play_file(const char* filename, int map_tran) {
    FILE* f = filename != nullptr ? std::fopen(filename, "rb") : nullptr;
    if (f == nullptr) {
        MESS_print(M_WARN, "gread_metafile: Unable to open image file: %s\n", filename != nullptr ? filename : "");
        return -1;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) {
        MESS_print(M_WARN, "gread_metafile: Unable to read file: %s\n", filename);
        return -1;
    }
    // A NUL inside would end the number parsing early; it is no metafile
    // character anyway. Every line end (CR LF, CR alone) becomes a newline,
    // which ends records and counts lines.
    for (char& c : text)
        if (c == '\0') c = ' ';
    text = text_with_lf_ends(text.data(), text.size());

    CNumeric c;
    Glim own_map;
    const bool on_map = map_tran >= 0 && map_tran < G_NUM_TRAN && first_viewport(text, map_tran, &own_map);
    Reader r(std::move(text));
    r.skip_line();  // the header line, whatever it holds
    int result = 0;
    // The picture's windows, viewports and selection are its own: the
    // caller's are set back at the end, so that what it draws after the
    // picture lands in its own frame.
    Gtran_state caller;
    ginq_tran_state(&caller);
    Placement place;
    if (on_map) place.onto_map(map_tran, own_map);
    while (!r.at_end()) {
        const int line = r.line();
        const size_t start = r.mark();
        std::string key = r.word();
        if (passed_over(key)) {
            r.skip_line();
            continue;
        }
        if (!known(key)) {
            MESS_print(M_WARN, "gread_metafile: %s: line %d: unknown record %.20s skipped\n", filename, line,
                       key.c_str());
            r.skip_line();
            r.skip_continuation();
            result = -1;
            continue;
        }
        const char* why = "its numbers do not parse";
        if (!play(r, key, filename, place, &why)) {
            MESS_print(M_WARN, "gread_metafile: %s: line %d: %s record skipped: %s\n", filename, line, key.c_str(),
                       why);
            // Its own line and its continuation lines go, wherever the
            // reading stopped.
            r.rewind(start, line);
            r.skip_line();
            r.skip_continuation();
            result = -1;
        }
    }
    gset_tran_state(&caller);
    return result;
}

}  // namespace

int gread_metafile(const char* filename) { return play_file(filename, -1); }

int gread_metafile_on_map(const char* filename, int tran) { return play_file(filename, tran); }
