// What the map layer lends to the floors below it, registered at start-up:
// the decoder and printer of domain texts (resource converters, image
// files).
#include "foundation/domain.h"
#include "map/region.h"

namespace {
[[maybe_unused]] const int registered = DOM_set_text(DOM_decode, DOM_print);
}
