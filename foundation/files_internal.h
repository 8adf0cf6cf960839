// Test support for the file path module.
#ifndef ZOR_FILES_INTERNAL_H
#define ZOR_FILES_INTERNAL_H

// The shared flag back to 1.
void FILE_reset_module();

#endif
