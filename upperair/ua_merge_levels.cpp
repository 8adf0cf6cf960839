// Merging the three level lists of a reported sounding (mandatory slots,
// significant temperature levels, wind levels by height in feet) into a
// significant-level sounding ordered by pressure and a wind sounding
// ordered by height, with the mandatory index table kept in step with every
// insertion and removal; and the general two-array merges.
#include <algorithm>
#include <cmath>

#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

constexpr float kFootToM = 0.3048f;
constexpr int kLastMan = 21;  // slots 1 to 21 are pressure levels

bool known(float x) { return x != ZOR_MISS_F; }
float kelvin(float c) { return known(c) ? c + 273.15f : ZOR_MISS_F; }

UPA_level level_of(const UPA_man& m) { return {m.p, m.h, m.t, m.td, m.dir, m.spd}; }

// A wind level in metres; p, t and td missing.
UPA_level wind_level(const UPA_wnd& w) {
    return {ZOR_MISS_F, known(w.h) ? w.h * kFootToM : ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, w.dir, w.spd};
}

// The report's counts must fit its slots; a report that breaks them is
// refused rather than read past its arrays.
bool report_ok(const UPA_report* r, const UPA_level* merge, const int* man_index, const char* who) {
    if (r == nullptr || merge == nullptr || man_index == nullptr) {
        MESS_print(M_ERROR, "%s: no report or no output array\n", who);
        return false;
    }
    if (r->numsig < 0 || r->numsig > UPA_SIG_NUM || r->numwnd < 0 || r->numwnd > UPA_WND_NUM || r->numman < 0) {
        MESS_print(M_ERROR, "%s: report %.10s has %d significant and %d wind levels (at most %d and %d), %d mandatory\n",
                   who, r->id, r->numsig, r->numwnd, UPA_SIG_NUM, UPA_WND_NUM, r->numman);
        return false;
    }
    return true;
}

void clear_index(int* man_index) { std::fill(man_index, man_index + UPA_MERGE_INDEX, ZOR_MISS); }

// The pressure of the first mandatory slot (0 to 16) with a temperature,
// else that of slot 17.
float scanned_surface(const UPA_report* r) {
    for (int k = 0; k <= 16; k++)
        if (known(r->man[k].t)) return r->man[k].p;
    return r->man[17].p;
}

float first_sig_pres(const UPA_report* r) { return r->numsig > 0 ? r->sig[0].p : ZOR_MISS_F; }

// Inserts `lev` at index `at` of an array of *num levels, shifting the
// levels above up and the index entries that point at or above it.
void insert_level(UPA_level* merge, int* num, int* man_index, int at, const UPA_level& lev) {
    for (int i = *num; i > at; i--) merge[i] = merge[i - 1];
    merge[at] = lev;
    (*num)++;
    for (int k = 0; k < UPA_MERGE_INDEX; k++)
        if (man_index[k] >= at) man_index[k]++;
}

// Removes level `at`: entries pointing to it become missing, those above
// come down by one.
void remove_level(UPA_level* merge, int* num, int* man_index, int at) {
    for (int i = at; i < *num - 1; i++) merge[i] = merge[i + 1];
    (*num)--;
    for (int k = 0; k < UPA_MERGE_INDEX; k++) {
        if (man_index[k] == at)
            man_index[k] = ZOR_MISS;
        else if (man_index[k] > at)
            man_index[k]--;
    }
}

// Places the tropopause (slot 22) or the maximum wind (slot 23) of the
// significant-level sounding by pressure; returns its index, -1 when it
// lies above the top level or has no pressure.
int place_by_pressure(const UPA_man& slot, UPA_level* merge, int* num, int* man_index, bool keep_temps) {
    if (!known(slot.p)) return -1;
    int at = 0;
    while (at < *num && merge[at].p > slot.p) at++;
    if (at == *num) return -1;
    if (merge[at].p == slot.p) {
        UPA_level& l = merge[at];
        l.p = slot.p;
        if (keep_temps) {
            l.t = slot.t;
            l.td = slot.td;
        }
        l.dir = slot.dir;
        l.spd = slot.spd;
    } else {
        UPA_level l = level_of(slot);
        l.h = ZOR_MISS_F;
        insert_level(merge, num, man_index, at, l);
    }
    return at;
}

