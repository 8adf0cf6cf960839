// Plots a pair of component grids (eastward u, northward v) with the grid
// vector driver.
//
//   vect_plot [-r name=value]... [-f format] ufile vfile
//
// -r sets a resource (device=m,out.cgm or device=p,out.ps for the output,
// plot_type=vect|barb|strm, plot_param, con_base, con_interval,
// plot_domain, ...); -f gives the vector format. The first grid of each
// file is plotted. The plot type must be given when standard input holds
// no answer to the type prompt. Exit status 0, 1 when a file cannot be
// read or an output cannot be written whole, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "contour/vect_plt.h"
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
    return tool::usage("usage: vect_plot [-r name=value]... [-f format] ufile vfile\n", asked);
}

bool read_first(const char* file, GRD_report* grid) {
    int type = 0;
    int fd = GRD_open(file, 0, &type);
    if (fd < 0) {
        MESS_print(192, "vect_plot: Unable to open grid file: %s\n", file);
        return false;
    }
    GRD_init(grid);
    DOM_init(&grid->domain);
    int num = 0;
    bool ok = GRD_read(fd, grid, 0, &num) == 0 && grid->grid != nullptr;
    GRD_close(fd);
    if (!ok) MESS_print(192, "vect_plot: Unable to read a grid from: %s\n", file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    FLAG_reset(-9999);
    const char* files[2] = {nullptr, nullptr};
    int nfiles = 0;
    const char* format = nullptr;
    for (int i = 1; i < argc; i++) {
        const bool has = i + 1 < argc;
        if (std::strcmp(argv[i], "-r") == 0 && has) {
            std::string item = argv[++i];
            size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0) return usage();
            RES_put(item.substr(0, eq).c_str(), item.c_str() + eq + 1);
        } else if (std::strcmp(argv[i], "-f") == 0 && has) {
            format = argv[++i];
        } else if (argv[i][0] != '-' && nfiles < 2) {
            files[nfiles++] = argv[i];
        } else {
            return usage(tool::asks_help(argv[i]));
        }
    }
    if (nfiles != 2) return usage();
    int code = 0;
    RES_getval("plot_type", &code, CV_plot_type);
    GRD_report u, v;
    if (!read_first(files[0], &u) || !read_first(files[1], &v)) return 1;
    VECT_set_format(-9999, format);
    Domain dom;
    DOM_get_region(&dom, 1);
    int status = VECT_plot_grid(&u, &v, &dom, nullptr);
    GRD_free(&u);
    GRD_free(&v);
    // A page that could not be written whole (told as it was closed) fails
    // the run too.
    return status == 0 && ZOR_get_status() == 0 ? 0 : 1;
}
