// The GPH layer: convenience calls over the kernel.
#ifndef ZOR_GKS_TOOL_H
#define ZOR_GKS_TOOL_H

// Colour index `ind` on workstation 1 = red, green, blue fractions 0..1.
int GPH_set_color(int ind, float red, float grn, float blu);

#endif
