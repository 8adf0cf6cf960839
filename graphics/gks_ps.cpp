// PostScript and Encapsulated PostScript output (device 4).
//
// One output stream at a time: a file, the end of a file or a command's
// standard input. The driver remembers the gray (or RGB colour), width and
// dash it last wrote, so that a state line is written only when it
// changes. Plot units are points, 72 to the inch, y upwards from the lower
// left corner of the drawing area, which the prologue's rotation and
// translation place a quarter inch inside the page corner. An EPS picture
// is placed in a document by its box: it is drawn upright at the corner,
// never rotated, so that a landscape picture has a landscape box.
//
// Plain PostScript resets its clip with "initclip" at each viewport change.
// An EPS file is included in other documents, whose clip "initclip" would
// throw away: there each clip lives inside a gsave/grestore pair that is
// reopened at the next change, and whatever state the grestore brings back
// is written again when next needed.
#include "gks_cnumeric.h"
#include "gks_devout.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_ps_internal.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/system.h"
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
#include "graphics/gks_ps_image.h"
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

constexpr int NUM_GRAY = G_BACK_COLR + 1;

// The settings of every PostScript output: the options given at an open
// stay for the later ones and for the copies of the window's picture; the
// gray table follows every colour definition, on every device.
struct Settings {
    float gray[NUM_GRAY] = {};
    float base_width = 1;
    int color_ps = 0;
    int reverse = 0;
    int portrait = 0;
    int eps = 0;
    float scale = 1.0f;
    float page_width = 11;
    float page_height = 8.5f;
};
Settings cfg;

// A PostScript workstation: its output and what it last wrote there.
// Pages: a clear of the workstation asks for a new page, which is begun
// by the next drawing, so that a clear of an empty page or one at the end
// leaves no blank page. An EPS file holds one picture: each further one
// goes to a file of its own, numbered after the first one's name.
struct PsWs : GKS_ws {
    FILE* output = nullptr;
    zor_gks::DevOut out_stream;
    int append = 0;
    float cur_gray = 0;
    int cur_rgb = -1;
    float cur_width = 1;
    float cur_type = 1;
    bool clip_saved = false;    // an EPS clip's gsave is open
    bool page_drawn = false;    // something is drawn on the current page
    bool page_pending = false;  // the next drawing begins a new page
    int picture_num = 0;        // pictures begun before the current one
    std::string file_name;      // the output as named at the open
    // The EPS box: where its line is in the file (-1: it cannot be
    // written again, as in a pipe), the extent of what is drawn (plot
    // units, cut to the clip), the clip and the line width (points).
    long box_at = -1;
    bool drawn_any = false;
    float ext_x0 = 0, ext_y0 = 0, ext_x1 = 0, ext_y1 = 0;
    float clip_x0 = -1e9f, clip_y0 = -1e9f, clip_x1 = 1e9f, clip_y1 = 1e9f;
    float line_pt = 0.33f;
    bool clip_path = false;  // the path being written is a clip, not drawn
};

// The current workstation's record; with no PostScript workstation
// current, a closed one that writes nothing.
PsWs& W() {
    if (PsWs* w = gks_ws_as<PsWs>(gks_dev_postscript)) return *w;
    static PsWs closed;
    return closed;
}

void start_drawing();
int ps_clip();

// ---- output ----

using zor_gks::CNumeric;

