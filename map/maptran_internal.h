// Test support for the map transform module.
#ifndef ZOR_MAPTRAN_INTERNAL_H
#define ZOR_MAPTRAN_INTERNAL_H

// Test support: no projection current, every state back to its start.
void MAP_reset_module();

// The declutter grid back to its start (no cells, limit 0); part of
// MAP_reset_module.
void MAP_reset_plot_grid();

#endif
