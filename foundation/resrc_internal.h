// Test support for the resource module.
#ifndef ZOR_RESRC_INTERNAL_H
#define ZOR_RESRC_INTERNAL_H

// Test support: the store emptied, the command line forgotten.
void RES_reset_module();

#endif
