// Station plot attributes, plot-format strings and the drawing of station
// items.
//
// Two attribute records: `base`, set up once per plot, and `cur`, copied
// from `base` for every item and adjusted by the item's own attributes and
// plot-format words. The line memory `pts` keeps the last two stations
// drawn, so that line items can join consecutive stations.
#include "station/raw_plt.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "contour/cont.h"
#include "contour/windbarb.h"
#include "contour/wx_symb.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "plot/plt_tool.h"
#include "station/raw_number.h"
#include "station/raw_plt_internal.h"
#include "variables/var_tool.h"

namespace {

// A text of a station without a position word that the layout would
// stand on its point, and where it was set: its label and format tell
// it, so that the drawing sets it where the measuring did, whatever order
// the texts are drawn in.
struct PlacedText {
    std::string label;
    std::string format;
    float x, y;          // where it is drawn
    int hor, vert;       // its alignment there
    Glim box;            // what it covers
    unsigned taken;      // the passes that took it (Placing, one bit each)
};

// What the figures drawn at a station cover (its sky-cover circles,
// symbols, markers, barbs, arrows and tracks): the boxes of circles,
// symbols and markers, the strokes of the others as pairs of end points;
// and its texts.
struct StationFigures {
    std::vector<Glim> boxes;
    std::vector<Gpt> strokes;
    // Texts the layout puts away from the point (a position word or an
    // offset), and those it would stand on the point, where the layout
    // puts them.
    std::vector<Glim> fixed;
    std::vector<Glim> on_point;
    std::vector<PlacedText> placed;
    // The box of everything above, to pass a station over at once.
    Glim reach{INFINITY, -INFINITY, INFINITY, -INFINITY};
    void widen(const Glim& b) {
        reach.x_min = std::min(reach.x_min, b.x_min);
        reach.x_max = std::max(reach.x_max, b.x_max);
        reach.y_min = std::min(reach.y_min, b.y_min);
        reach.y_max = std::max(reach.y_max, b.y_max);
    }
    void widen(const Gpt& p) { widen(Glim{p.x, p.x, p.y, p.y}); }
};

// What an item's own attributes and plot format make of the plot's
// attributes: the plot's attributes, the item's attributes, format and
// type as given, and the attributes and type it is drawn with (`colour`:
// false where it has no colour and is not drawn).
struct Look {
    RAW_attribs base;
    Gattribs attr;
    char format[sizeof(RAW_data::format)];
    int type_in;
    RAW_attribs cur;
    int type;
    bool colour;
};

// The state of the module: its two attribute records, the range drawn and
// the line memory.
struct RawPltState {
    RAW_attribs base{};             // the plot's attributes
    RAW_attribs cur{};              // the attributes of the item being drawn
    float range_max = ZOR_MISS_F;   // highest value drawn by a raw-file plot
    float range_min = ZOR_MISS_F;   // lowest value drawn by a raw-file plot
    Gpt pts[2] = {};                // last station drawn, and the one before it
    int post_line = 0;              // 1: join this station to the next one
    bool align_given = false;       // a "ta=" word set the alignment of the plot
    bool own_color = false;         // an item's own colour stays over its band's
    // What RAW_plot_data draws of a text: its outline and strokes, the
    // outline only or the strokes only (RAW_text_layer).
    int text_layer = RAW_TEXT_WHOLE;
    // The colours and outline colours of the texts whose outlines were
    // drawn, in order, for their strokes.
    std::vector<std::pair<int, int>> layered;
    size_t layered_next = 0;  // the next for the strokes
    std::vector<Gpt> strokes;  // the strokes of the item being drawn
    // While noting (RAW_point_figures), RAW_item_room keeps what the marks
    // it measures cover at each station, by the station's position: a
    // text placed on the station's point is drawn beside them.
    bool noting = false;
    bool noting_texts = false;  // the texts too
    std::unique_ptr<std::unordered_map<std::uint64_t, StationFigures>> figures;
    // While on (RAW_measure), the items are measured, not drawn: no
    // warning is said (the drawing after says it) and the contour layer's
    // settings are left as they are.
    bool measuring = false;
    // While measuring, the looks of the items measured so far (a pass
    // measures the same few items at every station) and the one whose
    // attributes the graphics layer holds (-1 none).
    std::vector<Look> looks;
    int look_set = -1;
    // The plot format whose type RAW_format_type found last, and the type.
    char type_format[sizeof(RAW_data::format)] = "";
    int type_of_format = 0;
};

constinit RawPltState state;

// A warning of the module, said unless the items are only measured.
__attribute__((format(printf, 1, 2))) void warn(const char* mess, ...) {
    if (state.measuring) return;
    va_list ap;
    va_start(ap, mess);
    MESS_vprint(M_WARN, mess, ap);
    va_end(ap);
}

bool present(float v) { return v != ZOR_MISS_F && std::isfinite(v); }
bool known(const Gpt& p) { return present(p.x) && present(p.y); }

void forget_line() {
    state.pts[0] = state.pts[1] = Gpt{ZOR_MISS_F, ZOR_MISS_F};
    state.post_line = 0;
}

// Copies `src` into a text field of `size` bytes, with a warning when it
// had to be cut.
void copy_field(char* dst, const char* src, int size, const char* what) {
    zor_strlcpy(dst, src, size);
    if (std::strlen(src) > static_cast<size_t>(size - 1))
        warn("RAW_parse_format: The %s is cut to %d characters: %s\n", what, size - 1, src);
}

// A number from a word; false (with a warning) when it is no finite number.
bool number_of(const char* word, const char* text, float* out) {
    char* end = nullptr;
    float v = std::strtof(text, &end);
    while (end != nullptr && *end == ' ') end++;
    if (end == text || end == nullptr || *end != '\0' || !std::isfinite(v)) {
        warn("RAW_parse_format: Not a number, word ignored: %s\n", word);
        return false;
    }
    *out = v;
    return true;
}

// Sizes and offsets (text height, line width, expansion, position) are
// multiples of the plot's own sizes: beyond this the drawing's extent
// leaves every number range a device can take.
constexpr float kMaxSize = 1000;

// The room a text set beside the figures at its station's point keeps
// from them, in its height: more than the fifth of it that the strokes of
// figures keep off a text.
constexpr float kBesideGap = 0.35f;

bool fits(float v) { return v >= -kMaxSize && v <= kMaxSize; }

// A size from a word; false (with a warning) when it is no number or too
// large to draw.
bool size_of(const char* word, const char* text, float* out) {
    float v;
    if (!number_of(word, text, &v)) return false;
    if (!fits(v)) {
        warn("RAW_parse_format: A number from %g to %g expected, word ignored: %s\n",
                   static_cast<double>(-kMaxSize), static_cast<double>(kMaxSize), word);
        return false;
    }
    *out = v;
    return true;
}

// ---- number formats ----

// The format proper of a "%z..." format, and whether it is one.
std::string strip_z(const char* fmt, bool* z) {
    *z = fmt[0] == '%' && fmt[1] == 'z';
    return *z ? std::string("%") + (fmt + 2) : std::string(fmt);
}

std::string run_format(const RAW_number_format& nc, double v) {
    // On the stack: a value is formatted for every station drawn.
    char buf[4096];
    if (!RAW_number_print(nc, v, buf, sizeof buf)) return "";
    return buf;
}

// Checks a format given by the user; a refused one is reported and emptied
// (the built-in one is then used).
void take_format(char* dst, const char* fmt, const char* func) {
    char cut[sizeof(RAW_attribs::format)];
    zor_strlcpy(cut, fmt, sizeof cut);
    if (std::strlen(fmt) >= sizeof cut)
        warn("%s: The number format is cut to %d characters: %s\n", func,
                   static_cast<int>(sizeof cut) - 1, fmt);
    if (cut[0] != '\0' && !RAW_format_ok(cut)) {
        warn("%s: Number format refused, the built-in one used: %s\n", func, cut);
        dst[0] = '\0';
        return;
    }
    zor_strlcpy(dst, cut, sizeof cut);
}

// ---- plot-format words ----

// Offsets of the position words: row letter and column letter.
bool position_word(const char* w, float* x, float* y, int* hor) {
    if (std::strlen(w) != 2) return false;
    char r = static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(w[1])));
    float ry;
    switch (r) {
        case 'u': ry = 0.02f; break;
        case 't': ry = 0.012f; break;
        case 'c': ry = 0; break;
        case 'b': ry = -0.012f; break;
        case 'l': ry = -0.02f; break;
        default: return false;
    }
    switch (c) {
        case 'l': *x = -0.012f; *hor = 3; break;
        case 'c': *x = 0; *hor = 2; break;
        case 'r': *x = 0.012f; *hor = 1; break;
        default: return false;
    }
    *y = ry;
    return true;
}

