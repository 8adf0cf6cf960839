// Vector plots: settings and their sources (the vector format, the words of
// plot_param, the type prompt), the per-variable memories that keep the
// first frame's choices, the plot set-up with its labels, the reference
// vector and the grid vector driver. The drawing is in vect_draw.cpp.
#include "contour/vect_plt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contour/cont.h"
#include "contour/vect_plt_internal.h"
#include "contour/windbarb.h"
#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_x11.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "plot/map.h"
#include "plot/plt_attr.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_event.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// Longest text a corner label shows.
constexpr size_t kLabelFit = 68;

// Shared with the drawing code through vect_state(), so settings made here and sizes worked out
// during a draw live in one object. constinit guarantees that it is initialised before any dynamic
// initialiser runs.
constinit VectState state;

bool set(float v) { return v != ZOR_MISS_F; }

// Plot type code of the resource plot_type.
int plot_type_flag() { return FLAG_get(11); }

// The number after a three-character prefix such as "sk=".
float number_after(const std::string& tok) { return static_cast<float>(std::atof(tok.c_str() + 3)); }

// Splits a text at one separator; empty pieces are kept.
std::vector<std::string> split(const std::string& text, char sep) {
    // There is always at least one piece: an empty text gives one empty piece, and "vect::sk=2"
    // gives "vect", "" and "sk=2".
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// Case is ignored. A token shorter than the prefix does not match, so a caller may read from the
// character after the prefix.
bool prefix(const std::string& tok, const char* pre) {
    return strnicmp(tok.c_str(), pre, static_cast<int>(std::strlen(pre))) == 0;
}

// Largest speed of the pair over points with both components present and
// finite; -9999 when there is none.
float uv_max(GRD_report* ugrid, GRD_report* vgrid) {
    float fmx = ZOR_MISS_F;
    if (GRD_UVmax(ugrid, vgrid, &fmx) != 0) return ZOR_MISS_F;
    // The missing value is finite too, so it is returned here as it stands. The scan below runs
    // only when the library's maximum came out infinite or not a number.
    if (std::isfinite(fmx)) return fmx;
    // Values that are not numbers are taken as missing.
    const size_t n = static_cast<size_t>(ugrid->domain.nx) * static_cast<size_t>(ugrid->domain.ny);
    fmx = ZOR_MISS_F;
    for (size_t i = 0; i < n; i++) {
        float u = ugrid->grid[i], v = vgrid->grid[i];
        if (u == ZOR_MISS_F || v == ZOR_MISS_F || !std::isfinite(u) || !std::isfinite(v)) continue;
        float s = std::sqrt(u * u + v * v);
        // Squaring very large components can overflow to infinity, so the speed is tested again
        // even though both components are finite. Components 3 and 4 give 5.
        if (std::isfinite(s) && (fmx == ZOR_MISS_F || s > fmx)) fmx = s;
    }
    return fmx;
}

// Lower-left text: the explicit levels, else the interval, else empty.
std::string lower_left_text() {
    float levels[300];
    int n = CONT_get_values(nullptr);
    // A null argument asks for the count alone, so the size is checked before the array is filled.
    // With more than 300 levels the text falls back to the interval.
    if (n > 0 && n <= 300) {
        CONT_get_values(levels);
        std::string text = "LEVELS: ";
        for (int k = 0; k < n; k++) {
            char num[32];
            set_num(num, "5.1.1", levels[k], sizeof num);
            std::string piece = k > 0 ? "," : "";
            piece += num;
            // Stop before a level that would not fit a corner label (a
            // longer text would not be shown at all).
            if (text.size() + piece.size() > kLabelFit) break;
            text += piece;
        }
        return text;
    }
    if (set(state.plot.intrvl)) {
        CONT_set_intrvl(state.plot.intrvl);
        char num[32];
        set_num(num, "5.1.1", state.plot.intrvl, sizeof num);
        return std::string("INTERVAL: ") + num;
    }
    return "";
}

// Stands in when VECT_plot_grid is given no callback; it passes the event on to the plot layer's
// own handler.
void callback(int type, char* str, float x, float y) {
    (void)type;
    PLT_event({nullptr, nullptr}, str, x, y);
}

}  // namespace

VectState& vect_state() { return state; }

