// netCDF access wrapper: one current file and one index vector over the
// library's version-2 interface. Callers open or select a file, define
// dimensions, variables and attributes, position themselves on a record and
// move single values, strings and hyperslabs.
#ifndef ZOR_CDF_H
#define ZOR_CDF_H

// Most entries of the shape / position vector.
#define CDF_MAX_DIM 10

// netCDF type codes used by the wrapper.
#define CDF_BYTE 1
#define CDF_CHAR 2
#define CDF_SHORT 3
#define CDF_LONG 4
#define CDF_FLOAT 5

// File and error mode.
int CDF_open(const char* filename, int access);
int CDF_set_fd(int val);
int CDF_print_errors(int val);
int CDF_end_def();
// Closes the current file; a file written is put in place (it was written
// under a temporary name) and -1 returned, with a message naming it, when
// it could not be written whole.
int CDF_close();
// Closes the current file as one whose writer gave up on it: a file being
// written is not put in place, and what its name held stays.
int CDF_close_failed();

// Definitions.
int CDF_def_dim(const char* name, int size);
int CDF_set_shape(int num, ...);
int CDF_def_float_var(const char* name);
int CDF_def_long_var(const char* name);
int CDF_def_short_var(const char* name);
int CDF_def_byte_var(const char* name);
int CDF_def_char_var(const char* name);
int CDF_def_var(const char* name, int type, int ndims, ...);
int CDF_put_glob_att(const char* name, const char* value);
int CDF_put_base_att(int id, const char* long_name, const char* units);
int CDF_put_float_range_att(int id, float min, float max);
int CDF_put_long_range_att(int id, long min, long max);
int CDF_put_fill_att(int id);
int CDF_put_long_fill_att(int id, long val);

// Inquiry.
int CDF_get_dim(const char* name);
// Length of dimension dim (-1: the record dimension, i.e. the number of
// records written); -1 when the library cannot tell.
int CDF_get_dim_size(int dim);
int CDF_get_var(const char* name);
// The attribute's bytes go into value without a terminator; the caller
// terminates and must provide room for the whole attribute.
int CDF_get_glob_att(const char* name, char* value);
// A numeric attribute of variable var (NC_GLOBAL for the file) as an
// integer, converted from the attribute's type; -9999 when the attribute is
// missing, empty or not numeric.
long CDF_get_att_long(int var, const char* name);
// A text attribute of variable var into str (at most len - 1 characters,
// terminated); 1, or 0 with str empty when it is missing or not text.
int CDF_get_att_text(int var, const char* name, char* str, int len);
// Number of values of the global attribute; -1 when it is absent.
int CDF_get_glob_att_len(const char* name);

// Position.
int CDF_set_pos(int num, ...);
int CDF_set_range(int num, ...);

// Data access at the current position. Without a file (fd -1) or with a
// variable id of -1 nothing is called: puts give 0, single gets -9999 (bytes
// -1, characters a blank), array gets -1, string gets 0. A read the library
// refuses gives the same values; a refused write gives the library's -1.
// Values are converted between the caller's type and the variable's.
int CDF_put_float(int var, float value);
int CDF_put_long(int var, long value);
int CDF_put_short(int var, short value);
int CDF_put_byte(int var, char value);
int CDF_put_char(int var, char value);
int CDF_put_float_array(int var, float* array);
int CDF_put_byte_array(int var, const char* array);
int CDF_put_str(int var, const char* str);
float CDF_get_float(int var);
double CDF_get_double(int var);
long int CDF_get_long(int var);
char CDF_get_byte(int var);
char CDF_get_char(int var);
int CDF_get_float_array(int var, float* array);
int CDF_get_double_array(int var, double* array);
int CDF_get_byte_array(int var, char* array);
int CDF_get_str(int var, int len, char* str);

#endif
