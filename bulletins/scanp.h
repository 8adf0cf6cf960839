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
// One number in at most `width` (1 to 9) columns from param->off: what
// scanp reads with "%<wD", or, with blank_missing, with "%<w!...!D" whose
// marker is `width` blanks (a blank field gives -9999). The same result,
// value and param fields as that scan, without parsing a pattern: the fast
// way to read fixed columns.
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

// A blank, tab, carriage return or newline: one test of a bit mask.
inline bool scanp_is_ws(char c) {
    constexpr unsigned long long kWs = (1ull << ' ') | (1ull << '\t') | (1ull << '\r') | (1ull << '\n');
    return (unsigned char)c <= ' ' && ((kWs >> (unsigned char)c) & 1u) != 0;
}

// (defined here so that the loops over many cells keep it inline)
inline int scanp_int(parse_param* param, int width, int blank_missing, int* value) {
    if (param == nullptr) return -1;
    param->len = 0;
    param->matched = 0;
    param->assigned = 0;
    param->done = 0;
    if (param->ptr == nullptr || param->off < 0 || param->off >= param->length || width < 1 || width > 9) return -1;
    const char* t = param->ptr + param->off;
    const int tlen = param->length - param->off;
    const int avail = width < tlen ? width : tlen;
    int k = 0;
    while (k < avail && scanp_is_ws(t[k])) k++;
    const int num_start = k;
    if (k < avail && t[k] == '-') k++;
    long v = 0;
    int digits = 0;
    while (k < avail && (unsigned char)(t[k] - '0') < 10) {
        v = v * 10 + (t[k] - '0');
        digits++;
        k++;
    }
    if (digits == 0) {
        if (!blank_missing) return 0;
        // The missing marker: `width` blanks at the field's first column.
        param->done = 1;
        if (width > tlen) return 0;
        for (int i = 0; i < width; i++)
            if (t[i] != ' ') return 0;
        if (value != nullptr) *value = ZOR_MISS;
        param->len = width;
        param->matched = param->assigned = 1;
        return 1;
    }
    while (k < avail && scanp_is_ws(t[k])) k++;
    if (value != nullptr) *value = (int)(t[num_start] == '-' ? -v : v);
    param->len = k;
    param->matched = param->assigned = 1;
    param->done = 1;
    return 1;
}

#endif
