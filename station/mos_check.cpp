// What the MOS plotting program checks before it draws anything: that the
// model word names a model, that the bulletin file can be read (a stream
// is kept for the many passes of the plot), that it holds reports of the
// model, that the station list opens and some of the stations lie inside
// the plot domain at the plot priority (the reports of stations the list
// lacks are told once), and, for every variable text,
// that some variable has a value at a plotted station at each forecast
// time (each one that has none is named) and that no calculator function
// is fed station values.
// A failure says what was found and how to get what was meant, and ends
// the program with a status of its own (the variable prompt asks again on
// a terminal); an empty map is never the answer. The check also notes the
// forecast hours the reports hold, which the forecast-time prompt asks
// after.
#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "bulletins/cty_tool.h"
#include "bulletins/mos_input.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "foundation.h"
#include "foundation/date.h"
#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/mess_list.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/colors.h"
#include "graphics/gks_ps.h"
#include "graphics/gks_ws.h"
#include "map/maptran.h"
#include "plot/plt_words.h"
#include "map/region.h"
#include "station.h"
#include "station/data.h"
#include "station/mos_plt.h"
#include "station/mos_plt_internal.h"
#include "station/data_plt.h"
#include "station/mos_prompt.h"
#include "station/raw_plt.h"
#include "station/raw_tool.h"
#include "variables/var_tool.h"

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
    Domain domain{};  // the plot domain the file was checked on
    // The report ids of the stations that the station list lacks, among
    // those `identifier` selects, sorted (their reports are given out
    // without a position).
    std::vector<std::string> unplaced;
    bool colours_checked = false;  // the colour options have been judged
};
ZOR_CONSTINIT State st;

// How many reports the file holds and what became of their stations.
struct Tally {
    int read = 0;
    int used = 0;
    int priority = 0;
    int outside = 0;  // in the station list, not in the table of the domain
    int unknown = 0;  // not in the station list at all
    // The ids of those outside that `identifier` selects.
    std::vector<std::string> outside_ids;
    // The ids of those not in the list, in the order of their first report.
    std::vector<std::string> unknown_ids;
    // Of those, the ones `identifier` selects, and the number of their reports.
    std::vector<std::string> unplaced_ids;
    int unplaced = 0;
};

// The first ids of a list, as a message names them.
constexpr size_t kNamedIds = 10;

void hold(int h) {
    if (h >= 0 && h < kHours) st.held.set((size_t)h);
}

// A report whose station the table of the domain lacks: its id, and
// whether it is looked for with "K" before it.
struct Missing {
    std::string id;
    bool k_prefix;
};

// The report buffers of the three kinds, for every pass over the file.
MOS_report sfc;
MOSU_report upa;
MOSM_report ext;

// Reads the next report of the open file into the buffer of its kind and
// the station search's result into loc: the reader's status (-1 at the
// end, 1 for a report of a plotted station).
int read_next(int kind, CTY_locate* loc) {
    std::memset(loc, 0, sizeof *loc);
    if (kind == MOS_KIND_UPPER_AIR) return MOSU_read_report(&upa, loc);
    if (kind == MOS_KIND_EXTENDED) return MOSM_read_report(&ext, loc);
    return MOS_read_report(&sfc, loc);
}

// Reads the reports of the open file, counting what the station search
// found for each and noting the hours they hold.
void read_reports(int kind, Tally* t, std::vector<Missing>* missing) {
    for (;;) {
        CTY_locate loc;
        const int r = read_next(kind, &loc);
        if (r == -1) break;
        if (kind == MOS_KIND_UPPER_AIR) {
            for (int h : upa.hour) hold(h);
        } else if (kind == MOS_KIND_EXTENDED) {
            for (int h = 1; h <= kExtendedLast; h++) hold(h);
        } else {
            for (int i = 0; i < sfc.num && i < 25; i++) hold(sfc.hour[i]);
        }
        t->read++;
        switch (mos_plt::found) {
            case mos_plt::Found::used: t->used++; break;
            case mos_plt::Found::priority: t->priority++; break;
            case mos_plt::Found::not_in_table: missing->push_back({mos_plt::found_id, mos_plt::k_prefix}); break;
        }
    }
}

// Whether `identifier` selects the station of a report by its id (with
// "K" before it too when it is looked for so): every station when it is
// unset or "all".
bool selected(const Missing& m) {
    int n = 0;
    char** ids = nullptr;
    RES_getvals("identifier", &n, &ids);
    bool yes = n <= 0 || (n == 1 && stricmp(ids[0], "all") == 0) || CTY_ids_cmp(n, ids, m.id.c_str()) != 0 ||
               (m.k_prefix && CTY_ids_cmp(n, ids, ("K" + m.id).c_str()) != 0);
    free_parsed_array(n, ids);
    return yes;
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
    std::set<std::string> named;
    for (const Missing& m : missing) {
        if (listed.count(m.id) != 0 || (m.k_prefix && listed.count("K" + m.id) != 0)) {
            t->outside++;
            if (selected(m) && named.insert(m.id).second) t->outside_ids.push_back(m.id);
            continue;
        }
        t->unknown++;
        // A report the decoder found no id for names no station.
        if (m.id.empty()) continue;
        const bool first = named.insert(m.id).second;
        if (first) t->unknown_ids.push_back(m.id);
        if (!selected(m)) continue;
        t->unplaced++;
        if (first) t->unplaced_ids.push_back(m.id);
    }
}

// "KAAA, KBBB, ..." for the first ids of a list.
std::string first_ids(const std::vector<std::string>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size() && i < kNamedIds; i++) text += (i > 0 ? ", " : "") + ids[i];
    if (ids.size() > kNamedIds) text += ", ...";
    return text;
}

// The station list the plot places the stations by: the resource
// `city_file`, else "mos.cty", as the station table reads it.
std::string station_list() {
    const char* name = RES_get("city_file");
    return name != nullptr && *name != '\0' ? name : "mos.cty";
}

