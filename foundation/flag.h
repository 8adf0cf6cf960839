// Flag slots and draw switches.
#ifndef ZOR_FLAG_H
#define ZOR_FLAG_H

#include "foundation.h"

int FLAG_get(int flag);
long FLAG_getl(int flag);
// Returns 0, or -1 with nothing changed when flag is outside 0 to FLAG_NUM - 1.
int FLAG_set(int flag, int value);
int FLAG_setl(int flag, long value);
int FLAG_reset(int value);
int FLAG_resetl(long value);
int FLAG_batch();
int FLAG_set_batch(int val);
int FLAG_help();
int FLAG_setplot(int type, int val);
int FLAG_getplot(int type);
int FLAG_resetplot(int val);

#endif
