// Test support for the pixel zoom.
#ifndef ZOR_GKS_ZOOM_INTERNAL_H
#define ZOR_GKS_ZOOM_INTERNAL_H

// No zoom.
void gks_zoom_reset_module();

#endif
