// Resource store and typed access.
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "foundation/reset_internal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_list.h"
#include "foundation/start_path.h"
#include "foundation/zstring.h"

namespace {
struct resource {
    int index;
    char* name;
    char* data;
    DEF_convert cvt;
    resource* next;
};

// The resources in the order they were first set, and the command line
// the program was started with.
struct Resources {
    resource* first = nullptr;
    resource* last = nullptr;
    int clargc = 0;
    char** clargv = nullptr;
};

Resources rs;
// How many values the store refused (a directory given as a command).
int refused = 0;
// The draw list last refused: the converter runs again at every lookup,
// and says so once.
std::string draw_refused;
// The positional arguments of the command line, as given: the one name
// that may be a command is the bulletin named there.
constinit std::vector<std::string> positional;
// The options of the command line that named no resource of the program.
constinit std::vector<std::string> unknown_options;
// The resources that options of the command line set.
constinit std::vector<std::string> command_line_names;
// The file parameter last refused, said once however often it converts.
std::string file_param_refused;
// The values refused by a converter and told (see RES_tell_once).
constinit std::vector<std::string> told;
// The defaults file being read that nobody chose (found only because it
// lies in the folder where the program starts); empty while values come
// from anywhere else.
std::string unchosen_file;

resource* find(const char* name) {
    if (name == nullptr) return nullptr;
    for (resource* r = rs.first; r; r = r->next)
        if (r->name && strcmp(r->name, name) == 0) return r;
    return nullptr;
}

resource* add(int index, const char* name, DEF_convert cvt) {
    resource* r = (resource*)calloc(1, sizeof(resource));
    if (r == nullptr) return nullptr;
    r->index = index;
    r->name = create_string(name);
    r->data = nullptr;
    r->cvt = cvt;
    if (rs.last != nullptr)
        rs.last->next = r;
    else
        rs.first = r;
    rs.last = r;
    return r;
}
}  // namespace

void RES_reset_module() {
    resource* r = rs.first;
    while (r) {
        resource* n = r->next;
        free(r->name);
        free(r->data);
        free(r);
        r = n;
    }
    rs = Resources{};
    refused = 0;
    draw_refused.clear();
    positional.clear();
    unknown_options.clear();
    command_line_names.clear();
    file_param_refused.clear();
    told.clear();
    unchosen_file.clear();
}

bool RES_tell_once(const std::string& key) {
    if (std::find(told.begin(), told.end(), key) != told.end()) return false;
    told.push_back(key);
    return true;
}

void RES_note_unknown_option(const char* name) {
    if (name != nullptr) unknown_options.emplace_back(name);
}

const char* RES_unknown_option(int i) {
    return i >= 0 && (size_t)i < unknown_options.size() ? unknown_options[(size_t)i].c_str() : nullptr;
}

void RES_note_command_line(const char* name) {
    if (name != nullptr && RES_on_command_line(name) == 0) command_line_names.emplace_back(name);
}

int RES_on_command_line(const char* name) {
    if (name == nullptr) return 0;
    return std::find(command_line_names.begin(), command_line_names.end(), name) != command_line_names.end() ? 1 : 0;
}

int RES_remove(const char* name) {
    resource* prev = nullptr;
    for (resource* r = rs.first; r; prev = r, r = r->next) {
        if (r->name == nullptr || strcmp(r->name, name != nullptr ? name : "") != 0) continue;
        (prev != nullptr ? prev->next : rs.first) = r->next;
        if (rs.last == r) rs.last = prev;
        free(r->name);
        free(r->data);
        free(r);
        return 0;
    }
    return -1;
}

void RES_note_positional(const char* arg) {
    if (arg != nullptr) positional.emplace_back(arg);
}

int RES_is_positional(const char* value) {
    if (value == nullptr) return 0;
    for (const std::string& a : positional)
        if (a == value) return 1;
    return 0;
}

ZOR_START_PATH int RES_refused() { return refused; }

void RES_refuse() { refused++; }

void RES_reading_unchosen(const char* file) { unchosen_file = file != nullptr ? file : ""; }

