// Raw station files on the map: drawn station by station, or analysed onto
// slot 0 of the grid table (and written as a grid file when grid output is
// asked for) and contoured by a small plot driver of their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/cty_tool.h"
#include "contour/cont.h"
#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "graphics/gks_tool.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "variables/plt_labl.h"
#include "plot/plt_event.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/object.h"
#include "station/raw_math.h"
#include "station/raw_plt.h"
#include "station/raw_plt_file.h"
#include "station/raw_plt_file_internal.h"
#include "station/raw_plt_internal.h"
#include "station/raw_read.h"
#include "station/raw_tool.h"
#include "variables/var_tool.h"

namespace {

constexpr intptr_t kCodeLimit = 4096;  // field arguments below are codes

RAW_info info{};
// The grid the last raw-file analysis made (slot 0 of the grid table) and
// its grid output: file name, header and grid file type (0: none).
struct RawGridOut {
    GRD_report* grid = nullptr;
    GRD_info info{};
    int type = 0;
    char filename[160] = "";
};
RawGridOut grid_out;
int city_plot = 0;
int city_grid = 0;
// The station records the last RAW_plot_file call read; -1 when its file
// did not open.
int plot_file_read = -1;

bool missing(float v) { return v == ZOR_MISS_F || !std::isfinite(v); }

// The file-and-field text with the field and format its parts point into,
// and the open handle, closed when it goes.
struct Spec {
    std::vector<char> text;
    char* field = nullptr;
    char* fmt = nullptr;
    int fd = -1;

    explicit Spec(const char* file) {
        std::string s = file != nullptr ? file : "";
        text.assign(s.begin(), s.end());
        text.push_back('\0');
    }
    Spec(const Spec&) = delete;
    Spec& operator=(const Spec&) = delete;
    ~Spec() {
        if (fd >= 0) RAW_close(fd);
    }
    bool open() {
        if (text.size() <= 1) return false;
        fd = RAW_file_open(text.data(), &field, &fmt, 0);
        return fd >= 0;
    }
    bool by_value() const { return field == RAW_field_code(1); }
    bool by_name() const { return reinterpret_cast<intptr_t>(field) >= kCodeLimit; }
};

// The upper-left text of a file and field.
std::string label_text(const Spec& s) {
    std::string text = info.info;
    if (s.by_value()) return text;
    const char* desc = RAW_get_field_info(s.fd, s.field);
    const char* part = desc != nullptr && desc[0] != '\0' ? desc : (s.by_name() ? s.field : nullptr);
    if (part == nullptr || part[0] == '\0') return text;
    return text.empty() ? std::string(part) : text + "-" + part;
}

void set_labels(const Spec& s) {
    PLT_label_up_left(label_text(s).c_str());
    PLT_label_up_right(info.datim);
}

// The station-table position of a station; loads the table on demand.
bool table_position(int* city, const char* id, float* x, float* y, float* el) {
    if (*city == 0) {
        Domain dom;
        MAP_get_domain(&dom);
        if (CTY_store("sao.cty", 3, &dom, 5) == 1) *city = 2;
        else *city = -1;  // asked once: no table to be had
    }
    if (*city <= 0) return false;
    CTY_locate loc{};
    if (CTY_search(id, &loc) != 1 || missing(loc.x) || missing(loc.y)) return false;
    *x = loc.x;
    *y = loc.y;
    if (el != nullptr) *el = loc.el;
    return true;
}

// The diagram projections put the record number or the pressure on an axis.
void diagram_position(int proj, int rec, RAW_report* r) {
    switch (MAP_proj_row(proj).stations) {
        case MAP_AXES_RECORD:
            r->lat = static_cast<float>(rec);
            r->lon = r->value[0];
            break;
        case MAP_AXES_PRESSURE:
            r->lon = r->lat;
            r->lat = r->value[0];
            break;
        case MAP_AXES_POSITION: break;
    }
}

// On the category diagram the station id of every n-th record is written
// under the plot area below its value: n is the latitude-line spacing of
// the plot parameters, else dx/10 rounded up.
void diagram_id(const Domain& dom, int rec, float x, const char* id) {
    Glim win{};
    GPH_get_win(2, &win);
    if (x < std::min(win.x_min, win.x_max) || x > std::max(win.x_min, win.x_max)) return;
    float dlat = 0, dlon = 0;
    MAP_get_latlon(&dlat, &dlon);
    if (dlat > 0) {
        const double r = std::fmod(static_cast<double>(rec), dlat);
        if (r > 1e-4 && dlat - r > 1e-4) return;
    } else {
        double n = std::ceil(static_cast<double>(dom.dx) / 10);
        if (!(n >= 1) || !std::isfinite(n)) n = 1;
        const double r = std::fmod(static_cast<double>(rec), n);
        if (r > 0.5 && n - r > 0.5) return;
    }
    Gint err = 0, cur = 2;
    ginq_cur_norm_tran_num(&err, &cur);
    int hor = 0, ver = 0;
    GPH_get_text_align(&hor, &ver);
    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_line", "magenta", &attr);
    const float xt = xW_trans(x, 2, 1);
    const float yt = yW_trans(std::min(win.y_min, win.y_max), 2, 1) - 0.01f;
    GPH_trans(1);
    GPH_text_attr(&attr, 0.015f);
    GPH_text_align(2, 2);
    GPH_printf(xt, yt, "%s", id);
    GPH_text_align(hor, ver);
    GPH_trans(cur);
}

void note_range(const RAW_report& r) {
    float v = !missing(r.value[1]) ? r.value[1] : r.value[0];
    if (!missing(v)) RAW_add_range(v);
}

struct Selectors {
    int num = 0;
    char** ids = nullptr;
    Selectors() { RES_getvals("identifier", &num, &ids); }
    ~Selectors() {
        if (ids != nullptr) free_parsed_array(num, ids);
    }
    bool admitted(const char* id) const { return CTY_ids_cmp(num, ids, id) != 0; }
};

}  // namespace

