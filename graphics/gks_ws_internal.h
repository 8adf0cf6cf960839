// Test support for the kernel core.
#ifndef ZOR_GKS_WS_INTERNAL_H
#define ZOR_GKS_WS_INTERNAL_H

// The kernel state as at program start: no device, kernel closed (an
// error file is closed), drawing area 640 x 512.
void gks_ws_reset_module();

#endif