namespace {

// A value that a file nobody chose gives the device, and that would run a
// command: refused with a warning, the device keeping what it had. Judged
// here, on the value as the defaults reader made it, whatever spelling of
// the line or route through the definitions brought it: every program
// takes its device from the resource of this name.
bool unchosen_device_command(const char* name, const char* data, DEF_convert cvt) {
    if (unchosen_file.empty() || data == nullptr) return false;
    if (cvt != CV_device && strcmp(name, "device") != 0) return false;
    if (DEV_value_runs_command(data) == 0) return false;
    MESS_print(M_WARN,
               "%s: the device command \"%s\" of a defaults file in the working folder is not run; give it with -de, "
               "$zordevice or a defaults file named by -df or $zordefault\n",
               unchosen_file.c_str(), data);
    return true;
}

}  // namespace

ZOR_START_PATH int RES_new(int index, const char* name, const char* data, DEF_convert cvt) {
    if (name == nullptr) return -1;
    if (unchosen_device_command(name, data, cvt)) return -1;
    // A directory is joined to file names that are then opened, and the
    // opener refuses every name beginning with "|": such a value names no
    // usable folder, so it is refused here, once, wherever it comes from (a
    // defaults file, the environment, a loop window, the command line, a
    // "set" at a prompt).
    if (data != nullptr && data[0] == '|' && FILE_is_path_resource(name)) {
        const char* opt = RES_option_text(name);
        MESS_print(M_ERROR, "%s%s%s%s: a directory is never run as a command: %s\n", name, opt != nullptr ? " (-" : "",
                   opt != nullptr ? opt : "", opt != nullptr ? ")" : "", data);
        refused++;
        return -1;
    }
    resource* r = find(name);
    // Copy first: the new value may be the old value itself.
    char* copy = data ? create_string(data) : nullptr;
    if (r == nullptr) {
        r = add(index, name, cvt);
        if (r == nullptr) {
            free(copy);
            return -1;
        }
    }
    free(r->data);
    r->data = copy;
    r->index = index;
    r->cvt = cvt;
    return 0;
}

int RES_append(int index, const char* name, const char* data, DEF_convert cvt) {
    if (name == nullptr) return -1;
    if (unchosen_device_command(name, data, cvt)) return -1;
    resource* r = find(name);
    if (r == nullptr) return RES_new(index, name, data, cvt);
    if (data == nullptr) return 0;
    char* v = r->data ? create_strcat(r->data, "\n", data) : create_string(data);
    if (v == nullptr) return -1;
    free(r->data);
    r->data = v;
    return 0;
}

int RES_put(const char* name, const char* value) { return RES_new(ZOR_MISS, name, value, CV_string); }

ZOR_START_PATH char* RES_get(const char* name) {
    resource* r = find(name);
    if (r == nullptr) return nullptr;
    static char empty[1] = "";
    return r->data ? r->data : empty;
}

int RES_getval(const char* name, void* data, DEF_convert cvt) {
    resource* r = find(name);
    if (r == nullptr || data == nullptr) return 0;
    return RES_conv_data(r->data, data, cvt);
}

int RES_getvals(const char* name, int* paramc, char*** paramv) {
    if (paramc) *paramc = 0;
    if (paramv) *paramv = nullptr;
    resource* r = find(name);
    if (r == nullptr || r->data == nullptr || paramv == nullptr || paramc == nullptr) return 0;
    parse_string(r->data, r->cvt == CV_strings ? '\n' : ',', paramc, paramv);
    return *paramc;
}

int RES_list() {
    for (resource* r = rs.first; r; r = r->next) {
        if (r->data)
            MESS_print(M_PRINT_D, "%s: %s\n", r->name ? r->name : "", r->data);
        else
            MESS_print(M_PRINT_D, "%s:\n", r->name ? r->name : "");
    }
    return 0;
}

ZOR_START_PATH int RES_count() {
    int n = 0;
    for (resource* r = rs.first; r; r = r->next) n++;
    return n;
}

ZOR_START_PATH int RES_record(int i, const char** name, const char** data, int* index, DEF_convert* cvt) {
    resource* r = rs.first;
    for (int k = 0; r && k < i; k++) r = r->next;
    if (r == nullptr || i < 0) return -1;
    if (name) *name = r->name;
    if (data) *data = r->data;
    if (index) *index = r->index;
    if (cvt) *cvt = r->cvt;
    return 0;
}

ZOR_START_PATH int RES_setCL(int argc, char** argv) {
    rs.clargc = argc;
    rs.clargv = argv;
    return 1;
}

