// Multi-key record table: fixed-size records filed under one to four text
// keys in chained hash buckets, searched by any key and walked in the order
// they were entered.
#ifndef ZOR_TABLE_H
#define ZOR_TABLE_H

#include "foundation.h"

int TAB_key(TAB_table* tab, const char* key);
int TAB_init(TAB_table* tab);
int TAB_create(TAB_table* tab, int tsize, int dsize, int nkey);
int TAB_enter(TAB_table* tab, const char* data, ...);
char* TAB_search(TAB_table* tab, int keynum, const char* key);
int TAB_searches(TAB_table* tab, int keynum, const char* key, char** ptrs, int max);
int TAB_first(TAB_table* tab);
char* TAB_next(TAB_table* tab);
int TAB_clear(TAB_table* tab);

#endif