void vwrite(const char* mess, va_list ap) {
    PsWs& w = W();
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

// Writes a text as it is: no formatted printing for what has no number.
void put_text(const char* text) {
    PsWs& w = W();
    if (w.output != nullptr) std::fputs(text, w.output);
}

// A float as "%.<kDigits>f" writes it (0 to 6 digits), at p; the end. A
// float times a power of ten up to 10^6 is exact in a double (24 bits of
// mantissa and at most 20 of the power), so rounding that product to the
// nearest integer, ties to even, gives the digits printf gives from the
// exact value; a number beyond the range of plot coordinates, or no
// number, goes through std::to_chars, which rounds and names them the
// same way.
template <int kDigits>
char* fixed(char* p, char* end, float x) {
    static_assert(kDigits >= 0 && kDigits <= 6);
    // Constant powers: the divisions below become multiplications.
    constexpr unsigned long long kWhole = kDigits == 0   ? 1
                                          : kDigits == 1 ? 10
                                          : kDigits == 2 ? 100
                                          : kDigits == 3 ? 1000
                                          : kDigits == 4 ? 10000
                                          : kDigits == 5 ? 100000
                                                         : 1000000;
    const double v = std::fabs(static_cast<double>(x)) * static_cast<double>(kWhole);
    if (!(v < 1e15)) return std::to_chars(p, end, static_cast<double>(x), std::chars_format::fixed, kDigits).ptr;
    if (std::signbit(x)) *p++ = '-';
    const auto k = static_cast<unsigned long long>(std::nearbyint(v));
    p = std::to_chars(p, end, k / kWhole).ptr;
    if constexpr (kDigits > 0) {
        *p++ = '.';
        unsigned long long frac = k % kWhole;
        for (int d = kDigits - 1; d >= 0; d--) {
            p[d] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        p += kDigits;
    }
    return p;
}

// "%<width>.<digits>f": fixed() padded with blanks on the left.
template <int kDigits>
char* fixed(char* p, char* end, float x, int width) {
    char num[64];
    const char* e = fixed<kDigits>(num, num + sizeof num, x);
    const long len = e - num;
    for (long k = len; k < width && p < end; k++) *p++ = ' ';
    std::memcpy(p, num, static_cast<size_t>(len));
    return p + len;
}

// "head" and a count, on a line of its own ("%%PL:5").
void put_count(const char* head, int n) {
    PsWs& w = W();
    if (w.output == nullptr) return;
    char line[64];
    const size_t h = std::strlen(head);
    std::memcpy(line, head, h);
    char* p = std::to_chars(line + h, line + sizeof line - 1, n).ptr;
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(p - line), w.output);
}

// A text for a comment line: control characters become blanks, so that
// the text cannot end the comment and start PostScript of its own.
std::string comment_text(const char* text) {
    std::string s = text != nullptr ? text : "";
    for (char& c : s)
        if (std::iscntrl((unsigned char)c)) c = ' ';
    return s;
}

// Closes the stream without writing; true when everything written reached
// the file or the command, and the command ended well.
bool close_stream() { return W().out_stream.close(W().output); }

// Remembered values set to missing match no request: the next one is written.
void forget_state() {
    PsWs& w = W();
    w.cur_gray = ZOR_MISS_F;
    w.cur_rgb = ZOR_MISS;
    w.cur_width = ZOR_MISS_F;
    w.cur_type = ZOR_MISS_F;
}

// ---- colours ----

// A gray as the stroke colour, written in its shortest form ("0", "1",
// ".7").
void set_gray(float g) {
    PsWs& w = W();
    if (w.cur_gray == g) return;
    char text[16];
    {
        CNumeric c;
        std::snprintf(text, sizeof text, "%g", (double)g);
    }
    put("%s setgray\n", text[0] == '0' && text[1] == '.' ? text + 1 : text);
    w.cur_gray = g;
}

void set_rgb(int color) {
    PsWs& w = W();
    if (color == w.cur_rgb && w.cur_gray < 0) return;
    float r, g, b;
    if (const GKS_print_colr* p = gks_print_colr(color)) {
        r = g = b = p->gray;
    } else {
        r = g = b = 0;
        gget_color_rgb(color, &r, &g, &b);
    }
    if (W().output != nullptr) {
        char line[256];
        char* const end = line + sizeof line;
        char* q = fixed<2>(line, end, r, 4);
        *q++ = ' ';
        q = fixed<2>(q, end, g, 4);
        *q++ = ' ';
        q = fixed<2>(q, end, b, 4);
        static constexpr char kOp[] = " setrgbcolor\n";
        std::memcpy(q, kOp, sizeof kOp - 1);
        std::fwrite(line, 1, static_cast<size_t>(q - line) + sizeof kOp - 1, W().output);
    }
    w.cur_rgb = color;
    w.cur_gray = -1;
}

// ---- plot units ----

float dev_x(float ndc) { return xNDC_ps(ndc); }
float dev_y(float ndc) { return yNDC_ps(ndc); }

// The box line of an EPS picture: the rectangle (plot units) as the
// prologue places it, upright at the corner and scaled, outward to whole
// points (a hair of rounding error does not widen it). Blanks fill it to
// one width, so that the line can be written again in its place.
constexpr int BOX_LINE = 48;
void put_box(double x0, double y0, double x1, double y1) {
    const double s = cfg.scale;
    constexpr double eps_round = 1e-4;
    char line[BOX_LINE + 64];
    int n = std::snprintf(line, sizeof line, "%%%%BoundingBox: %d %d %d %d", (int)std::floor(s * x0 + eps_round),
                          (int)std::floor(s * y0 + eps_round), (int)std::ceil(s * x1 - eps_round),
                          (int)std::ceil(s * y1 - eps_round));
    while (n > 0 && n < BOX_LINE) line[n++] = ' ';
    put("%.*s\n", n, line);
}

// The drawing area (plot units).
void drawing_area(double* x0, double* y0, double* x1, double* y1) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    gget_win_offset(&wx, &wy);
    gget_win_size(&ww, &wh);
    *x0 = wx;
    *y0 = wy;
    *x1 = wx + ww;
    *y1 = wy + wh;
}

// The box of an EPS picture at its start: the drawing area, written again
// at the end as the extent of what was drawn where the file allows it.
void write_bounding_box() {
    PsWs& w = W();
    w.drawn_any = false;
    w.box_at = w.output != nullptr ? std::ftell(w.output) : -1;
    double x0, y0, x1, y1;
    drawing_area(&x0, &y0, &x1, &y1);
    put_box(x0, y0, x1, y1);
}

