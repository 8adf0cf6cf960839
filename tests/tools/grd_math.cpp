// Runs the grid calculator command on the words after the options: reads
// grid files, computes, and saves the result (standard output by default)
// or prints values.
//
//   grd_math [-r name=value]... [-l level] [--] word...
//
// -r sets a resource (file_path, grid_path, out_file, current, city_file,
// plot_format, parameter, grid_type, grid_num, ...); -l sets the message level (for
// example "warn" keeps information lines off standard output when a grid
// file is written there). Exit status 0 when the command succeeded, 1 when
// it failed, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_command.h"
#include "grid/grd_model.h"
#include "tool_usage.h"

namespace {

int usage(bool asked = false) {
    return tool::usage("usage: grd_math [-r name=value]... [-l level] [--] word...\n", asked);
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    FLAG_reset(-9999);
    int i = 1;
    for (; i < argc; i++) {
        if (std::strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0) return usage();
            RES_put(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str());
        } else if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
            MESS_set_str(argv[++i]);
        } else if (tool::option_word(argv[i])) {
            // Words of the command that begin with a letter after a dash
            // follow "--".
            return usage(tool::asks_help(argv[i]));
        } else {
            break;
        }
    }
    if (i >= argc) return usage();
    // The grid input set-up of the program: model, input kind and the
    // default request (grid_num).
    GRD_in_file();
    return GRD_math_command(argc - i, argv + i) == 1 ? 0 : 1;
}
