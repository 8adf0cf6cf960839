// The registration of this layer's functions with the floors below it,
// made by the library's start-up (ZOR_init, driver/zor_init.h).
#ifndef ZOR_CONT_HOOKS_H
#define ZOR_CONT_HOOKS_H

// Registers what the contour layer lends to the plot layer below it: its
// words of "plot_param" and whether the colour bar and the reference vector
// are on. 0.
int CONT_register_hooks();

#endif
