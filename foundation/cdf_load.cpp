// Loads the netCDF library on first use (see cdf_load.h).

#include "foundation/cdf_load.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "foundation/mess.h"

#ifndef ZOR_NETCDF_SONAME
// A build can define a versioned file name instead; load() then still falls back to plain
// libnetcdf.so when that one cannot be used.
#define ZOR_NETCDF_SONAME "libnetcdf.so"
#endif

namespace {

// Every function used, with its type taken from netcdf.h.
#define ZOR_NC_FUNCS(X)                                                                                  \
    X(ncopen) X(nccreate) X(ncclose) X(ncendef) X(ncinquire) X(ncdimdef) X(ncdimid) X(ncdiminq)          \
        X(ncvardef) X(ncvarid) X(ncvarinq) X(ncvarget) X(ncvarget1) X(ncvarput) X(ncvarput1) X(ncattinq) \
            X(ncattget) X(ncattput)

// Holds one pointer per name in ZOR_NC_FUNCS, typed from the netcdf.h declaration, so a wrapper
// that passes wrong arguments fails to compile. ok becomes true only when ncopts and all those
// functions were found.
struct Lib {
    bool ok = false;
    // Points at the library's own variable, so a write through it takes effect in the library at
    // once.
    int* opts = nullptr;
    int* err = nullptr;  // the status of the last call (NULL: not found)
#define ZOR_NC_MEMBER(name) decltype(&::name) name = nullptr;
    ZOR_NC_FUNCS(ZOR_NC_MEMBER)
#undef ZOR_NC_MEMBER
};

// Keeps the error mode outside the library: load() copies it in, and it answers zor_ncopts_get()
// when there is no library.
int opts_value = NC_VERBOSE | NC_FATAL;

// Resolves everything from one library file; false with the reason in err.
bool load_from(const char* file, Lib& lib, std::string& err) {
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call. RTLD_LOCAL keeps the library's names out of the global scope.
    void* h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        // dlerror() may return null, from which a std::string must not be built, so the file name
        // stands in.
        const char* e = dlerror();
        err = e ? e : file;
        return false;
    }
    // Filled apart from the caller's lib, which therefore stays untouched when a symbol is
    // missing.
    Lib got;
    // A program that links the library itself and uses ncopts holds the
    // live copy of the variable, found only in the global scope.
    got.opts = static_cast<int*>(dlsym(RTLD_DEFAULT, "ncopts"));
    if (got.opts == nullptr) got.opts = static_cast<int*>(dlsym(h, "ncopts"));
    // ncerr is optional: its absence does not clear all, and zor_ncerr_get() then reports 0.
    got.err = static_cast<int*>(dlsym(RTLD_DEFAULT, "ncerr"));
    if (got.err == nullptr) got.err = static_cast<int*>(dlsym(h, "ncerr"));
    bool all = got.opts != nullptr;
    std::string missing = all ? "" : "ncopts";
// Only the first missing name is kept for the message, though the remaining ones are still looked
// up.
#define ZOR_NC_RESOLVE(name)                                                      \
    got.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));              \
    if (got.name == nullptr) {                                                    \
        all = false;                                                              \
        if (missing.empty()) missing = #name;                                     \
    }
    ZOR_NC_FUNCS(ZOR_NC_RESOLVE)
#undef ZOR_NC_RESOLVE
    if (!all) {
        err = std::string(file) + ": no symbol " + missing;
        // The pointers in got are dead after this, so got must not be copied out on this path.
        dlclose(h);
        return false;
    }
    got.ok = true;
    // The handle is deliberately left open on success, since the copied pointers are valid only
    // while the library stays loaded.
    lib = got;
    return true;
}

Lib load() {
    Lib lib;
    std::string err;
    // ZOR_NETCDF_LIB names another library file (the tests use it to check
    // the message for a missing library).
    const char* forced = std::getenv("ZOR_NETCDF_LIB");
    // A forced name is tried alone, without fallback, so that its own error is reported; an empty
    // value counts as unset.
    if (forced != nullptr && *forced != '\0') {
        load_from(forced, lib, err);
    } else if (!load_from(ZOR_NETCDF_SONAME, lib, err)) {
        // The second attempt overwrites err; if both fail, the message gives the reason for the
        // configured name.
        std::string first = err;
        if (!load_from("libnetcdf.so", lib, err)) err = first;
    }
    if (!lib.ok) {
        MESS_print(M_ERROR, "netCDF library not available: %s\n", err.c_str());
        return lib;
    }
    *lib.opts = opts_value;
    return lib;
}