// Why the station list at path serves no station: "does not open", or
// what is wrong with the file that opens (a directory, an empty file).
std::string list_fault(const char* path) {
    std::string why = "does not open";
    if (FILE* f = FILE_open(path, "r")) {
        if (const char* w = FILE_lookup_fault(f)) why = w;
        std::fclose(f);
    }
    return why;
}

// The station list does not open (or is "none"): no station can be
// placed, so nothing would be drawn.
[[noreturn]] void no_station_list() {
    const std::string list = station_list();
    char path[FILE_NAME_LEN] = "";
    if (stricmp(list.c_str(), "none") == 0)
        MESS_print(M_ERROR, "No station list (-cf none): the stations of %s cannot be placed on the map\n",
                   mos_plt::shown());
    else if (FILE_add_path(RES_get("file_path"), list.c_str(), path) != nullptr)
        MESS_print(M_ERROR, "The station list %s %s: give the directory of the lookup files with -fp, "
                   "or the station list with -cf\n", path, list_fault(path).c_str());
    else
        MESS_print(M_ERROR, "The station list %s does not open\n", list.c_str());
    ZOR_exit(MOS_EXIT_NO_STATION);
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
    MESS_print(M_ERROR, "%s holds no report of the model %s (%s)\n", mos_plt::shown(), m.word, m.product);
    std::string in_file = models_in_file(name);
    if (!in_file.empty())
        MESS_print(M_ERROR, "It holds reports of: %s; give its model word with -mo\n", in_file.c_str());
    MOS_print_model_words(M_ERROR);
    ZOR_exit(MOS_EXIT_NO_REPORT);
}

void no_station(const Tally& t) {
    MESS_print(M_ERROR, "No station of %s is plotted: of the %d read,\n", mos_plt::shown(), t.read);
    if (t.outside > 0)
        MESS_print(M_ERROR, "  outside the plot domain: %d; choose a region that holds them with -re "
                   "(-re hi Hawaii, -re ak Alaska, -re us the contiguous US) or a domain with -pd\n", t.outside);
    if (t.priority > 0)
        MESS_print(M_ERROR, "  above the plot priority %d: %d; -pr 7 plots the stations of every priority\n",
                   DOM_get_prior(), t.priority);
    if (t.unknown > 0)
        MESS_print(M_ERROR, "  not in the station list %s: %d (%s)\n", station_list().c_str(), t.unknown,
                   first_ids(t.unknown_ids).c_str());
    ZOR_exit(MOS_EXIT_NO_STATION);
}

// Reports of stations that the station list lacks are never drawn: said
// once for the run, naming the first of them. The raw files keep them.
// Reports of stations the list places outside the plot domain, when others
// are drawn: told, so that none is dropped unseen.
void tell_outside(const Tally& t) {
    if (t.outside_ids.empty()) return;
    const bool one = t.outside_ids.size() == 1;
    MESS_print(M_WARN, "%d station%s of the bulletin lie%s outside the plot domain and %s not drawn: %s; choose a "
               "region that holds %s with -re or a domain with -pd\n", (int)t.outside_ids.size(), one ? "" : "s",
               one ? "s" : "", one ? "is" : "are", first_ids(t.outside_ids).c_str(), one ? "it" : "them");
}

void tell_unplaced(const Tally& t) {
    if (t.unplaced == 0) return;
    const bool raw = MOS_raw_out_conv(nullptr) != 0;
    MESS_print(M_WARN, "%d report%s of %s not in %s %s not drawn: %s%s\n", t.unplaced,
               t.unplaced == 1 ? "" : "s", t.unplaced == 1 ? "a station" : "stations", station_list().c_str(),
               t.unplaced == 1 ? "is" : "are", first_ids(t.unplaced_ids).c_str(),
               raw ? "; the raw files keep their values without a position" : "");
}

void note_held_text() {
    st.held_text.clear();
    for (int h = 0; h < kHours; h++) {
        if (!st.held.test((size_t)h)) continue;
        if (!st.held_text.empty()) st.held_text += ",";
        st.held_text += std::to_string(h);
    }
}

// ---- the values of a variable text ----

// Whether a station value draws anything: a value or a text; a wind
// (direction and speed) needs its direction, unless it is calm.
bool drawn(const RAW_data& v) {
    if (v.value[1] != ZOR_MISS) return v.value[0] != ZOR_MISS || v.value[1] == 0;
    return v.value[0] != ZOR_MISS || v.data[0] != '\0';
}

// A wind that has its speed but no direction.
bool speed_only(const RAW_data& v) { return v.value[1] != ZOR_MISS && v.value[1] != 0 && v.value[0] == ZOR_MISS; }

// Calls f(get) for every report of the open file whose station is
// plotted, where get(item, value) takes the item's value for it; stops
// when f returns false.
template <typename F>
void each_used_report(int kind, F f) {
    for (;;) {
        CTY_locate loc;
        const int r = read_next(kind, &loc);
        if (r == -1) return;
        if (r != 1) continue;
        auto get = [&](VAR_data* var, RAW_data* v) {
            RAW_data_init(v);
            v->x = loc.x;
            v->y = loc.y;
            if (kind == MOS_KIND_UPPER_AIR)
                MOSU_get_data(&upa, var, v);
            else if (kind == MOS_KIND_EXTENDED)
                MOSM_get_data(&ext, var, v);
            else
                MOS_get_data(&sfc, var, v);
            return drawn(*v);
        };
        if (!f(get)) return;
    }
}

// Whether item i takes its values from the MOS data: a variable, not a
// constant, a layout item or the name of a function, group or vector.
bool takes_values(int i) {
    return (VAR_is_REG(i) || VAR_is_SUBREG(i)) && VAR_get_type(i) != VT_CONST;
}

// The items of the variable table that take values, each with whether a
// plotted station gives it one.
struct Wanted {
    int item;
    bool held = false;
    bool speed_only = false;  // a wind speed was found, but no direction
};

// Looks through the open file for a value of every wanted item; true
// when each has one.
bool find_values(int kind, std::vector<Wanted>* wanted) {
    size_t left = wanted->size();
    each_used_report(kind, [&](auto get) {
        for (Wanted& w : *wanted) {
            if (w.held) continue;
            RAW_data v;
            if (get(VAR_get_var(w.item), &v)) {
                w.held = true;
                left--;
            } else if (speed_only(v)) {
                w.speed_only = true;
            }
        }
        return left > 0;
    });
    return left == 0;
}

