// Test support of the MOS printers.
#ifndef ZOR_MOS_PRINT_INTERNAL_H
#define ZOR_MOS_PRINT_INTERNAL_H

// Puts the printers' own dash setting back to its start value.
void MOS_print_reset_module();

#endif
