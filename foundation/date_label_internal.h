// Test support for the date labels and the decoding window.
#ifndef ZOR_DATE_LABEL_INTERNAL_H
#define ZOR_DATE_LABEL_INTERNAL_H

// Decoding reference back to all zero, window -15 to +10 minutes.
void DATE_label_reset_module();

#endif