// Marker type of a name of a "mk=" word or a mark item's text; `extra`
// admits the one-character names of mark items.
int marker_of(const char* s, bool extra) {
    struct Name {
        const char* name;
        int type;
        bool extra;
    };
    static const Name names[] = {
        {"dot", 8, false},  {"pnt", 1, false},  {".", 1, true},     {"plus", 2, false}, {"+", 2, true},
        {"star", 3, false}, {"*", 3, true},     {"crcl", 4, false}, {"circle", 4, false},
        {"o", 4, true},     {"x", 5, false},    {"sqr", 6, false},  {"square", 6, false},
        {"#", 6, true},     {"tri", 7, false},  {"^", 7, true},     {"itri", 9, false},
        {"v", 9, true},
    };
    for (const Name& n : names)
        if ((extra || !n.extra) && strnicmp(s, n.name, static_cast<int>(std::strlen(n.name))) == 0) return n.type;
    return std::atoi(s);
}

int horizontal_by_sign(float x) { return x < 0 ? 3 : (x > 0 ? 1 : 2); }

// Applies one plot-format word; its result (0 none).
// "xy=X Y": the offset from the station in character widths and heights,
// the text aligned away from the station; a word without two numbers in
// range is ignored with a warning.
void offset_word(RAW_attribs* attr, const char* w, const char* rest) {
    float a, b;
    char tail;
    if (std::sscanf(rest, "%f %f %c", &a, &b, &tail) != 2 || !std::isfinite(a) || !std::isfinite(b)) {
        warn("RAW_parse_format: Two numbers expected, word ignored: %s\n", w);
        return;
    }
    if (!fits(a) || !fits(b)) {
        warn("RAW_parse_format: Two numbers from %g to %g expected, word ignored: %s\n",
                   static_cast<double>(-kMaxSize), static_cast<double>(kMaxSize), w);
        return;
    }
    attr->x = 0.012f * a;
    attr->y = 0.02f * b;
    attr->vert = 3;
    attr->hor = horizontal_by_sign(attr->x);
}

// "ta=HV": the text alignment, horizontal (l, c, r) then vertical (t, c,
// b, s; anything else the base line).
void alignment_word(RAW_attribs* attr, const char* rest) {
    char h = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    char t = rest[0] != '\0' ? static_cast<char>(std::tolower(static_cast<unsigned char>(rest[1]))) : '\0';
    attr->hor = h == 'l' ? 1 : (h == 'r' ? 3 : 2);
    attr->vert = t == 't' ? 1 : t == 'c' ? 2 : t == 's' ? 4 : t == 'b' ? 5 : 3;
    state.align_given = true;
}

// The words "xx=value": offset, resource attributes, colour, format,
// height, scale, width, font, expansion, text, alignment, marker, symbol
// file, drawing limits and skip. 2 for a format, else 0.
int keyed_word(RAW_attribs* attr, const char* w) {
    const char* rest = w + 3;
    float v;
    auto is = [&](const char* p) { return strnicmp(w, p, 3) == 0; };
    if (is("xy=")) {
        offset_word(attr, w, rest);
    } else if (is("rs=")) {
        if (RES_get(rest) != nullptr) {
            Gattribs a;
            ATTRIB_init(&a);
            ATTRIB_get(rest, "green", &a);
            ATTRIB_update(&attr->attrib, &a);
        }
    } else if (is("co=")) {
        attr->attrib.color = CLR_get_ind_or(rest, attr->attrib.color, "co=");
    } else if (is("fm=")) {
        take_format(attr->format, rest, "RAW_parse_format");
        return 2;
    } else if (is("hi=")) {
        if (size_of(w, rest, &v)) attr->attrib.height = v;
    } else if (is("sc=")) {
        if (number_of(w, rest, &v)) attr->scale = (v < 0.01f || v > 1000) ? 1 : v;
    } else if (is("wi=")) {
        if (size_of(w, rest, &v)) attr->attrib.width = v;
    } else if (is("fo=")) {
        attr->attrib.font = gget_font_index(rest);
    } else if (is("te=")) {
        if (size_of(w, rest, &v)) attr->attrib.expan = v;
    } else if (is("tx=")) {
        copy_field(attr->text, rest, sizeof attr->text, "constant text");
    } else if (is("ta=")) {
        alignment_word(attr, rest);
    } else if (is("mk=")) {
        attr->marker = marker_of(rest, false);
    } else if (is("sf=") || is("wf=")) {
        copy_field(attr->symbol, rest, sizeof attr->symbol, "symbol file");
    } else if (is("mn=")) {
        if (number_of(w, rest, &v)) attr->min = v;
    } else if (is("mx=")) {
        if (number_of(w, rest, &v)) attr->max = v;
    } else if (is("sk=")) {
        if (number_of(w, rest, &v)) {
            if (v >= 1 && v <= 1.0e6f)
                attr->skip = static_cast<int>(v);
            else
                warn("RAW_parse_format: A skip of at least 1 expected, word ignored: %s\n", w);
        }
    } else {
        MESS_print(M_DEBUG_B, "RAW_parse_format: Word ignored: %s\n", w);
    }
    return 0;
}

// The keys of the "xx=value" words that keyed_word takes.
const char* const kFormatKeys[] = {"xy=", "rs=", "co=", "fm=", "hi=", "sc=", "wi=", "fo=", "te=",
                                   "tx=", "ta=", "mk=", "sf=", "wf=", "mn=", "mx=", "sk="};

// The plot type a word gives the item, as apply_word returns it, without
// applying the word: 2 for a number format, the code of a type word, else 0.
int word_type(const char* w) {
    if (w[0] == '%' || strnicmp(w, "fm=", 3) == 0) return 2;
    const int type = VAR_dec_type(w);
    return type >= 0 ? type : 0;
}

int apply_word(RAW_attribs* attr, const char* w) {
    if (w[0] == '%') {
        take_format(attr->format, w, "RAW_parse_format");
        return 2;
    }
    int type = VAR_dec_type(w);
    if (type >= 0) return type;
    float px, py;
    int hor;
    if (position_word(w, &px, &py, &hor)) {
        attr->x = px;
        attr->y = py;
        attr->hor = hor;
        attr->vert = 3;
        return 0;
    }
    if (std::strlen(w) < 3 || w[2] != '=') {
        if (w[0] != '\0') MESS_print(M_DEBUG_B, "RAW_parse_format: Word ignored: %s\n", w);
        return 0;
    }
    return keyed_word(attr, w);
}

// ---- drawing ----

