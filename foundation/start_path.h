// Functions that every start of a program runs (its settings and the
// help). The compiler keeps them together, apart from the rest of the
// code, so that a start reads few pages of the program's code: each page
// first touched is a fault of its own.
#ifndef ZOR_START_PATH_H
#define ZOR_START_PATH_H

#define ZOR_START_PATH __attribute__((hot))

#endif
