// The prompt loops of the MOS plotting program: the forecast-time list
// comes from the resource `time` or the "Forecast Time Menu" (built in, or
// read from the program's ".tim" file), the variable text from the
// resource `variable` or the "Variable Menu".
#include "station/mos_prompt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/tools.h"
#include "foundation/unittool.h"
#include "foundation/zmenu.h"
#include "foundation/zstring.h"
#include "bulletins/mos_model.h"
#include "station/data.h"
#include "station/mos_plt.h"
#include "station/mos_prompt_internal.h"
#include "station/raw_plt.h"
#include "variables/var_tool.h"

namespace {

constexpr int kMenuRows = 40;
// Rows the time menu file may fill: row 0 is "back" and one row stays
// free to end the list.
constexpr int kFileRows = kMenuRows - 2;
constexpr int kNameLen = 30;
constexpr int kAbbrLen = 8;

// The built-in forecast-time menu; the marks are those of the menu
// variants 0 (hours), 1 (days) and 2 (upper-air MOS).
const MENU_item kBuiltIn[] = {
    {"Back to previous menu", "back", 0, {1, 1, 1}},
    {"Initial", "init", 0, {0, 0, 1}},
    {"6 hour", "h06", 6, {1, 0, 1}},
    {"12 hour", "h12", 12, {1, 0, 1}},
    {"18 hour", "h18", 18, {1, 0, 1}},
    {"24 hour", "h24", 24, {1, 0, 1}},
    {"30 hour", "h30", 30, {1, 0, 1}},
    {"36 hour", "h36", 36, {1, 0, 1}},
    {"42 hour", "h42", 42, {1, 0, 1}},
    {"48 hour", "h48", 48, {1, 0, 1}},
    {"60 hour", "h60", 60, {1, 0, 0}},
    {"1 day", "d1", 24, {0, 1, 0}},
    {"1.5 day", "e1", 36, {0, 0, 0}},
    {"2 day", "d2", 48, {0, 1, 0}},
    {"2.5 day", "e2", 60, {0, 0, 0}},
    {"3 day", "d3", 72, {0, 1, 0}},
    {"3.5 day", "e3", 84, {0, 0, 0}},
    {"4 day", "d4", 96, {0, 1, 0}},
    {"4.5 day", "e4", 108, {0, 0, 0}},
    {"5 day", "d5", 120, {0, 1, 0}},
    {"5.5 day", "e5", 132, {0, 0, 0}},
    {"6 day", "d6", 144, {0, 1, 0}},
    {"6.5 day", "e6", 156, {0, 0, 0}},
    {"7 day", "d7", 168, {0, 1, 0}},
};
constexpr int kBuiltInRows = sizeof kBuiltIn / sizeof kBuiltIn[0];

MENU_item tim_menu[kMenuRows];
// Texts of the rows read from the time menu file.
char file_names[kMenuRows][kNameLen + 1];
char file_abbrs[kMenuRows][kAbbrLen + 1];

int time_prompt = 1;
int variable_prompt = 1;
int time_init = 0;
int var_init = 0;
int tim_menu_type = 0;
int hour = 0;
constinit std::vector<std::string> times;
char variable[512];

void load_built_in() {
    for (int i = 0; i < kMenuRows; i++) tim_menu[i] = MENU_item{nullptr, nullptr, 0, {}};
    for (int i = 0; i < kBuiltInRows; i++) tim_menu[i] = kBuiltIn[i];
}

// Menu variant by MOS model code; -1 for a code of no variant.
int menu_variant(int model) {
    switch (model) {
        case 2: case 7: case 9: case 11: return 0;
        case 5: case 6: case 12: case 13: return 1;
        case 4: case 8: case 10: return 2;
        default: return -1;
    }
}

// Whether a time menu file row is shown: "1", "0", or a list whose "mo="
// entries are model patterns.
int row_shown(const std::string& vis) {
    if (vis == "1") return 1;
    if (vis == "0") return 0;
    size_t start = 0;
    while (start <= vis.size()) {
        size_t end = vis.find(',', start);
        if (end == std::string::npos) end = vis.size();
        std::string entry = vis.substr(start, end - start);
        if (entry.compare(0, 3, "mo=") == 0 && VAR_menu_display(entry.c_str() + 3, VAR_get_model_str())) return 1;
        start = end + 1;
    }
    return 0;
}

// Copies a token into a row buffer, cut with a warning when too long.
void copy_token(char* dst, const std::string& src, int len, const char* what) {
    if ((int)src.size() > len)
        MESS_print(M_WARN_C, "MOS_read_time_menu: %s cut to %d characters: %s\n", what, len, src.c_str());
    zor_strlcpy(dst, src.c_str(), len + 1);
}

// The row whose abbreviation or name is the text, -1 for none.
int menu_row(const char* text) {
    for (int i = 0; i < kMenuRows && tim_menu[i].name != nullptr; i++) {
        if ((tim_menu[i].abbr != nullptr && stricmp(tim_menu[i].abbr, text) == 0) ||
            stricmp(tim_menu[i].name, text) == 0)
            return i;
    }
    return -1;
}

// Splits the answer into the forecast-time list; false (with a message)
// when the list is empty, or an entry is empty, no forecast time, or a
// time the reports of the bulletin do not hold.
bool take_times(const char* answer) {
    std::vector<std::string> list;
    std::string text = answer != nullptr ? answer : "";
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        list.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (const std::string& t : list) {
        if (t.find_first_not_of(" \t") == std::string::npos) {
            MESS_print(M_ERROR, "MOS_prompt_time: no forecast time in \"%s\": name one, such as h24, or a list such as "
                           "h12,h24\n", text.c_str());
            return false;
        }
    }
    for (std::string& t : list) {
        // Blanks around an entry ("h12, h24") are no part of it.
        t.erase(0, t.find_first_not_of(" \t"));
        t.erase(t.find_last_not_of(" \t") + 1);
        int h = ZOR_MISS;
        if (VAR_dec_time(t.c_str(), &h) == 0 || h == ZOR_MISS) {
            MESS_print(M_ERROR, "MOS_prompt_time: not a forecast time: %s\n", t.c_str());
            return false;
        }
        // A time followed by more ("h24h36", a missing comma) would plot
        // its first part only.
        const char* rest = VAR_time_rest(t.c_str());
        if (rest != nullptr && *rest != '\0') {
            // What is left over may be a second time without its comma.
            int h2 = ZOR_MISS;
            const char* rest2 = VAR_dec_time(rest, &h2) != 0 ? VAR_time_rest(rest) : nullptr;
            std::string hint;
            if (rest2 != nullptr && *rest2 == '\0')
                hint = "; separate forecast times with commas: " + t.substr(0, (size_t)(rest - t.c_str())) + "," + rest;
            MESS_print(M_ERROR, "MOS_prompt_time: not a forecast time: %s (\"%s\" is left over)%s\n", t.c_str(), rest,
                       hint.c_str());
            return false;
        }
        if (!MOS_time_held(h)) {
            MESS_print(M_ERROR, "MOS_prompt_time: the bulletin holds no forecast time %s; its forecast hours: %s\n",
                       t.c_str(), MOS_held_hours());
            return false;
        }
    }
    // A forecast time given again ("h24,h24", or "d1" beside "h24") draws
    // the same frame again: it is drawn once, and said so once.
    std::vector<std::string> kept;
    std::vector<int> codes;
    std::vector<std::string> again;
    for (const std::string& t : list) {
        int h = ZOR_MISS;
        VAR_dec_time(t.c_str(), &h);
        bool seen = false;
        for (int c : codes) seen = seen || c == h;
        if (!seen) {
            codes.push_back(h);
            kept.push_back(t);
        } else if (std::find(again.begin(), again.end(), t) == again.end()) {
            again.push_back(t);
        }
    }
    for (const std::string& t : again)
        MESS_print(M_WARN, "MOS_prompt_time: the forecast time %s repeats one before it in \"%.*s%s\": it is "
                   "drawn once\n", t.c_str(), 60, text.c_str(), text.size() > 60 ? "..." : "");
    times = kept;
    return true;
}

// The first item of the variable table that the MOS data of the model do
// not have; -1 when they have every one.
int unknown_variable(int kind) {
    for (int i = 0; i < VAR_get_num(); i++) {
        if (!VAR_is_REG(i) && !VAR_is_SUBREG(i)) continue;
        if (!MOS_has_var(kind, VAR_get_var(i))) return i;
    }
    return -1;
}

// The first item whose units its variable's values do not convert to,
// after a message naming both units; -1 when every one converts. A rule
// file that cannot be opened is told where values are converted.
int unconverted_units(int kind) {
    for (int i = 0; i < VAR_get_num(); i++) {
        if (!VAR_is_REG(i) && !VAR_is_SUBREG(i)) continue;
        const VAR_data* var = VAR_get_var(i);
        const char* from = MOS_var_unit(kind, var);
        if (var->units[0] == '\0' || from == nullptr || from[0] == '\0' || UNIT_converts(from, var->units) != 0)
            continue;
        MESS_print(M_ERROR, "MOS_prompt_variable: the item %s of \"%s\" asks for its values in %s, and the MOS "
                   "data give %s in %s, which the unit table (units.lup) does not convert to %s\n",
                   VAR_get_name(i), MOS_get_variable(), var->units, VAR_get_name(i), from, var->units);
        return i;
    }
    return -1;
}

// The report kind of the current model; surface when the code names none.
int current_kind() {
    const MOS_model* m = MOS_model_of_code(FLAG_get(FL_in_kind));
    return m != nullptr ? m->kind : MOS_KIND_SURFACE;
}

// The function and its operands of a function item as a text with the
// operands analysed to grids: "rhum(temp::cf,dewp::cf)".
std::string analysed_form(int f) {
    const int depth = VAR_get_flag(f) / 10;
    std::string text = std::string(VAR_get_name(f)) + "(";
    bool first = true;
    for (int j = f + 1; j < VAR_get_num() && VAR_get_flag(j) / 10 >= depth; j++) {
        if (VAR_get_flag(j) / 10 == depth) {
            if (VAR_get_flag(j) % 10 == VK_FUNC_VECT) continue;
            break;
        }
        if (VAR_get_flag(j) / 10 != depth + 1) continue;
        if (!first) text += ',';
        text += VAR_get_name(j);
        if (VAR_is_type_PLOT(j)) text += "::cf";
        first = false;
    }
    return text + ")";
}

// Whether a text of ":"- or ","-separated words holds one that begins with
// `key` (in any case).
bool holds_word(const char* text, const char* key) {
    if (text == nullptr) return false;
    const size_t n = std::strlen(key);
    for (const char* w = text; *w != '\0';) {
        while (*w == ' ' || *w == ':' || *w == ',') w++;
        if (strnicmp(w, key, static_cast<int>(n)) == 0) return true;
        w += std::strcspn(w, ":,");
    }
    return false;
}

// Whether a mark item draws anything but the marker its station's text
// names: a text or marker of its format or of plot_format ("tx=", "mk="),
// or the plot parameters' text, marker, line or bar.
bool mark_has_figure(int i) {
    for (const char* text : {VAR_get_format(i), RES_get("plot_format")})
        if (holds_word(text, "mk=") || holds_word(text, "tx=")) return true;
    const char* param = RES_get("plot_param");
    for (const char* key : {"mark", "text", "line", "yba"})
        if (holds_word(param, key)) return true;
    return false;
}

// The marker word ("mk=...") of a format text, without its key; false when
// the text has none.
bool marker_word(const char* text, std::string* word) {
    if (text == nullptr) return false;
    for (const char* w = text; *w != '\0';) {
        while (*w == ' ' || *w == ':' || *w == ',') w++;
        const size_t len = std::strcspn(w, ":,");
        if (strnicmp(w, "mk=", 3) == 0) {
            word->assign(w + 3, len - 3);
            return true;
        }
        w += len;
    }
    return false;
}

// Whether the marker word names a marker the plot draws.
bool known_marker(const std::string& word) {
    RAW_attribs a;
    RAW_init_attrib(&a);
    RAW_parse_format(&a, ("mk=" + word).c_str());
    return a.marker >= 1;
}

// Tells a marker word of item i (its format or plot_format) that names no
// marker; true when there is one.
bool unknown_marker(int i) {
    bool unknown = false;
    for (const char* text : {VAR_get_format(i), RES_get("plot_format")}) {
        std::string word;
        if (!marker_word(text, &word) || known_marker(word)) continue;
        MESS_print(M_ERROR, "MOS_prompt_variable: the marker \"mk=%s\" of the item %s of \"%s\" names no marker: "
                   "name one of dot, pnt, plus, star, crcl, x, sqr, tri, itri (or a number from 1 to 9)\n",
                   word.c_str(), VAR_get_name(i), MOS_get_variable());
        unknown = true;
    }
    return unknown;
}

// The first item of the variable table that the MOS plot cannot draw from
// station values, after a message saying why and what draws it; -1 when it
// can draw every one. Vectors, streamlines and barbs of a grid are drawn
// from analysed component grids, which the plot does not make; a mark item
// without a marker or text of its own draws the marker its station's text
// names, which a variable of numbers never has.
int undrawable_item() {
    for (int i = 0; i < VAR_get_num(); i++) {
        if (!VAR_is_REG(i) && !VAR_is_SUBREG(i)) continue;
        const int type = VAR_get_type(i);
        const char* name = VAR_get_name(i);
        if (type >= VT_WIND && type <= VT_STRM) {
            MESS_print(M_ERROR, "MOS_prompt_variable: the item %s of \"%s\" (plot type %s) draws a grid's vectors, "
                       "streamlines or barbs, from analysed component grids, which the MOS plot does not make from "
                       "station values; the stations' winds are drawn as barbs by wind::wbarb\n",
                       name, MOS_get_variable(), VAR_print_type(type));
            return i;
        }
        // A marker that is named but not known draws nothing in its place.
        if (unknown_marker(i)) return i;
        // A constant text, a marker, a line or a bar of the format draws
        // whatever the values are; otherwise the kind needs its values. A
        // variable the bulletin gives nothing of is told as missing by the
        // check of the values, whatever kind asked for it.
        if (mark_has_figure(i)) continue;
        const auto lacks = [i](int (*has)(int)) { return has(i) == 0 && MOS_item_has_value(i) != 0; };
        if (type >= VT_WBARB && type <= VT_VBARB && lacks(MOS_item_has_wind)) {
            MESS_print(M_ERROR, "MOS_prompt_variable: the item %s::%s of \"%s\" draws a wind's direction and speed "
                       "at each station, and %s gives no wind; the stations' winds are drawn by wind::%s\n",
                       name, VAR_print_type(type), MOS_get_variable(), name, VAR_print_type(type));
            return i;
        }
        if ((type == VT_TEXT || type == VT_SYMB) && lacks(MOS_item_has_text)) {
            MESS_print(M_ERROR, "MOS_prompt_variable: the item %s::%s of \"%s\" draws %s at each station, and %s "
                       "gives numbers only: plot them with %s::value\n",
                       name, VAR_print_type(type), MOS_get_variable(),
                       type == VT_TEXT ? "the station's text" : "the weather symbol its text names", name, name);
            return i;
        }
        if (type == VT_MARK && lacks(MOS_item_has_text)) {
            MESS_print(M_ERROR, "MOS_prompt_variable: the item %s::mark of \"%s\" draws at each station the marker "
                       "that its format names, and none is named: give one with mk=, as in %s::mark:mk=crcl (dot, "
                       "pnt, plus, star, crcl, x, sqr, tri, itri)\n",
                       name, MOS_get_variable(), name);
            return i;
        }
    }
    return -1;
}

// Parses the variable text into the variable table and checks that the
// MOS plot can draw it: 0, or after a message the exit status of batch
// mode.
int take_variable() {
    if (std::strspn(variable, " \t") == std::strlen(variable) || VAR_setup(nullptr, variable) == 0) {
        MESS_print(M_ERROR, "MOS_prompt_variable: no variable in \"%s\": name one, such as temp::value, or a "
                   "list such as temp::cf,wind::wbarb\n", variable);
        return MOS_EXIT_VARIABLE;
    }
    const int kind = current_kind();
    const int bad = unknown_variable(kind);
    if (bad >= 0) {
        char names[1024];
        MOS_held_var_names(names, sizeof names);
        MESS_print(M_ERROR, "MOS_prompt_variable: the MOS data have no variable %s; the bulletin has values of: %s\n",
                   VAR_get_name(bad), names);
        return MOS_EXIT_VARIABLE;
    }
    if (unconverted_units(kind) >= 0) return MOS_EXIT_VARIABLE;
    const int f = MOS_station_function();
    if (f >= 0) {
        VAR_data fn = *VAR_get_var(f);
        const bool station_var = MOS_has_var(kind, &fn) != 0;
        MESS_print(M_ERROR, "MOS_prompt_variable: the function %s computes a grid from grids, but an operand of it "
                   "is drawn as station values; analyse the operands to grids, as in %s%s%s\n",
                   VAR_get_name(f), analysed_form(f).c_str(),
                   station_var ? ", or plot the MOS data's own " : "",
                   station_var ? (std::string(fn.name) + "::value").c_str() : "");
        return MOS_EXIT_VARIABLE;
    }
    if (undrawable_item() >= 0) return MOS_EXIT_VARIABLE;
    MOS_check_item_words();
    if (!MOS_check_out_names()) return MOS_EXIT_USAGE;
    if (!MOS_check_values()) return MOS_EXIT_NO_VALUE;
    return 0;
}

}  // namespace

