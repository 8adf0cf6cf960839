// The whole-map plot driver. It draws station and raw data files beside
// the map, so it stands above the station layer.
#ifndef ZOR_MAP_PLOT_H
#define ZOR_MAP_PLOT_H

#include "foundation.h"

// Draws domain with the positional items (the resource "filename"): corner
// labels, texts, markers, range rings, the map list and data files; a zoom
// or resize in the window draws it again on the new domain. 0.
int MAP_plot(Domain* domain);
// The data items of the last MAP_plot call that drew nothing because their
// file could not be read or held no station (each told).
int MAP_plot_unread();
// Window events of the driver's plot: values, zoom and resize.
void MAP_callback(int type, char* str, float x, float y);

#endif
