// The netCDF library, loaded on first use.
//
// The program links no netCDF library: the first call below loads it with
// dlopen(), so runs that never touch a netCDF file do not pay for loading it
// and the many libraries it pulls in. Each function takes the arguments of
// the library's function of the same name without the zor_ prefix and
// returns its result. When the library cannot be loaded, one message says
// so and every function returns -1, as the library does on failure.
#ifndef ZOR_CDF_LOAD_H
#define ZOR_CDF_LOAD_H

#include <netcdf.h>

int zor_ncopen(const char* path, int mode);
int zor_nccreate(const char* path, int cmode);
int zor_ncclose(int ncid);
int zor_ncendef(int ncid);
int zor_ncinquire(int ncid, int* ndimsp, int* nvarsp, int* nattsp, int* unlimdimp);
int zor_ncdimdef(int ncid, const char* name, long len);
int zor_ncdimid(int ncid, const char* name);
int zor_ncdiminq(int ncid, int dimid, char* name, long* lenp);
int zor_ncvardef(int ncid, const char* name, nc_type xtype, int ndims, const int* dimidsp);
int zor_ncvarid(int ncid, const char* name);
int zor_ncvarinq(int ncid, int varid, char* name, nc_type* xtypep, int* ndimsp, int* dimidsp, int* nattsp);
int zor_ncvarget(int ncid, int varid, const long* startp, const long* countp, void* ip);
int zor_ncvarget1(int ncid, int varid, const long* indexp, void* ip);
int zor_ncvarput(int ncid, int varid, const long* startp, const long* countp, const void* op);
int zor_ncvarput1(int ncid, int varid, const long* indexp, const void* op);
int zor_ncattinq(int ncid, int varid, const char* name, nc_type* xtypep, int* lenp);
int zor_ncattget(int ncid, int varid, const char* name, void* ip);
int zor_ncattput(int ncid, int varid, const char* name, nc_type xtype, int len, const void* op);

// The library's error mode (its ncopts flags). Without the library the
// value is kept here; it starts as the library's own default (verbose and
// fatal).
int zor_ncopts_get();
void zor_ncopts_set(int opts);
// The library's status of its last failed call (its ncerr: a system error
// number above 0, a netCDF error below); 0 without the library.
int zor_ncerr_get();

#endif
