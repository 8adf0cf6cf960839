// The GPH layer: convenience calls over the kernel.
#include "graphics/gks_tool.h"

#include "graphics/gks_colr.h"

int GPH_set_color(int ind, float red, float grn, float blu) {
    Gcolr_rep rep = {red, grn, blu};
    gset_colr_rep(1, ind, &rep);
    return 0;
}
