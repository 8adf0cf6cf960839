// GRIB decoding: product framing and headers of editions 0 to 2, the bit
// reader and number formats, the edition 0 and 1 product definition, grid
// description, bit map and data sections, parameter units, and the
// edition-2 fields: identification, grid and product definitions, the
// parameter table and the data sections. The decoder
// reads the stream of an open GRIB grid file (type 21), which the grid layer
// lends it for the file's handle; one product is decoded at a time.
#ifndef ZOR_GRIB_MOD_H
#define ZOR_GRIB_MOD_H

// The shared constants (include/grib.h): this header has the same name.
#include <grib.h>

#include <cstdio>

#include "foundation.h"

// ---- the input ----
// Fills *stream with the stream of the grid-file handle grd_fd: 1, or 0
// for a handle without an open file.
using GRIB_stream_source = int (*)(int grd_fd, GRIB_stream* stream);
// Registers the grid layer's handle lookup (grid/grd_hooks.cpp, when the
// library starts: ZOR_init); the decoder reads nothing without it. 0.
int GRIB_set_stream_source(GRIB_stream_source source);
// 1 when the lookup is registered; else 0, with an error message for `fn`
// naming the missing start-up call. Every read of a stream asks this.
int GRIB_ready(const char* fn);

// Places a GRIB stream at offset pos, as fseek does; a place within the
// bytes the stream has read ahead is reached without asking the system
// (the library's own seek asks it every time, which costs more than
// stepping through a small message's sections). 0, or -1 on failure.
int GRIB_seek(FILE* f, long pos);

// ---- framing and product headers ----
// Reads the product header (if any) and the indicator of the next product:
// 1 found, 0 not recognised, -1 end of the file.
int GRIB_header(int grd_fd);
int GRIB_header_zor(int grd_fd);
int GRIB_header_ldm(int grd_fd, long old_pos);
int GRIB_header_raw(int grd_fd, long old_pos);
int GRIB_header_old_zor(int grd_fd);
// Scans to the next magic and reads the indicator; the byte count of the
// last read (0 at the end of the file).
int GRIB_search(int grd_fd);
// The offset of the first GRIB product (magic "GRIB" or "GRID") that the
// decoder can frame in the stream of grid-file handle grd_fd, at offset
// `at` or after it, whatever comes before it; -1 when none. BUFR products
// are passed over. The stream is left anywhere.
long GRIB_find_product(int grd_fd, long at);
// Where the product after the current one begins (called right after
// GRIB_header); seeks there when `where` is non-zero. 0 for a product
// length that does not fit the file, -1 at the end of the input.
int GRIB_next(int grd_fd, int where);
int GRIB_get_version();
// The length the indicator of the product framed last states when its
// sections, by their own lengths, end with the end marker elsewhere (the
// product is then framed by its sections), or when the product cannot be
// framed (GRIB_get_unframed); -2 for a stated length of 2^62 octets or
// more. -1 when the stated length holds.
long GRIB_get_stated_len();
// Whether the product framed last cannot be framed: its end marker stands
// neither after its sections nor at its stated length, or its stated
// length runs past the start of another product that can be framed, and
// another magic follows its own (or its stated length lies inside the
// file). It cannot be read; GRIB_next gives the offset right after its
// magic, where the search for the next product resumes.
bool GRIB_get_unframed();
// The offset of a product that can be framed which begins inside the
// product framed last, before the end marker at its stated length (which
// is then that product's, or a later one's): the product framed last then
// cannot be framed. -1 when none.
long GRIB_get_inner();
// The first end marker "7777" that the last search for a product's magic
// passed over (a product that cannot be recognised, its magic damaged,
// ended there): its offset, or -1 when none. *from and *to (when not NULL)
// get the offsets where the search began and ended (at the magic found, or
// at the end of the file).
long GRIB_get_passed(long* from, long* to);
// The length of the product framed last as framed; -1 when it states none.
long GRIB_get_prod_len();
// The reference date of the file's first product; 0, or -1 on a short read.
int GRIB_get_info(int grd_fd, GRD_info* info);
// The raw bytes of the product at the start of the record last positioned
// (GRD_get_pos), header included, into *data (allocated with malloc when
// NULL); the count read, or -1.
int GRIB_get_raw(int grd_fd, char** data, int* size);
// Copies the first 18 characters of the header text (no terminator).
int GRIB_get_WMO_header(int grd_fd, char* header);
// Fourth letter of the magic last read ('B', 'D' or 'R').
char GRIB_get_type(int grd_fd);

