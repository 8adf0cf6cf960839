// Plot labels: the label type.
#include "plot/plt_labl.h"
#include "plot/plt_labl_internal.h"
#include "foundation/reset_internal.h"

namespace {
int label_type = 0;
}  // namespace

void PLT_reset_module() { label_type = 0; }

int PLT_get_label_type() { return label_type; }

int PLT_set_label_type(int val) {
    label_type = val;
    return 0;
}

ZOR_RESET_REGISTER(501, PLT_reset_module)