char* RES_get_prog() {
    if (rs.clargc <= 0 || rs.clargv == nullptr) return nullptr;
    return rs.clargv[0];
}

// The base name; a caller's buffer holds 30 bytes (29 characters), so the
// copy into it is bounded.
ZOR_START_PATH char* RES_get_progname(char* prog) {
    const char* path = RES_get_prog();
    if (path == nullptr) path = "";
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    if (prog == nullptr) {
        prog = (char*)malloc(strlen(path) + 1);
        if (prog == nullptr) return (char*)"ZOR";
        strcpy(prog, base);
        return prog;
    }
    zor_strlcpy(prog, base, 30);
    return prog;
}

ZOR_START_PATH int RES_fill_obj(RES_defobj* obj, const char* def, const char* env, const char* cmd, DEF_convert cvt,
                 char* out, int* num) {
    if (obj == nullptr) return 1;
    obj->def = def;
    obj->env = env;
    obj->cmd = cmd;
    obj->cvt = cvt;
    obj->out = out;
    obj->num = num;
    return 1;
}

// ---- resource converters ----

#include "foundation/domain.h"
#include "foundation/files.h"
#include "foundation/flag.h"

int RES_set_device(const char* str) { return DEV_word_of(str)->kind; }

int RES_switch_value(const char* data) {
    if (data == nullptr || data[0] == '\0') return 1;
    for (const char* w : {"yes", "on", "true", "1"})
        if (stricmp(data, w) == 0) return 1;
    for (const char* w : {"no", "off", "false", "0"})
        if (stricmp(data, w) == 0) return 0;
    return -1;
}

// A switch is on for its words of yes and for any word it does not take
// (told once where the values are converted at start), off for its words
// of no.
static int cv_bool(const char* data, int* out) {
    *out = RES_switch_value(data) != 0 ? 1 : 0;
    return 1;
}

// A word of a converter's table and the code it stands for.
struct WordCode {
    const char* word;
    int code;
};

// The code of `data` in a word table (compared without case); -1 when it
// is none of the words.
template <size_t N>
static int word_code(const char* data, const WordCode (&table)[N]) {
    for (const auto& t : table)
        if (stricmp(data, t.word) == 0) return t.code;
    return -1;
}

static void cv_plot_type(const char* data) {
    static const WordCode table[] = {{"raw", 0},     {"ln", 12},     {"dln", 13},   {"ndln", 14},  {"cf", 15},
                 {"lcf", 16},    {"value", 17},  {"gvalue", 17}, {"vect", 21}, {"none", 99},
                 {"barb", 22},   {"strm", 23},   {"stream", 23}, {"an", 54},   {"number", 54},
                 {"pm", 55},     {"stuve", 61},  {"skewt", 62}, {"ema", 63},   {"teph", 64},
                 {"rteph", 65},  {"hodo", 69}};
    int code = word_code(data, table);
    if (code >= 0) {
        FLAG_set(FL_plot_type, code);
    } else if (data[0] != '\0' && RES_tell_once(std::string("plot_type\n") + data)) {
        // A word it does not know sets nothing: each item keeps its own
        // plot type.
        std::string words;
        for (const WordCode& t : table) words.append(words.empty() ? "" : ", ").append(t.word);
        MESS_print(M_WARN, "plot_type: unknown word \"%s\" (-pl): it is not taken, and every item keeps its own plot "
                   "type; its words are %s\n", data, words.c_str());
    }
}

static void cv_file_param(const char* data) {
    static const WordCode table[] = {{"use", 3},   {"over", 1},   {"calc", 1},
                                     {"reuse", 3}, {"recalc", 1}, {"app", 2}};
    int code = word_code(data, table);
    if (code >= 0) {
        FLAG_set(FL_file_param, code);
    } else if (file_param_refused != data) {
        // A word it does not know leaves the policy as it was: said once.
        file_param_refused = data;
        MESS_print(M_WARN, "file_param: unknown word \"%s\" (-pf): it is not taken; its words are use, reuse, "
                   "over, calc, recalc and app\n", data);
    }
}

// The parts of the draw list by word; "text", "all" and "none" are
// handled apart.
static const WordCode kDrawParts[] = {{"text_ul", PL_text_ul}, {"text_uc", PL_text_uc}, {"text_ur", PL_text_ur},
                                      {"text_ll", PL_text_ll}, {"text_lc", PL_text_lc}, {"text_lr", PL_text_lr},
                                      {"sum", PL_sum},         {"data", PL_data},       {"grid", PL_grid},
                                      {"map", PL_map},         {"bord", PL_bord}};

