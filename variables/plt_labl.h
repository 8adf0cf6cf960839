// Corner labels: six slots around the plot area (upper left, centre and
// right above it, lower left, centre and right below it), a row per overlay,
// label formats with date escapes (the plot layer draws them: PLT_labels).
#ifndef ZOR_PLT_LABL_H
#define ZOR_PLT_LABL_H

#include "foundation.h"

// Corner label slots and overlays.
#define PLT_LABEL_NUM 6
#define PLT_LABEL_UL 0
#define PLT_LABEL_UC 1
#define PLT_LABEL_UR 2
#define PLT_LABEL_LL 3
#define PLT_LABEL_LC 4
#define PLT_LABEL_LR 5
#define PLT_OVER_NUM 6

// Empties all texts and append positions; the overlay count becomes 0
// (overlay, base and type stay). 0.
int PLT_init_labels();
// Current overlay := ind (at most 5; a negative overlay stores nothing);
// the overlay count is raised to ind. 0.
int PLT_set_overlay(int ind);
int PLT_set_overlay_base(int ind);
int PLT_get_overlay_base();
// Raises the overlay count to ind; a negative ind sets it to -ind. 0.
int PLT_set_num_overlay(int ind);
int PLT_get_num_over();
// Moves to the next overlay: the new overlay, or -1 past the sixth.
int PLT_next_overlay();

// Label type: -2 minimal, -1 simple, 0 normal, 1 complete.
int PLT_get_label_type();
int PLT_set_label_type(int val);

// Slot setters: a text of at most 68 characters is stored in the current
// overlay's row (with a negative label type, later overlays append to the
// first row). 0.
int PLT_label_up_left(const char* str);
int PLT_label_up_center(const char* str);
int PLT_label_up_right(const char* str);
int PLT_label_low_left(const char* str);
int PLT_label_low_center(const char* str);
int PLT_label_low_right(const char* str);
int PLT_label_strcpy(int lab, const char* str);
int PLT_label_strcat(int lab, const char* str);
// The text of slot lab (0 to 5) of overlay over (0 to 5); "" otherwise.
char* PLT_get_label(int lab, int over);

int PLT_label_date(Date* datim);
int PLT_label_for_time(long val);
// Expands a label format ("_" a blank, escapes %D %V %W %y %m %b %h %d %n
// %f %F %%) into str (at most 79 characters and the terminator). 0.
int PLT_label_format(const char* form, char* str);

#endif
