// GRIB edition 2: the data representation, bit map and data sections of a
// field. The values of edition-2 fields are not decoded yet: the data
// representation and bit map sections are passed over and a read that asks
// for the values is refused.
#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"

int GRIB_DRS(int grd_fd, GRD_report*) {
    if (grib_fetch(grd_fd) == nullptr) return 0;
    return GRIB_skip_section(grd_fd);
}

int GRIB_BMS(int grd_fd) {
    if (grib_fetch(grd_fd) == nullptr) return 0;
    GRIB_skip_section(grd_fd);
    return 0;
}

int GRIB_DS(int grd_fd, GRD_report*) {
    if (grib_fetch(grd_fd) == nullptr) return 0;
    grib_refuse("GRIB_DS", "GRIB edition 2 values are not decoded");
    return 0;
}