// A word of the draw list, its sign dropped.
static const char* draw_word(const char* item) { return *item == '+' || *item == '-' ? item + 1 : item; }

// An empty word (a doubled comma) names nothing and is passed over.
static bool known_draw_word(const char* w) {
    return w[0] == '\0' || stricmp(w, "none") == 0 || stricmp(w, "all") == 0 || stricmp(w, "text") == 0 ||
           word_code(w, kDrawParts) >= 0;
}

static void cv_draw(const char* data) {
    int argc = 0;
    char** argv = nullptr;
    if (parse_string(data, ',', &argc, &argv) != 0) return;
    // A word that names no part is a typing error: the list is refused
    // whole, and the switches keep what they were (everything is drawn
    // by default), rather than drawing a page without the parts meant.
    // The first few such words are named, each once.
    std::string unknown;
    std::set<std::string> named;
    int more = 0;
    for (int i = 0; i < argc; i++) {
        const char* w = draw_word(argv[i]);
        if (known_draw_word(w) || !named.insert(w).second) continue;
        if (named.size() > (size_t)kMessListTold) {
            more++;
            continue;
        }
        if (!unknown.empty()) unknown += ", ";
        unknown += w;
    }
    if (more > 0) unknown += " and " + std::to_string(more) + " more";
    if (!unknown.empty()) {
        if (draw_refused != data)
            MESS_print(M_WARN, "draw: unknown word %s (-dr): the draw list is not taken; its words are text, "
                               "text_ul, text_uc, text_ur, text_ll, text_lc, text_lr, data, map, bord, grid, sum, "
                               "all and none\n", unknown.c_str());
        draw_refused = data;
        free_parsed_array(argc, argv);
        return;
    }
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        int val = 1;
        if (*w == '+') {
            w++;
        } else if (*w == '-') {
            val = 0;
            w++;
        } else if (i == 0) {
            FLAG_resetplot(0);
        }
        int part = word_code(w, kDrawParts);
        if (stricmp(w, "none") == 0) {
            FLAG_setplot(PL_all, 0);
        } else if (stricmp(w, "all") == 0) {
            FLAG_setplot(PL_all, 1);
        } else if (stricmp(w, "text") == 0) {
            // The text takes its border along.
            FLAG_setplot(PL_text, val);
            FLAG_setplot(PL_bord, val);
        } else if (part >= 0) {
            FLAG_setplot(part, val);
        }
    }
    free_parsed_array(argc, argv);
}

// Reads up to n digits as a number while they are digits; returns the
// number of characters used.
static int read_digits(const char* s, int n, int* out) {
    int v = 0, i = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; i++) v = v * 10 + (s[i] - '0');
    if (i > 0) *out = v;
    return i;
}

int RES_hour_date(const char* data, Date* d);

// Largest day, hour or minute an override takes (a step code included):
// far beyond any calendar use, and small enough that resolving it cannot
// overflow.
constexpr long kHourValueMax = 99999;

// Reads a signed whole number at p (as "%d" would, without blanks) and
// moves p past it; false when no digit follows. A number too long for any
// override reads as one beyond kHourValueMax.
static bool read_number(const char*& p, long* v) {
    const char* q = p;
    const bool minus = *q == '-';
    if (*q == '-' || *q == '+') q++;
    if (*q < '0' || *q > '9') return false;
    long n = 0;
    for (; *q >= '0' && *q <= '9'; q++)
        if (n <= kHourValueMax) n = n * 10 + (*q - '0');
    *v = minus ? -n : n;
    p = q;
    return true;
}

// A field read by read_number, kept within int.
static int field(long v) { return (int)std::max(-kHourValueMax - 1, std::min(v, kHourValueMax + 1)); }

