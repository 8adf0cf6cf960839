// Text: attributes, the text primitive, the stroke renderer, stroke-font
// files, X server fonts and the font list. The strokes are worked out here
// in world units; the device's back end draws them.
#include "graphics/gks_text.h"
#include "graphics/gks_text_internal.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

constexpr int kMaxFontDb = 15000;  // values of a stroke table
constexpr int kMaxFonts = 40;      // entries of a font list
constexpr int kMaxListFile = 10;   // entries of a "fi:" list file
constexpr int kAbbrLen = 10;       // short name and its terminator
constexpr int kNameLen = 100;      // file name and its terminator
constexpr int kFontListLen = 80;
constexpr int kPenUp = 128;   // x of 128 or more: pen up
constexpr int kEndChar = 255;  // x of 255: end of the character
constexpr int kBlankWidth = 40;
constexpr int kMaxXPoints = 30;  // points drawn at once

// An entry of the font list.
struct FontEntry {
    char abbr[kAbbrLen];
    char name[kNameLen];
    int type;
};

// The text module's state: the attributes, the font list and the loaded
// font, and the hooks that see the strokes.
struct TextState {
    // Text attributes.
    int text_color = 1;
    float text_width = 1.0f;
    float text_height = 0.01f;
    float text_expan = 1.0f;
    float text_space = 0.25f;
    float text_char_space = 0;
    Gtext_hor horiz_align = GNORMAL_HOR;
    Gtext_ver vert_align = GNORMAL_VERT;
    float upx = 0, upy = 1;
    int font_ind = 1;
    int drop_shadow = 0;
    int drop_color = 1;
    GC text_gc = nullptr;

    // The font list.
    FontEntry fonts[kMaxFonts] = {};
    int num_fonts = 0;
    char font_list[kFontListLen] = "";

    // The loaded font.
    int font_type = 0;  // 0 none, 1 stroke font, 2 server font
    XFontStruct* font_info = nullptr;
    unsigned char font_db[kMaxFontDb] = {};
    int font_db_len = 0;
    int font_index[256] = {};
    unsigned char font_size[256] = {};
    // The box of each character's stroke points, pen-up points included:
    // smallest and largest x and y (x_min > x_max: no points).
    unsigned char stroke_x_min[256] = {}, stroke_x_max[256] = {};
    unsigned char stroke_y_min[256] = {}, stroke_y_max[256] = {};

    void (*stroke_hook)(int npt, const Gpt* pts, const unsigned char* up) = nullptr;
    void (*begin_hook)(float x, float y, const char* text) = nullptr;
};
constinit TextState ts;

void empty_tables() {
    for (int i = 0; i < 256; i++) {
        ts.font_index[i] = -1;
        ts.font_size[i] = 0;
        ts.stroke_x_min[i] = ts.stroke_y_min[i] = 255;
        ts.stroke_x_max[i] = ts.stroke_y_max[i] = 0;
    }
    ts.font_db_len = 0;
}

void free_server_font() {
    if (ts.font_info != nullptr && gget_display() != nullptr) XFreeFont(gget_display(), ts.font_info);
    ts.font_info = nullptr;
}

bool not_open(const char* func) {
    if (gchk_graphics()) return false;
    gerr_printf(func, "GKS not opened\n");
    return true;
}

// Whether the text attributes fit the transformation the text is drawn
// under: its height, and its characters' width and spacing (the height
// times the expansion and the spacings), each at most G_MAX_SIZE in NDC.
// A height is judged where it is drawn, as a transformation chosen after
// it was set may make it far larger.
bool text_fits() {
    const double h = glen_NDC(ts.text_height);
    const double spread = std::fmax(1.0, std::fmax(std::fabs((double)ts.text_space),
                                                   std::fabs((double)ts.text_char_space * (1.0 + ts.text_space))));
    return h <= G_MAX_SIZE && h * ts.text_expan * spread <= G_MAX_SIZE;
}

// The message of a text refused by text_fits.
void text_too_large() {
    int tran = 0;
    ginq_cur_norm_tran_num(nullptr, &tran);
    gerr_printf("gtext", "text too large to draw at height %g and expansion %g in transformation %d\n",
                static_cast<double>(ts.text_height), static_cast<double>(ts.text_expan), tran);
}