// The forecast hours of the bulletin's columns (for the extended
// guidance, its half days).
std::vector<int> column_hours(int kind) {
    std::vector<int> hours;
    if (kind == MOS_KIND_EXTENDED) {
        for (int h = 12; h <= kExtendedLast; h += 12) hours.push_back(h);
    } else {
        for (int h = 0; h < kHours; h++)
            if (st.held.test((size_t)h)) hours.push_back(h);
    }
    return hours;
}

// The forecast hours at which a plotted station gives item i a value, as
// a text ("12,24,36"); the hours of the bulletin's columns are tried (for
// the extended guidance, its half days).
std::string hours_with_values(int kind, VAR_data var) {
    const std::vector<int> hours = column_hours(kind);
    std::vector<bool> has(hours.size(), false);
    MOS_rewind_file();
    each_used_report(kind, [&](auto get) {
        for (size_t k = 0; k < hours.size(); k++) {
            if (has[k]) continue;
            var.time = hours[k];
            RAW_data v;
            if (get(&var, &v)) has[k] = true;
        }
        return true;
    });
    // The hours also as the answers that give them where those are no
    // hour words (the day menu of the extended guidance counts days).
    std::string text, words;
    bool plain = true;
    for (size_t k = 0; k < hours.size(); k++) {
        if (!has[k]) continue;
        if (!text.empty()) text += ",";
        text += std::to_string(hours[k]);
        const char* word = MOS_time_word(hours[k]);
        if (word != nullptr && word[0] != 'h') plain = false;
        if (!words.empty()) words += ',';
        if (word != nullptr)
            words += word;
        else
            words.append("h").append(std::to_string(hours[k]));
    }
    return plain ? text : text + " (the forecast times " + words + ")";
}

// What a message says of an item that has no value at a forecast time:
// where it has values, or why the bulletin gives it none and what to ask
// instead.
std::string why_no_value(int kind, const Wanted& w) {
    const VAR_data* var = VAR_get_var(w.item);
    if (mos_plt::extremes_off_cycle(kind, var)) {
        // The extremes row of such a cycle is there, but its columns are
        // not the ends of the days and nights the maxima and minima are
        // read at.
        VAR_data extt = *var;
        zor_strlcpy(extt.name, "extt", sizeof extt.name);
        extt.units[0] = '\0';
        const std::string with = hours_with_values(kind, extt);
        char cycle[8];
        std::snprintf(cycle, sizeof cycle, "%02dZ", mos_plt::file_date.hour);
        std::string why = std::string("the bulletin of the ") + cycle + " cycle gives no " + VAR_get_name(w.item) +
                          ": maxima and minima are read from its extremes row (X/N, N/X) at the 00Z and 12Z cycles "
                          "only; at the " + cycle + " cycle that row is read as extt";
        return why + (with.empty() ? ", of which it has none either"
                                   : ": ask for extt::value (values at the forecast hours " + with + ")");
    }
    const std::string with = hours_with_values(kind, *var);
    return (with.empty() ? "it has none at any forecast hour" : "it has values at the forecast hours " + with) +
           (w.speed_only ? " (the bulletin gives wind speeds without directions: wspd::value plots the speeds)" : "");
}

// Whether a plotted station of the open file, at a forecast hour of the
// bulletin's columns, gives the variable what `wanted` asks of the value
// read (whether one was read, and the value).
template <typename Pred>
bool any_hour(int kind, VAR_data var, Pred wanted) {
    const std::vector<int> hours = column_hours(kind);
    bool found = false;
    MOS_rewind_file();
    each_used_report(kind, [&](auto get) {
        for (int h : hours) {
            var.time = h;
            RAW_data v;
            std::memset(&v, 0, sizeof v);
            if (wanted(get(&var, &v), v)) {
                found = true;
                break;
            }
        }
        return !found;
    });
    return found;
}

// Whether a plotted station of the open file gives the variable named
// `name` a value at a forecast hour of the bulletin's columns.
bool has_values(int kind, const std::string& name) {
    VAR_data var;
    std::memset(&var, 0, sizeof var);
    var.type = VT_VALUE;
    zor_strlcpy(var.name, name.c_str(), sizeof var.name);
    var.ltype = var.level = ZOR_MISS;
    return any_hour(kind, var, [](bool got, const RAW_data&) { return got; });
}

// Makes the station table of the checked domain current, as the plot
// will have it; false when it cannot be made.
bool station_table() {
    CTY_data_size(RAW_VAR_STRING_LEN);
    if (CTY_reuse("mos.cty", 3, &st.domain, kAllPriorities) == 0 &&
        CTY_store("mos.cty", 3, &st.domain, kAllPriorities) != 1)
        return false;
    MAP_setup(&st.domain);
    return true;
}

// The report kind of the current model; surface when the code names none.
int current_kind() {
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    return m != nullptr ? m->kind : MOS_KIND_SURFACE;
}

void MOS_reset_check_module() { st = State{}; }
ZOR_RESET_REGISTER(844, MOS_reset_check_module)

}  // namespace

