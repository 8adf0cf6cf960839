// The registration of this layer's functions with the floors below it,
// made by the library's start-up (ZOR_init, driver/zor_init.h).
#ifndef ZOR_GRD_HOOKS_H
#define ZOR_GRD_HOOKS_H

// Registers what the grid layer lends to the floors below it: the
// calculator's function words for the variable parser and the stream of an
// open GRIB file for the GRIB decoder. 0.
int GRD_register_hooks();

#endif