// What a point of a path covers (its line's width around it), cut to the
// clip, joins the extent.
void note_point(float x, float y, float half) {
    PsWs& w = W();
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const float x0 = std::max(x - half, w.clip_x0), x1 = std::min(x + half, w.clip_x1);
    const float y0 = std::max(y - half, w.clip_y0), y1 = std::min(y + half, w.clip_y1);
    if (x0 > x1 || y0 > y1) return;
    if (!w.drawn_any) {
        w.ext_x0 = x0;
        w.ext_y0 = y0;
        w.ext_x1 = x1;
        w.ext_y1 = y1;
        w.drawn_any = true;
        return;
    }
    w.ext_x0 = std::min(w.ext_x0, x0);
    w.ext_y0 = std::min(w.ext_y0, y0);
    w.ext_x1 = std::max(w.ext_x1, x1);
    w.ext_y1 = std::max(w.ext_y1, y1);
}

// At the end of an EPS picture: its box line written again as the extent
// of what was drawn, within the drawing area. A picture that drew nothing,
// or a file that cannot be written in place, keeps the drawing area.
void rewrite_bounding_box() {
    PsWs& w = W();
    if (!cfg.eps || w.box_at < 0 || !w.drawn_any || w.output == nullptr) return;
    double x0, y0, x1, y1;
    drawing_area(&x0, &y0, &x1, &y1);
    x0 = std::max(x0, (double)w.ext_x0);
    y0 = std::max(y0, (double)w.ext_y0);
    x1 = std::min(x1, (double)w.ext_x1);
    y1 = std::min(y1, (double)w.ext_y1);
    if (!(x0 < x1 && y0 < y1)) return;
    const long end = std::ftell(w.output);
    if (end < 0 || std::fseek(w.output, w.box_at, SEEK_SET) != 0) return;
    put_box(x0, y0, x1, y1);
    std::fseek(w.output, end, SEEK_SET);
}

// ---- the back end ----

int ps_polyline(int num_pt, const Gpt* pts) {
    start_drawing();
    int color = gget_line_colr();
    put_count("%%PL:", num_pt);
    gps_set_width(color, gget_line_width());
    gps_set_color(color);
    gps_set_type(gget_line_type());
    put_text("np\n");
    gps_move(pts[0].x, pts[0].y);
    for (int i = 1; i < num_pt; i++) gps_line(pts[i].x, pts[i].y);
    put_text("stroke\n");
    return 0;
}

int ps_fill_area(int num_pt, const Gpt* pts) {
    if (gget_fill_int_style() != GSOLID) return 0;
    start_drawing();
    put_count("%%FA:", num_pt);
    put_text("np\n");
    gps_move(pts[0].x, pts[0].y);
    for (int i = 1; i < num_pt; i++) gps_line(pts[i].x, pts[i].y);
    put_text("cp\n");
    gps_set_fill_color(gget_fill_colr());
    put_text("fill\n");
    return 0;
}

int ps_clear_region(const Glim* lim) {
    start_drawing();
    put("%%%%CLR\n");
    put_text("np\n");
    gps_move(lim->x_min, lim->y_min);
    gps_line(lim->x_min, lim->y_max);
    gps_line(lim->x_max, lim->y_max);
    gps_line(lim->x_max, lim->y_min);
    gps_line(lim->x_min, lim->y_min);
    put_text("cp\n");
    gps_set_fill_color(-1);
    put_text("fill\n");
    return 0;
}

int ps_message(const char* text) {
    put("%%%%Message: %s\n", comment_text(text).c_str());
    return 0;
}

// Stroke text: the comment with the text's point and the text (which the
// kernel has freed of control characters), then the text's state. The
// strokes are lines of the text width, whatever the line type.
int ps_text_begin(float x, float y, const char* text) {
    start_drawing();
    int color = gget_text_colr();
    if (W().output != nullptr) {
        char head[160];
        char* const end = head + sizeof head;
        std::memcpy(head, "%%TE:", 5);
        char* q = fixed<6>(head + 5, end, x);
        *q++ = ' ';
        q = fixed<6>(q, end, y);
        *q++ = ' ';
        std::fwrite(head, 1, static_cast<size_t>(q - head), W().output);
        put_text(comment_text(text).c_str());
        put_text("\n");
    }
    gps_set_width(color, gks_text_width());
    gps_set_color(color);
    gps_set_type(1);
    return 0;
}

// Points drawn in one path before it is stroked and continued.
constexpr int kMaxPathPoints = 30;

// One character: a path per stroke, a long stroke cut into paths of 30
// points that go on from the last one.
int ps_text_char(int npt, const Gpt* pts, const unsigned char* up) {
    put_text("np\n");
    int n = 0;  // points in the path
    for (int i = 0; i < npt; i++) {
        if (up[i] || n == 0) {
            // A character that begins with a pen-down point begins there.
            if (n >= 2) put_text("stroke\nnp\n");
            gps_move(pts[i].x, pts[i].y);
            n = 1;
            continue;
        }
        gps_line(pts[i].x, pts[i].y);
        if (++n == kMaxPathPoints) {
            put_text("stroke\nnp\n");
            gps_move(pts[i].x, pts[i].y);
            n = 1;
        }
    }
    if (n >= 2) put_text("stroke\n");
    return 0;
}

