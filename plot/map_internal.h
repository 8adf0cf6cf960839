// Internal reset and drawing seam of the map background module.
#ifndef ZOR_MAP_INTERNAL_H
#define ZOR_MAP_INTERNAL_H

#include "graphics.h"

void MAP_reset_map_module();
void MAP_reset_list_module();
// Draws map lines as polygons (true) or polylines (false).
void MAP_set_fill_lines(bool fill);
// Where finished lines go: the kernel's polyline or fill area unless a
// test puts its own recorder here (nullptr: the kernel again).
using MapLineSink = int (*)(int n, Gpt* pts, bool fill);
void MAP_set_line_sink(MapLineSink sink);
// Where labels of the latitude/longitude lines go, with their alignment
// (GPH_text_align numbers); nullptr: nowhere yet.
using MapLabelSink = int (*)(float x, float y, const char* text, int hor, int ver);
void MAP_set_label_sink(MapLabelSink sink);
// The name of the file MAP_map reads next, for its messages.
void MAP_set_map_name(const char* name);

#endif
