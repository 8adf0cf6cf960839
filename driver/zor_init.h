// The library's start-up. A lower floor that must call into a higher one
// finds the function registered with it; ZOR_init makes every such
// registration, floor by floor. Every program, tool and test calls it
// before anything else of the library: calling it by name is also what
// makes the linker take the registering files from the archive.
#ifndef ZOR_ZOR_INIT_H
#define ZOR_ZOR_INIT_H

// Registers every layer's functions with the floors below it. Calling it
// again registers the same functions again and changes nothing. 0.
int ZOR_init();

#endif