void MOS_reset_prompt_module() {
    load_built_in();
    time_prompt = 1;
    variable_prompt = 1;
    time_init = 0;
    var_init = 0;
    tim_menu_type = 0;
    hour = 0;
    times.clear();
    variable[0] = '\0';
}

int MOS_set_prompt_time(int val) {
    time_prompt = val;
    return 0;
}

int MOS_set_prompt_variable(int val) {
    variable_prompt = val;
    return 0;
}

int MOS_get_num_times() { return (int)times.size(); }

const char* MOS_get_time(int p) { return p >= 0 && p < (int)times.size() ? times[p].c_str() : nullptr; }

void MOS_drop_time(int p) {
    if (p >= 0 && p < (int)times.size()) times.erase(times.begin() + p);
}

const char* MOS_get_variable() { return variable; }

const MENU_item* MOS_get_time_menu() { return tim_menu; }

const char* MOS_time_word(int hour) {
    const int v = menu_variant(FLAG_get(FL_in_kind));
    // A row the model's menu shows; else the row shown in the fewest menus
    // (the half days of the day menu, which no menu shows).
    const char* hidden = nullptr;
    int fewest = 0;
    for (int i = 1; i < kBuiltInRows; i++) {
        const MENU_item& row = kBuiltIn[i];
        if (row.index != hour) continue;
        if (v >= 0 && row.disp[v] != 0) return row.abbr;
        int shown = 0;
        for (int d : row.disp) shown += d != 0 ? 1 : 0;
        if (hidden == nullptr || shown < fewest) {
            hidden = row.abbr;
            fewest = shown;
        }
    }
    return hidden;
}

