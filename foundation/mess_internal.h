// Test support for the message module.
#ifndef ZOR_MESS_INTERNAL_H
#define ZOR_MESS_INTERNAL_H

// Test support: every module state back to its initial value (closes files).
void MESS_reset_module();

#endif
