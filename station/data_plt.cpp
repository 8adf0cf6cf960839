// Station data plotting. The plot driver calls the item handlers for every
// item of the variable table in turn; this module keeps what lasts over a
// plot (fill and map modes, the station attribute records, the scale) and
// what lasts over a frame (whether the colour bar and the reference vector
// are drawn).
#include "station/data_plt.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/cty_tool.h"
#include "contour/cont.h"
#include "contour/vect_plt.h"
#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_tool.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool.h"
#include "station/data.h"
#include "station/data_plt_internal.h"
#include "station/raw_plt.h"
#include "station/raw_plt_internal.h"
#include "station/raw_tool.h"
#include "variables/var_tool.h"

namespace {

// Map-list passes of MAP_draw: entries led by "-", by "+", and plain ones.
constexpr int kMapMinus = 1;
constexpr int kMapPlus = 2;
constexpr int kMapPlain = 4;

int fill = 0;      // 1: the plot draws colour-filled contours
int map = 0;       // 1: a map item; -1: a panel item; 0: neither
int bar = 0;       // 1 once the colour bar is drawn in the frame
int vbar = 0;      // 1 once the reference vector is drawn in the frame
int vfunc = 0;     // 1 while a vector function item is drawn
int panel = 0;     // panels begun
// While on, the corner labels of station groups are not drawn with the
// stations: they were drawn in the table's order before (DATA_plot_items).
bool labels_ahead = false;
Gattribs data_attr;  // values and the other station types
Gattribs wind_attr;  // wind barbs (types 32 to 35)
Gattribs cld_attr;   // cloud cover (type 31)
Gattribs wx_attr;    // weather symbols (type 36)
// Whether the user gave the colour of each record (its resource is set):
// such a colour is kept over the value bands.
bool data_given = false, wind_given = false, cld_given = false, wx_given = false;
float scale = 1;     // station plot scale
int plt_site = 0;    // non-zero: a plus sign on every plotted station
float plt_dist = 0;  // 10 or more: a circle of this many nautical miles
// The frame has a text that may stand on its station's point: the texts
// are noted with the figures.
bool note_texts = false;

bool past_table(int ind) { return ind < 0 || ind >= VAR_get_num(); }

bool filled_type(int type) { return type == 15 || type == 16 || type == 52; }

bool vector_type(int type) { return type >= 20 && type <= 23; }

// Station items drawn as texts (values, formatted values and texts), and
// items drawn as marks at the stations (markers, sky cover, barbs, arrows,
// weather symbols and lines between stations).
bool text_type(int type) { return type == VT_DATA || type == VT_VALUE || type == VT_TEXT || type == VT_INT; }
bool mark_type(int type) { return type == VT_MARK || (type >= VT_CLOUD && type <= VT_LINE); }

// The texts of the stations are drawn over the marks, and their outlines
// under them: in a panel that draws both, every text and every mark of its
// stations is held back, with the group it belongs to and whether the
// user gave its colour, and drawn once the last of them is held: the
// texts' outlines, the marks, then the texts' strokes.
struct HeldText {
    int group;
    bool own;
    bool mark;
    RAW_data value;
};
// In blocks, so that growing never copies what is held.
std::deque<HeldText> held;

// The range of the values each station group of the frame draws (by its
// first item), found while its room is measured, so that its bands are
// fitted without another pass over the reports.
struct ValueRange {
    int group;
    float lo, hi;
};
std::vector<ValueRange> measured;

// Widens the range of group `ind` in `measured` to the band key of `value`.
void measure_value(int ind, const RAW_data& value) {
    const float key = RAW_band_key(&value);
    if (key == ZOR_MISS_F || !std::isfinite(key)) return;
    if (measured.empty() || measured.back().group != ind) measured.push_back({ind, key, key});
    ValueRange& r = measured.back();
    r.lo = std::min(r.lo, key);
    r.hi = std::max(r.hi, key);
}

// The attribute record of a station plot type.
const Gattribs& attr_of(int type) {
    if (type >= 32 && type <= 35) return wind_attr;
    if (type == 31) return cld_attr;
    if (type == 36) return wx_attr;
    return data_attr;
}

// Layers the resource over its default and tells whether the user chose
// a colour of their own: a colour that was refused (no such name) leaves
// the default in place, and the default is then judged as a default.
bool colour_given(const char* resrc, const char* def, Gattribs* attr) {
    if (ATTRIB_get(resrc, def, attr) != 1) return false;
    Gattribs plain;
    ATTRIB_init(&plain);
    ATTRIB_parse(def, &plain);
    return attr->color != plain.color;
}

// Whether the user gave the colour of a station plot type.
bool given_of(int type) {
    if (type >= 32 && type <= 35) return wind_given;
    if (type == 31) return cld_given;
    if (type == 36) return wx_given;
    return data_given;
}

// The plot format of a station value: the item's format words, after the
// format the source gives a value drawn as a number (its number format,
// unless a plot format names one for every value; or "text" for a
// category drawn by its name), so that the item's own words win; a
// marker, symbol or other kind of item keeps its kind. The item then takes
// the plot type its words give, so that its raw output and station text
// are those of what is drawn.
void item_format(RAW_data* value, const char* item) {
    std::string fmt = item != nullptr ? item : "";
    const std::string source = value->format;
    const bool number = source[0] == '%';
    if (!source.empty() && value->type == VT_VALUE && (!number || RAW_get_plot_format()[0] == '\0') &&
        source.size() + 1 + fmt.size() < sizeof value->format)
        fmt = fmt.empty() ? source : source + ":" + fmt;
    zor_strlcpy(value->format, fmt.c_str(), sizeof value->format);
    if (const int type = RAW_format_type(value->format); type != 0) value->type = type;
}

// Whether an item after `end` of the table, up to the next panel, draws
// texts or marks at the stations.
bool stations_follow(int end) {
    for (int j = end + 1; j < VAR_get_num(); j++) {
        if (VAR_get_type(j) == VT_PANEL) return false;
        if (VAR_is_type_PLOT(j) && (mark_type(VAR_get_type(j)) || text_type(VAR_get_type(j)))) return true;
    }
    return false;
}

// Whether the panel of item `ind` draws both texts and marks at the
// stations: then they are held and drawn in layers.
bool panel_layers(int ind) {
    int first = ind;
    while (first > 0 && VAR_get_type(first - 1) != VT_PANEL) first--;
    bool texts = false, marks = false;
    for (int j = first; j < VAR_get_num() && (j == first || VAR_get_type(j) != VT_PANEL); j++) {
        if (!VAR_is_type_PLOT(j)) continue;
        texts = texts || text_type(VAR_get_type(j));
        marks = marks || mark_type(VAR_get_type(j));
    }
    return texts && marks;
}

// Whether an item of the station group ind to end may draw a mark at its
// stations, in the plot RAW_plot_init set up for the group.
bool group_may_mark(int ind, int end) {
    for (int j = ind; j <= end; j++)
        if (VAR_is_type_PLOT(j) && RAW_may_mark(VAR_get_type(j), VAR_get_format(j)) != 0) return true;
    return false;
}

// Whether a station item of the table may stand a text on its station's
// point, each in the plot its group sets up: only then are the texts
// noted with the figures, for it to keep off them.
bool texts_on_points() {
    bool found = false;
    RAW_measure(1);
    for (int i = 0; i < VAR_get_num() && !found; i++) {
        if (!VAR_is_type_PLOT(i) || VAR_is_COMP(i)) continue;
        const int end = DATA_group_end(i);
        Gattribs first = attr_of(VAR_get_type(i));
        RAW_plot_init(&first, scale);
        for (int j = i; j <= end && !found; j++)
            found = VAR_is_type_PLOT(j) && RAW_may_stand_on_point(VAR_get_type(j), VAR_get_format(j)) != 0;
        i = end;
    }
    RAW_measure(0);
    return found;
}

// Values coloured by bands (an interval or levels) take the bands of the
// values the group draws, as an analysis of them would: the levels fitted
// to their range (found while the group's room was measured), and with
// more bands than colours the colours spread over the table rather than
// come round again, so that no two bands of the picture share one.
void fit_value_bands(int ind) {
    if (RAW_get_intrvl() == ZOR_MISS_F && CONT_get_values(nullptr) == 0) return;
    for (const ValueRange& r : measured)
        if (r.group == ind) {
            CONT_set_range(r.hi, r.lo);
            CONT_set_cont_ext(nullptr);
            return;
        }
}

// Draws the items held back, each group's in the attributes the group
// sets up, and forgets them: the texts' outlines, the marks over them,
// the texts' strokes over those, so that an outline parts a text from the
// bands and lines under it and never hides a figure.
void draw_held() {
    if (held.empty()) return;
    gset_fill_print_solid(1);
    auto layer = [](bool marks, int text_layer) {
        int group = -1;
        RAW_text_layer(text_layer);
        for (HeldText& h : held) {
            if (h.mark != marks) continue;
            if (h.group != group) {
                Gattribs first = attr_of(VAR_get_type(h.group));
                RAW_plot_init(&first, scale);
                // The marks as their group drew them before they were
                // held: in the value bands fitted to it.
                if (marks) fit_value_bands(h.group);
                group = h.group;
            }
            // Drawn in layers, a text is drawn from a copy: drawing may
            // change the record (its plot type).
            RAW_data value = h.value;
            RAW_set_own_color(h.own ? 1 : 0);
            RAW_plot_data(marks ? &h.value : &value);
            RAW_set_own_color(0);
        }
    };
    layer(false, RAW_TEXT_OUTLINE);
    layer(true, RAW_TEXT_WHOLE);
    layer(false, RAW_TEXT_STROKES);
    RAW_text_layer(RAW_TEXT_WHOLE);
    gset_fill_print_solid(0);
    held.clear();
}

// The upper-left label and the next overlay of a drawn grid item.
void label_grid(int ind) {
    if (!VAR_is_LABEL(ind)) return;
    char label[VAR_LABEL_LEN] = "";
    if (vector_type(VAR_get_type(ind)) || PLT_get_label_type() < 0) {
        VAR_make_var_form_datatype(ind, label);
    } else if (const char* info = GRD_get_grid_info(ind); info != nullptr) {
        zor_strlcpy(label, info, sizeof label);
    }
    PLT_label_up_left(label);
    PLT_next_overlay();
}

}  // namespace