// Reads whitespace-separated tokens from a font file.
class Tokens {
public:
    explicit Tokens(FILE* f) : f_(f) {}
    // The next word; false at the end of the file.
    bool word(std::string& w) {
        w.clear();
        int c;
        while ((c = std::getc(f_)) != EOF && std::isspace(c)) {
        }
        while (c != EOF && !std::isspace(c)) {
            if (w.size() < 64) w += (char)c;
            c = std::getc(f_);
        }
        return !w.empty();
    }
    // The next integer; false at the end of the file or for a word that
    // is not a whole number (kept as last()).
    bool integer(long* v) {
        if (!word(last_)) return false;
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(last_.c_str(), &end, 10);
        if (end == last_.c_str() || *end != '\0' || errno != 0) return false;
        *v = n;
        return true;
    }
    // The word the last integer() read; empty at the end of the file.
    const std::string& last() const { return last_; }

private:
    FILE* f_;
    std::string last_;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the stroke table and the start positions of a font file into the
// tables; for a damaged file, what is wrong with it (the caller then empties
// the tables again), else an empty text.
std::string read_stroke_font(FILE* f) {
    Tokens tok(f);
    long v;
    if (!tok.integer(&v))
        return tok.last().empty() ? "the file is empty" : "\"" + tok.last() + "\" is not a whole number";
    const bool labelled = v != kEndChar;
    std::string label;
    int n = 0;
    if (labelled) {
        if (!tok.word(label)) return "the file ends before the label of the header";
    } else {
        ts.font_db[n++] = kEndChar;
    }
    bool ended = false;
    while (!ended) {
        if (!tok.integer(&v))
            return tok.last().empty() ? "the file ends before the end mark 254 of the stroke table"
                                      : "\"" + tok.last() + "\" in the stroke table is not a whole number";
        if (v < 0 || v > 255) return "stroke value " + std::to_string(v) + " is not 0 to 255";
        if (v == 254) {
            v = kEndChar;
            ended = true;
        }
        if (n >= kMaxFontDb) return "the stroke table holds more than " + std::to_string(kMaxFontDb) + " values";
        ts.font_db[n++] = (unsigned char)v;
        if (labelled && v == kEndChar && !ended && !tok.word(label))
            return "the file ends before the label of a character";
    }
    ts.font_db_len = n;
    for (int c = 0; c < 256; c++) {
        if (!tok.integer(&v))
            return tok.last().empty()
                       ? "the file ends after " + std::to_string(c) + " of the 256 start positions"
                       : "\"" + tok.last() + "\" among the start positions is not a whole number";
        if (v != -1 && (v < 0 || v >= n))
            return "start position " + std::to_string(v) + " of character " + std::to_string(c) +
                   " lies outside the stroke table of " + std::to_string(n) + " values";
        ts.font_index[c] = (int)v;
    }
    // A character's width is its largest x; its pairs end at an x of 255.
    for (int c = 0; c < 256; c++) {
        if (ts.font_index[c] < 0) continue;
        int width = 0;
        int x_min = 255, x_max = 0, y_min = 255, y_max = 0;
        for (int i = ts.font_index[c]; i + 1 < n && ts.font_db[i] != kEndChar; i += 2) {
            int x = ts.font_db[i] >= kPenUp ? ts.font_db[i] - kPenUp : ts.font_db[i];
            if (x > width) width = x;
            const int y = ts.font_db[i + 1];
            x_min = std::min(x_min, x), x_max = std::max(x_max, x);
            y_min = std::min(y_min, y), y_max = std::max(y_max, y);
        }
        ts.font_size[c] = (unsigned char)width;
        if (x_min <= x_max) {
            ts.stroke_x_min[c] = (unsigned char)x_min, ts.stroke_x_max[c] = (unsigned char)x_max;
            ts.stroke_y_min[c] = (unsigned char)y_min, ts.stroke_y_max[c] = (unsigned char)y_max;
        }
    }
    ts.font_size[(unsigned char)' '] = kBlankWidth;
    return "";
}

// Adds a font list entry, cutting overlong names with a warning.
void add_font(const char* abbr, const char* name) {
    if (ts.num_fonts >= kMaxFonts) return;
    FontEntry& e = ts.fonts[ts.num_fonts++];
    if (std::strlen(abbr) >= (size_t)kAbbrLen)
        MESS_print(M_WARN, "gsetup_fonts: font name cut to %d characters: %s\n", kAbbrLen - 1, abbr);
    if (std::strlen(name) >= (size_t)kNameLen)
        MESS_print(M_WARN, "gsetup_fonts: font file name cut to %d characters: %s\n", kNameLen - 1, name);
    zor_strlcpy(e.abbr, abbr, kAbbrLen);
    zor_strlcpy(e.name, name, kNameLen);
    e.type = 0;
}

File open_in_path(const char* name, std::string* full) {
    char path[FILE_NAME_LEN];
    if (FILE_add_path(RES_get("file_path"), name, path) == nullptr) {
        *full = name;
        return nullptr;
    }
    *full = path;
    return File(FILE_open(path, "r"));
}

// Reads a list file: at most `limit` entries of a short name and a file
// name. With `rest_of_line` the file name runs to the end of the line,
// else it is one word. Lines end in LF, CR LF or CR.
void read_list_file(FILE* f, int limit, bool rest_of_line) {
    constexpr size_t kLineMax = 511;
    TextLines lines(f);
    std::string text;
    bool warned = false;
    while (lines.next(text)) {
        if (text.size() > kLineMax) text.resize(kLineMax);  // the rest of a long line is passed over
        char line[kLineMax + 1];
        std::memcpy(line, text.c_str(), text.size() + 1);
        char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '\0') continue;
        char* abbr = p;
        while (*p != '\0' && !std::isspace((unsigned char)*p)) p++;
        if (*p != '\0') *p++ = '\0';
        while (*p == ' ' || *p == '\t') p++;
        char* name = p;
        if (rest_of_line) {
            wstrim_string(name);
        } else {
            while (*p != '\0' && !std::isspace((unsigned char)*p)) p++;
            *p = '\0';
        }
        if (ts.num_fonts >= limit) {
            if (!warned) MESS_print(M_WARN, "gsetup_fonts: font list holds more than %d fonts\n", limit);
            warned = true;
            continue;
        }
        add_font(abbr, name);
    }
}

