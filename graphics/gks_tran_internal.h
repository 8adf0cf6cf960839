// Test support for the transformations.
#ifndef ZOR_GKS_TRAN_INTERNAL_H
#define ZOR_GKS_TRAN_INTERNAL_H

// The state of program start: unit squares, transformation 0, a 640 x 512
// device.
void gks_tran_reset_module();

#endif