int DATA_plot_init() {
    fill = filled_type(FLAG_get(11)) ? 1 : 0;
    map = 0;
    for (int i = 0; i < VAR_get_num(); i++) {
        if (VAR_get_type(i) == VT_MAP) {
            map = 1;
            break;
        }
        if (VAR_get_type(i) == VT_PANEL) map = -1;
    }

    Gattribs* records[] = {&data_attr, &wind_attr, &cld_attr, &wx_attr};
    for (Gattribs* a : records) ATTRIB_init(a);
    const bool inverse = gget_inverse() > 0;
    data_given = colour_given("color_data", "green", &data_attr);
    wind_given = colour_given("color_wind", inverse ? "black" : "white", &wind_attr);
    cld_given = colour_given("color_cloud", inverse ? "black" : "white", &cld_attr);
    wx_given = colour_given("color_wx", inverse ? "brown" : "yellow", &wx_attr);

    scale = 1;
    if (const char* text = RES_get("plot_scale"); text != nullptr && text[0] != '\0') {
        float val = 0;
        if (RES_getval("plot_scale", &val, CV_float) == 1 && std::isfinite(val) && val > 0)
            scale = val;
        else
            MESS_print(M_WARN, "DATA_plot_init: A positive plot_scale expected, 1 used: %s\n", text);
    }
    return 0;
}

