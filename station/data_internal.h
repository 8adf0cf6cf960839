#ifndef ZOR_STATION_DATA_INTERNAL_H
#define ZOR_STATION_DATA_INTERNAL_H

// The capacity of the station arrays, in stations.
int DATA_get_limit();

// Releases the arrays and forgets the grids of the frame.
void DATA_reset_module();

#endif
