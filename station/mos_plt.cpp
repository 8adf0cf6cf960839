// The MOS plot driver: one variable text drawn for every
// forecast time of the current list, one frame each, with the MOS data
// source plugged into the station-data layer; the window's event
// callback; the raw and grid output names of the resource `out_file`; the
// bulletin file handle and date.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bulletins/cty_tool.h"
#include "bulletins/mos_input.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_read.h"
#include "contour/cont.h"
#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/grid_kind.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_x11.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_event.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/data.h"
#include "station/data_plt.h"
#include "station/mos_plt.h"
#include "station/mos_plt_driver_internal.h"
#include "station/mos_plt_internal.h"
#include "station/mos_prompt.h"
#include "station/object.h"
#include "variables/var_tool.h"

using mos_plt::cvt_fd;
using mos_plt::file_date;

namespace {

// The one data-source record of the MOS plot and the report buffers of
// the three kinds.
DATA_info data;
MOS_report mos_report;
MOSU_report mosu_report;
MOSM_report mosm_report;

// The radius of influence of the analysis, in grid intervals of the
// plot's first mesh.
constexpr float kRadius = 3;

// The spacings of the plot's first domain and of its first analysis mesh
// (0 before them). A zoom keeps the same domain size in points over a
// smaller area, so its mesh is finer: its analysis reaches as far as the
// first one did, and its station table holds the stations within that
// reach around the view, so that the zoomed analysis covers the view as
// the first one covered it.
struct Reach {
    float plot_dx = 0;
    float grid_dx = 0;
    bool zoomed = false;  // the frames are drawn again for a zoom or a resize of the window
};
Reach reach;

// How many times finer `dx` is than `first` (1 when it is not finer or
// either is unknown).
float finer(float first, float dx) {
    if (!(first > 0) || !(dx > 0) || !std::isfinite(first / dx)) return 1;
    return std::max(1.0f, first / dx);
}


// The operations of each kind, typed for the record's slots.
int read_sfc(void* r, CTY_locate* s) { return MOS_read_report(static_cast<MOS_report*>(r), s); }
int read_upa(void* r, CTY_locate* s) { return MOSU_read_report(static_cast<MOSU_report*>(r), s); }
int read_ext(void* r, CTY_locate* s) { return MOSM_read_report(static_cast<MOSM_report*>(r), s); }
int data_sfc(void* r, VAR_data* v, RAW_data* d) { return MOS_get_data(static_cast<MOS_report*>(r), v, d); }
int data_upa(void* r, VAR_data* v, RAW_data* d) { return MOSU_get_data(static_cast<MOSU_report*>(r), v, d); }
int data_ext(void* r, VAR_data* v, RAW_data* d) { return MOSM_get_data(static_cast<MOSM_report*>(r), v, d); }

// Image words of `out_file` are the plot layer's dumps, no data output.
bool skipped_word(const char* e) {
    return stricmp(e, "none") == 0 || strnicmp(e, "gif", 3) == 0 || strnicmp(e, "png", 3) == 0 ||
           strnicmp(e, "xwd", 3) == 0 || strnicmp(e, "img", 3) == 0;
}

bool starts(const char* e, const char* word) { return strnicmp(e, word, (int)std::strlen(word)) == 0; }

// The naming convention an entry "<word><separator><name>" names: the
// name, or the default when the entry is the bare word.
std::string named_conv(const char* e, size_t word_len, const char* def) {
    return std::strlen(e) > word_len + 1 ? std::string(e + word_len + 1) : std::string(def);
}

// Calls f with every `out_file` entry that names data output.
template <typename F>
void out_file_entries(F f) {
    int n = 0;
    char** v = nullptr;
    if (RES_getvals("out_file", &n, &v) <= 0) return;
    for (int i = 0; i < n; i++)
        if (!skipped_word(v[i])) f(v[i]);
    free_parsed_array(n, v);
}

// Sets the file-name keys of variable-table item i.
void set_item_keys(int i) {
    FILE_set_key('v', VAR_get_name(i));
    FILE_set_key('l', VAR_get_level_key(i));
    FILE_set_key('f', VAR_get_time_key(i));
}

// A date as the bulletins write it: "5/18/2020 0000 UTC". Only a date
// whose year, month, day and hour are known is written so.
std::string run_text(const Date& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %02d%02d UTC", d.month, d.day, d.year, d.hour,
                  d.min == ZOR_MISS ? 0 : d.min);
    return buf;
}