// Temperature and dew point of the maximum wind at index `at`: between the
// levels below and above in ln p, or the one neighbour's at an end.
void mwnd_temps(UPA_level* merge, int num, int at) {
    UPA_level& l = merge[at];
    bool below = at > 0, above = at + 1 < num;
    if (below && above) {
        const UPA_level& a = merge[at - 1];
        const UPA_level& b = merge[at + 1];
        l.t = interp_temp(a.t, b.t, a.p, b.p, l.p);
        l.td = interp_temp(a.td, b.td, a.p, b.p, l.p);
    } else if (below || above) {
        const UPA_level& n = merge[below ? at - 1 : at + 1];
        l.t = n.t;
        l.td = n.td;
    } else {
        l.t = l.td = ZOR_MISS_F;
    }
}

// Removes every level more than 3 K colder in potential temperature than
// the last level kept beneath it.
void stability_filter(UPA_level* merge, int* num, int* man_index) {
    if (*num <= 0) return;
    float theta_p = pot_temp(kelvin(merge[0].t), merge[0].p);
    int i = 0;
    while (i < *num) {
        float theta = pot_temp(kelvin(merge[i].t), merge[i].p);
        if (theta - theta_p < -3) {
            MESS_print(M_DEBUG_D, "BAD: %d = %1.0f\n", i, merge[i].p);
            remove_level(merge, num, man_index, i);
        } else {
            theta_p = theta;
            i++;
        }
    }
}

// Places the tropopause or the maximum wind of the wind sounding by
// height (all six fields); -1 when it has no height or lies above the top.
int place_by_height(const UPA_man& slot, UPA_level* merge, int* num, int* man_index) {
    if (!known(slot.p) || !known(slot.h)) return -1;
    int at = 0;
    while (at < *num && merge[at].h < slot.h) at++;
    if (at == *num) return -1;
    if (merge[at].h == slot.h)
        merge[at] = level_of(slot);
    else
        insert_level(merge, num, man_index, at, level_of(slot));
    return at;
}

// A report without mandatory levels: its wind levels in order, the lowest
// at the station height when it is below 300 m.
int winds_only(const UPA_report* r, UPA_level* merge, int* man_index) {
    for (int i = 0; i < r->numwnd; i++) merge[i] = wind_level(r->wnd[i]);
    if (r->numwnd > 0 && (!known(merge[0].h) || merge[0].h < 300) && known(r->man[0].h)) merge[0].h = r->man[0].h;
    clear_index(man_index);
    return r->numwnd;
}

// The wind levels and mandatory slots by height (steps shared by the two
// wind merges). `standard` gives a slot without a height the height of the
// standard atmosphere; `long_traces` selects the traces with the wind.
int wind_merge(UPA_report* r, UPA_level* merge, int* man_index, float sfc_p, bool standard, bool long_traces) {
    const float h0 = r->man[0].h;
    int i = 0, j = 0;
    for (int k = 0; k <= kLastMan; k++) {
        const UPA_man& m = r->man[k];
        if (!known(m.p) || !known(m.dir) || m.p > sfc_p) {
            man_index[k] = ZOR_MISS;
            MESS_print(M_DEBUG_D, "bad mand: %d = %1.0f\n", k, m.p);
            continue;
        }
        float H = m.h;
        if (!known(H) && standard)
            H = static_cast<float>((288.15 - 288.15 * std::pow(m.p / 1013.25, 0.190263)) / 0.0065);
        while (i < r->numwnd && known(H) && wind_level(r->wnd[i]).h < H) {
            merge[j] = wind_level(r->wnd[i]);
            const UPA_level& w = merge[j];
            if (long_traces)
                MESS_print(M_DEBUG_D, "HW: %d = %.0f %.0f %.0f\n", j, w.h, w.dir, w.spd);
            else
                MESS_print(M_DEBUG_D, "HW: %d = %1.0f\n", j, w.h);
            // Levels without a direction or height, or at or below the
            // station, are overwritten by the next one.
            if (known(w.dir) && known(w.h) && w.h > h0) j++;
            i++;
        }
        if (i == 0 && r->numwnd > 0 && r->wnd[0].h == 0 && known(r->man[0].p)) i = 1;
        if (i < r->numwnd && known(m.h) && wind_level(r->wnd[i]).h == m.h) i++;
        merge[j] = {m.p, H, m.t, m.td, m.dir, m.spd};
        if (long_traces)
            MESS_print(M_DEBUG_D, "HM: %d = %1.0f %.0f %.0f\n", j, H, m.dir, m.spd);
        else
            MESS_print(M_DEBUG_D, "HM: %d = %1.0f\n", j, H);
        man_index[k] = j++;
    }
    for (; i < r->numwnd; i++) {
        merge[j] = wind_level(r->wnd[i]);
        const UPA_level& w = merge[j];
        if (long_traces)
            MESS_print(M_DEBUG_D, "HW+ %d = %1.0f %.0f %.0f\n", j, w.h, w.dir, w.spd);
        else
            MESS_print(M_DEBUG_D, "HW: %d = %1.0f\n", j, w.h);
        if (known(w.dir)) j++;
    }
    return j;
}

}  // namespace

