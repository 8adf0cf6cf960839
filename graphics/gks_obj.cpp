// Display list of drawing objects: a singly linked list behind a fixed
// head, appended to by the primitives and setters while recording is
// switched on (it is off until a client switches it on), and replayed
// into the own window, a PostScript file or a text metafile. Every 500th
// append runs the event check, so that a long drawing stays responsive.
#include "graphics/gks_obj.h"
#include "graphics/gks_obj_internal.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

// The block of a redraw-function object.
struct RedrawFunc {
    void (*func)(char*);
    char* data;
};

// The display list and its switches.
struct ObjState {
    drawobj root = {0, nullptr, 0, nullptr};
    drawobj* tail = &root;  // NULL after a node could not be allocated
    int redraw = 0;         // recording switch
    int cache = 1;          // event switch
    int obj_count = 0;      // calls of gnew_obj since ginit_objs
    int finished = 1;       // replay-finished flag
    int fail_at = 0;        // test support: allocation that fails
};
ObjState ob;

void* alloc(size_t size) {
    if (ob.fail_at > 0 && --ob.fail_at == 0) return nullptr;
    return std::malloc(size);
}

void free_node(drawobj* p) {
    if (p->type == OBJ_REDRAW_FUNC && p->data != nullptr) std::free(static_cast<RedrawFunc*>(p->data)->data);
    std::free(p->data);
    std::free(p);
}

// Replays every object from the first while no inner replay (or an
// emptying of the list) has ended it, with events and recording off during
// each object.
void replay_all() {
    ob.finished = 0;
    for (drawobj* p = ob.root.next; p != nullptr;) {
        ob.cache = 0;
        ob.redraw = 0;
        drawobj* next = p->next;
        gobj_redraw_funcs(p);
        if (ob.finished) break;
        p = next;
    }
}

// The settings that a copy into a file changes and gives back.
struct Kept {
    int redraw, cache, cursor, width, height;
};

Kept keep() {
    Kept k;
    k.redraw = ob.redraw;
    k.cache = ob.cache;
    k.cursor = gget_cursor_type();
    gget_win_size(&k.width, &k.height);
    return k;
}

// The window's transformations are its workstation's own and were not
// touched by the copy; only the size of the drawing area goes back.
void restore(const Kept& k, bool size) {
    ob.redraw = k.redraw;
    ob.cache = k.cache;
    if (size) {
        GKS_area& a = gks_area();
        a.win_width = k.width;
        a.win_height = k.height;
    }
    gset_cursor(k.cursor);
}

// A copy into a file draws on a workstation of its own, of device kind
// `type`, which is current while it draws; the window's workstation is
// left as it is.
struct Copy {
    GKS_ws* ws;
    GKS_ws* window;
};

Copy begin_copy(int type) {
    GKS_ws* ws = gks_ws_create(type);
    return {ws, gks_ws_select(ws)};
}

// The window's workstation current again; the copy's released.
void end_copy(const Copy& c) {
    gks_ws_select(c.window);
    gks_ws_destroy(c.ws);
}

// The end of a copy into a file: settings back, events, bell.
void copy_done(const Kept& k, bool size) {
    restore(k, size);
    gcheck_event();
    gbell(50);
    ob.finished = 1;
}

// The drawing state of a copy into a file of device kind `kind`: stored
// attributes at their defaults, so that every setter of the list takes
// effect (a setter that repeats the current value does nothing), and the
// transformations of the file's drawing area on the copy's own
// workstation. The window's frames and transformations are left alone.
void fresh_state(int kind) {
    greset_text();
    greset_line();
    greset_marker();
    greset_fill();
    ginit_tran(kind);
}

}  // namespace

void gks_obj_reset_module() {
    gclear_objs();
    ob.redraw = 0;
    ob.cache = 1;
    ob.obj_count = 0;
    ob.finished = 1;
    ob.fail_at = 0;
}
ZOR_RESET_REGISTER(410, gks_obj_reset_module)

int gks_obj_count() { return ob.obj_count; }
drawobj* gks_obj_first() { return ob.root.next; }
drawobj* gks_obj_tail() { return ob.tail; }
void gks_obj_fail_alloc(int n) { ob.fail_at = n; }

int ginit_objs() {
    ob.obj_count = 0;
    // The list is empty here (the previous close or clear emptied it).
    if (ob.root.next == nullptr) ob.tail = &ob.root;
    const char* val = getenv("zorredraw");
    if (val == nullptr && gget_display() != nullptr) val = XGetDefault(gget_display(), gget_prog_name(), "redraw");
    if (val != nullptr && stricmp(val, "no") == 0) ob.redraw = 0;
    return 0;
}

int gset_cache(int val) {
    ob.cache = val;
    return 0;
}

int gget_cache() { return ob.cache; }

int gset_redraw(int val) {
    int old = ob.redraw;
    ob.redraw = val;
    return old;
}

int gget_redraw() { return ob.redraw; }

int gset_redraw_func(void (*func)(char*), char* data) {
    if (!ob.redraw) return 0;
    RedrawFunc f = {func, data};
    if (gnew_obj(OBJ_REDRAW_FUNC, 1, (int)sizeof f, &f) == nullptr) std::free(data);
    return 0;
}

