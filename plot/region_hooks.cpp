// What the map layer lends to the floors below it, registered at start-up:
// the decoder of region and domain texts for the resource converters.
#include "foundation/resrc.h"
#include "plot/region.h"

namespace {
[[maybe_unused]] const int registered = RES_set_domain_decoder(DOM_decode);
}
