// Test support for the city database reader.
#ifndef ZOR_CTY_READ_INTERNAL_H
#define ZOR_CTY_READ_INTERNAL_H

// Closes the open city file and forgets its type.
void CTY_read_reset_module();

#endif
