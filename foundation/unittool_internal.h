// Test support for unit conversion.
#ifndef ZOR_UNITTOOL_INTERNAL_H
#define ZOR_UNITTOOL_INTERNAL_H

// Conversion cache emptied and the missing-file warning re-armed.
void UNIT_reset_module();

#endif
