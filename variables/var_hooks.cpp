// What the variables layer lends to the floors below it, registered at
// start-up: the model table's names for the date labels.
#include "foundation/date.h"
#include "variables/var_tool.h"

static_assert(VAR_MODEL_LEN <= DATE_MODEL_LEN, "a model name must fit the date labels' buffer");

namespace {
[[maybe_unused]] const int registered = DATE_set_model_namer(VAR_model);
}