ZOR_START_PATH void MOS_print_model_words(M_type level) {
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

int MOS_check_draw() {
    for (int part : {PL_text_ul, PL_text_uc, PL_text_ur, PL_text_ll, PL_text_lc, PL_text_lr, PL_data, PL_map, PL_bord})
        if (FLAG_getplot(part) != 0) return 1;
    // A page without anything on it may still be run for its grid and raw
    // files.
    int n = 0;
    char** entries = nullptr;
    RES_getvals("out_file", &n, &entries);
    bool output = false;
    for (int i = 0; i < n; i++)
        output = output || (stricmp(entries[i], "none") != 0 && strnicmp(entries[i], "gif", 3) != 0);
    free_parsed_array(n, entries);
    if (output) return 1;
    const char* draw = RES_get("draw");
    MESS_print(M_ERROR, "Nothing to draw: the draw list -dr \"%s\" switches on none of the parts this program draws "
               "(the summary, sum, and the grid, grid, are drawn by none of its plots); name one or more of text, "
               "text_ul, text_uc, text_ur, text_ll, text_lc, text_lr, data, map and bord, or all\n",
               draw != nullptr ? draw : "");
    ZOR_exit(MOS_EXIT_DRAW);
}

int MOS_check_scale() {
    // An empty value sets nothing: the scale stays 1.
    const char* text = RES_get("plot_scale");
    if (text == nullptr || *text == '\0') return 1;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    while (end != text && *end == ' ') end++;
    if (end != text && *end == '\0' && scale >= GKS_MIN_SCALE && scale <= GKS_MAX_SCALE) return 1;
    // Every size of text, marks and barbs is multiplied by the scale: one
    // far outside this range would be refused at every station instead.
    MESS_print(M_WARN, "Plot scale \"%s\" (-sc) is refused: a number from %g to %g is needed; 1 is used\n", text,
               (double)GKS_MIN_SCALE, (double)GKS_MAX_SCALE);
    RES_put("plot_scale", "1");
    return 1;
}

int MOS_check_interval() {
    const char* text = RES_get("con_interval");
    if (text == nullptr || *text == '\0') return 1;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    const bool none = end == text;
    while (!none && *end == ' ') end++;
    const bool whole = !none && *end == '\0';
    // Each layer that reads the interval (the analysis, the values' bands,
    // the colour bar) takes what is decided here.
    if (whole && std::isfinite(v) && v >= 0 && v <= FLT_MAX) return 1;
    if (!none && std::isfinite(v) && v > 0 && v <= FLT_MAX) {
        char used[32];
        std::snprintf(used, sizeof used, "%g", v);
        MESS_print(M_WARN, "Contour interval \"%s\" (-in) is no number; %s is used\n", text, used);
        RES_put("con_interval", used);
        return 1;
    }
    if (none)
        MESS_print(M_WARN, "Contour interval \"%s\" (-in) is no number; the interval is computed from the data\n",
                   text);
    else
        MESS_print(M_WARN, "Contour interval \"%s\" (-in) is refused: a finite interval above 0 is needed (0 has it "
                   "computed); the interval is computed from the data\n", text);
    RES_put("con_interval", "0");
    return 1;
}

int MOS_keep_file() {
    char name[FILE_NAME_LEN];
    FILE_get_filename(name);
    // Only the bulletin named on the command line may be a command: the
    // same text from a defaults file or a prompt names a file.
    if (name[0] == '|' && !FILE_exist(name) && RES_is_positional(name) == 0) {
        MESS_print(M_ERROR, "A file name is never run as a command: %s (only a bulletin named on the command line "
                   "may be one)\n", name);
        ZOR_exit(MOS_EXIT_NO_FILE);
    }
    char use[FILE_NAME_LEN];
    if (MOS_input_file(name, use) != 1) ZOR_exit(MOS_EXIT_NO_FILE);
    if (std::strcmp(use, name) != 0) {
        zor_strlcpy(mos_plt::shown_name, MOS_input_shown(name), sizeof mos_plt::shown_name);
        FILE_set_filename(use);
    }
    return 1;
}

int MOS_check_file(Domain* domain) {
    st = State{};
    const char* name = mos_plt::file_name;
    if (name[0] == '\0' || FILE_is_stdio(name)) return 1;
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    if (m == nullptr) return 1;

    // The station table the plot loads, with its text buffers: the plot
    // keeps it when nothing it is made from has changed by then.
    CTY_data_size(RAW_VAR_STRING_LEN);
    const bool table = CTY_store("mos.cty", 3, domain, kAllPriorities) == 1;
    mos_plt::model = m->code;
    st.domain = *domain;
    Tally t;
    std::vector<Missing> missing;
    if (MOS_open_file(nullptr) == 1) read_reports(m->kind, &t, &missing);
    MOS_close_file();

    if (t.read == 0) no_report(name, *m);
    if (!table) no_station_list();
    st.checked = true;
    note_held_text();
    if (!missing.empty()) count_missing(missing, &t);
    if (t.used == 0) no_station(t);
    tell_outside(t);
    tell_unplaced(t);
    st.unplaced = t.unplaced_ids;
    std::sort(st.unplaced.begin(), st.unplaced.end());
    return 1;
}

namespace mos_plt {
bool unplaced(const char* id) {
    return id != nullptr && std::binary_search(st.unplaced.begin(), st.unplaced.end(), std::string(id));
}
}  // namespace mos_plt

int MOS_time_held(int code) {
    if (!st.checked) return 1;
    if (code == ZOR_MISS) return 0;
    const int hour = code % kHours;
    return hour >= 0 && st.held.test((size_t)hour) ? 1 : 0;
}

const char* MOS_held_hours() { return st.held_text.c_str(); }

int MOS_station_function() {
    const int n = VAR_get_num();
    for (int i = 0; i < n; i++) {
        if (!VAR_is_FUNC(i) || !VAR_is_calc_GRID(i)) continue;
        const int depth = VAR_get_flag(i) / 10;
        int j = i + 1;
        // The partner entry of a two-component result stands before the
        // operands.
        if (j < n && VAR_get_flag(j) % 10 == VK_FUNC_VECT && VAR_get_flag(j) / 10 == depth) j++;
        for (; j < n && VAR_get_flag(j) / 10 > depth; j++) {
            if (VAR_get_flag(j) / 10 != depth + 1 || !takes_values(j)) continue;
            if (VAR_is_type_PLOT(j)) return i;
        }
    }
    return -1;
}

int MOS_held_var_names(char* out, int size) {
    const int kind = current_kind();
    char all[2048];
    MOS_var_names(kind, all, sizeof all);
    if (!st.checked || !station_table() || MOS_open_file(nullptr) != 1) {
        MOS_close_file();
        if (out != nullptr && size > 0) zor_strlcpy(out, all, size);
        return (int)std::strlen(all);
    }
    std::string names;
    std::string text = all;
    for (size_t start = 0; start < text.size();) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string name = text.substr(start, comma - start);
        if (!name.empty() && name != "city" && has_values(kind, name)) names += (names.empty() ? "" : ",") + name;
        start = comma + 1;
    }
    MOS_close_file();
    if (out != nullptr && size > 0) zor_strlcpy(out, names.c_str(), size);
    return (int)names.size();
}

