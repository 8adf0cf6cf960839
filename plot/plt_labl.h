// Plot labels; the label type.
#ifndef ZOR_PLT_LABL_H
#define ZOR_PLT_LABL_H

int PLT_get_label_type();
int PLT_set_label_type(int val);

#endif
