// Test support for the HPGL device.
#ifndef ZOR_GKS_HPGL_INTERNAL_H
#define ZOR_GKS_HPGL_INTERNAL_H

// Closes any output and sets every setting back to its start.
void gks_hpgl_reset_module();

// The page size in inches that the last open chose.
void gks_hpgl_page(float* width, float* height);

#endif
