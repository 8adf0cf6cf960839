// MOS category decoders.

#include "bulletins/mos_tool.h"

#include <cstdio>

#include "foundation.h"

namespace {

constexpr int kCols = 25;  // slots of a MOS_report column array
constexpr int kDays = 9;   // slots of a MOSM_report day array
constexpr int kOldModel = 1;  // the first surface model, older than the NGM

bool col_ok(const MOS_report* r, int ind) { return r && ind >= 0 && ind < kCols; }

// Slot ind of a column array, missing outside the record.
int slot(const int* a, int ind) { return ind >= 0 && ind < kCols ? a[ind] : ZOR_MISS; }

// Value of category cat (1 based) from a table of n values.
float by_category(int cat, const float* table, int n) {
    if (cat < 1 || cat > n) return ZOR_MISS;
    return table[cat - 1];
}

// A cold column: temperature or extreme temperature known and at most 31 F.
bool cold(const MOS_report* r, int ind) {
    return (r->t[ind] != ZOR_MISS && r->t[ind] <= 31) || (r->ext_t[ind] != ZOR_MISS && r->ext_t[ind] <= 31);
}

// Precipitation kind of a column: 0 freezing rain, 1 snow, 2 rain. Model 1
// codes the type as 1, 2 and 3; the others as 'Z', 'S' and 'R'. Without a
// type, a cold column snows.
int precip_kind(const MOS_report* r, int ind) {
    int p = r->ptype[ind];
    if (r->model == kOldModel) {
        if (p == 1) return 0;
        if (p == 2) return 1;
        if (p == 3) return 2;
    } else {
        if (p == 'Z') return 0;
        if (p == 'S') return 1;
        if (p == 'R') return 2;
    }
    return cold(r, ind) ? 1 : 2;
}

// Texts by intensity step (light, moderate, heavy, heaviest) and kind.
// Snow and freezing rain take a heavier intensity than rain at the same
// amount.
const char* const kPrecipText[4][3] = {
    {"ZR-", "S-", "R-"},
    {"ZR", "S", "R-"},
    {"ZR+", "S+", "R"},
    {"ZR+", "S+", "R+"},
};

void put(char* wx, const char* text) {
    if (wx) std::snprintf(wx, 5, "%s", text);
}

// Weather text of a column from its probability, thunderstorm values,
// amount category and the intensity step that category gives.
void precip_text(const MOS_report* r, int ind, int step, char* wx) {
    put(wx, kPrecipText[step][precip_kind(r, ind)]);
}

}  // namespace

float MOS_cld_hght(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    if (report->cover[ind] == 'C') return ZOR_MISS;
    static const float old_tab[9] = {1, 3, 7, 20, 50, 100, 250, ZOR_MISS, 500};
    static const float new_tab[9] = {1, 3, 7, 15, 25, 50, 100, 250, 500};
    int cat = report->hght[ind];
    if (report->model == kOldModel || report->model == MOS_NGM) {
        if (cat == 5) return report->model == kOldModel ? 60 : 50;
        return by_category(cat, old_tab, 9);
    }
    return by_category(cat, new_tab, 9);
}

float MOS_vis(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    static const float m1[7] = {0.25f, 0.75f, 2, 4, 6, 10, ZOR_MISS};
    static const float m2[7] = {0.25f, 0.75f, 2, 4, 10, ZOR_MISS, ZOR_MISS};
    static const float other[7] = {0.125f, 0.375f, 0.75f, 2, 4, 6, 10};
    int cat = report->vis[ind];
    if (report->model == kOldModel) return by_category(cat, m1, 7);
    if (report->model == MOS_NGM) return by_category(cat, m2, 7);
    return by_category(cat, other, 7);
}

const char* MOS_vis_format(int code) { return code >= 3 ? "%.0f" : "%.1f"; }

int MOS_vis_text(MOS_report* report, int ind, char* text, int size) {
    if (text == nullptr || size < 1) return 0;
    text[0] = '\0';
    const float vis = MOS_vis(report, ind);
    if (vis == ZOR_MISS) return 0;
    if (report->vis[ind] >= 3)
        std::snprintf(text, (size_t)size, "%.0f", static_cast<double>(vis));
    else
        std::snprintf(text, (size_t)size, "%.1f", static_cast<double>(vis));
    return 0;
}

namespace {
float quant_prec(const MOS_report* r, int cat) {
    static const float m1[6] = {0.12f, 0.37f, 0.75f, 1.5f, 3, ZOR_MISS};
    static const float other[6] = {0.05f, 0.15f, 0.37f, 0.75f, 1.5f, 3};
    return by_category(cat, r->model == kOldModel ? m1 : other, 6);
}
}  // namespace

float MOS_quant_prec6(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    return quant_prec(report, report->qpf6[ind]);
}