int MOS_read_time_menu() {
    time_init = 1;
    if (tim_menu[0].name == nullptr) load_built_in();
    char prog[FILE_NAME_LEN];
    char name[FILE_NAME_LEN + 8];
    char full[FILE_NAME_LEN];
    RES_get_progname(prog);
    std::snprintf(name, sizeof name, "%s.tim", prog);
    FILE_add_path(RES_get("file_path"), name, full);
    FILE* f = FILE_open(full, "r");
    if (f == nullptr) return 0;

    for (int i = 1; i < kMenuRows; i++) tim_menu[i] = MENU_item{nullptr, nullptr, 0, {}};
    int row = 1;
    char line[512];
    std::string text;
    TextLines lines(f);
    while (row <= kFileRows && lines.next(text)) {
        // A line longer than the buffer: its rest is no row of its own.
        zor_strlcpy(line, text.c_str(), sizeof line);
        std::vector<std::string> tok;
        for (char* w = std::strtok(line, " \t\r\n"); w != nullptr; w = std::strtok(nullptr, " \t\r\n"))
            tok.emplace_back(w);
        if (tok.empty()) continue;
        if (tok.size() < 3) {
            MESS_print(M_WARN_C, "MOS_read_time_menu: %s: line needs abbreviation, name and visibility: %s\n", full,
                       tok[0].c_str());
            continue;
        }
        if (!row_shown(tok[2])) continue;
        int h = ZOR_MISS;
        if (VAR_dec_time(tok[0].c_str(), &h) == 0 || h == ZOR_MISS) {
            MESS_print(M_WARN_C, "MOS_read_time_menu: %s: not a forecast time, row skipped: %s\n", full, tok[0].c_str());
            continue;
        }
        copy_token(file_abbrs[row], tok[0], kAbbrLen, "abbreviation");
        copy_token(file_names[row], tok[1], kNameLen, "name");
        fill_string(file_names[row], '_', ' ');
        trim_string(file_names[row]);
        char* n = file_names[row];
        while (*n == ' ') n++;
        MENU_item& r = tim_menu[row];
        r.name = n;
        r.abbr = file_abbrs[row];
        r.index = 1;
        // Shown in every variant of the menu: the file replaces the
        // built-in rows whatever the model.
        for (int& d : r.disp) d = 1;
        row++;
    }
    std::fclose(f);
    return 1;
}

