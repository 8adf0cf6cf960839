// The kernel core: the error stream, the one workstation and the registry
// of its back ends.
//
// One workstation is open at a time. Its device type (`win_type`, one of
// the device kinds DEV_*) names the back end whose operations the
// primitives and setters call (gks_dev.h). The calls on the workstation as
// a whole (open, close, clear, hold, messages, segments, size) do their
// common work here and hand the rest to that back end; nothing here knows
// what a device draws on.
#include "graphics/gks_ws.h"
#include "graphics/gks_ws_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"

namespace {

const GKS_dev null_dev = {};

// The back ends, one per device kind. A new device kind adds its row
// here.
const GKS_dev* const devices[] = {&gks_dev_own_window, &gks_dev_foreign_window, &gks_dev_postscript,
                                  &gks_dev_hpgl, &gks_dev_metafile};

const GKS_dev* find_dev(int type) {
    for (const GKS_dev* d : devices)
        if (d->type == type) return d;
    return nullptr;
}

constexpr GKS_area default_area = {640, 512, 640, 512, 0, 0};

struct State {
    int win_type = DEV_NONE;
    const GKS_dev* dev = &null_dev;  // the back end of win_type
    int open_graphics = 0;
    FILE* err_file = nullptr;
    bool err_pipe = false;
    GKS_area area = default_area;
};
State st;

}  // namespace

const GKS_dev* gks_dev() { return st.dev; }

GKS_area& gks_area() { return st.area; }

void gks_ws_reset_module() {
    if (st.err_file != nullptr && st.err_file != stderr) gclose_gks();
    st = State();
}
ZOR_RESET_REGISTER(400, gks_ws_reset_module)

// ---- kernel open and close, errors ----

Gint gopen_gks(const Gchar* err_f, Gint /*mem*/) {
    if (st.err_file != nullptr && st.err_file != stderr) gclose_gks();
    if (err_f == nullptr) {
        st.err_file = stderr;
        return 0;
    }
    FILE* f = FILE_open(err_f, "w");
    if (f == nullptr) return 1;
    st.err_file = f;
    st.err_pipe = err_f[0] == '|';
    return 0;
}

Gint gclose_gks() {
    if (st.err_file != nullptr && st.err_file != stderr) {
        if (st.err_pipe)
            pclose(st.err_file);
        else if (st.err_file != stdout)
            std::fclose(st.err_file);
        st.err_file = nullptr;
        st.err_pipe = false;
    }
    return 0;
}

Gint gemergency_close_gks() { return 0; }

int ginit_plot(int type) {
    if (type < 0 || type > 4) return -1;
    greset_text();
    greset_line();
    greset_marker();
    greset_fill();
    ginit_loop();
    ginit_tran(type);
    ginit_text(type);
    ginit_line(type);
    ginit_marker(type);
    ginit_fill(type);
    if (st.dev->reinit) st.dev->reinit(type);
    return 0;
}

int gerr_printf(const char* func, const char* mess, ...) {
    if (st.err_file == nullptr) return 0;
    MESS_print(M_WARN, "%s: ", func != nullptr ? func : "");
    va_list ap;
    va_start(ap, mess);
    MESS_vprint(M_WARN, mess, ap);
    va_end(ap);
    MESS_print(M_WARN, "\n");
    return 0;
}

// ---- workstation calls ----

Gint gopen_ws(Gint /*ws_id*/, Gconn_id conn_id, Gws_type ws_type) {
    int argc = 0;
    char** argv = nullptr;
    if (conn_id != nullptr && conn_id[0] != '\0') parse_string(conn_id, ',', &argc, &argv);
    if (ws_type == DEV_POSTSCRIPT) {
        const char* print = getenv("zorprint");
        if (print != nullptr && stricmp(print, "hpgl") == 0) ws_type = DEV_HPGL;
    }
    const DEV_word* row = DEV_kind_row(ws_type);
    const GKS_dev* dev = row != nullptr ? find_dev(row->kind) : nullptr;
    if (dev == nullptr) {
        if (row == nullptr)
            MESS_print(M_WARN, "gopen_ws: unknown device type: %d\n", ws_type);
        else
            MESS_print(M_WARN, "gopen_ws: device not available: %s\n", row->name);
        free_parsed_array(argc, argv);
        return -1;
    }
    int rc = dev->open(argc, argv);
    free_parsed_array(argc, argv);
    if (rc != 0) return -1;

    st.open_graphics = 1;
    ginit_objs();
    ginit_plot(dev->init_kind);
    ginit_background();
    gsetup_fonts();
    if (st.dev->ready) st.dev->ready();
    return 0;
}