void* gnew_obj(int type, int values, int size, void* data) {
    // A device with records of its own writes the call there instead.
    const GKS_dev* dev = gks_dev();
    if (dev->record) {
        dev->record(type, values, data);
        return nullptr;
    }
    if (++ob.obj_count % 500 == 0) gcheck_event();
    if (!ob.redraw || ob.tail == nullptr) return nullptr;
    drawobj* node = static_cast<drawobj*>(alloc(sizeof(drawobj)));
    if (node == nullptr) {
        // Nothing more is recorded until the list is emptied.
        gerr_printf("newobj", "malloc error\n");
        ob.tail = nullptr;
        return nullptr;
    }
    node->type = type;
    node->values = values;
    node->next = nullptr;
    node->data = nullptr;
    ob.tail->next = node;
    ob.tail = node;
    if (size <= 0) return nullptr;
    node->data = alloc((size_t)size);
    if (node->data == nullptr) {
        gerr_printf("newobj", "data malloc error\n");
        return nullptr;
    }
    if (data != nullptr)
        std::memcpy(node->data, data, (size_t)size);
    else
        std::memset(node->data, 0, (size_t)size);
    return node->data;
}

int gclear_objs() {
    drawobj* p = ob.root.next;
    while (p != nullptr) {
        drawobj* next = p->next;
        free_node(p);
        p = next;
    }
    ob.root.next = nullptr;
    ob.tail = &ob.root;
    // A replay running now has nothing left to go on with.
    ob.finished = 1;
    return 0;
}

int gdel_seg_objs(Gint seg_name) {
    if (!ob.redraw) return -1;
    ob.cache = 0;
    ob.redraw = 0;
    drawobj* before = &ob.root;
    while (before->next != nullptr) {
        drawobj* p = before->next;
        if (p->type != OBJ_SEG_CREATE || p->values != seg_name) {
            before = p;
            continue;
        }
        // The run from the start marker to its close marker, or to the end.
        drawobj* after = nullptr;
        while (p != nullptr) {
            drawobj* next = p->next;
            bool close = p->type == OBJ_SEG_CLOSE && p->values == seg_name;
            free_node(p);
            p = next;
            if (close) {
                after = next;
                break;
            }
        }
        before->next = after;
        if (after == nullptr && ob.tail != nullptr) ob.tail = before;
    }
    ob.cache = 1;
    ob.redraw = 1;
    return 0;
}

namespace {

// Each object group replays its own codes; false for a code of another
// group. `d` is the object's block, `lim` and `value` views of it.

// Messages, transformations, colours and cleared regions.
bool replay_frame_obj(const drawobj* ptr) {
    void* d = ptr->data;
    Glim* lim = static_cast<Glim*>(d);
    switch (ptr->type) {
        case OBJ_MESSAGE:
            if (d != nullptr) gmessage(1, static_cast<char*>(d));
            return true;
        case OBJ_WS_VP:
            if (d != nullptr) gset_ws_vp(1, lim);
            return true;
        case OBJ_WS_WIN:
            if (d != nullptr) gset_ws_win(1, lim);
            return true;
        case OBJ_SEL_TRAN: gsel_norm_tran(ptr->values); return true;
        case OBJ_VP:
            if (d != nullptr) gset_vp(ptr->values, lim);
            return true;
        case OBJ_WIN:
            if (d != nullptr) gset_win(ptr->values, lim);
            return true;
        case OBJ_COLR_REP:
            if (d != nullptr) gset_colr_rep(1, ptr->values, static_cast<Gcolr_rep*>(d));
            return true;
        case OBJ_CLEAR_REGION:
            if (d != nullptr) gclear_region(lim);
            return true;
        default: return false;
    }
}

// Polylines and markers with their attributes.
bool replay_line_obj(const drawobj* ptr) {
    void* d = ptr->data;
    float value = d != nullptr ? *static_cast<float*>(d) : 0;
    switch (ptr->type) {
        case OBJ_POLYLINE:
            if (d != nullptr) gpolyline(ptr->values, static_cast<Gpt*>(d));
            return true;
        case OBJ_LINE_TYPE: gset_linetype(ptr->values); return true;
        case OBJ_LINE_WIDTH:
            if (d != nullptr) gset_linewidth(value);
            return true;
        case OBJ_LINE_COLR: gset_line_colr_ind(ptr->values); return true;
        case OBJ_LINE_BOLD: gset_line_print_bold(ptr->values); return true;
        case OBJ_MARKER:
            if (d != nullptr) gpolymarker(ptr->values, static_cast<Gpt*>(d));
            return true;
        case OBJ_MARK_TYPE: gset_marker_type(ptr->values); return true;
        case OBJ_MARK_SIZE:
            if (d != nullptr) gset_marker_size(value);
            return true;
        case OBJ_MARK_COLR: gset_marker_colr_ind(ptr->values); return true;
        case OBJ_MARK_WIDTH:
            if (d != nullptr) gset_marker_width(value);
            return true;
        default: return false;
    }
}

// Text with its attributes.
bool replay_text_obj(const drawobj* ptr) {
    void* d = ptr->data;
    float value = d != nullptr ? *static_cast<float*>(d) : 0;
    switch (ptr->type) {
        case OBJ_TEXT:
            if (d != nullptr) gtext(static_cast<Gpt*>(d), static_cast<char*>(d) + sizeof(Gpt));
            return true;
        case OBJ_TEXT_SPACE:
            if (d != nullptr) gset_space(value);
            return true;
        case OBJ_TEXT_CSPACE:
            if (d != nullptr) gset_char_space(value);
            return true;
        case OBJ_TEXT_EXPAN:
            if (d != nullptr) gset_expan(value);
            return true;
        case OBJ_TEXT_COLR: gset_text_colr_ind(ptr->values); return true;
        case OBJ_TEXT_HGHT:
            if (d != nullptr) gset_char_ht(value);
            return true;
        case OBJ_TEXT_UP:
            if (d != nullptr) gset_char_up_vec(static_cast<Gpt*>(d));
            return true;
        case OBJ_TEXT_FONT:
            if (d != nullptr) gset_fontprec(static_cast<Gfontprec*>(d));
            return true;
        case OBJ_TEXT_ALIGN:
            if (d != nullptr) gset_text_align(static_cast<Gtext_align*>(d));
            return true;
        case OBJ_TEXT_WIDTH:
            if (d != nullptr) gset_text_width(value);
            return true;
        default: return false;
    }
}

// Fill areas with their attributes, and the client's redraw functions.
bool replay_fill_obj(const drawobj* ptr) {
    void* d = ptr->data;
    switch (ptr->type) {
        case OBJ_FILL_AREA:
            if (d != nullptr) gfill_area(ptr->values, static_cast<Gpt*>(d));
            return true;
        case OBJ_FILL_INT: gset_fill_int_style(ptr->values); return true;
        case OBJ_FILL_STYLE: gset_fill_style_ind(ptr->values); return true;
        case OBJ_FILL_COLR: gset_fill_colr_ind(ptr->values); return true;
        case OBJ_FILL_SOLID: gset_fill_print_solid(ptr->values); return true;
        case OBJ_REDRAW_FUNC:
            if (d != nullptr) {
                RedrawFunc* f = static_cast<RedrawFunc*>(d);
                if (f->func != nullptr) f->func(f->data);
            }
            return true;
        default: return false;
    }
}

}  // namespace