int MOS_prompt_time() {
    if (!time_init) MOS_read_time_menu();
    if (!time_prompt) return 0;

    const char* t = RES_get("time");
    bool taken = false;
    if (t != nullptr && *t != '\0') {
        time_prompt = 0;
        hour = MENU_search(t, tim_menu);
        // A menu row given by its name stands for its abbreviation.
        int r = menu_row(t);
        const char* answer = r > 0 ? tim_menu[r].abbr : t;
        taken = take_times(answer);
        // Batch mode cannot ask again; on a terminal the menu asks, from
        // now on at every pass.
        if (!taken && FLAG_batch()) ZOR_exit(MOS_EXIT_TIME);
        if (!taken) {
            RES_put("time", "");
            time_prompt = 1;
        }
    } else if (FLAG_batch()) {
        MESS_print(M_ERROR, "MOS_prompt_time: batch mode asks no forecast time: give it with -ft (resource time)\n");
        ZOR_exit(MOS_EXIT_USAGE);
    }
    if (!taken) {
        int v = menu_variant(FLAG_get(FL_in_kind));
        if (v >= 0) tim_menu_type = v;
        for (;;) {
            char answer[ZOR_MENU_ANSWER_LEN + 1] = "";
            hour = MENU_process("\n        Forecast Time Menu\n", tim_menu, tim_menu_type, "Enter the time: ", answer,
                                MENU_EXIT | MENU_MAIN);
            if (hour < 0 && hour != ZOR_MISS) ZOR_exit(0);
            // 0 is "back", unless the row chosen is a time of its own
            // ("Initial").
            if (hour == 0) {
                int r = menu_row(answer);
                if (r <= 0) return 0;
            }
            // A row of another variant named in full stands for its
            // abbreviation, as in the resource.
            if (hour == ZOR_MISS) {
                int r = menu_row(answer);
                if (r > 0) zor_strlcpy(answer, tim_menu[r].abbr, sizeof answer);
            }
            if (take_times(answer)) break;
        }
    }

    VAR_dec_time(times[0].c_str(), &hour);
    VAR_set_time_str(times[0].c_str());
    FLAG_setl(FL_fhour, hour);
    return 1;
}