int DATA_new_frame() {
    PLT_set_overlay(0);
    PLT_cover_clear();
    held.clear();
    measured.clear();
    RAW_point_figures(-1);
    bar = vbar = 0;
    return 0;
}

namespace {

// The map entries of `flag` drawn so that their lines stop short of the
// stations' figures measured for the frame (their fills stay whole).
void map_off_figures(int flag) {
    PLT_keep_off_figures(PLT_KEEP_LINES);
    MAP_draw(flag);
    PLT_keep_off_figures(0);
}

// The map's lines over the data, before the stations' values.
void overlay_map() {
    if (map != 1 && fill != 0) {
        MAP_fill_cont(1);
        map_off_figures(kMapPlus | kMapPlain);
    } else {
        map_off_figures(kMapPlus);
    }
}

}  // namespace

int DATA_map_underlay() {
    if (map == 1 || fill != 0)
        map_off_figures(kMapMinus);
    else
        map_off_figures(kMapMinus | kMapPlain);
    return 0;
}

int DATA_map_overlay() {
    overlay_map();
    // Texts still held go over the map's lines.
    draw_held();
    return 0;
}

int DATA_plot_map(int ind) {
    if (past_table(ind)) return -1;
    if (VAR_get_type(ind) == VT_MAP) {
        MAP_set_format(VAR_get_format(ind));
        map_off_figures(kMapPlain);
    }
    return 0;
}

