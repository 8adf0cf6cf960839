// Grid requests: request strings after file names, matching a grid to a
// request; grid descriptions built from their identity, and the printed
// identity lines of a grid.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "grid/grd_tool_internal.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "variables/plt_labl.h"
#include "variables/var_tool.h"

namespace {

// Capacities of the request words (characters). The time word holds any
// time code in digits (up to ten: the minute periods past 999 minutes)
// and the longest word forms ("time-999acc", "h999-999avg").
const size_t kTimeMax = 11;
const size_t kLevelMax = 19;
const size_t kVarMax = 39;
const size_t kUnitsMax = 14;
const size_t kTypeMax = 9;
// Sits apart from the other results of GRD_parse_params: a grid number of 0 or more, -1 for a
// search by fields, and ZOR_MISS for no request.
const int kRefused = -2;

// Two-letter variable words of request strings.
struct VarWord {
    const char* word;
    int code;
};
const VarWord var_words[] = {{"pr", 1},   {"hh", 7},  {"st", 11}, {"rh", 52}, {"li", 131}, {"uw", 33},
                             {"vw", 34},  {"vv", 39}, {"qp", 61}, {"sc", 66}, {"wh", 100}, {"wp", 108},
                             {"wd", 107}, {"ss", 80}};

// Returns the refusal code so that a check can warn and leave in one statement; the helpers pass
// the code on up to GRD_parse_params.
int refuse(const char* what, const std::string& word) {
    MESS_print(M_WARN, "GRD_parse_params: %s: %s\n", what, word.c_str());
    return kRefused;
}

bool fits(const std::string& word, size_t max) { return word.size() <= max; }

// The variable word into the request's codes: the table above ("pr" in
// lower case only), else the variable word of the variable texts.
void decode_var(const std::string& word, VAR_data* params) {
    for (const VarWord& v : var_words) {
        // Code 1 picks out the "pr" entry for an exact comparison: "HH" and "hh" both give 7, but
        // "PR" falls through to VAR_dec_var below.
        bool same = v.code == 1 ? word == v.word : stricmp(word.c_str(), v.word) == 0;
        if (same) {
            // The other codes keep the ZOR_MISS that GRD_parse_params gave them, and GRD_test
            // skips those.
            params->var[0] = v.code;
            return;
        }
    }
    // Decoding into a scratch structure lets just the variable codes through, so the time, level
    // and units already in the request stay as they are.
    VAR_data tmp;
    VAR_data_init(&tmp);
    VAR_dec_var(word.c_str(), &tmp);
    for (int i = 0; i < VAR_CODES; i++) params->var[i] = tmp.var[i];
}

// The time, level and variable words of a search request.
int decode_words(const std::string& t, const std::string& l, const std::string& v, VAR_data* params) {
    // The length check comes first, so strtoll sees at most 11 digits, which fit a long long. The
    // ten digits of 2147483648 pass it and are then refused by the range check, one above INT_MAX.
    if (!fits(t, kTimeMax)) return refuse("Request time word too long", t);
    // A time code in digits must be one: a larger number is no time.
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos &&
        std::strtoll(t.c_str(), nullptr, 10) > INT_MAX)
        return refuse("Request time code out of range", t);
    if (!fits(l, kLevelMax)) return refuse("Request level word too long", l);
    if (!fits(v, kVarMax)) return refuse("Request variable word too long", v);
    // Decoding waits until the three words have passed their checks, so a refusal here leaves
    // time, level and variable missing rather than half filled.
    VAR_dec_time(t.c_str(), &params->time);
    VAR_dec_level(l.c_str(), &params->ltype, &params->level);
    decode_var(v, params);
    return 0;
}

// Units that are too long are refused, not cut, since a shortened unit could read as a different
// one. An empty word clears the units.
int set_req_units(const std::string& units, VAR_data* params) {
    if (!fits(units, kUnitsMax)) return refuse("Request units too long", units);
    zor_strlcpy(params->units, units.c_str(), sizeof params->units);
    return 0;
}

// The "-" form: three words of at most two characters, then ":units".
int parse_short(const char* s, VAR_data* params) {
    std::string words[3];
    // A word ends at two characters, a blank or a colon, so blanks between full words are
    // optional: "-1250hh:m" gives "12", "50", "hh" and the units "m". A colon ends the words
    // early: "-12:m" leaves level and variable empty.
    for (std::string& w : words) {
        while (*s == ' ' || *s == '\t') s++;
        while (*s != '\0' && *s != ':' && *s != ' ' && *s != '\t' && w.size() < 2) w += *s++;
    }
    while (*s == ' ' || *s == '\t') s++;
    // Units count when the colon comes right after the third word, blanks aside; other text left
    // at this point is ignored.
    if (*s == ':' && set_req_units(s + 1, params) != 0) return kRefused;
    return decode_words(words[0], words[1], words[2], params);
}