int MOS_prompt_variable() {
    if (!var_init) {
        VAR_open_file(nullptr);
        var_init = 1;
    }
    VAR_read_menu();
    if (!variable_prompt) return 0;

    int res = 0;
    const char* v = RES_get("variable");
    bool from_resource = v != nullptr && *v != '\0';
    if (from_resource) {
        if (std::snprintf(variable, sizeof variable, "%s", v) >= (int)sizeof variable)
            MESS_print(M_WARN, "MOS_prompt_variable: variable cut to %d characters\n", (int)sizeof variable - 1);
        variable_prompt = 0;
        res = 1;
    }
    for (;;) {
        if (!from_resource) {
            res = VAR_menu("\n        Variable Menu\n", "Enter the variable: ", variable, 3);
            if (FLAG_batch()) variable_prompt = 0;  // one pass in batch mode
            if (res == 0) return 0;
            if (res < 0 && res != ZOR_MISS) ZOR_exit(0);
        }
        FLAG_set(FL_level_type, 1);  // MOS values are surface values
        const int status = take_variable();
        if (status == 0) break;
        // Batch mode cannot ask again; on a terminal the menu asks, from
        // now on at every pass.
        if (FLAG_batch()) ZOR_exit(status);
        if (from_resource) {
            RES_put("variable", "");
            variable_prompt = 1;
        }
        from_resource = false;
    }
    DATA_new_grid();
    return res;
}

ZOR_RESET_REGISTER(801, MOS_reset_prompt_module)
