// Loads a shared library on first use (see lib_load.h).

#include "foundation/lib_load.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "foundation/mess.h"

namespace zor_lib {

namespace {

// Opens the file and checks that it has every function the program calls;
// nullptr with the reason in err.
void* load_from(const char* file, const char* const* names, std::string& err) {
    void* h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = dlerror();
        err = e ? e : file;
        return nullptr;
    }
    for (const char* const* n = names; n && *n; n++) {
        if (dlsym(h, *n) == nullptr) {
            err = std::string(file) + ": no function " + *n;
            dlclose(h);
            return nullptr;
        }
    }
    return h;
}

}  // namespace

// The program calls the libraries from one thread only.
void* open(Lib& lib) {
    if (lib.state != 0) return lib.handle;
    std::string err;
    const char* forced = lib.env ? std::getenv(lib.env) : nullptr;
    lib.handle = load_from(forced && *forced ? forced : lib.soname, lib.names, err);
    lib.state = lib.handle ? 1 : -1;
    if (lib.handle == nullptr) MESS_print(M_ERROR, "%s library not available: %s\n", lib.title, err.c_str());
    return lib.handle;
}

void* symbol(Lib& lib, const char* name) {
    void* h = open(lib);
    return h ? dlsym(h, name) : nullptr;
}

}  // namespace zor_lib
