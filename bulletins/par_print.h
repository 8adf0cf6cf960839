// Product extraction from bulletin files: input-file and option setup from
// the resources (with the product lookup file "parse.lup"), the output
// file, the identifier test that keeps only products about wanted
// stations, forecast zones or texts, and the printer of a whole product.
//
// Calling order: PAR_in_file and PAR_set_identifier once; PAR_open; then
// for each product PAR_search, PAR_identifier when identifiers are given,
// and PAR_print for the products to keep.
#ifndef ZOR_PAR_PRINT_H
#define ZOR_PAR_PRINT_H

#include "bulletins.h"

// Buffer size of a bulletin file name or template found by PAR_lookup.
#define PAR_INFILE_LEN 30

// Bulletin-file naming and reading options from in and the resources
// in_file, product and parameter. Returns 0.
int PAR_in_file(const char* in);
// Copies into infile (PAR_INFILE_LEN bytes) the file template of the first
// "parse.lup" entry whose prefix begins the heading product. Returns 1
// found, 0 not found or no product, -1 when "parse.lup" cannot be opened.
int PAR_lookup(const char* product, char* infile);
// Opens the resource out_file, expanded for date, as the product output
// file. Returns 0, -1 when out_file is not set.
int PAR_out_file(Date* date);
// Comma-separated identifier entries; NULL or empty gives none. Returns 0.
int PAR_set_identifier(const char* str);
// Scans the current product for a line that matches an identifier.
// Returns 1 matched, 0 the product ended first, -1 end of file or no file.
int PAR_identifier(int ind);
// 1 when the zone line names zone id (as "MNZ062"), or id is empty.
int PAR_zone_cmp(const char* line, const char* id);
// Prints the current product to the terminal and the output file; flag 1
// closes the file at the product's end. Returns 1 printed, -1 end of
// file, no file, or nothing saved in mode "last".
int PAR_print(int ind, int flag);

#endif
