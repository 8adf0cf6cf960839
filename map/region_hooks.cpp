// What the map layer lends to the floors below it, registered when the
// library starts: the decoder and printer of domain texts (resource
// converters, image files), the projection tokens of image files and the
// placing of the station table's stations.
#include "map/region_hooks.h"

#include "bulletins/cty_tool.h"
#include "foundation/domain.h"
#include "graphics/img_tool.h"
#include "map/maptran.h"
#include "map/maptran_table.h"
#include "map/region.h"

namespace {

// A station's projected position in the current domain: 1 when it can be
// shown and lies on the grid domain.
int place_station(float lat, float lon, float* x, float* y) {
    return MAP_tran(lat, lon, x, y) && MAP_in_grid_domain(*x, *y) ? 1 : 0;
}

}  // namespace

int MAP_register_hooks() {
    DOM_set_text(DOM_decode, DOM_print);
    IMG_set_proj_token(MAP_image_token, MAP_proj_token, DOM_exact_text);
    CTY_set_projection(MAP_domain, place_station);
    return 0;
}
