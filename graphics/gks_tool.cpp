// The GPH layer: convenience calls over the kernel.
#include "graphics/gks_tool.h"

#include "graphics/gks_colr.h"
#include "graphics/gks_text.h"

int GPH_set_color(int ind, float red, float grn, float blu) {
    Gcolr_rep rep = {red, grn, blu};
    gset_colr_rep(1, ind, &rep);
    return 0;
}

int GPH_text_align(int x, int y) {
    Gtext_align a = {x, y};
    return gset_text_align(&a);
}

int GPH_get_text_align(int* x, int* y) {
    Gint err;
    Gtext_align a;
    ginq_text_align(&err, &a);
    *x = a.hor;
    *y = a.ver;
    return 0;
}
