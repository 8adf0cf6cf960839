// The variable table: its 60 entries, the default plot type, the context
// stack that lends time, level and type to nested items, the context texts
// of the menu display conditions, and the predicates the plotting code asks.
#include "variables/var_tool.h"

#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "variables/var_tool_internal.h"
#include "foundation/reset_internal.h"

namespace {

// The variable table with its context stack, the default plot type and
// the context texts of the menu display conditions.
struct Variables {
    VAR_data var[VAR_MAX] = {};
    int varnum = 0;
    VAR_base base[VAR_BASE_MAX] = {};
    int base_ind = -1;
    int def_type = VT_VALUE;
    char model_str[20] = "";
    char level_str[20] = "";
    char time_str[20] = "";
    // Twelve bytes fit the longest 32-bit decimal, -2147483648 (11 characters), and its
    // terminator; time_key has the same size for the same reason.
    char level_key[12] = "";
    char time_key[12] = "";
};

Variables vt;

// Entry ind; an index outside the table gives a cleared scratch entry, so
// that a wrong index never reaches memory outside the table.
VAR_data& at(int ind) {
    // The scratch entry is one static object, cleared again on every bad index. A value written
    // through it is lost at the next bad index, and a pointer kept from an earlier call sees its
    // contents change. Its flag is 0, so flag tests such as VAR_is_PLOT and VAR_is_LABEL answer 1
    // for an index outside the table; loops have to keep to valid indexes themselves.
    if (ind >= 0 && ind < VAR_MAX) return vt.var[ind];
    static VAR_data scratch;
    std::memset(&scratch, 0, sizeof scratch);
    scratch.type = scratch.time = scratch.ltype = scratch.level = ZOR_MISS;
    for (int& c : scratch.var) c = ZOR_MISS;
    return scratch;
}

// The last decimal digit of the flag is the kind, so flags 2 and 12 are the same kind. Predicates
// that must tell them apart compare the whole flag instead.
int kind(int ind) { return at(ind).flag % 10; }
// Both bounds are included.
int type_in(int ind, int lo, int hi) { return at(ind).type >= lo && at(ind).type <= hi; }

}  // namespace

// The size counts the terminator: a 20-byte field keeps at most 19 characters. A null src empties
// the field. The copy uses memcpy, so src must not overlap dst; do not pass a field its own text.
void VAR_copy_field(char* dst, const char* src, int size, const char* what) {
    if (dst == nullptr || size <= 0) return;
    if (src == nullptr) src = "";
    size_t len = std::strlen(src);
    // The cast is sound because sizes of zero or less have returned already. A text of exactly
    // size characters is cut too, as its terminator would not fit.
    if (len >= static_cast<size_t>(size)) {
        std::memcpy(dst, src, size - 1);
        dst[size - 1] = '\0';
        if (what != nullptr)
            MESS_print(M_WARN_C, "Variable %s cut to %d characters: %s\n", what, size - 1, src);
        return;
    }
    std::memcpy(dst, src, len + 1);
}

VAR_base* VAR_base_top() { return vt.base_ind >= 0 ? &vt.base[vt.base_ind] : nullptr; }
int VAR_base_index() { return vt.base_ind; }
// The index is stored unchecked and VAR_base_top uses it directly, so callers must keep it between
// -1 and VAR_BASE_MAX - 1.
void VAR_base_set_index(int ind) { vt.base_ind = ind; }
VAR_base* VAR_base_rec(int i) { return (i >= 0 && i < VAR_BASE_MAX) ? &vt.base[i] : nullptr; }

