// Grid file search, reading and saving: the grids a list of requests asks
// for in an open file, one grid from a named or dated file, the domain of a
// grid file, saving one grid, and whether an existing output file can stand
// in for a new analysis. Every operation that opens a file closes it.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/cdf.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "grid/grd_read.h"
#include "grid/grd_model.h"
#include "grid/grd_model_internal.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// Header of the grid file last opened for its domain.
GRD_info module_info;

int grid_type_resource(int def) {
    int t = def;
    RES_getval("grid_type", &t, CV_int);
    return t;
}

// name under the directory of the resource grid_path into full (160 bytes).
bool under_grid_path(const char* name, char* full) {
    return FILE_add_path_once(RES_get("grid_path"), name, full) != nullptr;
}

// The name of a grid output under grid_path into full. A name that a
// naming convention refused (empty: it would have been longer than the
// longest file name) or that grows too long under grid_path is no file:
// the output is refused whole with the output status, never written
// under a cut name nor to the standard output.
bool output_under_grid_path(const char* who, const char* name, char* full) {
    if (name != nullptr && name[0] != '\0' && under_grid_path(name, full)) return true;
    if (name != nullptr && name[0] != '\0')
        MESS_print(M_WARN_C, "%s: Unable to create grid file %s: joined to grid_path the name is longer than %d "
                   "characters\n", who, name, FILE_NAME_LEN - 1);
    else
        MESS_print(M_WARN_C, "%s: Unable to create grid file: its name would be longer than %d characters\n", who,
                   FILE_NAME_LEN - 1);
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    return false;
}

// A work record without values or identity.
GRD_report empty_record() {
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    return g;
}

// Reads one grid of an opened file: grid `req` (0 or more) or the first
// grid that matches `params`. 1, or 0 with the not-found message; the
// file is closed either way.
int read_from_open(const char* who, int fd, int req, VAR_data* params, int gtype, GRD_report* grid,
                   GRD_info* info) {
    GRD_info local{};
    bool found = GRD_getinfo(fd, info != nullptr ? info : &local) == 0;
    grid->source = 0;
    if (found && req >= 0) {
        int k = req;
        found = GRD_read(fd, grid, 0, &k) == 0;
        if (found && params->units[0] != '\0') GRD_units(grid, params->units);
    } else if (found) {
        found = GRD_search(fd, grid, params, gtype, -1) == 1;
    }
    GRD_close(fd);
    if (!found) {
        MESS_print(M_WARN, "%s: Grid not found in file\n", who);
        return 0;
    }
    return 1;
}

// The first grid of an opened file whose grid type is gtype (-9999 any),
// identity only, into work; true when one was found.
bool first_of_type(int fd, int gtype, GRD_report* work, int* num) {
    for (int k = 0;; k++) {
        int kk = k;
        if (GRD_read(fd, work, 1, &kk) != 0) {
            if (GRD_read_refused(fd, k)) continue;
            return false;
        }
        if (gtype == ZOR_MISS || work->type == gtype) {
            *num = k;
            return true;
        }
    }
}

// Opens an output file under the existing-file policy; the handle or -1.
int open_output(const char* who, const char* full, int type) {
    int policy = FILE_overwrite(full, 1);
    int t = type;
    int fd;
    if (policy == 0 || policy == 1) {
        errno = 0;
        fd = GRD_open(full, 1, &t);
        if (fd < 0) {
            // A kind that cannot be written fails without a system error.
            if (errno != 0)
                MESS_print(M_WARN_C, "%s: Unable to create grid file: %s: %s\n", who, full, std::strerror(errno));
            else
                MESS_print(M_WARN_C, "%s: Unable to create grid file: %s\n", who, full);
            ZOR_set_status(ZOR_EXIT_OUTPUT);
            return -1;
        }
        MESS_print(M_MESS, "Creating grid file: %s\n", full);
    } else if (policy == 2) {
        // No grid file kind can be appended to.
        fd = GRD_open(full, 2, &t);
        if (fd < 0) {
            MESS_print(M_WARN_C, std::strcmp(who, "GRD_save_file") == 0 ? "%s: Unable to open grid file: %s\n"
                                                                   : "%s: Unable to create grid file: %s\n",
                       who, full);
            return -1;
        }
        MESS_print(M_MESS, "Appending to grid file: %s\n", full);
    } else {
        // The policy "use": the file stays as it is. Nothing failed: the
        // message says what was done and how to have the file replaced.
        MESS_print(M_WARN_C, "%s: the grid file %s exists and is kept as it is; -pf over replaces it\n", who, full);
        return -1;
    }
    return fd;
}

