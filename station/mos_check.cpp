// What the MOS plotting program checks before it draws anything: that the
// model word names a model, that the bulletin file holds reports of it,
// and that some of its stations lie inside the plot domain at the plot
// priority. A failure says what was found and how to get what was meant,
// and ends the program with a status of its own; an empty map is never
// the answer. The check also notes the forecast hours the reports hold,
// which the forecast-time prompt asks after.
#include <bitset>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "bulletins/cty_tool.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "map/region.h"
#include "station.h"
#include "station/mos_plt.h"
#include "station/mos_plt_internal.h"

namespace {

// Forecast hours a time code can name (its hour is the code modulo 1000).
constexpr int kHours = 1000;
// The extended guidance gives days 1 to 8, hours 1 to 192.
constexpr int kExtendedLast = 192;
// Stations of every priority are in the table the plot loads.
constexpr int kAllPriorities = 7;

struct State {
    bool checked = false;
    std::bitset<kHours> held;
    std::string held_text;
};
State st;

// How many reports the file holds and what became of their stations.
struct Tally {
    int read = 0;
    int used = 0;
    int priority = 0;
    int outside = 0;  // in the station list, not in the table of the domain
    int unknown = 0;  // not in the station list at all
};

void hold(int h) {
    if (h >= 0 && h < kHours) st.held.set((size_t)h);
}

// A report whose station the table of the domain lacks: its id, and
// whether it is looked for with "K" before it.
struct Missing {
    std::string id;
    bool k_prefix;
};

// Reads the reports of the open file, counting what the station search
// found for each and noting the hours they hold.
void read_reports(int kind, Tally* t, std::vector<Missing>* missing) {
    static MOS_report sfc;
    static MOSU_report upa;
    static MOSM_report ext;
    for (;;) {
        CTY_locate loc;
        std::memset(&loc, 0, sizeof loc);
        int r;
        if (kind == MOS_KIND_UPPER_AIR) {
            r = MOSU_read_report(&upa, &loc);
            if (r != -1)
                for (int h : upa.hour) hold(h);
        } else if (kind == MOS_KIND_EXTENDED) {
            r = MOSM_read_report(&ext, &loc);
            if (r != -1)
                for (int h = 1; h <= kExtendedLast; h++) hold(h);
        } else {
            r = MOS_read_report(&sfc, &loc);
            if (r != -1)
                for (int i = 0; i < sfc.num && i < 25; i++) hold(sfc.hour[i]);
        }
        if (r == -1) break;
        t->read++;
        switch (mos_plt::found) {
            case mos_plt::Found::used: t->used++; break;
            case mos_plt::Found::priority: t->priority++; break;
            case mos_plt::Found::not_in_table: missing->push_back({mos_plt::found_id, mos_plt::k_prefix}); break;
        }
    }
}

// Of the stations the table of the domain lacks, those the whole station
// list has lie outside the domain (or were left out by `identifier`); the
// others are not in the list at all.
void count_missing(const std::vector<Missing>& missing, Tally* t) {
    std::set<std::string> wanted;
    for (const Missing& m : missing) {
        wanted.insert(m.id);
        if (m.k_prefix) wanted.insert("K" + m.id);
    }
    std::set<std::string> listed;
    int num = 0;
    int fd = CTY_open_file("mos.cty", &num);
    if (fd >= 0) {
        CTY_data c;
        while (CTY_read(fd, &c) > 0)
            if (wanted.count(c.id) != 0) listed.insert(c.id);
        CTY_close(fd);
    }
    for (const Missing& m : missing) {
        if (listed.count(m.id) != 0 || (m.k_prefix && listed.count("K" + m.id) != 0))
            t->outside++;
        else
            t->unknown++;
    }
}

// The models with a tag text of whose reports the file holds some.
std::string models_in_file(const char* name) {
    std::string words;
    int n = 0;
    const MOS_model* models = MOS_models(&n);
    for (int i = 0; i < n; i++) {
        if (models[i].tag == nullptr) continue;
        if (MOS_guidance_dates(name, models[i].code, nullptr, nullptr, nullptr, 0) > 0) {
            if (!words.empty()) words += ", ";
            words += models[i].word;
        }
    }
    return words;
}

void no_report(const char* name, const MOS_model& m) {
    MESS_print(M_ERROR, "%s holds no report of the model %s (%s)\n", name, m.word, m.product);
    std::string in_file = models_in_file(name);
    if (!in_file.empty())
        MESS_print(M_ERROR, "It holds reports of: %s; give its model word with -mo\n", in_file.c_str());
    MOS_print_model_words(M_ERROR);
    ZOR_exit(MOS_EXIT_NO_REPORT);
}

void no_station(const char* name, const Tally& t) {
    MESS_print(M_ERROR, "No station of %s is plotted: of the %d read,\n", name, t.read);
    if (t.outside > 0)
        MESS_print(M_ERROR, "  outside the plot domain: %d; choose a region that holds them with -re "
                   "(-re hi Hawaii, -re ak Alaska, -re us the contiguous US) or a domain with -pd\n", t.outside);
    if (t.priority > 0)
        MESS_print(M_ERROR, "  above the plot priority %d: %d; -pr 7 plots the stations of every priority\n",
                   DOM_get_prior(), t.priority);
    if (t.unknown > 0) MESS_print(M_ERROR, "  not in the station list mos.cty: %d\n", t.unknown);
    ZOR_exit(MOS_EXIT_NO_STATION);
}

void note_held_text() {
    st.held_text.clear();
    for (int h = 0; h < kHours; h++) {
        if (!st.held.test((size_t)h)) continue;
        if (!st.held_text.empty()) st.held_text += ",";
        st.held_text += std::to_string(h);
    }
}

void MOS_reset_check_module() { st = State{}; }
ZOR_RESET_REGISTER(844, MOS_reset_check_module)

}  // namespace