// ---- edition 2 section stepping ----
int GRIB_read_section(int grd_fd);
int GRIB_get_sect();
int GRIB_get_slen();
int GRIB_skip_section(int grd_fd);

// ---- bit reading and number formats ----
// The next packed value of the current width; -1 when the stream ends.
int GRIB_bit_read(int grd_fd);
// 1 when the next grid point has a value (always without a bit map).
int GRIB_BMB_read();
float GRIB_flt_conv(unsigned char* pc);
float GRIB_scl_conv(unsigned char* pc);
float GRIB_ieee_float_conv(unsigned char* pc);
// Number of jumps between packed values in one row above which the data
// are judged corrupt (-1 or 0: no test). Returns 0.
int GRIB_set_max_bad(int val);
int GRIB_get_max_bad();

// ---- edition 0 and 1 sections ----
// Product definition: 1, or -1 on a short or broken section.
int GRIB_PDB(int grd_fd, GRD_report* grd, int rep_type);
// Decodes a product definition held in data (index m holds octet m; at
// least 56 bytes). Returns 1; 0 (with a warning) when its time has no
// time code (more days or months than their codes hold, an hour past 999,
// a time range indicator without a form in the code).
int GRIB_decode_PDB(unsigned char* data, GRD_report* grd);
int GRIB_set_var(GRD_report* grd);
// Grid description: 1 (also without one), 0 for a grid that cannot be
// taken, -1 on a short read.
int GRIB_GDB(int grd_fd, GRD_report* grd);
// Fills the domain of a predefined grid number; others leave it. Returns 1.
int GRIB_set_domain(int type, Domain* domain);
// Bit map: 1 (also without one), 0 without memory or for a broken section,
// -1 on a short read.
int GRIB_BMB(int grd_fd, GRD_report* grd);
// Binary data into grd->grid: 1, 0 for a product that cannot be unpacked,
// -1 when the section header cannot be read.
int GRIB_BDB(int grd_fd, GRD_report* grd);

// ---- edition 2 fields ----
// Reads one field of an edition-2 message from the section header the
// stream stands at (the first section after the indicator, or the first
// section of a later field of the same message) through its data section;
// rep_type 1 or 2 asks for the identity only (the data section skipped;
// the bit map is kept for the message's later fields). After the data section one more section header is read:
// GRIB_get_sect() is then -1 when the message ended with "7777", or the
// number of the section that begins the next field, whose header lies five
// bytes before the stream position. 1 read; 0 or -1 when the field cannot
// be read (with a message).
int GRIB_read_field(int grd_fd, GRD_report* grd, int rep_type);
// Section 1 (centre and reference time): 1, or 0 when it cannot be read.
int GRIB_IDS(int grd_fd, GRD_report* grd);
// Section 3 (grid): 1 (also for a grid template that is not read: its
// domain is then all missing), or 0 when it cannot be read or the grid is
// too large.
int GRIB_GDS(int grd_fd, GRD_report* grd);
// Section 4 (what the field is): 1, or 0 when it cannot be read.
int GRIB_PDS(int grd_fd, GRD_report* grd);
// Section 5 (data representation): 1, or 0 when it cannot be read.
int GRIB_DRS(int grd_fd, GRD_report* grd);
// Section 6: 1 when a bit map is in force, 0 when there is none.
int GRIB_BMS(int grd_fd);
// Section 7 into grd->grid: 1, or 0 when the values cannot be decoded.
int GRIB_DS(int grd_fd, GRD_report* grd);
int GribParam_init(GribParam* param);
// The parameter table entry of a parameter of centre src (read once from
// "grib2_var.lup" of the file_path directory); without an entry its code
// is discipline * 1,000,000 + category * 1000 + number, without the file
// -9999.
GribParam GRIB_get_ver2_param(int src, int disc, int cat, int param);

// ---- parameter units ----
int GRIB_units(GRD_report* grd);
const char* GRIB_cdf_units(int var_id);

#endif
