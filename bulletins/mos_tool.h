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
// The number format that writes a visibility of category `code` as the
// category means it: tenths of a mile for the two lowest categories (a
// value under a mile must not read as 0), whole miles above them.
const char* MOS_vis_format(int code);
// Visibility of column ind as a text in that format ("0.4", "2"); empty
// when the column has none. Returns 0.
int MOS_vis_text(MOS_report* report, int ind, char* text, int size);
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
