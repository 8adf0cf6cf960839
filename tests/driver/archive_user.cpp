// A program built from the library archive alone, as a user of the library
// builds one: no object of the library is handed to the linker beside it.
// It starts the library, reads every product of a GRIB file, labels the
// first product's time with model 2's name and decodes a domain text.
// With -n it leaves the library unstarted, to show that each of these then
// fails with a message.
//
//   archive_user [-n] file_path grib_file values_file domain_text
//
// Writes the values of every product read into values_file (nx*ny floats
// each, as grib_dump -o writes them) and prints "Products: R read, F
// failed", "label: ..." and "domain: ...". Exit status 0 when everything
// worked, 1 otherwise, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/zor_init.h"
#include "foundation/date.h"
#include "foundation/domain.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"

namespace {

// Reads every product into `values`; the first product's record is kept
// in *first. true when every product was read.
bool read_products(const char* file, FILE* values, GRD_report* first) {
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file, 0, &type);
    if (fd < 0) return false;
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    int read = 0, failed = 0;
    for (int k = 0;; k++) {
        int num = k;
        if (GRD_read(fd, &grid, 0, &num) != 0) {
            if (GRD_get_gfile(fd)->num != k) break;
            failed++;
            continue;
        }
        if (read++ == 0) {
            *first = grid;
            first->grid = nullptr;
        }
        std::fwrite(grid.grid, sizeof(float), static_cast<size_t>(grid.domain.nx) * grid.domain.ny, values);
    }
    std::printf("Products: %d read, %d failed\n", read, failed);
    std::free(grid.grid);
    GRD_close(fd);
    return read > 0 && failed == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool start = !(argc > 1 && std::strcmp(argv[1], "-n") == 0);
    const int a = start ? 1 : 2;
    if (argc != a + 4) {
        std::fprintf(stderr, "usage: archive_user [-n] file_path grib_file values_file domain_text\n");
        return 2;
    }
    if (start) ZOR_init();
    FLAG_reset(-9999);
    RES_put("file_path", argv[a]);
    FILE* values = std::fopen(argv[a + 2], "wb");
    if (values == nullptr) return 1;

    GRD_report first{};
    GRD_init(&first);
    bool ok = read_products(argv[a + 1], values, &first);
    std::fclose(values);

    char label[DATE_LABEL_LEN] = "";
    ok = DATE_make_label_for_time(first.time, 2, &first.date, label) == 0 && ok;
    std::printf("label: %s\n", label);

    Domain d;
    ok = DOM_decode_text(argv[a + 3], &d) >= 0 && ok;
    std::printf("domain: proj %d clat %g clon %g nx %d ny %d dx %g dy %g\n", d.proj, d.clat, d.clon, d.nx, d.ny,
                d.dx, d.dy);
    return ok ? 0 : 1;
}
