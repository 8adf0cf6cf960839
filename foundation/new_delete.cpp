// The program's allocation functions: those of the C++ runtime, each in
// a page of its own far from the rest, made by malloc and free here beside
// the other functions of a start, whose every run allocates.
#include <cstdlib>
#include <new>

#include "foundation/start_path.h"

// The sanitizers bring their own, which check every allocation (GCC names
// them by macros, clang by its feature test).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZOR_SANITIZER_ALLOCATES 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(ZOR_SANITIZER_ALLOCATES)

ZOR_START_PATH void* operator new(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

ZOR_START_PATH void operator delete(void* p) noexcept { std::free(p); }
ZOR_START_PATH void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#endif