int DATA_plot_items(DATA_info* data) {
    if (data == nullptr) return 0;
    // The grids and map items in the table's order, and the corner labels
    // of every item in that order; the station groups are noted.
    std::vector<int> groups;
    for (int i = 0; i < VAR_get_num(); i++) {
        i = DATA_plot_grid(i, data);
        if (VAR_is_type_PLOT(i) && data->plot_data == nullptr) {
            const int end = VAR_is_COMP(i) ? i : DATA_group_end(i);
            DATA_plot_raw_label(i, end, data);
            if (!VAR_is_COMP(i)) groups.push_back(i);
            i = end;
            continue;
        }
        // A source that draws its own station items draws them in order.
        i = DATA_plot_raw(i, data);
        DATA_plot_map(i);
    }
    overlay_map();
    // The stations over all of it.
    PLT_mess("Stations");
    labels_ahead = true;
    for (int i : groups) DATA_plot_raw(i, data);
    labels_ahead = false;
    draw_held();
    return 0;
}

int DATA_plot_grid(int ind, DATA_info* data) {
    if (past_table(ind) || data == nullptr) return ind;
    const int type = VAR_get_type(ind);
    int last = ind;
    bool drew = true;
    if (VAR_is_plot_VECT(ind) && vector_type(type)) {
        VECT_set_type(type);
        last = DATA_plot_vect(ind + 1, data, VAR_get_units(ind), VAR_get_format(ind));
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_FUNC_VECT(ind)) {
        VECT_set_type(type);
        last = DATA_plot_vect(ind, data, VAR_get_units(ind), VAR_get_format(ind));
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_FUNC(ind) && vector_type(type)) {
        VECT_set_type(type);
        if (GRD_is_plot_func(VAR_get_name(ind))) {
            vfunc = 1;
            last = DATA_plot_vect(ind + 1, data, VAR_get_units(ind), VAR_get_format(ind));
            vfunc = 0;
        } else {
            last = DATA_plot_vect(ind, data, nullptr, nullptr);
        }
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_GRID(ind) && vector_type(type)) {
        last = DATA_plot_vect(ind, data, nullptr, nullptr);
        DATA_plot_bar();
        DATA_plot_vect_bar();
    } else if (VAR_is_plot_GRID(ind) && type >= 10 && type <= 17) {
        // A grid that was never made (an analysis that failed, and said
        // so) is not drawn, nor named in the labels.
        const GRD_report* grid = GRD_get_grid(ind);
        if (grid == nullptr || grid->grid == nullptr) return ind;
        last = DATA_plot_cont(ind, data, nullptr);
        DATA_plot_bar();
    } else {
        drew = false;
    }
    if (!drew) return ind;
    label_grid(ind);
    MESS_print(M_DEBUG_C, "GRID--BEG: %d END: %d\n", ind, last);
    return last;
}

int DATA_plot_vect(int ind, DATA_info* data, char* units, char* form) {
    if (past_table(ind) || data == nullptr) return ind;
    if (form == nullptr) form = VAR_get_format(ind);
    PLT_label_date(&data->date);
    PLT_label_for_time(VAR_get_time(ind));
    VECT_set_format(VAR_get_type(ind), form);

    GRD_report* grids[3] = {nullptr, nullptr, nullptr};
    const int last = GRD_find_param_grids(ind, 2, vfunc, grids, nullptr);
    GRD_report* u = grids[0];
    GRD_report* v = grids[1];
    if (u == nullptr || v == nullptr || u->grid == nullptr || v->grid == nullptr) {
        MESS_print(M_WARN_C, "DATA_plot_vect: No pair of component grids for %s\n", VAR_get_name(ind));
        return last;
    }
    if (units != nullptr) {
        if (units[0] != '\0') {
            GRD_units(u, units);
            GRD_units(v, units);
        } else {
            zor_strlcpy(units, u->units, VAR_UNITS_LEN);
        }
    }
    VECT_plot_setup(data->plot, ind, u, v, &data->domain, data->callback);
    VECT_draw(u, v);
    return last;
}

