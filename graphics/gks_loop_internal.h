// Test support for the frame store.
#ifndef ZOR_GKS_LOOP_INTERNAL_H
#define ZOR_GKS_LOOP_INTERNAL_H

// No frames; settings as at program start.
void gks_loop_reset_module();

#endif
