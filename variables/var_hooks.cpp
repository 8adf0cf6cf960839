// What the variables layer lends to the floors below it, registered when
// the library starts: the model table's names for the date labels.
#include "variables/var_hooks.h"

#include "foundation/date.h"
#include "variables/var_tool.h"

static_assert(VAR_MODEL_LEN <= DATE_MODEL_LEN, "a model name must fit the date labels' buffer");

int VAR_register_hooks() {
    DATE_set_model_namer(VAR_model);
    return 0;
}
