// Line readers, byte swapping and number packing.
#ifndef ZOR_TOOLS_H
#define ZOR_TOOLS_H

#include <cstdio>

// Line readers.
int fgetline(FILE* ifile, char* string);
int fgetnline(FILE* ifile, char* string, int len);
int fgetstring(FILE* ifile, char* string, int len);
int fget_rawstring(FILE* ifile, char* string, int len);
int fskipline(FILE* ifile);

// Byte order: 0 when swapped, -1 when swapping is off.
int swap_setup(int flag);
int swap_long(unsigned char* ptr);
int swap_longs(unsigned char* ptr, int num);
int swap_double(unsigned char* ptr);
int swap_short(unsigned char* ptr);
int swap_shorts(unsigned char* ptr, int num);
int fread_long_swap(unsigned char* data, FILE* ifile);
int fread_short_swap(unsigned char* data, FILE* ifile);
int fread_double_swap(unsigned char* data, FILE* ifile);
int fwrite_long_swap(const unsigned char* data, FILE* ofile);
int fwrite_short_swap(const unsigned char* data, FILE* ofile);

// Numbers.
float linear_interp(float x, float x1, float x2, float y1, float y2);
int fswap(float* x, float* y);
int float2int(float x);

// ---- WMO station numbers ----
// Station id of a WMO number into `id` (at least 7 bytes); numbers outside
// 0 to 99999 are written as the missing number. Returns 0.
int wmo_to_id(char* id, int wmo);
// WMO number of a prefixed station id: 0 when found; -1 with 99999 when no
// number maps to the id, or -1 with the number itself for five digits.
int id_to_wmo(const char* id, int* wmo);
// ---- end WMO station numbers ----

#endif