// The file an output handle writes, as the file layer resolved its name;
// empty for the standard streams.
std::string written_file(int fd) {
    const GRD_file* gf = GRD_get_gfile(fd);
    if (gf == nullptr || FILE_is_stdio(gf->name)) return "";
    std::string name = gf->name;
    if (gf->file != nullptr) {
        // Streams were opened through the file layer, which expands "~".
        char full[FILE_NAME_LEN];
        if (FILE_add_user_path(gf->name, full) != 0) return "";
        name = full;
    }
    return name;
}

// Writes the header and the grid as record 0 and closes the handle. The
// file holds this one grid, so the header written takes the grid's size
// (a header read from another file, as the calculator hands on, may hold
// none). A file that could not be written whole is not put in place (the
// file layer wrote it under a temporary name): what the name held stays.
bool write_and_close(int fd, GRD_report* grid, GRD_info* info) {
    GRD_info head{};
    if (info != nullptr) head = *info;
    if (grid != nullptr) {
        head.max_x = grid->domain.nx;
        head.max_y = grid->domain.ny;
    }
    const std::string file = written_file(fd);
    int k = 0;
    bool ok = GRD_putinfo(fd, &head) == 0 && GRD_write(fd, grid, 0, &k) == 0;
    if (!ok) {
        // Ended as incomplete, so that no part of the grid takes the name.
        GRD_file* gf = GRD_get_gfile(fd);
        if (gf != nullptr && gf->file != nullptr && FILE_is_out(gf->file)) {
            FILE_close_out(gf->file, "GRD_write", 0);
            gf->file = nullptr;
        } else if (gf != nullptr && gf->type == GRD_TYPE_CDF && gf->fd >= 0) {
            CDF_set_fd(gf->fd);
            CDF_close_failed();
            CDF_set_fd(-1);
            gf->fd = -1;
        }
    }
    if (GRD_close(fd) != 0) ok = false;
    // The file as the run leaves it is its own output from now on.
    if (ok && !file.empty()) FILE_note_written(file.c_str());
    return ok;
}

}  // namespace

void GRD_search_reset_module() { module_info = GRD_info{}; }
ZOR_RESET_REGISTER(611, GRD_search_reset_module)

GRD_info* GRD_module_info() { return &module_info; }

int GRD_search(int grd_fd, GRD_report* grids, VAR_data* params, int type, int num) {
    if (grids == nullptr || params == nullptr || num == 0) return num == 0 ? 1 : 0;
    const bool every = num < 0;
    const int n = every ? (num == INT_MIN ? INT_MAX : -num) : num;
    // Outside the every-request mode only grids to be read are tested.
    std::vector<char> tested(n), filled(n);
    int count = 0;
    for (int i = 0; i < n; i++) {
        tested[i] = every || VAR_is_get_GRID(i);
        filled[i] = grids[i].source != 0;
        if (filled[i] || !tested[i]) count++;
    }
    GRD_report work = empty_record();
    for (int k = 0; count < n; k++) {
        int kk = k;
        if (GRD_read(grd_fd, &work, 1, &kk) != 0) {
            // A refused record does not hide the ones after it.
            if (GRD_read_refused(grd_fd, k)) continue;
            break;
        }
        for (int i = 0; i < n; i++) {
            if (filled[i] || !tested[i] || !GRD_test(&work, &params[i], type)) continue;
            int kf = k;
            if (GRD_read(grd_fd, &grids[i], 0, &kf) != 0) continue;
            if (params[i].units[0] != '\0') GRD_units(&grids[i], params[i].units);
            filled[i] = 1;
            count++;
        }
    }
    std::free(work.grid);
    return count >= n ? 1 : 0;
}