// The entries of resource con_base: '>' a lower cut-off, '<' an upper one,
// any other the base.
void vect_read_con_base() {
    // Entries 10, >5 and <40 set base 10, min 5 and max 40. A later entry of the same kind
    // replaces an earlier one, and without the resource the present values stay. The set-up and
    // the drawing both call this, so a draw picks up the resource again.
    int n = 0;
    char** vals = nullptr;
    if (RES_getvals("con_base", &n, &vals) <= 0) return;
    for (int i = 0; i < n; i++) {
        const char* v = vals[i];
        while (*v == ' ') v++;
        if (v[0] == '>')
            state.plot.min = static_cast<float>(std::atof(v + 1));
        else if (v[0] == '<')
            state.plot.max = static_cast<float>(std::atof(v + 1));
        else
            state.plot.base = static_cast<float>(std::atof(v));
    }
    // The entries are parsed in place through v, so the array can be released only after the loop.
    free_parsed_array(n, vals);
}

// Assigning a fresh object also drops the grid pointers, the stored format and the per-variable
// memories, not just the plot settings.
void VECT_reset_module() { state = VectState(); }

ZOR_RESET_REGISTER(710, VECT_reset_module)

// ------------------------------------------------------------- settings

int VECT_set_type(int val) {
    // type_set makes the next VECT_init keep this type; VECT_prompt_type clears the mark once the
    // type has been used.
    state.plot.type = val;
    state.type_set = 1;
    return 0;
}

int VECT_get_type() { return state.plot.type; }

// Only stores the text. VECT_format_decode_type reads it during set-up and
// VECT_format_decode_attrib reads it again at drawing time. A null form counts as empty.
int VECT_set_format(int type, const char* form) {
    if (form != nullptr && std::strlen(form) >= sizeof state.format)
        MESS_print(M_WARN, "VECT_set_format: format cut to %d characters\n",
                   static_cast<int>(sizeof state.format) - 1);
    zor_strlcpy(state.format, form != nullptr ? form : "", sizeof state.format);
    state.plot_type = type;
    return 0;
}

// Resource plot_scale, when present, replaces this value at each draw. For streamlines the scale
// sets the greatest number of steps: scale 0.5 on a grid 100 points wide allows 200.
int VECT_set_scale(float iscale) {
    state.plot.scale = iscale;
    return 0;
}

int VECT_set_intrvl(float value) {
    state.plot.intrvl = value;
    return 0;
}

float VECT_get_intrvl() { return state.plot.intrvl; }

// For arrows, a positive base is the speed drawn at the plain scale. With scale 2, base 10 and
// grid maximum 30 the vector size becomes 6, and a speed of 15, half the maximum, comes to 3,
// which is 2 * 15 / 10. For streamlines it is the number of entries into a mesh cell beyond which
// a line ends.
int VECT_set_base(float value) {
    state.plot.base = value;
    return 0;
}

// Arrow lengths are fractions of this maximum. When it is missing, zero or not finite, VECT_draw
// leaves arrows out but still draws barbs.
int VECT_set_max(float max) {
    state.grid_max = max;
    return 0;
}

int VECT_set_vect(int value) {
    state.plt_vect = value;
    return 0;
}

int VECT_get_vect() { return state.plt_vect; }

// Worked out while VECT_draw sets up, so it describes the latest draw and not a scale set since.
float VECT_get_vector_size() { return state.vect_size; }

// Runs at the start of each set-up. The scale, skips and arrow scale are not touched, so they
// carry over from plot to plot.
int VECT_init() {
    if (state.type_set != 1) state.plot.type = ZOR_MISS;
    state.plot.intrvl = ZOR_MISS_F;
    state.plot.base = ZOR_MISS_F;
    state.plot.min = state.plot.max = ZOR_MISS_F;
    return 0;
}

// ------------------------------------------------------------- decoders

int VECT_format_decode_type() {
    // Barbs come from the "barb" token or VECT_set_type, never from the type
    // passed with the format.
    int type = state.plot_type == 21 || state.plot_type == 23 ? state.plot_type : ZOR_MISS;
    // The last type word wins, and words can stand in any order: "barb:sk=2" gives barbs at every
    // second point both ways.
    for (const std::string& tok : split(state.format, ':')) {
        const char* t = tok.c_str();
        if (stricmp(t, "vect") == 0) {
            type = 21;
        } else if (stricmp(t, "stream") == 0 || stricmp(t, "strm") == 0) {
            type = 23;
        } else if (stricmp(t, "barb") == 0) {
            type = 22;
        } else if (stricmp(t, "vbar") == 0) {
            VECT_set_vect(1);
        } else if (stricmp(t, "nolr") == 0) {
            FLAG_setplot(6, 0);
        } else if (prefix(tok, "sk=")) {
            int k = std::atoi(t + 3);
            // The skips are the steps of the drawing loops and divisors in the streamline mesh, so
            // they must be at least 1; a step of 0 would never advance.
            state.xskip = state.yskip = k > 0 ? k : 1;
        } else if (prefix(tok, "ss=")) {
            float s = number_after(tok);
            state.arrow_scale = s > 0 ? s : 1;
        } else {
            // Words not known here, including co=, wi= and st=, go to the general attribute
            // decoder. Those three are read again by VECT_format_decode_attrib.
            PLT_attr_word(&state.plot, t);
        }
    }
    // Without a type in the format, the one already in the state stands, whether from
    // VECT_set_type or from the per-variable memory.
    if (type != ZOR_MISS) VECT_set_type(type);
    return 0;
}

