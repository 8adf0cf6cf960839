// The grid calculator driven by a list of words: grid files named through
// the naming conventions are read, combined by an operator, a calculator
// function, a unit conversion, a remap, a cut-off, a mosaic assembly or a
// reduction over a series of files, and saved as a grid file; or a grid's
// identity, domain, statistics or point values are printed. The grids are
// worked on in the first slots of the grid table.
#ifndef ZOR_GRD_COMMAND_H
#define ZOR_GRD_COMMAND_H

#include "grid.h"

// Interprets the num words cmd. 1 done, 0 failed (with a message).
int GRD_math_command(int num, const char* const* cmd);
// Applies the INFO word at index ind of cmd (a description, or "v=" and a
// variable abbreviation) and the DATIM word after it (a date label) to
// grid; "-" or an absent word leaves that part. Returns 0.
int GRD_set_math_info(GRD_report* grid, const char* const* cmd, int num, int ind);
// Combines the grid in slot 0 point by point with the grid of each file
// word of files up to the end or a word beginning with "=": "max", "min",
// "sum" or "avg" (optionally "-" and a result name). The number of file
// words used; 0 when there is none or one cannot be used (with a message);
// -1 when str names no series function.
int GRD_math_file(const char* str, const char* const* files, int num);

#endif