int MOS_item_has_text(int item) {
    const int kind = current_kind();
    if (!st.checked || !station_table() || MOS_open_file(nullptr) != 1) {
        MOS_close_file();
        return 1;
    }
    VAR_data var = *VAR_get_var(item);
    const bool found = any_hour(kind, var, [](bool, const RAW_data& v) { return v.data[0] != '\0'; });
    MOS_close_file();
    return found ? 1 : 0;
}

int MOS_item_has_value(int item) {
    const int kind = current_kind();
    if (!st.checked || !station_table() || MOS_open_file(nullptr) != 1) {
        MOS_close_file();
        return 1;
    }
    VAR_data var = *VAR_get_var(item);
    const bool found = any_hour(kind, var, [](bool got, const RAW_data& v) { return got || speed_only(v); });
    MOS_close_file();
    return found ? 1 : 0;
}

int MOS_item_has_wind(int item) {
    const int kind = current_kind();
    if (!st.checked || !station_table() || MOS_open_file(nullptr) != 1) {
        MOS_close_file();
        return 1;
    }
    VAR_data var = *VAR_get_var(item);
    const bool found = any_hour(kind, var, [](bool, const RAW_data& v) { return v.value[1] != ZOR_MISS; });
    MOS_close_file();
    return found ? 1 : 0;
}

int MOS_check_values() {
    if (!st.checked) return 1;
    const int kind = current_kind();
    const int hour = FLAG_get(FL_fhour);
    const int ntimes = MOS_get_num_times();
    // The table is that of the first forecast time; every time is looked
    // at with its own, and the first one's is made again at the end.
    std::string variable = MOS_get_variable();
    if (!station_table()) return 1;
    std::vector<int> empty;  // frames without any value
    for (int p = 0; p < ntimes; p++) {
        if (ntimes > 1) {
            int h = ZOR_MISS;
            VAR_dec_time(MOS_get_time(p), &h);
            FLAG_setl(FL_fhour, h);
            VAR_setup(nullptr, variable.c_str());
        }
        std::vector<Wanted> wanted;
        for (int i = 0; i < VAR_get_num(); i++)
            if (takes_values(i)) wanted.push_back({i});
        if (wanted.empty() || MOS_open_file(nullptr) != 1) {
            MOS_close_file();
            continue;
        }
        if (!find_values(kind, &wanted)) {
            // A frame without any value draws an empty map: refused. A
            // frame that lacks some of its variables draws the others,
            // with a warning for each one it lacks.
            bool any = false;
            for (const Wanted& w : wanted) any = any || w.held;
            if (!any) empty.push_back(p);
            for (const Wanted& w : wanted) {
                if (w.held) continue;
                MESS_print(any ? M_WARN : M_ERROR, "No station plotted from %s has a value of %s at the forecast "
                           "time %s; %s\n", mos_plt::shown(), VAR_get_name(w.item), MOS_get_time(p),
                           why_no_value(kind, w).c_str());
            }
        }
        MOS_close_file();
    }
    if (ntimes > 1) {
        FLAG_setl(FL_fhour, hour);
        VAR_setup(nullptr, variable.c_str());
    }
    if (empty.empty()) return 1;
    if ((int)empty.size() == ntimes) return 0;
    // The frames that have values are drawn; those without any are told by
    // their time and left out, and a batch run fails at its end.
    std::string left;
    for (int p : empty) left += std::string(left.empty() ? "" : ", ") + MOS_get_time(p);
    MESS_print(M_ERROR, "No frame is drawn at the forecast time%s %s, which no plotted station has a value of; the "
               "other frames are drawn\n", empty.size() > 1 ? "s" : "", left.c_str());
    for (auto p = empty.rbegin(); p != empty.rend(); ++p) MOS_drop_time(*p);
    if (FLAG_batch()) ZOR_set_status(MOS_EXIT_NO_VALUE);
    if (empty.front() == 0) {
        int first = ZOR_MISS;
        VAR_dec_time(MOS_get_time(0), &first);
        VAR_set_time_str(MOS_get_time(0));
        FLAG_setl(FL_fhour, first);
        VAR_setup(nullptr, variable.c_str());
    }
    return 1;
}

// ---- the files a plot writes ----

namespace {

// One output file of a plot: its full name and what it holds.
struct OutName {
    std::string full;
    std::string what;
    int grid = -1;  // the item of a grid output; -1 for a raw file
};

// An item as messages name it: its name, with its units when it has some.
std::string item_text(int i) {
    std::string text = VAR_get_name(i);
    const char* units = VAR_get_units(i);
    if (units != nullptr && units[0] != '\0') text += std::string(" (") + units + ")";
    return text;
}

// The full name of an output of item i under the naming convention
// `conv`, in the directory of the resource `dir`.
std::string out_name(const char* conv, const char* dir, int i) {
    FILE_set_key('v', VAR_get_name(i));
    FILE_set_key('l', VAR_get_level_key(i));
    FILE_set_key('f', VAR_get_time_key(i));
    char name[FILE_NAME_LEN] = "";
    char full[FILE_NAME_LEN] = "";
    // A name too long to be made is "" (its save is refused and told).
    if (FILE_expand(conv, &mos_plt::file_date, name) < 0) return "";
    if (FILE_add_path_once(RES_get(dir), name, full) == nullptr) return "";
    return full;
}

// The grid and raw files the current variable table writes for the frame
// of forecast time `time`, as the plot names them.
void frame_outputs(const char* grd_conv, const char* raw_conv, const char* time, std::vector<OutName>* out) {
    const std::string at = std::string(" at the forecast time ") + time;
    for (int i = 0; grd_conv != nullptr && i < VAR_get_num(); i++)
        if (VAR_is_type_GRID(i))
            out->push_back({out_name(grd_conv, "grid_path", i), "the grid of " + item_text(i) + at, i});
    for (int i = 0; raw_conv != nullptr && i < VAR_get_num(); i++) {
        if (!VAR_is_type_PLOT(i) || VAR_is_COMP(i)) continue;
        // The same items named again write no file of their own.
        if (DATA_raw_writer(i) != 0)
            out->push_back({out_name(raw_conv, "raw_path", i), "the raw file of " + item_text(i) + at});
        i = DATA_group_end(i);
    }
}

}  // namespace

