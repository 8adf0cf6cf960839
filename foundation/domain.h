// The map and grid domain record (include/foundation.h): its initialiser,
// and the domain texts of the map layer for the floors below it. The map
// layer, which knows regions and projections, registers its text functions
// when the library starts (ZOR_init, map/region_hooks.cpp).
#ifndef ZOR_DOMAIN_H
#define ZOR_DOMAIN_H

#include "foundation.h"

// Every field -9999, ellipse 0. 0.
int DOM_init(Domain* domain);

using DOM_text_decoder = int (*)(const char* str, Domain* domain);
using DOM_text_printer = int (*)(M_type mess, Domain* domain);
// Registers the map layer's DOM_decode and DOM_print. 0.
int DOM_set_text(DOM_text_decoder decode, DOM_text_printer print);
// The registered decoder and printer. Without them (the library was not
// started) an error message and -1; the decoder leaves the domain all
// missing.
int DOM_decode_text(const char* str, Domain* domain);
int DOM_print_text(M_type mess, Domain* domain);

#endif
