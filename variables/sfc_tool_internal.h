// Shared between the source files of the surface module, and test support.
#ifndef ZOR_SFC_TOOL_INTERNAL_H
#define ZOR_SFC_TOOL_INTERNAL_H

// Printer settings (sfc_tool.cpp).
int SFC_get_metric();
int SFC_get_miss_dash();
int SFC_get_print();

// Test support: settings back to metric 0, blanks for missing values,
// print type 2, and the column table of print type 6 forgotten.
void SFC_reset_module();
// The column table of print type 6 forgotten (sfc_print.cpp).
void SFC_print_reset();

#endif