int DATA_plot_cont(int ind, DATA_info* data, char* /*form*/) {
    if (past_table(ind) || data == nullptr) return ind;
    GRD_report* grid = GRD_get_grid(ind);
    if (grid == nullptr) return ind;
    PLT_label_date(&data->date);
    PLT_label_for_time(VAR_get_time(ind));
    CONT_plot_setup(data->plot, ind, grid, &data->domain, data->callback);
    if (filled_type(CONT_get_type())) fill = 1;
    CONT_draw(grid);
    return ind;
}

int DATA_plot_bar() {
    if (bar != 0 || CONT_get_bar() <= 0) return -1;
    GPH_trans(1);
    CONT_draw_bar(1, "");
    GPH_trans(2);
    bar = 1;
    return 0;
}

int DATA_plot_vect_bar() {
    if (vbar != 0 || VECT_get_vect() <= 0) return -1;
    GPH_trans(1);
    VECT_draw_vect();
    GPH_trans(2);
    vbar = 1;
    return 0;
}

namespace {

// What a pass over a station group does: draw it (writing its raw file
// where asked), only write its raw file, only keep clear the room its
// texts and marks will take, or only note the figures its marks draw at
// the stations' points (RAW_point_figures).
enum class Pass { kDraw, kWrite, kRoom, kFigures };
int station_group(int ind, DATA_info* data, Pass pass);

}  // namespace

int DATA_plot_raw(int ind, DATA_info* data) {
    if (past_table(ind) || data == nullptr || !VAR_is_type_PLOT(ind)) return ind;
    // The stations' figures are data: drawn whole, never cut at a value.
    const int end = station_group(ind, data, Pass::kDraw);
    // The last station item of the panel held: its layers are drawn.
    if (!stations_follow(end)) draw_held();
    return end;
}

int DATA_save_raw(int ind, DATA_info* data) {
    if (past_table(ind) || data == nullptr || !VAR_is_type_PLOT(ind)) return ind;
    return station_group(ind, data, Pass::kWrite);
}

int DATA_keep_stations_clear(DATA_info* data) {
    if (data == nullptr) return 0;
    // The figures at the stations' points first, of every group: a value
    // that stands on a point is then measured (and drawn) beside them, and
    // beside the other texts, which are noted too where there is one.
    note_texts = texts_on_points();
    RAW_point_figures(note_texts ? 2 : 1);
    for (int i = 0; i < VAR_get_num(); i++)
        if (VAR_is_type_PLOT(i)) i = station_group(i, data, Pass::kFigures);
    RAW_point_figures(0);
    for (int i = 0; i < VAR_get_num(); i++)
        if (VAR_is_type_PLOT(i)) i = station_group(i, data, Pass::kRoom);
    return 0;
}

