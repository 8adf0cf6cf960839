// The plot layer (the interface: the own X window with the plot area in
// the middle of the display; dumps and callbacks do nothing yet).
#include "plot/plt_tool.h"

#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"

namespace {

PLT_callback callback = nullptr;
PLT_replot zoom_func = nullptr;
PLT_replot resize_func = nullptr;

// The plot area in the middle of the display with the given aspect.
void set_view(float aspect) {
    Glim whole{0, 1, 0, 1};
    gset_vp(1, &whole);
    gset_win(1, &whole);
    if (!(aspect > 0)) aspect = 1;
    float w = 0.8f, h = 0.8f;
    if (aspect > 1)
        h = w / aspect;
    else
        w = h * aspect;
    Glim plot{0.5f - w / 2, 0.5f + w / 2, 0.5f - h / 2, 0.5f + h / 2};
    gset_vp(2, &plot);
    gset_vp(3, &plot);
}

void reset_module() {
    callback = nullptr;
    zoom_func = resize_func = nullptr;
}

}  // namespace

int PLT_open(float aspect) {
    if (FLAG_getplot(12) == 0 || FLAG_get(11) == 99) return -1;
    if (gopen_gks(nullptr, 0) != 0 || gopen_ws(1, nullptr, GWS_WIN) != 0) return -1;
    gactivate_ws(1);
    set_view(aspect);
    return 0;
}

int PLT_reset(float aspect) {
    if (FLAG_getplot(12) == 0 || FLAG_get(11) == 99 || !gchk_graphics()) return -1;
    gclear_ws(1, GALWAYS);
    set_view(aspect);
    return 0;
}

int PLT_close() {
    if (FLAG_get(11) == 99) return -1;
    if (gchk_graphics()) {
        gdeactivate_ws(1);
        gclose_ws(1);
        gclose_gks();
    }
    return 0;
}

int PLT_dump(int) { return -1; }

int PLT_get_view(Glim* view) {
    Gtran tran;
    if (view != nullptr && ginq_norm_tran(2, nullptr, &tran) == 0) *view = tran.vp;
    return 0;
}

int PLT_get_full_lab() { return 0; }

int PLT_set_callback(PLT_callback func) {
    callback = func;
    return 0;
}
int PLT_set_zoom_func(PLT_replot func) {
    zoom_func = func;
    return 0;
}
int PLT_set_resize_func(PLT_replot func) {
    resize_func = func;
    return 0;
}
int PLT_print_values(const char*, float, float) { return 0; }
int PLT_plot_zoom(const char*, float, float) { return 0; }
int PLT_plot_resize(const char*, float, float) { return 0; }

ZOR_RESET_REGISTER(502, reset_module)
