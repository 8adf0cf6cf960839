// The plot layer: open, reset, panels and close of every plot, the plot
// parameters and the image dumps of finished frames.
#include "plot/plt_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "bulletins/cty_tool.h"
#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/mess_list.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gif.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/img_tool.h"
#include "graphics/img_png.h"
#include "graphics/xdump.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool_internal.h"
#include "plot/plt_words.h"
#include "map/region.h"

namespace {

constexpr Glim kDefaultOffsets{0.0f, 0.0f, 0.04f, 0.04f};

struct State {
    Gint work_id = 0;
    Gws_type wk_type = 0;
    Glim view_off = kDefaultOffsets;
    float view_offset = 0.0f;
    Glim dis_view = kDefaultOffsets;
    int border = 1;
    // The dump set last (PLT_get_dump).
    int dump = PLT_DUMP_NONE;
    char dump_file[PLT_DUMP_NAME_LEN + 1] = "";
    // Every dump asked for, each written for every frame: a PNG and a GIF
    // file of the same frame (-pp png=...,gif=...).
    struct Dump {
        int kind;
        std::string file;
    };
    std::vector<Dump> dumps;
    // The files the dumps of this plot have written (or tried to), by
    // resolved path (so that "t.png" and "./t.png" are one file) and by
    // device and inode of the file there before and after the write (so
    // that a hard link to one is that file too), with the frame and the
    // kind each holds: a name that another frame would write again is
    // numbered after it.
    // A file by device, inode and time of its last write: a file that a
    // later write replaced frees its inode, which the next file made may
    // take, and the time tells that new file from the one written.
    using FileId = std::tuple<dev_t, ino_t, time_t, long>;
    struct Written {
        std::string path;
        std::vector<FileId> ids;
        int frame;
        int kind;
    };
    std::vector<Written> written;
    int full_lab = 0;
    int bar = 0;
    // Refused words of plot_param: a long list gives a few lines.
    MessList refused{"More refused plot parameters of -pp are not told"};
};

State st;

// The contour layer's part, registered from above.
PltContourHooks contour_hooks{};

bool plotting_off() { return FLAG_getplot(12) == 0 || FLAG_get(FL_plot_type) == 99; }

using plt_words::from;
using plt_words::is;
using plt_words::read_pair;
using plt_words::starts;

// The word of a dump kind.
const char* dump_word_of(int kind) {
    switch (kind) {
        case PLT_DUMP_GIF: return "gif";
        case PLT_DUMP_PNG: return "png";
        case PLT_DUMP_IMG: return "img";
        default: return "xwd";
    }
}

// A dump keyword: its kind, the name from the fifth character on.
void set_dump_item(int kind, const char* item) {
    PLT_set_dump(kind, std::strlen(item) > 3 ? from(item, 4) : "");
}

// Words of the frame, its labels and the map: offsets, paging, station
// identifiers, time zone, overlays, latitude/longitude lines, panels.
// "lalo=DLAT[:DLON[:DOT[:LABEL]]]": the spacings of the latitude and
// longitude lines in degrees (0 none), of their dots and of their labels.
// A word with a field that is no number, or a spacing wider than the earth,
// is told and sets nothing.
void lalo_word(const char* item, const char* rest) {
    double v[4] = {0, 0, 0, 0};
    int n = 0;
    bool ok = rest[0] != '\0' && std::count(rest, rest + std::strlen(rest), ':') < 4;
    for (const char* p = rest; ok && n < 4; n++) {
        char* end = nullptr;
        v[n] = std::strtod(p, &end);
        ok = end != p && std::isfinite(v[n]) && (*end == ':' || *end == '\0');
        if (!ok || *end == '\0') {
            n++;
            break;
        }
        p = end + 1;
    }
    if (!ok) {
        if (!st.refused.tell(item)) return;
        MESS_print(M_WARN, "Plot parameter \"%s\" is refused: give the spacing of the latitude and longitude lines "
                   "in degrees, as in lalo=10 or lalo=10:20 (then the dot and label spacings); no lines are set\n",
                   item);
        return;
    }
    const double dlat = v[0], dlon = n >= 2 ? v[1] : v[0];
    if (dlat > 180 || dlon > 360) {
        if (!st.refused.tell(item)) return;
        MESS_print(M_WARN, "Plot parameter \"%s\" is refused: a spacing wider than the earth (at most 180 degrees "
                   "of latitude and 360 of longitude); no lines are set\n", item);
        return;
    }
    MAP_latlon((float)dlat, (float)dlon, n >= 3 ? (int)v[2] : 0, n >= 4 ? (int)v[3] : 0);
}

// False for any other word.
bool frame_word(const char* item) {
    size_t len = std::strlen(item);
    if (is(item, "full")) {
        PLT_set_view_offset(0);
    } else if (is(item, "fullab")) {
        PLT_set_view_offset(0);
        st.full_lab = 1;
    } else if (is(item, "nopage")) {
        MESS_set_page(0);
    } else if (is(item, "page")) {
        MESS_set_page(1);
    } else if (is(item, "noredraw")) {
        gset_redraw(0);
    } else if (is(item, "id")) {
        CTY_set_id_type(0);
    } else if (is(item, "wmo")) {
        CTY_set_id_type(1);
    } else if (is(item, "cod_wmo")) {
        CTY_set_id_type(2);
    } else if (starts(item, "tz")) {
        DATE_set_TZ(from(item, 3));
    } else if (starts(item, "over")) {
        int base, count;
        int n = std::sscanf(from(item, 5), "%d:%d", &base, &count);
        if (n >= 1) PLT_set_overlay_base(base);
        if (n >= 2) PLT_set_num_overlay(count);
    } else if (starts(item, "lalo")) {
        lalo_word(item, from(item, 5));
    } else if (starts(item, "plt_grid")) {
        MAP_set_plot_limit(len > 8 ? std::atoi(from(item, 9)) : 1);
    } else if (starts(item, "loc_pr")) {
        if (len > 6) DOM_set_loc_prior(std::atoi(from(item, 7)));
    } else if (starts(item, "vp_size")) {
        PLT_panel_decode(from(item, 8));
    } else {
        return false;
    }
    return true;
}

// Words of the workstations: font, GIF modes, colours and colour maps,
// PostScript colour, the pixmap mode, the text shadow. False for any other
// word.
bool device_word(const char* item) {
    if (starts(item, "font")) {
        GPH_set_def_font(from(item, 5));
    } else if (is(item, "gif_inter")) {
        GIF_interlace(1);
    } else if (is(item, "gif_norm")) {
        GIF_interlace(0);
    } else if (is(item, "gif_trans")) {
        GIF_transparent(1);
    } else if (is(item, "inv")) {
        gset_inverse(1);
    } else if (is(item, "lcmap")) {
        gset_local_colormap(1);
    } else if (is(item, "nolcmap")) {
        gset_local_colormap(0);
    } else if (is(item, "rwclr")) {
        gset_rw_colors(1);
    } else if (is(item, "norwclr")) {
        gset_rw_colors(0);
    } else if (is(item, "nolooptitle")) {
        gset_loop_title(0);
    } else if (is(item, "pscolor")) {
        gps_set_colorPS(1);
        gset_inverse(1);
    } else if (is(item, "psrev")) {
        gps_set_reverse(1);
    } else if (is(item, "clear")) {
        gset_pix_mode(1);
    } else if (is(item, "new")) {
        gset_pix_mode(2);
    } else if (is(item, "kill")) {
        gset_pix_mode(9);
    } else if (starts(item, "shadow")) {
        int v = std::atoi(from(item, 7));
        gset_font_drop(v < 1 ? 4 : v);
    } else {
        return false;
    }
    return true;
}

// Words of the data readers: grid factor, header files, bad GRIB records,
// the smallest file, the grid output format. False for any other word.
bool data_word(const char* item) {
    size_t len = std::strlen(item);
    if (starts(item, "gridx")) {
        if (len > 5) GRD_set_grid_factor(std::atoi(item + 5));
    } else if (is(item, "nohdr")) {
        GRD_use_hdr_file(0);
    } else if (starts(item, "max_bad")) {
        int v = std::atoi(from(item, 8));
        GRIB_set_max_bad(v < 1 ? 5 : v);
    } else if (starts(item, "min_size")) {
        int v = std::atoi(from(item, 9));
        FILE_set_min_size(v < 1 ? 0 : v);
    } else if (starts(item, "grdfmt")) {
        if (len > 7) GRD_set_format(item + 7);
    } else {
        return false;
    }
    return true;
}

// The dump words "gif", "png", "img" and "xwd" with their names. False for
// any other word.
bool dump_word(const char* item) {
    if (starts(item, "gif")) {
        set_dump_item(PLT_DUMP_GIF, item);
    } else if (starts(item, "png")) {
        set_dump_item(PLT_DUMP_PNG, item);
    } else if (starts(item, "img")) {
        set_dump_item(PLT_DUMP_IMG, item);
    } else if (starts(item, "xwd")) {
        set_dump_item(PLT_DUMP_XWD, item);
    } else {
        return false;
    }
    return true;
}

// One word of "plot_param". No word matches two groups, except the exact
// GIF mode words, which the device words take before the dump words.
void decode_item(const char* item) {
    if (frame_word(item) || device_word(item) || data_word(item) || dump_word(item)) return;
    if (contour_hooks.param_word == nullptr) {
        MESS_not_initialised("PLT_param_decode");
        return;
    }
    contour_hooks.param_word(item);
}

// Builds the file name of a dump named by the template `file` with
// template key 'i' and the window title as key 'p' under the resource
// "image_path"; false when it does not fit.
bool dump_name(const Date& date, const char* key_i, const char* file, char* full) {
    FILE_set_key('i', key_i);
    const char* title = gget_win_title();
    FILE_set_key('p', title != nullptr ? title : "");
    char out[FILE_NAME_LEN] = "";
    const bool made = FILE_expand(file, &date, out) >= 0;
    if (made && out[0] == '\0') zor_strlcpy(out, file, sizeof out);
    if (!made || FILE_add_path_once(RES_get("image_path"), out, full) == nullptr) {
        MESS_print(M_WARN, "PLT_dump: File name too long: %s\n", out);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return false;
    }
    return true;
}

// Where a frame's number goes in a file name: before the extension.
size_t number_at(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot <= base ? name.size() : dot;
}

// The name of frame `frame`'s file of a dump named `name` that an earlier
// frame of the plot took: "_NN" before the extension, as the pictures of
// an EPS file are numbered.
std::string frame_name(const std::string& name, int frame) {
    const size_t at = number_at(name);
    char num[16];
    std::snprintf(num, sizeof num, "_%02d", frame);
    return name.substr(0, at) + num + name.substr(at);
}

// The path a file name resolves to: absolute, without "." and ".." steps
// and with the links of the folders that exist followed. The name is made
// absolute first, so that it resolves to the same path before its file
// (or its folder) exists as after.
std::string resolved(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(name, ec);
    if (ec) return name;
    const std::filesystem::path p = std::filesystem::weakly_canonical(a, ec);
    return ec ? a.lexically_normal().string() : p.string();
}

// Whether `later` is a name that a later frame's file of `name` would take
// ("t_01.png" of "t.png", "t_07" of "t"), both resolved alike. Names with
// a template ("%i") are numbered by their frames instead.
bool numbered_after(const std::string& name, const std::string& later) {
    if (name.find('%') != std::string::npos || later.find('%') != std::string::npos) return false;
    const std::string a = resolved(name), b = resolved(later);
    const size_t at = number_at(a);
    const std::string head = a.substr(0, at) + "_", tail = a.substr(at);
    if (b.size() < head.size() + 2 + tail.size() || b.compare(0, head.size(), head) != 0 ||
        b.compare(b.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = b.substr(head.size(), b.size() - head.size() - tail.size());
    return digits.find_first_not_of("0123456789") == std::string::npos &&
           digits.find_first_not_of('0') != std::string::npos;
}

// The device and inode of the file `name` names, when there is one.
bool file_id(const std::string& name, State::FileId* id) {
    struct stat s;
    if (::stat(name.c_str(), &s) != 0) return false;
    *id = {s.st_dev, s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
    return true;
}

// The file written already that `name` would be: the same path, or the
// file that stands there now.
State::Written* taken(const std::string& name) {
    const std::string path = resolved(name);
    State::FileId id;
    const bool exists = file_id(name, &id);
    for (State::Written& w : st.written) {
        if (w.path == path) return &w;
        if (exists && std::find(w.ids.begin(), w.ids.end(), id) != w.ids.end()) return &w;
    }
    return nullptr;
}

// Adds the file that stands at `name` now, if any, to those `w` is.
void add_id(State::Written* w, const std::string& name) {
    State::FileId id;
    if (file_id(name, &id) && std::find(w->ids.begin(), w->ids.end(), id) == w->ids.end()) w->ids.push_back(id);
}

// The file that dump kind `kind` of frame `frame` goes to when its name
// is `full`: the name itself, or, where another frame of the plot took it,
// the name numbered by the frame; "" (with a message, and the run's
// failure) where that is too long or taken too, or another kind of the
// same frame took the name.
std::string frame_file(const std::string& full, int frame, int kind) {
    std::string name = full;
    State::Written* at = taken(name);
    if (at != nullptr && at->frame != frame) {
        name = frame_name(full, frame);
        at = taken(name);
    }
    if (name.size() >= FILE_NAME_LEN) {
        MESS_print(M_WARN, "PLT_dump: File name too long: %s\n", name.c_str());
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return "";
    }
    if (at != nullptr && at->frame == frame && at->kind != kind) {
        MESS_print(M_WARN, "PLT_dump: %s is the %s file of frame %d already: its %s file is not written; name them "
                   "apart\n", name.c_str(), dump_word_of(at->kind), frame, dump_word_of(kind));
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return "";
    }
    if (at != nullptr && at->frame != frame) {
        MESS_print(M_WARN, "PLT_dump: %s is written already for another picture of the plot: the %s file of frame "
                   "%d is not written; name the files with %%i\n", name.c_str(), dump_word_of(kind), frame);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return "";
    }
    if (at == nullptr) {
        st.written.push_back({resolved(name), {}, frame, kind});
        at = &st.written.back();
    }
    add_id(at, name);
    return name;
}

// After the write: the file that now stands at `name` is the one written.
void note_written(const std::string& name) {
    State::Written* w = taken(name);
    if (w != nullptr) add_id(w, name);
}

// Writes one file of dump kind `kind` and reports it.
void write_dump(int kind, const char* name) {
    static const char* const kWhat[] = {"xdump", "xdump", "GIF", "IMG", "PNG"};
    int ok = 0;
    switch (kind) {
        case PLT_DUMP_GIF: ok = GIF_dump(name); break;
        case PLT_DUMP_IMG: ok = IMG_dump(name); break;
        case PLT_DUMP_PNG: ok = PNG_dump(name); break;
        default: ok = XWD_dump(name); break;
    }
    const char* what = kind >= 0 && kind <= 4 ? kWhat[kind] : "xdump";
    if (ok) {
        MESS_print(M_MESS, "Wrote %s file: %s\n", what, name);
    } else {
        MESS_print(M_WARN, "PLT_dump: Unable to write %s file: %s\n", what, name);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
    }
}

}  // namespace

void PLT_reset_tool() { st = State{}; }

void PLT_set_dis_view(const Glim& view) { st.dis_view = view; }

int PLT_open(float aspect) {
    PLT_cover_clear();
    // A new plot names its files anew (and replaces those of the plot before).
    st.written.clear();
    PLT_param_decode();
    st.dis_view = st.view_off;
    if (plotting_off()) return -1;
    GPH_setup(&st.work_id, &st.wk_type, aspect, &st.dis_view);
    return 0;
}

int PLT_reset(float aspect) {
    PLT_cover_clear();
    st.written.clear();
    st.dis_view = st.view_off;
    int type = PLT_get_label_type();
    if (type < 0) PLT_set_label_type(-1);
    if (type > 0) PLT_set_label_type(1);
    if (plotting_off()) return -1;
    GPH_reset(&st.work_id, &st.wk_type, aspect, &st.dis_view);
    return 0;
}

int PLT_panel(float aspect) {
    if (aspect == 0.0f) {
        float h = st.dis_view.y_max - st.dis_view.y_min;
        aspect = h != 0.0f ? (st.dis_view.x_max - st.dis_view.x_min) / h : 1.0f;
    }
    st.dis_view = st.view_off;
    GPH_panel(&st.work_id, &st.wk_type, aspect, &st.dis_view);
    return 0;
}

namespace {

// The end of the picture: shown and waited on (unless it is dumped), then
// the workstation closed, which ends a page or file.
void end_graphics() {
    gsel_norm_tran(2);
    if (st.dump == PLT_DUMP_NONE) GPH_hold(st.work_id);
    gclear_ws(st.work_id, GALWAYS);
    GPH_end(st.work_id);
}

}  // namespace

int PLT_close() {
    const bool plotted = FLAG_get(FL_plot_type) != 99;
    if (FLAG_batch()) {
        // The shell that started a batch plot gets its status from the
        // foreground process: a page or file is written to its end before
        // the plot goes to the background, so that a failed write is told
        // (on standard error) and ends the foreground with its status
        // (ZOR_exit). Only a picture that waits for the user in the
        // program's own window is left to the background.
        const bool waits = st.dump == PLT_DUMP_NONE && st.wk_type == DEV_DISPLAY;
        if (plotted && gchk_graphics() && !waits) end_graphics();
        if (ZOR_back_proc() == 0) ZOR_exit(1);
    }
    if (!plotted) return -1;
    if (gchk_graphics()) end_graphics();
    PLT_init_labels();
    return 0;
}

void PLT_exit(int val) {
    if (gchk_graphics()) GPH_end(st.work_id);
    ZOR_exit(val);
}

int PLT_mess(const char* mess, ...) {
    char buf[80];
    va_list ap;
    va_start(ap, mess);
    std::vsnprintf(buf, sizeof buf, mess, ap);
    va_end(ap);
    if (gchk_graphics()) gmessage(st.work_id, buf);
    return 0;
}

int PLT_border(int val) {
    st.border = val;
    return 0;
}

int PLT_get_border() { return st.border; }

int PLT_set_view_offset(float offset) {
    st.view_offset = offset;
    st.view_off = Glim{0.0f, 0.0f, offset, offset};
    return 0;
}

int PLT_set_view_offsets(float xn, float xx, float yn, float yx) {
    st.view_off = Glim{xn, xx, yn, yx};
    return 0;
}

float PLT_get_view_offset() { return st.view_offset; }

int PLT_get_view_offsets(Glim* view) {
    if (view != nullptr) *view = st.view_off;
    return 0;
}

int PLT_get_view(Glim* view) {
    if (view != nullptr) *view = st.dis_view;
    return 0;
}

int PLT_get_work_type() { return st.wk_type; }
int PLT_get_full_lab() { return st.full_lab; }

int PLT_set_bar(int val) {
    st.bar = val;
    return 0;
}

int PLT_set_contour_hooks(const PltContourHooks& hooks) {
    contour_hooks = hooks;
    return 0;
}

int PLT_contour_bar() {
    return contour_hooks.bar != nullptr ? contour_hooks.bar() : MESS_not_initialised("PLT_contour_bar");
}

int PLT_contour_ref_vector() {
    return contour_hooks.ref_vector != nullptr ? contour_hooks.ref_vector()
                                               : MESS_not_initialised("PLT_contour_ref_vector");
}

int PLT_bar() {
    if (st.bar || PLT_contour_bar() <= 0) return 0;
    st.bar = 1;
    return 1;
}

int PLT_set_dump(int type, const char* filename) {
    if (filename != nullptr && std::strlen(filename) > PLT_DUMP_NAME_LEN) {
        // An earlier dump stays. Without one, the picture asked for as a
        // file is still not waited on in the window; either way the run
        // ends with the failure.
        MESS_print(M_WARN, "PLT_set_dump: Dump name longer than %d characters: %s\n", PLT_DUMP_NAME_LEN,
                   filename);
        if (st.dump == PLT_DUMP_NONE) {
            st.dump = type;
            st.dump_file[0] = '\0';
        }
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return -1;
    }
    const std::string file = filename != nullptr && filename[0] != '\0'
                                 ? std::string(filename)
                                 : std::string(type == PLT_DUMP_GIF ? "zor.gif" : type == PLT_DUMP_PNG ? "zor.png" : "zor.xwd");
    // Two spellings of one name ("t.png", "./t.png") are one file.
    const std::filesystem::path same = std::filesystem::path(file).lexically_normal();
    for (const State::Dump& d : st.dumps) {
        // A name that a later frame of the other takes (t.png, t_01.png):
        // the later name is not written, and the run ends with the failure.
        if (numbered_after(d.file, file) || numbered_after(file, d.file)) {
            MESS_print(M_WARN, "PLT_set_dump: %s is the name of a later frame's file of %s: the %s file is not "
                       "written; name them apart\n", numbered_after(d.file, file) ? file.c_str() : d.file.c_str(),
                       numbered_after(d.file, file) ? d.file.c_str() : file.c_str(), dump_word_of(type));
            ZOR_set_status(ZOR_EXIT_OUTPUT);
            return -1;
        }
        if (std::filesystem::path(d.file).lexically_normal() != same) continue;
        if (d.kind == type) return 0;  // asked for again
        // Two kinds of image would be one file: the later one is not
        // written, and the run ends with the failure.
        MESS_print(M_WARN, "PLT_set_dump: Two images of a frame are named %s: the %s file is not written; name "
                   "them apart\n", file.c_str(), dump_word_of(type));
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return -1;
    }
    st.dump = type;
    zor_strlcpy(st.dump_file, file.c_str(), sizeof st.dump_file);
    st.dumps.push_back({type, file});
    return 0;
}

int PLT_get_dump(char* filename) {
    if (filename != nullptr) zor_strlcpy(filename, st.dump_file, sizeof st.dump_file);
    return st.dump;
}

int PLT_dump(int frame) {
    if (st.dump == PLT_DUMP_NONE) return -1;
    if (st.dumps.empty()) return 0;  // told when the name was refused
    Date date{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    FILE_get_date(&date);
    char full[FILE_NAME_LEN];
    char key[16];
    int frames = gget_num_images();
    // Every dump asked for, of the frame selected (number n): each frame
    // its own file.
    // A frame's file that two spellings of one kind name ("t.png",
    // "./t.png") is written once.
    auto write_all = [&](const char* k, int n) {
        std::set<std::string> done;
        for (const State::Dump& d : st.dumps) {
            if (!dump_name(date, k, d.file.c_str(), full)) continue;
            const std::string name = frame_file(full, n, d.kind);
            if (!name.empty() && done.insert(resolved(name)).second) {
                write_dump(d.kind, name.c_str());
                note_written(name);
            }
        }
    };
    if (frame == -4 && frames > 1) {
        for (int i = 0; i < frames; i++) {
            gselect_frame(i);
            std::snprintf(key, sizeof key, "%2.2d", i);
            write_all(key, i);
        }
    } else if (frames > 0) {
        const int shown = gget_cur_frame();
        std::snprintf(key, sizeof key, "%2.2d", shown);
        gselect_frame(frame);
        write_all(key, shown);
    } else {
        write_all("win", frame < 0 ? 0 : frame);
    }
    return 0;
}

int PLT_panel_decode(const char* str) {
    if (str == nullptr) return 0;
    float sx = 1, sy = 1, ox = 0, oy = 0;
    int n = std::sscanf(str, "%fx%f+%f+%f", &sx, &sy, &ox, &oy);
    if (n < 4) return 0;
    if (sx > 1) {
        sx = sx > 8 ? 8 : sx;
        sy = sy < 1 ? 1 : sy > 8 ? 8 : sy;
        GPH_set_view_size(1 / sx, 1 / sy, ox / sx, 1 - (1 + oy) / sy);
    } else {
        GPH_set_view_size(sx, sy, ox, oy);
    }
    return 0;
}

int PLT_param_decode() {
    int paramc = 0;
    char** paramv = nullptr;
    if (RES_getvals("plot_param", &paramc, &paramv) > 0) {
        for (int i = 0; i < paramc; i++) decode_item(paramv[i]);
        free_parsed_array(paramc, paramv);
    }
    paramc = 0;
    paramv = nullptr;
    if (RES_getvals("out_file", &paramc, &paramv) > 0) {
        // Every image word the data outputs pass over is a dump.
        for (int i = 0; i < paramc; i++) dump_word(paramv[i]);
        free_parsed_array(paramc, paramv);
    }
    return 0;
}

ZOR_RESET_REGISTER(502, PLT_reset_tool)