int GRD_search_piece(int grd_fd, int ind, GRD_report* grids, VAR_data* params, int num) {
    const GRD_piece_spec* piece = GRD_piece_get(ind);
    if (grids == nullptr || params == nullptr || piece == nullptr || num == 0) return num == 0 ? 1 : 0;
    const bool every = num < 0;
    const int n = every ? (num == INT_MIN ? INT_MAX : -num) : num;
    int across = 1, down = 1;
    GRD_piece_size(&across, &down);
    // Outside the every-request mode only grids to be read are tested;
    // the others count as found.
    std::vector<char> tested(n), mark(n);
    int count = 0;
    for (int i = 0; i < n; i++) {
        tested[i] = every || VAR_is_get_GRID(i);
        if (!tested[i]) count++;
    }
    GRD_report id = empty_record(), work = empty_record();
    for (int k = 0; count < n; k++) {
        int kk = k;
        if (GRD_read(grd_fd, &id, 1, &kk) != 0) {
            if (GRD_read_refused(grd_fd, k)) continue;
            break;
        }
        for (int i = 0; i < n; i++) {
            if (!tested[i] || !GRD_test(&id, &params[i], piece->type)) continue;
            int kf = k;
            std::free(work.grid);
            work = empty_record();
            if (GRD_read(grd_fd, &work, 0, &kf) != 0) continue;
            if (params[i].units[0] != '\0') GRD_units(&work, params[i].units);
            GRD_report& g = grids[i];
            if (g.source == 0 || g.grid == nullptr) {
                std::free(g.grid);
                g.grid = nullptr;
                if (GRD_piece_setup(&g, across, down, &work) != 0) continue;
            }
            if (GRD_piece_grid(&g, piece->x, piece->y, &work) != 0) {
                MESS_print(M_WARN, "GRD_search_piece: Piece %d does not fit grid %d\n", ind, i);
                continue;
            }
            const int before = mark[i];
            if (!mark[i]) count++;
            MESS_print(M_DEBUG_A, "Found: %d T-%d LT-%d L-%d V-%d G-%d = %d %d - %d\n", i, g.time, g.ltype, g.level,
                       g.var, g.type, before, count, n);
            mark[i] = 1;
        }
    }
    std::free(id.grid);
    std::free(work.grid);
    for (int i = 0; i < n; i++)
        if (tested[i] && (grids[i].source == 0 || grids[i].grid == nullptr))
            MESS_print(M_WARN, "Grid missing: %d %d %d %d\n", params[i].time, params[i].ltype, params[i].level,
                       params[i].var[0]);
    return count >= n ? 1 : 0;
}

int GRD_read_file(const char* filename, GRD_report* grid, GRD_info* info, int* type) {
    const char* who = "GRD_read_file";
    if (grid == nullptr) return -1;
    int gtype = grid_type_resource(ZOR_MISS);
    char name[FILE_NAME_LEN];
    zor_strlcpy(name, filename != nullptr ? filename : "", sizeof name);
    FILE_extract_extra_info(name);
    VAR_data params;
    VAR_data_init(&params);
    int req = GRD_parse_params(FILE_get_ext_info(), &params, &gtype);
    if (req == ZOR_MISS) req = 0;
    GRD_init(grid);
    if (req < -1) return 0;  // a refused request, reported by the parser

    char full[FILE_NAME_LEN];
    int t = type != nullptr ? *type : 0;
    int fd = under_grid_path(name, full) ? GRD_open(full, 0, &t) : -1;
    if (type != nullptr) *type = t;
    if (fd < 0) {
        MESS_print(M_WARN, "%s: Unable to open grid file: %s\n", who, full);
        return -1;
    }
    MESS_print(M_MESS, "Reading from grid file: %s\n", full);
    return read_from_open(who, fd, req, &params, gtype, grid, info);
}