int MOS_check_out_names() {
    char grd_conv[FILE_NAME_LEN] = "";
    char raw_conv[FILE_NAME_LEN] = "";
    const bool grids = MOS_grd_out_conv(grd_conv) != 0;
    const bool raws = MOS_raw_out_conv(raw_conv) != 0;
    // Files are named by the date of the data: without one none is written
    // (the plot says so).
    if ((!grids && !raws) || !DATE_known(&mos_plt::file_date)) return 1;
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    FILE_set_key('x', m != nullptr ? m->word : "");

    // The table is that of the first forecast time; every time is named
    // with its own, and the first one's is made again at the end.
    const int ntimes = MOS_get_num_times();
    const int hour = FLAG_get(FL_fhour);
    const std::string variable = MOS_get_variable();
    std::vector<OutName> outs;
    for (int p = 0; p < (ntimes > 0 ? ntimes : 1); p++) {
        if (ntimes > 1) {
            int h = ZOR_MISS;
            VAR_dec_time(MOS_get_time(p), &h);
            FLAG_setl(FL_fhour, h);
            VAR_setup(nullptr, variable.c_str());
        }
        const char* time = MOS_get_time(p);
        frame_outputs(grids ? grd_conv : nullptr, raws ? raw_conv : nullptr, time != nullptr ? time : "", &outs);
    }
    if (ntimes > 1) {
        FLAG_setl(FL_fhour, hour);
        VAR_setup(nullptr, variable.c_str());
    }
    for (size_t a = 0; a < outs.size(); a++)
        for (size_t b = a + 1; b < outs.size(); b++) {
            if (outs[a].full != outs[b].full || outs[a].full.empty()) continue;
            // Two grids of one frame that are one analysis (an operand and
            // the item itself, two plot types of an item) are written once.
            if (outs[a].grid >= 0 && outs[b].grid >= 0 && outs[a].what == outs[b].what &&
                DATA_same_grid(outs[a].grid, outs[b].grid))
                continue;
            const char* of = RES_get("out_file");
            MESS_print(M_ERROR, "The output names of -of \"%s\" give %s and %s one file, %s: one would be lost; "
                       "name them apart with the keys %%v (variable) and %%f (forecast hour), as the naming "
                       "conventions of -of zor do, or plot the two in runs of their own\n",
                       of != nullptr ? of : "", outs[a].what.c_str(), outs[b].what.c_str(), outs[a].full.c_str());
            return 0;
        }
    return 1;
}

// ---- words the options give ----

