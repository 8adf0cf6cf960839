// City database files: one station per line (name, state, region, id,
// priority token, latitude, longitude, elevation, WMO number, count), read
// record by record, found through the resources city_file and file_path,
// and single stations looked up without building a table.
#ifndef ZOR_CTY_READ_H
#define ZOR_CTY_READ_H

#include "bulletins.h"

// Clears name and id, sets wmo, lat, lon and el to -9999. Returns 0.
int CTY_data_init(CTY_data* data);
// Opens filename for reading (f_access 0) or writing (1) as the one open
// city file, closing the one open before. Returns the stream's descriptor
// number, -1 on failure.
int CTY_open(const char* filename, int f_access, int f_type);
int CTY_getinfo(int city_fd, CTY_info* info);
int CTY_rewind(int city_fd);
int CTY_close(int city_fd);
// Reads the next record; a line that does not hold a record is passed
// over. Returns the number of fields read, -1 at the end of the file or
// when no file is open.
int CTY_read(int city_fd, CTY_data* city);
// Finds and opens the city database (resource city_file, else city_file,
// else "sao.cty", in the directory file_path); *num_stats gets the
// estimated record count. Returns the descriptor number or -1.
int CTY_open_file(const char* city_file, int* num_stats);
// Looks station id up by id, name or five-digit WMO number. 1 found, 0 not.
int CTY_get(const char* city_file, const char* id, CTY_data* data);
int CTY_get_loc(const char* city_file, const char* id, float* lat, float* lon);

#endif
