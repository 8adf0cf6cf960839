// What the grid layer lends to the floors below it, registered at
// start-up: the calculator's function words for the variable parser, and
// the stream of an open GRIB file for the GRIB decoder.
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

// The stream of a grid-file handle, with the fields of the handle that the
// decoder reads and keeps up to date.
int grib_stream(int grd_fd, GRIB_stream* stream) {
    GRD_file* gf = GRD_get_gfile(grd_fd);
    if (gf == nullptr || gf->file == nullptr || stream == nullptr) return 0;
    *stream = GRIB_stream{gf->file, gf->name, &gf->num, gf->cur_pos, &gf->itype, &gf->grid};
    return 1;
}

[[maybe_unused]] const int registered = VAR_set_calc_words(GRD_is_math_func, GRD_is_vect_func);
[[maybe_unused]] const int grib_registered = GRIB_set_stream_source(grib_stream);

}  // namespace
