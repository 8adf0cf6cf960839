// Flag slots and draw switches.
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/start_path.h"

namespace {

// The flag slots and the draw switches (all on at the start).
struct Flags {
    // Slots are long so that a value from FLAG_setl or FLAG_resetl is kept whole; the int setters
    // widen into the same slots.
    long flags[FLAG_NUM] = {};
    int plot_it[PLOT_NUM] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

Flags fl;

}  // namespace

void FLAG_reset_module() { fl = Flags{}; }

// Narrows the slot to int, so a value that may exceed an int is read with FLAG_getl. An unknown
// slot reads as 0, the same as a cleared one.
int FLAG_get(int flag) {
    if (flag < 0 || flag >= FLAG_NUM) return 0;
    return (int)fl.flags[flag];
}

long FLAG_getl(int flag) {
    if (flag < 0 || flag >= FLAG_NUM) return 0;
    return fl.flags[flag];
}

ZOR_START_PATH int FLAG_set(int flag, int value) {
    if (flag < 0 || flag >= FLAG_NUM) return -1;
    fl.flags[flag] = value;
    return 0;
}

int FLAG_setl(int flag, long value) {
    if (flag < 0 || flag >= FLAG_NUM) return -1;
    fl.flags[flag] = value;
    return 0;
}

// Overwrites the batch and help slots too: a value above 0 turns both on.
ZOR_START_PATH int FLAG_reset(int value) {
    for (long& f : fl.flags) f = value;
    return 0;
}

int FLAG_resetl(long value) {
    for (long& f : fl.flags) f = value;
    return 0;
}

int FLAG_batch() { return fl.flags[FL_batch] > 0 ? 1 : 0; }

int FLAG_set_batch(int val) {
    fl.flags[FL_batch] = val;
    return 0;
}

ZOR_START_PATH int FLAG_help() { return fl.flags[FL_help] > 0 ? 1 : 0; }

// Out-of-range switches are ignored (set) or read as 0 (get).
int FLAG_setplot(int type, int val) {
    if (type < 0 || type >= PLOT_NUM) return 0;
    fl.plot_it[type] = val;
    if (type == PL_all)
        for (int i = 0; i < PL_all; i++) fl.plot_it[i] = val;
    if (type == PL_text)
        for (int i = PL_text_ul; i <= PL_text_lr; i++) fl.plot_it[i] = val;
    // PL_text and PL_all end up holding sums, not val: with val 1, PL_text becomes the number of
    // switches from PL_text_ul to PL_text_lr. PL_text is summed first because the PL_all loop runs
    // over the slots below PL_all.
    int s = 0;
    for (int i = PL_text_ul; i <= PL_text_lr; i++) s += fl.plot_it[i];
    fl.plot_it[PL_text] = s;
    s = 0;
    for (int i = 0; i < PL_all; i++) s += fl.plot_it[i];
    fl.plot_it[PL_all] = s;
    return 0;
}

int FLAG_getplot(int type) {
    if (type < 0 || type >= PLOT_NUM) return 0;
    return fl.plot_it[type];
}

int FLAG_resetplot(int val) {
    for (int& p : fl.plot_it) p = val;
    return 0;
}

ZOR_RESET_REGISTER(104, FLAG_reset_module)
