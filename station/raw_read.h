// Raw station files: a short text header (magic "ZORRAW", date label,
// description and an optional field list ending with "$"), then one line per
// station with its id, its position and its values. Up to five files are
// open at once through small integer handles (0 to 4; -1 is no file).
//
// Field arguments carry either a field name or a small integer field code in
// the same pointer: 1 every value (value by value), 2 the identifier, 10 and
// up a value column; -9999 no field. RAW_field_code makes such an argument.
// The kinds of RAW_write are carried the same way (1, 3, 4, 5).
#ifndef ZOR_STATION_RAW_READ_H
#define ZOR_STATION_RAW_READ_H

#include <cstdint>

#include "station.h"

// Number of handles, field-list entries and the widths of the texts.
#define RAW_MAX_FILES 5
#define RAW_MAX_FIELDS 75
#define RAW_LINE_LEN 400

// A field code or write kind passed where a field name may stand.
inline char* RAW_field_code(int code) { return reinterpret_cast<char*>(static_cast<intptr_t>(code)); }

// 1 for a file whose first character is the magic's first letter, 99 for
// any other file, -1 when it cannot be opened.
int RAW_chktype(const char* filename);
// f_access 0 read, 1 write, 2 append; *f_type in and out: 0 detect (read
// only), 1 or 2 raw file with header, 99 headerless. "stdn" is turned into
// "-" in the caller's text. Returns the handle, -1 on failure.
int RAW_open(char* filename, int f_access, int* f_type);
int RAW_getinfo(int raw_fd, RAW_info* info);
int RAW_putinfo(int raw_fd, RAW_info* info);
int RAW_putheader(int raw_fd, const char* header);
int RAW_get_num_field(int raw_fd);
int RAW_get_field_ind(int raw_fd, const char* field);
char* RAW_set_field_name(int raw_fd, const char* field, const char* name);
int RAW_set_field_info(int raw_fd, const char* field, const char* str);
int RAW_set_field_fmt(int raw_fd, const char* field, const char* fmt);
char* RAW_get_field_name(int raw_fd, const char* field);
char* RAW_get_field_info(int raw_fd, const char* field);
char* RAW_get_field_fmt(int raw_fd, const char* field);
int RAW_rewind(int raw_fd);
int RAW_read(int raw_fd, RAW_report* report, const char* rep_type, int* statnum);
int RAW_dec_line(int raw_fd, int ind, RAW_report* report, const char* str);
int RAW_write(int raw_fd, RAW_report* report, const char* rep_type, int* statnum);
int RAW_close(int raw_fd);

#endif
