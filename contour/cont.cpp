// Contour settings and their sources (formats, plot parameters, prompts),
// the levels of a plot and the band table with its colour lookups.
#include "contour/cont.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contour/cont_internal.h"
#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/int_cast.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/system.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "graphics/colors.h"
#include "graphics/gks_colr.h"
#include "plot/plt_attr.h"
#include "variables/plt_labl.h"

namespace cont_detail {
constinit ContState state;
}

namespace {
// The interval text last told to be no number: every analysed item asks
// for the interval, and the word is said once.
ZOR_CONSTINIT std::string interval_refused;
// The widening of an interval last told: the levels of a plot are worked
// out more than once, and the widening is said once.
ZOR_CONSTINIT std::string widening_told;
// Whether the colour table was told to be too full for spread colours.
bool table_full_told = false;
// The contour level file last told not to open: every band table made
// asks for it, and it is said once.
ZOR_CONSTINIT std::string level_file_told;
// The resource the band colours being decoded come from (the messages name
// it), NULL for a caller's list.
const char* fill_source = nullptr;
}  // namespace

namespace {

using cont_detail::state;

const char* const kDefaultColors =
    "Magenta,LMagenta,Blue,LBlue,Cyan,LCyan,Green,LGreen,Brown,Yellow,Red,LRed,DGray,LGray,White";

bool set(float v) { return v != ZOR_MISS_F; }

// Copies `src` into a field of `size` bytes; a longer text is cut with a
// warning naming `what`.
void copy_cut(char* dst, const char* src, int size, const char* what) {
    if (src == nullptr) src = "";
    if (static_cast<int>(std::strlen(src)) >= size)
        MESS_print(M_WARN, "Contour %s cut to %d characters: %s\n", what, size - 1, src);
    zor_strlcpy(dst, src, size);
}

// True when `fmt` holds exactly one conversion and it takes a float ("%%"
// is text); only such a format may print a grid value.
bool one_float_conversion(const char* fmt) {
    int count = 0;
    for (const char* p = fmt; *p != '\0'; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) p++;
        while (*p >= '0' && *p <= '9') p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9') p++;
        }
        if (*p == 'l') p++;
        if (*p == '\0' || std::strchr("feEgGaA", *p) == nullptr) return false;
        count++;
    }
    return count == 1;
}

// Applies label options: one number n is skip n / 10 and radius n % 10; two
// give skip and radius; a third sets both spacings, a fourth the row one.
void apply_lab(int n, const int* v) {
    if (n <= 0) return;
    if (n == 1) {
        state.label_skip = v[0] / 10;
        state.ext_radius = v[0] % 10;
        return;
    }
    state.label_skip = v[0];
    state.ext_radius = v[1];
    if (n == 3) state.x_label_space = state.y_label_space = v[2];
    if (n >= 4) {
        state.x_label_space = v[2];
        state.y_label_space = v[3];
    }
}

// Splits a ':'-separated format into its tokens.
std::vector<std::string> tokens_of(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == ':') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    out.push_back(cur);
    return out;
}

// Number of values in the explicit level list.
int explicit_count() {
    int n = 0;
    while (n < CONT_MAX_BANDS && state.cont_value[n] != ZOR_MISS_F) n++;
    return n;
}

// Reads a file of fill colour list entries, one a line.
bool read_level_file(const char* name) {
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
    if (!file) {
        if (level_file_told != path) {
            level_file_told = path;
            // A single word of the fill colours (-cof) names such a file.
            const char* cof = RES_get("color_fill");
            const bool option = cof != nullptr && std::strcmp(cof, name) == 0;
            MESS_print(M_WARN, "CONT_set_fill_colors: Unable to read contour level file: %s%s; the built-in band "
                       "colours are used\n", path,
                       option ? " (-cof: a list of two or more colours, or a file of them)" : "");
        }
        return false;
    }
    char line[82];
    std::string text;
    TextLines lines(file.get());
    while (state.temp < CONT_MAX_BANDS && lines.next(text)) {
        // The rest of an overlong line is dropped.
        zor_strlcpy(line, text.c_str(), sizeof line);
        wstrim_string(line);
        if (line[0] == '@' || line[0] == '#') continue;
        CONT_decode_fill_color(line);
    }
    return true;
}

