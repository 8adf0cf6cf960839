// Contours one grid of a grid file with the module's own grid contour
// driver, on the device named by the resource "device" (a device letter,
// then after a comma the connection: "p,out.ps" for PostScript into
// out.ps, "d" for the own window on $DISPLAY).
//
//   cont_plot [-n record] [-resource value ...] file
//
// The grid is record -n (default 0) of the file, read into slot 0 of the
// grid table. Every other "-name value" pair is put as a resource before
// the plot ("-con_interval 5", "-plot_param lcf", "-color_fill ...",
// "-plot_type cf", "-grid_path dir", ...). What the settings leave open is
// asked on standard input as the program would ask it. The window waits
// for Return (the plot's keys work meanwhile: Alt-s saves the grid as
// "output.grd" under grid_path).
//
// Prints "plotted N x M" after the plot. Exit status 0; 1 when the grid
// cannot be read or an output cannot be written whole; 2 for a usage
// error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contour/cont.h"
#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "tool_usage.h"

namespace {

int usage(bool asked = false) {
    return tool::usage("usage: cont_plot [-n record] [-resource value ...] file\n", asked);
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    const char* file = nullptr;
    int record = 0;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (tool::asks_help(argv[i])) return usage(true);
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            if (i + 1 >= argc) return usage();
            if (std::strcmp(argv[i], "-n") == 0) {
                char* end = nullptr;
                long n = std::strtol(argv[i + 1], &end, 10);
                if (end == argv[i + 1] || *end != '\0' || n < 0 || n > 100000) return usage();
                record = static_cast<int>(n);
            } else {
                RES_put(argv[i] + 1, argv[i + 1]);
            }
            i++;
        } else if (file == nullptr) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (file == nullptr) return usage();
    // A plot type word sets the plot type flag as on the program's command line.
    int unused = 0;
    RES_getval("plot_type", &unused, CV_plot_type);

    int type = 0;
    int fd = GRD_open(file, 0, &type);
    if (fd < 0) {
        MESS_print(192, "cont_plot: Unable to open grid file: %s\n", file);
        return 1;
    }
    GRD_report* grid = &GRD_get_grids()[0];
    GRD_init(grid);
    DOM_init(&grid->domain);
    int num = record;
    int rc = GRD_read(fd, grid, 0, &num);
    GRD_close(fd);
    if (rc != 0 || grid->grid == nullptr) {
        MESS_print(192, "cont_plot: Unable to read grid %d of %s\n", record, file);
        return 1;
    }
    Domain dom;
    DOM_init(&dom);
    CONT_plot_grid(grid, &dom, nullptr);
    std::printf("plotted %d x %d\n", grid->domain.nx, grid->domain.ny);
    std::fflush(stdout);
    GRD_free(grid);
    // A page that could not be written whole (told as it was closed) fails
    // the run.
    return ZOR_get_status() == 0 ? 0 : 1;
}