// Markers: the comment with their number, then their state.
int ps_marker_begin(int num_pt) {
    start_drawing();
    int color = gget_marker_colr();
    put_count("%%PM:", num_pt);
    gps_set_width(color, gks_mark_width());
    gps_set_color(color);
    gps_set_type(1);
    return 0;
}

int ps_marker_center(float x, float y, float* cx, float* cy) {
    *cx = xW_ps(x);
    *cy = yW_ps(y);
    return 0;
}

// One stroke list of a marker in plot units (y upwards, so shapes that
// point up on the screen point down here).
int ps_marker_stroke(int npt, const Gpt* pts) {
    put_text("np\n");
    gps_move_abs(pts[0].x, pts[0].y);
    for (int i = 1; i < npt; i++) gps_line_abs(pts[i].x, pts[i].y);
    put_text("stroke\n");
    return 0;
}

// The clip path: the current viewport widened by 0.1 point on each side.
int ps_clip() {
    PsWs& w = W();
    if (w.output == nullptr) return 0;
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    Gtran t;
    if (ginq_norm_tran(tran, nullptr, &t) != 0) return 0;
    float x0 = dev_x(t.vp.x_min) - 0.1f, x1 = dev_x(t.vp.x_max) + 0.1f;
    float y0 = dev_y(t.vp.y_min) - 0.1f, y1 = dev_y(t.vp.y_max) + 0.1f;
    w.clip_x0 = std::min(x0, x1);
    w.clip_x1 = std::max(x0, x1);
    w.clip_y0 = std::min(y0, y1);
    w.clip_y1 = std::max(y0, y1);
    if (cfg.eps) {
        if (w.clip_saved) {
            put("grestore\n");
            forget_state();
        }
        put("gsave\n");
        w.clip_saved = true;
    } else {
        put("initclip\n");
    }
    put_text("np\n");
    w.clip_path = true;
    gps_move_abs(x0, y0);
    gps_line_abs(x0, y1);
    gps_line_abs(x1, y1);
    gps_line_abs(x1, y0);
    w.clip_path = false;
    put_text("cp\n");
    put("clip\n");
    return 0;
}

// The page set-up of the prologue: from the save object to the plot line.
void write_page_setup(const std::string& title) {
    PsWs& w = W();
    if (!w.append) {
        if (!cfg.eps) put("/saveobj save def\n");
        put("/inch {72 mul} def\n/dot {.33 mul} def\n/mv {moveto} def\n/ln {lineto} def\n");
        put("/lw {setlinewidth} def\n/np {newpath} def\n/cp {closepath} def\n");
        if (cfg.eps) {
            // Upright at the corner: the box holds the picture as drawn.
        } else if (!cfg.portrait) {
            put("90 rotate\n");
            put(".25 inch -%.2f inch translate\n", cfg.page_height - 0.25);
        } else {
            put(".25 inch .25 inch translate\n");
        }
        put(cfg.color_ps ? "0 0 0 setrgbcolor\n" : "0 setgray\n");
        put("2 setlinejoin\n1 dot lw\n[] 0 setdash\n");
        if (cfg.scale != 1) put("%.2f %.2f scale\n", cfg.scale, cfg.scale);
        put("%%%%Begin plot\n");
    } else {
        put(cfg.color_ps ? "0 0 0 setrgbcolor\n" : "0 setgray\n");
        put("1 dot lw\n[] 0 setdash\n");
    }
    put("%%%%ZOR Plot: %s\n", title.c_str());
    // The state the set-up wrote; a base width other than 1 makes the
    // first line write its width.
    w.cur_gray = 0;
    w.cur_rgb = -1;
    w.cur_width = cfg.base_width == 1 ? 1 : ZOR_MISS_F;
    w.cur_type = 1;
    w.line_pt = 0.33f;
}

// The end of a page: the trailer without the end of the file.
void write_page_end() {
    PsWs& w = W();
    if (w.clip_saved) put("grestore\n");
    w.clip_saved = false;
    put("%%%%End of plot\n");
    if (!w.append) {
        if (!cfg.eps) put("saveobj restore\n");
        put("showpage\n");
    }
}

// The name of EPS picture n (counted from 0) of the output `name`: the
// first keeps it, a later one has "_NN" before the extension.
std::string numbered_name(const std::string& name, int n) {
    if (n == 0 || name.empty() || name[0] == '|') return name;
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 ||
        (name[0] == '+' && dot == 1))
        dot = name.size();
    char num[16];
    std::snprintf(num, sizeof num, "_%02d", n);
    return name.substr(0, dot) + num + name.substr(dot);
}