void MOS_print_model_words(M_type level) {
    MESS_print(level, "The model words (-mo) and the bulletins they read:\n");
    int n = 0;
    const MOS_model* models = MOS_models(&n);
    for (int i = 0; i < n; i++) MESS_print(level, "  %-7s %s\n", models[i].word, models[i].product);
}

int MOS_check_model() {
    const char* model = RES_get("model");
    if (model == nullptr || *model == '\0' || MOS_model_of_word(model) != nullptr) return 1;
    MESS_print(M_ERROR, "Unknown model word: %s\n", model);
    MOS_print_model_words(M_ERROR);
    ZOR_exit(MOS_EXIT_MODEL);
}

int MOS_check_file(Domain* domain) {
    st = State{};
    const char* name = mos_plt::file_name;
    if (name[0] == '\0' || FILE_is_stdio(name) || name[0] == '|') return 1;
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    if (m == nullptr) return 1;

    // The station table the plot loads, with its text buffers: the plot
    // keeps it when nothing it is made from has changed by then.
    CTY_data_size(RAW_VAR_STRING_LEN);
    const bool table = CTY_store("mos.cty", 3, domain, kAllPriorities) == 1;
    mos_plt::model = m->code;
    Tally t;
    std::vector<Missing> missing;
    if (MOS_open_file(nullptr) == 1) read_reports(m->kind, &t, &missing);
    MOS_close_file();

    if (t.read == 0) no_report(name, *m);
    st.checked = true;
    note_held_text();
    if (t.used > 0 || !table) return 1;
    count_missing(missing, &t);
    no_station(name, t);
    return 1;
}

int MOS_time_held(int code) {
    if (!st.checked) return 1;
    if (code == ZOR_MISS) return 0;
    const int hour = code % kHours;
    return hour >= 0 && st.held.test((size_t)hour) ? 1 : 0;
}

const char* MOS_held_hours() { return st.held_text.c_str(); }
