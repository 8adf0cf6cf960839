#ifndef ZOR_STATION_CTY_PLT_INTERNAL_H
#define ZOR_STATION_CTY_PLT_INTERNAL_H

// Marker, fill mode, text choice and zero-count filter back to the start.
void CTY_reset_plt_module();

#endif
