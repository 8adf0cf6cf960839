// The command-line conventions every tool shares: -h (also -help and
// --help) prints the usage on standard output and ends 0; an option the
// tool does not know prints it on standard error with a failure status.
#ifndef ZOR_TOOL_USAGE_H
#define ZOR_TOOL_USAGE_H

#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/resrc.h"

namespace tool {

// Whether the word asks for the usage.
inline bool asks_help(const char* a) {
    return std::strcmp(a, "-h") == 0 || std::strcmp(a, "-help") == 0 || std::strcmp(a, "--help") == 0;
}

// Whether the word is an option: a dash and more, but not a number ("-5",
// "-.5") nor the standard input ("-").
inline bool option_word(const char* a) {
    return a[0] == '-' && a[1] != '\0' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.';
}

// Prints the usage text: when asked for, on standard output, and 0; else
// on standard error, and `status`.
inline int usage(const char* text, bool asked, int status = 2) {
    std::fputs(text, asked ? stdout : stderr);
    return asked ? 0 : status;
}

// The first option of the command line read by RES_init that names no
// resource at all, NULL when none. An option that names a resource outside
// the tool's own table is kept as that resource for the layers the tool
// calls (-con_interval for a contour plot), and is no unknown option.
inline const char* unknown_resource_option() {
    for (int i = 0; const char* o = RES_unknown_option(i); i++)
        if (RES_option_text(o) == nullptr) return o;
    return nullptr;
}

}  // namespace tool

#endif
