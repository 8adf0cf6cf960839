// The whole-map plot driver: a map of a domain with the corner labels,
// texts, markers, range rings, map lists and data files named by the
// positional arguments, redrawn on the new domain by a zoom or resize in
// the window.
#include "driver/map_plot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contour/cont.h"
#include "foundation.h"
#include "plot/map.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "variables/plt_labl.h"
#include "plot/plt_event.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/cty_plt.h"
#include "station/raw_plt.h"
#include "station/raw_plt_file.h"

namespace {

// The data items of the current call whose file could not be read or
// held no station.
int unread = 0;

// Kilometres in a nautical mile: range rings are given in miles.
constexpr float KM_PER_NM = 1.852f;
// Longest text of a "xy:" or "text:" item.
constexpr int TEXT_LEN = 255;

bool prefix(const char* s, const char* p) { return strnicmp(s, p, (int)std::strlen(p)) == 0; }

// The corner label items and their setters.
const struct {
    const char* word;
    int (*set)(const char*);
} kCorners[] = {{"ul:", PLT_label_up_left},  {"uc:", PLT_label_up_center}, {"ur:", PLT_label_up_right},
                {"ll:", PLT_label_low_left}, {"lc:", PLT_label_low_center}, {"lr:", PLT_label_low_right}};

// The setter of a corner label item; nullptr for any other item.
int (*corner_setter(const char* item))(const char*) {
    for (const auto& c : kCorners)
        if (prefix(item, c.word)) return c.set;
    return nullptr;
}

// Marker type of a word: the kernel's marker numbers by name or sign,
// else the word read as a number.
int marker_type(const char* word) {
    const struct {
        const char* word;
        int type;
    } names[] = {{"dot", 8},    {"pnt", 1},    {".", 1},      {"plus", 2}, {"+", 2},    {"star", 3},
                 {"*", 3},      {"crcl", 4},   {"circle", 4}, {"o", 4},    {"x", 5},    {"sqr", 6},
                 {"square", 6}, {"#", 6},      {"tri", 7},    {"^", 7},    {"itri", 9}, {"v", 9}};
    for (const auto& n : names)
        if (prefix(word, n.word)) return n.type;
    return std::atoi(word);
}

// A "xy:", "text:" or "mark:" item: two numbers and a text after them.
bool read_place(const char* rest, float* a, float* b, char* text) {
    char format[32];
    std::snprintf(format, sizeof format, "%%f:%%f:%%%d[^\n]", TEXT_LEN);
    return std::sscanf(rest, format, a, b, text) == 3;
}

// The projected position of (lat, lon); false when it cannot be shown.
bool projected(float lat, float lon, float* x, float* y) {
    return MAP_tran(lat, lon, x, y) == 1 && *x != ZOR_MISS && *y != ZOR_MISS;
}

void malformed(const char* item) { MESS_print(M_WARN, "MAP_plot: Malformed item: %s\n", item); }

// The colour bar once per picture, in the frame's transformation.
void draw_bar(bool* bar_drawn) {
    if (*bar_drawn || CONT_get_bar() <= 0) return;
    GPH_trans(1);
    CONT_draw_bar(1, "");
    GPH_trans(2);
    *bar_drawn = true;
}

// Whether the plot type analyses data items onto a grid (contour and
// vector types) rather than plotting or playing them.
bool grid_type() {
    const int type = FLAG_get(11);
    return type >= 10 && type <= 23;
}

// The kind of the file a data item names (FILE_KIND_RAW for the standard
// input) and its full name under "raw_path"; false when the name is too
// long.
bool data_file(const char* item, char* full, int* kind) {
    if (FILE_add_path(RES_get("raw_path"), item, full) == nullptr) return false;
    std::string kind_name = full;
    size_t colon = kind_name.find(':');
    if (colon != std::string::npos) kind_name.resize(colon);
    *kind = std::strcmp(item, "-") == 0 ? FILE_KIND_RAW : FILE_type(kind_name.c_str());
    return true;
}

// A data file named by an item: a raw station file, a text metafile, or on
// contour and vector plot types a grid analysed from a raw file and drawn
// as contours.
void data_item(const char* item, Domain* domain) {
    std::vector<char> spec(item, item + std::strlen(item) + 1);
    if (grid_type()) {
        // Filled bands cover the map drawn under them: its lines are drawn
        // again on top, as the raw-file driver draws them.
        if (RAW_grid_draw_file(spec.data(), 1, domain, MAP_callback) == 0) {
            unread++;
            return;
        }
        const int t = CONT_get_type();
        if (t == 15 || t == 16 || t == 52) {
            MAP_fill_cont(1);
            MAP_draw(4);
        }
        return;
    }
    char full[FILE_NAME_LEN];
    int kind = 0;
    if (!data_file(item, full, &kind)) {
        MESS_print(M_WARN, "MAP_plot: File name too long: %s\n", item);
        return;
    }
    if (kind == FILE_KIND_META) {
        if (gread_metafile(full) != 0) unread++;
        return;
    }
    if (kind != FILE_KIND_RAW) MESS_print(M_WARN, "File may not be in raw format, trying anyway!\n");
    RAW_plot_file(spec.data(), 1);
    const int read = RAW_plot_file_read();
    if (read == 0) MESS_print(M_WARN, "MAP_plot: %s holds no station\n", item);
    if (read <= 0) unread++;
}

// Whether an item names a data file: no corner label, text, marker, ring
// or "map".
bool names_data(const char* item) {
    return corner_setter(item) == nullptr && !prefix(item, "xy:") && !prefix(item, "text:") &&
           !prefix(item, "mark:") && !prefix(item, "range:") && stricmp(item, "map") != 0;
}

// The plot is laid out in the workstation window of the first text
// metafile among the data items, so that the recorded picture plays
// unscaled and its map, labels and colour bar share one frame with the
// map drawn here; without one, in the device's whole drawing area.
void lay_out_for_metafiles(int nitems, char** items) {
    Glim ws;
    if (!grid_type()) {
        for (int i = 0; i < nitems; i++) {
            char full[FILE_NAME_LEN];
            int kind = 0;
            if (names_data(items[i]) && data_file(items[i], full, &kind) && kind == FILE_KIND_META &&
                gmeta_ws_win(full, &ws) == 0) {
                GPH_set_ws_win(&ws);
                return;
            }
        }
    }
    GPH_set_ws_win(nullptr);
}

// Opens the plot window for the domain (a diagram in its own frame), or
// resets the one open on a replot; false when neither works.
bool open_plot(Domain* domain, bool replot) {
    float aspect = DOM_aspect(domain);
    if (replot) return PLT_reset(aspect) == 0;
    if (const MapDiagramFrame* f = MAP_proj_row(domain->proj).frame; f != nullptr) {
        PLT_set_view_offsets(f->x_min, f->x_max, f->y_min, f->y_max);
        if (f->aspect != 0) aspect = f->aspect;
    }
    if (PLT_open(aspect) != 0) return false;
    PLT_set_callback(MAP_callback);
    PLT_set_zoom_func(MAP_plot);
    PLT_set_resize_func(MAP_plot);
    return true;
}

// The corners of the map, projected and on the earth.
void print_corners() {
    MAP_limits l;
    MAP_get_limits(&l);
    const struct {
        const char* format;
        float x, y;
    } corners[] = {{"Up  Left: %8.3f,%8.3f Lat: %8.3f Lon: %8.3f\n", l.x_min, l.y_max},
                   {"Up  Rght: %8.3f,%8.3f Lat: %8.3f Lon: %8.3f\n", l.x_max, l.y_max},
                   {"Low Left: %8.3f,%8.3f Lat: %8.3f Lon: %8.3f\n", l.x_min, l.y_min},
                   {"Low Rght: %8.3f,%8.3f Lat: %8.3f Lon: %8.3f\n", l.x_max, l.y_min}};
    for (const auto& c : corners) {
        float lat = ZOR_MISS, lon = ZOR_MISS;
        MAP_untran(c.x, c.y, &lat, &lon);
        MESS_print(M_OUT4, c.format, c.x, c.y, lat, lon);
    }
}

// The "plot_scale" resource when it reads as a number, else 1.
float plot_scale() {
    float scale = 1;
    const char* scale_res = RES_get("plot_scale");
    if (scale_res != nullptr) {
        char* end;
        const float s = std::strtof(scale_res, &end);
        if (end != scale_res) scale = s;
    }
    return scale;
}

// Draws one item of the "filename" list: a corner label, a text, a marker,
// a range ring, the map, or a data file.
void draw_item(const char* item, Gattribs* attr, float scale, Domain* domain) {
    char text[TEXT_LEN + 1];
    float a, b, x, y;
    if (int (*set)(const char*) = corner_setter(item)) {
        char label[80];
        PLT_label_format(item + 3, label);
        set(label);
    } else if (prefix(item, "xy:") || prefix(item, "text:")) {
        const bool xy = prefix(item, "xy:");
        if (!read_place(item + (xy ? 3 : 5), &a, &b, text)) {
            malformed(item);
        } else if (xy || projected(a, b, &a, &b)) {
            GPH_text_attr(attr, MAP_get_vert() * scale * 0.018f);
            GPH_printf(a, b, "%s", text);
        }
    } else if (prefix(item, "mark:")) {
        if (!read_place(item + 5, &a, &b, text)) {
            malformed(item);
        } else if (projected(a, b, &x, &y)) {
            GPH_mark_attr(attr, 1);
            gset_marker_type(marker_type(text));
            GPH_mark(x, y);
        }
    } else if (prefix(item, "range:")) {
        float rad = ZOR_MISS;
        if (std::sscanf(item + 6, "%f:%f:%f", &a, &b, &rad) < 2) {
            malformed(item);
        } else if (projected(a, b, &x, &y)) {
            GPH_line_attr(attr);
            MAP_draw_circle(x, y, rad == ZOR_MISS ? ZOR_MISS : KM_PER_NM * rad);
        }
    } else if (stricmp(item, "map") == 0) {
        MAP_draw(4);
    } else {
        data_item(item, domain);
        // The colour bar's levels follow the values just drawn.
        float mx = ZOR_MISS, mn = ZOR_MISS;
        RAW_get_range(&mx, &mn);
        CONT_set_range(mx, mn);
    }
}

}  // namespace