void x_points_draw(const XPoint* pts, int n) {
    if (n >= 2)
        XDrawLines(gget_display(), gget_draw_window(), ts.text_gc, const_cast<XPoint*>(pts), n, CoordModeOrigin);
}

short pixel(float v) { return (short)(int)(v + 0.5f); }

// Hands one character's strokes to the device (or to a test's hook).
void emit_char(int npt, const Gpt* pts, const unsigned char* up) {
    if (npt <= 0) return;
    if (ts.stroke_hook != nullptr) {
        ts.stroke_hook(npt, pts, up);
        return;
    }
    const GKS_dev* dev = gks_dev();
    if (dev->text_char) dev->text_char(npt, pts, up);
}

}  // namespace

void gks_text_reset_module() {
    greset_text();
    ts.drop_shadow = 0;
    ts.drop_color = 1;
    ts.text_gc = nullptr;
    ts.font_info = nullptr;
    ts.font_type = 0;
    ts.num_fonts = 0;
    ts.font_list[0] = '\0';
    ts.stroke_hook = nullptr;
    ts.begin_hook = nullptr;
    empty_tables();
}
ZOR_RESET_REGISTER(408, gks_text_reset_module)

void gks_text_set_stroke_hook(void (*hook)(int npt, const Gpt* pts, const unsigned char* up)) {
    ts.stroke_hook = hook;
}

void gks_text_set_begin_hook(void (*hook)(float x, float y, const char* text)) { ts.begin_hook = hook; }

int gks_text_font_type() { return ts.font_type; }
int gks_text_num_fonts() { return ts.num_fonts; }
const char* gks_text_font_name(int i) { return i >= 1 && i <= ts.num_fonts ? ts.fonts[i - 1].name : nullptr; }
int gks_text_font_width(int c) { return c >= 0 && c < 256 ? ts.font_size[c] : 0; }
int gks_text_font_start(int c) { return c >= 0 && c < 256 ? ts.font_index[c] : -1; }
int gks_text_font_value(int i) { return i >= 0 && i < ts.font_db_len ? ts.font_db[i] : -1; }
int gks_text_font_len() { return ts.font_db_len; }
int gks_text_font_ind() { return ts.font_ind; }
float gks_text_height() { return ts.text_height; }
float gks_text_expan() { return ts.text_expan; }
float gks_text_width() { return ts.text_width; }
float gget_text_width() { return ts.text_width; }
float gks_text_space() { return ts.text_space; }
float gks_text_char_space() { return ts.text_char_space; }
void gks_text_up(float* x, float* y) {
    *x = ts.upx;
    *y = ts.upy;
}
XFontStruct* gks_text_server_font() { return ts.font_info; }

// ---- attributes ----

int greset_text() {
    ts.text_color = 1;
    ts.text_width = 1.0f;
    ts.text_height = 0.01f;
    ts.text_expan = 1.0f;
    ts.text_space = 0.25f;
    ts.text_char_space = 0;
    ts.horiz_align = GNORMAL_HOR;
    ts.vert_align = GNORMAL_VERT;
    ts.upx = 0;
    ts.upy = 1;
    ts.font_ind = 1;
    return 0;
}

int ginit_text(int type) {
    Display* dpy = gget_display();
    if ((type != 0 && type != 1) || dpy == nullptr) return 0;
    if (type == 0) {
        gdel_text_gc();
        ts.text_gc = XCreateGC(dpy, gget_base_window(), 0, nullptr);
    }
    if (ts.text_gc == nullptr) return 0;
    XRectangle clip;
    gget_xviewport(&clip);
    XSetClipRectangles(dpy, ts.text_gc, 0, 0, &clip, 1, Unsorted);
    XSetForeground(dpy, ts.text_gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, ts.text_gc, BlackPixel(dpy, gget_screen()));
    XSetLineAttributes(dpy, ts.text_gc, 1, LineSolid, CapProjecting, JoinBevel);
    return 0;
}

int gget_text_colr() { return ts.text_color; }
GC gget_text_gc() { return ts.text_gc; }

