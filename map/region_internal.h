// Test support for the region module.
#ifndef ZOR_REGION_INTERNAL_H
#define ZOR_REGION_INTERNAL_H

// Test support: thresholds back to their initial values.
void DOM_reset_module();

#endif
