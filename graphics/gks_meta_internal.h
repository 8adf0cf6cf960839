// Test support for the metafile driver.
#ifndef ZOR_GKS_META_INTERNAL_H
#define ZOR_GKS_META_INTERNAL_H

// The driver as at program start; an open output is closed unwritten.
void gks_meta_reset_module();

// Largest point count the player accepts in one record.
constexpr int GMETA_MAX_POINTS = 1 << 22;

#endif
