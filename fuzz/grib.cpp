// GRIB editions 0, 1 and 2: the framing of a file of several products and
// their headers (LDM blocks, WMO headings, the own "**" and "GRIB:" lines),
// section and template decoding, every unpacking and bit map, raw copies of
// products, and header index files; read through the grid-file handle as
// the program and grid listing read them.
//
// Input: one byte of choices (bit 0: the edition of the product appended;
// bits 1-2: its header: none, own "**", LDM block, old own "GRIB:" line;
// bit 3: a header index file follows the bytes, after a line
// "\nZORIDX\n"; bit 4: identities only), then the bytes of the file.
//
// Oracle: an intact product appended behind the fuzzed bytes is always read
// (it is the last product read, with its own identity and values), however
// the bytes before it are damaged, when no index file directs the reading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "fuzz/common.h"
#include "fuzz/grib_make.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"

namespace {

// The most records one file is read for.
constexpr int kMaxRecords = 300;

std::string framed(const std::string& product, int header) {
    switch (header) {
    case 1: return "** HTMA50 KWBC 100000   \n" + product;
    case 2: return "\x01\r\r\n123\r\r\nHTMA50 KWBC 100000\r\r\n" + product + "\r\r\n\x03";
    case 3: return "GRIB: " + std::to_string(product.size()) + "\n" + product;
    default: return product;
    }
}

struct Last {
    bool any = false;
    GRD_report grid{};
    std::vector<float> values;
};

// Reads every record; the last one read in *last.
void read_all(const std::string& file, const std::string& index, int rep_type, Last* last) {
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file.c_str(), 0, &type);
    if (fd < 0) return;
    if (!index.empty()) GRD_hdr_open(fd, index.c_str());
    GRD_info info{};
    GRD_getinfo(fd, &info);
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    for (int k = 0; k < kMaxRecords; k++) {
        int num = k;
        if (GRD_read(fd, &grid, rep_type, &num) != 0) {
            if (!GRD_read_refused(fd, k)) break;
            continue;
        }
        GRD_print_info(M_DEBUG_A, &grid, 1);
        last->any = true;
        last->grid = grid;
        last->grid.grid = nullptr;
        last->values.clear();
        if (grid.grid != nullptr && grid.domain.nx > 0 && grid.domain.ny > 0 &&
            (long long)grid.domain.nx * grid.domain.ny <= 1 << 24)
            last->values.assign(grid.grid, grid.grid + (size_t)grid.domain.nx * grid.domain.ny);
        if (k < 3) {
            char* raw = nullptr;
            int n = 0;
            GRIB_get_raw(fd, &raw, &n);
            std::free(raw);
        }
    }
    std::free(grid.grid);
    GRD_close(fd);
}

void check_appended(const Last& last, bool values) {
    if (!last.any) fz::fail("the appended product is not read: no product is");
    const GRD_report& g = last.grid;
    if (g.var != 11 || g.ltype != 100 || g.level != 500 || g.time != 0 || g.domain.nx != 4 || g.domain.ny != 3)
        fz::fail("the last product read is not the appended one: var %d level type %d level %d time %d, %d by %d",
                 g.var, g.ltype, g.level, g.time, g.domain.nx, g.domain.ny);
    if (g.date.year != 2026 || g.date.month != 12 || g.date.day != 10 || g.date.hour != 0)
        fz::fail("the appended product's date reads %d-%d-%d %d", g.date.year, g.date.month, g.date.day, g.date.hour);
    if (!values) return;
    const std::vector<float> want = fz::grib_values();
    if (last.values != want) {
        std::string got;
        for (float v : last.values) got += " " + std::to_string(v);
        fz::fail("the appended product's values read otherwise:%s", got.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const int edition = (pick & 1) != 0 ? 2 : 1;
    const int header = (pick >> 1) & 3;
    const int rep_type = (pick & 0x10) != 0 ? 1 : 0;
    std::string bytes(in.text());
    std::string index;
    if ((pick & 8) != 0) {
        const size_t at = bytes.rfind("\nZORIDX\n");
        if (at != std::string::npos) {
            index = fz::put("file.grb.hdr", bytes.substr(at + 8));
            bytes.resize(at);
        }
    }
    const std::string file = fz::put("file.grb", bytes + framed(fz::grib_product(edition), header));
    Last last;
    read_all(file, index, rep_type, &last);
    if (index.empty()) check_appended(last, rep_type == 0);
    return 0;
}