// Segment markers replay nothing.
int gobj_redraw_funcs(drawobj* ptr) {
    if (ptr == nullptr) return 0;
    if (!replay_frame_obj(ptr) && !replay_line_obj(ptr) && !replay_text_obj(ptr)) replay_fill_obj(ptr);
    return 0;
}

int gobj_redraw_plot() {
    if (!ob.redraw) return -1;
    gresize_window(0, 0);
    const int cursor = gget_cursor_type();
    gset_cursor(8);
    ginit_plot(1);
    // The picture is drawn anew: what the window held before (the old
    // picture, kept in the corner after a resize) goes first.
    gclear_frame(-3);
    replay_all();
    ob.cache = 1;
    ob.redraw = 1;
    gupdate_window();
    gset_cursor(cursor);
    gcheck_event();
    ob.finished = 1;
    return 0;
}

int gobj_print_plot() {
    const Kept k = keep();
    gset_cursor(8);
    const Copy c = begin_copy(DEV_POSTSCRIPT);
    const char* name = getenv("zorps_print");
    if (name == nullptr) name = getenv("PSPRINT");
    if (name == nullptr) name = "zor.ps";
    if (gps_open_file(name) == nullptr) {
        gerr_printf("gprint_plot", "unable to open postscript file\n");
        end_copy(c);
        restore(k, false);
        return -1;
    }
    gps_init();
    gps_init_file();
    gset_win_size(757, 577);
    fresh_state(gks_dev_postscript.init_kind);
    ob.redraw = 0;
    if (ob.root.next == nullptr) MESS_print(M_WARN, "gobj_print_plot: No redraw data to make Postscript file from\n");
    replay_all();
    const int st = gps_close_file();
    end_copy(c);
    copy_done(k, true);
    return st == 0 ? 0 : -1;
}

int gobj_print_meta() {
    const Kept k = keep();
    gset_cursor(8);
    const Copy c = begin_copy(DEV_METAFILE);
    const char* name = getenv("METAOUT");
    if (name == nullptr) name = "zor.meta";
    if (gmeta_open_file(name) == nullptr) {
        gerr_printf("gprint_meta", "unable to open metafile\n");
        end_copy(c);
        restore(k, false);
        return -1;
    }
    gmeta_init_file();
    fresh_state(gks_dev_metafile.init_kind);
    ob.redraw = 0;
    if (ob.root.next == nullptr) MESS_print(M_WARN, "gobj_print_meta: No redraw data to make metafile from\n");
    replay_all();
    const int st = gmeta_close_file();
    end_copy(c);
    copy_done(k, false);
    return st == 0 ? 0 : -1;
}