int gdel_text_gc() {
    free_server_font();
    if (ts.font_type == 2) ts.font_type = 0;
    if (ts.text_gc != nullptr && gget_display() != nullptr) XFreeGC(gget_display(), ts.text_gc);
    ts.text_gc = nullptr;
    return 0;
}

Gint gset_char_ht(Gfloat char_ht) {
    if (not_open("gset_char_ht")) return -1;
    // A height is refused when it is no size, or when in the current
    // transformation it spans far more than any page (the sizes of the
    // other attributes have the same bound).
    if (!(char_ht >= 0) || !(glen_NDC(char_ht) <= G_MAX_SIZE)) {
        gerr_printf("gset_char_ht", "invalid character height: %f\n", char_ht);
        return -1;
    }
    if (char_ht == ts.text_height) return 0;
    ts.text_height = char_ht;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_HGHT, 1, (int)sizeof(float), &ts.text_height);
    return 0;
}

Gint gset_expan(Gfloat expansion) {
    if (not_open("gset_expan")) return -1;
    if (!gsize_fits(expansion)) {
        gerr_printf("gset_expan", "invalid expansion factor: %f\n", expansion);
        return -1;
    }
    if (expansion == ts.text_expan) return 0;
    ts.text_expan = expansion;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_EXPAN, 1, (int)sizeof(float), &ts.text_expan);
    return 0;
}

Gint gset_text_width(Gfloat textwidth) {
    if (not_open("gset_text_width")) return -1;
    if (!gsize_fits(textwidth)) {
        gerr_printf("gset_text_width", "invalid text width: %f\n", textwidth);
        return -1;
    }
    const GKS_dev* dev = gks_dev();
    if (textwidth == 0 && dev->zero_width_is_one) textwidth = 1;
    if (textwidth == ts.text_width) return 0;
    ts.text_width = textwidth;
    if (dev->records) gnew_obj(OBJ_TEXT_WIDTH, 1, (int)sizeof(float), &ts.text_width);
    if (dev->text_width) dev->text_width(textwidth);
    return 0;
}

Gint gset_space(Gfloat space) {
    if (not_open("gset_space")) return -1;
    if (!gfactor_fits(space)) {
        gerr_printf("gset_space", "invalid character spacing: %f\n", space);
        return -1;
    }
    if (space == ts.text_space) return 0;
    ts.text_space = space;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_SPACE, 1, (int)sizeof(float), &ts.text_space);
    return 0;
}

Gint gset_char_space(Gfloat space) {
    if (not_open("gset_char_space")) return -1;
    if (!gfactor_fits(space)) {
        gerr_printf("gset_char_space", "invalid character spacing: %f\n", space);
        return -1;
    }
    if (space == ts.text_char_space) return 0;
    ts.text_char_space = space;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_CSPACE, 1, (int)sizeof(float), &ts.text_char_space);
    return 0;
}

Gint gset_char_up_vec(Gpt* char_up_vec) {
    if (not_open("gset_char_up_vec")) return -1;
    if (char_up_vec == nullptr) {
        gerr_printf("gset_char_up_vec", "no character up vector\n");
        return -1;
    }
    const float len = std::hypot(char_up_vec->x, char_up_vec->y);
    if (!(len > 0) || !std::isfinite(len)) {
        gerr_printf("gset_char_up_vec", "invalid character up vector: %f,%f\n", char_up_vec->x, char_up_vec->y);
        return -1;
    }
    const float x = char_up_vec->x / len, y = char_up_vec->y / len;
    if (x == ts.upx && y == ts.upy) return 0;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_UP, 2, (int)sizeof(Gpt), char_up_vec);
    ts.upx = x;
    ts.upy = y;
    return 0;
}

Gint gset_text_align(Gtext_align* text_align) {
    if (not_open("gset_text_align")) return -1;
    if (text_align == nullptr) return -1;
    if (text_align->hor == ts.horiz_align && text_align->ver == ts.vert_align) return 0;
    ts.horiz_align = text_align->hor;
    ts.vert_align = text_align->ver;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_ALIGN, 2, (int)sizeof(Gtext_align), text_align);
    return 0;
}

Gint ginq_text_align(Gint* err, Gtext_align* text_align) {
    if (err != nullptr) *err = 0;
    if (text_align != nullptr) {
        text_align->hor = ts.horiz_align;
        text_align->ver = ts.vert_align;
    }
    return 0;
}

Gint gset_text_path(Gtext_path /*text_path*/) { return 0; }

Gint gset_text_colr_ind(Gint text_colr_ind) {
    if (not_open("gset_text_colr_ind")) return -1;
    int ind = text_colr_ind;
    if (gcheck_attr_colr("gset_text_colr_ind", &ind) != 0) return -1;
    if (ind == ts.text_color) return 0;
    ts.text_color = ind;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_TEXT_COLR, ind, 0, nullptr);
    if (dev->text_color) dev->text_color(ind);
    return 0;
}

