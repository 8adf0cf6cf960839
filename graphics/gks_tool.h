// The GPH layer: convenience calls over the kernel.
#ifndef ZOR_GKS_TOOL_H
#define ZOR_GKS_TOOL_H

// Colour index `ind` on workstation 1 = red, green, blue fractions 0..1.
int GPH_set_color(int ind, float red, float grn, float blu);
// Text alignment codes: horizontal 0 normal, 1 left, 2 centre, 3 right;
// vertical 0 normal, 1 top, 2 cap, 3 half, 4 base, 5 bottom.
int GPH_text_align(int x, int y);
int GPH_get_text_align(int* x, int* y);

#endif