// Called after the resource attributes are loaded, so that tokens in the format override them. A
// colour of -1 makes VECT_draw draw nothing.
int VECT_format_decode_attrib(Gattribs* attr) {
    if (attr == nullptr) return 0;
    for (const std::string& tok : split(state.format, ':')) {
        if (prefix(tok, "co="))
            attr->color = CLR_get_ind_or(tok.c_str() + 3, attr->color, "co=");
        else if (prefix(tok, "wi="))
            attr->width = number_after(tok);
        else if (prefix(tok, "st="))
            attr->style = std::atoi(tok.c_str() + 3);
    }
    return 0;
}

int VECT_param_decode() {
    int n = 0;
    char** words = nullptr;
    if (RES_getvals("plot_param", &n, &words) <= 0) return 0;
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        while (*w == ' ') w++;
        const size_t len = std::strlen(w);
        if (stricmp(w, "vect") == 0 || stricmp(w, "vbar") == 0) {
            VECT_set_vect(1);
        } else if (stricmp(w, "uvgrid") == 0) {
            state.uvgrid = 1;
        } else if (stricmp(w, "uvew") == 0) {
            state.uvgrid = 0;
        } else if (strnicmp(w, "strm_sc", 7) == 0) {
            // The value starts after the seven-letter word and one separator. The length test
            // keeps a bare "strm_sc" from being read beyond its end; no value, or one that is not
            // positive, gives 1.
            float s = len > 8 ? static_cast<float>(std::atof(w + 8)) : 0;
            state.arrow_scale = s > 0 ? s : 1;
        } else if (strnicmp(w, "wv_skip", 7) == 0) {
            int x = 0, y = 0;
            int k = len > 8 ? std::sscanf(w + 8, "%d:%d", &x, &y) : 0;
            // "wv_skip=3:2" skips by 3 across and 2 down. "wv_skip=3" reads one number, which then
            // serves both ways.
            if (k < 2) y = x;
            state.xskip = x > 0 ? x : 1;
            state.yskip = y > 0 ? y : 1;
        } else if (stricmp(w, "bar") == 0) {
            // A bar setting above 0 draws the colour bar, 0 shows the levels or interval as the
            // lower-left label instead, and -1 shows neither.
            CONT_set_bar(1);
        } else if (stricmp(w, "nobar") == 0) {
            CONT_set_bar(-1);
        }
    }
    free_parsed_array(n, words);
    return 0;
}

int VECT_prompt_type() {
    int type = state.plot.type;
    // Taken before the resource can replace type, so that 99, meaning draw nothing, is accepted
    // only when it was already the stored type.
    const bool decided = [](int t) { return t == 21 || t == 22 || t == 23 || t == 99; }(type);
    // These values leave the choice open, so the resource plot_type decides; a batch run without a
    // usable one gets arrows.
    if (type == ZOR_MISS || type == 20 || type == 10) {
        type = plot_type_flag();
        if (type <= 0 && FLAG_batch()) type = 21;
    }
    if (!(type == 21 || type == 22 || type == 23 || (decided && type == 99))) {
        if (FLAG_batch()) {
            // No one to ask: arrows.
            type = 21;
        } else {
            char answer[10] = "";
            // Whole words are tried before first letters. Anything unrecognised, an empty answer
            // included, means arrows.
            ZOR_prompts("Vectors (V) or Streamlines (S): ", answer, 10);
            if (stricmp(answer, "none") == 0)
                type = 99;
            else if (stricmp(answer, "vect") == 0)
                type = 21;
            else if (stricmp(answer, "barb") == 0)
                type = 22;
            else if (stricmp(answer, "stream") == 0 || stricmp(answer, "strm") == 0)
                type = 23;
            else if (answer[0] == 's' || answer[0] == 'S' || answer[0] == 'y' || answer[0] == 'Y')
                type = 23;
            else if (answer[0] == 'b' || answer[0] == 'B')
                type = 22;
            else
                type = 21;
        }
    }
    VECT_set_type(type);
    // VECT_set_type has just marked the type as set. Clearing the mark lets the next VECT_init
    // forget it, so a new plot chooses afresh while a replot gets its type from the per-variable
    // memory.
    state.type_set = 0;
    return type;
}

