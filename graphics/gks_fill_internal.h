// Test support for the fill module.
#ifndef ZOR_GKS_FILL_INTERNAL_H
#define ZOR_GKS_FILL_INTERNAL_H

// Attributes back to their defaults; context and patterns are forgotten.
void gks_fill_reset_module();

#endif
