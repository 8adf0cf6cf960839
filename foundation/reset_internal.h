// One reset for tests: every module registers the function that puts its
// state back to the start, and ZOR_reset_all() calls them all, so a test
// fixture starts clean with one call instead of a list of its own.
#ifndef ZOR_RESET_INTERNAL_H
#define ZOR_RESET_INTERNAL_H

using ZOR_reset_fn = void (*)();

// Registers a module reset. Resets run in ascending `order` (the subsystem
// number times 100 plus a position within it; modules whose state others
// read at reset time come first), ties in registration order. Returns a
// value only so that the registration can initialise a file-scope constant.
int ZOR_register_reset(int order, const char* name, ZOR_reset_fn fn);

// Calls every registered reset.
void ZOR_reset_all();

// Number of registered resets (tests of the registry).
int ZOR_reset_count();

// One module's reset as the macro below leaves it for the registry.
struct ZOR_reset_entry {
    int order;
    const char* name;
    ZOR_reset_fn fn;
};

// Registers `fn` from the module's own source file. The entry is constant
// data that the linker gathers into one section, which the registry walks
// when the resets are first asked for: a program start runs no code for
// it and touches none of the modules' pages.
#define ZOR_RESET_REGISTER(order, fn)                                             \
    namespace {                                                                   \
    [[gnu::used, gnu::section("zor_resets"), gnu::aligned(alignof(ZOR_reset_entry))]] \
    const ZOR_reset_entry zor_reset_entry_##fn = {order, #fn, fn};                \
    }

#endif
