// Test support for the marker module.
#ifndef ZOR_GKS_MARK_INTERNAL_H
#define ZOR_GKS_MARK_INTERNAL_H

// Attributes back to their first values; the context is forgotten.
void gks_mark_reset_module();

// The stored marker attributes.
int gks_mark_type();
float gks_mark_size();
float gks_mark_width();

#endif