// The "+" form: time:level:variable:units:grid type.
int parse_long(const char* s, VAR_data* params, int* type) {
    std::vector<std::string> f;
    std::string cur;
    for (; *s != '\0'; s++) {
        // Empty words keep their place: "+12:::m" splits into "12", "", "" and "m", so "m" is
        // still found as the units in f[3].
        if (*s == ':') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += *s;
        }
    }
    f.push_back(cur);
    // Pads short requests so that f[0] to f[4] can be read without further checks; words past the
    // fifth are ignored.
    f.resize(f.size() < 5 ? 5 : f.size());
    if (set_req_units(f[3], params) != 0) return kRefused;
    // An empty grid type leaves the default that GRD_parse_params took from the "grid_type"
    // resource.
    if (!f[4].empty()) {
        if (!fits(f[4], kTypeMax)) return refuse("Request grid type too long", f[4]);
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        long t = std::strtol(f[4].c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE) return refuse("Invalid request grid type", f[4]);
        if (type != nullptr) *type = (int)t;
    }
    return decode_words(f[0], f[1], f[2], params);
}

}  // namespace

// Returns the number of a "#" request, -1 when the grid is to be found by the fields in params,
// kRefused after a warning, and ZOR_MISS when no grid is asked for. For example, "#12:m" returns
// 12 with the units "m".
int GRD_parse_params(const char* str, VAR_data* params, int* type) {
    if (params == nullptr) return ZOR_MISS;
    params->time = params->ltype = params->level = ZOR_MISS;
    for (int& c : params->var) c = ZOR_MISS;
    params->units[0] = '\0';
    // Set before the early return below, so the caller gets the resource's grid type even without
    // a request; the fifth word of the "+" form can replace it.
    if (type != nullptr) RES_getval("grid_type", type, CV_int);
    if (str == nullptr || str[0] == '\0' || std::strcmp(str, "-") == 0) return ZOR_MISS;

    int result = ZOR_MISS;
    switch (str[0]) {
        case '#': {
            const char* p = str + 1;
            char* end = nullptr;
            errno = 0;
            long n = std::strtol(p, &end, 10);
            // strtol accepts a leading sign, so one right after "#" needs its own test. The upper
            // limit keeps the cast to int exact where long is wider.
            if (end == p || *p == '-' || *p == '+' || errno == ERANGE || n > 0x7fffffffL ||
                (*end != '\0' && *end != ':'))
                return refuse("Invalid grid number", str);
            if (*end == ':' && set_req_units(end + 1, params) != 0) return kRefused;
            result = (int)n;
            break;
        }
        // Sets units without choosing a grid: the result stays ZOR_MISS although params->units is
        // filled.
        case ':':
            if (set_req_units(str + 1, params) != 0) return kRefused;
            break;
        case '-':
            if (parse_short(str + 1, params) != 0) return kRefused;
            result = -1;
            break;
        case '+':
            if (parse_long(str + 1, params, type) != 0) return kRefused;
            result = -1;
            break;
        default:
            return ZOR_MISS;
    }
    MESS_print(M_DEBUG_C, "GRD_parse: %d %d %d %d\n", params->time, params->ltype, params->level, params->var[0]);
    return result;
}

// A missing level type, level or grid type in the request matches any grid, but the variable must
// match one of the request's codes, so a request without a variable finds nothing.
int GRD_test(GRD_report* grid, VAR_data* params, int type) {
    if (grid == nullptr || params == nullptr) return 0;
    bool var_ok = false;
    // Without the ZOR_MISS test, an unfilled code would match a grid whose own variable is
    // missing.
    for (int c : params->var)
        if (c != ZOR_MISS && c == grid->var) var_ok = true;
    const bool ltype_ok = params->ltype == ZOR_MISS || params->ltype == grid->ltype;
    const bool level_ok = params->level == ZOR_MISS || params->level == grid->level;
    // Where no minute code is involved, a request for 12 matches the grid times 12 and 6012, as
    // 6012 % 1000 is 12; a request for 6012 matches that code alone.
    bool time_ok = true;
    // A forecast hour matches a grid by its end hour; a grid whose time is
    // counted in minutes has no end hour and matches its own code only.
    if (params->time > 1000)
        time_ok = params->time == grid->time;
    else if (params->time != ZOR_MISS)
        time_ok = !DATE_minute_code(grid->time) && params->time == grid->time % 1000;
    const bool type_ok = type == ZOR_MISS || type == grid->type;
    const int res = var_ok && ltype_ok && level_ok && time_ok && type_ok ? 1 : 0;
    if (MESS_check(M_DEBUG_D))
        MESS_print(M_DEBUG_D, "Searching: T-%d:%d LT-%d:%d L-%d:%d V-%d,%d,%d,%d,%d:%d G-%d:%d = %d\n", params->time,
                   grid->time, params->ltype, grid->ltype, params->level, grid->level, params->var[0],
                   params->var[1], params->var[2], params->var[3], params->var[4], grid->var, type, grid->type, res);
    return res;
}

