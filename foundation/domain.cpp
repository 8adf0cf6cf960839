// The domain record's initialiser and the registered domain texts.
#include "foundation/domain.h"

#include "foundation/mess.h"

namespace {
// The domain texts' reader and writer, registered by the map layer.
struct TextHooks {
    // Both pointers stay null until DOM_set_text, and each is tested before its call.
    DOM_text_decoder decode = nullptr;
    DOM_text_printer print = nullptr;
};

TextHooks hooks;
}  // namespace

int DOM_init(Domain* domain) {
    // A null record is accepted, so DOM_decode_text can pass its argument on unchecked.
    if (domain == nullptr) return 0;
    domain->proj = ZOR_MISS;
    domain->plat = domain->plon = ZOR_MISS;
    for (float& p : domain->param) p = ZOR_MISS;
    domain->clat = domain->clon = ZOR_MISS;
    domain->dx = domain->dy = ZOR_MISS;
    domain->nx = domain->ny = ZOR_MISS;
    domain->ellipse = 0;
    return 0;
}

// Replaces both hooks together; a null argument puts that text function back to its unregistered
// state.
int DOM_set_text(DOM_text_decoder decode, DOM_text_printer print) {
    hooks.decode = decode;
    hooks.print = print;
    return 0;
}

int DOM_decode_text(const char* str, Domain* domain) {
    if (hooks.decode != nullptr) return hooks.decode(str, domain);
    // Cleared before the error is reported, so a caller that ignores the result finds missing
    // values, not those of an earlier domain.
    DOM_init(domain);
    return MESS_not_initialised("DOM_decode_text");
}

int DOM_print_text(M_type mess, Domain* domain) {
    if (hooks.print != nullptr) return hooks.print(mess, domain);
    return MESS_not_initialised("DOM_print_text");
}
