// Grid tools: the grid record and its operations, the grid table beside the
// variable table, the module file date, the output grid file type, and the
// calculator's function-name tests.
#include "grid/grd_tool.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool_internal.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// The table starts uninitialised (slot 0's type -9999), the rest zero.
constexpr GRD_report unset_slot() {
    GRD_report r{};
    r.type = ZOR_MISS;
    return r;
}
// Constant initialisation puts this state in place before the constructor of any static object
// runs. The braces give a value to slot 0 alone; the language zeroes the remaining slots.
constinit GRD_report grids[GRD_MAX_GRIDS] = {unset_slot()};
constinit Date file_date = {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
int grid_factor = 1;

void start_table() {
    std::memset(grids, 0, sizeof grids);
    // The marker is set after the clearing, which would wipe it. ensure_table looks for it in slot
    // 0 to decide whether GRD_init still has to run over the table.
    grids[0].type = ZOR_MISS;
}

GRD_report* slot(int ind) { return ind >= 0 && ind < GRD_MAX_GRIDS ? &grids[ind] : nullptr; }

// The table, cleared on first use.
void ensure_table() {
    // GRD_init gives every slot type 0, so this pass removes the marker and the next call finds
    // the table ready instead of clearing it again.
    if (grids[0].type == ZOR_MISS) GRD_init_grids();
}

}  // namespace

void GRD_tool_reset_module() {
    // The values the table still holds go back first (slots may share
    // one block: each is given back once), or every reset would lose them.
    for (int i = 0; i < GRD_MAX_GRIDS; i++) {
        float* p = grids[i].grid;
        bool first = p != nullptr;
        // The pointer is compared with those of the earlier slots, which keep their addresses
        // during the loop even after the block is released. If slots 2 and 5 share a block, it is
        // freed at 2 and skipped at 5.
        for (int j = 0; j < i && first; j++) first = grids[j].grid != p;
        if (first) std::free(p);
    }
    // This has to follow the loop, because it zeroes the pointers the loop reads.
    start_table();
    DATE_init(&file_date);
    grid_factor = 1;
}
ZOR_RESET_REGISTER(620, GRD_tool_reset_module)

// ---- records ----

int GRD_init(GRD_report* grid) {
    if (grid == nullptr) return 0;
    // The pointer is dropped, not freed, so values the record owns must be released beforehand.
    // Domain, date, units and version keep what they held.
    grid->grid = nullptr;
    grid->datim[0] = '\0';
    grid->info[0] = '\0';
    grid->source = grid->model = grid->type = 0;
    grid->time = grid->ltype = grid->level = grid->var = ZOR_MISS;
    return 0;
}

namespace {

// A value array (released with free). Large arrays sit on 2 MB boundaries
// and ask for huge pages, so that a fresh array costs a few page faults
// instead of one per 4 kB page: on some machines the faults of a new
// 1000 x 1000 grid otherwise cost more than computing its values.
float* alloc_values(size_t n) {
    const size_t bytes = n * sizeof(float);
    const size_t huge = (size_t)2 << 20;
    if (bytes < huge) return static_cast<float*>(std::malloc(bytes));
    // aligned_alloc is given a multiple of the alignment, so the byte count is rounded up: 1000 x
    // 1000 floats take 4,000,000 bytes and become 4,194,304, two blocks of 2 MB.
    const size_t rounded = (bytes + huge - 1) & ~(huge - 1);
    void* p = std::aligned_alloc(huge, rounded);
    // This is a hint whose result can be ignored: the block is just as usable with ordinary pages.
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
    return static_cast<float*>(p);
}

}  // namespace

int GRD_alloc(GRD_report* grid) {
    if (grid == nullptr) return 0;
    const Domain& d = grid->domain;
    // The product is formed in 64 bits so that large dimensions cannot overflow an int and slip
    // under the limit; 65536 x 65536 could otherwise come out as 0.
    if (d.nx > 0 && d.ny > 0 && (long long)d.nx * d.ny <= GRD_MAX_POINTS) {
        // The old pointer is overwritten without being freed, which lets a record copied from
        // another one get an array of its own. The new values are uninitialised.
        grid->grid = alloc_values((size_t)d.nx * d.ny);
        if (grid->grid != nullptr) return 1;
    } else {
        grid->grid = nullptr;
    }
    MESS_print(M_WARN, "GRD_alloc: No memory for grid field\n");
    return 0;
}

int GRD_free(GRD_report* grid) {
    if (grid == nullptr) return 0;
    std::free(grid->grid);
    // With the pointer cleared a second call does no harm, since free accepts null. Another record
    // sharing the array still holds the old address and must not use it.
    grid->grid = nullptr;
    grid->source = 0;
    DOM_init(&grid->domain);
    return 0;
}

int GRD_copy(GRD_report* grid2, GRD_report* grid1) {
    // The copy is shallow: both records then point at the same values, so just one of them may
    // free the array. An array grid2 held before is not released.
    if (grid2 != nullptr && grid1 != nullptr && grid2 != grid1) *grid2 = *grid1;
    return 0;
}

