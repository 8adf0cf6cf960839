// Test support for the corner-label module.
#ifndef ZOR_PLT_LABL_INTERNAL_H
#define ZOR_PLT_LABL_INTERNAL_H

// Empties the label table and puts overlay, base, type and date back to
// the start.
void PLT_reset_module();

#endif