// Whether a date gives all the plot needs of its run: year, month, day and
// hour, together a date of the calendar. A valid time, a label and a file
// name are made of all four.
bool whole(const Date& d) {
    return d.year != ZOR_MISS && d.month != ZOR_MISS && d.day != ZOR_MISS && d.hour != ZOR_MISS && DATE_known(&d);
}

bool gives_any(const Date& d) {
    return d.year != ZOR_MISS || d.month != ZOR_MISS || d.day != ZOR_MISS || d.hour != ZOR_MISS;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts, const char* last = " and ") {
    std::string text;
    for (size_t i = 0; i < parts.size(); i++)
        text += (i == 0 ? "" : i + 1 == parts.size() ? last : ", ") + parts[i];
    return text;
}

// What a date gives, as a reader says it: a date of all four fields as
// the bulletins write it, else the fields it gives ("the year 2012 and the
// month 10").
std::string given_text(const Date& d) {
    if (d.year != ZOR_MISS && d.month != ZOR_MISS && d.day != ZOR_MISS && d.hour != ZOR_MISS) return run_text(d);
    std::vector<std::string> parts;
    if (d.year != ZOR_MISS) parts.push_back("the year " + std::to_string(d.year));
    if (d.month != ZOR_MISS) parts.push_back("the month " + std::to_string(d.month));
    if (d.day != ZOR_MISS) parts.push_back("the day " + std::to_string(d.day));
    if (d.hour != ZOR_MISS) parts.push_back("the hour " + std::string(d.hour < 10 ? "0" : "") + std::to_string(d.hour));
    return listed(parts);
}

// The fields of the run a date lacks: "day or hour".
std::string missing_text(const Date& d) {
    std::vector<std::string> parts;
    if (d.year == ZOR_MISS) parts.push_back("year");
    if (d.month == ZOR_MISS) parts.push_back("month");
    if (d.day == ZOR_MISS) parts.push_back("day");
    if (d.hour == ZOR_MISS) parts.push_back("hour");
    return listed(parts, " or ");
}

// Whether the date `given` gives agrees with `date` in every field it gives.
bool agrees(const Date& given, const Date& date) {
    auto same = [](int a, int b) { return a == ZOR_MISS || a == b; };
    return same(given.year, date.year) && same(given.month, date.month) && same(given.day, date.day) &&
           same(given.hour, date.hour);
}

// What the start-up found of the bulletin's own date, for the check that
// ends a run without one.
struct DateFound {
    std::string bad_line;  // the first "MOS GUIDANCE" line whose date did not read ("" when none)
    bool scanned = false;  // the file was read for its guidance lines
    bool named = false;    // the name itself gave a field of the date
};
DateFound date_found;

// The bulletin's own date, from its "MOS GUIDANCE" lines (year -9999 when
// none reads), with a warning where a line gives no date beside the
// dated ones and where the reports are of more than one run.
Date bulletin_date() {
    Date first;
    DATE_init(&first);
    date_found = DateFound{};
    const char* name = mos_plt::file_name;
    const char* shown = mos_plt::shown();
    if (name[0] == '\0' || FILE_is_stdio(name)) return first;
    MOS_guidance g;
    if (MOS_guidance_scan(name, FLAG_get(FL_in_kind), &g) < 0) return first;
    date_found.scanned = true;
    date_found.bad_line = g.bad;
    if (g.count == 0) return first;
    first = g.first;
    if (!date_found.bad_line.empty())
        MESS_print(M_WARN, "%s: the line \"%s\" gives no date; the date of the other reports is used\n", shown,
                   date_found.bad_line.c_str());
    if (g.other.year != ZOR_MISS)
        MESS_print(M_WARN, "%s: the reports are not all of one run: %s is of %s, the first report of %s; "
                   "every report is plotted as of %s\n", shown, g.other_id, run_text(g.other).c_str(),
                   run_text(first).c_str(), run_text(first).c_str());
    return first;
}

// The date of the bulletin from the fields its name gives and its own
// date line: the name gives the fields it has, the bulletin the others.
// A whole date in the name that the bulletin says otherwise is told with
// both dates and used (the name says which run the file holds). A name
// that gives only part of a date and disagrees with the bulletin is told
// too, but the bulletin's date is used: mixing the two would make a date
// that neither gives.
Date name_and_bulletin(const Date& name, const Date& bulletin) {
    const char* shown = mos_plt::shown();
    if (bulletin.year == ZOR_MISS) return name;
    if (agrees(name, bulletin)) {
        if (!whole(name))
            MESS_print(M_MESS, "%s: date from the bulletin: %s\n", shown, run_text(bulletin).c_str());
        return bulletin;
    }
    if (whole(name)) {
        MESS_print(M_WARN, "%s: the file name gives %s, the bulletin %s; the name's date is used\n", shown,
                   run_text(name).c_str(), run_text(bulletin).c_str());
        return name;
    }
    MESS_print(M_WARN, "%s: the file name gives %s, the bulletin %s; a name that gives only part of a date does "
               "not override the bulletin's: the bulletin's date is used\n", shown, given_text(name).c_str(),
               run_text(bulletin).c_str());
    return bulletin;
}

