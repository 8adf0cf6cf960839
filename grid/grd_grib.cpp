// GRIB grid files (type 21): the file's reference date, and products
// numbered from 0 in stream order, each reached by re-reading, reading on,
// restarting or skipping forward product by product and decoded by the
// GRIB decoder. A product that cannot be decoded fails its read (with the
// decoder's message) and leaves the file ready for the products after it.
#include <cstdio>

#include "foundation/mess.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"

namespace {

const char* file_name(const GRD_file* gf) { return gf->name[0] != '\0' ? gf->name : "-"; }

// The handle of an open file (the decoder works by handle).
int handle_of(const GRD_file* gf) {
    for (int i = 0; i < GRD_MAX_FILES; i++)
        if (GRD_get_gfile(i) == gf) return i;
    return -1;
}

// The decoder seeks and reads ahead, which a pipe or terminal cannot give.
bool positionable(GRD_file* gf, const char* fn) {
    if (!GRD_is_sequential(gf)) return true;
    MESS_print(192, "%s: %s: GRIB files are read only from files that can be positioned\n", fn, file_name(gf));
    return false;
}

int grib_getinfo(GRD_file* gf, GRD_info* info) {
    const int fd = handle_of(gf);
    if (fd < 0 || !positionable(gf, "GRD_getinfo")) return -1;
    info->grid_type = 0;
    if (GRIB_header(fd) < 0 || GRIB_get_info(fd, info) < 0) {
        MESS_print(192, "GRD_getinfo: %s: no GRIB product\n", file_name(gf));
        return -1;
    }
    gf->date = info->date;
    std::rewind(gf->file);
    gf->num = 0;
    gf->cur_pos = 0;
    gf->new_pos = -1;
    return 0;
}

int grib_rewind(GRD_file* gf) {
    gf->cur_pos = 0;
    gf->new_pos = -1;
    return 0;
}

// Passes the product the stream stands at; false at the end of the file.
bool step(int fd, GRD_file* gf) {
    std::fseek(gf->file, gf->cur_pos, SEEK_SET);
    if (GRIB_header(fd) < 0) return false;
    const int next = GRIB_next(fd, 0);
    if (next <= gf->cur_pos) return false;
    gf->cur_pos = next;
    gf->num++;
    return true;
}

int grib_read(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum) {
    const int fd = handle_of(gf);
    const int k = *grdnum;
    if (fd < 0 || k < 0 || !positionable(gf, "GRD_read")) return -1;
    FILE* f = gf->file;
    const int was_num = gf->num;
    const long was_pos = gf->cur_pos;
    if (k < gf->num) {
        std::rewind(f);
        gf->num = 0;
        gf->cur_pos = 0;
        gf->new_pos = -1;
    }
    while (gf->num < k)
        if (!step(fd, gf)) return -1;

    std::fseek(f, gf->cur_pos, SEEK_SET);
    if (GRIB_header(fd) < 0) {
        // Nothing but the end after the last product: the file stays at
        // the product it stood at.
        gf->num = was_num;
        gf->cur_pos = was_pos;
        std::fseek(f, gf->cur_pos, SEEK_SET);
        return -1;
    }
    grd->datim[0] = '\0';
    grd->info[0] = '\0';
    // Fields the product does not give are missing, never those of the
    // product read before.
    grd->time = grd->ltype = grd->level = grd->var = -9999;
    int r = 1;
    if (GRIB_get_version() == 2) {
        // The first field of the message.
        grd->model = -9999;
        grd->units[0] = '\0';
        r = GRIB_read_field(fd, grd, rep_type);
    } else {
        r = GRIB_PDB(fd, grd, rep_type);
        if (r >= 1) r = GRIB_GDB(fd, grd);
        if (r >= 1 && rep_type != 1 && rep_type != 2) {
            r = GRIB_BMB(fd, grd);
            if (r >= 1) r = GRIB_BDB(fd, grd);
        }
    }
    std::fseek(f, gf->cur_pos, SEEK_SET);
    if (r < 1) return -1;
    *grdnum = gf->num;
    return 0;
}

}  // namespace

const GRD_backend GRD_backend_grib = {GRD_TYPE_GRIB, 1, 0, nullptr, grib_getinfo, nullptr,
                                      grib_read, nullptr, grib_rewind, nullptr};
