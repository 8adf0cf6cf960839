// Test support for the plot-label module.
#ifndef ZOR_PLT_LABL_INTERNAL_H
#define ZOR_PLT_LABL_INTERNAL_H

// Test support: the label type back to 0 (names, not abbreviations).
void PLT_reset_module();

#endif
