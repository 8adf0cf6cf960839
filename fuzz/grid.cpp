// Grid files: the old and own text layouts, own binary values, the own
// type 4, netCDF of the system's layout and model files, and WMO GRID
// bulletins, read through the grid-file handle as the grid listing reads
// them: the file's header, every record whole and by identity.
//
// Input: one byte choosing the type the file is opened as (sniffed, or one
// of the types above), then the file.
//
// Oracle: a grid read is written as an own binary grid file and read back
// with the same identity, units and values.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/mess.h"
#include "fuzz/common.h"
#include "grid.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"

namespace {

constexpr int kTypes[] = {GRD_TYPE_SNIFF, GRD_TYPE_OLD, GRD_TYPE_ZOR, GRD_TYPE_ZORB,
                          GRD_TYPE_ZOR4,  GRD_TYPE_CDF, GRD_TYPE_WMO, GRD_TYPE_SNIFF};
constexpr int kMaxRecords = 200;
constexpr long long kMaxCompared = 1 << 22;

bool same_values(const GRD_report& a, const GRD_report& b) {
    const long long n = (long long)a.domain.nx * a.domain.ny;
    for (long long i = 0; i < n; i++) {
        const float x = a.grid[i], y = b.grid[i];
        if (x != y && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

// A grid read comes back from an own binary file as it went in.
void round_trip(const GRD_report& grid, const GRD_info& info) {
    const long long n = (long long)grid.domain.nx * grid.domain.ny;
    if (grid.grid == nullptr || grid.domain.nx <= 0 || grid.domain.ny <= 0 || n > kMaxCompared) return;
    const std::string out = fz::path("copy.zorb");
    int type = GRD_TYPE_ZORB;
    int fd = GRD_open(out.c_str(), 1, &type);
    if (fd < 0) return;
    GRD_info hdr = info;
    GRD_report copy = grid;
    int num = 0;
    const bool written = GRD_putinfo(fd, &hdr) == 0 && GRD_write(fd, &copy, 0, &num) == 0;
    GRD_close(fd);
    if (!written) return;
    type = 0;
    fd = GRD_open(out.c_str(), 0, &type);
    if (fd < 0) fz::fail("the binary grid file written cannot be opened");
    GRD_report back{};
    GRD_init(&back);
    DOM_init(&back.domain);
    num = 0;
    if (GRD_read(fd, &back, 0, &num) != 0) fz::fail("the binary grid file written cannot be read");
    GRD_close(fd);
    if (back.domain.nx != grid.domain.nx || back.domain.ny != grid.domain.ny || back.grid == nullptr)
        fz::fail("a %d by %d grid reads back %d by %d", grid.domain.nx, grid.domain.ny, back.domain.nx,
                 back.domain.ny);
    if (back.var != grid.var || back.level != grid.level || back.ltype != grid.ltype || back.time != grid.time)
        fz::fail("grid var %d level %d/%d time %d reads back as var %d level %d/%d time %d", grid.var, grid.ltype,
                 grid.level, grid.time, back.var, back.ltype, back.level, back.time);
    if (std::strcmp(back.units, grid.units) != 0)
        fz::fail("units \"%s\" read back as \"%s\"", grid.units, back.units);
    if (!same_values(grid, back)) fz::fail("the values of a grid read back otherwise");
    std::free(back.grid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    int type = kTypes[in.take() % std::size(kTypes)];
    const std::string file = fz::put("file.grd", in.data, in.size);
    GRD_chktype(file.c_str());
    const int fd = GRD_open(file.c_str(), 0, &type);
    if (fd < 0) return 0;
    GRD_info info{};
    GRD_getinfo(fd, &info);
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    int identities = 0;
    for (int k = 0; k < kMaxRecords; k++) {
        int num = k;
        if (GRD_read(fd, &grid, 0, &num) != 0) {
            if (GRD_read_refused(fd, k)) continue;
            break;
        }
        GRD_print_info(M_DEBUG_A, &grid, -1);
        GRD_print_info(M_DEBUG_A, &grid, 2);
        if (k < 2) round_trip(grid, info);
        identities++;
    }
    // The records again by identity, from the start.
    GRD_rewind(fd);
    for (int k = 0; k < identities && k < kMaxRecords; k++) {
        int num = k;
        if (GRD_read(fd, &grid, 2, &num) != 0) break;
    }
    std::free(grid.grid);
    GRD_close(fd);
    return 0;
}