void draw_line(const Gpt& a, const Gpt& b) {
    if (known(a) && known(b)) GPH_line(a.x, a.y, b.x, b.y);
}

void draw_text(float x, float y, const char* text) {
    if (text[0] != '\0') GPH_printf(x, y, "%s", text);
}

// The box a text of `n` characters covers at (x, y) in the text height
// and alignment of `cur` (the width an estimate: stroke characters with
// their spacing are about 1.2 heights wide).
Glim text_box(float x, float y, size_t n, float size) {
    const RAW_attribs& cur = state.cur;
    const float h = cur.attrib.height != ZOR_MISS ? cur.attrib.height * size : size;
    const float w = static_cast<float>(n) * 1.2f * h * (cur.attrib.expan != ZOR_MISS ? cur.attrib.expan : 1.0f);
    Glim b{x, x, y, y};
    b.x_min = cur.hor == 1 ? x : (cur.hor == 3 ? x - w : x - w / 2);
    b.x_max = b.x_min + w;
    switch (cur.vert) {
        case 1:
        case 2: b.y_min = y - h; break;
        case 3: b.y_min = y - h / 2; break;
        case 4: b.y_min = y - 0.2f * h; break;
        default: b.y_min = y; break;
    }
    b.y_max = b.y_min + h;
    return b;
}

// The text that the drawing step gives the item, empty for other kinds.
std::string label_of(const RAW_data& d) {
    if (state.cur.text[0] != '\0') return state.cur.text;
    const bool has_text = d.data[0] != '\0';
    const float v0 = present(d.value[0]) ? d.value[0] : ZOR_MISS_F;
    if (state.cur.marker != 0 && (has_text || v0 != ZOR_MISS_F)) return "";
    if (state.cur.line || state.cur.bar != ZOR_MISS) return "";
    switch (d.type) {
        case 1:
        case 3: return d.data;
        case 2: return v0 != ZOR_MISS_F ? RAW_format_value(state.cur.format, v0, false) : std::string(d.data);
        case 5: return v0 != ZOR_MISS_F ? RAW_format_value(state.cur.format, v0, true) : "";
        default: return "";
    }
}

// The wind barb of types 32 to 34 at the map's vertical size V and the
// format's scale s: the staff's length and its offset from the station,
// the circle of a calm, and a circle drawn at the station whatever the
// wind (0 none).
struct BarbLook {
    float size, offset, calm, ring;
};
BarbLook barb_look(int type, float V, float s) {
    switch (type) {
        case 33: return {0.05f * V * s, 0.01f * V * s, 0.013f * V * s, 0};
        case 34: return {0.05f * V * s, 0.003f * V * s, 0.006f * V * s, 0.003f * V * s};
        default: return {0.05f * V * s, 0, 0.003f * V * s, 0};
    }
}

Glim square(float x, float y, float half) { return Glim{x - half, x + half, y - half, y + half}; }

// What an item draws, for the colour it is drawn in and for the texts
// drawn after it: lines and bars drawn as they are, a text, a mark at the
// station (marker, circle, barb, arrow or symbol), or nothing.
enum class Drawn { kAsItIs, kText, kMark, kNothing };

// An item must stand out from what lies under it: the colour set for it
// is kept where it does, else it is drawn in black or white (the cover of
// the bands decides), with an outline where neither stands out from all
// the bands under it; on the background alone in its own hue made
// readable there. The box it covers and whether it is a text or a mark;
// kAsItIs for lines between stations and bars, which are drawn as they
// are. The strokes of a barb go to state.strokes (pairs of end points).
Drawn item_box(const RAW_data& d, float px, float py, float V, Glim* box) {
    const float s = state.cur.scale;
    state.strokes.clear();
    std::string label = label_of(d);
    Gpt at{px, py};
    if (!label.empty()) {
        // The box the strokes really cover; a server font's is estimated.
        if (ginq_text_extent(&at, label.c_str(), box) != 0) *box = text_box(px, py, label.size(), 0.018f * V * s);
        return Drawn::kText;
    }
    if (state.cur.line || state.cur.bar != ZOR_MISS || d.type == 37) return Drawn::kAsItIs;
    const float v0 = present(d.value[0]) ? d.value[0] : ZOR_MISS_F;
    const float v1 = present(d.value[1]) ? d.value[1] : ZOR_MISS_F;
    const bool marker = state.cur.marker != 0 && (d.data[0] != '\0' || v0 != ZOR_MISS_F);
    if (!marker) {
        // Without a text, only markers, circles, barbs, arrows and symbols
        // draw anything.
        if (d.type >= 1 && d.type <= 5 && !(d.type == 4 && marker_of(d.data, true) >= 1 &&
                                             marker_of(d.data, true) <= 9))
            return Drawn::kNothing;
        if ((d.type == 35 || d.type == 23) && !(v1 > 0 && v0 >= 0)) return Drawn::kNothing;
    }
    if (d.type >= 32 && d.type <= 34 && !marker) {
        // A barb covers the box of its strokes; a calm its circle.
        const BarbLook look = barb_look(d.type, V, s);
        const float dir = v0, spd = v1;
        if (spd != 0 && !(dir >= 0 && spd != ZOR_MISS_F) && look.ring == 0) return Drawn::kNothing;
        *box = square(px, py, spd == 0 ? look.calm : look.ring);
        if (spd != 0 && dir >= 0 && dir != ZOR_MISS_F) {
            Gpt pts[128];
            const int n = WIND_barb_map_strokes(px, py, dir, spd, look.size, look.offset, pts, 128);
            state.strokes.assign(pts, pts + n);
            if (look.ring == 0 && n > 0) *box = Glim{pts[0].x, pts[0].x, pts[0].y, pts[0].y};
            for (int k = 0; k < n; k++) {
                box->x_min = std::min(box->x_min, pts[k].x);
                box->x_max = std::max(box->x_max, pts[k].x);
                box->y_min = std::min(box->y_min, pts[k].y);
                box->y_max = std::max(box->y_max, pts[k].y);
            }
        }
        return Drawn::kMark;
    }
    // Markers, circles, arrows and symbols: a square about the point of
    // their size (an arrow's greatest length).
    float half = 0.01f * V * s;
    if (d.type == 36) half = 0.015f * V * s;
    if (d.type == 35 || d.type == 23) half = 0.05f * V * s;
    *box = square(px, py, half);
    return Drawn::kMark;
}

// Whether the segment from a to b meets the box r (clipped to it as a
// parametric line).
bool segment_meets(const Gpt& a, const Gpt& b, const Glim& r) {
    double t0 = 0, t1 = 1;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    return clip(-dx, static_cast<double>(a.x) - r.x_min) && clip(dx, static_cast<double>(r.x_max) - a.x) &&
           clip(-dy, static_cast<double>(a.y) - r.y_min) && clip(dy, static_cast<double>(r.y_max) - a.y);
}

