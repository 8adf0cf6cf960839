// Surface observations: clearing and validating SFC_report records, the
// printer settings, comparing and merging two reports, the cloud summary and
// synoptic code conversions, the one-line print layouts and the full report
// text.
#ifndef ZOR_SFC_TOOL_H
#define ZOR_SFC_TOOL_H

#include "foundation.h"
#include "variables.h"

// Text of one value column (SFC_set_print_str), terminator included.
#define SFC_PRINT_STR_LEN 60

// Record and settings.
int SFC_initialize(SFC_report* report);
int SFC_check_valid(SFC_report* rep, int flag);
int SFC_set_metric(int value);
int SFC_set_miss_dash(void);
int SFC_set_print(int type);
int SFC_set_in_file(void);
// str holds SFC_PRINT_STR_LEN bytes.
int SFC_set_print_str(float val, const char* iunits, const char* ounits, const char* format, char* str);

// Comparing and merging.
int SFC_compare(const SFC_report* rep1, const SFC_report* rep2);
int SFC_update(SFC_report* rep1, const SFC_report* rep2, int lev);

// Cloud summary and synoptic code figures.
int WX_set_cloud(const SFC_report* report, char* cover, float* hght);
float SYN_visibility(int vis);
float SYN_ceiling(int cb);
int SYN_ceiling_to_code(int cb);
// wx_str holds 7 bytes.
int SYN_weather(int wx, char* wx_str);
int SYN_auto_weather(int wx, char* wx_str);

// Printing.
int SFC_print_line(M_type level, const SFC_report* report);
int SFC_print_report(const SFC_report* report);

#endif