// Begins the page a clear asked for: a new page of the same file, or for
// EPS a new file. The current clip is set again on it.
void begin_new_page() {
    PsWs& w = W();
    w.page_pending = false;
    w.page_drawn = false;
    w.picture_num++;
    if (cfg.eps) {
        gps_close_file();
        std::string name = numbered_name(w.file_name, w.picture_num);
        int n = w.picture_num;
        if (gps_open_file(name.c_str()) == nullptr) {
            gerr_printf("gclear_ws", "unable to open postscript file %s: %s\n", name.c_str(), w.out_stream.why());
            ZOR_set_status(ZOR_EXIT_OUTPUT);
            return;
        }
        w.picture_num = n;
        gps_init();
        gps_init_file();
    } else {
        write_page_end();
        // An appended picture has no page end of its own; its pages do.
        if (w.append) put("showpage\n");
        write_page_setup(comment_text(gget_win_title()));
    }
    ps_clip();
}

// Before each drawing: the new page a clear asked for.
void start_drawing() {
    PsWs& w = W();
    if (w.page_pending && w.output != nullptr) begin_new_page();
    w.page_drawn = true;
}

// A clear: the next drawing begins a new page, when this one has any.
int ps_clear() {
    PsWs& w = W();
    if (w.page_drawn) w.page_pending = true;
    return 0;
}

int ps_background(const char* /*text*/, bool /*keep_picture*/) {
    gpaper_background(1, 1, 1);
    return 0;
}

int ps_close() { return gps_close_file(); }

// Applies the PostScript option words of the comma list `words`
// (`count` of them from `list`).
void apply_options(int count, char** list, float* width, float* height) {
    for (int i = 0; i < count; i++) {
        const char* w = list[i];
        const char* value = nullptr;
        float pw, ph;
        if (stricmp(w, "port") == 0) {
            gps_set_orient(1);
        } else if (stricmp(w, "land") == 0) {
            gps_set_orient(0);
        } else if (stricmp(w, "eps") == 0) {
            gps_set_EPS(1);
        } else if (stricmp(w, "noeps") == 0) {
            gps_set_EPS(0);
        } else if (stricmp(w, "color") == 0) {
            gps_set_colorPS(1);
            gset_inverse(1);
        } else if (stricmp(w, "gray") == 0) {
            gps_set_colorPS(0);
        } else if (gks_option_value(w, "scale", &value)) {
            float v;
            if (gks_option_number(w, value, GKS_MIN_SCALE, GKS_MAX_SCALE, &v)) gps_set_scale(v);
        } else if (gks_option_value(w, "lwidth", &value)) {
            float v;
            if (gks_option_number(w, value, 0, GKS_MAX_BASE_WIDTH, &v)) gps_set_base_width((int)v);
        } else if (gks_option_value(w, "sz", &value)) {
            if (gks_option_page(w, value, &pw, &ph)) {
                *width = pw;
                *height = ph;
            }
        } else if (gks_page_size(w, &pw, &ph)) {
            *width = pw;
            *height = ph;
        } else {
            gks_option_unknown("PostScript", w,
                               "port, land, eps, noeps, color, gray, scale=, lwidth=, sz= and the page names letter, "
                               "legal, 11x17, a1 to a4, b1 to b4 and ansid");
        }
    }
}

void apply_option_text(const char* text, float* width, float* height) {
    if (text == nullptr || text[0] == '\0') return;
    int n = 0;
    char** words = nullptr;
    parse_string(text, ',', &n, &words);
    apply_options(n, words, width, height);
    free_parsed_array(n, words);
}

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
        int n = std::sscanf(geom, "%dx%d%d%d", &a, &b, &c, &d);
        if (n == 4 || n == 2) {
            if (a > 0 && b > 0) {
                w = (int)(a * 0.72);
                h = (int)(b * 0.72);
            }
            if (n == 4) {
                x = (int)(c * 0.72);
                y = (int)(d * 0.72);
            }
        } else if (std::sscanf(geom, "%d%d", &a, &b) == 2) {
            x = (int)(a * 0.72);
            y = (int)(b * 0.72);
        }
    }
    gset_xsize(w, h);
    gset_xoff(x, y);
}

GKS_ws* ps_create() { return new PsWs; }

// A workstation released while its output is open (an open without a
// close) closes the output without writing.
void ps_destroy(GKS_ws* ws) {
    PsWs* w = static_cast<PsWs*>(ws);
    if (w->output != nullptr) w->out_stream.close(w->output);
    delete w;
}

int ps_open(int argc, char** argv) {
    PsWs& w = W();
    CNumeric c;  // option and geometry numbers
    gset_cache(0);
    gset_redraw(0);
    const char* name = argc > 0 && argv[0][0] != '\0' ? argv[0] : nullptr;
    if (name == nullptr) name = getenv("zorps_print");
    if (name == nullptr) name = getenv("PSPRINT");
    if (name == nullptr) name = "zor.ps";
    if (gps_open_file(name) == nullptr) {
        gerr_printf("gopen_ws", "unable to open postscript file %s: %s\n", name, w.out_stream.why());
        return -1;
    }
    w.file_name = name;
    w.picture_num = 0;
    gset_win_depth(10);

    float width = 11, height = 8.5f;
    gps_init();
    apply_option_text(getenv("zorps_param"), &width, &height);
    if (argc > 1) apply_options(argc - 1, argv + 1, &width, &height);

    // Landscape: the long side is the width; portrait: the short one.
    int long_side = (int)(72 * ((double)width - 0.5));
    int short_side = (int)(72 * ((double)height - 0.5));
    if (cfg.portrait)
        gset_xsize(short_side, long_side);
    else
        gset_xsize(long_side, short_side);
    gset_xoff(0, 0);
    gps_set_size(width, height);

    // The geometry comes before the prologue, whose EPS bounding box is
    // the drawing area as placed.
    const char* geom = RES_get("geometry");
    if (geom == nullptr) geom = getenv("zorps_geometry");
    if (geom == nullptr) geom = getenv("PSGEOMETRY");
    apply_geometry(geom);
    gps_init_file();
    return 0;
}

