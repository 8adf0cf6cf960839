// Raw output of station plots: the raw file of a station group, named by the
// current naming convention for the group's date, with one value column per
// plain variable of the variable table, written station by station as the
// values are drawn; and the opening of raw-file specifications
// ("name-field:format") for the raw-file readers.
#ifndef ZOR_STATION_RAW_TOOL_H
#define ZOR_STATION_RAW_TOOL_H

#include "bulletins.h"
#include "station.h"

// Splits the raw-file text `file` in place into a name, a field (*ind: a
// field name, or a field code as in raw_read.h; code 1 for every value) and
// plot-format words (*fmt, NULL for none), joins the name to the resource
// raw_path and opens it with access `mode`. Returns the handle, -1 when the
// file cannot be opened.
int RAW_file_open(char* file, char** ind, char** fmt, int mode);
// Opens the raw output of the station group of `date` and defines its value
// columns; returns the number of columns, 0 when no file could be opened.
int RAW_date_open(Date* date);
// Start, one value and end of a station's record; 0, -1 while no output is open.
int RAW_save_station(CTY_locate* data);
int RAW_save_data(RAW_data* data);
int RAW_save_end();
// Closes the raw output; the next RAW_date_open opens a new file. Returns
// 0, -1 while no output is open.
int RAW_close_file();

#endif
