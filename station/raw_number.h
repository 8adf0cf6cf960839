// Number formats given by the user for station values: a text with exactly
// one conversion of a number, checked once and then printed without
// trusting the user's length modifier.
#ifndef ZOR_STATION_RAW_NUMBER_H
#define ZOR_STATION_RAW_NUMBER_H

#include <cstddef>
#include <string>

struct RAW_number_format {
    std::string text;          // the format, its length modifier our own
    bool integer = false;      // d, i, o, u, x, X: the value passes as a whole number
    bool is_unsigned = false;  // o, u, x, X
};

// Checks `in`: text with exactly one conversion of a number (d, i, o, u, x,
// X, f, F, e, E, g, G, a, A) with flags, width and precision of at most
// three digits each; "%%" is allowed. Up to two length modifiers h and l
// (and L when `allow_L`) are taken off; the one that matches the type the
// value passes as is written instead. false refuses the format and leaves
// *out as it was.
bool RAW_number_parse(const std::string& in, bool allow_L, RAW_number_format* out);

// Prints v into buf (size bytes, cut there) by a checked format; false,
// with buf untouched, when a whole-number conversion gets a value beyond
// the range of a long long.
bool RAW_number_print(const RAW_number_format& nf, double v, char* buf, size_t size);

#endif