namespace {

// Reads the grid that request `extra` asks for from the file of a date:
// name_of writes the file's name, hdr_of its header file's name (non-zero
// when there is one).
template <class NameOf, class HdrOf>
int read_file_of_date(const char* extra, GRD_report* grid, GRD_info* info, int* type, NameOf name_of, HdrOf hdr_of) {
    const char* who = "GRD_read_file_date";
    if (grid == nullptr) return -1;
    int gtype = grid_type_resource(ZOR_MISS);
    VAR_data params;
    VAR_data_init(&params);
    int req = GRD_parse_params(extra, &params, &gtype);
    if (req == ZOR_MISS) req = 0;
    GRD_init(grid);
    if (req < -1) return 0;

    char name[FILE_NAME_LEN] = "", full[FILE_NAME_LEN] = "";
    // A name too long to be made (refused, empty) is no file, never the
    // standard input.
    const bool named = name_of(name) >= 0;
    int t = type != nullptr ? *type : 0;
    int fd = named && under_grid_path(name, full) ? GRD_open(full, 0, &t) : -1;
    if (type != nullptr) *type = t;
    if (fd < 0) {
        MESS_print(M_WARN, "%s: Unable to open grid file: %s\n", who, full);
        return -1;
    }
    MESS_print(M_MESS, "Reading from grid file: %s\n", name);
    char hdr[FILE_NAME_LEN] = "";
    if (hdr_of(hdr) != 0) GRD_hdr_open(fd, hdr);
    return read_from_open(who, fd, req, &params, gtype, grid, info);
}

}  // namespace

int GRD_read_file_date(Date* date, const char* extra, GRD_report* grid, GRD_info* info, int* type) {
    return read_file_of_date(
        extra, grid, info, type, [&](char* name) { return FILE_set_date(date, name); },
        [&](char* hdr) { return FILE_hdr_set_date(date, hdr); });
}

int GRD_read_file_named(FILE_namer& namer, const Date* date, const char* extra, GRD_report* grid, GRD_info* info,
                        int* type) {
    return read_file_of_date(
        extra, grid, info, type, [&](char* name) { return namer.set_date(date, name); },
        [&](char* hdr) { return namer.hdr_set_date(date, hdr); });
}

int GRD_get_file_domain(const char* filename, Domain* domain) {
    const char* name = filename != nullptr ? filename : "";
    int gtype = grid_type_resource(ZOR_MISS);
    int t = GRID_in_kind() == GridIn::grib ? GRD_TYPE_GRIB : 0;
    int fd = GRD_open(name, 0, &t);
    if (fd < 0) {
        MESS_print(M_WARN, "GRD_get_file_domain: Unable to open grid file:%s\n", name);
        return -1;
    }
    MESS_print(M_MESS, "Getting domain from grid file:%s\n", name);
    GRD_getinfo(fd, &module_info);
    GRD_report work = empty_record();
    int k = 0;
    bool found = first_of_type(fd, gtype, &work, &k);
    GRD_close(fd);
    std::free(work.grid);
    if (domain != nullptr) {
        if (found)
            *domain = work.domain;
        else
            DOM_init(domain);
    }
    return found ? 1 : 0;
}

int GRD_get_file_date_domain(Date* date, Domain* domain) {
    Date d;
    if (date != nullptr)
        d = *date;
    else
        GRD_get_date(&d);
    // A mosaic is looked at through its first piece, widened to the whole.
    const bool mosaic = GRD_piece_count() != 0;
    int gtype = ZOR_MISS;
    if (mosaic) {
        FILE_set_name(GRD_piece_get(0)->name);
        gtype = GRD_piece_get(0)->type;
    }
    gtype = grid_type_resource(gtype);
    char name[FILE_NAME_LEN] = "";
    const bool named = FILE_set_date(&d, name) >= 0;
    int t = GRID_in_kind() == GridIn::grib ? GRD_TYPE_GRIB : 0;
    int fd = named ? GRD_open(name, 0, &t) : -1;
    if (fd < 0) {
        MESS_print(M_WARN, "GRD_get_file_date_domain: Unable to open grid file:%s\n", name);
        return -1;
    }
    MESS_print(M_MESS, "Getting domain from grid file:%s\n", name);
    char hdr[FILE_NAME_LEN] = "";
    if (FILE_hdr_set_date(&d, hdr) != 0) GRD_hdr_open(fd, hdr);
    GRD_info own{};
    GRD_getinfo(fd, &own);
    GRD_report work = empty_record();
    int k = 0;
    bool found = first_of_type(fd, gtype, &work, &k) && GRD_read(fd, &work, 0, &k) == 0;
    GRD_close(fd);
    std::free(work.grid);
    work.grid = nullptr;
    if (found && mosaic) {
        int across = 1, down = 1;
        GRD_piece_size(&across, &down);
        GRD_piece_setup(&work, across, down, nullptr);
    }
    if (domain != nullptr) {
        if (found)
            *domain = work.domain;
        else
            DOM_init(domain);
    }
    return found ? 1 : 0;
}