void RAW_reset_plt_file_module() {
    info = RAW_info{};
    grid_out = RawGridOut{};
    city_plot = city_grid = 0;
    plot_file_read = -1;
}
ZOR_RESET_REGISTER(825, RAW_reset_plt_file_module)

namespace {

// The resource "plot_scale" when it is a number above 0, else 1.
float plot_scale() {
    float scale = 1;
    if (const char* sc = RES_get("plot_scale"); sc != nullptr) {
        char* end = nullptr;
        float v = std::strtof(sc, &end);
        if (end != sc && std::isfinite(v) && v > 0) scale = v;
    }
    return scale;
}

// The plot type that the resource "plot_format" and then the file's own
// format name, for every value (1 when neither does); their other words
// go into `base`.
int file_plot_type(const Spec& s, RAW_attribs* base) {
    int type = 0;
    if (const char* pf = RES_get("plot_format"); pf != nullptr) {
        int t = RAW_parse_format(base, pf);
        if (t != 0) type = t;
    }
    if (s.fmt != nullptr) {
        int t = RAW_parse_format(base, s.fmt);
        if (t != 0) type = t;
    }
    return type == 0 ? 1 : type;
}

// Places and draws record `rec`: by the station table (with labels, when
// the table is in use or the record has no position; a station missing
// from a table in use is not drawn), else by its own position.
void plot_record(const Spec& s, const Domain& dom, int rec, RAW_report* r, int type, int label) {
    RAW_data d;
    std::memset(&d, 0, sizeof d);
    d.type = type;
    RAW_data_init(&d);
    diagram_position(dom.proj, rec, r);

    float x = ZOR_MISS_F, y = ZOR_MISS_F;
    bool placed = false;
    if (label != 0 && (city_plot != 0 || missing(r->lat))) {
        float el = ZOR_MISS_F;
        placed = table_position(&city_plot, r->id, &x, &y, &el);
        if (!placed && city_plot == 1) return;
    }
    if (!placed && !missing(r->lat) && !missing(r->lon)) placed = MAP_tran(r->lat, r->lon, &x, &y) == 1;
    if (!placed || missing(x) || missing(y)) return;
    if (MAP_proj_row(dom.proj).stations == MAP_AXES_RECORD) diagram_id(dom, rec, x, r->id);
    char text[sizeof r->data + 1];
    std::snprintf(text, sizeof text, "%s", r->data);
    for (char* p = text; *p != '\0'; ++p)
        if (*p == '_') *p = ' ';
    std::string fmt = r->format;
    if (s.fmt != nullptr && s.fmt[0] != '\0') fmt += std::string(":") + s.fmt;
    RAW_set(&d, x, y, type, fmt.c_str(), text, r->value);
    note_range(*r);
    RAW_plot_data(&d);
}

}  // namespace

