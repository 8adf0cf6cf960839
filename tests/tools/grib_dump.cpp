// Reads every product of GRIB files through the grid file handle and
// prints its identity and domain (an inventory); with -o also writes the
// values of every product read (nx*ny host-order floats each, first row
// the northern one) one after the other into a file.
//
//   grib_dump [-p file_path] [-i] [-m max_bad] [-o values_file] file...
//
// -i reads identities only (no values); -m sets the bad-value test; -p the
// directory of the lookup files used for descriptions and parameters. Exit
// status 0 when every product was read, 1 when one failed, a file yields
// none or cannot be opened (the values file is then not written: a file
// there keeps what it held), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "tool_usage.h"

namespace {

int usage(bool asked = false) {
    return tool::usage("usage: grib_dump [-p file_path] [-i] [-m max_bad] [-o values_file] file...\n", asked);
}

void print_product(int k, long pos, const GRD_report& g) {
    char hdr[GRIB_WMO_HEADER_LEN + 1] = "";
    GRIB_get_WMO_header(0, hdr);
    const Domain& d = g.domain;
    std::printf("Product %d: pos %ld header %s\n", k, pos, hdr);
    std::printf("  source %d model %d grid %d version %d date %04d-%02d-%02d %02d:%02d time %d ltype %d level %d "
                "var %d units %s\n",
                g.source, g.model, g.type, g.version, g.date.year, g.date.month, g.date.day, g.date.hour, g.date.min,
                g.time, g.ltype, g.level, g.var, g.units);
    std::printf("  domain proj %d nx %d ny %d dx %.6f dy %.6f clat %.6f clon %.6f plat %g plon %g param %g %g %g\n",
                d.proj, d.nx, d.ny, d.dx, d.dy, d.clat, d.clon, d.plat, d.plon, d.param[0], d.param[1], d.param[2]);
    std::printf("  info %s\n  datim %s\n", g.info, g.datim);
}

// Prints every product of one file; false when a product failed or the
// file cannot be read.
bool dump_file(const char* file, int rep_type, FILE* values) {
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file, 0, &type);
    if (fd < 0) {
        MESS_print(192, "grib_dump: Unable to open grid file: %s\n", file);
        return false;
    }
    GRD_info info{};
    if (GRD_getinfo(fd, &info) != 0) {
        GRD_close(fd);
        return false;
    }
    std::printf("File: %s Date: %s\n", file, info.datim);
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    int failed = 0, read = 0;
    for (int k = 0;; k++) {
        int num = k;
        if (GRD_read(fd, &grid, rep_type, &num) != 0) {
            // A product that was reached but not decoded, or the end.
            if (!GRD_read_refused(fd, k)) break;
            std::printf("Product %d: failed\n", k);
            failed++;
            continue;
        }
        read++;
        print_product(k, GRD_get_pos(fd), grid);
        if (values != nullptr && grid.grid != nullptr)
            std::fwrite(grid.grid, sizeof(float), static_cast<size_t>(grid.domain.nx) * grid.domain.ny, values);
    }
    std::printf("Products: %d read, %d failed\n", read, failed);
    std::free(grid.grid);
    GRD_close(fd);
    if (read == 0 && failed == 0) MESS_print(M_WARN, "grib_dump: %s holds no product that can be read\n", file);
    return failed == 0 && read > 0;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    std::vector<const char*> files;
    const char* out = nullptr;
    int rep_type = 0;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            RES_put("file_path", argv[++i]);
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "-m") == 0 && i + 1 < argc)
            GRIB_set_max_bad(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "-i") == 0)
            rep_type = 1;
        else if (tool::option_word(argv[i]))
            return usage(tool::asks_help(argv[i]));
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) return usage();
    // The values file is written whole or not at all (the file layer's
    // output: a failed write is told and leaves no cut file).
    FILE* values = nullptr;
    if (out != nullptr && (values = FILE_create(out, "wb", "grib_dump")) == nullptr) return 1;
    bool ok = true;
    for (const char* f : files) ok = dump_file(f, rep_type, values) && ok;
    // A file or product that could not be read leaves the values file as
    // it was: its products would not be the ones asked for.
    if (!ok) FILE_input_failed("a GRIB file or product could not be read");
    if (values != nullptr && FILE_close_out(values, "grib_dump", 1) != 0) ok = false;
    return ok ? 0 : 1;
}
