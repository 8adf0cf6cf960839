// Shared between the source files of the upper-air file module, and test
// support.
#ifndef ZOR_UA_READ_INTERNAL_H
#define ZOR_UA_READ_INTERNAL_H

#include <cstdio>

#include "upperair.h"

// Type of the open file, 0 when none is open (ua_read.cpp).
int UPA_file_type();

// netCDF types 11 and 12 (ua_read_cdf.cpp); type is the file's type.
int UPA_cdf_open(const char* filename, int f_access);
// 11 for a file with the dimension "station", else 12; -1 when it does not
// open. The wrapper's current file stays as it was.
int UPA_cdf_kind(const char* filename);
int UPA_cdf_getinfo(int cdf_fd, int type, UPA_info* info);
int UPA_cdf_putinfo(int cdf_fd, int type, UPA_info* info);
int UPA_cdf_read(int cdf_fd, int type, UPA_report* report, int rep_type, int statnum);
int UPA_cdf_write(int cdf_fd, int type, const UPA_report* report, int statnum);
int UPA_cdf_close(int cdf_fd);
void UPA_cdf_reset();

// Binary station records, type 41, and XML-like text, type 51
// (ua_read_out.cpp).
int UPA_bin_putinfo(FILE* ofile, const UPA_info* info);
int UPA_bin_write(FILE* ofile, const UPA_report* report);
int UPA_xml_putinfo(FILE* ofile, const UPA_info* info);
int UPA_xml_write(FILE* ofile, UPA_report* report);
int UPA_xml_close(FILE* ofile);

// Writers' fill-ins of the caller's report when the surface pressure is
// known: an empty significant list gets the surface, an empty wind list the
// surface wind at height 0 (ua_read.cpp).
void UPA_fill_sig_sfc(UPA_report* report);
void UPA_fill_wnd_sfc(UPA_report* report);

// Test support: the open file closed, every setting back to the start.
void UPA_reset_read_module();

#endif
