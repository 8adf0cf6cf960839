// Sounding records: clearing reports and levels, the mandatory-level table,
// the current upper-air file's date label and date, the printed reports and
// level and wind tables of soundings, and the station access and prompts of
// a sounding program.
#ifndef ZOR_UA_TOOL_H
#define ZOR_UA_TOOL_H

#include "foundation.h"
#include "upperair.h"

// Records.
int UPA_initialize(UPA_report* report);
int UPA_level_init(UPA_level* lev);
int UPA_mandatory(float p);

// The current file's information.
char* UPA_get_datim();
// Copies at most UPA_DATIM_LEN - 1 characters of str; a longer label is cut.
int UPA_set_datim(const char* str);
int UPA_set_date(const Date* datim);
int UPA_get_date(Date* datim);

// Printed tables show a dash for a missing value from this call on.
int UPA_set_miss_dash();

// Printed reports and tables (through MESS_print at the given levels).
int UPA_print_locate(M_type mess, const UPA_report* report);
int UPA_print_report(M_type mess, const UPA_report* report);
int UPA_print_man(M_type mess, const UPA_report* report);
int UPA_print_sig(M_type mess, const UPA_report* report);
int UPA_print_wnd(M_type mess, const UPA_report* report);
int UPA_print_level(M_type mess1, M_type mess2, int ind, const UPA_level* level);
int UPA_print_wind(M_type mess1, M_type mess2, int ind, const UPA_level* level, const WIND* storm);

// Station access and prompts (ua_station.cpp): the current upper-air input
// file, its stations, and the station and level prompts. Listing, reading
// one after another and searching pass over a malformed record of a text
// file (the reader tells it).
int UPA_in_file();
int UPA_open_file(const char* filename);
int UPA_rewind_file();
int UPA_close_file();
int UPA_list_stations();
int UPA_read_station(UPA_report* report);
int UPA_get_station(const char* id, UPA_report* report);
int UPA_set_prompt(int val);
int UPA_set_prompt_level(int val);
int UPA_prompt_station(UPA_report* report);
int UPA_read_level_menu();
int UPA_prompt_level();

#endif