void VAR_reset_module() {
    for (auto& v : vt.var) {
        // VAR_data_init only ends the texts at their first character; clearing the bytes first
        // removes the rest of the old texts too.
        std::memset(&v, 0, sizeof v);
        VAR_data_init(&v);
    }
    vt.varnum = 0;
    // Here the two statistics also become ZOR_MISS, whereas a table entry starts with 0 in them.
    for (auto& b : vt.base) b = VAR_base{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    vt.base_ind = -1;
    vt.def_type = VT_VALUE;
    vt.model_str[0] = vt.level_str[0] = vt.time_str[0] = '\0';
    vt.level_key[0] = vt.time_key[0] = '\0';
    VAR_file_reset();
    VAR_parse_reset();
}

// Clears the entries alone: the entry count, the context stack and the default type stay as they
// are.
int VAR_init() {
    for (auto& v : vt.var) VAR_data_init(&v);
    return 0;
}

int VAR_data_init(VAR_data* data) {
    if (data == nullptr) return 0;
    data->name[0] = '\0';
    data->units[0] = '\0';
    data->format[0] = '\0';
    data->type = ZOR_MISS;
    data->time = ZOR_MISS;
    data->ltype = ZOR_MISS;
    data->level = ZOR_MISS;
    for (int& c : data->var) c = ZOR_MISS;
    data->tstat = 0;
    data->lstat = 0;
    data->flag = 0;
    return 0;
}

// Copies an entry but drops its type, format and units, so the target must be given those afresh.
// The type becomes 0, not the ZOR_MISS of an empty entry.
int VAR_copy(VAR_data* dat2, const VAR_data* dat1) {
    if (dat2 == nullptr || dat1 == nullptr) return 0;
    // Copying an entry onto itself skips memcpy, which does not allow overlap; the three fields
    // are still cleared.
    if (dat2 != dat1) std::memcpy(dat2, dat1, sizeof *dat2);
    dat2->type = 0;
    dat2->format[0] = '\0';
    dat2->units[0] = '\0';
    return 0;
}

int VAR_set_def_type(int val) {
    vt.def_type = val;
    return 0;
}
int VAR_get_def_type() { return vt.def_type; }

VAR_data* VAR_get_vars() { return vt.var; }
VAR_data* VAR_get_var(int ind) { return &at(ind); }
int VAR_get_num() { return vt.varnum; }
// The count is taken as given, without a check against VAR_MAX.
int VAR_set_num(int num) {
    vt.varnum = num;
    return 0;
}
// Only the count goes back to 0; the entries keep their old contents until they are written again.
int VAR_reset() {
    vt.varnum = 0;
    return 0;
}

char* VAR_get_name(int ind) { return at(ind).name; }
char* VAR_get_units(int ind) { return at(ind).units; }
char* VAR_get_format(int ind) { return at(ind).format; }
int VAR_get_time(int ind) { return at(ind).time; }
int VAR_get_type(int ind) { return at(ind).type; }
// Returns 1 for an index outside the table as well, where the value lands in the scratch entry.
int VAR_set_type(int ind, int val) {
    at(ind).type = val;
    return 1;
}
int VAR_get_flag(int ind) { return at(ind).flag; }
int VAR_set_flag(int ind, int val) {
    at(ind).flag = val;
    return 1;
}

// The text lives in one buffer shared by all calls, so a second call overwrites the first result.
// Copy it before asking for another entry.
char* VAR_get_level_key(int ind) {
    std::snprintf(vt.level_key, sizeof vt.level_key, "%d", at(ind).level);
    return vt.level_key;
}

char* VAR_get_time_key(int ind) {
    std::snprintf(vt.time_key, sizeof vt.time_key, "%d", at(ind).time);
    return vt.time_key;
}

int VAR_set_model_str(const char* str) {
    VAR_copy_field(vt.model_str, str, sizeof vt.model_str, "model text");
    return 0;
}
int VAR_set_level_str(const char* str) {
    VAR_copy_field(vt.level_str, str, sizeof vt.level_str, "level text");
    return 0;
}
int VAR_set_time_str(const char* str) {
    VAR_copy_field(vt.time_str, str, sizeof vt.time_str, "time text");
    return 0;
}
char* VAR_get_model_str() { return vt.model_str; }
char* VAR_get_level_str() { return vt.level_str; }
char* VAR_get_time_str() { return vt.time_str; }

int VAR_is_REG(int ind) { return kind(ind) == VK_REG; }
int VAR_is_SUBREG(int ind) { return kind(ind) == VK_SUBREG; }
int VAR_is_FUNC(int ind) { return kind(ind) == VK_FUNC; }
int VAR_is_SUBFUNC(int ind) { return kind(ind) == VK_SUBFUNC; }
// True for the vector function entry itself and for a function entry directly followed by one, so
// the order of entries in the table matters.
int VAR_is_FUNC_VECT(int ind) {
    if (kind(ind) == VK_FUNC_VECT) return 1;
    return kind(ind) == VK_FUNC && ind + 1 < VAR_MAX && kind(ind + 1) == VK_FUNC_VECT;
}
int VAR_is_SUBFUNC_VECT(int ind) { return kind(ind) == VK_SUBFUNC_VECT; }
int VAR_is_COMP(int ind) { return kind(ind) == VK_COMP; }
int VAR_is_VECT(int ind) { return kind(ind) == VK_VECT; }
// Tests the whole flag, so flag 10 is no label although its kind is 0.
int VAR_is_LABEL(int ind) {
    int f = at(ind).flag;
    return f == 0 || f == 2 || f == 5 || f == 6;
}
int VAR_is_PLOT(int ind) { return at(ind).flag < 5; }
int VAR_is_SUBPLOT(int ind) {
    int f = at(ind).flag;
    return f == 0 || f == 1 || f == 2 || f == 10;
}
// Types 20 to 23 are left out here; they are the range VAR_is_type_VECT accepts.
int VAR_is_DATA(int ind) { return at(ind).flag <= 10 && !type_in(ind, 20, 23); }
// Goes by the last digit, so flags 10 and 11 pass as well as 0 and 1.
int VAR_is_CALC(int ind) { return kind(ind) == 0 || kind(ind) == 1; }
int VAR_is_SUBCALC(int ind) { return kind(ind) == 0 || kind(ind) == 1; }
int VAR_is_type_MAP(int ind) { return at(ind).type == VT_MAP; }
int VAR_is_FRAME(int ind) { return at(ind).type == VT_FRAME; }
int VAR_is_PANEL(int ind) { return at(ind).type == VT_PANEL; }
int VAR_is_type_PLOT(int ind) {
    int t = at(ind).type;
    return t != VT_MAP && t != VT_FRAME && t != VT_PANEL && !(t >= 10 && t <= 23);
}
int VAR_is_type_GRID(int ind) { return type_in(ind, 10, 23) && kind(ind) <= 3; }
int VAR_is_type_CONT(int ind) { return type_in(ind, 10, 17); }
int VAR_is_type_VECT(int ind) { return type_in(ind, 20, 23); }
int VAR_is_plot_PLOT(int ind) { return VAR_is_PLOT(ind) && VAR_is_type_PLOT(ind); }
// The limit of 9 shuts out flags with a tens digit, which VAR_is_VECT would accept.
int VAR_is_plot_VECT(int ind) { return at(ind).flag <= 9 && kind(ind) == VK_VECT; }
int VAR_is_plot_FUNC(int ind) { return at(ind).flag <= 9 && kind(ind) == VK_FUNC; }
int VAR_is_plot_FUNC_VECT(int ind) { return at(ind).flag <= 9 && VAR_is_FUNC_VECT(ind); }
int VAR_is_plot_GRID(int ind) { return at(ind).flag < 5 && type_in(ind, 10, 23); }
// The range starts at 11, so type 10 passes VAR_is_plot_GRID but not this test.
int VAR_is_subplot_GRID(int ind) { return VAR_is_SUBPLOT(ind) && type_in(ind, 11, 23); }
int VAR_is_plot_CONT(int ind) { return type_in(ind, 11, 17); }
// For example, flag 13 with type 20 passes: its kind is 3 and its type lies in the range.
int VAR_is_calc_GRID(int ind) { return (kind(ind) == 2 || kind(ind) == 3) && type_in(ind, 10, 23); }
int VAR_is_fit_GRID(int ind) { return (kind(ind) == 0 || kind(ind) == 1) && type_in(ind, 10, 23); }
int VAR_is_get_GRID(int ind) { return kind(ind) != 2 && type_in(ind, 10, 23); }

ZOR_RESET_REGISTER(201, VAR_reset_module)