namespace {

// A word of an option and how it is matched: the whole word, or as the
// start of one (a word with its value: "lalo=10").
struct Word {
    const char* word;
    bool prefix;
};

bool word_of(const char* w, const Word* table, size_t n) {
    for (size_t k = 0; k < n; k++) {
        const Word& t = table[k];
        if (t.prefix ? strnicmp(w, t.word, (int)std::strlen(t.word)) == 0 : stricmp(w, t.word) == 0) return true;
    }
    return false;
}

// The words of the resource plot_param that the layers of the MOS plot
// take, each layer reading its own and passing over the others': the plot
// frame (frame, device, data and image words, and the contour layer's
// words it reads), the contour and vector plots, the station plot and the
// city plot, the analysis and the labels.
const Word kPlotParam[] = {
    // plot frame
    {"full", false}, {"fullab", false}, {"nopage", false}, {"page", false}, {"noredraw", false},
    {"id", true}, {"wmo", true}, {"cod_wmo", false}, {"tz", true}, {"over", true}, {"lalo", true},
    {"plt_grid", true}, {"loc_pr", true}, {"vp_size", true}, {"font", true}, {"gif", true}, {"inv", false},
    {"lcmap", false}, {"nolcmap", false}, {"rwclr", false}, {"norwclr", false}, {"nolooptitle", false},
    {"pscolor", false}, {"psrev", false}, {"clear", false}, {"new", false}, {"kill", false}, {"shadow", true},
    {"gridx", true}, {"nohdr", false}, {"max_bad", true}, {"min_size", true}, {"grdfmt", true}, {"png", true},
    {"img", true}, {"xwd", true}, {"plt_skip", true}, {"plt_off", true}, {"bar", true}, {"nobar", false},
    // contour and vector plots
    {"fill", true}, {"rlab", true}, {"hlab", true}, {"lab", true}, {"maxl", true}, {"conmin", true},
    {"conmax", true}, {"grid", false}, {"mapcon", false}, {"conmap", false}, {"vect", false}, {"vbar", false},
    {"uvgrid", false}, {"uvew", false}, {"strm_sc", true}, {"wv_skip", true},
    // station and city plots
    {"skip", true}, {"text", true}, {"mark", true}, {"line", false}, {"yba", true}, {"xy=", true},
    {"ul", false}, {"uc", false}, {"ur", false}, {"tl", false}, {"tc", false}, {"tr", false}, {"cl", false},
    {"cc", false}, {"cr", false}, {"bl", false}, {"bc", false}, {"br", false}, {"ll", false}, {"lc", false},
    {"lr", false}, {"num", true}, {"nzero", true},
    // analysis
    {"miss", true},
};

// The contour and vector format words that plot_format and the format of
// an item may hold besides the station plot's (RAW_format_word), and the
// analysis's missing-value word.
const Word kContourFormat[] = {
    {"nolr", false}, {"bar", false}, {"nobar", false}, {"rlab", true},  {"hlab", true}, {"labs", true},
    {"in=", true},   {"cb=", true},  {"cof=", true},   {"fi=", true},   {"lab=", true}, {"st=", true},
    {"fp=", true},   {"stream", false}, {"vbar", false}, {"ss=", true}, {"miss", true},
};

// Whether a word of a format is read by a layer of the plot.
bool format_word(const std::string& w) {
    return w.empty() || RAW_format_word(w.c_str()) != 0 || word_of(w.c_str(), kContourFormat, std::size(kContourFormat));
}

// Calls f with every entry of a comma list resource.
template <typename F>
void each_entry(const char* resource, F f) {
    int n = 0;
    char** v = nullptr;
    if (RES_getvals(resource, &n, &v) <= 0) return;
    for (int i = 0; i < n; i++)
        if (v[i] != nullptr) f(v[i], i);
    free_parsed_array(n, v);
}

// The entries of con_base (-cb): a number, or ">" and a number (the base
// and the lowest value drawn), or "<" and a number (the highest). An entry
// that is no number is left out, one with text after its number takes the
// number, each said once; every layer that reads the resource (the
// analysis, the values' bands, the colour bar) then reads the same
// entries.
void check_con_base() {
    const char* cb = RES_get("con_base");
    if (cb == nullptr || *cb == '\0') return;
    std::string kept;
    bool changed = false;
    MessList told("More contour bases of -cb that are no number are left out without a warning");
    each_entry("con_base", [&](const char* entry, int) {
        const char* v = entry;
        while (*v == ' ') v++;
        const char sign = *v == '>' || *v == '<' ? *v++ : '\0';
        char* end = nullptr;
        const double x = std::strtod(v, &end);
        const bool none = end == v || !std::isfinite(x) || std::fabs(x) > FLT_MAX;
        while (!none && *end == ' ') end++;
        // Appended piece by piece: GCC 12's optimiser takes a concatenation
        // here for an overlapping copy.
        auto keep = [&](const char* text) {
            if (!kept.empty()) kept += ',';
            kept += text;
        };
        if (!none && *end == '\0') {
            keep(entry);
            return;
        }
        changed = true;
        if (none) {
            if (told.tell(entry))
                MESS_print(M_WARN, "Contour base \"%s\" (-cb) is no number: it is ignored (the base is a number, "
                           "\">\" and a number the lowest value drawn, \"<\" and a number the highest)\n", entry);
            return;
        }
        const char sign_text[2] = {sign, '\0'};
        char used[40];
        std::snprintf(used, sizeof used, "%s%g", sign_text, x);
        if (told.tell(entry)) MESS_print(M_WARN, "Contour base \"%s\" (-cb) is no number; %s is used\n", entry, used);
        keep(used);
    });
    if (changed) RES_put("con_base", kept.empty() ? nullptr : kept.c_str());
}

// The station priority (-pr): a digit from 1 to 7 (7 every station), or
// "+" or "-" and a digit that raises or lowers the region's priority, as
// the domain reads it. Any other text (which the domain would read by its
// first character, "12abc" as 1) is refused, and the region's is used.
void check_priority() {
    const char* pr = RES_get("stat_prior");
    if (pr == nullptr || *pr == '\0') return;
    const bool sign = pr[0] == '+' || pr[0] == '-';
    const char digit = pr[sign ? 1 : 0];
    if (digit >= '0' && digit <= '9' && pr[sign ? 2 : 1] == '\0' && (sign || (digit >= '1' && digit <= '7'))) return;
    MESS_print(M_WARN, "Station priority \"%s\" (-pr) is refused: give a whole number from 1 to 7 (7 plots every "
               "station), or + or - and a digit to raise or lower the region's priority; the region's priority is "
               "used\n", pr);
    RES_remove("stat_prior");
}

// Options that no part of the MOS plot reads, and why: given on the command
// line, each is told of once (a defaults file may set them for the other
// programs of the system).
struct Unused {
    const char* name;
    const char* why;
};
const Unused kUnused[] = {
    {"grid_num", "it chooses a grid in a grid file"},
    {"grid_type", "it chooses grids in grid files"},
    {"num_hour", "it gives a span of files, and the MOS plot reads one bulletin"},
    {"color_grid", "no plot of this program draws a grid frame"},
    {"color_pop", "no plot of this program reads its colour"},
};

void check_unused() {
    for (const Unused& u : kUnused) {
        const char* value = RES_get(u.name);
        if (value == nullptr || *value == '\0' || RES_on_command_line(u.name) == 0) continue;
        const char* opt = RES_option_text(u.name);
        MESS_print(M_WARN, "Option -%s \"%s\" has no effect on the MOS plot (%s): it is ignored\n",
                   opt != nullptr ? opt : u.name, value, u.why);
    }
}

// Each corner label (-la) is a slot, a colon and the text ("ul:My_plot"),
// or a slot, an overlay digit, a colon and the text; an entry without one
// (a text with a comma in it, a slot misspelt) sets nothing: told once.
void check_labels() {
    if (RES_get("label") == nullptr) return;
    MessList told("More labels of -la that name no slot are ignored without a warning");
    each_entry("label", [&](const char* entry, int) {
        static const char* const kSlots[] = {"ul", "uc", "ur", "ll", "lc", "lr"};
        bool slot = false;
        for (const char* s : kSlots)
            slot = slot || (strnicmp(entry, s, 2) == 0 &&
                            (entry[2] == ':' || (entry[2] >= '0' && entry[2] <= '9' && entry[3] == ':')));
        if (slot || *entry == '\0' || !told.tell(entry)) return;
        MESS_print(M_WARN, "Label \"%s\" (-la) names no slot: it is ignored; give a slot (ul, uc, ur, ll, lc, lr), a "
                   "colon and the text, \"_\" for a blank (-la ul:My_plot)\n", entry);
    });
}

// A geometry (-ge) that no device reads: refused, and the devices take
// their own size and place.
void check_geometry() {
    const char* ge = RES_get("geometry");
    if (ge == nullptr || *ge == '\0') return;
    const std::string why = plt_words::geometry_fault(ge);
    if (why.empty()) return;
    MESS_print(M_WARN, "Geometry \"%s\" (-ge) is refused: %s; the device's own size and place are used\n", ge,
               why.c_str());
    RES_remove("geometry");
}

// A device word (-de) whose first letter selects no device would open the
// window unasked: refused, ending the run with the status of a device
// that does not open.
void check_device() {
    const char* de = RES_get("device");
    if (de == nullptr) return;
    const std::string given = de;
    const std::string word = given.substr(0, given.find(','));
    if (DEV_word_known(word.c_str())) return;
    MESS_print(M_ERROR, "Device \"%s\" (-de \"%s\") is no device: give x (the window), p (PostScript: "
               "p,FILE.ps,color; EPS: p,FILE.eps,eps), m (metafile: m,FILE; CGM: m,FILE.cgm,cgm), h (HP-GL: h,FILE) "
               "or w (a window of another program)\n", word.c_str(), given.c_str());
    ZOR_exit(MOS_EXIT_DEVICE);
}

}  // namespace