bool boxes_meet(const Glim& a, const Glim& b) {
    return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

// The key of the station at `here`: its position's bits.
std::uint64_t station_key(const Gpt& here) {
    std::uint32_t x, y;
    std::memcpy(&x, &here.x, sizeof x);
    std::memcpy(&y, &here.y, sizeof y);
    return static_cast<std::uint64_t>(x) << 32 | y;
}

// The arrow (type 35) and the track (type 23) of wind direction v0 and
// speed v1 (knots) at (px, py): drawn (pts null) or their strokes in pts
// (room for `max`), their number of points.
int arrow_at(int type, float px, float py, float V, float s, float v0, float v1, Gpt* pts = nullptr, int max = 0) {
    if (!(v1 > 0 && v0 >= 0)) return 0;
    if (type == 35) {
        // Knots to hundreds of kilometres per hour.
        const float spd = v1 * 1.852f / 100;
        if (pts == nullptr) return WIND_vect_map(px, py, v0, spd, s, 1);
        return WIND_vect_map_strokes(px, py, v0, spd, s, 1, pts, max);
    }
    // Two hours of motion, in map units at the plot's centre.
    const float spd = MAP_factor(MAP_get_clat(), MAP_get_clon()) * v1 * 1.852f * 2 / 100;
    if (pts == nullptr) return WIND_track(px, py, v0, spd, 0.1f * V * s, 4, 0);
    return WIND_track_strokes(px, py, v0, spd, 0.1f * V * s, 4, pts, max);
}

// Notes the mark of item d measured at (px, py), covering `box`, among the
// figures of its station (state.strokes: a barb's strokes).
void note_figure(const RAW_data& d, float px, float py, float V, const Glim& box) {
    if (!state.figures) state.figures = std::make_unique<std::unordered_map<std::uint64_t, StationFigures>>();
    StationFigures& f = (*state.figures)[station_key(Gpt{d.x, d.y})];
    const bool marker = state.cur.marker != 0;
    const size_t strokes = f.strokes.size(), boxes = f.boxes.size();
    if (!marker && d.type >= 32 && d.type <= 34) {
        // A barb's strokes, and its calm circle or ring.
        f.strokes.insert(f.strokes.end(), state.strokes.begin(), state.strokes.end());
        const BarbLook look = barb_look(d.type, V, state.cur.scale);
        if (d.value[1] == 0) f.boxes.push_back(square(px, py, look.calm));
        else if (look.ring > 0) f.boxes.push_back(square(px, py, look.ring));
    } else if (!marker && (d.type == 35 || d.type == 23)) {
        Gpt pts[256];
        const int n = arrow_at(d.type, px, py, V, state.cur.scale, d.value[0], d.value[1], pts, 256);
        f.strokes.insert(f.strokes.end(), pts, pts + n);
    } else {
        f.boxes.push_back(box);
    }
    for (size_t k = strokes; k < f.strokes.size(); k++) f.widen(f.strokes[k]);
    for (size_t k = boxes; k < f.boxes.size(); k++) f.widen(f.boxes[k]);
}

// Notes the text of item d at (px, py), covering `box`, among the texts
// of its station: one the layout puts off the point stays there, one on
// the point may be set beside the figures later.
void note_text(const RAW_data& d, const Glim& box) {
    if (!state.figures) state.figures = std::make_unique<std::unordered_map<std::uint64_t, StationFigures>>();
    StationFigures& f = (*state.figures)[station_key(Gpt{d.x, d.y})];
    (state.cur.x != 0 || state.cur.y != 0 ? f.fixed : f.on_point).push_back(box);
    f.widen(box);
}

// The horizontal extent [*x0, *x1] of the station's figures `f` between
// heights y0 and y1 (widened, never narrowed); false where none lies there.
bool figures_between(const StationFigures& f, float y0, float y1, float* x0, float* x1) {
    bool any = false;
    auto take = [&](float a, float b) {
        *x0 = std::min(*x0, std::min(a, b));
        *x1 = std::max(*x1, std::max(a, b));
        any = true;
    };
    for (const Glim& b : f.boxes)
        if (b.y_min <= y1 && y0 <= b.y_max) take(b.x_min, b.x_max);
    for (size_t k = 0; k + 1 < f.strokes.size(); k += 2) {
        // The part of the stroke between the two heights.
        const Gpt& a = f.strokes[k];
        const Gpt& b = f.strokes[k + 1];
        if (std::max(a.y, b.y) < y0 || std::min(a.y, b.y) > y1) continue;
        if (a.y == b.y) {
            take(a.x, b.x);
            continue;
        }
        auto x_at = [&](float y) { return a.x + (b.x - a.x) * (std::clamp(y, std::min(a.y, b.y), std::max(a.y, b.y)) - a.y) / (b.y - a.y); };
        take(x_at(y0), x_at(y1));
    }
    return any;
}

// The box of `label` at (x, y) in the current text alignment.
Glim label_box(const std::string& label, float x, float y, float V) {
    Gpt p{x, y};
    Glim b;
    if (ginq_text_extent(&p, label.c_str(), &b) != 0) return text_box(x, y, label.size(), 0.018f * V * state.cur.scale);
    return Glim{std::min(b.x_min, b.x_max), std::max(b.x_min, b.x_max), std::min(b.y_min, b.y_max),
                std::max(b.y_min, b.y_max)};
}

// The horizontal extent [*x0, *x1] (widened, never narrowed) of the texts
// of station f between heights y0 and y1 that the layout puts off its
// point or that were set already, each widened by `room` on either side.
void texts_between(const StationFigures& f, float y0, float y1, float room, float* x0, float* x1) {
    auto take = [&](const Glim& b) {
        if (b.y_min > y1 || b.y_max < y0) return;
        *x0 = std::min(*x0, b.x_min - room);
        *x1 = std::max(*x1, b.x_max + room);
    };
    for (const Glim& b : f.fixed) take(b);
    for (const PlacedText& t : f.placed) take(t.box);
}

// Whether `box` comes within `room` across and `gap` up and down of a text
// of station f that the layout puts off its point or that was set already.
bool meets_own_texts(const StationFigures& f, const Glim& box, float room, float gap) {
    const Glim near{box.x_min - room, box.x_max + room, box.y_min - gap, box.y_max + gap};
    auto meets = [&](const Glim& b) {
        return near.x_min < b.x_max && b.x_min < near.x_max && near.y_min < b.y_max && b.y_min < near.y_max;
    };
    for (const Glim& b : f.fixed)
        if (meets(b)) return true;
    for (const PlacedText& t : f.placed)
        if (meets(t.box)) return true;
    return false;
}

// Whether `box` meets a figure or a text of another station than the one
// at `own` (the texts on its point where the layout puts them too, until
// they are all set).
bool meets_other_station(std::uint64_t own, const Glim& box) {
    for (const auto& [key, f] : *state.figures) {
        if (key == own || !boxes_meet(f.reach, box)) continue;
        for (const Glim& b : f.boxes)
            if (boxes_meet(b, box)) return true;
        for (size_t k = 0; k + 1 < f.strokes.size(); k += 2)
            if (segment_meets(f.strokes[k], f.strokes[k + 1], box)) return true;
        for (const Glim& b : f.fixed)
            if (boxes_meet(b, box)) return true;
        if (f.placed.size() < f.on_point.size())
            for (const Glim& b : f.on_point)
                if (boxes_meet(b, box)) return true;
        for (const PlacedText& t : f.placed)
            if (boxes_meet(t.box, box)) return true;
    }
    return false;
}

// A text of item d that stands on its station's point, at (*px, *py), and
// would meet a figure of its station (its sky-cover circle, symbol,
// marker, barb, arrow or track) or a text of it set before goes beside
// the figures instead, as the station model sets its values around the
// circle: level with the station to their left, or to their right where
// it stands nearer the station there; where that place is taken by a text
// of the station or another station's figure or text, the nearest free
// one beside the figures level with the station or a row or two above or
// below. Where none is free, it goes level with the station beside the
// figures and the station's texts: two texts of one station never share a
// place. It keeps clear of every stroke of its station by a third of its
// height, so that none of them is cut. The measuring pass decides and the
// drawing takes the same place (its outline and its strokes, drawn apart,
// each); the text alignment is set for it. `pass` is the pass's bit
// (kMeasuring, kOutlining, kDrawing).
enum Placing : unsigned { kMeasuring = 1, kOutlining = 2, kDrawing = 4 };
void place_beside(const RAW_data& d, float V, unsigned pass, float* px, float* py) {
    if (!state.figures || state.cur.x != 0 || state.cur.y != 0) return;
    const std::string label = label_of(d);
    if (label.empty()) return;
    const std::uint64_t key = station_key(Gpt{d.x, d.y});
    StationFigures& f = (*state.figures)[key];
    auto set_align = [&](const PlacedText& t) {
        if (t.hor == 0) return;
        state.cur.hor = t.hor;
        state.cur.vert = t.vert;
        // The graphics layer no longer holds the alignment of a look measured.
        state.look_set = -1;
        GPH_text_align(t.hor, t.vert);
        *px = t.x;
        *py = t.y;
    };
    // Set already by the pass before (the measuring one for the drawing).
    for (PlacedText& t : f.placed) {
        if ((t.taken & pass) != 0 || t.label != label || t.format != d.format) continue;
        t.taken |= pass;
        set_align(t);
        return;
    }
    PlacedText t{label, d.format, *px, *py, 0, 0, {}, pass};
    const Glim b = label_box(label, *px, *py, V);
    const float h = b.y_max - b.y_min;
    const float gap = kBesideGap * h;
    // Two texts of a station stand apart by half a height at least, so
    // that they read as two.
    const float apart = 0.5f * h;
    float x0 = INFINITY, x1 = -INFINITY;
    const bool meets_figures =
        figures_between(f, b.y_min - gap, b.y_max + gap, &x0, &x1) && x1 >= b.x_min - gap && x0 <= b.x_max + gap;
    if (!meets_figures && !meets_own_texts(f, b, apart, 0)) {
        // Where the layout puts it.
        t.box = b;
        f.placed.push_back(t);
        f.widen(b);
        return;
    }
    // The places beside the figures at height y, right beside what the
    // station holds there (`texts` too: its texts as well).
    auto beside = [&](float y, bool texts, PlacedText* left, PlacedText* right) {
        GPH_text_align(3, 3);
        const Glim lb = label_box(label, d.x, y, V);
        float lo = d.x, hi = d.x;
        figures_between(f, lb.y_min - gap, lb.y_max + gap, &lo, &hi);
        if (texts) texts_between(f, lb.y_min - gap, lb.y_max + gap, apart, &lo, &hi);
        GPH_text_align(1, 3);
        const Glim rb = label_box(label, d.x, y, V);
        const float dl = lo - gap - lb.x_max, dr = hi + gap - rb.x_min;
        *left = PlacedText{t.label, t.format, d.x + dl, y, 3, 3, Glim{lb.x_min + dl, lb.x_max + dl, lb.y_min, lb.y_max},
                           t.taken};
        *right = PlacedText{t.label, t.format, d.x + dr, y, 1, 3, Glim{rb.x_min + dr, rb.x_max + dr, rb.y_min, rb.y_max},
                            t.taken};
    };
    // The places level with the station and in rows above and below, the
    // nearest to the station first (level with it first where as near).
    std::vector<PlacedText> places;
    for (const int row : {0, 1, -1, 2, -2}) {
        PlacedText left, right;
        beside(d.y + static_cast<float>(row) * (h + gap), false, &left, &right);
        places.push_back(left);
        places.push_back(right);
    }
    auto far = [&](const PlacedText& p) {
        const float cx = (p.box.x_min + p.box.x_max) / 2 - d.x, cy = (p.box.y_min + p.box.y_max) / 2 - d.y;
        return cx * cx + cy * cy;
    };
    std::stable_sort(places.begin(), places.end(), [&](const PlacedText& a, const PlacedText& c) { return far(a) < far(c); });
    const float margin = 0.2f * h;
    bool found = false;
    for (const PlacedText& p : places) {
        const Glim& pb = p.box;
        if (meets_own_texts(f, pb, apart, 0.5f * gap) ||
            meets_other_station(key, Glim{pb.x_min - margin, pb.x_max + margin, pb.y_min - margin, pb.y_max + margin}))
            continue;
        t = p;
        found = true;
        break;
    }
    if (!found) {
        PlacedText left, right;
        beside(d.y, true, &left, &right);
        t = right.x - d.x < d.x - left.x ? right : left;
    }
    f.placed.push_back(t);
    f.widen(t.box);
    set_align(t);
}

}  // namespace