// A field of the file time override: a value of 0 or more replaces the
// field; a negative one -(offset * 100 + step) rounds it down to a multiple
// of the step and adds the offset.
int overridden(int have, int over) {
    if (over == ZOR_MISS) return have;
    if (over >= 0) return over;
    if (have == ZOR_MISS) return have;
    const long code = -(long)over;
    const int step = code % 100 < 1 ? 1 : (int)(code % 100);
    return have / step * step + (int)(code / 100 % 10000);
}

// The fields the file time override sets (-ho, or the date after '#')
// win over the date the name or the bulletin gave: the resource says
// which run the file holds. A step code (a negative field) acts on a field
// the date has; a plain value also gives one it lacks.
void apply_override(Date* d) {
    Date o;
    FILE_get_time(&o);
    if (o.year != ZOR_MISS) d->year = o.year;
    if (o.month != ZOR_MISS) d->month = o.month;
    if (o.day >= 0) {
        d->day = o.day;
    } else if (o.day != ZOR_MISS && d->day != ZOR_MISS) {
        const int step = o.day < -10000 ? 10000 : -o.day;
        d->day = d->day / step * step;
    }
    d->hour = overridden(d->hour, o.hour);
    d->min = overridden(d->min, o.min);
    // An hour past the day, which the offset of a step code may give
    // (-ho -2406: the hour rounded down to a multiple of 6, plus 24), is a
    // time of a later day. A plain hour past 23 is refused where it is read.
    if (d->month != ZOR_MISS && d->day != ZOR_MISS && d->hour != ZOR_MISS &&
        (d->hour > 23 || (d->min != ZOR_MISS && d->min > 59))) {
        // The seconds of the day's start count the hours and minutes on:
        // the seconds of the date itself would take hour 24 as hour 0.
        Date t = *d;
        t.hour = t.min = t.sec = 0;
        if (DATE_known(&t)) {
            long secs = DATE_num_sec(&t) + 3600L * d->hour + 60L * (d->min == ZOR_MISS ? 0 : d->min);
            DATE_get_gmdate(&secs, d);
        }
    }
}

// Loads the station table of the domain, each station with a text buffer.
// On a zoomed domain the table reaches out around the view as far as the
// analysis does (the same centre and spacing with more points, which
// places every station where the domain itself places it).
void load_stations(Domain* domain) {
    CTY_data_size(RAW_VAR_STRING_LEN);
    Domain table = *domain;
    const float ratio = finer(reach.plot_dx, domain->dx);
    if (ratio > 1 && domain->nx > 0 && domain->ny > 0) {
        // The table's own edge already holds kRadius intervals.
        const int more = (int)std::ceil(std::min(kRadius * (ratio - 1), 10000.0f));
        table.nx += 2 * more;
        table.ny += 2 * more;
    }
    // The table the file check loaded is kept when it is this one.
    if (CTY_reuse("mos.cty", 3, &table, 7) == 0) CTY_store("mos.cty", 3, &table, 7);
    MAP_domain(domain);
}

}  // namespace

const DATA_info* MOS_get_data_info() { return &data; }

namespace {

// The texts that set the file time override, as they were given: -ho and
// the date after '#'.
std::string override_source() {
    std::string source;
    if (const char* ho = RES_get("hour"); ho != nullptr && ho[0] != '\0') source = std::string("-ho ") + ho;
    if (const char* hash = FILE_time_suffix(); hash[0] != '\0')
        source += (source.empty() ? "the date \"" : " and the date \"") + std::string(hash) + "\"";
    return source.empty() ? std::string("-ho") : source;
}

}  // namespace

