// Test support for the keep-out boxes of the kernel.
#ifndef ZOR_GKS_KEEP_INTERNAL_H
#define ZOR_GKS_KEEP_INTERNAL_H

// No boxes: lines and fill areas are drawn whole.
void gks_keep_reset_module();

#endif
