// Flag slots and draw switches.
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/reset_internal.h"

static long flags[FLAG_NUM];
static int plot_it[PLOT_NUM] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

void FLAG_reset_module() {
    for (long& f : flags) f = 0;
    for (int& p : plot_it) p = 1;
}

int FLAG_get(int flag) {
    if (flag < 0 || flag >= FLAG_NUM) return 0;
    return (int)flags[flag];
}

long FLAG_getl(int flag) {
    if (flag < 0 || flag >= FLAG_NUM) return 0;
    return flags[flag];
}

int FLAG_set(int flag, int value) {
    if (flag < 0 || flag >= FLAG_NUM) return -1;
    flags[flag] = value;
    return 0;
}

int FLAG_setl(int flag, long value) {
    if (flag < 0 || flag >= FLAG_NUM) return -1;
    flags[flag] = value;
    return 0;
}

int FLAG_reset(int value) {
    for (long& f : flags) f = value;
    return 0;
}

int FLAG_resetl(long value) {
    for (long& f : flags) f = value;
    return 0;
}

int FLAG_batch() { return flags[FL_batch] > 0 ? 1 : 0; }

int FLAG_set_batch(int val) {
    flags[FL_batch] = val;
    return 0;
}

int FLAG_help() { return flags[FL_help] > 0 ? 1 : 0; }

// Out-of-range switches are ignored (set) or read as 0 (get).
int FLAG_setplot(int type, int val) {
    if (type < 0 || type >= PLOT_NUM) return 0;
    plot_it[type] = val;
    if (type == PL_all)
        for (int i = 0; i < PL_all; i++) plot_it[i] = val;
    if (type == PL_text)
        for (int i = PL_text_ul; i <= PL_text_lr; i++) plot_it[i] = val;
    int s = 0;
    for (int i = PL_text_ul; i <= PL_text_lr; i++) s += plot_it[i];
    plot_it[PL_text] = s;
    s = 0;
    for (int i = 0; i < PL_all; i++) s += plot_it[i];
    plot_it[PL_all] = s;
    return 0;
}

int FLAG_getplot(int type) {
    if (type < 0 || type >= PLOT_NUM) return 0;
    return plot_it[type];
}

int FLAG_resetplot(int val) {
    for (int& p : plot_it) p = val;
    return 0;
}

ZOR_RESET_REGISTER(104, FLAG_reset_module)