int UPA_sm_merge(UPA_report* r, UPA_level* merge, int* man_index) {
    if (!report_ok(r, merge, man_index, "UPA_sm_merge")) return 0;
    const UPA_man& sfc = r->man[0];

    if (r->numman == 0) {
        for (int i = 0; i < r->numsig; i++) merge[i] = {r->sig[i].p, ZOR_MISS_F, r->sig[i].t, r->sig[i].td, ZOR_MISS_F, ZOR_MISS_F};
        if (r->numsig > 0 && merge[0].p > 500 && known(sfc.h)) merge[0].h = sfc.h;
        clear_index(man_index);
        return r->numsig;
    }

    man_index[0] = ZOR_MISS;
    float first = first_sig_pres(r);
    MESS_print(M_DEBUG_D, "SFC: %1.0f\n", !known(first) || first < 500 ? scanned_surface(r) : sfc.p);

    int i = 0, j = 0;
    bool sfc_placed = false;
    for (int k = 1; k <= kLastMan; k++) {
        const UPA_man& m = r->man[k];
        if (!known(m.p)) {
            man_index[k] = ZOR_MISS;
            MESS_print(M_DEBUG_D, "bad mand: %d = %1.0f\n", k, m.p);
            continue;
        }
        UPA_level_init(&merge[j]);
        // The surface goes in once, before the first slot at or above it
        // while no significant level has been taken.
        bool at_sfc = false;
        if (!sfc_placed && i == 0 && known(sfc.p) && m.p <= sfc.p) {
            // Significant levels below the ground go beneath the surface
            // entry rather than over it.
            for (; i < r->numsig && r->sig[i].p > sfc.p; i++, j++) {
                const UPA_sig& s = r->sig[i];
                merge[j] = {s.p, ZOR_MISS_F, s.t, s.td, ZOR_MISS_F, ZOR_MISS_F};
                MESS_print(M_DEBUG_D, "PS: %d = %1.0f\n", j, s.p);
            }
            merge[j] = level_of(sfc);
            MESS_print(M_DEBUG_D, "P-: %d = %1.0f\n", j, sfc.p);
            man_index[0] = j;
            sfc_placed = true;
            if (i < r->numsig && r->sig[i].p == sfc.p) i++;
            if (m.p < sfc.p)
                j++;
            else
                at_sfc = true;
        }
        while (i < r->numsig && r->sig[i].p > m.p) {
            const UPA_sig& s = r->sig[i];
            // The first level stands for the ground only while the surface
            // has no entry of its own.
            merge[j] = {s.p, i == 0 && s.p > 700 && !sfc_placed ? sfc.h : ZOR_MISS_F, s.t, s.td, ZOR_MISS_F, ZOR_MISS_F};
            MESS_print(M_DEBUG_D, "PS: %d = %1.0f\n", j, s.p);
            i++;
            j++;
        }
        if (i < r->numsig && r->sig[i].p == m.p) i++;
        // A slot at the surface pressure is the surface entry itself.
        if (!at_sfc) merge[j] = level_of(m);
        MESS_print(M_DEBUG_D, "PM: %d = %1.0f\n", j, m.p);
        man_index[k] = j++;
    }
    for (; i < r->numsig; i++) {
        const UPA_sig& s = r->sig[i];
        merge[j] = {s.p, ZOR_MISS_F, s.t, s.td, ZOR_MISS_F, ZOR_MISS_F};
        if (i == 0 && s.p > 600 && !sfc_placed) {
            merge[j].h = sfc.h;
            man_index[0] = j;
        }
        MESS_print(M_DEBUG_D, "PS: %d = %1.0f\n", j, s.p);
        j++;
    }

    man_index[UPA_MAN_TROP] = man_index[UPA_MAN_MWND] = ZOR_MISS;
    int at = place_by_pressure(r->man[UPA_MAN_TROP], merge, &j, man_index, true);
    if (at >= 0) man_index[UPA_MAN_TROP] = at;
    at = place_by_pressure(r->man[UPA_MAN_MWND], merge, &j, man_index, false);
    if (at >= 0) {
        mwnd_temps(merge, j, at);
        man_index[UPA_MAN_MWND] = at;
    }
    stability_filter(merge, &j, man_index);
    return j;
}

