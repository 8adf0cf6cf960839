// Grid tools (subsystem 6); the function-name tests (Part 0.6).
#ifndef ZOR_GRD_TOOL_H
#define ZOR_GRD_TOOL_H

int GRD_is_vect_func(const char* str);
int GRD_is_math_func(const char* str);

#endif