int MOS_set_date(Date* datim) {
    if (datim != nullptr) {
        file_date = *datim;
        return 0;
    }
    // A file time given as a text that makes no date was refused with a
    // message naming it: the bulletin has no date the user meant.
    if (FILE_time_refused() != nullptr) ZOR_exit(MOS_EXIT_NO_DATE);
    Date name;
    FILE_get_date(&name);
    // A name whose fields make no date ("20200230.mos") gives none.
    if (!DATE_known(&name)) DATE_init(&name);
    // The fields the file time override gives plainly are its own: it
    // sets them below, and says so where it changes the date.
    Date o;
    FILE_get_time(&o);
    for (int Date::*f : {&Date::year, &Date::month, &Date::day, &Date::hour, &Date::min})
        if (o.*f != ZOR_MISS && o.*f >= 0) name.*f = ZOR_MISS;
    FILE_get_filename(mos_plt::file_name);
    const Date bulletin = bulletin_date();
    date_found.named = gives_any(name);
    file_date = name_and_bulletin(name, bulletin);
    const Date found = file_date;
    apply_override(&file_date);
    // Fields that each exist may still make no date together (-ho 3112 on
    // a bulletin of November).
    if (file_date.year != ZOR_MISS && file_date.month != ZOR_MISS && !DATE_known(&file_date)) {
        MESS_print(M_ERROR, "%s: the file time override (%s) makes its date %s, which no calendar has; give a day "
                   "the month has\n", mos_plt::shown(), override_source().c_str(), given_text(file_date).c_str());
        ZOR_exit(MOS_EXIT_NO_DATE);
    }
    // A date that lacks a field of its run is refused by MOS_check_date.
    if (!whole(file_date)) return 0;
    // The override changes a field the name or the bulletin gave.
    bool changed = false;
    for (int Date::*f : {&Date::year, &Date::month, &Date::day, &Date::hour})
        changed = changed || (found.*f != ZOR_MISS && found.*f != file_date.*f);
    if (changed)
        MESS_print(M_WARN, "%s: the file time override (%s) makes its date %s%s%s; that date is used\n",
                   mos_plt::shown(), override_source().c_str(), run_text(file_date).c_str(),
                   bulletin.year != ZOR_MISS ? ", the bulletin's is " : "",
                   bulletin.year != ZOR_MISS ? run_text(bulletin).c_str() : "");
    // The name (or the date after '#') stands in for a guidance line that
    // gives no date.
    if (bulletin.year == ZOR_MISS && !date_found.bad_line.empty())
        MESS_print(M_WARN, "%s: the line \"%s\" gives no date; the date its name gives, %s, is used\n",
                   mos_plt::shown(), date_found.bad_line.c_str(), run_text(file_date).c_str());
    return 0;
}

int MOS_check_date() {
    if (whole(file_date)) return 1;
    const char* shown = mos_plt::shown();
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    const std::string model = m != nullptr && m->tag != nullptr ? std::string(m->tag) + " " : std::string();
    std::string why;
    if (!date_found.bad_line.empty())
        why = "the line \"" + date_found.bad_line + "\" gives none";
    else if (date_found.scanned)
        why = "it has no \"" + model + "GUIDANCE\" line with a date";
    else
        why = "its \"" + model + "GUIDANCE\" lines are not read before the plot";
    // What the name (and the file time override) gave, and what it lacks.
    std::string named = "its name gives none";
    if (gives_any(file_date)) {
        Date o;
        FILE_get_time(&o);
        const bool over = gives_any(o);
        const std::string by = !over                ? "its name gives "
                               : date_found.named ? "its name and " + override_source() + " give "
                                                  : override_source() + " gives ";
        named = by + given_text(file_date) + " but no " + missing_text(file_date);
    }
    // The name to give the date after: "-" for the standard input.
    const char* given = std::strcmp(shown, MOS_input_shown("-")) == 0 ? "-" : shown;
    MESS_print(M_ERROR, "%s: no date for the bulletin: %s, and %s; give the date after \"#\" (%s#YYYYMMDDHH)\n", shown,
               why.c_str(), named.c_str(), given);
    ZOR_exit(MOS_EXIT_NO_DATE);
}

int MOS_open_file(char* /*filename*/) {
    MOS_close_file();
    // The file chosen at start-up, not the one its date names: a bulletin
    // saved under a name of its own, or given with a date after '#', does
    // not follow the naming convention.
    // The date handed on is the one the current name stands for, so that
    // the file opened is the one chosen even where the file time override
    // (-ho) gives it another date than its name does.
    Date named = file_date;
    if (mos_plt::file_name[0] != '\0') {
        FILE_set_filename(mos_plt::file_name);
        FILE_get_date(&named);
    }
    cvt_fd = MOS_open(&named);
    if (cvt_fd < 0) {
        cvt_fd = -1;
        MESS_print(M_WARN_C, "MOS_open_file: Unable to open file:%s\n", FILE_get_filename(nullptr));
        return 0;
    }
    return 1;
}

