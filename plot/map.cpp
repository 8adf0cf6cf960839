// Map backgrounds (the interface: the fill-contour switch is kept, nothing
// is drawn yet).
#include "plot/map.h"

#include "foundation/reset_internal.h"

namespace {

int fill_cont = 0;

void reset_module() { fill_cont = 0; }

}  // namespace

int MAP_draw(int) { return 0; }

int MAP_fill_cont(int value) {
    fill_cont = value;
    return 0;
}

ZOR_RESET_REGISTER(510, reset_module)