void RAW_reset_plt_module() {
    RAW_init_attrib(&state.base);
    state.cur = state.base;
    state.range_max = state.range_min = ZOR_MISS_F;
    forget_line();
    state.align_given = false;
    state.own_color = false;
    state.text_layer = RAW_TEXT_WHOLE;
    state.layered.clear();
    state.layered_next = 0;
    state.noting = false;
    state.noting_texts = false;
    state.figures.reset();
    state.measuring = false;
    state.looks.clear();
    state.look_set = -1;
    state.type_format[0] = '\0';
    state.type_of_format = 0;
}
ZOR_RESET_REGISTER(822, RAW_reset_plt_module)

bool RAW_format_ok(const char* fmt) {
    if (fmt == nullptr) return false;
    bool z;
    RAW_number_format nc;
    return RAW_number_parse(strip_z(fmt, &z), true, &nc);
}

std::string RAW_format_value(const char* fmt, float value, bool integer) {
    if (!present(value)) return "";
    double v = integer ? std::trunc(static_cast<double>(value)) : value;
    bool z = false;
    RAW_number_format nc;
    if (fmt == nullptr || fmt[0] == '\0' || !RAW_number_parse(strip_z(fmt, &z), true, &nc)) {
        z = false;
        RAW_number_parse(integer ? "%d" : "%1.0f", true, &nc);
    }
    std::string s = run_format(nc, v);
    if (z && s.size() > 1 && s[0] == '0')
        s.erase(0, 1);
    else if (z && s.size() > 2 && s[0] == '-' && s[1] == '0')
        s.erase(1, 1);
    return s;
}

const RAW_attribs& RAW_cur_attribs() { return state.cur; }
const RAW_attribs& RAW_base_attribs() { return state.base; }

int RAW_init_attrib(RAW_attribs* attr) {
    if (attr == nullptr) return 0;
    std::memset(attr, 0, sizeof *attr);
    ATTRIB_init(&attr->attrib);
    attr->intrvl = ZOR_MISS_F;
    attr->scale = 1;
    attr->base = 0;
    attr->min = attr->max = ZOR_MISS_F;
    attr->type = 1;
    attr->bar = ZOR_MISS;
    attr->marker = 0;
    attr->hor = 2;
    attr->vert = 3;
    attr->x = attr->y = 0;
    attr->line = 0;
    attr->skip = 1;
    return 0;
}

int RAW_format_word(const char* word) {
    if (word == nullptr) return 0;
    if (word[0] == '\0' || word_type(word) != 0) return 1;
    float px, py;
    int hor;
    if (position_word(word, &px, &py, &hor)) return 1;
    for (const char* key : kFormatKeys)
        if (strnicmp(word, key, 3) == 0) return 1;
    return 0;
}

int RAW_format_type(const char* fmt) {
    if (fmt == nullptr) return 0;
    // Every station's item of a pass comes with the same format: the type
    // depends on the text alone.
    if (std::strcmp(fmt, state.type_format) == 0) return state.type_of_format;
    int result = 0;
    const std::string all = fmt;
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(start, end - start);
        if (!word.empty() && word_type(word.c_str()) != 0) result = word_type(word.c_str());
        start = end + 1;
    }
    if (all.size() < sizeof state.type_format) {
        std::memcpy(state.type_format, fmt, all.size() + 1);
        state.type_of_format = result;
    }
    return result;
}

