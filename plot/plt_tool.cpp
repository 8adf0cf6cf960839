// The plot layer: the plot-area margins.
#include "plot/plt_tool.h"

#include "foundation/reset_internal.h"
#include "plot/plt_tool_internal.h"

namespace {

float view_offset = 0.0f;

}  // namespace

void PLT_tool_reset_module() { view_offset = 0.0f; }

int PLT_set_view_offset(float offset) {
    view_offset = offset;
    return 0;
}

float PLT_get_view_offset() { return view_offset; }

ZOR_RESET_REGISTER(502, PLT_tool_reset_module)
