// Test support for the contour settings.
#ifndef ZOR_CONT_INTERNAL_H
#define ZOR_CONT_INTERNAL_H

void CONT_reset_module();

#endif