int GRD_move(GRD_report* grid2, GRD_report* grid1) {
    if (grid2 == nullptr || grid1 == nullptr || grid2 == grid1) return 0;
    *grid2 = *grid1;
    // Clearing the source leaves grid2 as the one of the two that holds the array, so a later
    // GRD_free on grid1 cannot release it.
    GRD_init(grid1);
    return 0;
}

int GRD_copy_info(GRD_report* grid2, GRD_report* grid1) {
    if (grid2 == nullptr || grid1 == nullptr) return 0;
    if (grid2 != grid1) {
        std::memcpy(grid2->datim, grid1->datim, sizeof grid2->datim);
        std::memcpy(grid2->units, grid1->units, sizeof grid2->units);
        grid2->date = grid1->date;
        grid2->domain = grid1->domain;
        grid2->source = grid1->source;
        grid2->version = grid1->version;
        grid2->model = grid1->model;
        grid2->type = grid1->type;
    }
    // The values are not taken over, so that the two records do not share an array; GRD_alloc can
    // then supply one for the copied domain. Time, level, variable and description are not copied
    // either.
    grid2->grid = nullptr;
    return 0;
}

int GRD_units(GRD_report* grid, const char* unit_out) {
    if (grid == nullptr || grid->grid == nullptr) return -1;
    const char* out = unit_out != nullptr ? unit_out : "";
    MESS_print(M_DEBUG, "GRD_units: %s -> %s\n", grid->units, out);
    // Units that no rule relates would turn every value missing: the grid
    // is left as it is.
    if (UNIT_cvt(1.0f, grid->units, out) == ZOR_MISS && UNIT_cvt(2.0f, grid->units, out) == ZOR_MISS) return -1;
    const size_t n = (size_t)grid->domain.nx * grid->domain.ny;
    if (grid->domain.nx > 0 && grid->domain.ny > 0)
        for (size_t i = 0; i < n; i++) grid->grid[i] = UNIT_cvt(grid->grid[i], grid->units, out);
    // The new unit is stored after the loop, which still converts from the old one. An empty
    // target keeps the old unit text.
    if (out[0] != '\0') zor_strlcpy(grid->units, out, sizeof grid->units);
    char label[UNIT_LABEL_LEN];
    zor_strlcpy(label, grid->info, sizeof label);
    // The description is edited in a local buffer and goes back through GRD_fit_info, which drops
    // whole words if the new unit makes it too long.
    UNIT_change(label, grid->units);
    GRD_fit_info(grid, label, "GRD_units");
    return 0;
}

// ---- the grid table ----

GRD_report* GRD_get_grids() {
    ensure_table();
    return grids;
}

GRD_report* GRD_get_grid(int ind) {
    ensure_table();
    return slot(ind);
}

int GRD_init_grids() {
    for (GRD_report& g : grids) GRD_init(&g);
    return 0;
}

int GRD_set_grid(int ind, GRD_report* grd) {
    GRD_report* g = slot(ind);
    // The record is stored as a shallow copy, so the slot shares the caller's value array. An
    // array the slot held before is not freed.
    if (g == nullptr || grd == nullptr) return -1;
    *g = *grd;
    return 0;
}

int GRD_set_grid_info(int ind, const char* str) {
    GRD_report* g = slot(ind);
    if (g == nullptr) return -1;
    GRD_fit_info(g, str != nullptr ? str : "", "GRD_set_grid_info");
    return 0;
}

char* GRD_get_grid_info(int ind) {
    GRD_report* g = slot(ind);
    return g != nullptr ? g->info : nullptr;
}

int GRD_set_grid_date(int ind, Date* date, const char* str) {
    GRD_report* g = slot(ind);
    if (g == nullptr) return -1;
    // A null date keeps the slot's date, whereas a null string empties its date text.
    if (date != nullptr) g->date = *date;
    zor_strlcpy(g->datim, str != nullptr ? str : "", sizeof g->datim);
    return 0;
}

int GRD_set_grid_factor(int fact) {
    // Zero and negative factors are ignored. A new factor affects later GRD_set_grid_domain calls,
    // not domains already stored.
    if (fact > 0) grid_factor = fact;
    return 0;
}

int GRD_get_grid_factor() { return grid_factor; }

int GRD_set_grid_domain(int ind, Domain* dom) {
    GRD_report* g = slot(ind);
    if (g == nullptr || dom == nullptr) return -1;
    g->source = 0;
    g->version = 0;
    g->domain = *dom;
    const long long f = grid_factor;
    if (f != 1) {
        // Refinement divides the intervals between points, not the points, so the area covered
        // stays the same: 11 points at factor 2 become 21, and 10 steps of dx become 20 of dx / 2.
        const long long nx = ((long long)dom->nx - 1) * f + 1, ny = ((long long)dom->ny - 1) * f + 1;
        // Each side is checked before the product, which keeps the multiplication within 64 bits.
        // A refused refinement leaves the domain as given, and the call still returns 0.
        if (dom->nx < 1 || dom->ny < 1 || nx > GRD_MAX_POINTS || ny > GRD_MAX_POINTS || nx * ny > GRD_MAX_POINTS) {
            MESS_print(M_WARN, "GRD_set_grid_domain: Grid of %d x %d points refined %d times is too large\n", dom->nx,
                       dom->ny, grid_factor);
        } else {
            g->domain.nx = (int)nx;
            g->domain.ny = (int)ny;
            g->domain.dx = dom->dx / (float)f;
            g->domain.dy = dom->dy / (float)f;
        }
    }
    return 0;
}

