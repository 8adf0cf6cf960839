// Test support for the marker module.
#ifndef ZOR_GKS_MARK_INTERNAL_H
#define ZOR_GKS_MARK_INTERNAL_H

// Attributes back to their start; the context is forgotten.
void gks_mark_reset_module();

#endif