// ---------------------------------------------------------- plot set-up

int VECT_plot_setup(int plot, int ind, GRD_report* ugrid, GRD_report* vgrid, Domain* domain,
                    void (*call)(int, char*, float, float)) {
    if (plot_type_flag() == 99 || ugrid == nullptr || vgrid == nullptr) return 0;
    state.callback = call;
    state.ugrd_ptr = ugrid;
    state.vgrd_ptr = vgrid;
    CONT_init();
    VECT_init();
    const bool item = ind >= 0 && ind < VECT_NUM_VARS;
    // The order matters: VECT_init has just cleared these fields, and the format and resources
    // read below may still override what is restored.
    if (plot > 0 && item) {
        state.plot.type = state.vect_types[ind];
        state.plot.intrvl = state.intrvls[ind];
        state.plot.base = state.bases[ind];
    }
    VECT_format_decode_type();
    VECT_param_decode();
    if (ugrid->grid == nullptr || vgrid->grid == nullptr) return 0;
    if (domain != nullptr && domain->clat == ZOR_MISS_F) *domain = ugrid->domain;
    MESS_print(M_MESS, "Plotting wind vectors\n\n");
    CONT_set_fill_colors(nullptr, 0);
    VECT_prompt_type();

    const float fmx = uv_max(ugrid, vgrid);
    VECT_set_max(fmx);
    float value;
    if (RES_getval("con_interval", &value, CV_float) == 1) state.plot.intrvl = value;
    // Written as a negated comparison so that a value that is not a number is rejected along with
    // zero and negative intervals.
    if (!(state.plot.intrvl > 0) || !std::isfinite(state.plot.intrvl)) state.plot.intrvl = ZOR_MISS_F;
    if (RES_get("con_base") != nullptr) {
        vect_read_con_base();
        CONT_set_cutoff(state.plot.max, state.plot.min);
    }
    // Speeds start at zero, so the colour bands are based at 0 and range up to the largest speed.
    if (set(state.plot.intrvl)) {
        CONT_set_base(0);
        CONT_set_intrvl(state.plot.intrvl);
        CONT_set_range(fmx, 0);
    }
    if (CONT_get_type() == ZOR_MISS) CONT_set_type(15);
    MAP_fill_cont(0);

    // Corner labels; the units are the u grid's own.
    char label[VAR_LABEL_LEN] = "";
    VAR_make_datatype(ugrid->time, ugrid->ltype, ugrid->level, plot_type_flag() == 23 ? 333 : 332, ugrid->units,
                      label);
    PLT_label_up_left(label);
    PLT_label_up_right(ugrid->datim);
    char num[32], text[100];
    set_num(num, "5.3.1", fmx, sizeof num);
    std::snprintf(text, sizeof text, "MAX: %s", num);
    // The reference vector prints the maximum itself, so this label is for plots without one;
    // streamlines never get a reference vector.
    if (plot_type_flag() == 23 || VECT_get_vect() == 0) PLT_label_low_right(text);
    std::string low_left = lower_left_text();
    if (CONT_get_bar() == 0) PLT_label_low_left(low_left.c_str());

    // Saved after the prompt and the resources have had their say, so that later frames reuse the
    // final choices without asking again.
    if (plot == 0 && item) {
        state.vect_types[ind] = state.plot.type;
        state.intrvls[ind] = state.plot.intrvl;
        state.bases[ind] = state.plot.base;
    }
    return 0;
}

// ------------------------------------------------------ reference vector