int gset_font_drop(int ind) {
    ts.drop_shadow = ind;
    return 0;
}

int gget_font_drop() { return ts.drop_shadow; }

int gset_font_drop_color(int ind) {
    ts.drop_color = ind;
    return 0;
}

// ---- the text primitive ----

Gint gtext(Gpt* text_pos, const Gchar* char_string) {
    if (not_open("gtext")) return -1;
    if (char_string == nullptr || char_string[0] == '\0') return 0;
    if (text_pos == nullptr) {
        gerr_printf("gtext", "no text position\n");
        return -1;
    }
    if (!gpts_finite("gtext", 1, text_pos)) return -1;
    if (!text_fits()) {
        text_too_large();
        return -1;
    }
    if (gks_dev()->records) {
        // The position followed by the text and its terminator.
        const size_t len = std::strlen(char_string) + 1;
        std::vector<char> block(sizeof(Gpt) + len);
        std::memcpy(block.data(), text_pos, sizeof(Gpt));
        std::memcpy(block.data() + sizeof(Gpt), char_string, len);
        gnew_obj(OBJ_TEXT, 1, (int)block.size(), block.data());
    }
    // The event check inside gnew_obj may have run a callback that drew:
    // the device is taken anew.
    const GKS_dev* dev = gks_dev();
    const float x = text_pos->x, y = text_pos->y;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(char_string);
    if (ts.font_type == 1) {
        if (ts.drop_shadow > 0 && dev->text_shadow) {
            const float dx = xW_p(x + 1) - xW_p(x), dy = yW_p(y + 1) - yW_p(y);
            dev->text_shadow(1);
            for (int i = 0; i < ts.drop_shadow; i++) {
                // One pixel in world units on each axis: right and down.
                float wx = dx != 0 ? (float)i / dx : 0;
                float wy = dy != 0 ? (float)i / dy : 0;
                text(x + wx, y + wy, s);
            }
            dev->text_shadow(0);
        }
        // A text that cannot be drawn at its size fails (with the
        // message of the stroke renderer).
        if (text(x, y, s) != 0) return -1;
    } else if (ts.font_type == 2 && dev->server_text) {
        dev->server_text(x, y, char_string);
    }
    return 0;
}

namespace {

// Where the characters of a text go in the current attributes: its
// length, the pen's start and the characters' vertical offset (in font
// units), and the scale from font units to the world.
struct Layout {
    int nchar;
    bool fixed;   // a fixed pitch
    float pitch;  // its advance
    float len;
    float pen;
    float voff;
    float scale;
};

// The pen's advance past character c.
float advance(const Layout& l, unsigned char c) { return l.fixed ? l.pitch : 100 * ts.text_space + ts.font_size[c]; }

// The layout of `string` set at (ox, oy); false when its length, or its
// reach from (ox, oy), runs past every number range.
bool lay_out(float ox, float oy, const unsigned char* string, Layout* l) {
    l->nchar = (int)std::strlen(reinterpret_cast<const char*>(string));
    l->fixed = ts.text_char_space > 0;
    l->pitch = (100 * ts.text_space + 100) * ts.text_char_space;

    // Length: the advances of all but the last, plus the last's width.
    // `run` bounds how far the pen can move either way.
    float len = 0;
    double run = 0;
    for (int i = 0; i < l->nchar; i++) {
        float add = i < l->nchar - 1 ? advance(*l, string[i])
                    : l->fixed       ? 100 * ts.text_char_space
                                     : (float)ts.font_size[string[i]];
        len = std::trunc(len + add);
        run += std::fabs(add) + std::fabs(l->fixed ? l->pitch : 100 * ts.text_space + kBlankWidth);
    }
    len = std::trunc(len * ts.text_expan);
    if (!std::isfinite(len)) return false;
    // Every stroke point lies within `reach` of the text's position: when
    // that is past the number range no point can be drawn.
    const double reach = ts.text_height / 105.0 * (std::fabs(len) + run * ts.text_expan + 256.0 * ts.text_expan + 200);
    if (!(std::fabs(ox) + std::fabs(oy) + 2 * reach < FLT_MAX)) return false;

    l->len = len;
    l->pen = 0;
    if (ts.horiz_align == GCENTER_HOR)
        l->pen = -std::trunc(len / 2);
    else if (ts.horiz_align == GRIGHT_HOR)
        l->pen = -len;
    l->voff = -35;
    switch (ts.vert_align) {
        case GTOP_VERT: l->voff = -160; break;
        case GCAP_VERT: l->voff = -140; break;
        case GHALF_VERT: l->voff = -85; break;
        case GBOTTOM_VERT: l->voff = 0; break;
        default: break;
    }
    l->scale = ts.text_height / 105;
    return true;
}

// The pen past character c, drawn or blank.
float pen_past(const Layout& l, float pen, unsigned char c) {
    if (ts.font_index[c] >= 0) return std::trunc(pen + ts.text_expan * advance(l, c));
    if (c == ' ') return std::trunc(pen + ts.text_expan * (l.fixed ? l.pitch : 100 * ts.text_space + kBlankWidth));
    return pen;
}

// The strokes of `string` set at (ox, oy) in the current attributes, one
// character at a time: `begin(len)` once the text's length is known, then
// `stroke(npt, pts, up)` for each character drawn. -1 (before `begin`)
// when the length runs past every number range, else 0.
template <typename Begin, typename Stroke>
int lay_strokes(float ox, float oy, const unsigned char* string, Begin begin, Stroke stroke) {
    Layout l;
    if (!lay_out(ox, oy, string, &l)) return -1;
    begin(l.len);

    float pen = l.pen;
    std::vector<Gpt> pts;
    std::vector<unsigned char> up;
    pts.reserve(128), up.reserve(128);  // room for the strokes of most characters at once
    for (int i = 0; i < l.nchar; i++) {
        const unsigned char c = string[i];
        const int start = ts.font_index[c];
        if (start >= 0) {
            pts.clear();
            up.clear();
            for (int k = start; k + 1 < ts.font_db_len && ts.font_db[k] != kEndChar; k += 2) {
                const bool pen_up = ts.font_db[k] >= kPenUp;
                const float a = (float)(pen_up ? ts.font_db[k] - kPenUp : ts.font_db[k]);
                const float b = (float)ts.font_db[k + 1];
                const float xx = l.scale * (a * ts.text_expan + pen);
                const float yy = l.scale * (b + l.voff);
                pts.push_back({ox + ts.upy * xx + ts.upx * yy, oy - ts.upx * xx + ts.upy * yy});
                up.push_back(pen_up ? 1 : 0);
            }
            stroke((int)pts.size(), pts.data(), up.data());
        }
        pen = pen_past(l, pen, c);
    }
    return 0;
}

}  // namespace

