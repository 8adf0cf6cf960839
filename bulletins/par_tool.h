// Bulletin files: one file slot (index 0) holding a text file of WMO
// products, the product search by heading pattern and the line reader
// that applies the product-end rules.
#ifndef ZOR_PAR_TOOL_H
#define ZOR_PAR_TOOL_H

#include "bulletins.h"
#include "station.h"

// Longest line kept from a bulletin file (without terminator).
#define PAR_LINE_MAX 128

// Module settings.
int PAR_set_flag(int flag);     // search mode: -1 first, 1 last, 2 cont
int PAR_set_end(int flag);      // end-rule bits
int PAR_set_output(int flag);   // 1 deliver headings, 2 deliver text lines
int PAR_set_in_file(const char* str);

// The file slot.
int PAR_open(Date* date);
long PAR_tell(int ind);
long PAR_get_pos(int ind);
int PAR_seek(int ind, long pos);
int PAR_rewind(int ind);
int PAR_close(int ind);
int PAR_search(int ind, const char* rhdr);
int PAR_cmp(const char* hdr, const char* line, const char* pat);

// Reading products. `line` and `header` hold PAR_LINE_MAX + 1 characters.
int PAR_read(int ind, int flag, int num, char* line);
unsigned long PAR_end(int ind, char* line);
int PAR_get_status(int ind);
int PAR_get_header(int ind, char* header);

#endif