// Fills a request directly from codes, without a request string; the units are left untouched.
int GRD_set_params(VAR_data* params, int time, int ltype, int level, int var) {
    if (params == nullptr) return 0;
    params->ltype = ltype;
    params->level = level;
    params->time = time;
    params->var[0] = var;
    // The spare codes become 0 here, not the ZOR_MISS of GRD_parse_params, and GRD_test does
    // compare a 0 with the grid's variable.
    for (int i = 1; i < VAR_CODES; i++) params->var[i] = 0;
    return 0;
}

// Stores label as the grid's description; who names the caller in the warning. The label must not
// be null.
void GRD_fit_info(GRD_report* grid, const char* label, const char* who) {
    const size_t len = std::strlen(label);
    if (len < sizeof grid->info) {
        zor_strlcpy(grid->info, label, sizeof grid->info);
        return;
    }
    // Cuts at the last blank that fits so that no partial word remains. If info held 10 bytes,
    // "wind speed m" would first become "wind spee" and then "wind". A label without a blank in
    // that part leaves the description empty.
    std::string kept(label, sizeof grid->info - 1);
    const size_t blank = kept.find_last_of(' ');
    kept.resize(blank != std::string::npos ? blank : 0);
    MESS_print(M_WARN, "%s: Description of %d characters cut to its first %d: %s\n", who, static_cast<int>(len),
               static_cast<int>(kept.size()), label);
    zor_strlcpy(grid->info, kept.c_str(), sizeof grid->info);
}

// Replaces any description the grid has; fill_labels calls it just for an empty one.
int GRD_make_datatype(GRD_report* grid) {
    if (grid == nullptr) return 0;
    char label[VAR_LABEL_LEN] = "";
    VAR_make_datatype(grid->time, grid->ltype, grid->level, grid->var, grid->units, label);
    GRD_fit_info(grid, label, "GRD_make_datatype");
    return 0;
}

// The variable comes from igrid, while time, level and units come from ogrid, which must have them
// set before the call.
int GRD_make_devtype(GRD_report* ogrid, GRD_report* igrid, const char* str) {
    if (ogrid == nullptr || igrid == nullptr) return 0;
    const char* what = str != nullptr ? str : "";
    char var[VAR_LABEL_LEN] = "";
    // A grid with variable code 0 has no name to look up, so the name is parsed out of str
    // instead.
    if (igrid->var != 0) {
        VAR_str(var, igrid->var, "");
    } else {
        char name[UNIT_NAME_LEN];
        UNIT_parse(what, name, nullptr);
        zor_strlcpy(var, name, sizeof var);
    }
    std::string part = std::string(var) + " " + what;
    char label[VAR_LABEL_LEN] = "";
    VAR_make_devtype(ogrid->time, ogrid->ltype, ogrid->level, part.c_str(), ogrid->units, label);
    GRD_fit_info(ogrid, label, "GRD_make_devtype");
    return 0;
}

namespace {

// "the 500 mb wind", "the surface wind": the vector of the components u and
// v, after its level words (a leading capital made small where the words
// are no abbreviation) when labels carry levels.
std::string vector_phrase(const GRD_report* u, const GRD_report* v, bool with_level) {
    char name[VAR_LABEL_LEN] = "";
    VAR_vector_name(name, u->var, v != nullptr ? v->var : 0);
    std::string lev;
    if (with_level) {
        char words[VAR_LABEL_LEN] = "";
        // The time is passed as 0 because GRD_make_vectype puts the time words once at the front
        // of the whole label.
        VAR_make_datalevel(0, u->ltype, u->level, words);
        lev = words;
        // "Surface" becomes "surface", while "MSL" keeps its capital because its second letter is
        // one too. The casts keep negative char values away from the character functions.
        if (lev.size() > 1 && std::isupper((unsigned char)lev[0]) && std::islower((unsigned char)lev[1]))
            lev[0] = (char)std::tolower((unsigned char)lev[0]);
    }
    return "the " + (lev.empty() ? "" : lev + " ") + name;
}

}  // namespace