namespace {

// Writes the values of items ind to end for the report of a station
// without a position to the open raw file, as a drawing pass writes them.
void save_unplaced(int ind, int end, DATA_info* data, CTY_locate* station) {
    RAW_save_station(station);
    RAW_data value;
    std::memset(&value, 0, sizeof value);
    RAW_data_init(&value);
    value.x = value.y = ZOR_MISS_F;
    for (int j = ind; j <= end; j++) {
        if (!VAR_is_type_PLOT(j)) continue;
        value.type = VAR_get_type(j);
        RAW_data_init_val(&value);
        value.format[0] = '\0';
        if (data->get_data != nullptr) data->get_data(data->report, VAR_get_var(j), &value);
        item_format(&value, VAR_get_format(j));
        RAW_save_data(&value);
    }
    RAW_save_end();
}

// The station group that starts at item ind, drawn and written to its raw
// file when the source asks for raw output; without drawing, only written,
// or only its room kept clear, from the stations a drawing would take.
// The last item of the group, or ind when it is no station item. In a
// panel of texts and marks both are held, to be drawn in layers.
int station_group(int ind, DATA_info* data, Pass pass) {
    const bool draw = pass == Pass::kDraw, figures = pass == Pass::kFigures;
    // Measuring: the room or the figures, nothing drawn or written.
    const bool room = pass == Pass::kRoom || figures;
    // A source that draws its own items takes its own room.
    if (room && data->plot_data != nullptr) return DATA_group_end(ind);
    if (data->plot_data != nullptr && data->plot_data(ind, data) != 0) return ind;
    if (VAR_is_COMP(ind)) {
        if (draw && !labels_ahead) DATA_plot_raw_label(ind, ind, data);
        return ind;
    }
    const int end = DATA_group_end(ind);
    if (!room) MESS_print(M_DEBUG_C, "PLOT--BEG: %d END: %d\n", ind, end);

    // Raw output of the group, in a file of its own named by its first
    // item. A file that cannot be opened (with its own warning) costs only
    // the raw output: the values are drawn all the same.
    bool raw = false;
    char conv[FILE_NAME_LEN] = "";
    if (!room && data->out_raw != nullptr && data->out_raw(conv) != 0 && DATA_raw_writer(ind) != 0)
        raw = RAW_conv_open_group(conv, &data->date, ind, end) > 0;
    if (!draw && !raw && !room) return end;

    // Texts and marks held to be drawn in layers.
    const bool layers = draw && panel_layers(ind);

    if (draw || room) {
        // Measuring lasts the whole pass: nothing is drawn in it, so each
        // item's attributes are set once, not at every station.
        Gattribs first = attr_of(VAR_get_type(ind));
        RAW_measure(room ? 1 : 0);
        RAW_plot_init(&first, scale);
        if (draw) fit_value_bands(ind);
    }
    if (figures && !note_texts && !group_may_mark(ind, end)) {
        // Texts only, and none set beside figures: nothing to note, and
        // no report read for it.
        RAW_measure(0);
        return end;
    }
    MAP_plot_grid_init();
    if (draw) gset_fill_print_solid(1);
    if (data->rewind != nullptr) data->rewind();

    for (;;) {
        if (data->read_report == nullptr) break;
        CTY_locate station;
        std::memset(&station, 0, sizeof station);
        station.x = station.y = station.el = ZOR_MISS;
        const int r = data->read_report(data->report, &station);
        if (r < 0) break;
        if (r == DATA_REPORT_UNPLACED) {
            // A station the source cannot place: not drawn, but its values
            // are kept in the raw file, without a position.
            if (raw) save_unplaced(ind, end, data, &station);
            continue;
        }
        if (r != 1) continue;

        RAW_data value;
        std::memset(&value, 0, sizeof value);
        RAW_data_init(&value);
        if (MAP_plot_grid(station.x, station.y) == 0) continue;
        value.x = station.x;
        value.y = station.y;
        // The station's text of its values, written as they are drawn.
        char* text = nullptr;
        if (draw) {
            char id[sizeof station.id + 1] = "";
            zor_strlcpy(id, station.id, sizeof id);
            text = static_cast<char*>(CTY_get_data(id));
        }
        if (raw) RAW_save_station(&station);

        if (draw && plt_dist >= 10) MAP_draw_circle(value.x, value.y, 1.852f * plt_dist);
        if ((draw || room) && !figures && plt_site != 0) {
            RAW_data site;
            RAW_set(&site, value.x, value.y, VT_MARK, nullptr, "plus", nullptr);
            if (Glim box; room && RAW_item_room(&site, &box) > 0) PLT_keep_clear(&box);
            if (draw) RAW_plot_data(&site);
        }

        int prev_type = ZOR_MISS;
        for (int j = ind; j <= end; j++) {
            if (!VAR_is_type_PLOT(j)) continue;
            const int type = VAR_get_type(j);
            if (j == ind || type != prev_type) value.attr = attr_of(type);
            prev_type = type;
            value.type = type;
            // Each item starts without a value: one the source leaves
            // unset must not show the previous item's.
            RAW_data_init_val(&value);
            value.format[0] = '\0';
            if (data->get_data != nullptr) data->get_data(data->report, VAR_get_var(j), &value);
            item_format(&value, VAR_get_format(j));
            if (raw) RAW_save_data(&value);
            if (figures) {
                // The marks, and the texts where the layout puts them.
                Glim box;
                RAW_item_room(&value, &box);
                continue;
            }
            if (room) {
                measure_value(ind, value);
                Glim box;
                const int kind = RAW_item_room(&value, &box);
                if (kind > 0) PLT_keep_clear(&box);
                if (kind == 2) PLT_keep_figure(&box);
                continue;
            }
            if (!draw) continue;
            RAW_set_var_string(VAR_get_var(j), &value, text);
            if (layers && (text_type(type) || mark_type(type))) {
                held.push_back({ind, given_of(type), mark_type(type), value});
                continue;
            }
            RAW_set_own_color(given_of(type) ? 1 : 0);
            RAW_plot_data(&value);
            RAW_set_own_color(0);
        }
        if (raw) RAW_save_end();
    }

    if (room) RAW_measure(0);
    if (draw) {
        gset_fill_print_solid(0);
        if (!labels_ahead) DATA_plot_raw_label(ind, end, data);
        DATA_plot_bar();
    }
    if (raw) RAW_close_file();
    return end;
}

}  // namespace

