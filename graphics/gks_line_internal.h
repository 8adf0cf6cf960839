// Test support for the line module.
#ifndef ZOR_GKS_LINE_INTERNAL_H
#define ZOR_GKS_LINE_INTERNAL_H

// Attributes back to their defaults; the context is forgotten.
void gks_line_reset_module();

#endif