int MOS_rewind_file() {
    if (cvt_fd != -1) MOS_rewind(cvt_fd);
    return 0;
}

int MOS_close_file() {
    if (cvt_fd != -1) MOS_close(cvt_fd);
    cvt_fd = -1;
    return 0;
}

int MOS_raw_out_conv(char* conv) {
    std::string chosen = "mos_raw";
    int taken = 0;
    out_file_entries([&](const char* e) {
        chosen = e;
        if (starts(e, "zorb"))
            chosen = named_conv(e, 4, "mos_raw");
        else if (starts(e, "zor") || starts(e, "raw"))
            chosen = named_conv(e, 3, "mos_raw");
        taken = 1;
    });
    if (conv != nullptr) zor_strlcpy(conv, chosen.c_str(), FILE_NAME_LEN);
    return taken;
}

int MOS_raw_out_file() {
    char conv[FILE_NAME_LEN];
    const int taken = MOS_raw_out_conv(conv);
    FILE_set_name(conv);
    return taken;
}

int MOS_grd_out_conv(char* conv) {
    std::string chosen = "mos_grd";
    int type = 0;
    bool taken = false;
    out_file_entries([&](const char* e) {
        chosen = e;
        const GridKindWord* k = GRID_kind_word(e);
        if (k != nullptr && k->stations) {
            chosen = named_conv(e, std::strlen(k->word), (std::string("mos_grd_") + k->conv).c_str());
            type = static_cast<int>(k->out);
        }
        taken = true;
    });
    if (taken && type == 0) type = static_cast<int>(GridOut::zor);
    if (type != 0) GRID_set_out_kind(type);
    if (conv != nullptr) zor_strlcpy(conv, chosen.c_str(), FILE_NAME_LEN);
    return type;
}

int MOS_grd_out_file() {
    char conv[FILE_NAME_LEN];
    const int type = MOS_grd_out_conv(conv);
    FILE_set_name(conv);
    return type;
}

int MOS_plot_param() {
    // The MOS driver acts on no plot parameter of its own; the plot layer
    // and the analysis read theirs.
    int n = 0;
    char** v = nullptr;
    if (RES_getvals("plot_param", &n, &v) > 0) free_parsed_array(n, v);
    return 0;
}

namespace {

// The grid of the analysis as the user gave it: the option and its text.
std::string grid_text() {
    const struct {
        const char* resource;
        const char* option;
    } givers[] = {{"grid_domain", "-gd"}, {"region", "-re"}, {"plot_domain", "-pd"}};
    for (const auto& g : givers)
        if (const char* v = RES_get(g.resource); v != nullptr) return std::string(g.option) + " \"" + v + "\"";
    return "the plot's region";
}

}  // namespace

int MOS_grid_data(DATA_info* d) {
    bool analysed = true;
    if (DATA_setup_grid(d)) {
        OBJ_set_filter(1);
        if (!(reach.grid_dx > 0)) reach.grid_dx = d->grd_domain.dx;
        OBJ_set_rad_inf(kRadius * finer(reach.grid_dx, d->grd_domain.dx));
        DATA_get_data(d);
        if (DATA_object_analyze() != 0) {
            // The analysis said why; the items it was to fill are not drawn
            // and their grid files not written, and the run fails.
            std::string items;
            for (int i = 0; i < VAR_get_num(); i++) {
                const GRD_report* slot = GRD_get_grid(i);
                if (!VAR_is_fit_GRID(i) || slot == nullptr || slot->grid != nullptr) continue;
                items += items.empty() ? "" : ", ";
                items += VAR_get_name(i);
            }
            MESS_print(M_ERROR, "The stations could not be analysed onto the grid; not drawn, and no grid file "
                       "written, of: %s\n", items.c_str());
            ZOR_set_status(MOS_EXIT_ANALYSIS);
            analysed = false;
        }
    }
    GRD_calc_var();
    // A function item that the calculator refused (it said why) holds no
    // grid: it is not drawn, its grid file not written, and the run fails.
    // After a failed analysis its operands were missing, which is told.
    std::string refused;
    for (int i = 0; analysed && i < VAR_get_num(); i++) {
        const GRD_report* slot = GRD_get_grid(i);
        if (!VAR_is_FUNC(i) || !VAR_is_calc_GRID(i) || VAR_get_flag(i) / 10 != 0 || slot == nullptr ||
            slot->grid != nullptr)
            continue;
        refused += refused.empty() ? "" : ", ";
        refused += VAR_get_name(i);
    }
    if (!refused.empty()) {
        const char* time = MOS_get_time(d->plot);
        MESS_print(M_ERROR, "Not computed%s%s, so not drawn and no grid file written: %s\n",
                   time != nullptr ? " at the forecast time " : "", time != nullptr ? time : "", refused.c_str());
        ZOR_set_status(MOS_EXIT_ANALYSIS);
    }
    // A grid that no station with a value reaches holds no value: drawn, it
    // would show nothing, and its grid file would hold only missing values.
    // A zoom into a part of the map that no station reaches draws its bands
    // empty: said, but the run's page was whole.
    char empty[VAR_MAX * VAR_NAME_LEN] = "";
    if (DATA_drop_empty_grids(empty, (int)sizeof empty) > 0) {
        const char* time = MOS_get_time(d->plot);
        const std::string where = reach.zoomed ? std::string("zoomed map") : "grid (" + grid_text() + ")";
        MESS_print(reach.zoomed ? M_WARN_C : M_ERROR, "The analysis holds no value: no station with a value lies "
                   "within reach of the %s%s%s; not drawn, and no grid file written, of: %s\n", where.c_str(),
                   time != nullptr ? " at the forecast time " : "", time != nullptr ? time : "", empty);
        if (!reach.zoomed) ZOR_set_status(MOS_EXIT_ANALYSIS);
    }
    DATA_save_grid(d);
    DATA_free();
    return 0;
}

