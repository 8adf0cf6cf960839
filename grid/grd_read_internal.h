// Inside the grid file layer: the back-end interface that every grid file
// kind implements, and the test reset.
#ifndef ZOR_GRD_READ_INTERNAL_H
#define ZOR_GRD_READ_INTERNAL_H

#include <cstddef>

#include "grid.h"

// One grid file kind. The handle layer opens the stream of a stream kind
// (or calls `open` for the others), then passes the open handle to the
// operations; each operation works on that handle's own positions. An
// operation left NULL does nothing and returns 0.
struct GRD_backend {
    int type;       // grid file type served
    int stream;     // 1: the handle holds a stdio stream opened by the layer
    int writable;   // 0: opening for writing is refused before the file is touched
    // Whether the first n bytes of a file (n >= 1) are of this kind: 2 when
    // they begin with its mark, 1 when the mark follows a header of other
    // text, 0 when they are not. NULL: the kind is never sniffed (it is
    // found as another kind with the same mark and read by that one).
    int (*identify)(const unsigned char* head, size_t n);
    // Opens a non-stream kind (access 0 or 1); 0, or -1.
    int (*open)(GRD_file* gf, const char* filename, int access);
    int (*getinfo)(GRD_file* gf, GRD_info* info);
    int (*putinfo)(GRD_file* gf, GRD_info* info);
    int (*read)(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum);
    int (*write)(GRD_file* gf, GRD_report* grd, int rep_type, int* grd_num);
    // Called after the layer rewound a stream (or instead, for other kinds).
    int (*rewind)(GRD_file* gf);
    // Releases what the back end keeps in gf->priv (and closes a non-stream
    // kind); the layer closes the stream.
    int (*close)(GRD_file* gf);
    // After a failed read of record k: 1 when record k is there and was
    // refused alone, so that the records after it can still be read; 0 at
    // the end of the file. NULL: a failed read ends the file (the records
    // of the kind are not read apart).
    int (*refused)(const GRD_file* gf, int k);
    // Whether a file whose first bytes no kind claims holds a record of
    // this kind further on (a kind whose records may follow anything): 1
    // or 0. NULL: the first bytes decide.
    int (*find)(const char* filename);
};

// The own text and binary formats, types 1 to 4.
extern const GRD_backend GRD_backend_old;
extern const GRD_backend GRD_backend_zor;
extern const GRD_backend GRD_backend_zorb;
extern const GRD_backend GRD_backend_zor4;
// netCDF, type 11: the own layout (read and written) and model files of
// other producers (read only).
extern const GRD_backend GRD_backend_cdf;
// GRIB, type 21, read through the GRIB decoder and copied raw.
extern const GRD_backend GRD_backend_grib;
// WMO GRID character code, type 22, read only.
extern const GRD_backend GRD_backend_wmo;

// True when the n bytes at b begin with the text `magic`.
bool GRD_head_starts(const unsigned char* b, size_t n, const char* magic);
// Whether the first n bytes begin with "GRID" followed by text: the WMO
// GRID character code (blanks and groups of digits). A "GRID" followed by
// binary octets (a product length and an edition) begins a GRIB product.
bool GRD_head_grid_code(const unsigned char* b, size_t n);

// The value format of text records ("%14.8e" when none is set).
const char* GRD_get_format();
// The value array of grd made ready for its domain's nx times ny values:
// the array it holds is kept when it held old_n values (nx times ny before
// the read changed the domain) and the count is unchanged, else it is
// replaced. NULL (and no array) when the size is not valid or memory runs
// out.
float* GRD_fit_values(GRD_report* grd, long old_n);
// nx times ny of a domain, 0 when either is not positive.
long GRD_domain_points(const Domain& d);
// False for a geometry no grid can have: on a map projection a centre off
// the globe (latitude beyond 90, longitude beyond a whole turn) or a
// spacing that is not a positive number along a side of more than one
// point; on other domains a spacing that is not a finite number. Missing
// fields (-9999) are unknown, not impossible.
bool GRD_domain_possible(const Domain& d);
// The warning that refuses such a record, naming the file.
void GRD_print_impossible(const Domain& d, const char* name);
// 1 when the stream cannot be positioned (standard input, a FIFO).
int GRD_is_sequential(const GRD_file* gf);

// The module header record: the header of the grid file last opened for
// its domain, for filling the grid table or for a file series.
GRD_info* GRD_module_info();

// Test support: closes every open handle and puts the settings back.
void GRD_read_reset_module();
// Test support: the module header record back to zero.
void GRD_search_reset_module();

#endif
