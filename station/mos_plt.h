// The MOS plot: the plot driver, the prompt loops around it and the MOS
// data source, which share the open bulletin file and its date.
#ifndef ZOR_STATION_MOS_PLT_H
#define ZOR_STATION_MOS_PLT_H

#include "bulletins.h"
#include "station.h"

// Data source operations per report kind (surface, upper-air, extended).
// get_var: 1 when the kind knows the variable. read_report: 1 use, 0 skip,
// -1 end of data. get_data: 1 (MOSM: 0 when the day is out of range).
int MOS_get_var(VAR_data* var);
int MOSU_get_var(VAR_data* var);
int MOSM_get_var(VAR_data* var);
int MOS_read_report(MOS_report* report, CTY_locate* data);
int MOSU_read_report(MOSU_report* report, CTY_locate* data);
int MOSM_read_report(MOSM_report* report, CTY_locate* data);
int MOS_get_data(MOS_report* report, VAR_data* var, RAW_data* data);
int MOSU_get_data(MOSU_report* report, VAR_data* var, RAW_data* data);
int MOSM_get_data(MOSM_report* report, VAR_data* var, RAW_data* data);

// ---- the plot driver ----

// Draws the variable table for every forecast time of the current list,
// one frame each, on the domain. Also the zoom and resize function of the
// plot layer: entered again with the new domain while the window waits,
// it redraws every frame without closing anything. 0.
int MOS_plot(Domain* domain);
// The window's event callback: values, zoom, resize, flashing values and
// "s-Alt" (save the grid of a one-item plot).
void MOS_callback(int type, char* str, float x, float y);
// Raw output convention from `out_file`: 1 when raw files are to be
// written, else 0.
int MOS_raw_out_file();
// Grid output convention from `out_file`: the grid file type (2, 3, 11;
// 0 none), also stored in flag 17.
int MOS_grd_out_file();
// Opens the bulletin file of the file date: 1, or 0 with a message. The
// argument is not used.
int MOS_open_file(char* filename);
int MOS_rewind_file();
int MOS_close_file();
// The file date: *datim, or for NULL the date of the current file. 0.
int MOS_set_date(Date* datim);
// The grid_data operation of the MOS source. 0.
int MOS_grid_data(DATA_info* data);
int MOS_plot_param();

#endif
