// The registration of this layer's functions with the floors below it,
// made by the library's start-up (ZOR_init, driver/zor_init.h).
#ifndef ZOR_REGION_HOOKS_H
#define ZOR_REGION_HOOKS_H

// Registers what the map layer lends to the floors below it: the decoder
// and printer of domain texts, the projection tokens of image files and the
// placing of the station table's stations. 0.
int MAP_register_hooks();

#endif
