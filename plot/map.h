// Map backgrounds: map line files drawn on the current map domain.
#ifndef ZOR_MAP_H
#define ZOR_MAP_H

#include <cstdio>

// Draws the map line file (text or big-endian binary) on the current
// domain: 0 when a zero-count segment ended it, -1 at its end, at an
// unreadable header or inside a cut-short segment (with a warning), 1
// without reading when the current code is not a map projection.
int MAP_map(FILE* map_file);

#endif
