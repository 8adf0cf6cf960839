// The GPH layer: convenience calls over the kernel.
#ifndef ZOR_GKS_TOOL_H
#define ZOR_GKS_TOOL_H

#include "graphics.h"

// Colour index `ind` on workstation 1 = red, green, blue fractions 0..1.
int GPH_set_color(int ind, float red, float grn, float blu);

// Attribute records, transformations and shapes (the interface; the text
// parts do nothing yet).
int GPH_line_attr(Gattribs* attrib);
int GPH_fill_attr(Gattribs* attrib);
int GPH_text_attr(Gattribs* attrib, float scale);
int GPH_text_font(const char* str);
int GPH_text_align(int x, int y);
int GPH_trans(int trans);
int GPH_get_view_size(Glim* limit);
int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2);

#endif
