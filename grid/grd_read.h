// Grid files: the handle interface over every grid file kind, the own
// "ZORGRID" formats, and grid search, reading and saving by file name.
#ifndef ZOR_GRD_READ_H
#define ZOR_GRD_READ_H

#include "foundation.h"
#include "grid.h"
#include "variables.h"

class FILE_namer;

// ---- handles ----
// Opens a grid file into a free slot: f_access 0 reads, 1 writes; *f_type
// the grid file type, 0 to sniff (reading only), receives the type used.
// Returns the handle 0..14, or -1.
int GRD_open(const char* filename, int f_access, int* f_type);
// The grid file type of a file by its first bytes, or -1.
int GRD_chktype(const char* filename);
int GRD_hdr_open(int grd_fd, const char* filename);
int GRD_getinfo(int grd_fd, GRD_info* info);
int GRD_putinfo(int grd_fd, GRD_info* info);
// Reads record *grdnum (rep_type 0 whole, 1 identity, 2 identity with
// labels); *grdnum receives the record read on a whole read. 0, or -1.
int GRD_read(int grd_fd, GRD_report* grd, int rep_type, int* grdnum);
// After a failed GRD_read of record k: 1 when the record is there and was
// refused alone (a GRIB product that cannot be decoded), so that the
// records after it can still be read; 0 at the end of the file or when the
// kind reads no record past a failed one.
int GRD_read_refused(int grd_fd, int k);
int GRD_write(int grd_fd, GRD_report* grd, int rep_type, int* grd_num);
int GRD_rewind(int grd_fd);
int GRD_close(int grd_fd);
// The open file of handle ind; NULL for a free slot or a handle outside 0..14.
GRD_file* GRD_get_gfile(int ind);
int GRD_get_header(int grd_fd, char* header);
long GRD_get_pos(int grd_fd);
int GRD_setpos(int grd_fd, long offset, int grdnum);
int GRD_use_hdr_file(int val);
// Value format of text records: one float conversion ("%14.8e"); 0, or -1
// (with a warning, the format unchanged) for any other text.
int GRD_set_format(const char* str);

// ---- search, reading and saving ----
int GRD_search(int grd_fd, GRD_report* grids, VAR_data* params, int type, int num);
// As GRD_search for piece file ind of the mosaic: each matching grid is
// placed into its mosaic grid (made on the first match); the grids still
// empty afterwards are reported. 1 when every request was found here.
int GRD_search_piece(int grd_fd, int ind, GRD_report* grids, VAR_data* params, int num);
int GRD_read_file(const char* filename, GRD_report* grid, GRD_info* info, int* type);
int GRD_read_file_date(Date* date, const char* extra, GRD_report* grid, GRD_info* info, int* type);
// As GRD_read_file_date, the file (and header file) named by namer's
// convention: the current naming convention is neither used nor changed.
int GRD_read_file_named(FILE_namer& namer, const Date* date, const char* extra, GRD_report* grid, GRD_info* info,
                        int* type);
int GRD_get_file_domain(const char* filename, Domain* domain);
int GRD_get_file_date_domain(Date* date, Domain* domain);
int GRD_save_file(const char* filename, GRD_report* grid, GRD_info* info, int type);
// Fill the grid table for every item of the variable table from a grid
// file, or from the file (or the mosaic's piece files) of a date; derived
// items are computed and every grid item is saved when out_file asks for
// grid output. 1, or -1 when the (single) file cannot be opened.
int GRD_search_file(const char* filename);
int GRD_search_file_date(Date* date);
// The open handle, or -1 when nothing was opened.
int GRD_open_out_file(const char* filename, int type);
int GRD_save_grid(int grd_fd, GRD_report* grid, GRD_info* info);
int GRD_read_check(const char* filename, GRD_report* grid, GRD_info* info, int* type, Domain* domain);

#endif