int MOS_check_words() {
    check_device();
    char prog[30];
    RES_get_progname(prog);
    MessList unknown("More unknown options are ignored without a warning");
    for (int i = 0; RES_unknown_option(i) != nullptr; i++)
        if (unknown.tell(RES_unknown_option(i)))
            MESS_print(M_WARN, "Unknown option -%s: it is ignored (%s -h lists the options)\n", RES_unknown_option(i),
                       prog);
    // One bulletin is plotted: the first one named, also over -cu.
    MessList unread("More bulletin files named after the first one are not read, without a warning");
    each_entry("filename", [&](const char* name, int i) {
        if (i > 0 && unread.tell(name))
            MESS_print(M_WARN, "%s plots one bulletin file: %s, named after the first one, is not read\n", prog,
                       name);
        const char* cur = RES_get("current");
        if (i == 0 && cur != nullptr && cur[0] != '\0' && RES_on_command_line("current") != 0)
            MESS_print(M_WARN, "Option -cu \"%s\" is not used: the bulletin file named on the command line, %s, "
                       "is plotted\n", cur, name);
    });
    MessList params("More plot parameters of -pp that are no word of this program are ignored without a warning");
    each_entry("plot_param", [&](const char* w, int) {
        while (*w == ' ') w++;
        if (*w != '\0' && !word_of(w, kPlotParam, std::size(kPlotParam)) && params.tell(w))
            MESS_print(M_WARN, "Plot parameter \"%s\" (-pp) is no word of this program: it is ignored\n", w);
    });
    if (const char* pf = RES_get("plot_format"); pf != nullptr) {
        const std::string all = pf;
        MessList words("More plot format words of -fm that are no word of a plot format are ignored without a "
                       "warning");
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            const std::string w = all.substr(start, end - start);
            if (!format_word(w) && words.tell(w))
                MESS_print(M_WARN, "Plot format word \"%s\" (-fm) is no word of a plot format: it is ignored\n",
                           w.c_str());
            start = end + 1;
        }
    }
    check_con_base();
    check_priority();
    check_unused();
    check_labels();
    check_geometry();
    // The model words are listed once, after the entries that hold none.
    MessList types("More input file types of -if that hold no model word are ignored without a warning");
    bool told_type = false;
    each_entry("in_file", [&](const char* entry, int) {
        if (MOS_model_in_text(entry) != nullptr || !types.tell(entry)) return;
        const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
        MESS_print(M_WARN, "Input file type \"%s\" (-if) holds no model word: the bulletins are read as %s (%s)\n",
                   entry, m != nullptr ? m->word : "", m != nullptr ? m->product : "");
        told_type = true;
    });
    if (told_type) MOS_print_model_words(M_WARN);
    return 1;
}

int MOS_check_colours() {
    if (st.colours_checked || gchk_graphics() == 0) return 1;
    st.colours_checked = true;
    // Each colour judged as the layer that reads it judges it, and told
    // once, also where nothing of the plot reads it (lines of latitude and
    // longitude without -pp lalo).
    static const char* const kColours[] = {"color_text",  "color_data",   "color_map",  "color_line",
                                           "color_cmap",  "color_cont",   "color_label", "color_clabel",
                                           "color_wind",  "color_cloud",  "color_wx"};
    for (const char* name : kColours) {
        Gattribs a;
        ATTRIB_init(&a);
        ATTRIB_get(name, nullptr, &a);
    }
    // The window judges its background itself (it also knows the X
    // server's colour names); paper is white whatever it is given.
    const char* bg = RES_get("background");
    const int kind = FLAG_get(FL_ws_type);
    if (bg == nullptr || *bg == '\0' || kind == DEV_DISPLAY || kind == DEV_WINDOW) return 1;
    const std::string colour = std::string(bg).substr(0, std::string(bg).find(':'));
    for (const char* w : {"def", "over"})
        if (stricmp(colour.c_str(), w) == 0) return 1;
    CLR_get_ind_or(colour.c_str(), -1, "background");
    return 1;
}

int MOS_check_item_words() {
    // Each word once for the text, however many items carry it.
    MessList told("More words of -va that are no plot type, position or format word are ignored without a warning");
    for (int i = 0; i < VAR_get_num(); i++) {
        // A layout item's format is the attributes of its map or panel.
        if (VAR_get_flag(i) % 10 == VK_LAYOUT) continue;
        const char* fmt = VAR_get_format(i);
        if (fmt == nullptr) continue;
        const std::string all = fmt;
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            const std::string w = all.substr(start, end - start);
            start = end + 1;
            if (format_word(w) || !told.tell(w)) continue;
            MESS_print(M_WARN, "The word \"%s\" of the variable %s (-va) is no plot type (value, text, mark, "
                       "cf, lcf, ln, dln, ndln, cont, wbarb, cbarb, dbarb, vbarb, barb, vect, strm, cloud, symb, "
                       "line), position (ul, uc, ur, cl, cc, cr, ll, lc, lr, tl, tc, tr, bl, bc, br) or format word: it "
                       "is ignored\n", w.c_str(), VAR_get_name(i));
        }
    }
    return 1;
}
