// Shared between the source files of the sounding record module, and test
// support.
#ifndef ZOR_UA_TOOL_INTERNAL_H
#define ZOR_UA_TOOL_INTERNAL_H

// 1 once UPA_set_miss_dash was called (ua_tool.cpp).
int UPA_get_miss_dash();

// Test support: file information and date zeroed, blanks for missing values.
void UPA_reset_module();

#endif
