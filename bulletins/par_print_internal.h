// Test support of product extraction.
#ifndef ZOR_PAR_PRINT_INTERNAL_H
#define ZOR_PAR_PRINT_INTERNAL_H

// Closes the output file and puts every setting back to its start value.
void PAR_print_reset_module();

#endif
