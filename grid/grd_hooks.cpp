// What the grid layer lends to the floors below it, registered when the
// library starts: the calculator's function words for the variable parser,
// and the stream of an open GRIB file for the GRIB decoder.
#include "grid/grd_hooks.h"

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

}  // namespace

int GRD_register_hooks() {
    VAR_set_calc_words(GRD_is_math_func, GRD_is_vect_func);
    GRIB_set_stream_source(grib_stream);
    return 0;
}
