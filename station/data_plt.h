// Station data plotting: the items of the variable table drawn for one frame
// of a data source (DATA_info): grid items as contours or vectors with their
// colour bar and reference vector, station items as values, symbols and
// wind barbs at every station of the source (written to a raw station file
// at the same time when the source asks for it), map items through the map
// layer, and the frame's map underlay and overlay. Also the attributes of
// station plots and the corner labels of station items.
//
// The item handlers take the index of an item and return the index of the
// last item they consumed (a vector or a station group takes several), or
// the index unchanged when the item is not of their kind.
#ifndef ZOR_STATION_DATA_PLT_H
#define ZOR_STATION_DATA_PLT_H

#include "station.h"

// Frame-independent set-up of one plot: fill and map modes, the four
// station attribute records, the plot scale. 0.
int DATA_plot_init();
// Starts the overlays of a frame: no colour bar or reference vector yet. 0.
int DATA_new_frame();
// The map drawn under the data: only the "-" entries when the map is an
// item of its own or contours are filled, else the "-" and plain ones. 0.
int DATA_map_underlay();
// The map drawn over the data: over filled contours the "+" and plain
// entries in the map-over-fill colour, else the "+" entries only; then the
// texts of stations still held back. The map's lines stop short of the
// figures that DATA_keep_stations_clear measured. 0.
int DATA_map_overlay();
// Every item of the table for one frame: the grids and map items in the
// table's order (with the corner labels of every item in that order), the
// map overlay, and then the station groups, whose values, barbs and
// symbols lie over all of it. 0.
int DATA_plot_items(DATA_info* data);

// A map item (type 6) with its own format: 0; -1 when ind is past the table.
int DATA_plot_map(int ind);
int DATA_plot_grid(int ind, DATA_info* data);
// The vector plot of the two component grids that start at item ind;
// units: NULL none, "" receives the first grid's units, else both grids
// are converted to it. form: NULL the item's format.
int DATA_plot_vect(int ind, DATA_info* data, char* units, char* form);
// The contour plot of grid slot ind (form is not used).
int DATA_plot_cont(int ind, DATA_info* data, char* form);
// Colour bar and reference vector, each once per frame: 0 when drawn, -1
// when already drawn or not asked for.
int DATA_plot_bar();
int DATA_plot_vect_bar();
// The station item or station group that starts at ind, station by station.
int DATA_plot_raw(int ind, DATA_info* data);
// The raw output of the station item or group that starts at ind, for a
// frame that is not drawn: the stations and values the drawing would
// take. The last item of the group (ind for any other item).
int DATA_save_raw(int ind, DATA_info* data);
// Keeps clear for the picture (PLT_keep_clear) the room that every station
// item of the table will take at the stations it is drawn at, so that what
// is drawn before them (the labels of an analysis) keeps off it, and keeps
// the boxes of their texts as figures (PLT_keep_figure) that the map's
// lines, barbs and symbols stop short of. 0.
int DATA_keep_stations_clear(DATA_info* data);
// Corner labels of the station items beg to end. 0.
int DATA_plot_raw_label(int beg, int end, DATA_info* data);
// The last item of the station group that starts at item ind.
int DATA_group_end(int ind);

// Frame bracket of panel layouts. 0.
int DATA_plot_start();
int DATA_plot_begin();
int DATA_plot_end();
int DATA_plot_panel(int ind, Domain* domain);
// A panel item (type 8) opens the next panel: 0; -1 past the table.
int DATA_plot_control(int ind, Domain* domain);

// Marks on every plotted station: a plus sign (val non-zero), a circle of
// val nautical miles (10 or more). 0.
int DATA_set_site(int val);
int DATA_set_dist(float val);

#endif
