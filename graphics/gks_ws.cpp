// The kernel core: the error stream, the current workstation and the
// registry of the back ends.
//
// A workstation is a record: the operations of its back end, its device
// kind (`win_type`, one of DEV_*) and the back end's private state
// (gks_dev.h). The primitives and setters draw on the current one. The
// workstation calls (open, close, clear, hold, messages, segments, size)
// work on the one workstation that gopen_ws opened, which is current
// except while a copy of the picture draws on a workstation of its own.
// They do their common work here and hand the rest to the back end;
// nothing here knows what a device draws on.
#include "graphics/gks_ws.h"
#include "graphics/gks_ws_internal.h"

#include <cmath>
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
    GKS_ws none = {&null_dev, DEV_NONE};  // current when there is no other
    GKS_ws* cur = &none;
    // The workstation of the last gopen_ws. After its close it stays
    // current, closed, until the next open.
    GKS_ws* opened = nullptr;
    int open_graphics = 0;
    FILE* err_file = nullptr;
    GKS_area area = default_area;
};
State st;

}  // namespace

const GKS_dev* gks_dev() { return st.cur->dev; }

GKS_ws* gks_ws() { return st.cur; }

GKS_ws* gks_ws_select(GKS_ws* ws) {
    GKS_ws* before = st.cur;
    st.cur = ws != nullptr ? ws : &st.none;
    return before;
}

GKS_ws* gks_ws_create(int type) {
    const GKS_dev* dev = find_dev(type);
    if (dev == nullptr) return nullptr;
    GKS_ws* ws = dev->create ? dev->create() : new GKS_ws;
    ws->dev = dev;
    ws->type = type;
    ws->tran = gks_tran_create();
    return ws;
}

void gks_ws_destroy(GKS_ws* ws) {
    if (ws == nullptr || ws == &st.none) return;
    if (st.cur == ws) st.cur = &st.none;
    if (st.opened == ws) st.opened = nullptr;
    gks_tran_destroy(ws->tran);
    ws->tran = nullptr;
    if (ws->dev->destroy)
        ws->dev->destroy(ws);
    else
        delete ws;
}

GKS_area& gks_area() { return st.area; }

void gks_ws_reset_module() {
    if (st.err_file != nullptr && st.err_file != stderr) gclose_gks();
    gks_ws_destroy(st.opened);
    st.open_graphics = 0;
    st.none = {&null_dev, DEV_NONE};
    st.cur = &st.none;
    st.err_file = nullptr;
    st.area = default_area;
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
    return 0;
}

Gint gclose_gks() {
    if (st.err_file != nullptr && st.err_file != stderr) {
        if (st.err_file != stdout) std::fclose(st.err_file);
        st.err_file = nullptr;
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
    if (gks_dev()->reinit) gks_dev()->reinit(type);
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
    GKS_ws* ws = gks_ws_create(row->kind);
    GKS_ws* before = gks_ws_select(ws);
    int rc = dev->open(argc, argv);
    free_parsed_array(argc, argv);
    if (rc != 0) {
        gks_ws_select(before);
        gks_ws_destroy(ws);
        return -1;
    }
    // One workstation at a time: an earlier one goes with this open.
    gks_ws_destroy(st.opened);
    st.opened = ws;

    st.open_graphics = 1;
    ginit_objs();
    ginit_plot(dev->init_kind);
    ginit_background();
    gsetup_fonts();
    if (dev->ready) dev->ready();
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
    if (gks_dev()->resize) gks_dev()->resize(x, y);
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
    if (!std::isfinite(lim->x_min) || !std::isfinite(lim->x_max) || !std::isfinite(lim->y_min) ||
        !std::isfinite(lim->y_max)) {
        gerr_printf("gclear_region", "invalid region: %f %f %f %f\n", lim->x_min, lim->x_max, lim->y_min, lim->y_max);
        return -1;
    }
    const GKS_dev* dev = gks_dev();
    if (dev->records) gnew_obj(OBJ_CLEAR_REGION, 1, (int)sizeof(Glim), lim);
    if (dev->clear_region) dev->clear_region(lim);
    return 0;
}

// ---- device type ----

int gchk_graphics() { return st.open_graphics; }
int gget_ws_id() { return 1; }

// The kind of the current workstation. Its operations follow the kind
// where the back end of the new kind keeps its state in the same record
// (the two X window kinds, which keep none of their own).
int gset_win_type(int val) {
    GKS_ws* ws = gks_ws();
    const GKS_dev* d = find_dev(val);
    if (d == nullptr) d = &null_dev;
    if (d->create != ws->dev->create) return -1;
    ws->type = val;
    ws->dev = d;
    return 0;
}

int gget_win_type() { return gks_ws()->type; }

int gtype_is_WIN() { return gget_win_type() == DEV_DISPLAY; }
int gtype_is_PIX() { return gget_win_type() == DEV_WINDOW; }
int gtype_is_WIN_PIX() { return gget_win_type() == DEV_DISPLAY || gget_win_type() == DEV_WINDOW; }
int gtype_is_PS() { return gget_win_type() == DEV_POSTSCRIPT; }
int gtype_is_HPGL() { return gget_win_type() == DEV_HPGL; }
int gtype_is_META() { return gget_win_type() == DEV_METAFILE; }
