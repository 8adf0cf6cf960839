// Test support for the text module.
#ifndef ZOR_GKS_TEXT_INTERNAL_H
#define ZOR_GKS_TEXT_INTERNAL_H

// Attributes back to their defaults; the context is forgotten.
void gks_text_reset_module();

#endif