Gint gactivate_ws(Gint /*ws_id*/) { return 0; }
Gint gdeactivate_ws(Gint /*ws_id*/) { return 0; }

Gint gclose_ws(Gint /*ws_id*/) {
    if (!st.open_graphics) return -1;
    const GKS_dev* dev = gks_dev();
    int rc = dev->close ? dev->close() : 0;
    st.area.win_width = st.area.win_height = 0;
    st.open_graphics = 0;
    // An output that could not be written is a failed close.
    return rc < 0 ? -1 : 0;
}

Gint gclear_ws(Gint /*ws_id*/, Gclear_flag /*clear_flag*/) {
    const GKS_dev* dev = gks_dev();
    if (dev->clear) dev->clear();
    return 0;
}

Gint gmessage(Gint ws_id, const char* message) {
    if (message == nullptr) message = "";
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_MESSAGE, ws_id, (int)std::strlen(message) + 1, (void*)message);
    if (dev->message) dev->message(message);
    return 0;
}

Gint ghold(Gint /*ws_id*/) {
    const GKS_dev* dev = gks_dev();
    return dev->hold ? dev->hold() : 0;
}

// A metafile keeps segment marks as records it does not replay: there the
// calls answer -1.
Gint gcreate_seg(Gint seg_name) {
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_SEG_CREATE, seg_name, 0, nullptr);
    return dev->record ? -1 : 0;
}

Gint gclose_seg(Gint seg_name) {
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_SEG_CLOSE, seg_name, 0, nullptr);
    return dev->record ? -1 : 0;
}

Gint gdel_seg(Gint seg_name) {
    const GKS_dev* dev = gks_dev();
    if (dev->record) {
        dev->record(OBJ_SEG_DELETE, seg_name, nullptr);
        return -1;
    }
    gdel_seg_objs(seg_name);
    return 0;
}

// ---- size and drawing area ----

int gset_win_size(int width, int height) {
    st.area.win_width = width;
    st.area.win_height = height;
    ginit_tran(10);
    return 0;
}

int gget_win_size(int* width, int* height) {
    if (width) *width = st.area.win_width;
    if (height) *height = st.area.win_height;
    return 0;
}

int gget_root_size(int* width, int* height) {
    if (width) *width = st.area.root_width;
    if (height) *height = st.area.root_height;
    return 0;
}

int gget_win_offset(int* x, int* y) {
    if (x) *x = st.area.win_x;
    if (y) *y = st.area.win_y;
    return 0;
}

int gset_xsize(int x, int y) {
    st.area.win_width = x;
    st.area.win_height = y;
    if (st.dev->resize) st.dev->resize(x, y);
    return 0;
}

int gset_xoff(int x, int y) {
    st.area.win_x = x;
    st.area.win_y = y;
    return 0;
}

int gget_window_width() { return st.area.win_width; }
int gget_window_height() { return st.area.win_height; }

int gclear_region(Glim* lim) {
    if (lim == nullptr) return 0;
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_CLEAR_REGION, 1, (int)sizeof(Glim), lim);
    if (dev->clear_region) dev->clear_region(lim);
    return 0;
}

// ---- device type ----

int gchk_graphics() { return st.open_graphics; }
int gget_ws_id() { return 1; }

int gset_win_type(int val) {
    st.win_type = val;
    const GKS_dev* d = find_dev(val);
    st.dev = d != nullptr ? d : &null_dev;
    return 0;
}

int gget_win_type() { return st.win_type; }

int gtype_is_WIN() { return st.win_type == DEV_DISPLAY; }
int gtype_is_PIX() { return st.win_type == DEV_WINDOW; }
int gtype_is_WIN_PIX() { return st.win_type == DEV_DISPLAY || st.win_type == DEV_WINDOW; }
int gtype_is_PS() { return st.win_type == DEV_POSTSCRIPT; }
int gtype_is_HPGL() { return st.win_type == DEV_HPGL; }
int gtype_is_META() { return st.win_type == DEV_METAFILE; }
