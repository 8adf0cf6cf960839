// Test support of the MOS decoding module.
#ifndef ZOR_MOS_READ_INTERNAL_H
#define ZOR_MOS_READ_INTERNAL_H

// Forgets the remembered station and position and the printer options.
void MOS_reset_module();

#endif