int UPA_wm_merge(UPA_report* r, UPA_level* merge, int* man_index) {
    if (!report_ok(r, merge, man_index, "UPA_wm_merge")) return 0;
    if (r->numman == 0) return winds_only(r, merge, man_index);

    float first = first_sig_pres(r);
    float P;
    if (!known(first) || first >= 500)
        P = known(r->man[0].p) ? r->man[0].p : 1000;
    else
        P = scanned_surface(r);
    MESS_print(M_DEBUG_D, "SFC: %1.0f\n", P);
    int j = wind_merge(r, merge, man_index, P, true, true);

    man_index[UPA_MAN_TROP] = man_index[UPA_MAN_MWND] = ZOR_MISS;
    for (int slot : {UPA_MAN_TROP, UPA_MAN_MWND}) {
        int at = place_by_height(r->man[slot], merge, &j, man_index);
        if (at >= 0) man_index[slot] = at;
    }
    return j;
}

int UPA_sw_merge(UPA_report* r, UPA_level* merge, int* man_index) {
    if (!report_ok(r, merge, man_index, "UPA_sw_merge")) return 0;
    if (r->numman == 0) return winds_only(r, merge, man_index);
    float first = first_sig_pres(r);
    float P = known(first) && first >= 500 ? r->man[0].p : scanned_surface(r);
    MESS_print(M_DEBUG_D, "SFC: %1.0f\n", P);
    return wind_merge(r, merge, man_index, P, false, false);
}

int UPA_merge_array(UPA_level* in1, int in1_num, UPA_level* in2, int in2_num, UPA_level* out) {
    if (out == nullptr || in1 == nullptr || in1_num <= 0) return 0;
    if (in2 == nullptr) in2_num = 0;
    int j = 0, n = 0;
    for (int i = 0; i < in1_num; i++) {
        const UPA_level& a = in1[i];
        while (j < in2_num && in2[j].p > a.p) out[n++] = in2[j++];
        UPA_level o = a;
        if (j < in2_num && in2[j].p == a.p) {
            const UPA_level& b = in2[j++];
            for (float UPA_level::*f : {&UPA_level::h, &UPA_level::t, &UPA_level::td, &UPA_level::dir, &UPA_level::spd})
                if (!known(o.*f)) o.*f = b.*f;
        }
        out[n++] = o;
    }
    return n;
}

int UPA_wnd_merge_array(UPA_level* in1, int in1_num, UPA_level* in2, int in2_num, UPA_level* out) {
    if (out == nullptr || in1 == nullptr || in1_num <= 0) return 0;
    if (in2 == nullptr) in2_num = 0;
    int j = 0, n = 0;
    for (int i = 0; i < in1_num; i++) {
        const UPA_level& a = in1[i];
        for (; j < in2_num && in2[j].h < a.h; j++) {
            if (!known(in2[j].dir)) continue;
            out[n] = in2[j];
            UPA_print_level(M_DEBUG_D, M_DEBUG_D, 200 + j, &out[n++]);
        }
        if (!known(a.dir)) continue;
        if (j < in2_num && in2[j].h == a.h) {
            const UPA_level& b = in2[j];
            if (!known(b.dir)) continue;  // the first array's level is dropped
            UPA_level o = a;
            for (float UPA_level::*f : {&UPA_level::p, &UPA_level::t, &UPA_level::td, &UPA_level::spd})
                if (!known(o.*f)) o.*f = b.*f;
            j++;
            out[n] = o;
            UPA_print_level(M_DEBUG_D, M_DEBUG_D, 300 + n, &out[n]);
            n++;
            continue;
        }
        out[n] = a;
        UPA_print_level(M_DEBUG_D, M_DEBUG_D, 100 + i, &out[n++]);
    }
    return n;
}
