// The station-data layer. For one frame it decides which grid items of the
// variable table need a grid, reuses a stored grid file of the same domain,
// otherwise reads every report of the data source into growable station
// arrays (positions and the value pair of every field to fit), hands them
// to the objective analysis and saves the grids on request.
#include "station/data.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/data_internal.h"
#include "station/data_plt.h"
#include "station/object.h"
#include "variables/var_tool.h"

namespace {

constexpr int kSlots = GRD_MAX_GRIDS;
constexpr int kGrowth = 400;

int limit = 800;      // capacity of every station array, in stations
int dimension = 2;    // position components kept per station
constinit std::vector<float> pos[3];       // x, y, z; empty: none
constinit std::vector<float> u[kSlots], v[kSlots];  // value pairs; empty: none
int num_field = 0;    // one more than the highest field slot added
int num_stats = 0;    // one more than the highest station index stored
int grid_made = 0;    // 1 once the grids of the current frame are made
// Grid slots of the frame filled from an existing grid file: saving them
// would only write the file again.
std::bitset<kSlots> from_file;

// A fresh array of n missing values.
std::vector<float> missing_array(int n) { return std::vector<float>((size_t)n, ZOR_MISS_F); }

// Grows every present array until station index sta fits.
bool fit_station(int sta) {
    if (sta < limit) return true;
    long long grown = limit;
    while (grown <= sta) grown += kGrowth;
    if (grown > 0x7fffffffLL) return false;
    try {
        for (auto& a : pos)
            if (!a.empty()) a.resize((size_t)grown, ZOR_MISS_F);
        for (int f = 0; f < kSlots; f++) {
            if (!u[f].empty()) u[f].resize((size_t)grown, ZOR_MISS_F);
            if (!v[f].empty()) v[f].resize((size_t)grown, ZOR_MISS_F);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    limit = (int)grown;
    MESS_print(M_MESS, "Increasing arrays to %d\n", limit);
    return true;
}

void release() {
    for (auto& a : pos) std::vector<float>().swap(a);
    for (int f = 0; f < kSlots; f++) {
        std::vector<float>().swap(u[f]);
        std::vector<float>().swap(v[f]);
    }
}

// Sets the file-name keys v, l and f from item i.
void set_keys(int i) {
    FILE_set_key('v', VAR_get_name(i));
    FILE_set_key('l', VAR_get_level_key(i));
    FILE_set_key('f', VAR_get_time_key(i));
}

}  // namespace

int DATA_init(int lim, int dim) {
    OBJ_initialize();
    release();
    num_field = num_stats = 0;
    limit = lim > 0 ? lim : 800;
    if (dim < 1 || dim > 3) {
        MESS_print(M_WARN_C, "DATA_init: %d position components asked for, 2 kept\n", dim);
        dim = 2;
    }
    dimension = dim;
    try {
        for (int c = 0; c < dimension; c++) pos[c] = missing_array(limit);
    } catch (const std::bad_alloc&) {
        release();
        MESS_print(M_WARN, "DATA_init: No memory for %d stations\n", limit);
        return -1;
    }
    return 0;
}

int DATA_add_field(int fld, VAR_data* item) {
    if (fld < 0 || fld >= kSlots) {
        MESS_print(M_WARN_C, "DATA_add_field: No field slot %d\n", fld);
        return -1;
    }
    VAR_data* slot = VAR_get_var(fld);
    if (item != nullptr && slot != nullptr && slot != item) VAR_copy(slot, item);
    try {
        u[fld] = missing_array(limit);
        v[fld] = missing_array(limit);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(u[fld]);
        std::vector<float>().swap(v[fld]);
        MESS_print(M_WARN, "DATA_add_field: No memory for field %d\n", fld);
        return -1;
    }
    num_field = std::max(num_field, fld + 1);
    return 0;
}

int DATA_chk_field(int fld) { return fld >= 0 && fld < kSlots && !u[fld].empty() ? 1 : 0; }

int DATA_add_loc(int sta, double x, double y, double z) {
    if (sta < 0) {
        MESS_print(M_WARN_C, "DATA_add_loc: Invalid station index %d\n", sta);
        return -1;
    }
    if (!fit_station(sta)) {
        MESS_print(M_WARN, "DATA_add_loc: No memory for station %d\n", sta);
        return -1;
    }
    const double c[3] = {x, y, z};
    for (int k = 0; k < 3; k++)
        if (!pos[k].empty()) pos[k][(size_t)sta] = (float)c[k];
    return 0;
}

int DATA_add_raw(int sta, int fld, RAW_data* data) {
    if (sta < 0 || fld < 0 || fld >= kSlots || data == nullptr) {
        MESS_print(M_WARN_C, "DATA_add_raw: Invalid station %d or field %d\n", sta, fld);
        return -1;
    }
    if (!fit_station(sta)) {
        MESS_print(M_WARN, "DATA_add_raw: No memory for station %d\n", sta);
        return -1;
    }
    if (!u[fld].empty()) u[fld][(size_t)sta] = data->value[0];
    if (!v[fld].empty()) v[fld][(size_t)sta] = data->value[1];
    num_stats = std::max(num_stats, sta + 1);
    return 0;
}

int DATA_get_raw(int sta, int fld, RAW_data* data) {
    if (data == nullptr || sta < 0 || sta >= num_stats || sta >= limit || fld < 0 || fld >= num_field) return 0;
    data->x = pos[0].empty() ? ZOR_MISS_F : pos[0][(size_t)sta];
    data->y = pos[1].empty() ? ZOR_MISS_F : pos[1][(size_t)sta];
    data->type = VAR_get_type(fld);
    zor_strlcpy(data->format, VAR_get_format(fld), sizeof data->format);
    data->value[0] = u[fld].empty() ? ZOR_MISS_F : u[fld][(size_t)sta];
    data->value[1] = v[fld].empty() ? ZOR_MISS_F : v[fld][(size_t)sta];
    return 1;
}

int DATA_get_num_stats() { return num_stats; }

int DATA_inc_num_stats(int inc) {
    num_stats += inc;
    return 0;
}

int DATA_new_grid() {
    grid_made = 0;
    GRD_report* grids = GRD_get_grids();
    for (int i = 0; i < kSlots; i++) grids[i].source = 0;
    return 0;
}

int DATA_setup_grid(DATA_info* data) {
    if (data == nullptr) return 0;
    DATA_init(800, 2);

    // The grid domain; slot 0 always carries it, the analysis reads its mesh.
    if (DOM_get_grid_domain(&data->grd_domain) < 1) data->grd_domain = data->domain;
    GRD_set_grid_domain(0, &data->grd_domain);

    // Grid names come from the grid convention as a value (the current one
    // when the source names none): the current convention stays.
    char conv[FILE_NAME_LEN] = "";
    const bool own_conv = data->out_grid != nullptr;
    if (own_conv) data->out_grid(conv);
    const int model = data->model == ZOR_MISS ? 1 : data->model;

    int result = 0;
    for (int i = 0; i < VAR_get_num(); i++) {
        if (!VAR_is_type_GRID(i)) continue;
        char name[FILE_NAME_LEN] = "";
        set_keys(i);
        OBJ_decode_format(VAR_get_format(i));
        const bool named = FILE_expand(own_conv ? conv : nullptr, &data->date, name) >= 0;

        GRD_report* slot = GRD_get_grid(i);
        GRD_info info{};
        int type = 0;
        // The file is looked for where the grid output writes it; a name
        // too long to be made names no stored grid (the analysis is made
        // and its save refused).
        char full[FILE_NAME_LEN] = "";
        const bool placed = named && FILE_add_path_once(RES_get("grid_path"), name, full) != nullptr;
        from_file[(size_t)i] = false;
        if (placed && GRD_read_check(full, slot, &info, &type, &data->grd_domain) == 1) {
            from_file[(size_t)i] = true;
            MESS_print(M_WARN_C, "DATA_setup_grid: the grid of %s is that of the existing grid file %s; -pf over "
                       "analyses the reports again and replaces the file\n", VAR_get_name(i), full);
            continue;
        }

        if (VAR_is_REG(i) || VAR_is_SUBREG(i)) {
            // A variable the source does not know is gathered all the same
            // (its values stay missing), but the user hears about it.
            if (data->get_var == nullptr || data->get_var(VAR_get_var(i)) != 1)
                MESS_print(M_WARN_C, "DATA_setup_grid: Variable not known to the data source: %s\n", VAR_get_name(i));
        }
        char label[VAR_LABEL_LEN] = "";
        VAR_make_var_datatype(i, label);
        GRD_set_grid_info(i, label);
        GRD_set_var(i);
        char datim[VAR_LABEL_LEN] = "";
        DATE_make_label_for_time(VAR_get_time(i), model, &data->date, datim);
        GRD_set_grid_date(i, &data->date, datim);

        if (VAR_is_fit_GRID(i)) {
            if (DATA_add_field(i, VAR_get_var(i)) != 0) continue;
            // The slot owns its values: an array of an earlier frame goes.
            std::free(slot->grid);
            slot->grid = nullptr;
            GRD_set_grid_domain(i, &data->grd_domain);
            GRD_alloc(slot);
            result = 1;
        }
    }
    return result;
}

int DATA_get_data(DATA_info* data) {
    if (data == nullptr || data->read_report == nullptr) return 0;
    if (data->rewind != nullptr) data->rewind();
    MESS_print(M_MESS, "Reading in data from converted file...\n");
    CTY_locate station;
    int s = 0;
    for (;;) {
        std::memset(&station, 0, sizeof station);
        station.x = station.y = station.el = ZOR_MISS_F;
        const int r = data->read_report(data->report, &station);
        if (r < 0) break;
        if (r != 1) continue;  // skipped, or a station with no position
        float x = ZOR_MISS_F, y = ZOR_MISS_F;
        if (station.x != ZOR_MISS_F && station.y != ZOR_MISS_F)
            MAP_domain_tran(&data->domain, &data->grd_domain, station.x, station.y, &x, &y);
        if (DATA_add_loc(s, x, y) != 0) break;
        for (int f = 0; f < num_field; f++) {
            if (u[f].empty()) continue;
            RAW_data value;
            std::memset(&value, 0, sizeof value);
            value.x = x;
            value.y = y;
            value.type = VAR_get_type(f);
            value.value[0] = value.value[1] = ZOR_MISS_F;
            if (data->get_data != nullptr) data->get_data(data->report, VAR_get_var(f), &value);
            DATA_add_raw(s, f, &value);
        }
        // Every used report is one station, also without values.
        num_stats = std::max(num_stats, s + 1);
        s++;
    }
    return 0;
}

int DATA_object_analyze() {
    if (pos[0].empty() || pos[1].empty()) {
        MESS_print(M_WARN, "DATA_object_analyze: No station positions to analyse\n");
        return -1;
    }
    float* z[kSlots];
    for (int f = 0; f < kSlots; f++) z[f] = u[f].empty() ? nullptr : u[f].data();
    const int res = OBJ_analyze(pos[0].data(), pos[1].data(), z, std::min(num_stats, limit), num_field, GRD_get_grids());
    if (res != 0) {
        // The slots hold values nobody filled (or a pass left half done):
        // they go, so that nothing draws or writes them.
        for (int f = 0; f < std::min(num_field, kSlots); f++) {
            GRD_report* slot = GRD_get_grid(f);
            if (u[f].empty() || slot == nullptr || from_file[(size_t)f]) continue;
            std::free(slot->grid);
            slot->grid = nullptr;
            slot->source = 0;
        }
    }
    return res;
}

int DATA_drop_empty_grids(char* names, int size) {
    std::string dropped;
    int count = 0;
    for (int i = 0; i < VAR_get_num() && i < kSlots; i++) {
        if (!VAR_is_type_GRID(i) || from_file[(size_t)i]) continue;
        GRD_report* slot = GRD_get_grid(i);
        if (slot == nullptr || slot->grid == nullptr || slot->domain.nx <= 0 || slot->domain.ny <= 0) continue;
        const float* g = slot->grid;
        const size_t n = (size_t)slot->domain.nx * (size_t)slot->domain.ny;
        if (std::any_of(g, g + n, [](float v) { return v != ZOR_MISS_F && std::isfinite(v); })) continue;
        std::free(slot->grid);
        slot->grid = nullptr;
        slot->source = 0;
        dropped += (dropped.empty() ? "" : ", ") + std::string(VAR_get_name(i));
        count++;
    }
    if (names != nullptr && size > 0) zor_strlcpy(names, dropped.c_str(), size);
    return count;
}

int DATA_fit_grid(DATA_info* data) {
    if (grid_made != 0 || data == nullptr) return 0;
    for (int i = 0; i < VAR_get_num(); i++) {
        if (!VAR_is_fit_GRID(i)) continue;
        if (data->grid_data != nullptr) data->grid_data(data);
        grid_made = 1;
        break;
    }
    return 0;
}

namespace {

// Whether entries a and b name one quantity: the same variable, units,
// level and time.
bool same_quantity(int a, int b) {
    const VAR_data* x = VAR_get_var(a);
    const VAR_data* y = VAR_get_var(b);
    if (x == nullptr || y == nullptr) return false;
    return std::strcmp(x->name, y->name) == 0 && std::strcmp(x->units, y->units) == 0 &&
           std::memcmp(x->var, y->var, sizeof x->var) == 0 && x->time == y->time && x->ltype == y->ltype &&
           x->level == y->level;
}

// The entry after the operands of function entry i (and after its partner
// entry, when its result has two components).
int operands_end(int i) {
    const int depth = VAR_get_flag(i) / 10;
    int j = i + 1;
    if (j < VAR_get_num() && VAR_get_flag(j) % 10 == VK_FUNC_VECT && VAR_get_flag(j) / 10 == depth) j++;
    while (j < VAR_get_num() && VAR_get_flag(j) / 10 > depth) j++;
    return j;
}

// Whether function entries a and b compute one grid: the same function
// of the same operands, entry by entry (an operand analysed in the same
// units, a constant of the same value, a function of the same operands).
bool same_function(int a, int b) {
    const int end_a = operands_end(a), end_b = operands_end(b);
    if (end_a - a != end_b - b) return false;
    const int depth_a = VAR_get_flag(a) / 10, depth_b = VAR_get_flag(b) / 10;
    for (int k = 0; a + k < end_a; k++) {
        const int x = a + k, y = b + k;
        if (VAR_get_flag(x) % 10 != VAR_get_flag(y) % 10 ||
            VAR_get_flag(x) / 10 - depth_a != VAR_get_flag(y) / 10 - depth_b || !same_quantity(x, y))
            return false;
        // An operand's own grid (an analysis, a constant) does not depend
        // on how it would be drawn; a constant's value is its name.
        if (k > 0 && VAR_get_type(x) != VAR_get_type(y) &&
            (VAR_get_type(x) == VT_CONST || VAR_get_type(y) == VT_CONST))
            return false;
    }
    return true;
}

}  // namespace

int DATA_same_grid(int a, int b) {
    if (a == b) return 1;
    if (VAR_is_fit_GRID(a) && VAR_is_fit_GRID(b)) return same_quantity(a, b) ? 1 : 0;
    if (VAR_is_calc_GRID(a) && VAR_is_calc_GRID(b)) return same_function(a, b) ? 1 : 0;
    return 0;
}

int DATA_grid_writer(int i) {
    if (!VAR_is_type_GRID(i)) return 0;
    for (int j = 0; j < VAR_get_num(); j++) {
        if (j == i || !VAR_is_type_GRID(j) || !DATA_same_grid(i, j)) continue;
        const bool drawn_j = VAR_is_PLOT(j) != 0, drawn_i = VAR_is_PLOT(i) != 0;
        if ((drawn_j && !drawn_i) || (drawn_j == drawn_i && j < i)) return 0;
    }
    return 1;
}

int DATA_raw_writer(int ind) {
    const int end = DATA_group_end(ind);
    auto same_items = [&](int beg) {
        if (DATA_group_end(beg) - beg != end - ind) return false;
        for (int k = 0; ind + k <= end; k++) {
            const int x = beg + k, y = ind + k;
            if (VAR_get_flag(x) != VAR_get_flag(y) || VAR_get_type(x) != VAR_get_type(y) || !same_quantity(x, y))
                return false;
            const char* fx = VAR_get_format(x);
            const char* fy = VAR_get_format(y);
            if (std::strcmp(fx != nullptr ? fx : "", fy != nullptr ? fy : "") != 0) return false;
        }
        return true;
    };
    // The groups before it, as the plot walks them.
    for (int i = 0; i < ind; i++) {
        if (!VAR_is_type_PLOT(i) || VAR_is_COMP(i)) continue;
        if (same_items(i)) return 0;
        i = DATA_group_end(i);
    }
    return 1;
}

int DATA_save_grid(DATA_info* data) {
    if (data == nullptr) return 0;
    char conv[FILE_NAME_LEN] = "";
    const int type = data->out_grid != nullptr ? data->out_grid(conv) : 0;
    if (type != 0 && !DATE_known(&data->date)) {
        // Grid files are named and dated by the data's date.
        MESS_print(M_WARN_C, "DATA_save_grid: the data have no date: no grid file is written\n");
        return 0;
    }
    for (int i = VAR_get_num() - 1; type != 0 && i >= 0; i--) {
        if (!VAR_is_type_GRID(i)) continue;
        GRD_report* slot = GRD_get_grid(i);
        if (slot == nullptr || slot->grid == nullptr || from_file[(size_t)i] || !DATA_grid_writer(i)) continue;
        set_keys(i);
        // The header carries the point counts of the grid written.
        GRD_info info{};
        Domain counts = slot->domain.nx > 0 ? slot->domain : data->grd_domain;
        GRD_set_info(&info, &data->date, &counts);
        char name[FILE_NAME_LEN] = "";
        FILE_expand(conv, &data->date, name);
        GRD_save_file(name, slot, &info, type);
    }
    return 0;
}

int DATA_free() {
    release();
    return 0;
}

int DATA_print() {
    for (int s = 0; s < std::min(num_stats, limit); s++) {
        auto at = [s](const std::vector<float>& a) { return a.empty() ? (double)ZOR_MISS_F : (double)a[(size_t)s]; };
        std::printf("%f %f = %f %f\n", at(pos[0]), at(pos[1]), at(u[0]), at(v[0]));
    }
    std::fflush(stdout);
    return 0;
}

int DATA_get_limit() { return limit; }

void DATA_reset_module() {
    release();
    limit = 800;
    dimension = 2;
    num_field = num_stats = 0;
    grid_made = 0;
    from_file.reset();
}

ZOR_RESET_REGISTER(831, DATA_reset_module)