int RAW_plot_file_read() { return plot_file_read; }

int RAW_plot_file(char* file, int label) {
    Spec s(file);
    plot_file_read = -1;
    if (!s.open()) return 0;

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_data", "green", &attr);
    gset_fill_print_solid(1);
    const float scale = plot_scale();
    Selectors sel;
    RAW_plot_init(&attr, scale);
    Domain dom;
    MAP_get_domain(&dom);

    if (label != 0 && city_plot == 0 && (RES_get("city_file") != nullptr || RES_get("stat_prior") != nullptr)) {
        if (CTY_store("sao.cty", 3, &dom, DOM_get_prior()) == 1) city_plot = 1;
    }

    RAW_attribs base = RAW_base_attribs();
    const int type = file_plot_type(s, &base);

    RAW_getinfo(s.fd, &info);
    if (label != 0) set_labels(s);

    const int skip = base.skip;
    RAW_report r{};
    int rec = 0;
    for (int res; (res = RAW_read(s.fd, &r, s.field, &rec)) != -1;) {
        if (s.by_value() && res == 0) {
            rec++;
            continue;
        }
        // In value-by-value mode the 0 that ends the record advances it.
        if ((skip > 1 && rec % skip != 0) || (label != 0 && !sel.admitted(r.id))) {
            if (!s.by_value()) rec++;
            continue;
        }
        plot_record(s, dom, rec, &r, type, label);
        if (!s.by_value()) rec++;
    }
    plot_file_read = rec;
    return 0;
}

int RAW_get_oa_domain(Domain* grid_domain) {
    if (DOM_get_grid_domain(grid_domain) < 1) MAP_get_domain(grid_domain);
    return 0;
}

int RAW_grd_out_conv(char* conv) {
    std::string chosen = "raw_grd";
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("out_file", &argc, &argv);
    int result = 0;
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (w == nullptr || stricmp(w, "none") == 0 || strnicmp(w, "gif", 3) == 0) continue;
        const GridKindWord* k = GRID_kind_word(w);
        if (k != nullptr && k->stations) {
            result = static_cast<int>(k->out);
            const size_t n = std::strlen(k->word) + 1;
            chosen = std::strlen(w) > n ? std::string(w + n) : std::string("raw_grd_") + k->conv;
        } else {
            result = GRD_TYPE_ZOR;
            chosen = w;
        }
        GRID_set_out_kind(result);
    }
    free_parsed_array(argc, argv);
    if (conv != nullptr) zor_strlcpy(conv, chosen.c_str(), FILE_NAME_LEN);
    return result;
}

int RAW_grd_out_file() {
    char conv[FILE_NAME_LEN];
    const int result = RAW_grd_out_conv(conv);
    FILE_set_name(conv);
    return result;
}