namespace {

// "s-Alt": the grids of the plot (every grid item of the frame on show)
// go to the grid output of the MOS source, each under its own name; a
// plot without grids says so.
void save_grid() {
    if (FILE_get_num_file() != 0) {
        MESS_print(M_WARN_C, "MOS_callback: no grid saved: the plot reads a list of files, and a grid file holds "
                   "the grid of one bulletin\n");
        return;
    }
    // The grid files are named by the grid convention as a value: the
    // naming convention of the bulletin stays current.
    char conv[FILE_NAME_LEN];
    int ftype = MOS_grd_out_conv(conv);
    if (ftype == 0) ftype = 2;
    int saved = 0;
    for (int i = 0; i < VAR_get_num(); i++) {
        // An item analysed twice is saved once.
        if (!VAR_is_type_GRID(i) || !DATA_grid_writer(i)) continue;
        GRD_report* grid = GRD_get_grid(i);
        // The values of the frame drawn last stay after an animation, which
        // only marks the slots for the next analysis.
        if (grid == nullptr || grid->grid == nullptr) continue;
        set_item_keys(i);
        // The variable table holds the times of the frame drawn last; the
        // grid of the frame on show carries its own.
        if (grid->time != ZOR_MISS) FILE_set_key('f', std::to_string(grid->time).c_str());
        char name[FILE_NAME_LEN];
        FILE_expand(conv, &file_date, name);
        GRD_info info;
        std::memset(&info, 0, sizeof info);
        GRD_set_info(&info, &file_date, &data.domain);
        GRD_save_file(name, grid, &info, ftype);
        saved++;
    }
    if (saved == 0)
        MESS_print(M_WARN_C, "MOS_callback: no grid to save: the plot draws no analysed grid (a variable such as "
                   "temp::cf or temp::cont has one)\n");
}

}  // namespace

