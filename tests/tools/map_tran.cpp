// Prints map conversions of the domain given as a domain string: each input
// line "lat lon" becomes "result x y" (with -i, "x y" becomes
// "result lat lon").
//
// Usage: map_tran DOMAIN [-i] < points
// Exits with status 1 when the domain string is invalid.
#include <cstdio>
#include <cstring>

#include "driver/zor_init.h"
#include "map/maptran.h"
#include "map/region.h"
#include "tool_usage.h"

int main(int argc, char** argv) {
    ZOR_init();
    const char* usage = "usage: map_tran DOMAIN [-i] < points\n";
    for (int i = 1; i < argc; i++)
        if (tool::asks_help(argv[i])) return tool::usage(usage, true);
    if (argc < 2 || argc > 3 || tool::option_word(argv[1]) || (argc == 3 && strcmp(argv[2], "-i") != 0))
        return tool::usage(usage, false, 1);
    Domain d;
    if (DOM_decode(argv[1], &d) != 1) {
        fprintf(stderr, "map_tran: Not an explicit domain: %s\n", argv[1]);
        return 1;
    }
    MAP_domain(&d);
    const bool inverse = argc == 3;
    char line[256];
    while (fgets(line, sizeof line, stdin) != nullptr) {
        float a, b, c, e;
        if (sscanf(line, "%f %f", &a, &b) != 2) {
            fprintf(stderr, "map_tran: Not two numbers: %s", line);
            continue;
        }
        int r = inverse ? MAP_untran(a, b, &c, &e) : MAP_tran(a, b, &c, &e);
        printf("%d %.6f %.6f\n", r, c, e);
    }
    return 0;
}