int VECT_draw_vect() {
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_text", gget_inverse() ? "black" : "white", &attr);
    Glim view;
    PLT_get_view(&view);
    const float xsize = view.x_max - view.x_min, ysize = view.y_max - view.y_min;
    GPH_text_attr(nullptr, 1);
    attr.height = 0.015f * ysize;
    GPH_text_attr(&attr, 1);
    GPH_line_attr(&attr);
    GPH_text_align(3, 3);
    // Converts the size from drawing units to view units, vert_size being the drawing height that
    // fills the view. Size 2 with height 50 in a view 0.8 high gives 0.032. Both values come from
    // VECT_draw, which must run first; a zero height gives length 0.
    const float len = state.vert_size != 0 ? state.vect_size * ysize / state.vert_size : 0;
    if ((FLAG_getplot(0) == 0 && VECT_get_vect() == 0) || attr.color == -1) return 0;
    const float y = view.y_min - 0.025f * ysize;
    // Direction 270 is a wind from the west, so the arrow points right; its start is set back by
    // its own length plus a hundredth of the view width.
    WIND_vect(view.x_max - 0.01f * xsize - len, y, 270, 1, len, 1);
    char num[32];
    set_num(num, "5.3.1", state.grid_max, sizeof num);
    const char* units = state.ugrd_ptr != nullptr ? state.ugrd_ptr->units : "";
    Gpt at = {view.x_max - 0.02f * xsize - len, y};
    if (units[0] != '\0')
        GPH_pprintf(&at, "MAX VECTOR: %s %s", num, units);
    else
        GPH_pprintf(&at, "MAX VECTOR: %s", num);
    return 0;
}

// ------------------------------------------------------------ the driver

int VECT_plot_grid(GRD_report* ugrid, GRD_report* vgrid, Domain* domain, void (*call)(int, char*, float, float)) {
    if (plot_type_flag() == 99) return 0;
    if (ugrid == nullptr || vgrid == nullptr) {
        MESS_print(M_WARN, "VECT_plot_grid: Invalid grids\n");
        return -1;
    }
    state.callback = call != nullptr ? call : callback;
    // The state keeps pointers, not copies. VECT_plot reads them again on each zoom or resize, so
    // both grids must outlive the plot.
    state.ugrd_ptr = ugrid;
    state.vgrd_ptr = vgrid;
    // Without a caller's domain the plot works on a copy, and the u grid's own domain is not
    // handed out.
    Domain local = ugrid->domain;
    Domain* dom = domain != nullptr ? domain : &local;
    if (dom->clat == ZOR_MISS_F) *dom = ugrid->domain;
    // Makes the first VECT_plot entry run the set-up as a first frame, which stores its choices;
    // entries after that restore them.
    state.driver_set = false;
    VECT_plot(dom);
    state.driver_set = false;
    return 0;
}

// Takes only a domain because it is also the zoom and resize function; the grids come from the
// state.
int VECT_plot(Domain* domain) {
    if (plot_type_flag() == 99 || domain == nullptr || state.ugrd_ptr == nullptr || state.vgrd_ptr == nullptr)
        return 0;
    GRD_report* ugrid = state.ugrd_ptr;
    GRD_report* vgrid = state.vgrd_ptr;
    const float aspect = DOM_aspect(domain);
    bool opened = false;
    if (gchk_graphics()) {
        PLT_reset(aspect);
    } else {
        if (PLT_open(aspect) != 0) return 0;
        // Only the entry that opened the graphics closes them. A redraw finds them open and leaves
        // them so.
        opened = true;
        PLT_set_callback(state.callback);
        PLT_set_zoom_func(VECT_plot);
        PLT_set_resize_func(VECT_plot);
    }
    float* grx = nullptr;
    float* gry = nullptr;
    // A result of 0 means the domains differ, so the grid points need projected positions. If that
    // fails, nothing is registered and VECT_draw tries the projection itself.
    if (DOM_comp(domain, &ugrid->domain) == 0) {
        MESS_print(M_MESS, "Computing plot domain...\n");
        if (GRD_proj_XY(ugrid, domain, &grx, &gry) == 0) {
            VECT_grid(grx, gry);
        } else {
            std::free(grx);
            std::free(gry);
            grx = gry = nullptr;
        }
    }
    MAP_setup(domain);
    MAP_draw(5);
    GPH_line_attr(nullptr);
    // Re-entries after a zoom or resize keep the first entry's answers.
    VECT_plot_setup(state.driver_set ? 1 : 0, 0, ugrid, vgrid, domain, state.callback);
    state.driver_set = true;
    VECT_draw(ugrid, vgrid);
    // The positions belong to this entry only.
    if (grx != nullptr) {
        // Unregister before freeing, so that no later draw finds pointers to released positions.
        VECT_grid(nullptr, nullptr);
        std::free(grx);
        std::free(gry);
    }
    GPH_line_attr(nullptr);
    GPH_trans(1);
    // Has to follow VECT_draw, which sets the vector size and drawing height that the reference
    // length is derived from.
    if (plot_type_flag() != 23 && VECT_get_vect() >= 1) VECT_draw_vect();
    if (CONT_get_bar() > 0) CONT_draw_bar(1, "");
    MAP_draw(2);
    PLT_labels();
    MAP_domain(domain);
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}