namespace {

// What each frame of an animation showed: the station texts and the grids
// the frame was drawn from. The station table and the grid table hold one
// frame's values at a time (the last one drawn, after the animation);
// the window's value query, grid edit and grid save act on the frame on
// show, whose values are laid into the tables first.
struct FrameGrid {
    int slot;
    GRD_report head;  // the slot's record, without its values
    std::vector<float> values;
};
struct FrameValues {
    std::vector<std::pair<char*, std::string>> texts;  // station text buffers that held text
    std::vector<FrameGrid> grids;
};
struct Frames {
    std::vector<FrameValues> kept;  // by frame index
    int in_tables = -1;             // the frame whose values the tables hold
};
constinit Frames frames;

// The values of the grid slot's record, as many as its domain has.
size_t grid_size(const GRD_report& g) {
    return g.grid != nullptr && g.domain.nx > 0 && g.domain.ny > 0 ? (size_t)g.domain.nx * (size_t)g.domain.ny : 0;
}

// Keeps what frame p was drawn from.
void keep_frame(int p) {
    if (p < 0) return;
    if ((size_t)p >= frames.kept.size()) frames.kept.resize((size_t)p + 1);
    FrameValues& f = frames.kept[(size_t)p];
    f = FrameValues{};
    for (char* b = static_cast<char*>(CTY_next_data(0)); b != nullptr; b = static_cast<char*>(CTY_next_data(1)))
        if (b[0] != '\0') f.texts.emplace_back(b, std::string(b, strnlen(b, RAW_VAR_STRING_LEN)));
    for (int i = 0; i < VAR_get_num() && i < GRD_MAX_GRIDS; i++) {
        const GRD_report* g = GRD_get_grid(i);
        const size_t n = g != nullptr ? grid_size(*g) : 0;
        if (n == 0) continue;
        FrameGrid k{i, *g, std::vector<float>(g->grid, g->grid + n)};
        k.head.grid = nullptr;
        f.grids.push_back(std::move(k));
    }
    frames.in_tables = p;
}

// The grids of the tables back into what frame p keeps (a grid value
// edited on the window stays with its frame).
void take_back_grids(int p) {
    if (p < 0 || (size_t)p >= frames.kept.size()) return;
    for (FrameGrid& k : frames.kept[(size_t)p].grids) {
        const GRD_report* g = GRD_get_grid(k.slot);
        if (g != nullptr && grid_size(*g) == k.values.size()) std::memcpy(k.values.data(), g->grid, k.values.size() * sizeof(float));
    }
}

// Lays the values of frame p into the station table and the grid table;
// the slots keep their marks for the next analysis.
void lay_frame(int p) {
    const FrameValues& f = frames.kept[(size_t)p];
    CTY_clear_data(1);
    for (const auto& [buffer, text] : f.texts) zor_strlcpy(buffer, text.c_str(), RAW_VAR_STRING_LEN);
    for (const FrameGrid& k : f.grids) {
        GRD_report* g = GRD_get_grid(k.slot);
        if (g == nullptr) continue;
        float* values = g->grid;
        if (grid_size(*g) != k.values.size()) {
            std::free(values);
            values = static_cast<float*>(std::malloc(k.values.size() * sizeof(float)));
            if (values == nullptr) {
                g->grid = nullptr;
                continue;
            }
        }
        std::memcpy(values, k.values.data(), k.values.size() * sizeof(float));
        const int source = g->source;
        *g = k.head;
        g->grid = values;
        g->source = source;
    }
    frames.in_tables = p;
}

// The frame index the window shows (kept with each frame it made, so that
// a frame deleted on the window leaves the others their own); -1 when it
// shows none of an animation.
int frame_on_show() {
    const int cur = gget_cur_frame();
    if (frames.kept.size() < 2 || cur < 0 || cur >= gget_num_images()) return -1;
    int tag = 0;
    char data[G_FRAME_DATA] = {};
    gget_image_data(cur, data);
    std::memcpy(&tag, data, sizeof tag);
    return tag - 1;
}

void forget_frames() { frames = Frames{}; }

// Makes the tables hold the values of frame p, when it is a frame kept.
void tables_of_frame(int p) {
    if (p < 0 || (size_t)p >= frames.kept.size() || p == frames.in_tables) return;
    take_back_grids(frames.in_tables);
    lay_frame(p);
}

}  // namespace

void MOS_callback(int type, char* str, float x, float y) {
    (void)type;
    tables_of_frame(frame_on_show());
    PLT_event({CONT_flash_value, save_grid}, str, x, y);
}

