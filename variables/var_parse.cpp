// The variable specification parser.
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

void VAR_parse_reset() {}
