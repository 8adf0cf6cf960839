// Column scanner: scanf-like reading of fixed-column text, one line at a
// time, starting at a chosen column, with exact or bounded field widths,
// per-field missing markers, alternatives and character sets.
#ifndef ZOR_SCANP_H
#define ZOR_SCANP_H

#include "bulletins.h"

// Scans the text of param from column off against pat; stores through the
// pointer arguments. Returns the conversions matched, -1 when pat is empty
// or off is at or beyond the end of the text.
int scanp(parse_param* param, const char* pat, ...);
int scanp_set(parse_param* param, char* str);
int scanp_get_off(parse_param* param);
int scanp_off(parse_param* param, int off);
int scanp_inc_off(parse_param* param, int off);
int scanp_inc(parse_param* param);
char* scanp_str(parse_param* param);
// The character off columns after column param->off; '\0' outside the text.
char scanp_char(parse_param* param, int off);
// Writes ch off columns after column param->off (nothing outside the text).
int scanp_replace(parse_param* param, int off, char ch);
int scanp_search(parse_param* param, const char* str);
int scanp_print(parse_param* param);

#endif
