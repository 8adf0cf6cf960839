// Test support of the soundings from grids.
#ifndef ZOR_GRD_SOUND_INTERNAL_H
#define ZOR_GRD_SOUND_INTERNAL_H

// The ladder step back to 50 mb.
void GRD_sound_reset_module();

#endif