// What a gray page prints: a band in the shade of its colour, a line,
// marker or text in the black pen, a print colour in its own gray, and
// the paper white. A colour page prints the colours.
float ps_printed_gray(int ind, int fill) {
    if (cfg.color_ps) return -1;
    if (const GKS_print_colr* p = gks_print_colr(ind)) return p->gray;
    if (fill == 0) return 0;
    return ind == -1 ? 1 : gps_get_gray(ind);
}

}  // namespace

const GKS_dev gks_dev_postscript = {
    .type = DEV_POSTSCRIPT,
    .init_kind = 2,
    .records = true,
    .print_colors = true,
    .pages = true,
    .interactive = false,
    .open = ps_open,
    .close = ps_close,
    .clear = ps_clear,
    .hold = nullptr,
    .reinit = nullptr,
    .ready = nullptr,
    .resize = nullptr,
    .polyline = ps_polyline,
    .fill_area = ps_fill_area,
    .clear_region = ps_clear_region,
    .line_color = nullptr,
    .line_width = nullptr,
    .line_type = nullptr,
    .fill_color = nullptr,
    .fill_style = nullptr,
    .fill_index = nullptr,
    .alloc_color = gpaper_alloc_colr,
    .recolor = nullptr,
    .color_value = nullptr,
    .background = ps_background,
    .clip = ps_clip,
    .viewport = gpaper_viewport,
    .image = gps_image,
    .overlay_image = nullptr,
    .message = ps_message,
    .text_begin = ps_text_begin,
    .text_char = ps_text_char,
    .server_text = nullptr,
    .text_shadow = nullptr,
    .text_color = nullptr,
    .text_width = nullptr,
    .marker_unit = 7.2f,
    .marker_begin = ps_marker_begin,
    .marker_center = ps_marker_center,
    .marker_stroke = ps_marker_stroke,
    .marker_shadow = nullptr,
    .marker_color = nullptr,
    .marker_width = nullptr,
    .zero_width_is_one = true,
    .record = nullptr,
    .create = ps_create,
    .destroy = ps_destroy,
    // Gray output draws every line black.
    .stroke_colours = gps_get_colorPS,
    .printed_gray = ps_printed_gray,
};

void gks_ps_reset_module() {
    cfg = Settings();
    gks_option_reset();
    // The kernel's reset has released the workstations: this is the
    // closed stand-in.
    PsWs& w = W();
    if (w.output != nullptr) close_stream();
    w.append = 0;
    w.cur_gray = 0;
    w.cur_rgb = -1;
    w.cur_width = 1;
    w.cur_type = 1;
    w.clip_saved = false;
    w.page_drawn = w.page_pending = false;
    w.picture_num = 0;
    w.file_name.clear();
}
ZOR_RESET_REGISTER(414, gks_ps_reset_module)

