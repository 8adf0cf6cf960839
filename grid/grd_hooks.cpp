// What the grid layer lends to the floors below it, registered at start-up:
// the calculator's function words for the variable parser.
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {
[[maybe_unused]] const int registered = VAR_set_calc_words(GRD_is_math_func, GRD_is_vect_func);
}