// Why the fields of an hour value make no file time ("" when they make
// one). A negative day, hour or minute is a step code (see overridden
// fields); a field of 0 or more is a calendar value.
static std::string hour_fields_fault(const Date* d) {
    for (int v : {d->day, d->hour, d->min})
        if (v != ZOR_MISS && (v < -kHourValueMax || v > kHourValueMax)) return "value out of range";
    if (d->month != ZOR_MISS && (d->month < 1 || d->month > 12)) return "month " + std::to_string(d->month);
    if (d->day != ZOR_MISS && d->day >= 0) {
        // Without a year February may have 29 days.
        static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int days = d->month != ZOR_MISS ? kDays[d->month - 1] : 31;
        if (d->day < 1 || d->day > days)
            return (d->month != ZOR_MISS ? "month " + std::to_string(d->month) + " has no day "
                                         : std::string("no month has a day ")) +
                   std::to_string(d->day);
    }
    if (d->hour != ZOR_MISS && d->hour > 23) return "hour " + std::to_string(d->hour) + " is past 23";
    if (d->min != ZOR_MISS && d->min > 59) return "minute " + std::to_string(d->min) + " is past 59";
    return "";
}

// The file-time override from an hour value. Fills the fields of *d that
// the value gives and returns 0; a value that makes no file time (an hour
// past 23, a day no month has, text left over, no number) gives no field
// and returns -1 after a message naming it.
int RES_hour_date(const char* data, Date* d) {
    d->year = d->month = d->day = d->hour = d->min = ZOR_MISS;
    d->jday = d->wday = d->sec = ZOR_MISS;
    if (data == nullptr) return 0;
    const size_t len = strlen(data);
    const bool colon = strchr(data, ':') != nullptr;
    const bool digit0 = data[0] >= '0' && data[0] <= '9';
    const bool all_digits = len > 0 && strspn(data, "0123456789") == len;
    std::string fault;
    const char* p = data;  // the text after what a form read
    long v = 0;
    if (data[0] == '#') {
        fault = zor_files::date_digits_fault(data + 1, d);
        p = data + len;
    } else if (len == 6 && !colon) {
        read_digits(data, 2, &d->month);
        read_digits(data + 2, 2, &d->day);
        read_digits(data + 4, 2, &d->hour);
        if (!all_digits) fault = "month, day and hour are 6 digits";
        p = data + len;
    } else if (len == 4 && digit0 && !colon) {
        read_digits(data, 2, &d->day);
        read_digits(data + 2, 2, &d->hour);
        if (!all_digits) fault = "day and hour are 4 digits";
        p = data + len;
    } else if (len == 3 && digit0 && !colon) {
        read_digits(data, 1, &d->day);
        read_digits(data + 1, 2, &d->hour);
        if (!all_digits) fault = "day and hour are 3 digits";
        p = data + len;
    } else if (strchr(data, 'd') != nullptr) {
        // day 'd' [hour [':' minute]]
        if (read_number(p, &v) && *p == 'd') {
            d->day = field(v);
            p++;
            if (read_number(p, &v)) {
                d->hour = field(v);
                if (*p == ':' && (p++, read_number(p, &v))) d->min = field(v);
            }
        }
    } else if (data[0] == ':') {
        p = data + 1;
        if (read_number(p, &v)) d->min = field(v);
    } else if (strncmp(data, "-:", 2) == 0) {
        p = data + 2;
        if (read_number(p, &v)) d->min = field(v == LONG_MIN ? LONG_MAX : -v);
    } else {
        // hour [':' minute]; "-0:30" is the minute -30.
        long hh = 0;
        if (read_number(p, &hh)) {
            long mm = 0;
            const bool has_min = *p == ':' && (p++, read_number(p, &mm));
            if (data[0] == '-' && hh == 0) {
                if (has_min) d->min = field(-mm);
            } else {
                d->hour = field(hh);
                if (has_min) d->min = field(mm);
            }
        }
    }
    if (fault.empty() && *p != '\0')
        fault = p == data ? std::string("no number") : std::string(1, '"').append(p).append("\" is left over");
    if (fault.empty()) fault = hour_fields_fault(d);
    if (fault.empty()) return 0;
    MESS_print(M_ERROR, "-ho \"%s\" is refused: %s; give an hour of 0 to 23 (-ho 12), a day and hour "
               "(-ho 1012), a month, day and hour (-ho 121012) or a date (-ho \"#2026121012\")\n", data, fault.c_str());
    d->year = d->month = d->day = d->hour = d->min = ZOR_MISS;
    return -1;
}

// Hands the override to the file module (FILE_set_time).
static int RES_hour_hook(Date* d) { return FILE_set_time(d); }