int MAP_plot_unread() { return unread; }

int MAP_plot(Domain* domain) {
    unread = 0;
    if (domain == nullptr) return 0;
    const bool replot = gchk_graphics() != 0;
    int nitems = 0;
    char** items = nullptr;
    RES_getvals("filename", &nitems, &items);
    lay_out_for_metafiles(nitems, items);
    if (!open_plot(domain, replot)) {
        free_parsed_array(nitems, items);
        if (!replot) GPH_set_ws_win(nullptr);
        return 0;
    }
    MAP_setup(domain);
    print_corners();
    MAP_draw(5);

    bool labels_only = true;
    for (int i = 0; i < nitems; i++)
        if (corner_setter(items[i]) == nullptr) labels_only = false;
    if (labels_only && (RES_get("stat_prior") != nullptr || RES_get("identifier") != nullptr)) CTY_plot();

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_data", "green", &attr);
    const float scale = plot_scale();
    bool bar_drawn = false;
    GPH_trans(2);
    for (int i = 0; i < nitems; i++) {
        draw_item(items[i], &attr, scale, domain);
        draw_bar(&bar_drawn);
    }
    free_parsed_array(nitems, items);

    MAP_draw(2);
    PLT_labels();
    if (!bar_drawn && CONT_get_bar() > 0) {
        CONT_set_type(15);
        CONT_set_fill_colors(nullptr, 0);
        draw_bar(&bar_drawn);
    }
    // A data file that could not be read: no file of this picture takes
    // the place of what its name held.
    if (unread > 0) FILE_input_failed("a data file could not be read");
    PLT_dump(0);
    if (!replot) {
        PLT_close();
        GPH_set_ws_win(nullptr);
    }
    return 0;
}

void MAP_callback(int type, char* str, float x, float y) {
    (void)type;
    PLT_event({nullptr, nullptr}, str, x, y);
}
