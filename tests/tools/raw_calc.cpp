// Runs one raw-file calculator command.
//
//   raw_calc [-p raw_path] [-r name=value]... word...
//
// The words after the options are handed to the calculator as one command
// (for example: sum a.raw b.raw = out.raw). -r sets a resource (parameter,
// identifier, plot_format, current ...). Exit status 0 when the command
// was done, 1 when it failed, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "station/raw_math.h"
#include "tool_usage.h"

namespace {

constexpr const char* kUsage = "usage: raw_calc [-p raw_path] [-r name=value]... word...\n";

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    FLAG_reset(-9999);
    int i = 1;
    for (; i < argc; i++) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            RES_put("raw_path", argv[++i]);
        } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            std::string set = argv[++i];
            size_t eq = set.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "raw_calc: -r needs name=value\n");
                return 2;
            }
            RES_put(set.substr(0, eq).c_str(), set.substr(eq + 1).c_str());
        } else if (tool::option_word(argv[i])) {
            return tool::usage(kUsage, tool::asks_help(argv[i]));
        } else {
            break;
        }
    }
    if (i >= argc) return tool::usage(kUsage, false);
    std::vector<char*> words(argv + i, argv + argc);
    return RAW_math_command(static_cast<int>(words.size()), words.data()) == 1 ? 0 : 1;
}
