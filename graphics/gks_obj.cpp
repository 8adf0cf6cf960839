// Display list of drawing objects: the recording switch (off until a
// client switches it on), the event switch and the object count, with the
// event check every 500th object so that long drawings stay responsive.
#include "graphics/gks_obj.h"
#include "graphics/gks_obj_internal.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "graphics/gks_dev.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_x11.h"

namespace {
int redraw = 0;     // recording switch
int cache = 1;      // event switch
int obj_count = 0;  // calls of gnew_obj since ginit_objs
}  // namespace

void gks_obj_reset_module() {
    redraw = 0;
    cache = 1;
    obj_count = 0;
}
ZOR_RESET_REGISTER(410, gks_obj_reset_module)

int gks_obj_count() { return obj_count; }

int ginit_objs() {
    obj_count = 0;
    const char* val = getenv("zorredraw");
    if (val == nullptr && gget_display() != nullptr) val = XGetDefault(gget_display(), gget_prog_name(), "redraw");
    if (val != nullptr && stricmp(val, "no") == 0) redraw = 0;
    return 0;
}

int gset_cache(int val) {
    cache = val;
    return 0;
}

int gget_cache() { return cache; }

int gset_redraw(int val) {
    int old = redraw;
    redraw = val;
    return old;
}

int gget_redraw() { return redraw; }

void* gnew_obj(int type, int values, int /*size*/, void* data) {
    // A device with records of its own writes the call there instead.
    const GKS_dev* dev = gks_dev();
    if (dev->record) {
        dev->record(type, values, data);
        return nullptr;
    }
    if (++obj_count % 500 == 0) gcheck_event();
    return nullptr;
}

int gclear_objs() { return 0; }

int gdel_seg_objs(Gint /*seg_name*/) { return redraw ? 0 : -1; }
