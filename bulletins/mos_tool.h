// MOS category decoders: ceiling, visibility, precipitation and snowfall
// categories of a surface MOS report turned into usable values, and a
// short present-weather text made from a column's probabilities, amount
// category, precipitation type and temperature.
#ifndef ZOR_MOS_TOOL_H
#define ZOR_MOS_TOOL_H

#include "bulletins.h"

// Ceiling of column ind in hundreds of feet; -9999 for clear or no value.
float MOS_cld_hght(MOS_report* report, int ind);
// Visibility of column ind in statute miles.
float MOS_vis(MOS_report* report, int ind);
// 6-hour and 12-hour precipitation amounts of column ind in inches.
float MOS_quant_prec6(MOS_report* report, int ind);
float MOS_quant_prec12(MOS_report* report, int ind);
// 6-hour and 12-hour snowfall categories of column ind.
float MOS_snow6(MOS_report* report, int ind);
float MOS_snow12(MOS_report* report, int ind);
// Weather text of column ind (buffer of at least 5 characters). Return 0.
int MOS_weather6(MOS_report* report, int ind, char* wx6);
int MOS_weather12(MOS_report* report, int ind, char* wx12);
// Weather text of day ind (0 to 7) of an extended report. Returns 0.
int MOSM_weather(MOSM_report* report, int ind, char* wx);
// Clears values of column ind that its probabilities make meaningless.
int MOS_initial(MOS_report* report, int ind);

#endif
