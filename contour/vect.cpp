// Vector plot settings read by the plot layer.
#include "contour/vect.h"

#include "foundation/reset_internal.h"

namespace {

int plt_vect = 0;

void VECT_reset_module() { plt_vect = 0; }

}  // namespace

int VECT_set_vect(int value) {
    plt_vect = value;
    return 0;
}

int VECT_get_vect() { return plt_vect; }

ZOR_RESET_REGISTER(710, VECT_reset_module)
