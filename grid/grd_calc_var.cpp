// Derived variables: the operands of a function item are collected out of
// the variable table's prefix list, and the function items are evaluated
// by the grid calculator from the deepest outwards into the grid table.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// Entries of the operand lists the walk builds: outputs, operands and the
// end mark.
const int LIST = 20;
const int CONST_TYPE = VT_CONST;

int kind(int ind) { return VAR_get_flag(ind) % 10; }

// The number after the '#' of a constant operand; -9999 (with a warning)
// when there is none.
float constant(const char* name) {
    const char* text = name[0] == '#' ? name + 1 : name;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text) {
        MESS_print(M_WARN_C, "GRD_find_param_grids: Invalid constant: %s\n", name);
        return ZOR_MISS_F;
    }
    return v;
}

// Collects at most `num` operands (negative: no limit) at depth `level`
// from entry `start` on, into at most `cap` entries before the end mark;
// *over tells whether an operand was left out for want of room.
int collect(int start, int num, int level, GRD_report** grds, float* values, int cap, bool* over) {
    const int limit = num < 0 ? 1000 : num;
    const int count = VAR_get_num();
    int j = 0;
    bool found = false;
    int ind = start;
    for (; ind < count && j < limit; ind++) {
        const int flag = VAR_get_flag(ind);
        if (found && flag < level * 10) break;
        const int k = flag - level * 10;
        if (k < 0 || k > 9 || k == 4 || k == 5 || k == 6 || k == 7) continue;
        if (j == cap) {
            *over = true;
            break;
        }
        if (values != nullptr && VAR_get_type(ind) == CONST_TYPE) {
            grds[j] = nullptr;
            values[j] = constant(VAR_get_name(ind));
        } else {
            grds[j] = GRD_get_grid(ind);
            if (values != nullptr) values[j] = ZOR_MISS_F;
            if (ind > 0 && kind(ind - 1) == VK_VECT && grds[j] != nullptr) {
                const GRD_report* vect = GRD_get_grid(ind - 1);
                if (vect != nullptr) grds[j]->var = vect->var;
            }
        }
        found = true;
        if (++j == limit) break;
    }
    grds[j] = nullptr;
    if (values != nullptr) values[j] = ZOR_MISS_F;
    return ind;
}

// The time a slot is valid for, as its date label tells it.
struct Valid {
    int time;
    Date date;
    std::string datim;
};

Valid valid_of(const GRD_report* g) { return Valid{g->time, g->date, g->datim}; }

// A computed slot converted to its entry's units, with its date label:
// the label of the grid it took its identity from while it stays valid at
// the same time (that label names the model the data came from, which the
// grid's own model number need not), else one made from its identity.
void finish(GRD_report* g, const char* units, const Valid& was) {
    if (units != nullptr && units[0] != '\0') GRD_units(g, units);
    const bool same = !was.datim.empty() && was.time == g->time && was.date.year == g->date.year &&
                      was.date.month == g->date.month && was.date.day == g->date.day &&
                      was.date.hour == g->date.hour && was.date.min == g->date.min;
    char label[DATE_LABEL_LEN] = "";
    if (same)
        zor_strlcpy(label, was.datim.c_str(), sizeof label);
    else
        DATE_make_label_for_time(g->time, g->model, &g->date, label);
    zor_strlcpy(g->datim, label, sizeof g->datim);
}

}  // namespace

int GRD_find_param_grids(int start, int num, int level, GRD_report** grds, float* values) {
    if (grds == nullptr) return start;
    bool over = false;
    return collect(start, num, level, grds, values, 1000, &over);
}

int GRD_calc_var() {
    const int n = std::min(VAR_get_num(), GRD_MAX_GRIDS);
    int top = 0;
    for (int j = 0; j < n; j++) top = std::max(top, VAR_get_flag(j));
    for (int d = top / 10 - 1; d >= 0; d--) {
        for (int j = 0; j < n; j++) {
            GRD_report* g = GRD_get_grid(j);
            if (g == nullptr || g->source != 0 || !VAR_is_calc_GRID(j) || VAR_get_flag(j) / 10 != d) continue;
            const char* name = VAR_get_name(j);
            MESS_print(M_DEBUG_C, "GRIDMATH: %d %d %s\n", j, VAR_get_flag(j), name);
            const bool two = j + 1 < n && (kind(j + 1) == VK_FUNC_VECT || kind(j + 1) == VK_SUBFUNC_VECT);
            GRD_report* partner = two ? GRD_get_grid(j + 1) : nullptr;
            const bool partner_empty = partner != nullptr && partner->source == 0;
            // Values a slot still holds from an earlier frame (a new frame
            // only marks the slots empty) are released before the slot is
            // filled anew.
            std::free(g->grid);
            g->grid = nullptr;
            if (partner_empty) {
                std::free(partner->grid);
                partner->grid = nullptr;
            }

            // The slot takes the identity of the entry after it when that
            // holds a grid; otherwise the calculator gives it the identity
            // of the first grid operand.
            GRD_report* next = j + 1 < n ? GRD_get_grid(j + 1) : nullptr;
            if (next != nullptr && next->source != 0) {
                GRD_copy_info(g, next);
            } else {
                DOM_init(&g->domain);
            }
            GRD_make_datatype(g);

            GRD_report* grids[LIST] = {g};
            float values[LIST];
            for (float& v : values) v = ZOR_MISS_F;
            bool over = false;
            const int first = two ? 2 : 1;
            if (two) grids[1] = partner;
            collect(j + first, -1, d + 1, grids + first, values + first, LIST - 1 - first, &over);
            if (over)
                MESS_print(M_WARN_C, "GRD_calc_var: %s has more than %d operands, the rest is left out\n", name,
                           LIST - 1 - first);

            MESS_print(M_MESS, "Performing grid math: %s\n", name);
            const Valid was = valid_of(g);
            const Valid partner_was = two ? valid_of(partner) : Valid{};
            if (GRD_math(name, grids, values)) {
                finish(g, VAR_get_units(j), was);
                if (two) finish(partner, VAR_get_units(j), partner_was);
            } else {
                // No plot may meet a filled slot without values.
                GRD_free(g);
                if (partner_empty) GRD_free(partner);
            }
            if (two) j++;
        }
    }
    return 1;
}