FILE* gps_open_file(const char* filename) {
    PsWs& ws = W();
    if (ws.output != nullptr) close_stream();
    ws.append = 0;
    ws.clip_saved = false;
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

int gps_init() {
    PsWs& w = W();
    w.cur_gray = 0;
    w.cur_rgb = -1;
    w.cur_width = 1;
    w.cur_type = 1;
    return 0;
}

int gps_set_size(float x, float y) {
    cfg.page_width = x;
    cfg.page_height = y;
    return 0;
}

int gps_set_color_rep(int ind, float red, float green, float blue) {
    PsWs& w = W();
    if (ind == -1) ind = G_BACK_COLR;
    if (ind < 0 || ind >= NUM_GRAY) return 0;
    double g = (0.9 * red + green + 0.8 * blue) / 2.7;
    cfg.gray[ind] = (float)(cfg.reverse ? 1 - g : g);
    // A redefined colour that is current is written anew at its next use.
    if (ind == w.cur_rgb || (ind == G_BACK_COLR && w.cur_rgb == -1)) w.cur_rgb = ZOR_MISS;
    return 0;
}

float gps_get_gray(int ind) {
    if (const GKS_print_colr* p = gks_print_colr(ind)) return p->gray;
    if (ind == -1) ind = G_BACK_COLR;
    if (ind < 0 || ind >= NUM_GRAY) return 0;
    return cfg.gray[ind];
}

int gps_set_color(int color) {
    if (const GKS_print_colr* p = gks_print_colr(color)) {
        set_gray(p->gray);
    } else if (cfg.color_ps) {
        set_rgb(color);
    } else {
        set_gray(0);
    }
    return 0;
}

int gps_set_fill_color(int color) {
    PsWs& w = W();
    if (cfg.color_ps) {
        set_rgb(color);
    } else if (gget_fill_print_solid()) {
        put("0 setgray\n");
        w.cur_gray = 0;
    } else if (color == -1) {
        set_gray(1);
    } else {
        float g = gps_get_gray(color);
        if (g != w.cur_gray) {
            put("%3.3f setgray\n", g);
            w.cur_gray = g;
        }
    }
    return 0;
}

int gps_set_base_width(int width) {
    cfg.base_width = (float)width;
    return 0;
}

int gps_set_width(int color, float width) {
    PsWs& w = W();
    const GKS_print_colr* p = gks_print_colr(color);
    const int factor = p != nullptr ? p->factor : 0;
    if (factor != 0) {
        float eff = (float)factor * width;
        if (eff != w.cur_width) {
            const int dots = (int)(width * cfg.base_width * (float)factor);
            put("%d dot lw\n", dots);
            w.line_pt = 0.33f * (float)dots;
        }
        w.cur_width = eff;
    } else {
        float bold = (float)gget_line_print_bold();
        float eff = bold * width;
        if (eff != w.cur_width) {
            put("%2.1f dot lw\n", cfg.base_width * width * bold);
            w.line_pt = 0.33f * cfg.base_width * width * bold;
        }
        w.cur_width = eff;
    }
    return 0;
}

int gps_set_type(int type) {
    PsWs& w = W();
    if ((float)type == w.cur_type) return 0;
    if (const GKS_dash* d = gks_dash(type)) {
        put("[");
        for (int i = 0; i < d->count; i++) put(i > 0 ? " %d" : "%d", d->lengths[i]);
        put("] 0 setdash\n");
    } else if (type == 1) {
        put("[] 0 setdash\n");
    }
    w.cur_type = (float)type;
    return 0;
}

int gps_printf(const char* mess, ...) {
    va_list ap;
    va_start(ap, mess);
    vwrite(mess, ap);
    va_end(ap);
    return 0;
}

int gps_move(float x, float y) { return gps_move_abs(xW_ps(x), yW_ps(y)); }
int gps_line(float x, float y) { return gps_line_abs(xW_ps(x), yW_ps(y)); }

namespace {

// "x y op" with both numbers as "%3.2f" writes them, without the
// formatted printing that would otherwise take most of the time of a page
// of map lines.
void point_op(float x, float y, const char* op) {
    PsWs& w = W();
    if (w.output == nullptr) return;
    // Half the line width, and a hair more than half a point for any
    // anti-aliasing a viewer may add.
    if (cfg.eps && !w.clip_path) note_point(x, y, std::max(w.line_pt, 0.0f) / 2 + 0.5f);
    if (!std::isfinite(x) || !std::isfinite(y)) {
        put("%3.2f %3.2f %s\n", x, y, op);
        return;
    }
    char line[128];
    char* end = line + sizeof line;
    char* p = fixed<2>(line, end, x);
    *p++ = ' ';
    p = fixed<2>(p, end, y);
    *p++ = ' ';
    *p++ = op[0];
    *p++ = op[1];
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(p - line), w.output);
}

}  // namespace

int gps_move_abs(float x, float y) {
    point_op(x, y, "mv");
    return 0;
}

int gps_line_abs(float x, float y) {
    point_op(x, y, "ln");
    return 0;
}

int gps_set_EPS(int val) {
    cfg.eps = val;
    return 1;
}

int gps_set_orient(int val) {
    cfg.portrait = val;
    return 1;
}

int gps_set_scale(float val) {
    if (!(val > 0) || !std::isfinite(val)) {
        MESS_print(M_WARN, "gps_set_scale: invalid scale ignored, %.2f kept\n", cfg.scale);
        return -1;
    }
    cfg.scale = val;
    return 1;
}

int gps_set_colorPS(int val) {
    cfg.color_ps = val;
    return 1;
}

int gps_set_reverse(int val) {
    cfg.reverse = val;
    return 1;
}

int gps_get_colorPS() { return cfg.color_ps; }

int gps_init_file() {
    PsWs& w = W();
    if (w.output == nullptr) return 0;
    std::string title = comment_text(gget_win_title());
    if (!w.append) {
        if (cfg.eps) {
            put("%%!PS-Adobe-3.0 EPSF-3.0\n");
            write_bounding_box();
        } else {
            put("%%!PS-Adobe-1.0\n");
        }
        put("%%%%Title: ZOR Graphics Display: %s\n", title.c_str());
        put("%%%%Creator: ZOR Postscript Processor-2.0\n");
        std::time_t now = std::time(nullptr);
        char date[64];
        struct tm tm_now;
        localtime_r(&now, &tm_now);
        if (std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tm_now) == 0) date[0] = '\0';
        put("%%%%CreationDate: %s\n", date);
        put("%%%%EndComments\n");
        put("%%%%Postscript initialization\n");
        if (!cfg.eps) put("30 dict begin\n");
    }
    write_page_setup(title);
    return 0;
}

