// Test support for the defaults-file module.
#ifndef ZOR_DEF_READ_INTERNAL_H
#define ZOR_DEF_READ_INTERNAL_H

// Closes the open file, forgets tags, IF levels, program name and title.
void DEF_reset_module();

#endif
