// Test support for the netCDF wrapper.
#ifndef ZOR_CDF_INTERNAL_H
#define ZOR_CDF_INTERNAL_H

// Current file and index vector back to their initial state (all zero).
// Files still open in the library stay open.
void CDF_reset_module();

#endif
