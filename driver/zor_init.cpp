// The library's start-up: each layer's registrations, lowest floor first.
#include "driver/zor_init.h"

#include "contour/cont_hooks.h"
#include "foundation/files.h"
#include "grid/grd_hooks.h"
#include "map/region_hooks.h"
#include "station/raw_hooks.h"
#include "variables/var_hooks.h"

int ZOR_init() {
    // What a program writes to its standard output is checked at its end.
    FILE_guard_stdout();
    VAR_register_hooks();
    MAP_register_hooks();
    GRD_register_hooks();
    CONT_register_hooks();
    RAW_register_hooks();
    return 0;
}