int GRD_get_grid_domain(int ind, Domain* dom) {
    GRD_report* g = slot(ind);
    if (g == nullptr || dom == nullptr) return -1;
    *dom = g->domain;
    return 0;
}

int GRD_set_var(int ind) {
    GRD_report* g = slot(ind);
    // Grid slot and variable entry go by the same index, so the slot takes its identity from the
    // entry with its own number.
    VAR_data* v = g != nullptr ? VAR_get_var(ind) : nullptr;
    if (v == nullptr) return -1;
    g->time = v->time;
    g->ltype = v->ltype;
    g->level = v->level;
    g->var = v->var[0];
    zor_strlcpy(g->units, v->units, sizeof g->units);
    return 0;
}

int GRD_alloc_grid(int ind) {
    GRD_report* g = slot(ind);
    if (g == nullptr) return -1;
    // The outcome of the allocation is not passed on: 0 says that the slot exists, and the
    // record's grid pointer tells whether it has values.
    GRD_alloc(g);
    return 0;
}

// ---- module file date and saving support ----

int GRD_set_date(Date* datim) {
    if (datim != nullptr)
        file_date = *datim;
    else
        FILE_get_date(&file_date);
    return 0;
}

int GRD_get_date(Date* datim) {
    if (datim != nullptr) *datim = file_date;
    return 0;
}

int GRD_set_info(GRD_info* info, Date* date, Domain* domain) {
    if (info == nullptr) return 0;
    info->grid_type = 0;
    // A null date or domain leaves the matching fields of info as they were.
    if (date != nullptr) info->date = *date;
    if (domain != nullptr) {
        info->max_x = domain->nx;
        info->max_y = domain->ny;
    }
    return 0;
}

// The output kinds of the word table are the grid file types.
static_assert(static_cast<int>(GridOut::zor) == GRD_TYPE_ZOR && static_cast<int>(GridOut::zorb) == GRD_TYPE_ZORB &&
              static_cast<int>(GridOut::cdf) == GRD_TYPE_CDF && static_cast<int>(GridOut::grib) == GRD_TYPE_GRIB);

int GRD_out_conv(int type, char* conv) {
    std::string chosen = "grd_grd";
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("out_file", &argc, &argv);
    int result = type;
    bool taken = false, grid_word = false;
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        // Words for no output or for images say nothing about grid files. If these are the only
        // words, the caller's type and the default convention stand.
        if (stricmp(w, "none") == 0 || strnicmp(w, "gif", 3) == 0) continue;
        taken = true;
        if (const GridKindWord* k = GRID_kind_word(w)) {
            // Later words override earlier ones, so the last grid word decides the type and the
            // last word not skipped decides the convention.
            result = static_cast<int>(k->out);
            grid_word = true;
            // The naming convention named after a grid word's prefix, else the default.
            const size_t prefix = std::strlen(k->word);
            // The extra 1 steps over the character between the prefix and the convention's name.
            chosen = std::strlen(w) > prefix ? std::string(w + prefix + 1) : std::string("grd_") + k->conv;
        } else {
            chosen = w;
        }
    }
    // The words can be released here because chosen holds its own copy of the text.
    free_parsed_array(argc, argv);
    // A convention given without any grid word implies this type, whatever the caller passed in.
    if (taken && !grid_word) result = GRD_TYPE_ZOR;
    // A type of 0 is not stored, so the output kind set earlier remains.
    if (result != 0) GRID_set_out_kind(result);
    if (conv != nullptr) zor_strlcpy(conv, chosen.c_str(), FILE_NAME_LEN);
    return result;
}

int GRD_out_file(int type) {
    char conv[FILE_NAME_LEN];
    const int result = GRD_out_conv(type, conv);
    FILE_set_name(conv);
    return result;
}

// ---- calculator function names, from the calculator's function table ----

int GRD_is_vect_func(const char* str) {
    const GRD_calc_func* f = GRD_calc_lookup(str);
    // The lookup gives null for a word it does not find, which counts as no here and in the two
    // tests below.
    return f != nullptr && f->outputs == 2 ? 1 : 0;
}

int GRD_is_math_func(const char* str) {
    const GRD_calc_func* f = GRD_calc_lookup(str);
    return f != nullptr ? f->math_code : 0;
}

int GRD_is_plot_func(const char* str) {
    const GRD_calc_func* f = GRD_calc_lookup(str);
    return f != nullptr && f->family == GRD_FAM_PLOT ? 1 : 0;
}
