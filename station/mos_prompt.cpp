// The variable prompt of the MOS plotting program: the variable text comes
// from the resource `variable`, else from the "Variable Menu".
#include "station/mos_prompt.h"

#include <cstdio>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "station/mos_prompt_internal.h"
#include "variables/var_tool.h"

namespace {
int var_init = 0;
int variable_prompt = 1;
char variable[512];
}  // namespace

void MOS_reset_prompt_module() {
    var_init = 0;
    variable_prompt = 1;
    variable[0] = '\0';
}

int MOS_set_prompt_variable(int val) {
    variable_prompt = val;
    return 0;
}

int MOS_prompt_variable() {
    if (!var_init) {
        VAR_open_file(nullptr);
        var_init = 1;
    }
    VAR_read_menu();
    if (!variable_prompt) return 0;

    int res;
    const char* v = RES_get("variable");
    if (v != nullptr && *v != '\0') {
        if (std::snprintf(variable, sizeof variable, "%s", v) >= (int)sizeof variable)
            MESS_print(M_WARN, "MOS_prompt_variable: variable cut to %d characters\n", (int)sizeof variable - 1);
        variable_prompt = 0;
        res = 1;
    } else {
        res = VAR_menu("\n        Variable Menu\n", "Enter the variable: ", variable, 3);
        if (FLAG_batch()) variable_prompt = 0;  // one pass in batch mode
        if (res == 0) return 0;
        if (res < 0 && res != -9999) ZOR_exit(0);
    }
    FLAG_set(FL_level_type, 1);  // MOS values are surface values
    VAR_setup(nullptr, variable);
    return res;
}

ZOR_RESET_REGISTER(801, MOS_reset_prompt_module)
