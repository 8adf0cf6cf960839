#ifndef ZOR_STATION_DATA_PLT_INTERNAL_H
#define ZOR_STATION_DATA_PLT_INTERNAL_H

// Back to the start: no fill, no map item, no bars, scale 1, no marks.
void DATA_reset_plt_module();

// The fill mode (1 filled contours) and the map mode (1 a map item, -1 a
// panel item, 0 neither) of the current plot.
int DATA_get_fill();
int DATA_get_map();

#endif
