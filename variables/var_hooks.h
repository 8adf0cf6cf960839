// The registration of this layer's functions with the floors below it,
// made by the library's start-up (ZOR_init, driver/zor_init.h).
#ifndef ZOR_VAR_HOOKS_H
#define ZOR_VAR_HOOKS_H

// Registers what the variables layer lends to the floors below it: the
// model table's names for the date labels. 0.
int VAR_register_hooks();

#endif