int GRD_make_vectype(GRD_report* ogrid, const char* str, const GRD_report* u, const GRD_report* v,
                     const GRD_report* u2, const GRD_report* v2) {
    if (ogrid == nullptr || u == nullptr) return 0;
    const int lt = PLT_get_label_type();
    // Other label types get neither the time words nor the level words, just the operation, the
    // vector names and the units.
    const bool levels = lt >= -1 && lt <= 1;
    std::string label;
    if (levels) {
        char words[VAR_LABEL_LEN] = "";
        VAR_make_datalevel(ogrid->time, 0, 0, words);
        label = words;
    }
    label += std::string(str != nullptr ? str : "") + " of " + vector_phrase(u, v, levels);
    if (u2 != nullptr) label += " and " + vector_phrase(u2, v2, levels);
    label += std::string(" (") + ogrid->units + ")";
    GRD_fit_info(ogrid, label.c_str(), "GRD_make_vectype");
    return 0;
}

namespace {

// An empty description or date label is built from the grid's identity;
// with_base: the label counts from the grid's base time.
void fill_labels(GRD_report* grid, int model, bool with_base) {
    // The texts are stored in the grid, so printing changes it and later calls reuse them. Code
    // that changes the grid's time, level or variable must empty both fields to have them rebuilt.
    if (grid->info[0] == '\0') GRD_make_datatype(grid);
    if (grid->datim[0] == '\0') {
        char label[DATE_LABEL_LEN] = "";
        if (with_base)
            DATE_make_label_for_time(grid->time, model, &grid->date, label);
        else
            DATE_make_label_for(grid->time, model, 0, label);
        zor_strlcpy(grid->datim, label, sizeof grid->datim);
    }
}

}  // namespace

int GRD_print_info(int level, GRD_report* grid, int type) {
    const M_type lev = static_cast<M_type>(level);
    // A level that is not printed also leaves empty labels unfilled.
    if (grid == nullptr || !MESS_check(lev)) return 0;
    switch (type) {
        case 0:
            // Source and model are packed into one number, so source 7 and model 39 give 7039; the
            // negative types pass the plain model. As a filled date label is kept, the first of
            // these types used on a grid decides its form.
            fill_labels(grid, grid->source * 1000 + grid->model, true);
            MESS_print(lev, "%s-%s\n", grid->datim, grid->info);
            break;
        case 1:
            MESS_print(lev, "Model: %d Ltype: %d Level: %d Var: %d [%s] Hour: %d Grid: %d\n", grid->model,
                       grid->ltype, grid->level, grid->var, grid->units, grid->time, grid->type);
            break;
        case 2:
            if (grid->domain.proj != ZOR_MISS)
                MESS_print(lev, "Proj: %d Lat: %3.2f Lon: %3.2f NX: %d NY: %d DX: %3.2f DY: %3.2f\n",
                           grid->domain.proj, grid->domain.clat, grid->domain.clon, grid->domain.nx,
                           grid->domain.ny, grid->domain.dx, grid->domain.dy);
            break;
        case 3:
            // Rebuilds the description even when the grid already has one, unlike the types that
            // go through fill_labels.
            GRD_make_datatype(grid);
            MESS_print(lev, "%s\n", grid->info);
            break;
        case -1:
            fill_labels(grid, grid->model, true);
            MESS_print(lev, "%s - %s\n", grid->datim, grid->info);
            break;
        case -2:
            fill_labels(grid, grid->model, false);
            MESS_print(lev, "%s - %s\n", grid->datim, grid->info);
            break;
        default:
            break;
    }
    return 0;
}

int GRD_print(int level, GRD_report* grid) {
    const M_type lev = static_cast<M_type>(level);
    // Tested before the null check, so a level that is not printed gives -1 even without a grid.
    if (!MESS_check(lev)) return -1;
    if (grid == nullptr) return 0;
    GRD_print_info(level, grid, 1);
    GRD_print_info(level, grid, 2);
    MESS_print(lev, "Domain: ");
    DOM_print(lev, &grid->domain);
    return 0;
}
