// Raw station files on the map: drawn station by station (RAW_plot_file),
// analysed onto slot 0 of the grid table and written as a grid file when
// the resource out_file asks for one (RAW_grid_file), and the plot driver
// that contours such analyses (RAW_plot, with its callback RAW_callback).
//
// The file argument is a raw-file text: a name, optionally "-" and a
// field, and ":" and plot-format words. With `label` 0 values are drawn
// without labels, the identifier filter or the station table; otherwise
// the upper-left label shows the file's (and field's) description and the
// upper-right one its date label.
#ifndef ZOR_STATION_RAW_PLT_FILE_H
#define ZOR_STATION_RAW_PLT_FILE_H

#include "foundation.h"

// Both return 0, also when the file cannot be opened (which only warns).
int RAW_plot_file(char* file, int label);
// The station records the last RAW_plot_file call read (drawn or not);
// -1 when its file did not open (its reader told why).
int RAW_plot_file_read();
int RAW_grid_file(char* file, int label);
// RAW_grid_file, then the analysis contoured on the current map with the
// plot callback `call` (window events on the picture); 1 when a grid was
// drawn, 0 when the file gave none.
int RAW_grid_draw_file(char* file, int label, Domain* domain, void (*call)(int, char*, float, float));
// The grid output chosen by the resource out_file: its grid file type, 0
// for none; selects the naming convention of the output file.
int RAW_grd_out_file();
// As RAW_grd_out_file, but the chosen naming convention (a data-type name)
// is written into conv (FILE_NAME_LEN bytes, may be NULL), not selected.
int RAW_grd_out_conv(char* conv);
// The domain of raw-file analyses: grid_domain, region or plot_domain,
// else the map domain. 0.
int RAW_get_oa_domain(Domain* grid_domain);
int RAW_plot(Domain* domain);
void RAW_callback(int type, char* str, float x, float y);

#endif