namespace {

// Slot 0 of the grid table for the analysis of a raw file on `grid_dom`:
// true when the grid output that the resource out_file names is already
// stored under grid_path (read into the slot); else the slot is labelled
// and given an empty grid.
bool prepare_slot(const Spec& s, int label, Domain* grid_dom, GRD_report* slot) {
    // The grid output is named by its convention as a value: the current
    // naming convention stays.
    char conv[FILE_NAME_LEN] = "";
    grid_out.type = RAW_grd_out_conv(conv);
    grid_out.filename[0] = '\0';
    bool stored = false;
    if (grid_out.type != 0) {
        char name[FILE_NAME_LEN] = "";
        FILE_expand(conv, &info.date, name);
        std::snprintf(grid_out.filename, sizeof grid_out.filename, "%s", name);
        // The grid output is written under grid_path: look for it there.
        char full[FILE_NAME_LEN] = "";
        int type = 0;
        stored = name[0] != '\0' && FILE_add_path_once(RES_get("grid_path"), name, full) != nullptr &&
                 GRD_read_check(full, slot, &grid_out.info, &type, grid_dom) == 1;
    }
    if (!stored) {
        GRD_set_grid_info(0, label != 0 ? label_text(s).c_str() : info.info);
        GRD_set_grid_date(0, &info.date, info.datim);
        RAW_add_oa_field(0);
        std::free(slot->grid);
        slot->grid = nullptr;
        GRD_set_grid_domain(0, grid_dom);
        GRD_alloc(slot);
    }
    return stored;
}

// Hands every admitted station inside the grid area to the analysis, in
// grid coordinates: the number handed. With the grid already stored the
// file is only read through.
int gather_stations(const Spec& s, const Selectors& sel, bool stored, Domain* map_dom, Domain* grid_dom) {
    const int skip = RAW_base_attribs().skip;
    RAW_report r{};
    int rec = 0, num = 0;
    for (int res; (res = RAW_read(s.fd, &r, s.field, &rec)) != -1;) {
        // In value-by-value mode only the 0 that ends a record advances it.
        if (!s.by_value() || res == 0) rec++;
        if (s.by_value() && res == 0) continue;
        const int cur = s.by_value() ? rec : rec - 1;
        if ((skip > 1 && cur % skip != 0) || !sel.admitted(r.id)) continue;
        if (stored) continue;
        float x = ZOR_MISS_F, y = ZOR_MISS_F;
        bool placed = false;
        if (city_grid > 0 || missing(r.lat)) placed = table_position(&city_grid, r.id, &x, &y, nullptr);
        diagram_position(map_dom->proj, cur, &r);
        if (!placed && !missing(r.lat) && !missing(r.lon)) placed = MAP_tran(r.lat, r.lon, &x, &y) == 1;
        if (!placed || missing(x) || missing(y) || missing(r.value[0]) || !MAP_in_grid_domain(x, y)) continue;
        float gx = ZOR_MISS_F, gy = ZOR_MISS_F;
        MAP_domain_tran(map_dom, grid_dom, x, y, &gx, &gy);
        if (missing(gx) || missing(gy)) continue;
        if (RAW_add_oa_loc(num, gx, gy) != 0) break;
        RAW_add_oa_data(0, num, r.value[0]);
        num++;
    }
    return num;
}

// The analysis of one field of a raw file into slot 0 of the grid table,
// written as a grid file when grid output is asked for: the grid made, or
// NULL when the file cannot be opened.
GRD_report* grid_raw_file(char* file, int label) {
    Spec s(file);
    if (!s.open()) return nullptr;
    Selectors sel;
    RAW_getinfo(s.fd, &info);
    VAR_set_num(1);
    VAR_set_type(0, 11);
    if (label != 0) set_labels(s);

    Domain map_dom, grid_dom;
    MAP_get_domain(&map_dom);
    RAW_get_oa_domain(&grid_dom);

    // Clearing the table drops its value arrays: the analysis of an earlier
    // file in slot 0 is freed first.
    GRD_free(GRD_get_grid(0));
    GRD_init_grids();
    RAW_init_oa_data();
    GRD_set_grid_domain(0, &grid_dom);
    GRD_report* slot = GRD_get_grid(0);

    const bool stored = prepare_slot(s, label, &grid_dom, slot);

    OBJ_set_filter(1);
    OBJ_set_rad_inf(3);
    MESS_print(M_MESS, "Reading in data from raw file...\n");
    const int num = gather_stations(s, sel, stored, &map_dom, &grid_dom);

    if (!stored) {
        if (num == 0) MESS_print(M_WARN_C, "RAW_grid_file: No stations inside the grid area: %s\n", file);
        if (RAW_run_oa(slot) != 0 && slot->grid != nullptr) {
            // No analysis: the grid stays all missing.
            long n = static_cast<long>(slot->domain.nx) * slot->domain.ny;
            for (long i = 0; i < n; i++) slot->grid[i] = ZOR_MISS_F;
        }
        GRD_set_info(&grid_out.info, &info.date, &grid_dom);
    }
    // A name the convention refused (empty) is told by the save, with the
    // output status.
    if (grid_out.type != 0 && !stored)
        GRD_save_file(grid_out.filename, slot, &grid_out.info, grid_out.type);
    RAW_free_oa_data();
    grid_out.grid = slot;
    return slot;
}

}  // namespace

