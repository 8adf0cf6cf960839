// The GPH layer: convenience calls over the kernel.
#include "graphics/gks_tool.h"

#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tran.h"

int GPH_set_color(int ind, float red, float grn, float blu) {
    Gcolr_rep rep = {red, grn, blu};
    gset_colr_rep(1, ind, &rep);
    return 0;
}

int GPH_line_attr(Gattribs* attrib) {
    if (attrib == nullptr) {
        gset_linetype(1);
        gset_linewidth(0);
        return 0;
    }
    if (attrib->color != -9999 && attrib->color >= 0) gset_line_colr_ind(attrib->color);
    if (attrib->style != -9999 && attrib->style > 0) gset_linetype(attrib->style);
    if (attrib->width != -9999.0f && attrib->width >= 0) gset_linewidth(attrib->width);
    return 0;
}

int GPH_fill_attr(Gattribs* attrib) {
    if (attrib == nullptr) {
        gset_fill_int_style(GSOLID);
        return 0;
    }
    if (attrib->color != -9999 && attrib->color >= 0) gset_fill_colr_ind(attrib->color);
    if (attrib->fill_pat == 0) {
        gset_fill_int_style(GSOLID);
    } else if (attrib->fill_pat != -9999) {
        gset_fill_int_style(GPAT);
        gset_fill_style_ind(attrib->fill_pat);
    }
    return 0;
}

int GPH_text_attr(Gattribs* attrib, float) { return attrib == nullptr ? -1 : 0; }

int GPH_text_font(const char*) { return 0; }

int GPH_text_align(int, int) { return 0; }

int GPH_trans(int trans) {
    gsel_norm_tran(trans);
    return 0;
}

int GPH_get_view_size(Glim* limit) {
    Gtran tran;
    if (limit != nullptr && ginq_norm_tran(1, nullptr, &tran) == 0) *limit = tran.vp;
    return 0;
}

int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2) {
    Gpt pts[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    gpolyline(5, pts);
    return 0;
}
