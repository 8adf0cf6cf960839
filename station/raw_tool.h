// The station plot record and station text: initialising, setting and
// printing a RAW_data record, its value text, and the entry it adds to its
// station's text buffer for the window's value query.
//
// Raw output of station plots: the raw file of a station group, named by the
// current naming convention for the group's date, with one value column per
// plain variable of the variable table, written station by station as the
// values are drawn; and the opening of raw-file specifications
// ("name-field:format") for the raw-file readers.
#ifndef ZOR_STATION_RAW_TOOL_H
#define ZOR_STATION_RAW_TOOL_H

#include "bulletins.h"
#include "station.h"
#include "variables.h"

// Position, values, text, format and attributes unset; `type` kept. 0.
int RAW_data_init(RAW_data* data);
// Values unset and text empty; position, type, attributes, format kept. 0.
int RAW_data_init_val(RAW_data* data);
// RAW_data_init, then the given fields (format cut at 79, data at 39
// characters with a warning; NULL texts empty, NULL value missing).
// Returns raw.
RAW_data* RAW_set(RAW_data* raw, float x, float y, int type, const char* format, const char* data,
                  const float* value);
// Location, type, format, text and first value at message level lev. 0.
int RAW_print(int lev, RAW_data* data);
// The value text of the item (formatted with the number format of the item
// being drawn) into str, which holds RAW_VALUE_TEXT_LEN bytes; a value item
// with a missing value leaves str as it was. 0.
int RAW_data_to_string(char* str, RAW_data* data);
// Adds the item's entry "name=value " to the station text str (a buffer of
// RAW_VAR_STRING_LEN bytes, NULL none). The first item of a station, met
// again, starts the text anew; a full text is replaced by the value text;
// an entry that does not fit is cut. 0.
int RAW_set_var_string(VAR_data* var, RAW_data* data, char* str);

// Splits the raw-file text `file` in place into a name, a field (*ind: a
// field name, or a field code as in raw_read.h; code 1 for every value) and
// plot-format words (*fmt, NULL for none), joins the name to the resource
// raw_path and opens it with access `mode`. Returns the handle, -1 when the
// file cannot be opened.
int RAW_file_open(char* file, char** ind, char** fmt, int mode);
// Opens the raw output of the station group of `date` and defines its value
// columns; returns the number of columns, 0 when no file could be opened.
int RAW_date_open(Date* date);
// The same for the station group of entries beg to end: the file is named
// by the group's first station-plot entry and its columns are the group's
// plain station-plot entries, one for each value a station line holds, so
// that every group of a frame keeps a file of its own.
int RAW_date_open_group(Date* date, int beg, int end);
// As RAW_date_open_group, the file named by naming convention conv (a
// data-type name) without changing the current convention.
int RAW_conv_open_group(const char* conv, Date* date, int beg, int end);
// Start, one value and end of a station's record; 0, -1 while no output is open.
int RAW_save_station(CTY_locate* data);
int RAW_save_data(RAW_data* data);
int RAW_save_end();
// Closes the raw output; the next RAW_date_open opens a new file. Returns
// 0, -1 while no output is open.
int RAW_close_file();

#endif
