// The registry of module resets used by the tests.
#include "foundation/reset_internal.h"

#include <algorithm>
#include <vector>

namespace {

struct Entry {
    int order;
    int seq;
    const char* name;
    ZOR_reset_fn fn;
};

// The entries the modules leave in the section "zor_resets" (in the order
// their files were linked), then those registered while the program runs.
extern "C" const ZOR_reset_entry __start_zor_resets[] __attribute__((weak));
extern "C" const ZOR_reset_entry __stop_zor_resets[] __attribute__((weak));

std::vector<Entry>& registry() {
    static std::vector<Entry> entries = [] {
        std::vector<Entry> linked;
        for (const ZOR_reset_entry* e = __start_zor_resets; e != nullptr && e < __stop_zor_resets; ++e) {
            if (e->fn == nullptr) continue;
            bool seen = false;
            for (const Entry& l : linked) seen = seen || l.fn == e->fn;
            if (!seen) linked.push_back({e->order, static_cast<int>(linked.size()), e->name, e->fn});
        }
        return linked;
    }();
    return entries;
}

}  // namespace

// A registration while the program runs appends; the entries are put in
// order when the resets are called.
int ZOR_register_reset(int order, const char* name, ZOR_reset_fn fn) {
    auto& entries = registry();
    if (fn == nullptr) return -1;
    for (const Entry& e : entries)
        if (e.fn == fn) return 0;
    entries.push_back({order, static_cast<int>(entries.size()), name, fn});
    return 0;
}

void ZOR_reset_all() {
    auto& entries = registry();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    for (const Entry& e : entries) e.fn();
}

int ZOR_reset_count() { return static_cast<int>(registry().size()); }
