// The station-data layer: the reports of a data source gathered into
// growable station arrays, stored grids reused, fields analysed onto the
// grid table and saved as grid files.
#ifndef ZOR_DATA_H
#define ZOR_DATA_H

#include "station.h"

// Capacity lim stations (800 when lim <= 0), dim position components
// (1 to 3). 0, or -1 when the arrays cannot be allocated.
int DATA_init(int lim, int dim);
// Makes slot fld (0..59) a field to fit with a copy of the item. 0 or -1.
int DATA_add_field(int fld, VAR_data* item);
int DATA_chk_field(int fld);
// Position of station sta; arrays grow by 400 stations when sta reaches
// the capacity. 0, or -1 for a negative index or no memory.
int DATA_add_loc(int sta, double x, double y = 0, double z = 0);
// The value pair of field fld at station sta. 0, or -1 when out of range.
int DATA_add_raw(int sta, int fld, RAW_data* data);
// 1 with the record filled, 0 when sta or fld is out of range.
int DATA_get_raw(int sta, int fld, RAW_data* data);
int DATA_get_num_stats();
int DATA_inc_num_stats(int inc);
int DATA_new_grid();
// 1 when at least one field is to be fitted.
int DATA_setup_grid(DATA_info* data);
int DATA_get_data(DATA_info* data);
// The analysis of the first values of every field; 0, or -1 (OBJ_analyze).
int DATA_object_analyze();
int DATA_fit_grid(DATA_info* data);
// The grid items of the frame whose grid holds no value (an analysis on a
// grid that no station with a value reaches, a function of such grids)
// lose their values, so that nothing draws or writes them; a grid read
// from an existing grid file stays as its file has it. Their names,
// comma-separated, go into names (size bytes; "" when none). Their count.
int DATA_drop_empty_grids(char* names, int size);
// 1 when grid items a and b of the variable table are one analysis (the
// same variable, units, level and time analysed from the station values,
// as "temp::cf" and "temp::ln", or an operand "temp::cf" of a function and
// the item itself), or one function of the same operands named twice, so
// that their grids go to one file; 0 otherwise.
int DATA_same_grid(int a, int b);
// 1 when grid item i is the one whose grid goes to the file its name
// gives: no other item is the same analysis, or i is the first of those
// drawn by themselves (an operand may hold its values converted to the
// units its function takes), else the first of them; 0 otherwise.
int DATA_grid_writer(int i);
// 1 when the station item or group that starts at item ind writes its raw
// file: no earlier group is the same items (variables, units, times,
// levels, plot types and formats) named again; 0 otherwise.
int DATA_raw_writer(int ind);
int DATA_save_grid(DATA_info* data);
int DATA_free();
int DATA_print();

#endif
