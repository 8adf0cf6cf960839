// The domain record's initialiser and the registered domain texts.
#include "foundation/domain.h"

namespace {
DOM_text_decoder text_decoder = nullptr;
DOM_text_printer text_printer = nullptr;
}  // namespace

int DOM_init(Domain* domain) {
    if (domain == nullptr) return 0;
    domain->proj = -9999;
    domain->plat = domain->plon = -9999;
    for (float& p : domain->param) p = -9999;
    domain->clat = domain->clon = -9999;
    domain->dx = domain->dy = -9999;
    domain->nx = domain->ny = -9999;
    domain->ellipse = 0;
    return 0;
}

int DOM_set_text(DOM_text_decoder decode, DOM_text_printer print) {
    text_decoder = decode;
    text_printer = print;
    return 0;
}

int DOM_decode_text(const char* str, Domain* domain) {
    return text_decoder != nullptr ? text_decoder(str, domain) : 0;
}

int DOM_print_text(M_type mess, Domain* domain) {
    return text_printer != nullptr ? text_printer(mess, domain) : 0;
}
