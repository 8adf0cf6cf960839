// Map backgrounds: map line files drawn on the current map domain.
#ifndef ZOR_MAP_H
#define ZOR_MAP_H

#include <cstdio>

#include "foundation.h"

// Draws the map line file (text or big-endian binary) on the current
// domain: 0 when a zero-count segment ended it, -1 at its end, at an
// unreadable header or inside a cut-short segment (with a warning), 1
// without reading when the current code is not a map projection.
int MAP_map(FILE* map_file);

// Draws latitude circles every dlat degrees and meridians every dlon with
// their labels (and the crosses and extra labels of MAP_latlon); on a
// diagram its axis grid. 0 on maps; -1 on diagrams, when a spacing is
// missing (-9999) and when a spacing is 0 or below on a map (with a
// warning), which draw nothing.
int MAP_lines(float dlat, float dlon);

// Latitude and longitude spacing of the lines every map list draws, the
// spacing of a grid of small crosses and of extra labels along the lines
// (0 none; below 0 is ignored with a warning); 0.
int MAP_latlon(float lat, float lon, int dt, int ex);
int MAP_get_latlon(float* lat, float* lon);

// A range ring of rad km around projected (x, y): 49 points on bearings
// 0 to 360, broken where a point cannot be shown; no ring for a missing
// radius; 0.
int MAP_draw_circle(float x, float y, float rad);

// Map lists. MAP_draw draws the map list (the resource map_file, else the
// list set, else the default chosen once) for the pass mask flag (1 items
// led by '-', 2 by '+', 4 the others), then the latitude/longitude lines;
// 0. MAP_process draws one item: 0, or -1 when it drew nothing.
int MAP_draw(int flag);
int MAP_process(const char* str);
// The map list (at most 249 characters) and the default attributes of map
// line files (at most 39); a longer text is refused with a warning (-1).
int MAP_file(const char* file);
int MAP_set_format(const char* str);
int MAP_fill_cont(int value);

// What the station layer above lends to the map list, registered when the
// library starts (ZOR_init, station/raw_hooks.cpp): the drawer of the raw
// station file an item "rf:" names (RAW_plot_file). Until then such an item
// fails with an error message. 0.
int MAP_set_raw_file_drawer(int (*draw)(char* file, int label));

#endif
