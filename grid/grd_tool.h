// Grid tools; the function-name tests.
#ifndef ZOR_GRD_TOOL_H
#define ZOR_GRD_TOOL_H

int GRD_is_vect_func(const char* str);
int GRD_is_math_func(const char* str);

#endif
