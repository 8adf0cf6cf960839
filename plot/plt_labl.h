// Plot labels: the label type and the corner label texts.
#ifndef ZOR_PLT_LABL_H
#define ZOR_PLT_LABL_H

// Corner label slots.
#define PLT_LABEL_NUM 6
#define PLT_LABEL_UL 0
#define PLT_LABEL_UR 2
#define PLT_LABEL_LL 3
#define PLT_LABEL_LR 5

int PLT_get_label_type();
int PLT_set_label_type(int val);

// Sets the upper-right corner label (at most 68 characters; a longer text
// leaves the label as it was). Returns 0.
int PLT_label_up_right(const char* str);
// The upper-left, lower-left and lower-right labels, likewise.
int PLT_label_up_left(const char* str);
int PLT_label_low_left(const char* str);
int PLT_label_low_right(const char* str);
// Draws the corner labels (the interface: nothing is drawn yet). Returns 0.
int PLT_labels();
// The text of label slot lab (0 to 5) of overlay over; "" for slots and
// overlays without a text.
char* PLT_get_label(int lab, int over);

#endif