int RAW_parse_format(RAW_attribs* attr, const char* fmt) {
    if (attr == nullptr || fmt == nullptr) return 0;
    int result = 0;
    std::string all = fmt;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(start, end - start);
        if (!word.empty()) {
            int r = apply_word(attr, word.c_str());
            if (r != 0) result = r;
        }
        start = end + 1;
    }
    return result;
}

int RAW_plot_param() {
    int n = 0;
    char** words = nullptr;
    if (RES_getvals("plot_param", &n, &words) <= 0) return 0;
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        while (*w == ' ') w++;
        size_t len = std::strlen(w);
        float px, py;
        int hor;
        if (strnicmp(w, "skip", 4) == 0) {
            int v = len > 5 ? std::atoi(w + 5) : 0;
            if (v >= 1)
                state.base.skip = v;
            else
                warn("RAW_plot_param: A skip of at least 1 expected, word ignored: %s\n", w);
        } else if (strnicmp(w, "text", 4) == 0) {
            if (len > 5) copy_field(state.base.text, w + 5, sizeof state.base.text, "constant text");
        } else if (strnicmp(w, "mark", 4) == 0) {
            const char* rest = len > 5 ? w + 5 : "";
            state.base.marker = stricmp(rest, "cld") == 0 ? 1001 : ATTR_parse_marker(rest);
        } else if (stricmp(w, "line") == 0) {
            state.base.line = 1;
        } else if (strnicmp(w, "yba", 3) == 0) {
            float v = len > 4 ? std::strtof(w + 4, nullptr) : 0;
            state.base.bar = std::isfinite(v) && std::fabs(v) < 1.0e9f ? static_cast<int>(v) : 0;
        } else if (strnicmp(w, "xy=", 3) == 0) {
            float a, b;
            if (std::sscanf(w + 3, "%f:%f", &a, &b) == 2 && std::isfinite(a) && std::isfinite(b)) {
                state.base.x = 0.012f * a;
                state.base.y = 0.02f * b;
            } else {
                warn("RAW_plot_param: Two numbers expected, word ignored: %s\n", w);
            }
        } else if (len == 2 && std::tolower(static_cast<unsigned char>(w[0])) == 'c' &&
                   position_word(w, &px, &py, &hor)) {
            state.base.x = px / 0.012f * 0.015f;
            state.base.y = 0;
        } else if (position_word(w, &px, &py, &hor)) {
            state.base.x = px;
            state.base.y = py;
        }
    }
    free_parsed_array(n, words);
    return 0;
}

int RAW_set_attribs(RAW_attribs* attr) {
    if (attr == nullptr) return 0;
    // The graphics layer no longer holds the attributes of a look measured.
    state.look_set = -1;
    Gattribs a = attr->attrib;
    if (a.color == ZOR_MISS) {
        Gattribs d;
        ATTRIB_init(&d);
        ATTRIB_get("color_data", "green", &d);
        a.color = d.color;
    }
    float size = 0.018f * MAP_get_vert() * attr->scale;
    GPH_text_attr(nullptr, 0);
    GPH_text_attr(&a, size);
    GPH_text_align(attr->hor, attr->vert);
    GPH_line_attr(nullptr);
    GPH_line_attr(&a);
    GPH_mark_attr(nullptr, 0);
    GPH_mark_attr(&a, attr->scale);
    GPH_fill_attr(nullptr);
    GPH_fill_attr(&a);
    if (attr->symbol[0] != '\0') WX_symb_file(attr->symbol);
    return 0;
}

int RAW_set_attr(Gattribs* attr) {
    if (attr != nullptr) ATTRIB_update(&state.cur.attrib, attr);
    return 0;
}

int RAW_text_layer(int layer) {
    state.text_layer = layer == RAW_TEXT_OUTLINE || layer == RAW_TEXT_STROKES ? layer : RAW_TEXT_WHOLE;
    // A new round of outlines; the marks drawn between keep what it chose.
    if (layer == RAW_TEXT_OUTLINE) {
        state.layered.clear();
        state.layered_next = 0;
    }
    return 0;
}

int RAW_point_figures(int on) {
    if (on < 0) {
        if (state.figures) state.figures->clear();
    } else {
        state.noting = on != 0;
        state.noting_texts = on == 2;
    }
    return 0;
}

namespace {

// The plot attributes that item words `format` of plot type `type` give
// in the plot set up, without telling the words (the drawing tells them);
// its plot type.
int look_of(int type, const char* format, RAW_attribs* a) {
    *a = state.base;
    const bool measuring = state.measuring, align_given = state.align_given;
    state.measuring = true;
    const int r = RAW_parse_format(a, format != nullptr ? format : "");
    state.measuring = measuring;
    state.align_given = align_given;
    return r != 0 ? r : type;
}

bool draws_text(const RAW_attribs& a, int t) { return a.text[0] != '\0' || t == 1 || t == 2 || t == 3 || t == 5; }

}  // namespace

int RAW_may_mark(int type, const char* format) {
    RAW_attribs a;
    const int t = look_of(type, format, &a);
    return a.marker != 0 || !draws_text(a, t) ? 1 : 0;
}

int RAW_may_stand_on_point(int type, const char* format) {
    RAW_attribs a;
    const int t = look_of(type, format, &a);
    return a.marker == 0 && draws_text(a, t) && a.x == 0 && a.y == 0 ? 1 : 0;
}

int RAW_measure(int on) {
    state.measuring = on != 0;
    state.looks.clear();
    state.look_set = -1;
    return 0;
}

int RAW_set_own_color(int on) {
    state.own_color = on != 0;
    return 0;
}

int RAW_set_intrvl(float value) {
    state.base.intrvl = value;
    return 0;
}
float RAW_get_intrvl() { return state.base.intrvl; }

float RAW_band_key(const RAW_data* data) {
    const int t = data->type;
    const bool wind = t == 21 || t == 22 || t == 23 || (t >= 32 && t <= 35);
    return wind ? data->value[1] : data->value[0];
}

int RAW_set_range(float mx, float mn) {
    state.base.max = mx;
    state.base.min = mn;
    return 0;
}

int RAW_set_marker(int mark) {
    state.base.marker = mark;
    return 0;
}

int RAW_set_scale(float val) {
    state.cur.scale = val;
    return 0;
}
float RAW_get_scale() { return state.cur.scale; }

int RAW_set_off(float xoff, float yoff) {
    state.cur.x = xoff;
    state.cur.y = yoff;
    return 0;
}

int RAW_set_format(const char* str) {
    if (str == nullptr) str = "";
    take_format(state.cur.format, str, "RAW_set_format");
    return str[0] != '\0' && state.cur.format[0] == '\0' ? -1 : 0;
}
const char* RAW_get_format() { return state.cur.format; }
const char* RAW_get_plot_format() { return state.base.format; }

int RAW_get_range(float* mx, float* mn) {
    if (mx != nullptr) *mx = state.range_max;
    if (mn != nullptr) *mn = state.range_min;
    return 0;
}

void RAW_add_range(float value) {
    if (value == ZOR_MISS_F || !std::isfinite(value)) return;
    if (state.range_max == ZOR_MISS_F || value > state.range_max) state.range_max = value;
    if (state.range_min == ZOR_MISS_F || value < state.range_min) state.range_min = value;
}

