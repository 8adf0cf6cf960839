// Test support for the GIF module.
#ifndef ZOR_GIF_INTERNAL_H
#define ZOR_GIF_INTERNAL_H

// Sequential, not transparent.
void gif_reset_module();

#endif
