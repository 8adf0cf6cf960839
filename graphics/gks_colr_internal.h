// Test support for the colour table.
#ifndef ZOR_GKS_COLR_INTERNAL_H
#define ZOR_GKS_COLR_INTERNAL_H

// The table and settings as at program start.
void gks_colr_reset_module();

// 1 while private read-write cells are allocated, 0 for shared colours.
int gget_rw_colors();

#endif