int DATA_plot_raw_label(int beg, int end, DATA_info* data) {
    if (data == nullptr) return 0;
    for (int i = beg < 0 ? 0 : beg; i <= end && i < VAR_get_num(); i++) {
        if (!VAR_is_type_PLOT(i) || !VAR_is_LABEL(i)) continue;
        if (data->get_var != nullptr) data->get_var(VAR_get_var(i));
        char label[VAR_LABEL_LEN] = "";
        VAR_make_var_form_datatype(i, label);
        PLT_label_up_left(label);
        PLT_label_date(&data->date);
        PLT_label_for_time(VAR_get_time(i));
        char datim[DATE_LABEL_LEN] = "";
        DATE_make_label_for_time(VAR_get_time(i), data->model, &data->date, datim);
        PLT_label_up_right(datim);
        PLT_next_overlay();
    }
    return 0;
}

int DATA_plot_start() {
    GPH_trans(2);
    DATA_new_frame();
    DATA_map_underlay();
    panel = 0;
    return 0;
}

int DATA_plot_begin() {
    DATA_new_frame();
    DATA_map_underlay();
    return 0;
}

int DATA_plot_end() {
    DATA_map_overlay();
    PLT_labels();
    return 0;
}

int DATA_plot_panel(int ind, Domain* domain) {
    if (panel > 0) DATA_plot_end();
    PLT_panel_decode(VAR_get_format(ind));
    PLT_panel(0);
    if (domain != nullptr) MAP_setup(domain);
    DATA_plot_begin();
    panel++;
    return 0;
}

int DATA_plot_control(int ind, Domain* domain) {
    if (past_table(ind)) return -1;
    if (VAR_get_type(ind) == VT_PANEL) {
        MESS_print(M_MESS, "New panel: %s\n", VAR_get_format(ind));
        DATA_plot_panel(ind, domain);
    }
    return 0;
}

int DATA_set_site(int val) {
    plt_site = val;
    return 0;
}

int DATA_set_dist(float val) {
    plt_dist = val;
    return 0;
}

// A regular item stands alone; the members of a group run up to the next
// item that begins an entry of its own (a regular item, a group or a
// vector: none of these can sit inside a group), or to the end of the
// table.
int DATA_group_end(int ind) {
    if (VAR_is_REG(ind)) return ind;
    int end = ind;
    while (end + 1 < VAR_get_num() && !VAR_is_REG(end + 1) && !VAR_is_COMP(end + 1) && !VAR_is_VECT(end + 1))
        end++;
    return end;
}

int DATA_get_fill() { return fill; }
int DATA_get_map() { return map; }

void DATA_reset_plt_module() {
    fill = map = bar = vbar = vfunc = panel = 0;
    labels_ahead = false;
    held.clear();
    measured.clear();
    Gattribs* records[] = {&data_attr, &wind_attr, &cld_attr, &wx_attr};
    for (Gattribs* a : records) ATTRIB_init(a);
    data_given = wind_given = cld_given = wx_given = false;
    scale = 1;
    plt_site = 0;
    plt_dist = 0;
    note_texts = false;
}

ZOR_RESET_REGISTER(832, DATA_reset_plt_module)