namespace {

// Converters that act on a module (flags, message levels, the decoding
// hour, file, plot and drawing parameters) rather than into out: true when
// cvt is one of them (and data was there for it).
bool module_converter(const char* data, DEF_convert cvt) {
    switch (cvt) {
        case CV_mess:
            MESS_set_str(data);
            return true;
        case CV_hour: {
            Date d;
            if (RES_hour_date(data, &d) != 0) FILE_refuse_time((std::string("-ho ") + data).c_str());
            RES_hour_hook(&d);
            return true;
        }
        case CV_file_param:
            cv_file_param(data);
            return true;
        case CV_plot_type:
            cv_plot_type(data);
            return true;
        case CV_draw:
            cv_draw(data);
            return true;
        default:
            return false;
    }
}

// A directory resource: its own copy, ending in a delimiter; "none" the
// empty text.
char* path_value(const char* data) {
    if (stricmp(data, "none") == 0) return (char*)calloc(1, 1);
    size_t n = strlen(data);
    char* s = (char*)malloc(n + 3);
    if (s) {
        memcpy(s, data, n + 1);
        FILE_add_path_delim(s);
    }
    return s;
}

// "kind[,file]": the device kind into the flag, the text after the comma
// into out.
void device_value(const char* data, void* out) {
    int argc = 0;
    char** argv = nullptr;
    parse_string(data, ',', &argc, &argv);
    FLAG_set(FL_ws_type, argc > 0 ? RES_set_device(argv[0]) : DEV_DISPLAY);
    if (argc > 1) {
        const char* c = strchr(data, ',');
        *(const char**)out = c + 1;
    }
    free_parsed_array(argc, argv);
}

int int_value(const char* data) {
    if (data[0] != '\0' && (data[1] == 'x' || data[1] == 'X')) return (int)strtol(data + 2, nullptr, 16);
    return (int)strtol(data, nullptr, 10);
}

// The converters that write the value into out.
void value_converter(const char* data, void* out, DEF_convert cvt) {
    switch (cvt) {
        case CV_int:
            if ((data[0] >= '0' && data[0] <= '9') || data[0] == '-' || data[0] == '+') *(int*)out = int_value(data);
            break;
        case CV_short:
            if (data[0] >= '0' && data[0] <= '9') *(int16_t*)out = (int16_t)strtol(data, nullptr, 10);
            break;
        case CV_long:
            if (data[0] >= '0' && data[0] <= '9') *(int64_t*)out = (int64_t)strtoll(data, nullptr, 10);
            break;
        case CV_float:
            *(float*)out = (float)atof(data);
            break;
        case CV_string:
            *(const char**)out = data;
            break;
        case CV_strcpy:
            // The one copied resource is a file name: the caller's buffer
            // is a file-name buffer, so the copy is cut to fit it.
            if (strlen(data) >= FILE_NAME_LEN)
                MESS_print(M_WARN, "RES_getval: value cut to %d characters: %s\n", FILE_NAME_LEN - 1, data);
            zor_strlcpy((char*)out, data, FILE_NAME_LEN);
            break;
        case CV_path:
            *(char**)out = path_value(data);
            break;
        case CV_region:
        case CV_domain:
            DOM_decode_text(data, (Domain*)out);
            break;
        case CV_device:
            device_value(data, out);
            break;
        case CV_color:
            *(int64_t*)out = (int64_t)strtoll(data, nullptr, 10);
            break;
        default:
            break;
    }
}

}  // namespace

ZOR_START_PATH int RES_conv_data(const char* data, void* out, DEF_convert cvt) {
    switch (cvt) {
        case CV_batch:
            if (RES_switch_value(data) == 0) return 1;
            FLAG_set(FL_batch, 1);
            if (MESS_check_set() == 0) MESS_set(0, M_PRINT | M_ERROR | M_WARN);
            return 1;
        case CV_help:
            if (RES_switch_value(data) != 0) FLAG_set(FL_help, 1);
            return 1;
        default:
            break;
    }
    if (cvt == CV_bool && out != nullptr) return cv_bool(data, (int*)out);
    if (data == nullptr) return 0;
    if (module_converter(data, cvt)) return 1;
    if (out == nullptr) return 0;
    value_converter(data, out, cvt);
    return 1;
}

ZOR_RESET_REGISTER(102, RES_reset_module)
