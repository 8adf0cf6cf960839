// Pixel zoom of the own window: the zoom factor and centre, through which
// window pixels map to picture pixels.
#include "graphics/gks_zoom.h"
#include "graphics/gks_zoom_internal.h"

#include "foundation/reset_internal.h"

namespace {
int zoom = 1;
float zoom_x = 0;
float zoom_y = 0;
}  // namespace

void gks_zoom_reset_module() { greset_zoom(); }
ZOR_RESET_REGISTER(411, gks_zoom_reset_module)

int greset_zoom() {
    zoom = 1;
    zoom_x = zoom_y = 0;
    return 0;
}

int gget_zoom() { return zoom; }
float xZ_p(float x) { return zoom_x + x / zoom; }
float yZ_p(float y) { return zoom_y + y / zoom; }