int RAW_plot_init(Gattribs* attrib, float sc) {
    if (FLAG_getplot(12) == 0 || FLAG_get(FL_plot_type) == 99) return -1;

    RAW_init_attrib(&state.base);
    // The looks measured were made of the plot's attributes before.
    state.looks.clear();
    state.range_max = state.range_min = ZOR_MISS_F;
    state.base.scale = std::isfinite(sc) && sc > 0 ? sc : 1;
    if (attrib != nullptr) state.base.attrib = *attrib;
    // A new plot never joins its first station to the last one drawn before.
    forget_line();

    RAW_plot_param();

    GPH_text_attr(nullptr, 0);
    GPH_line_attr(nullptr);
    GPH_mark_attr(nullptr, 0);
    GPH_fill_attr(nullptr);
    GPH_trans(2);

    if (!state.measuring) {
        CONT_init();
        CONT_set_fill_colors(nullptr, 0);
        if (CONT_get_type() == ZOR_MISS) CONT_set_type(15);
    }

    state.align_given = false;
    if (const char* pf = RES_get("plot_format"); pf != nullptr) {
        int r = RAW_parse_format(&state.base, pf);
        if (r != 0) state.base.type = r;
    }

    int n = 0;
    char** words = nullptr;
    if (RES_getvals("con_base", &n, &words) > 0) {
        for (int i = 0; i < n; i++) {
            const char* w = words[i];
            while (*w == ' ') w++;
            char kind = (*w == '>' || *w == '<') ? *w++ : ' ';
            float v;
            char* end = nullptr;
            v = std::strtof(w, &end);
            while (end != nullptr && *end == ' ') end++;
            if (end == w || end == nullptr || *end != '\0' || !std::isfinite(v)) {
                warn("RAW_plot_init: Not a number in con_base, word ignored: %s\n", words[i]);
                continue;
            }
            if (kind == '>') {
                state.base.min = state.base.base = v;
            } else if (kind == '<') {
                state.base.max = v;
            } else {
                state.base.base = v;
            }
        }
        if (!state.measuring) {
            CONT_set_base(state.base.base);
            CONT_set_cutoff(state.base.max, state.base.min);
        }
    }
    free_parsed_array(n, words);

    if (const char* ci = RES_get("con_interval"); ci != nullptr && *ci != '\0') {
        char* end = nullptr;
        float v = std::strtof(ci, &end);
        while (end != nullptr && *end == ' ') end++;
        // 0 (or nothing) is no interval: the values take no bands.
        if (end == ci || end == nullptr || *end != '\0' || !std::isfinite(v) || v < 0) {
            warn("RAW_plot_init: A positive con_interval expected, ignored: %s\n", ci);
        } else if (v > 0) {
            state.base.intrvl = v;
            if (!state.measuring) CONT_set_intrvl(v);
        }
    }

    RAW_set_attribs(&state.base);

    // Text goes away from the station: its alignment follows the offset's
    // side, unless the plot format named one.
    if (!state.align_given) state.base.hor = horizontal_by_sign(state.base.x);
    GPH_text_align(state.base.hor, state.base.vert);
    state.cur = state.base;
    return 0;
}

namespace {

// Where one station's item goes: its plotted position, the map's vertical
// size and the format's scale, its two values (missing as ZOR_MISS_F) and
// the station itself.
struct Spot {
    float px, py;
    float V, s;
    float v0, v1;
    Gpt here;
};

// Follows the stations for lines drawn between them: a new position pushes
// the last one back, and a line asked for after the last one is drawn now.
void follow_station(const Gpt& here) {
    if (here.x != state.pts[0].x || here.y != state.pts[0].y) {
        state.pts[1] = state.pts[0];
        state.pts[0] = here;
    }
    if (state.post_line) {
        draw_line(state.pts[0], state.pts[1]);
        state.post_line = 0;
    }
}

// With bands or an interval set, the band colour of the value that the
// bands test; false when the value falls outside them (or, without a
// value, when there is no text), or outside the drawing limits.
bool within_bands(float key, bool has_text) {
    if (CONT_get_values(nullptr) != 0 || present(state.cur.intrvl)) {
        if (present(key)) {
            Gattribs band;
            ATTRIB_init(&band);
            CONT_get_fill_attrib(key, &band);
            const int own = state.cur.attrib.color;
            ATTRIB_update(&state.cur.attrib, &band);
            // Outside the bands or cut-offs: not drawn.
            if (band.color == -1) return false;
            // A colour the user gave the items is kept.
            if (state.own_color && own != ZOR_MISS) state.cur.attrib.color = own;
        } else if (!has_text) {
            return false;
        }
    }
    if (present(key)) {
        if (present(state.cur.min) && key < state.cur.min) return false;
        if (present(state.cur.max) && key > state.cur.max) return false;
    }
    return true;
}

// Texts, formatted values and markers (types 1 to 5).
void draw_value(RAW_data* data, const Spot& at) {
    switch (data->type) {
        case 1:
        case 3:
            draw_text(at.px, at.py, data->data);
            break;
        case 2:
            if (at.v0 != ZOR_MISS_F) {
                bool z = state.cur.format[0] == '%' && state.cur.format[1] == 'z';
                std::string txt = RAW_format_value(state.cur.format, at.v0, false);
                if (z) zor_strlcpy(data->data, txt.c_str(), sizeof data->data);
                draw_text(at.px, at.py, txt.c_str());
            } else {
                draw_text(at.px, at.py, data->data);
            }
            break;
        case 5:
            if (at.v0 != ZOR_MISS_F) draw_text(at.px, at.py, RAW_format_value(state.cur.format, at.v0, true).c_str());
            break;
        case 4:
            if (int m = marker_of(data->data, true); m >= 1 && m <= 9) {
                gset_marker_type(m);
                GPH_mark(at.px, at.py);
            }
            break;
        default:
            break;
    }
}

// Sky cover and weather symbols, wind barbs, vectors and tracks, and lines
// between stations (types 23 and 31 to 37).
void draw_symbol(RAW_data* data, const Spot& at) {
    const float px = at.px, py = at.py, V = at.V, s = at.s, v0 = at.v0, v1 = at.v1;
    switch (data->type) {
        case 31:
            WX_cloud(px, py, 0.01f * V * s, data->data[0]);
            break;
        case 36:
            WX_symb(px, py, data->data, 0.03f * V * s);
            break;
        case 32:
        case 33:
        case 34: {
            const BarbLook look = barb_look(data->type, V, s);
            if (look.ring > 0) WX_cloud(px, py, look.ring, '0');
            if (v1 == 0)
                WX_cloud(px, py, look.calm, '0');
            else if (v0 >= 0)
                WIND_barb_map(px, py, v0, v1, look.size, look.offset);
            break;
        }
        case 35:
        case 23:
            arrow_at(data->type, px, py, V, s, v0, v1);
            break;
        case 37:
            if (stricmp(data->data, "pre") == 0) {
                draw_line(state.pts[0], state.pts[1]);
            } else if (stricmp(data->data, "post") == 0) {
                state.post_line = 1;
            } else {
                state.pts[0] = at.here;
                float x2, y2;
                if (v0 != ZOR_MISS_F && v1 != ZOR_MISS_F && MAP_tran(v0, v1, &x2, &y2) != 0) state.pts[1] = Gpt{x2, y2};
                draw_line(state.pts[0], state.pts[1]);
            }
            break;
        default:
            break;
    }
}

// What the plot format asks for before the type: its text, its marker, a
// line to the last station or a bar to a height; else the item by its type.
void draw_item(RAW_data* data, const Spot& at, bool has_text) {
    if (state.cur.text[0] != '\0') {
        draw_text(at.px, at.py, state.cur.text);
    } else if (state.cur.marker != 0 && (has_text || at.v0 != ZOR_MISS_F)) {
        if (state.cur.marker == 1001) {
            WX_cloud(at.px, at.py, 0.01f * at.V * at.s, '0');
        } else {
            gset_marker_type(state.cur.marker);
            GPH_mark(at.px, at.py);
        }
    } else if (state.cur.line) {
        draw_line(state.pts[0], state.pts[1]);
    } else if (state.cur.bar != ZOR_MISS) {
        GPH_line(at.px, at.py, at.px, static_cast<float>(state.cur.bar));
        state.pts[0] = Gpt{at.px, at.py};
        state.pts[1] = Gpt{at.px, static_cast<float>(state.cur.bar)};
    } else if (data->type >= 1 && data->type <= 5) {
        draw_value(data, at);
    } else {
        draw_symbol(data, at);
    }
}

}  // namespace

