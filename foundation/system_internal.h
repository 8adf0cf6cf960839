// Test support for the system module.
#ifndef ZOR_SYSTEM_INTERNAL_H
#define ZOR_SYSTEM_INTERNAL_H

// Test support: timing state cleared.
void ZOR_reset_module();

#endif