int GRD_save_file(const char* filename, GRD_report* grid, GRD_info* info, int type) {
    if (type == 0 || grid == nullptr) return 0;
    char full[FILE_NAME_LEN];
    if (!output_under_grid_path("GRD_save_file", filename, full)) return 0;
    int fd = open_output("GRD_save_file", full, type);
    if (fd < 0) return 0;
    if (!write_and_close(fd, grid, info)) {
        MESS_print(M_WARN_C, "GRD_save_file: Unable to write grid file: %s\n", full);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
        return 0;
    }
    return 1;
}

int GRD_open_out_file(const char* filename, int type) {
    if (type == 0) return -1;
    char full[FILE_NAME_LEN];
    if (!output_under_grid_path("GRD_open_out_file", filename, full)) return -1;
    return open_output("GRD_open_out_file", full, type);
}

int GRD_save_grid(int grd_fd, GRD_report* grid, GRD_info* info) {
    GRD_file* gf = GRD_get_gfile(grd_fd);
    if (gf == nullptr) return -1;
    char name[sizeof gf->name];
    std::memcpy(name, gf->name, sizeof name);
    if (grid == nullptr || !write_and_close(grd_fd, grid, info)) {
        if (grid == nullptr) GRD_close(grd_fd);
        MESS_print(M_WARN_C, "GRD_save_grid: Unable to write grid file: %s\n", name);
        return -1;
    }
    return 0;
}

int GRD_read_check(const char* filename, GRD_report* grid, GRD_info* info, int* type, Domain* domain) {
    // A grid file this run wrote is made again, not read back: it is the
    // run's own output, not a stored grid.
    if (filename == nullptr || filename[0] == '\0' || grid == nullptr || !FILE_exist(filename) ||
        FILE_is_stdio(filename) || FLAG_get(FL_file_param) == 1 || FILE_written(filename))
        return 0;
    if (FLAG_get(FL_file_param) == 0 && !FLAG_batch()) {
        char prompt[FILE_NAME_LEN + 32];
        std::snprintf(prompt, sizeof prompt, "%s: exists overwrite (Y/N): ", filename);
        char answer[4] = "";
        ZOR_prompts(prompt, answer, 4);
        if (answer[0] == 'Y' || answer[0] == 'y') return 0;
    }
    int t = 0;
    int fd = GRD_open(filename, 0, &t);
    if (type != nullptr) *type = t;
    if (fd < 0) {
        MESS_print(M_WARN, "GRD_read_check: Grid file does not exist: %s\n", filename);
        return 0;
    }
    GRD_info local{};
    GRD_getinfo(fd, info != nullptr ? info : &local);
    grid->source = 0;
    int k = 0;
    bool read = GRD_read(fd, grid, 0, &k) == 0;
    GRD_close(fd);
    if (!read) {
        grid->source = 0;
        MESS_print(M_WARN, "GRD_read_check: No grid in file: %s\n", filename);
        return 0;
    }
    if (DOM_comp(&grid->domain, domain) != 0) return 1;
    MESS_print(M_WARN, "GRD_read_check: %s file does not correspond to selected region\n", filename);
    std::free(grid->grid);
    grid->grid = nullptr;
    grid->source = 0;
    return 0;
}
