// The device words: which device kind (DEV_* of foundation.h) the first
// word of the resource "device" selects. One table holds every kind; the
// graphics kernel reads the same rows to find the back end of a kind.
#ifndef ZOR_FOUNDATION_DEVICE_H
#define ZOR_FOUNDATION_DEVICE_H

#include "foundation.h"

struct DEV_word {
    int kind;             // DEV_DISPLAY, DEV_METAFILE, ...
    const char* name;     // the kind's name in messages
    const char* letters;  // first letters of the words that select it, any case
};

// The rows of the table; *count receives their number. Row 0 is the
// default kind, taken by a word that no row's letters select.
const DEV_word* DEV_words(int* count);

// The row a device word selects by its first letter (case ignored); the
// default row for NULL, an empty word or an unknown letter. Never NULL.
const DEV_word* DEV_word_of(const char* word);

// 1 when a row's letters select the device word (or it is NULL or empty,
// the default kind), 0 for a word of another first letter.
int DEV_word_known(const char* word);

// The row of a device kind, NULL for a kind the table does not hold.
const DEV_word* DEV_kind_row(int kind);

// 1 when a device value "kind,output" names a command as its output
// ("p,|lpr"), else 0.
int DEV_value_runs_command(const char* value);

#endif
