// The registration of this layer's functions with the floors below it,
// made by the library's start-up (ZOR_init, driver/zor_init.h).
#ifndef ZOR_RAW_HOOKS_H
#define ZOR_RAW_HOOKS_H

// Registers what the station layer lends to the floors below it: the
// drawer of raw station files for the map list's "rf:" items. 0.
int RAW_register_hooks();

#endif
