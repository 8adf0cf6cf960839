// Shared between the source files of the sounding record module, and test
// support.
#ifndef ZOR_UA_TOOL_INTERNAL_H
#define ZOR_UA_TOOL_INTERNAL_H

#include "upperair.h"

// 1 once UPA_set_miss_dash was called (ua_tool.cpp).
int UPA_get_miss_dash();

// The current file's information (ua_tool.cpp).
UPA_info* UPA_get_info();

// Test support: file information and date zeroed, blanks for missing values.
void UPA_reset_module();

// The vertical-level menu (ua_station.cpp).
MENU_item* UPA_get_level_menu();

// Test support: station access and prompt state back to the start, the
// built-in level menu (ua_station.cpp).
void UPA_reset_station_module();

#endif