// Decodes a comma list of entries into the band table.
void decode_list(const char* list) {
    std::string text = list;
    size_t start = 0;
    while (state.temp < CONT_MAX_BANDS && start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        CONT_decode_fill_color(entry.c_str());
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// Components that differ from the background's by less than this in all
// (summed) make a band's colour the background's.
constexpr float kSameAsBackground = 0.15f;
// Colours that stand in for a built-in band colour that is the
// background's (white on paper, yellow with -bg yellow), the first one
// that differs from the background and is not a band colour already.
const char* const kSpareColors[] = {"gray", "pink", "Orange", "DGray"};

bool like_background(int ind) {
    float r = 0, g = 0, b = 0, br = 0, bg = 0, bb = 0;
    if (ind < 0 || CLR_get_rgb(ind, &r, &g, &b) != 0) return false;
    gget_color_rgb(-1, &br, &bg, &bb);
    return std::fabs(r - br) + std::fabs(g - bg) + std::fabs(b - bb) < kSameAsBackground;
}

// The built-in bands draw none in the colour of the background: such a
// band takes a spare colour instead, so that the bands keep their number
// and order and none looks like the paper.
void spare_background_bands(int n) {
    for (int k = 0; k < n; k++) {
        Gattribs& band = state.fill_attrib[k];
        if (!like_background(band.color)) continue;
        for (const char* name : kSpareColors) {
            const int ind = CLR_get_ind(name);
            bool used = false;
            for (int j = 0; j < n; j++) used = used || state.fill_attrib[j].color == ind;
            if (ind >= 0 && !used && !like_background(ind)) {
                band.color = ind;
                state.spared[k] = true;
                break;
            }
        }
    }
}

// Ends the band table after `temp` bands.
void close_table() {
    state.fill_attrib[state.temp].color = -2;
    state.cont_value[state.temp] = ZOR_MISS_F;
}

// Fills unset levels between given ones by band position; bands after the
// last given level continue its last step. Fewer than two given levels are
// no explicit levels.
void interpolate_levels(int n) {
    int given = 0;
    for (int k = 0; k < n; k++)
        if (state.cont_value[k] != ZOR_MISS_F) given++;
    if (given < 2) {
        state.cont_value[0] = ZOR_MISS_F;
        return;
    }
    int ka = 0;
    for (int k = 1; k < n; k++) {
        if (state.cont_value[k] == ZOR_MISS_F) continue;
        float a = state.cont_value[ka], b = state.cont_value[k];
        for (int m = ka + 1; m < k; m++) state.cont_value[m] = a + (m - ka) * (b - a) / (k - ka);
        ka = k;
    }
    if (ka < n - 1) {
        float step = state.cont_value[ka] - state.cont_value[ka - 1];
        for (int m = ka + 1; m < n; m++) state.cont_value[m] = state.cont_value[m - 1] + step;
    }
    state.cont_value[n] = ZOR_MISS_F;
}

}  // namespace

void CONT_reset_module() {
    interval_refused.clear();
    widening_told.clear();
    table_full_told = false;
    level_file_told.clear();
    std::free(state.grdx);
    std::free(state.grdy);
    state = ContState{};
    for (int i = 0; i < CONT_NUM_VARS; i++) {
        state.cont_types[i] = ZOR_MISS;
        state.intrvls[i] = ZOR_MISS_F;
        state.dashs[i] = 0;
        state.bases[i] = ZOR_MISS_F;
    }
    for (auto& a : state.fill_attrib) a = Gattribs{ZOR_MISS, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    for (float& v : state.cont_value) v = ZOR_MISS_F;
    std::memset(state.cont_label, 0, sizeof state.cont_label);
    CONT_set_record(nullptr);
}

bool cont_explicit() { return state.cont_value[0] != ZOR_MISS_F; }

int cont_band_count() { return state.color_num > 0 ? state.color_num : 15; }

int cont_table_count() { return state.spread ? state.table_num : cont_band_count(); }

int cont_band_of(float lev, float b) {
    if (!(state.plot.intrvl > 0) || !std::isfinite(lev) || !std::isfinite(b)) return 0;
    double i = std::floor((static_cast<double>(lev) - b) / state.plot.intrvl + 0.01);
    int n = cont_band_count();
    double m = std::fmod(i, n);
    if (m < 0) m += n;
    // A level too far from the base for its interval has no band: 0.
    return zor_to_int(m, 0);
}

// ---------------------------------------------------------------- settings

int CONT_init() {
    state.plot.type = ZOR_MISS;
    state.dash = 0;
    state.plot.intrvl = ZOR_MISS_F;
    state.plot.base = ZOR_MISS_F;
    state.plot.min = state.plot.max = ZOR_MISS_F;
    state.grid_min = state.grid_max = ZOR_MISS_F;
    state.plot.scale = 1;
    state.label_skip = 2;
    state.ext_radius = 2;
    state.x_label_space = state.y_label_space = ZOR_MISS;
    state.over = 0;
    state.x_skip = state.y_skip = 1;
    state.num_form[0] = '\0';
    state.format[0] = '\0';
    state.fill_pat = ZOR_MISS;
    state.color_fill_set = 0;
    state.cont_value[0] = ZOR_MISS_F;
    std::memset(state.cont_label, 0, sizeof state.cont_label);
    return 0;
}

int CONT_set_type(int ind) {
    state.plot.type = ind == 52 ? 15 : ind;
    return 0;
}
int CONT_get_type() { return state.plot.type; }

int CONT_set_format(int type, const char* form) {
    copy_cut(state.format, form, sizeof state.format, "format");
    switch (type) {
        case 12:
        case 15:
        case 16:
        case 17:
            state.plot.type = type;
            break;
        case 13:
            state.plot.type = 12;
            state.dash = 1;
            break;
        case 14:
            state.plot.type = 12;
            state.dash = -1;
            break;
        default:
            break;
    }
    return 0;
}

int CONT_set_dash(int ind) {
    state.dash = ind;
    return 0;
}
int CONT_set_intrvl(float value) {
    state.plot.intrvl = value;
    return 0;
}
float CONT_get_intrvl() { return state.plot.intrvl; }
int CONT_set_base(float value) {
    state.plot.base = value;
    return 0;
}
float CONT_get_base() { return state.plot.base; }
int CONT_set_range(float max, float min) {
    state.grid_max = max;
    state.grid_min = min;
    return 0;
}
int CONT_set_bar_range(float max, float min) {
    state.bar_max = max;
    state.bar_min = min;
    return 0;
}
int CONT_get_bar_range(float* max, float* min) {
    if (max != nullptr) *max = state.bar_max;
    if (min != nullptr) *min = state.bar_min;
    return 0;
}
int CONT_set_cutoff(float max, float min) {
    if (set(max)) state.plot.max = max;
    if (set(min)) state.plot.min = min;
    return 0;
}
int CONT_set_bar(int value) {
    state.plt_bar = value;
    return 0;
}
int CONT_get_bar() { return state.plt_bar; }
int CONT_set_scale(float iscale) {
    state.plot.scale = iscale;
    return 0;
}
int CONT_set_skip(int x, int y) {
    state.x_skip = x;
    state.y_skip = y;
    return 0;
}
int CONT_get_skip(int* x, int* y) {
    if (x != nullptr) *x = state.x_skip;
    if (y != nullptr) *y = state.y_skip;
    return 0;
}
int CONT_set_plot_offset(float x, float y) {
    state.x_off = x;
    state.y_off = y;
    return 0;
}
int CONT_get_plot_offset(float* x, float* y) {
    if (x != nullptr) *x = state.x_off;
    if (y != nullptr) *y = state.y_off;
    return 0;
}
int CONT_set_label_type(int skip, int rad) {
    state.label_skip = skip;
    state.ext_radius = rad;
    return 0;
}
int CONT_set_label_space(int x, int y) {
    state.x_label_space = x;
    state.y_label_space = y;
    return 0;
}
int CONT_set_over(int ind) {
    state.over = ind;
    return 0;
}
int CONT_draw_grid(int value) {
    state.draw_grid = value;
    return 0;
}
int CONT_set_fill_pat(int type) {
    state.fill_pat = type;
    return 0;
}
int CONT_get_fill_pat() { return state.fill_pat; }
int CONT_reset_fill_set() {
    state.color_fill_set = 0;
    return 0;
}
int CONT_grid(float* grx, float* gry) {
    if (state.grdx != grx) std::free(state.grdx);
    if (state.grdy != gry) std::free(state.grdy);
    state.grdx = grx;
    state.grdy = gry;
    return 0;
}
int CONT_get_num_cont() { return state.num_cont; }

int CONT_format_decode_type(const char* format) {
    if (format == nullptr) return -1;
    int type = ZOR_MISS;
    for (const std::string& tok : tokens_of(format)) {
        const char* t = tok.c_str();
        if (stricmp(t, "value") == 0 || stricmp(t, "gvalue") == 0) {
            type = 17;
        } else if (stricmp(t, "cf") == 0) {
            type = 15;
        } else if (stricmp(t, "lcf") == 0) {
            type = 16;
        } else if (stricmp(t, "ln") == 0) {
            type = 12;
        } else if (stricmp(t, "dln") == 0) {
            type = 12;
            state.dash = 1;
        } else if (stricmp(t, "ndln") == 0) {
            type = 12;
            state.dash = -1;
        } else if (stricmp(t, "nolr") == 0) {
            FLAG_setplot(6, 0);
        } else if (stricmp(t, "bar") == 0) {
            state.plt_bar = 3;
        } else if (stricmp(t, "nobar") == 0) {
            state.plt_bar = -2;
        } else if (strnicmp(t, "rlab", 4) == 0) {
            state.rot_label = 1;
        } else if (strnicmp(t, "hlab", 4) == 0) {
            state.rot_label = 0;
        } else if (strnicmp(t, "labs", 4) == 0) {
            PLT_set_label_type(-1);
        } else if (PLT_attr_word(&state.plot, t)) {
            // Interval, base, cut-offs or scale.
        } else if (strnicmp(t, "xy=", 3) == 0) {
            float a, b;
            int n = std::sscanf(t + 3, "%f%f", &a, &b);
            if (n >= 1) state.x_off = 0.012f * a;
            if (n >= 2) state.y_off = 0.02f * b;
        } else if (strnicmp(t, "sk=", 3) == 0) {
            int a, b;
            int n = std::sscanf(t + 3, "%d:%d", &a, &b);
            if (n == 1) state.x_skip = state.y_skip = a;
            if (n == 2) {
                state.x_skip = a;
                state.y_skip = b;
            }
        } else if (strnicmp(t, "cof=", 4) == 0) {
            CONT_set_fill_colors(t + 4, 1);
        } else if (strnicmp(t, "fi=", 3) == 0) {
            state.fill_pat = std::atoi(t + 3);
        } else if (t[0] == '%') {
            char form[sizeof state.num_form];
            copy_cut(form, t, sizeof form, "numeric format");
            if (one_float_conversion(form))
                zor_strlcpy(state.num_form, form, sizeof state.num_form);
            else
                MESS_print(M_WARN, "Contour numeric format needs one numeric conversion: %s\n", t);
        } else if (strnicmp(t, "lab=", 4) == 0) {
            int v[4];
            apply_lab(std::sscanf(t + 4, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]), v);
        }
    }
    if (type != ZOR_MISS) CONT_set_type(type);
    return 0;
}

int CONT_format_decode_attrib(Gattribs* attr) {
    if (attr == nullptr) return 0;
    for (const std::string& tok : tokens_of(state.format)) {
        const char* t = tok.c_str();
        if (strnicmp(t, "co=", 3) == 0)
            attr->color = CLR_get_ind_or(t + 3, attr->color, "co=");
        else if (strnicmp(t, "wi=", 3) == 0)
            attr->width = static_cast<float>(std::atof(t + 3));
        else if (strnicmp(t, "st=", 3) == 0)
            attr->style = std::atoi(t + 3);
        else if (strnicmp(t, "fp=", 3) == 0)
            attr->fill_pat = ATTR_parse_fill_pat(t + 3);
    }
    return 0;
}

int CONT_param_decode() {
    int n = 0;
    char** words = nullptr;
    if (RES_getvals("plot_param", &n, &words) <= 0) return 0;
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        while (*w == ' ') w++;
        size_t len = std::strlen(w);
        if (strnicmp(w, "fill", 4) == 0) {
            if (len > 5) state.fill_pat = ATTR_parse_fill_pat(w + 5);
        } else if (strnicmp(w, "rlab", 4) == 0) {
            state.rot_label = 1;
        } else if (strnicmp(w, "hlab", 4) == 0) {
            state.rot_label = 0;
        } else if (strnicmp(w, "lab", 3) == 0) {
            if (len > 4) {
                int v[4];
                int k = std::sscanf(w + 4, "%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3]);
                if (k == 1) {
                    int u[4];
                    int m = std::sscanf(w + 4, "%d.%d.%d.%d", &u[0], &u[1], &u[2], &u[3]);
                    if (m > 1) {
                        k = m;
                        std::memcpy(v, u, sizeof v);
                    }
                }
                apply_lab(k, v);
            }
        } else if (strnicmp(w, "maxl", 4) == 0) {
            if (len > 5) state.max_line_fact = std::atoi(w + 5);
        } else if (strnicmp(w, "conmin", 6) == 0) {
            if (len > 7) state.plot.min = static_cast<float>(std::atof(w + 7));
        } else if (strnicmp(w, "conmax", 6) == 0) {
            if (len > 7) state.plot.max = static_cast<float>(std::atof(w + 7));
        } else if (stricmp(w, "grid") == 0) {
            CONT_draw_grid(1);
        } else if (stricmp(w, "mapcon") == 0) {
            state.mapcon = 1;
        } else if (stricmp(w, "conmap") == 0) {
            state.mapcon = 0;
        }
    }
    free_parsed_array(n, words);
    return 0;
}

float CONT_prompt_intrvl() {
    float val = 0;
    if (RES_getval("con_interval", &val, CV_float) == 0) {
        // An interval below 0 (or too large for a number) is none: told,
        // and asked again.
        while (!FLAG_batch()) {
            val = ZOR_promptf("Enter the contour interval: ");
            if (val >= 0 && std::isfinite(val)) break;
            MESS_print(M_WARN, "%.*s is no contour interval: answer with an interval above 0, or 0 (or an empty "
                       "line) to have it computed from the data\n", 40, ZOR_prompt_answer());
        }
    } else if (const char* text = RES_get("con_interval"); text != nullptr) {
        // A value that is no number reads as 0: said, rather than taken
        // silently for the computed interval.
        char* end = nullptr;
        std::strtof(text, &end);
        while (end != nullptr && *end == ' ') end++;
        if (text[0] != '\0' && (end == text || end == nullptr || *end != '\0') && interval_refused != text) {
            interval_refused = text;
            if (val > 0)
                MESS_print(M_WARN, "Contour interval \"%s\" (-in) is no number; %g is used\n", text, val);
            else
                MESS_print(M_WARN, "Contour interval \"%s\" (-in) is no number; the interval is computed from the data\n",
                           text);
        }
    }
    if (!(val >= 0)) val = 0;
    CONT_set_intrvl(val);
    return val;
}

int CONT_prompt_type() {
    if (state.plot.type != ZOR_MISS) return state.plot.type;
    int type;
    int flag = FLAG_get(11);
    if (flag == 13) {
        type = 12;
        state.dash = 1;
    } else if (flag == 14) {
        type = 12;
        state.dash = -1;
    } else if (flag > 0) {
        type = flag;
    } else if (FLAG_batch()) {
        type = 15;
    } else {
        char ans[11] = "";
        ZOR_prompts("Color fill (C) or Line (L) contours: ", ans, sizeof ans);
        if (stricmp(ans, "none") == 0) {
            type = 99;
        } else if (stricmp(ans, "value") == 0 || stricmp(ans, "gvalue") == 0) {
            type = 17;
        } else if (stricmp(ans, "cf") == 0) {
            type = 15;
        } else if (stricmp(ans, "lcf") == 0) {
            type = 16;
        } else if (stricmp(ans, "ln") == 0) {
            type = 12;
        } else if (stricmp(ans, "dln") == 0) {
            type = 12;
            state.dash = 1;
        } else if (stricmp(ans, "ndln") == 0) {
            type = 12;
            state.dash = -1;
        } else if (std::strchr("cCyY", ans[0]) != nullptr && ans[0] != '\0') {
            type = 15;
        } else {
            type = 12;
        }
    }
    CONT_set_type(type);
    return state.plot.type;
}

// ------------------------------------------------------------ band table

int CONT_fill_attrib_init(Gattribs* attrib) {
    if (attrib == nullptr) return 0;
    attrib->width = attrib->height = attrib->expan = ZOR_MISS_F;
    attrib->style = attrib->fill_pat = attrib->font = ZOR_MISS;
    return 0;
}

int CONT_decode_fill_color(const char* str) {
    if (str == nullptr || state.temp >= CONT_MAX_BANDS) return 0;
    while (*str == ' ') str++;
    if (*str == '\0') return 0;
    Gattribs attr;
    ATTRIB_init(&attr);
    const char* dash = std::strchr(str + 1, '-');
    if (dash != nullptr) {
        // A range of colour indices.
        std::string first(str, dash - str);
        ATTRIB_parse_of(first.c_str(), &attr, fill_source);
        Gattribs last;
        ATTRIB_init(&last);
        ATTRIB_parse_of(dash + 1, &last, fill_source);
        int c1 = attr.color, c2 = last.color;
        if (c1 < 0 || c2 < 0) c2 = c1;
        int step = c2 >= c1 ? 1 : -1;
        for (int c = c1; state.temp < CONT_MAX_BANDS; c += step) {
            attr.color = c;
            state.fill_attrib[state.temp] = attr;
            state.cont_value[state.temp] = ZOR_MISS_F;
            state.cont_label[state.temp][0] = '\0';
            state.temp++;
            if (c == c2) break;
        }
        return 0;
    }
    float level;
    bool number = std::sscanf(str, "%f", &level) == 1;
    const char* colon = std::strchr(str, ':');
    char label[CONT_LABEL_LEN] = "";
    if (number && colon != nullptr) {
        std::string text(str, colon - str);
        copy_cut(label, text.c_str(), sizeof label, "level label");
        if (colon[1] != '\0') ATTRIB_parse_of(colon + 1, &attr, fill_source);
    } else {
        ATTRIB_parse_of(str, &attr, fill_source);
    }
    const char* la = std::strstr(str, ":la=");
    if (la != nullptr) {
        std::string text = la + 4;
        text = text.substr(0, text.find(':'));
        copy_cut(label, text.c_str(), sizeof label, "level label");
    }
    state.fill_attrib[state.temp] = attr;
    state.cont_value[state.temp] = number && std::isfinite(level) ? level : ZOR_MISS_F;
    zor_strlcpy(state.cont_label[state.temp], label, CONT_LABEL_LEN);
    state.temp++;
    return 0;
}

int CONT_set_fill_colors(const char* string, int flag) {
    if (state.color_fill_set == 1) return -1;
    std::string list = string != nullptr ? string : "";
    if (flag == 0) {
        const char* r = RES_get("color_fill");
        if (r != nullptr && r[0] != '\0' && stricmp(r, "miss") != 0 && strnicmp(r, "def", 3) != 0) list = r;
    }
    if (list.empty()) {
        int n = CLR_get_num_fill();
        if (n > CONT_MAX_BANDS) n = CONT_MAX_BANDS;
        // The table's fill colours in its order, but none in the colour of
        // the background (the table's white on paper, its black on the
        // window): such a band would look like no band at all.
        int bands = 0;
        std::fill(std::begin(state.spared), std::end(state.spared), false);
        for (int i = 0; i < n; i++) {
            if (like_background(i)) continue;
            ATTRIB_init(&state.fill_attrib[bands]);
            state.fill_attrib[bands].color = i;
            state.cont_label[bands][0] = '\0';
            bands++;
        }
        if (bands > 0) {
            state.fill_attrib[bands].color = -2;
            state.color_num = state.num_cont = bands;
            state.spread = false;
            state.cont_value[0] = ZOR_MISS_F;
            state.color_fill_set = 1;
            return -1;
        }
        list = kDefaultColors;
    }
    bool built_in = list == kDefaultColors;
    std::fill(std::begin(state.spared), std::end(state.spared), false);
    state.color_fill_set = 1;
    state.temp = 0;
    state.cont_value[0] = ZOR_MISS_F;
    const char* resource = RES_get("color_fill");
    fill_source = resource != nullptr && list == resource ? "color_fill" : nullptr;
    if (list.find(',') != std::string::npos || list.find('-') != std::string::npos)
        decode_list(list.c_str());
    else
        read_level_file(list.c_str());
    fill_source = nullptr;
    if (state.temp == 0) {
        // Nothing usable: the default colours.
        decode_list(kDefaultColors);
        built_in = true;
    }
    close_table();
    int n = state.temp;
    if (built_in) spare_background_bands(n);
    if (state.cont_value[0] != ZOR_MISS_F) interpolate_levels(n);
    state.color_num = state.num_cont = n;
    state.spread = false;
    if (cont_explicit()) {
        state.plot.intrvl = state.cont_value[1] - state.cont_value[0];
        state.grid_min = state.cont_value[0];
        state.grid_max = state.cont_value[n - 1];
    }
    return 0;
}

int CONT_set_fill_attribs(const Gattribs* attrib) {
    int n = 0;
    if (attrib != nullptr)
        while (n < CONT_MAX_BANDS && attrib[n].color >= -1) {
            state.fill_attrib[n] = attrib[n];
            n++;
        }
    if (n == 0) {
        ATTRIB_init(&state.fill_attrib[0]);
        state.fill_attrib[0].color = 1;
        n = 1;
    }
    state.fill_attrib[n].color = -2;
    state.color_num = n;
    state.spread = false;
    std::fill(std::begin(state.spared), std::end(state.spared), false);
    return 0;
}

int CONT_get_fill_attrib_ind(int ind, Gattribs* attrib) {
    if (attrib == nullptr || ind < 0 || ind > CONT_MAX_BANDS) return 0;
    *attrib = state.fill_attrib[ind];
    return 0;
}

int CONT_get_fill_attrib(float value, Gattribs* attrib) {
    if (attrib == nullptr) return 0;
    Gattribs none;
    ATTRIB_init(&none);
    none.color = -1;
    if (value == ZOR_MISS_F || !std::isfinite(value) || (set(state.plot.min) && value < state.plot.min) ||
        (set(state.plot.max) && value > state.plot.max)) {
        *attrib = none;
        return 0;
    }
    if (!set(state.cbase)) state.cbase = state.plot.base;
    int n = cont_band_count();
    int i;
    if (cont_explicit()) {
        if (value < state.cont_value[0]) {
            *attrib = none;
            return 0;
        }
        int num = explicit_count();
        i = num - 1;
        for (int k = 0; k < num - 1; k++)
            if (state.cont_value[k] <= value && value < state.cont_value[k + 1]) {
                i = k;
                break;
            }
        i %= n;
    } else {
        i = cont_band_of(value, set(state.cbase) ? state.cbase : 0.0f);
    }
    *attrib = state.fill_attrib[i];
    return 0;
}

int CONT_set_values(const float* values, int num) {
    if (state.color_fill_set == 1 || values == nullptr) return -1;
    int n = 0;
    while (n < num && n < CONT_MAX_BANDS && values[n] != ZOR_MISS_F && std::isfinite(values[n])) n++;
    if (n < 2) return -1;
    for (int k = 0; k < n; k++) state.cont_value[k] = values[k];
    state.cont_value[n] = ZOR_MISS_F;
    state.num_cont = n;
    state.plot.intrvl = values[1] - values[0];
    state.grid_min = values[0];
    state.grid_max = values[n - 1];
    return 0;
}

int CONT_reset_values() {
    if (cont_explicit()) {
        state.cont_value[0] = ZOR_MISS_F;
        state.plot.intrvl = ZOR_MISS_F;
        state.grid_min = state.grid_max = ZOR_MISS_F;
    }
    return 0;
}

int CONT_get_values(float* values) {
    if (!cont_explicit()) return 0;
    int n = explicit_count();
    if (values != nullptr)
        for (int k = 0; k < n; k++) values[k] = state.cont_value[k];
    return n;
}

// --------------------------------------------------------------- levels

float CONT_calc_intrvl(float max, float min, int num) {
    if (num == 0) num = 1;
    double x = std::fabs((static_cast<double>(max) - min) / num);
    if (!std::isfinite(x)) return 1;
    // A hair below the exact step so that 0.7 stays 0.7.
    auto up = [](double v, double unit) { return std::ceil(v / unit - 1e-6) * unit; };
    if (x >= 1000) return static_cast<float>(up(x, 1000));
    if (x >= 100) return static_cast<float>(up(x, 100));
    if (x >= 10) return static_cast<float>(up(x, 10));
    if (x >= 1) return static_cast<float>(up(x, 1));
    if (x >= 0.1) return static_cast<float>(up(x, 0.1));
    if (x >= 0.01) return static_cast<float>(up(x, 0.01));
    if (x >= 0.001) return static_cast<float>(up(x, 0.001));
    // Smaller steps are rounded up at their first significant digit too,
    // whatever their magnitude.
    if (x > 0) return static_cast<float>(up(x, std::pow(10.0, std::floor(std::log10(x)))));
    return 1;
}

namespace {

// Most bands the automatic interval gives a field: a number the eye takes
// in at once.
constexpr int kAutoBands = 10;

// Number of bands of interval iv, aligned to b, that the data from min to
// max span, a maximum lying on a level counting as the end of the band
// below it.
double touched_bands(double min, double max, double b, double iv) {
    const double lo = std::floor((min - b) / iv + 1e-9), hi = std::ceil((max - b) / iv - 1e-9);
    return hi - lo < 1 ? 1 : hi - lo;
}

}  // namespace

float cont_auto_intrvl(float max, float min, float base) {
    const double hi = std::fmax(max, min), lo = std::fmin(max, min);
    const double range = hi - lo;
    if (!std::isfinite(range)) return 1;
    if (range <= 0) return CONT_calc_intrvl(max, min, 1);
    // At most the bands the band table has colours for, less one, as the
    // interval rule of the levels always took; at most kAutoBands.
    int most = cont_table_count() - 1;
    if (most > kAutoBands) most = kAutoBands;
    if (most < 1) most = 1;
    const double b = base != ZOR_MISS_F && std::isfinite(base) ? base : 0.0;
    // The smallest step of the series 1, 2, 5 times a power of ten that
    // covers the data in no more bands than that.
    double unit = std::pow(10.0, std::floor(std::log10(range / most)));
    for (int tries = 0; tries < 8; tries++, unit *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const float iv = static_cast<float>(m * unit);
            if (!(iv > 0) || !std::isfinite(iv)) return static_cast<float>(unit);
            if (touched_bands(lo, hi, b, iv) <= most) return iv;
        }
    return static_cast<float>(unit);
}

void cont_num(char* text, const char* format, double v, double unit, int size) {
    if (text == nullptr || size <= 0) return;
    if (unit > 0 && std::fabs(v) < 1e-6 * unit) v = 0;
    // set_num prints values below 1e-5 as 0 and smaller ones than 1e-4 with
    // long runs of zeros: those get their significant digits, as many as
    // the format asks for (at least two, so that a step such as 2.5e-10
    // keeps its second digit).
    if (v != 0 && std::isfinite(v) && std::fabs(v) < 1e-4) {
        int w = 0, sig = 0, d = 0;
        if (format != nullptr) std::sscanf(format, "%d.%d.%d", &w, &sig, &d);
        if (sig < 2) sig = 2;
        if (sig > 7) sig = 7;
        std::snprintf(text, static_cast<size_t>(size), "%.*g", sig, v);
        return;
    }
    set_num(text, format, static_cast<float>(v), size);
}

namespace {

// Places that say "any": a value of 0 is a whole multiple of every power of
// ten; and "none": no place down to the lowest one asked for.
constexpr int kAnyPlace = 99;
constexpr int kNoPlace = -99;

// The place of x's first digit; 0 for 0 and for what is no finite number.
int lead_place(double x) {
    if (x == 0 || !std::isfinite(x)) return 0;
    return static_cast<int>(std::floor(std::log10(std::fabs(x))));
}

// The coarsest place, from x's first digit down to `lowest`, of which x is
// a whole multiple within the precision of a float (values come from
// floats and sums of them).
int exact_place(double x, int lowest) {
    if (x == 0) return kAnyPlace;
    if (!std::isfinite(x)) return kNoPlace;
    const double ax = std::fabs(x);
    // From one place above the first digit: a float just below a power of
    // ten (0.01 as 0.0099999998) is a whole multiple of it.
    for (int p = lead_place(ax) + 1; p >= lowest && p > kNoPlace; p--) {
        const double u = ax / std::pow(10.0, p);
        if (std::fabs(u - std::nearbyint(u)) <= u * 2.4e-7 + 1e-9) return p;
    }
    return kNoPlace;
}

}  // namespace

int cont_level_place(double first, double iv) {
    iv = std::fabs(iv);
    if (!(iv > 0) || !std::isfinite(iv)) return 0;
    const int lead = lead_place(iv);
    int p = exact_place(iv, lead - 3);
    if (p == kNoPlace) p = lead - 1;
    // Levels that all share digits below the interval's are still told
    // apart at its place; a first level that needs a few more gets them.
    const int q = exact_place(first, p - 3);
    return q != kNoPlace && q < p ? q : p;
}

int cont_list_place(const float* levels, int n) {
    if (levels == nullptr || n <= 0) return 0;
    double gap = INFINITY;
    for (int k = 0; k + 1 < n; k++) {
        const double d = std::fabs(static_cast<double>(levels[k + 1]) - levels[k]);
        if (d > 0 && d < gap) gap = d;
    }
    if (!std::isfinite(gap)) return n == 1 ? exact_place(levels[0], lead_place(levels[0]) - 3) : 0;
    const int lead = lead_place(gap);
    int p = kAnyPlace;
    for (int k = 0; k < n; k++) {
        int q = exact_place(levels[k], lead - 3);
        if (q == kNoPlace) q = lead - 1;
        p = std::min(p, q);
    }
    return p == kAnyPlace ? lead : p;
}

bool cont_plot_place(int* place) {
    if (cont_explicit()) {
        *place = cont_list_place(state.cont_value, explicit_count());
        return true;
    }
    if (state.conlo == ZOR_MISS_F || !(state.plot.intrvl > 0) || !std::isfinite(state.plot.intrvl)) return false;
    *place = cont_level_place(state.conlo, state.plot.intrvl);
    return true;
}

void cont_level_text(char* text, double v, int place, int size) {
    if (text == nullptr || size <= 0) return;
    if (!std::isfinite(v)) {
        text[0] = '\0';
        return;
    }
    place = std::clamp(place, -30, 38);
    // The crumbs of adding intervals up are 0.
    if (std::fabs(v) < 1e-3 * std::pow(10.0, place)) v = 0;
    const double av = std::fabs(v);
    if (v != 0 && (av < 1e-4 || av >= 1e7 || place < -6)) {
        const int sig = std::clamp(lead_place(av) - place + 1, 1, 9);
        std::snprintf(text, static_cast<size_t>(size), "%.*e", sig - 1, v);
        return;
    }
    if (v == 0 && place < -6) {
        zor_strlcpy(text, "0", size);
        return;
    }
    std::snprintf(text, static_cast<size_t>(size), "%.*f", place < 0 ? -place : 0, v);
}

void cont_corner_num(char* text, double v, int place, int sig, int size) {
    if (text == nullptr || size <= 0) return;
    if (!std::isfinite(v)) {
        text[0] = '\0';
        return;
    }
    place = std::clamp(place, -30, kAnyPlace);
    const double av = std::fabs(v);
    if (v != 0 && (av < 1e-4 || av >= 1e7)) {
        const int s = std::clamp(place == kAnyPlace ? sig : std::max(sig, lead_place(av) - place + 1), 1, 9);
        if (av >= 1e7)
            std::snprintf(text, static_cast<size_t>(size), "%.*e", s - 1, v);
        else
            std::snprintf(text, static_cast<size_t>(size), "%.*g", s, v);
        return;
    }
    // As set_num writes it: 0 counts as a value of three digits.
    const int m = v != 0 ? lead_place(av) : 2;
    int d = std::max({sig - (m + 1), 1, -place});
    d = std::min(d, 9);
    std::snprintf(text, static_cast<size_t>(size), "%5.*f", d, v);
}

int cont_apart_place(double lo, double hi) {
    const double d = std::fabs(hi - lo);
    if (!(d > 0) || !std::isfinite(d)) return kAnyPlace;
    return lead_place(d);
}

int cont_step_place(double iv) {
    iv = std::fabs(iv);
    if (!(iv > 0) || !std::isfinite(iv)) return kAnyPlace;
    const int p = exact_place(iv, lead_place(iv) - 6);
    return p == kNoPlace ? lead_place(iv) - 6 : p;
}

bool cont_regular_levels(float max, float min, float base, double iv, double* conlo, double* conhi, int* num) {
    double lo, hi;
    if (max < min) {
        lo = max;
        hi = min;
    } else {
        const double b = base != ZOR_MISS_F ? base : 0.0;
        lo = b + iv * std::floor((min - b) / iv);
        hi = b + iv * std::floor((max - b) / iv + 1);
        // The levels are floats: a lowest level past the largest one moves
        // an interval in (the values below it lie within that interval and
        // are filled as the band above); the highest is held at it.
        if (lo < -FLT_MAX) lo += iv;
    }
    // The count is taken relative to the interval, so that a field of any
    // magnitude gets its levels.
    const double n = std::floor((hi - lo) / iv + 0.01);
    // An interval far too small for the range would make a walk without end.
    if (!(n >= 0) || n > 1e6) return false;
    *conlo = lo;
    *conhi = std::min(hi, static_cast<double>(FLT_MAX));
    *num = static_cast<int>(n);
    return true;
}

// Largest and smallest value that is neither missing nor NaN or infinite.
int cont_maxmin(const GRD_report* grid, float* max, float* min) {
    *max = *min = ZOR_MISS_F;
    if (grid == nullptr || grid->grid == nullptr || grid->domain.nx <= 0 || grid->domain.ny <= 0) return -1;
    size_t n = static_cast<size_t>(grid->domain.nx) * static_cast<size_t>(grid->domain.ny);
    bool any = false;
    float mx = 0, mn = 0;
    for (size_t i = 0; i < n; i++) {
        float v = grid->grid[i];
        if (v == ZOR_MISS_F || !std::isfinite(v)) continue;
        if (!any) {
            mx = mn = v;
            any = true;
        } else if (v > mx) {
            mx = v;
        } else if (v < mn) {
            mn = v;
        }
    }
    if (any) {
        *max = mx;
        *min = mn;
    }
    return 0;
}

int CONT_set_cont_ext(GRD_report* grid) {
    if (cont_explicit()) {
        state.conlo = state.cont_value[0];
        state.num_cont = explicit_count();
        state.conhi = state.cont_value[state.num_cont - 1];
        state.cbase = set(state.plot.base) ? state.plot.base : state.conlo;
        cont_fit_colours();
        return 0;
    }
    if (grid != nullptr && !set(state.grid_max)) cont_maxmin(grid, &state.grid_max, &state.grid_min);
    if (!set(state.grid_max) || !set(state.grid_min)) return -1;
    if (!set(state.plot.intrvl)) {
        RES_getval("con_interval", &state.plot.intrvl, CV_float);
        if (!set(state.plot.intrvl) && state.plot.type != 17) state.plot.intrvl = 0;
    }
    // A grid-value plot without an interval has no levels.
    if (!set(state.plot.intrvl) || !std::isfinite(state.plot.intrvl)) return -1;
    float max = state.grid_max, min = state.grid_min;
    if (state.plot.intrvl <= 0) state.plot.intrvl = cont_auto_intrvl(max, min, state.plot.base);
    double iv = state.plot.intrvl;
    double lo, hi;
    int n;
    if (!cont_fit_levels(max, min, state.plot.base, &iv, &lo, &hi, &n)) {
        MESS_print(M_WARN, "CONT_set_cont_ext: interval %g too small for the range %g to %g\n", iv, min, max);
        return -1;
    }
    state.plot.intrvl = static_cast<float>(iv);
    state.conlo = static_cast<float>(lo);
    state.conhi = static_cast<float>(hi);
    state.num_cont = n;
    state.cbase = set(state.plot.base) ? state.plot.base : state.conlo;
    cont_fit_colours();
    return 0;
}

bool cont_fit_levels(float max, float min, float base, double* iv, double* conlo, double* conhi, int* num) {
    const double asked = *iv;
    if (cont_regular_levels(max, min, base, asked, conlo, conhi, num) && *num <= CONT_MOST_LEVELS) return true;
    const double range = std::fabs(static_cast<double>(max) - min);
    if (!std::isfinite(range) || !(range > 0) || !(asked > 0)) return false;
    double unit = std::pow(10.0, std::floor(std::log10(range / CONT_MOST_LEVELS)));
    for (int tries = 0; tries < 40; tries++, unit *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const float step = static_cast<float>(m * unit);
            if (!std::isfinite(step)) return false;
            if (step < static_cast<float>(asked)) continue;
            if (!cont_regular_levels(max, min, base, step, conlo, conhi, num) || *num > CONT_MOST_LEVELS) continue;
            char a[64], u[64];
            cont_level_text(a, asked, cont_step_place(asked), sizeof a);
            cont_level_text(u, step, cont_step_place(step), sizeof u);
            const std::string text = std::string(a) + "\n" + u;
            if (text != widening_told) {
                widening_told = text;
                MESS_print(M_WARN,
                           "Contour interval %s gives more levels than a plot can draw (at most %d); the interval %s "
                           "is used\n",
                           a, CONT_MOST_LEVELS, u);
            }
            *iv = step;
            return true;
        }
    return false;
}

namespace {

// A colour on the way from table entry a to entry b (f from 0 to 1), as
// 8-bit components.
std::array<int, 3> between(int a, int b, double f) {
    float ca[3], cb[3];
    CLR_get_rgb(a, &ca[0], &ca[1], &ca[2]);
    CLR_get_rgb(b, &cb[0], &cb[1], &cb[2]);
    std::array<int, 3> out{};
    for (int c = 0; c < 3; c++)
        out[c] = std::clamp(static_cast<int>(std::lround(255.0 * (ca[c] + (static_cast<double>(cb[c]) - ca[c]) * f))),
                            0, 255);
    return out;
}

int packed(const std::array<int, 3>& c) { return (c[0] << 16) | (c[1] << 8) | c[2]; }

// A colour like c that no band has yet: c itself, else c moved a few
// steps along one component (a table that comes back to colours it had
// before, such as "red,blue,red").
std::array<int, 3> unused_like(std::array<int, 3> c, const std::vector<int>& used) {
    auto free = [&](const std::array<int, 3>& x) { return std::find(used.begin(), used.end(), packed(x)) == used.end(); };
    if (free(c)) return c;
    for (int d = 3; d < 256; d += 3)
        for (int comp : {2, 1, 0})
            for (int sign : {1, -1}) {
                std::array<int, 3> x = c;
                x[comp] += sign * d;
                if (x[comp] < 0 || x[comp] > 255) continue;
                if (free(x)) return x;
            }
    return c;
}

// The table's colours spread over n bands. Positions lie on a fixed mesh
// between the entries (so many steps that CONT_MOST_LEVELS bands fall on
// distinct ones), so that the plots and frames of a session share their
// colours rather than fill the colour table.
void spread_colours(const std::vector<Gattribs>& table, int n) {
    const int m = static_cast<int>(table.size());
    const int most = std::max(n, CONT_MOST_LEVELS);
    const int q = (most - 2) / (m - 1) + 1;
    const long steps = static_cast<long>(q) * (m - 1);
    std::vector<int> used;
    for (int k = 0; k < n; k++) {
        const long j = std::lround(static_cast<double>(k) * steps / (n - 1));
        const int i = static_cast<int>(j / q), r = static_cast<int>(j % q);
        const Gattribs& a = table[i];
        Gattribs band = r * 2 < q ? a : table[i + 1];
        band.color = a.color;
        const std::array<int, 3> want =
            r == 0 ? between(a.color, a.color, 0) : between(a.color, table[i + 1].color, static_cast<double>(r) / q);
        const std::array<int, 3> got = unused_like(want, used);
        used.push_back(packed(got));
        if (r != 0 || got != want) {
            char name[8];
            std::snprintf(name, sizeof name, "#%02X%02X%02X", got[0], got[1], got[2]);
            const int ind = CLR_get_ind(name);
            if (ind >= 0) {
                band.color = ind;
            } else {
                // No room left: the nearer entry's colour.
                band.color = r * 2 < q ? a.color : table[i + 1].color;
                if (!table_full_told) {
                    table_full_told = true;
                    MESS_print(M_WARN, "Contour bands: the colour table is full (%d colours); some bands share a "
                               "colour\n", CLR_get_num());
                }
            }
        }
        state.fill_attrib[k] = band;
    }
    state.fill_attrib[n].color = -2;
    state.color_num = n;
}

}  // namespace

void cont_fit_colours() {
    // From the table as it was built.
    if (state.spread) {
        for (int k = 0; k < state.table_num; k++) state.fill_attrib[k] = state.table_attrib[k];
        state.fill_attrib[state.table_num].color = -2;
        state.color_num = state.table_num;
        state.spread = false;
    }
    const int n = state.num_cont;
    const int m = cont_band_count();
    if (n <= 0 || state.color_num <= 0) return;
    if (n <= m) {
        // Regular levels aligned to a base: the bands keep the table's
        // order from the lowest to the highest.
        const double iv = state.plot.intrvl;
        if (cont_explicit() || !(iv > 0) || !set(state.cbase) || !set(state.conlo)) return;
        const double f = std::floor((static_cast<double>(state.conlo) - state.cbase) / iv + 0.01);
        if (!std::isfinite(f) || (f >= 0 && f + n <= m)) return;
        const double g = std::clamp(f, 0.0, static_cast<double>(m - n));
        state.cbase = static_cast<float>(state.conlo - g * iv);
        return;
    }
    // More bands than colours: spread over the table when its colours can
    // be mixed (two or more of the colour table's entries).
    if (m < 2 || n > CONT_MAX_BANDS) return;
    for (int k = 0; k < m; k++)
        if (state.fill_attrib[k].color < 0 || state.fill_attrib[k].color >= CLR_get_num()) return;
    // Kept as it is, to go back to; the colours spread are the table's
    // own: a spare colour that stands in for the background's would take
    // the ramp back to colours it has passed.
    for (int k = 0; k < m; k++) state.table_attrib[k] = state.fill_attrib[k];
    state.table_num = m;
    state.spread = true;
    std::vector<Gattribs> own;
    for (int k = 0; k < m; k++)
        if (!state.spared[k]) own.push_back(state.table_attrib[k]);
    if (own.size() < 2) own.assign(state.table_attrib, state.table_attrib + m);
    spread_colours(own, n);
    // The lowest band takes the table's first colour.
    if (!cont_explicit()) state.cbase = state.conlo;
}

ZOR_RESET_REGISTER(701, CONT_reset_module)