int text(float ox, float oy, const unsigned char* string) {
    if (string == nullptr || string[0] == '\0') return 0;
    // The device may write the text into a one-line comment (PostScript):
    // a line feed or other control character would end the comment and let
    // the rest run as commands, so it goes as a blank.
    auto begin = [&](float) {
        const GKS_dev* dev = gks_dev();
        if (!dev->text_begin && ts.begin_hook == nullptr) return;
        std::string line(reinterpret_cast<const char*>(string));
        for (char& ch : line)
            if ((unsigned char)ch < 32 || ch == 127) ch = ' ';
        if (ts.begin_hook != nullptr)
            ts.begin_hook(ox, oy, line.c_str());
        else if (ts.stroke_hook == nullptr)
            dev->text_begin(ox, oy, line.c_str());
    };
    if (lay_strokes(ox, oy, string, begin, emit_char) != 0) {
        // A text whose strokes would lie past every number range (a height
        // or expansion far beyond the current transformation's page)
        // leaves nowhere to draw it.
        gerr_printf("gtext", "text too large to draw at height %g and expansion %g\n",
                    static_cast<double>(ts.text_height), static_cast<double>(ts.text_expan));
        return -1;
    }
    return 0;
}

namespace {

// The extent of upright text (up vector (0, 1), positive scale and
// expansion) from the box of each character's strokes: each point's x is
// its font x through multiplications and additions by positive factors
// (rounding keeps their order), and likewise its y, so the smallest and
// largest font x and y of a character give the very corners its strokes
// reach. false when the text is not upright or runs past every number
// range; *b grown by what the text inks.
bool upright_extent(float ox, float oy, const unsigned char* s, Glim* b, bool* upright) {
    *upright = false;
    if (!(ts.upx == 0 && ts.upy == 1 && ts.text_expan > 0 && std::isfinite(ts.text_expan))) return true;
    Layout l;
    if (!lay_out(ox, oy, s, &l)) return false;
    if (!(l.scale > 0 && std::isfinite(l.scale))) return true;
    *upright = true;
    float pen = l.pen;
    for (int i = 0; i < l.nchar; i++) {
        const unsigned char c = s[i];
        if (ts.font_index[c] >= 0 && ts.stroke_x_min[c] <= ts.stroke_x_max[c]) {
            // The strokes' own arithmetic, on the extreme coordinates.
            const float x0 = l.scale * ((float)ts.stroke_x_min[c] * ts.text_expan + pen);
            const float x1 = l.scale * ((float)ts.stroke_x_max[c] * ts.text_expan + pen);
            const float y0 = l.scale * ((float)ts.stroke_y_min[c] + l.voff);
            const float y1 = l.scale * ((float)ts.stroke_y_max[c] + l.voff);
            b->x_min = std::fmin(b->x_min, ox + ts.upy * x0 + ts.upx * y0);
            b->x_max = std::fmax(b->x_max, ox + ts.upy * x1 + ts.upx * y0);
            b->y_min = std::fmin(b->y_min, oy - ts.upx * x0 + ts.upy * y0);
            b->y_max = std::fmax(b->y_max, oy - ts.upx * x0 + ts.upy * y1);
        }
        pen = pen_past(l, pen, c);
    }
    return true;
}

}  // namespace