namespace {

// The data source of the current model's report kind, for the domain.
void set_data_source(Domain* domain) {
    const MOS_model* row = MOS_model_of_code(mos_plt::model);
    const int kind = row != nullptr ? row->kind : MOS_KIND_SURFACE;
    // The date labels name the model by its code, which "mod_name.lup"
    // lists: the GFS and its extended guidance (MAV and MEX) are told
    // apart there, as the model numbers of the two would not tell them.
    data.model = row != nullptr ? row->code : ZOR_MISS;
    // The grid and raw file names carry the model word (key x).
    FILE_set_key('x', row != nullptr ? row->word : "");
    data.date = file_date;
    data.out_raw = MOS_raw_out_conv;
    data.out_grid = MOS_grd_out_conv;
    data.domain = *domain;
    switch (kind) {
        case MOS_KIND_SURFACE:
        default:
            data.report = &mos_report;
            data.get_var = MOS_get_var;
            data.read_report = read_sfc;
            data.get_data = data_sfc;
            break;
        case MOS_KIND_UPPER_AIR:
            data.report = &mosu_report;
            data.get_var = MOSU_get_var;
            data.read_report = read_upa;
            data.get_data = data_upa;
            break;
        case MOS_KIND_EXTENDED:
            data.report = &mosm_report;
            data.get_var = MOSM_get_var;
            data.read_report = read_ext;
            data.get_data = data_ext;
            break;
    }
    data.rewind = MOS_rewind_file;
    data.plot_data = nullptr;
    data.grid_data = MOS_grid_data;
    data.callback = MOS_callback;
}

// Frame p of the forecast times: the grids fitted and, when drawing, the
// map, the variables and the labels drawn and the picture dumped.
void plot_time(int p, bool frames, bool drawing) {
    if (drawing) GPH_trans(2);
    if (frames && drawing) {
        const int made = gcreate_frame(p);
        gselect_frame(made);
        // The frame carries its index: the values it shows are found by it.
        int tag = p + 1;
        gset_image_data(made, reinterpret_cast<char*>(&tag), sizeof tag);
    }
    char filename[FILE_NAME_LEN];
    FILE_set_date(&file_date, filename);
    if (frames) {
        int hour = ZOR_MISS;
        VAR_dec_time(MOS_get_time(p), &hour);
        FLAG_setl(FL_fhour, hour);
        VAR_setup(nullptr, MOS_get_variable());
    }
    MOS_open_file(filename);
    if (drawing) {
        DATA_new_frame();
        // The stations' values, barbs and symbols are drawn last, over the
        // analysis and the map: the room they will take is measured first,
        // so that the analysis's labels keep off it and the map's lines
        // stop short of their figures.
        DATA_keep_stations_clear(&data);
        DATA_map_underlay();
    }
    data.plot = p;
    DATA_fit_grid(&data);
    if (drawing) {
        DATA_plot_items(&data);
        PLT_labels();
    } else {
        // Nothing is drawn (-dr none, plot type none): the raw files asked
        // for are written all the same.
        for (int i = 0; i < VAR_get_num(); i++) i = DATA_save_raw(i, &data);
    }
    MOS_close_file();
    if (frames) {
        if (drawing) {
            gdisplay_frame(p);
            keep_frame(p);
        }
        DATA_new_grid();
    }
    if (drawing) PLT_dump(p);
}

}  // namespace

int MOS_plot(Domain* domain) {
    if (domain == nullptr) return 0;
    const bool reentry = gchk_graphics() != 0;
    // A zoom or a resize draws every frame again and keeps the loop as the
    // user left it: stopped, it stays stopped on the frame that was shown.
    const bool loop_stopped = reentry && gget_num_images() > 1 && gget_looping() != 1;
    const int shown = gget_cur_frame();
    reach.zoomed = reentry;
    if (reentry) {
        PLT_reset(DOM_aspect(domain));
    } else {
        reach = Reach{};
        reach.plot_dx = domain->dx;
        MOS_plot_param();
        PLT_open(DOM_aspect(domain));
        MOS_check_colours();
        PLT_set_callback(MOS_callback);
        PLT_set_zoom_func(MOS_plot);
        PLT_set_resize_func(MOS_plot);
    }
    // Plotting off (plot type "none"): the grids are still made and saved.
    const bool drawing = gchk_graphics() != 0;

    MAP_setup(domain);
    // The station positions are those of this domain: a zoom or a resize
    // loads the table again.
    if (reentry) {
        CTY_clear_data(0);
        CTY_clear();
    }
    load_stations(domain);
    CTY_clear_data(1);
    forget_frames();

    mos_plt::model = FLAG_get(FL_in_kind);
    DATA_plot_init();
    set_data_source(domain);
    MAP_fill_cont(0);

    const int ntimes = MOS_get_num_times() > 0 ? MOS_get_num_times() : 1;
    const bool frames = ntimes > 1;
    for (int p = 0; p < ntimes; p++) plot_time(p, frames, drawing);
    if (frames && drawing) {
        if (!loop_stopped)
            gset_looping(1);
        else if (shown >= 0 && shown < gget_num_images())
            gdisplay_frame(shown);
    }
    if (reentry) return 0;

    PLT_close();
    forget_frames();
    for (int i = 0; i < VAR_get_num(); i++)
        if (VAR_is_type_GRID(i)) GRD_free(GRD_get_grid(i));
    CTY_clear_data(0);
    CTY_clear();
    return 0;
}

namespace {
void MOS_reset_plot_module() {
    MOS_close_file();
    std::memset(&data, 0, sizeof data);
    mos_plt::stat_num = 0;
    mos_plt::model = 0;
    mos_plt::file_name[0] = '\0';
    mos_plt::shown_name[0] = '\0';
    reach = Reach{};
    DATE_init(&file_date);
    date_found = DateFound{};
    forget_frames();
}
}  // namespace

ZOR_RESET_REGISTER(802, MOS_reset_plot_module)
