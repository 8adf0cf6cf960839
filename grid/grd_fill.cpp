// Filling the grid table from a grid file: every grid item of the variable
// table is looked up in one file, or in the piece files of a mosaic model,
// the derived items are computed, and every grid item is saved as a file of
// its own when the resource out_file asks for grid output.
#include <cstdlib>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "grid/grd_model_internal.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool.h"
#include "variables/var_tool.h"

namespace {

int grid_type_resource() {
    int t = ZOR_MISS;
    RES_getval("grid_type", &t, CV_int);
    return t;
}

// Every slot emptied (the arrays it held released), then each variable
// item's slot given the item's identity.
void prepare_table() {
    GRD_report* table = GRD_get_grids();
    for (int i = 0; i < GRD_MAX_GRIDS; i++) {
        GRD_free(&table[i]);
        GRD_init(&table[i]);
    }
    const int num = VAR_get_num();
    for (int i = 0; i < num && i < GRD_MAX_GRIDS; i++) GRD_set_var(i);
}

int table_count() {
    const int num = VAR_get_num();
    return num < GRD_MAX_GRIDS ? num : GRD_MAX_GRIDS;
}

bool has_data(const GRD_report* g) { return g->source != 0 && g->grid != nullptr; }

// Searches one opened file for every grid to be read and names the plain
// grid items it lacks after the text missing.
void search_single(int fd, const char* missing) {
    GRD_report* table = GRD_get_grids();
    const int num = table_count();
    if (GRD_search(fd, table, VAR_get_vars(), grid_type_resource(), num) == 1) return;
    for (int i = 0; i < num; i++) {
        if (table[i].source != 0 || !VAR_is_fit_GRID(i)) continue;
        MESS_print(M_WARN, "%s: %d ", missing, i);
        VAR_print_info(M_WARN, VAR_get_var(i));
    }
}

// Opens a grid file of the current convention for reading: as GRIB when
// the grid input kind says so, else by its first bytes.
int open_input(const char* name) {
    int t = GRID_in_kind() == GridIn::grib ? GRD_TYPE_GRIB : 0;
    return GRD_open(name, 0, &t);
}

void attach_header_index(int fd, Date* date) {
    char hdr[FILE_NAME_LEN] = "";
    if (FILE_hdr_set_date(date, hdr) != 0) GRD_hdr_open(fd, hdr);
}

// Derived items, then the output files of the grid items, last to first.
void complete() {
    GRD_calc_var();
    GRD_info* info = GRD_module_info();
    for (int i = table_count() - 1; i >= 0; i--) {
        if (!VAR_is_type_GRID(i)) continue;
        char conv[FILE_NAME_LEN] = "";
        const int type = GRD_out_conv(0, conv);
        FILE_set_key('x', VAR_get_model_str());
        FILE_set_key('f', VAR_get_time_key(i));
        FILE_set_key('l', VAR_get_level_key(i));
        FILE_set_key('v', VAR_get_name(i));
        char name[FILE_NAME_LEN] = "";
        FILE_expand(conv, &info->date, name);
        // A grid that was not found was reported; no file is made for it.
        GRD_report* g = GRD_get_grid(i);
        if (type != 0 && has_data(g)) GRD_save_file(name, g, info, type);
    }
}

}  // namespace

int GRD_search_file(const char* filename) {
    prepare_table();
    const char* name = filename != nullptr ? filename : "";
    int t = 0;
    const int fd = GRD_open(name, 0, &t);
    if (fd < 0) {
        MESS_print(M_WARN, "GRD_search_file: Unable to open grid file: %s\n", name);
        return -1;
    }
    MESS_print(M_MESS, "Reading from grid file: %s\n", name);
    GRD_getinfo(fd, GRD_module_info());
    search_single(fd, "GRD_search_file: Grid not found in file");
    GRD_close(fd);
    complete();
    return 1;
}

int GRD_search_file_date(Date* date) {
    prepare_table();
    const int num = table_count();
    MESS_print(M_OUT4, "Grids used:\n");
    for (int i = 0; i < num; i++) {
        MESS_print(M_OUT4, "%3d: ", i);
        VAR_print(M_OUT4, VAR_get_var(i));
    }
    char name[FILE_NAME_LEN] = "";
    const int pieces = GRD_piece_count();
    if (pieces == 0) {
        // A name too long to be made (refused) is no file, never the
        // standard input.
        const int fd = FILE_set_date(date, name) >= 0 ? open_input(name) : -1;
        if (fd < 0) {
            MESS_print(M_WARN, "GRD_search_file_date: unable to open file: %s\n", name);
            return -1;
        }
        MESS_print(M_MESS, "Reading from grid file: %s\n", name);
        attach_header_index(fd, date);
        GRD_getinfo(fd, GRD_module_info());
        search_single(fd, "GRD_search_file_date: grid not found in file");
        GRD_close(fd);
    } else {
        for (int n = 0; n < pieces; n++) {
            FILE_set_name(GRD_piece_get(n)->name);
            const int fd = FILE_set_date(date, name) >= 0 ? open_input(name) : -1;
            if (fd < 0) {
                MESS_print(M_WARN, "GRD_search_file_date: unable to open file: %s\n", name);
                continue;
            }
            MESS_print(M_MESS, "Reading from grid file: %s\n", name);
            attach_header_index(fd, date);
            GRD_getinfo(fd, GRD_module_info());
            GRD_search_piece(fd, n, GRD_get_grids(), VAR_get_vars(), num);
            GRD_close(fd);
        }
    }
    complete();
    return 1;
}
