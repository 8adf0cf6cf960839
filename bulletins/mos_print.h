// MOS reports looked up, printed and converted: single-station lookup in
// a bulletin file, text tables of surface, upper-air and extended-range
// MOS reports, and surface MOS turned into surface observation records.
#ifndef ZOR_MOS_PRINT_H
#define ZOR_MOS_PRINT_H

#include "bulletins.h"
#include "variables.h"

// Single-station lookup in the bulletin file of date (case-insensitive
// id). Return 1 with report decoded when found, 0 otherwise. The upper-air
// lookup compares a 4-character id without its first character.
int MOS_get_station(Date* date, const char* id, MOS_report* report);
int MOSU_get_station(Date* date, const char* id, MOSU_report* report);
int MOSM_get_station(Date* date, const char* id, MOSM_report* report);

// Fills one surface report and header per forecast column of mos_report,
// with pressure and precipitation from mosu_report; date is the bulletins'
// reference time. The arrays hold at least max(num, 19) entries. Returns
// the number of records filled.
int MOS_to_SFC(Date* date, MOS_report* mos_report, MOSU_report* mosu_report,
               SFC_report* sfc_report, SFC_info* sfc_info);

// Missing values print as dashes from now on. Returns 0.
int MOS_set_miss_dash(void);

// Text tables through the message layer; valid times are counted from
// date. Return 0.
int MOS_print(Date* date, MOS_report* report);
int MOSU_print(Date* date, MOSU_report* report);
int MOSM_print(Date* date, MOSM_report* report);

#endif