// The static is initialised once, so a failed load is remembered too: it is not retried and its
// message appears once.
const Lib& lib() {
    static const Lib loaded = load();
    return loaded;
}

}  // namespace

int zor_ncerr_get() { return lib().ok && lib().err != nullptr ? *lib().err : 0; }

int zor_ncopts_get() { return lib().ok ? *lib().opts : opts_value; }

void zor_ncopts_set(int opts) {
    // Stored before lib() is called, because that call may run load(), which copies opts_value
    // into the library.
    opts_value = opts;
    if (lib().ok) *lib().opts = opts;
}

// In this and the following wrappers ok is tested first, because after a failed load the function
// pointers are still null.
int zor_ncopen(const char* path, int mode) { return lib().ok ? lib().ncopen(path, mode) : -1; }
int zor_nccreate(const char* path, int cmode) { return lib().ok ? lib().nccreate(path, cmode) : -1; }
int zor_ncclose(int ncid) { return lib().ok ? lib().ncclose(ncid) : -1; }
int zor_ncendef(int ncid) { return lib().ok ? lib().ncendef(ncid) : -1; }
int zor_ncinquire(int ncid, int* ndimsp, int* nvarsp, int* nattsp, int* unlimdimp) {
    return lib().ok ? lib().ncinquire(ncid, ndimsp, nvarsp, nattsp, unlimdimp) : -1;
}
int zor_ncdimdef(int ncid, const char* name, long len) { return lib().ok ? lib().ncdimdef(ncid, name, len) : -1; }
int zor_ncdimid(int ncid, const char* name) { return lib().ok ? lib().ncdimid(ncid, name) : -1; }
int zor_ncdiminq(int ncid, int dimid, char* name, long* lenp) {
    return lib().ok ? lib().ncdiminq(ncid, dimid, name, lenp) : -1;
}
int zor_ncvardef(int ncid, const char* name, nc_type xtype, int ndims, const int* dimidsp) {
    return lib().ok ? lib().ncvardef(ncid, name, xtype, ndims, dimidsp) : -1;
}
int zor_ncvarid(int ncid, const char* name) { return lib().ok ? lib().ncvarid(ncid, name) : -1; }
int zor_ncvarinq(int ncid, int varid, char* name, nc_type* xtypep, int* ndimsp, int* dimidsp, int* nattsp) {
    return lib().ok ? lib().ncvarinq(ncid, varid, name, xtypep, ndimsp, dimidsp, nattsp) : -1;
}
int zor_ncvarget(int ncid, int varid, const long* startp, const long* countp, void* ip) {
    return lib().ok ? lib().ncvarget(ncid, varid, startp, countp, ip) : -1;
}
int zor_ncvarget1(int ncid, int varid, const long* indexp, void* ip) {
    return lib().ok ? lib().ncvarget1(ncid, varid, indexp, ip) : -1;
}
int zor_ncvarput(int ncid, int varid, const long* startp, const long* countp, const void* op) {
    return lib().ok ? lib().ncvarput(ncid, varid, startp, countp, op) : -1;
}
int zor_ncvarput1(int ncid, int varid, const long* indexp, const void* op) {
    return lib().ok ? lib().ncvarput1(ncid, varid, indexp, op) : -1;
}
int zor_ncattinq(int ncid, int varid, const char* name, nc_type* xtypep, int* lenp) {
    return lib().ok ? lib().ncattinq(ncid, varid, name, xtypep, lenp) : -1;
}
int zor_ncattget(int ncid, int varid, const char* name, void* ip) {
    return lib().ok ? lib().ncattget(ncid, varid, name, ip) : -1;
}
int zor_ncattput(int ncid, int varid, const char* name, nc_type xtype, int len, const void* op) {
    return lib().ok ? lib().ncattput(ncid, varid, name, xtype, len, op) : -1;
}
