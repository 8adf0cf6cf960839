// Functions that every start of a program runs (its settings and the
// help). The compiler keeps them together, apart from the rest of the
// code, so that a start reads few pages of the program's code: each page
// first touched is a fault of its own.
#ifndef ZOR_START_PATH_H
#define ZOR_START_PATH_H

#define ZOR_START_PATH __attribute__((hot))

// Module state holding strings, laid out when the program is built. Clang
// cannot evaluate the standard library's empty string at compile time: its
// builds construct those states at start-up instead.
#if defined(__clang__)
#define ZOR_CONSTINIT
#else
#define ZOR_CONSTINIT constinit
#endif

#endif
