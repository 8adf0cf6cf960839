// Test support for the map transform module.
#ifndef ZOR_MAPTRAN_INTERNAL_H
#define ZOR_MAPTRAN_INTERNAL_H

// Test support: no projection current, every state back to its start.
void MAP_reset_module();

#endif