Gint ginq_text_extent(const Gpt* text_pos, const Gchar* char_string, Glim* box) {
    if (text_pos == nullptr || char_string == nullptr || box == nullptr || ts.font_type != 1 || !text_fits()) return -1;
    Glim b{INFINITY, -INFINITY, INFINITY, -INFINITY};
    const auto* s = reinterpret_cast<const unsigned char*>(char_string);
    bool upright = false;
    if (!upright_extent(text_pos->x, text_pos->y, s, &b, &upright)) return -1;
    if (upright) {
        if (!(b.x_min <= b.x_max)) return -1;
        *box = b;
        return 0;
    }
    auto stroke = [&](int npt, const Gpt* pts, const unsigned char*) {
        for (int i = 0; i < npt; i++) {
            b.x_min = std::fmin(b.x_min, pts[i].x);
            b.x_max = std::fmax(b.x_max, pts[i].x);
            b.y_min = std::fmin(b.y_min, pts[i].y);
            b.y_max = std::fmax(b.y_max, pts[i].y);
        }
    };
    if (lay_strokes(text_pos->x, text_pos->y, s, [](float) {}, stroke) != 0 || !(b.x_min <= b.x_max)) return -1;
    *box = b;
    return 0;
}

// ---- X back end of text ----

int gx_text_char(int npt, const Gpt* pts, const unsigned char* up) {
    if (gget_display() == nullptr || ts.text_gc == nullptr || gget_draw_window() == 0) return 0;
    XPoint list[kMaxXPoints];
    int n = 0;
    for (int i = 0; i < npt; i++) {
        XPoint p = {pixel(xW_p(pts[i].x)), pixel(yW_p(pts[i].y))};
        if (up[i]) {
            x_points_draw(list, n);
            list[0] = p;
            n = 1;
        } else {
            list[n++] = p;
            if (n == kMaxXPoints) {
                x_points_draw(list, n);
                list[0] = list[n - 1];
                n = 1;
            }
        }
    }
    x_points_draw(list, n);
    return 0;
}

int gx_server_text(float x, float y, const char* str) {
    Display* dpy = gget_display();
    if (dpy == nullptr || ts.text_gc == nullptr || ts.font_info == nullptr || gget_draw_window() == 0) return 0;
    int px = (int)(xW_p(x) + 0.5f), py = (int)(yW_p(y) + 0.5f);
    const int len = (int)std::strlen(str);
    const int w = XTextWidth(ts.font_info, str, len);
    if (ts.horiz_align == GCENTER_HOR)
        px -= w / 2;
    else if (ts.horiz_align == GRIGHT_HOR)
        px -= w;
    switch (ts.vert_align) {
        case GTOP_VERT:
        case GCAP_VERT: py += ts.font_info->ascent; break;
        case GHALF_VERT: py += ts.font_info->ascent / 2; break;
        case GBOTTOM_VERT: py -= ts.font_info->descent; break;
        default: break;
    }
    if (ts.drop_shadow > 0) {
        XSetForeground(dpy, ts.text_gc, BlackPixel(dpy, gget_screen()));
        for (int i = 0; i < ts.drop_shadow; i++)
            XDrawString(dpy, gget_draw_window(), ts.text_gc, px + i, py + i, str, len);
        gx_text_color(ts.text_color);
    }
    XDrawString(dpy, gget_draw_window(), ts.text_gc, px, py, str, len);
    return 0;
}

int gx_text_shadow(int on) {
    Display* dpy = gget_display();
    if (dpy == nullptr || ts.text_gc == nullptr) return 0;
    if (on)
        XSetForeground(dpy, ts.text_gc, BlackPixel(dpy, gget_screen()));
    else
        gx_text_color(ts.text_color);
    return 0;
}

int gx_text_color(int ind) {
    if (gget_display() != nullptr && ts.text_gc != nullptr)
        XSetForeground(gget_display(), ts.text_gc, (unsigned long)gget_color_ind(ind));
    return 0;
}

int gx_text_width(float width) {
    if (gget_display() == nullptr || ts.text_gc == nullptr) return 0;
    XGCValues v;
    v.line_width = (int)width;
    XChangeGC(gget_display(), ts.text_gc, GCLineWidth, &v);
    return 0;
}

// ---- fonts ----