float MOS_quant_prec12(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    return quant_prec(report, report->qpf12[ind]);
}

float MOS_snow6(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    if (report->model != kOldModel && report->model != MOS_NGM) return ZOR_MISS;
    int v = report->qsf6[ind];
    return v > 0 ? static_cast<float>(v) : ZOR_MISS;
}

float MOS_snow12(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return ZOR_MISS;
    int m = report->model;
    if (m != kOldModel && m != MOS_NGM && m != MOS_GFS && m != MOS_GFSX) return ZOR_MISS;
    int v = report->qsf12[ind];
    return v > 0 ? static_cast<float>(v) : ZOR_MISS;
}

namespace {

// What the weather of a 6- or 12-hour period reads: the period's fields and
// the thresholds that tell the weather from them.
struct Period {
    int (MOS_report::*pop)[25];    // probability of precipitation
    int (MOS_report::*post)[25];   // severe thunderstorm probability
    int (MOS_report::*pot)[25];    // thunderstorm probability
    int (MOS_report::*qpf)[25];    // amount category
    int light_cat;                 // amount category of light precipitation
    // The first model: fog up to this visibility category, thunderstorms
    // from the 12-hour probability of this column and, with `pot_next`,
    // the next 12-hour period's, and light precipitation from this amount
    // category.
    int old_fog_vis;
    bool old_pot_next;
    int old_light_cat;
};

const Period k6Hour = {&MOS_report::pop6, &MOS_report::post6, &MOS_report::pot6, &MOS_report::qpf6, 3, 2, true, 2};
const Period k12Hour = {&MOS_report::pop12, &MOS_report::post12, &MOS_report::pot12, &MOS_report::qpf12, 4, 1,
                        false, 3};

// Intensity step of an amount category: light_cat and the two above it are
// light, moderate and heavy; anything else counts as the lightest. Widened
// so that no category value, however large, overflows.
int intensity(int qpf, int light_cat) {
    long step = (long)qpf - light_cat + 1;
    return step >= 1 && step <= 3 ? (int)step : 0;
}

int period_weather(const MOS_report* r, int ind, const Period& p, char* wx) {
    put(wx, "");
    if (!col_ok(r, ind)) return 0;
    const int* pop = r->*p.pop;
    const int vis = r->vis[ind];
    if (r->model == kOldModel) {
        if (pop[ind] <= 24) {
            if (vis >= 1 && vis <= p.old_fog_vis) put(wx, "F");
            return 0;
        }
        if (slot(r->pot12, ind) > 30 || (p.old_pot_next && slot(r->pot12, ind + 2) > 30)) {
            put(wx, "TRW-");
            return 0;
        }
        precip_text(r, ind, intensity((r->*p.qpf)[ind], p.old_light_cat), wx);
        return 0;
    }
    // Fog or haze when precipitation is unlikely, thunderstorms, else
    // precipitation.
    if (pop[ind] <= 24) {
        if (vis >= 1 && vis <= 3 && r->obvis[ind] == 'F')
            put(wx, "F");
        else if (vis >= 1 && vis <= 4 && r->obvis[ind] == 'H')
            put(wx, "H");
        return 0;
    }
    if ((r->*p.post)[ind] > 20) {
        put(wx, "TRW+");
        return 0;
    }
    const int* pot = r->*p.pot;
    if (slot(pot, ind) > 30 || slot(pot, ind + 2) > 30) {
        put(wx, "TRW-");
        return 0;
    }
    precip_text(r, ind, intensity((r->*p.qpf)[ind], p.light_cat), wx);
    return 0;
}

}  // namespace

int MOS_weather6(MOS_report* report, int ind, char* wx6) { return period_weather(report, ind, k6Hour, wx6); }

int MOS_weather12(MOS_report* report, int ind, char* wx12) { return period_weather(report, ind, k12Hour, wx12); }

int MOSM_weather(MOSM_report* report, int ind, char* wx) {
    put(wx, "");
    if (!report || ind < 0 || ind >= kDays) return 0;
    if (report->pop24[ind] > 29) {
        int a = report->pos12[ind][0], b = report->pos12[ind][1];
        long mean = (a == ZOR_MISS || b == ZOR_MISS) ? ZOR_MISS : ((long)a + b) / 2;
        put(wx, mean != ZOR_MISS && mean >= 50 ? "S-" : "R-");
    }
    return 0;
}

int MOS_initial(MOS_report* report, int ind) {
    if (!col_ok(report, ind)) return 0;
    if (report->pop6[ind] <= 24) {
        report->ptype[ind] = ZOR_MISS;
        report->qpf6[ind] = ZOR_MISS;
    }
    if (report->pop12[ind] <= 24) report->qpf12[ind] = ZOR_MISS;
    if (report->cover[ind] == 'C') report->hght[ind] = ZOR_MISS;
    return 0;
}