int RAW_grid_file(char* file, int label) {
    grid_raw_file(file, label);
    return 0;
}

int RAW_grid_draw_file(char* file, int label, Domain* domain, void (*call)(int, char*, float, float)) {
    // A file that cannot be opened has no grid (the table keeps an earlier
    // one, which is not drawn again).
    GRD_report* grid = grid_raw_file(file, label);
    if (grid == nullptr) return 0;
    CONT_plot_setup(0, 0, grid, domain, call);
    CONT_draw(grid);
    return 1;
}

namespace {

// "s-Alt": the analysis of the last raw file goes to its grid output.
void save_grid() {
    GRD_report* grid = grid_out.grid;
    if (grid == nullptr || grid->grid == nullptr || grid_out.type == 0) {
        MESS_print(M_WARN_C, "RAW_callback: no grid to save\n");
        return;
    }
    GRD_save_file(grid_out.filename, grid, &grid_out.info, grid_out.type);
}

}  // namespace

void RAW_callback(int type, char* str, float x, float y) {
    (void)type;
    PLT_event({CONT_flash_value, save_grid}, str, x, y);
}

namespace {
bool filled(int t) { return t == 15 || t == 16 || t == 52; }
}  // namespace

int RAW_plot(Domain* domain) {
    if (domain == nullptr) return 0;
    const bool open = gchk_graphics() != 0;
    if (open) {
        if (PLT_reset(DOM_aspect(domain)) != 0) return 0;
    } else {
        if (PLT_open(DOM_aspect(domain)) != 0) return 0;
        PLT_set_callback(RAW_callback);
        PLT_set_zoom_func(RAW_plot);
        PLT_set_resize_func(RAW_plot);
    }
    MAP_setup(domain);

    int nitems = 0;
    char** items = nullptr;
    RES_getvals("filename", &nitems, &items);
    if (nitems == 0) {
        if (items != nullptr) free_parsed_array(nitems, items);
        items = nullptr;
        char cur[FILE_NAME_LEN] = "";
        FILE_get_filename(cur);
        if (cur[0] != '\0') parse_string(cur, ',', &nitems, &items);
    }

    bool fill = filled(FLAG_get(FL_plot_type));
    MAP_fill_cont(0);
    MAP_draw(fill ? 1 : 5);
    bool bar = false;
    for (int i = 0; i < nitems; i++) {
        if (stricmp(items[i], "map") == 0) {
            MAP_draw(4);
        } else {
            if (RAW_grid_draw_file(items[i], 1, domain, RAW_callback) != 0) {
                if (filled(CONT_get_type())) fill = true;
                if (!bar && CONT_get_bar() > 0) {
                    GPH_trans(1);
                    CONT_draw_bar(1, "");
                    GPH_trans(2);
                    bar = true;
                }
            }
        }
        if (fill) {
            MAP_fill_cont(1);
            MAP_draw(6);
        } else {
            MAP_draw(2);
        }
    }
    if (items != nullptr) free_parsed_array(nitems, items);
    PLT_labels();
    PLT_dump(0);
    if (!open) PLT_close();
    return 0;
}
