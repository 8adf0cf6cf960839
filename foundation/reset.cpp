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

// Function-local so that registrations made during static initialisation of
// other files find it constructed.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

// Registration happens at every program start, so it only appends; the
// entries are put in order when the resets are first called.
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
