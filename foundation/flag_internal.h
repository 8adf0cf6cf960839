// Test support for the flag module.
#ifndef ZOR_FLAG_INTERNAL_H
#define ZOR_FLAG_INTERNAL_H

// Test support: slots back to 0 (their state before RES_init), draw
// switches back to 1.
void FLAG_reset_module();

#endif
