// Prints the identity lines of every grid of a grid file: the file's type
// and date, then for each grid its number, date and description, its
// identity and its projection.
//
//   grd_list [-p file_path] [-t type] file
//
// -t gives the grid file type (default: sniffed); -p the directory of the
// lookup files used to describe grids that carry no description. Every
// grid is read whole, values included: a record that cannot be read (a
// GRIB product whose packing is not decoded, say) is said so by the reader
// and left out, and the records after it are listed. Exit status 0, or 1
// when the file cannot be opened or yields no grid.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "tool_usage.h"

namespace {

constexpr const char* kUsage = "usage: grd_list [-p file_path] [-t type] file\n";

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    const char* file = nullptr;
    int type = 0;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            RES_put("file_path", argv[++i]);
        } else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            type = std::atoi(argv[++i]);
        } else if (file == nullptr && !tool::option_word(argv[i])) {
            file = argv[i];
        } else {
            return tool::usage(kUsage, tool::asks_help(argv[i]));
        }
    }
    if (file == nullptr) return tool::usage(kUsage, false);
    int fd = GRD_open(file, 0, &type);
    if (fd < 0) {
        MESS_print(M_WARN, "grd_list: Unable to open grid file: %s\n", file);
        return 1;
    }
    GRD_info info{};
    GRD_getinfo(fd, &info);
    // A file whose date is not known says so rather than showing a blank.
    MESS_print(M_PRINT, "File: %s Type: %d Date: %s\n", file, type, info.datim[0] != '\0' ? info.datim : "none");
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    int k = 0, listed = 0;
    for (;; k++) {
        int num = k;
        if (GRD_read(fd, &grid, 0, &num) != 0) {
            // A refused record does not end the listing; the end does. It
            // is named in its place (the reader told why).
            if (GRD_read_refused(fd, k)) {
                MESS_print(M_PRINT, "Grid %d: not read\n", k);
                continue;
            }
            break;
        }
        listed++;
        MESS_print(M_PRINT, "Grid %d: ", k);
        GRD_print_info(M_PRINT, &grid, -1);
        GRD_print_info(M_PRINT, &grid, 1);
        GRD_print_info(M_PRINT, &grid, 2);
    }
    MESS_print(M_PRINT, "Grids: %d\n", listed);
    if (listed < k) MESS_print(M_PRINT, "Not read: %d\n", k - listed);
    std::free(grid.grid);
    GRD_close(fd);
    if (listed == 0) {
        if (k > 0)
            MESS_print(M_WARN, "grd_list: none of the %d records of %s could be read\n", k, file);
        else
            MESS_print(M_WARN, "grd_list: %s holds no grid that can be read\n", file);
        return 1;
    }
    return 0;
}