namespace {

// The look of item d, from those kept while measuring (`kept`) or made
// anew; state.cur and d's type set to it and, where it has a colour, the
// graphics layer's attributes. false where it has none.
bool take_look(RAW_data& d, bool kept) {
    size_t k = 0;
    for (; kept && k < state.looks.size(); k++) {
        const Look& l = state.looks[k];
        if (l.type_in == d.type && std::memcmp(&l.attr, &d.attr, sizeof l.attr) == 0 &&
            std::strncmp(l.format, d.format, sizeof l.format) == 0 &&
            std::memcmp(&l.base, &state.base, sizeof l.base) == 0)
            break;
    }
    if (!kept || k == state.looks.size()) {
        Look l;
        l.base = state.base;
        l.attr = d.attr;
        zor_strlcpy(l.format, d.format, sizeof l.format);
        l.type_in = d.type;
        const int r = RAW_parse_format(&state.cur, d.format);
        l.type = r != 0 ? r : d.type;
        l.cur = state.cur;
        l.colour = !(state.cur.attrib.color != ZOR_MISS && state.cur.attrib.color < 0);
        // A format too long to be told apart is made anew every time.
        if (!kept || std::strlen(d.format) >= sizeof l.format) {
            d.type = l.type;
            if (!l.colour) return false;
            RAW_set_attribs(&state.cur);
            return true;
        }
        state.looks.push_back(l);
    }
    const Look& l = state.looks[k];
    state.cur = l.cur;
    d.type = l.type;
    if (!l.colour) return false;
    // The text attributes decide the box of a text: set unless the
    // graphics layer holds them still.
    if (state.look_set != static_cast<int>(k)) {
        RAW_set_attribs(&state.cur);
        state.look_set = static_cast<int>(k);
    }
    return true;
}

// The room of an item at its station (RAW_item_room); `kept`: the looks
// of the items measured so far may be taken again.
int item_room(RAW_data d, Glim* box, bool kept) {
    state.cur = state.base;
    ATTRIB_update(&state.cur.attrib, &d.attr);
    const bool wind = d.type == 21 || d.type == 22 || d.type == 23 || (d.type >= 32 && d.type <= 35);
    const float key = wind ? d.value[1] : d.value[0];
    if (present(key) && ((present(state.cur.min) && key < state.cur.min) || (present(state.cur.max) && key > state.cur.max)))
        return 0;
    if (!take_look(d, kept)) return 0;
    const float V = MAP_get_vert(), s = state.cur.scale;
    float px = d.x + s * state.cur.x * V, py = d.y + s * state.cur.y * V;
    if (state.noting && !label_of(d).empty()) {
        // Noting the figures, a text is noted where the layout puts it.
        if (state.noting_texts && item_box(d, px, py, V, box) == Drawn::kText) note_text(d, *box);
        state.strokes.clear();
        return 0;
    }
    place_beside(d, V, kMeasuring, &px, &py);
    const Drawn drawn = item_box(d, px, py, V, box);
    if (state.noting && drawn == Drawn::kMark) note_figure(d, px, py, V, *box);
    state.strokes.clear();
    return drawn == Drawn::kText ? 2 : drawn == Drawn::kMark ? 1 : 0;
}

}  // namespace

int RAW_item_room(const RAW_data* data, Glim* box) {
    if (FLAG_getplot(7) == 0 || FLAG_get(FL_plot_type) == 99) return 0;
    if (data == nullptr || box == nullptr || !present(data->x) || !present(data->y)) return 0;
    // The words of its format are told when it is drawn. While measuring
    // nothing else is drawn: the looks found stay good.
    const bool measuring = state.measuring;
    state.measuring = true;
    const int room = item_room(*data, box, measuring);
    state.measuring = measuring;
    return room;
}

int RAW_plot_data(RAW_data* data) {
    if (FLAG_getplot(7) == 0 || FLAG_get(FL_plot_type) == 99) return -1;
    if (data == nullptr) return -1;

    state.cur = state.base;
    Gpt here{data->x, data->y};
    // Texts drawn in layers come after the figures: the line from station
    // to station is the figures' own.
    if (state.text_layer == RAW_TEXT_WHOLE) follow_station(here);

    ATTRIB_update(&state.cur.attrib, &data->attr);

    const float key = RAW_band_key(data);
    const bool has_text = data->data[0] != '\0';
    if (!within_bands(key, has_text)) return -1;

    int r = RAW_parse_format(&state.cur, data->format);
    if (r != 0) data->type = r;
    // No colour: nothing is drawn (never in the colour of the drawing before).
    if (state.cur.attrib.color != ZOR_MISS && state.cur.attrib.color < 0) return -1;
    RAW_set_attribs(&state.cur);

    if (!present(data->x) || !present(data->y)) return -1;
    Spot at;
    at.V = MAP_get_vert();
    at.s = state.cur.scale;
    at.px = data->x + at.s * state.cur.x * at.V;
    at.py = data->y + at.s * state.cur.y * at.V;
    place_beside(*data, at.V, state.text_layer == RAW_TEXT_OUTLINE ? kOutlining : kDrawing, &at.px, &at.py);
    at.v0 = present(data->value[0]) ? data->value[0] : ZOR_MISS_F;
    at.v1 = present(data->value[1]) ? data->value[1] : ZOR_MISS_F;
    at.here = here;
    MESS_print(M_DEBUG_B, "PLOT: %8.3f %8.3f %-5s %-10s %-10s %8.3f\n", data->x, data->y,
               VAR_print_type(data->type), data->format, data->data, data->value[0]);
    Glim box;
    const Drawn drawn = item_box(*data, at.px, at.py, at.V, &box);
    // Of a text drawn in layers, its outline alone draws nothing else.
    if (state.text_layer == RAW_TEXT_OUTLINE && drawn != Drawn::kText) return 0;
    if (drawn == Drawn::kAsItIs || drawn == Drawn::kNothing) {
        draw_item(data, at, has_text);
        return 0;
    }
    // A colour the user gave stays.
    const int how = state.own_color ? PLT_OWN_COLOUR : 0;
    const int color = gget_text_colr();
    auto draw = [&] { draw_item(data, at, has_text); };
    if (drawn != Drawn::kText || state.text_layer == RAW_TEXT_WHOLE)
        return PLT_draw_standing_out_as(color, &box, how, draw);
    // A text in layers: its colours chosen with its outline and kept, in
    // order, for its strokes.
    int use = color, halo = -1;
    if (state.text_layer == RAW_TEXT_OUTLINE) {
        use = PLT_standing_out_colour(color, &box, how, &halo);
        state.layered.push_back({use, halo});
        return PLT_draw_in(color, use, halo, how | PLT_OUTLINE_ONLY, draw);
    }
    if (state.layered_next < state.layered.size()) {
        use = state.layered[state.layered_next].first;
        halo = state.layered[state.layered_next].second;
        state.layered_next++;
    } else {
        use = PLT_standing_out_colour(color, &box, how, &halo);
    }
    return PLT_draw_in(color, use, halo, how | PLT_NO_OUTLINE, draw);
}
