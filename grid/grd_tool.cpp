// Grid tools: the function-name tests.
#include "grid/grd_tool.h"

#include <cstring>

// The text of str before its first '-', at most 9 characters.
static void func_name(const char* str, char* name) {
    int i = 0;
    if (str != nullptr)
        for (; i < 9 && str[i] != '\0' && str[i] != '-'; i++) name[i] = str[i];
    name[i] = '\0';
}

int GRD_is_vect_func(const char* str) {
    char name[10];
    func_name(str, name);
    return (strcmp(name, "grad") == 0 || strcmp(name, "vdiff") == 0) ? 1 : 0;
}

int GRD_is_math_func(const char* str) {
    static const char* const math[] = {
        "copy",   "max",    "min",    "add",   "sum",    "avg",   "interp", "sub",   "thick",
        "mul",    "mod",    "sqrt",   "pow",   "exp",    "log",   "log10",  "abs",   "div",
        "sin",    "cos",    "tan",    "asin",  "acos",   "atan",  "atan2",  "dx",    "dy",
        "dewp",   "rhum",   "wetblb", "show",  "wchill", "wchill2", "heat", "theta", "thetae",
        "vtemp",  "thetav", "vapor",  "shum",  "mixrat", "wspd",  "spd",    "mag",   "wdir",
        "dir",    "dot",    "cross",  "ugeos", "vgeos",  "uq",    "vq",     "lapl",  "conv",
        "diverg", "def1",   "def2",   "vconv", "rvort",  "avort", "adv"};
    char name[10];
    func_name(str, name);
    if (strcmp(name, "wind") == 0) return 20;
    if (strcmp(name, "vect") == 0) return 21;
    if (strcmp(name, "stream") == 0 || strcmp(name, "strm") == 0) return 23;
    for (const char* m : math)
        if (strcmp(name, m) == 0) return 10;
    return 0;
}
