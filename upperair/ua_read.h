// Upper-air files: the five-character coded groups of the text layouts and
// one set of handle operations over every file type (old coded text 1 and 2,
// own coded text 3 to 5, netCDF 11 and 12, binary station records 41 and
// XML-like text 51; the last two are written only). One file is open at a
// time.
#ifndef ZOR_UA_READ_H
#define ZOR_UA_READ_H

#include "upperair.h"

// File types.
#define UPA_TYPE_OLD_SHORT 1
#define UPA_TYPE_OLD_LONG 2
#define UPA_TYPE_FIXED 3
#define UPA_TYPE_VAR 4
#define UPA_TYPE_VAR_LOC 5
#define UPA_TYPE_CDF_STATION 11
#define UPA_TYPE_CDF_REPORT 12
#define UPA_TYPE_BINARY 41
#define UPA_TYPE_XML 51

// Request kinds of UPA_read besides the mandatory slot numbers 1 to 16.
#define UPA_REQ_SFC 0
#define UPA_REQ_TROP 22
#define UPA_REQ_MWND 23
#define UPA_REQ_ALL 30
#define UPA_REQ_STATION 31
#define UPA_REQ_LOCATE 32

// Coded groups. The encoders write the group into the module's group buffer
// (UPA_encd_str) and return 0, or -1 when they wrote the missing form of the
// open file's type ("99999" in types 1 and 2, else "X"). The decoders read
// at most five characters and store -9999 for a missing value.
int encd_ph(float pres, float hght);
int decd_ph(const char* str, float* pres, float* hght);
int encd_td(float temp, float dewpt);
int decd_td(const char* str, float* temp, float* dewpt);
int encd_wd(float dir, float spd);
int decd_wd(const char* str, float* dir, float* spd);
// The group last encoded.
const char* UPA_encd_str();

// Handle operations.
int UPA_chktype(const char* filename);
int UPA_open(const char* filename, int f_access, int* f_type);
int UPA_getinfo(int cvt_fd, UPA_info* info);
int UPA_putinfo(int cvt_fd, UPA_info* info);
int UPA_rewind(int cvt_fd);
// A text record that is malformed leaves in the report its station, as far
// as it was read.
int UPA_read(int cvt_fd, UPA_report* report, int rep_type, const int* statnum);
// The number of the malformed record of a text file that made the last
// UPA_read fail (its station word, as far as it was read, into id), or -1
// when that read failed for another reason (the end of the file) or did
// not fail. A malformed record keeps its number and is passed over: when
// it is the record asked for, the records after it stay readable; a number
// below the one asked for is a malformed record after which the file is
// read no further (no record after it could be told from data).
int UPA_read_fault(char* id, int size);
int UPA_write(int cvt_fd, UPA_report* report, int rep_type, int* statnum);
// Closes the open file; -1 when a written one did not reach its end (told,
// and no cut file left).
int UPA_close(int cvt_fd);

#endif