int gps_close_file() {
    PsWs& w = W();
    if (w.output == nullptr) return -1;
    write_page_end();
    rewrite_bounding_box();
    if (!w.append) {
        if (!cfg.eps) put("end\n");
        put("%%%%EOF\n");
    }
    w.page_drawn = w.page_pending = false;
    if (!close_stream()) return -1;
    MESS_print(M_MESS, "Created Postscript file\n");
    return 0;
}

int gps_start_drawing() {
    start_drawing();
    return 0;
}

int gps_note_area(float x0, float y0, float x1, float y1) {
    if (cfg.eps && W().output != nullptr) {
        note_point(x0, y0, 0);
        note_point(x1, y1, 0);
    }
    return 0;
}

// ---- rules shared by the file devices ----

namespace {
struct Page {
    const char* name;
    float width, height;
};
const Page pages[] = {
    {"letter", 11, 8.5f},      {"legal", 14, 8.5f},       {"11x17", 17, 11},         {"a4", 11.69f, 8.26f},
    {"a3", 16.54f, 11.69f},    {"a2", 23.39f, 16.54f},    {"a1", 33.11f, 23.39f},    {"b4", 14.33f, 10.12f},
    {"b3", 20.27f, 14.33f},    {"b2", 28.66f, 20.27f},    {"b1", 40.55f, 28.66f},    {"ansid", 34, 22},
};

// The option words already refused in the run ("device:word"): a device
// opened again for every plot tells of each once.
constinit std::vector<std::string> refused_options;
}  // namespace

void gks_option_unknown(const char* device, const char* word, const char* words) {
    if (word == nullptr || word[0] == '\0') return;
    const std::string key = std::string(device) + ":" + word;
    for (const std::string& r : refused_options)
        if (r == key) return;
    refused_options.push_back(key);
    MESS_print(M_WARN, "gopen_ws: unknown %s option \"%s\": it is ignored; the options are %s\n", device, word, words);
}

void gks_option_reset() { refused_options.clear(); }

bool gks_page_size(const char* word, float* width, float* height) {
    if (word == nullptr) return false;
    for (const Page& p : pages)
        if (stricmp(word, p.name) == 0) {
            *width = p.width;
            *height = p.height;
            return true;
        }
    return false;
}

bool gks_option_value(const char* word, const char* key, const char** value) {
    int n = (int)std::strlen(key);
    if (word == nullptr || strnicmp(word, key, n) != 0 || word[n] == '\0' || word[n + 1] == '\0') return false;
    *value = word + n + 1;
    return true;
}

bool gks_option_number(const char* word, const char* value, float lo, float hi, float* number) {
    char* end = nullptr;
    const double v = std::strtod(value, &end);
    if (end != value && *end == '\0' && v >= lo && v <= hi) {
        *number = static_cast<float>(v);
        return true;
    }
    MESS_print(M_WARN, "gopen_ws: page option %s refused: a number from %g to %g is needed\n", word,
               static_cast<double>(lo), static_cast<double>(hi));
    return false;
}

bool gks_option_page(const char* word, const char* value, float* width, float* height) {
    float w = 0, h = 0;
    char rest = '\0';
    if (std::sscanf(value, "%fx%f%c", &w, &h, &rest) == 2 && w > 0 && h > 0 && w < 1000 && h < 1000) {
        *width = w;
        *height = h;
        return true;
    }
    MESS_print(M_WARN, "gopen_ws: page option %s refused: a size WxH in inches below 1000 is needed\n", word);
    return false;
}

void gks_panel_geometry(const char* geom, int* x, int* y, int* width, int* height) {
    float sx = 1, sy = 1, ox = 0, oy = 0;
    std::sscanf(geom + 1, "%fx%f+%f+%f", &sx, &sy, &ox, &oy);
    // NaN takes the lower end.
    auto clampf = [](float v, float lo, float hi) { return v >= lo ? (v > hi ? hi : v) : lo; };
    float fx, fy, fw, fh;
    if (sx > 1) {
        // A grid of sx by sy panels; the area is column ox and row oy,
        // rows counted from the top.
        sx = clampf(sx, 1, 8);
        sy = clampf(sy, 1, 8);
        ox = clampf(ox, 0, sx - 1);
        oy = clampf(oy, 0, sy - 1);
        fw = 1 / sx;
        fh = 1 / sy;
        fx = ox / sx;
        fy = 1 - (1 + oy) / sy;
    } else {
        // Fractions of the drawing area (at most all of it); an empty size
        // stands for all. An offset beyond a whole area places nothing on
        // the page: it is held within one area (0 for no number), so that
        // the sizes below stay numbers of pixels.
        fw = sx > 0 ? sx : 1;
        fh = sy > 0 ? clampf(sy, 0, 1) : 1;
        fx = ox == ox ? clampf(ox, -1, 1) : 0;
        fy = oy == oy ? clampf(oy, -1, 1) : 0;
    }
    *x = (int)(fx * (float)*width);
    *y = (int)(fy * (float)*height);
    *width = (int)(fw * (float)*width);
    *height = (int)(fh * (float)*height);
}
