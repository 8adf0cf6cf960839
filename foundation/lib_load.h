// Shared libraries loaded on first use.
//
// Loading a shared library and its dependencies costs every run of the
// program, also the ones that never call it (the option help, a PostScript
// page). The libraries the program calls only on some paths are therefore
// not linked: a file beside this one (x11_load.cpp, png_load.cpp,
// jp2_load.cpp, zlib_load.cpp) defines every function of the library the
// program calls, under the library's own name and with the type its header
// declares, and the first call loads the library with dlopen() and
// forwards to it. The callers include the library's header and call it as
// usual; a function added to a caller needs its line in that file, or the
// program does not link.
//
// A library that cannot be loaded is reported once; every function of it
// then does nothing and returns its type's zero (a null pointer, 0) or,
// where zero means success, the library's own failure value, so the
// callers take the failure they already handle (a null structure from a
// create function, an error status).
#ifndef ZOR_LIB_LOAD_H
#define ZOR_LIB_LOAD_H

namespace zor_lib {

// One library loaded on demand.
struct Lib {
    const char* title;           // its name in the message when it cannot be loaded
    const char* soname;          // file name the runtime linker knows it by
    const char* env;             // variable naming another file to load instead (tests), or nullptr
    const char* const* names;    // every function forwarded to it, checked at loading; nullptr ends
    void* handle = nullptr;      // set once loaded
    int state = 0;               // 0 not tried, 1 loaded, -1 not available
};

// The library's handle, loading it on the first call; nullptr when it
// cannot be loaded (then one message names the library and the reason).
void* open(Lib& lib);

// The function `name` of the library, nullptr when it is not available.
void* symbol(Lib& lib, const char* name);

// Calls f with the arguments, or returns `fail` when f is not available.
template <typename R, typename F, typename... A>
inline R call_or(R fail, F f, A... a) {
    if (f == nullptr) return fail;
    return f(a...);
}

// Calls f with the arguments, or returns the zero of its result type when f
// is not available.
template <typename F, typename... A>
inline auto call(F f, A... a) -> decltype(f(a...)) {
    using R = decltype(f(a...));
    if (f == nullptr) return R();
    return f(a...);
}

}  // namespace zor_lib

// The body of a forwarding function: the library's function of the same
// name, resolved once, called with the arguments.
#define ZOR_LIB_FORWARD(lib, name, ...)                                                          \
    static const auto zor_fn = reinterpret_cast<decltype(&::name)>(zor_lib::symbol(lib, #name)); \
    return zor_lib::call(zor_fn __VA_OPT__(, ) __VA_ARGS__)

// The same for a function whose zero result means success: `fail` when the
// library is not available.
#define ZOR_LIB_FORWARD_OR(lib, fail, name, ...)                                                  \
    static const auto zor_fn = reinterpret_cast<decltype(&::name)>(zor_lib::symbol(lib, #name)); \
    return zor_lib::call_or<decltype(zor_fn(__VA_ARGS__))>(fail, zor_fn __VA_OPT__(, ) __VA_ARGS__)

#endif