int read_font(const char* name) {
    if (!gchk_graphics() || name == nullptr) return -1;
    empty_tables();
    if (name[0] == '#') {
        Display* dpy = gget_display();
        XFontStruct* f = dpy != nullptr ? XLoadQueryFont(dpy, name + 1) : nullptr;
        if (f == nullptr) {
            MESS_print(M_WARN, "read_font: unable to load font: %s\n", name + 1);
            return -1;
        }
        free_server_font();
        ts.font_info = f;
        if (ts.text_gc != nullptr) XSetFont(dpy, ts.text_gc, f->fid);
        ts.font_type = 2;
        return 0;
    }
    std::string full;
    File f = open_in_path(name, &full);
    if (!f) {
        MESS_print(M_WARN, "read_font: unable to load font file: %s\n", full.c_str());
        return -1;
    }
    if (const char* why = FILE_lookup_fault(f.get())) {
        MESS_print(M_WARN, "read_font: unable to load font file: %s: it %s\n", full.c_str(), why);
        return -1;
    }
    const int previous = ts.font_type;
    ts.font_type = 1;
    const std::string damage = read_stroke_font(f.get());
    if (!damage.empty()) {
        empty_tables();
        ts.font_type = previous;
        MESS_print(M_WARN, "read_font: damaged font file: %s: %s\n", full.c_str(), damage.c_str());
        return -1;
    }
    return 0;
}

int gsetup_fonts() {
    ts.num_fonts = 0;
    const char* list = RES_get("font_list");
    if (ts.font_list[0] != '\0') list = ts.font_list;
    if (list == nullptr && gget_display() != nullptr)
        list = XGetDefault(gget_display(), gget_prog_name(), "font_list");
    if (list != nullptr && list[0] == '\0') list = nullptr;

    if (list != nullptr && strnicmp(list, "fi:", 3) == 0) {
        std::string full;
        File f = open_in_path(list + 3, &full);
        const char* why = f ? FILE_lookup_fault(f.get()) : nullptr;
        if (!f)
            MESS_print(M_WARN, "gsetup_fonts: unable to load font list file: %s\n", full.c_str());
        else if (why != nullptr)
            MESS_print(M_WARN, "gsetup_fonts: unable to load font list file: %s: it %s\n", full.c_str(), why);
        else
            read_list_file(f.get(), kMaxListFile, false);
    } else if (list != nullptr) {
        int argc = 0;
        char** argv = nullptr;
        parse_string(list, ',', &argc, &argv);
        if (argc > kMaxFonts) MESS_print(M_WARN, "gsetup_fonts: font list holds more than %d fonts\n", kMaxFonts);
        for (int i = 0; i < argc && i < kMaxFonts; i++) add_font("", argv[i]);
        free_parsed_array(argc, argv);
    } else {
        std::string full;
        // No list file is no fault: the default font serves.
        File f = open_in_path("zor.fnl", &full);
        const char* why = f ? FILE_lookup_fault(f.get()) : nullptr;
        if (why != nullptr)
            MESS_print(M_WARN, "gsetup_fonts: unable to load font list file: %s: it %s\n", full.c_str(), why);
        else if (f)
            read_list_file(f.get(), kMaxFonts, true);
    }

    if (ts.num_fonts > 0) {
        int i = ts.font_ind >= 1 && ts.font_ind <= ts.num_fonts ? ts.font_ind : 1;
        if (read_font(ts.fonts[i - 1].name) == 0 || stricmp(ts.fonts[i - 1].name, "modern.fnt") == 0) return 0;
        // Without a font no text at all would be drawn: the font of a
        // plot without a list serves.
        MESS_print(M_WARN, "gsetup_fonts: the font %s of the font list%s does not load; the font modern.fnt is "
                   "used\n", ts.fonts[i - 1].name, list == RES_get("font_list") ? " (-fl)" : "");
        read_font("modern.fnt");
        return -1;
    }
    return read_font("modern.fnt");
}

int gset_font_list(const char* list) {
    zor_strlcpy(ts.font_list, list != nullptr ? list : "", kFontListLen);
    return 1;
}

int gget_font_index(const char* str) {
    if (str == nullptr) return 1;
    if (std::isdigit((unsigned char)str[0])) return std::atoi(str);
    for (int i = 0; i < ts.num_fonts; i++)
        if (stricmp(ts.fonts[i].abbr, str) == 0) return i + 1;
    return 1;
}

Gint gset_fontprec(Gfontprec* fontprec) {
    if (not_open("gset_fontprec")) return -1;
    if (fontprec == nullptr) return -1;
    if (fontprec->font == ts.font_ind) return 0;
    ts.font_ind = fontprec->font;
    if (gks_dev()->records) gnew_obj(OBJ_TEXT_FONT, 2, (int)sizeof(Gfontprec), fontprec);
    if (ts.num_fonts > 0) {
        if (ts.font_ind < 1 || ts.font_ind > ts.num_fonts) {
            gerr_printf("gset_fontprec", "invalid font id: %d\n", ts.font_ind);
            return -1;
        }
        read_font(ts.fonts[ts.font_ind - 1].name);
    }
    return 0;
}
