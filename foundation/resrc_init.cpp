// Resource table, start-up and help text; resource sources and
// the command line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/def_read.h"
#include "foundation/resrc_internal.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/zmqueue.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

namespace {

// Help layouts of the rows that print several lines.
enum Help { H_LINE, H_MESSAGE, H_PLOT_DOMAIN, H_GRID_DOMAIN, H_REGION, H_OBJECT };

struct Row {
    res_type key;
    const char* name;
    const char* env;
    const char* option;  // option text, or NULL for a positional slot
    int slot;            // positional slot (1 to 10) when option is NULL
    DEF_convert cvt;
    const char* help_opt;
    const char* help_text;
    Help help;
};

constexpr Row rows[] = {
    {RES_help, "help", "zorhelp", "h", 0, CV_help, "-h", "Print this help", H_LINE},
    {RES_batch, "batch", "zorbatch", "ba", 0, CV_batch, "-ba", "Run program in batch mode", H_LINE},
    {RES_message, "message", "zormess", "me", 0, CV_mess, "-me level", nullptr, H_MESSAGE},
    {RES_ingestor, "ingestor", "zoringestor", "di", 0, CV_ingestor, "-di name",
     "Ingestor type: zor,whole,split,ldm,none", H_LINE},
    {RES_name_conv, "name_conv", "zornameconv", "nc", 0, CV_name, "-nc type", "Naming convention file name",
     H_LINE},
    {RES_in_files, "in_file", "zorinfile", "if", 0, CV_string, "-if type[,...]", "Input data file type", H_LINE},
    {RES_in_file, "in_file", "zorinfile", "if", 0, CV_string, "-if type", "Input data file type", H_LINE},
    {RES_out_file, "out_file", "zoroutfile", "of", 0, CV_string, "-of type", "Output file type", H_LINE},
    {RES_input, "input", "zorin", "in", 0, CV_string, "-in type", "Type of input", H_LINE},
    {RES_inputg, "input", "zorin", "inp", 0, CV_string, "-in type", "Type of input", H_LINE},
    {RES_output, "output", "zorout", "ou", 0, CV_string, "-ou type", "Type of output", H_LINE},
    {RES_file_path, "file_path", "zorfile", "fp", 0, CV_path, "-fp path", "File path", H_LINE},
    {RES_data_path, "data_path", "zordata", "dp", 0, CV_path, "-dp path", "Raw data path", H_LINE},
    {RES_con_path, "con_path", "zorcon", "cp", 0, CV_path, "-cp path", "Converted data path", H_LINE},
    {RES_raw_path, "raw_path", "zorraw", "rp", 0, CV_path, "-rp path", "Raw files path", H_LINE},
    {RES_grid_path, "grid_path", "zorgrid", "gp", 0, CV_path, "-gp path", "Gridded data path", H_LINE},
    {RES_watch_path, "watch_path", "zorwatch", "wp", 0, CV_path, "-wp path", "Watch file data path", H_LINE},
    {RES_image_path, "image_path", "zorimage", "ip", 0, CV_string, "-ip path", "Image file path", H_LINE},
    {RES_text_path, "text_path", "zortext", "tp", 0, CV_path, "-tp path", "Text file path", H_LINE},
    {RES_model_path, "model_path", "zormpath", "mp", 0, CV_path, "-mp path", "Model file path", H_LINE},
    {RES_sat_path, "sat_path", "zorsat", "sp", 0, CV_path, "-sp path", "Satellite file path", H_LINE},
    {RES_map_file, "map_file", "zormap", "mf", 0, CV_string, "-mf file[,file]", "Map database files", H_LINE},
    {RES_bull_file, "bull_file", "zorbullfile", "bf", 0, CV_string, "-bf file", "Bulletin file name", H_LINE},
    {RES_log_file, "log_file", "zorlog", "lf", 0, CV_string, "-lf file", "Log file name", H_LINE},
    {RES_city_file, "city_file", "zorcity", "cf", 0, CV_string, "-cf file", "City database file name", H_LINE},
    {RES_file_param, "file_param", "zorfileparam", "pf", 0, CV_file_param, "-pf param",
     "File parameters: use,calc,over,app", H_LINE},
    {RES_current, "current", "zorcurrent", "cu", 0, CV_current, "-cu [hour]", "Use current data file", H_LINE},
    {RES_hour, "hour", "zorhour", "ho", 0, CV_hour, "-ho hour", "Actual hour of the file", H_LINE},
    {RES_num_hour, "num_hour", "zornumhour", "nh", 0, CV_string, "-nh hour[,step]", "Number of hours to view",
     H_LINE},
    {RES_decode_hour, "decode_hour", "zordecode", "dh", 0, CV_string, "-dh hour", "Actual hour to decode",
     H_LINE},
    {RES_model, "model", "zormodel", "mo", 0, CV_string, "-mo model", "Specific model to use", H_LINE},
    {RES_grid_type, "grid_type", "zorgridtype", "gt", 0, CV_int, "-gt number",
     "Specific grid type (number) to use", H_LINE},
    {RES_grid_num, "grid_num", "zorgridnum", "gn", 0, CV_string, "-gn number",
     "Specific grid index in file to use", H_LINE},
    {RES_identifier, "identifier", "zorident", "id", 0, CV_string, "-id ident", "Specific station identifier",
     H_LINE},
    {RES_product, "product", "zorproduct", "ph", 0, CV_string, "-ph header", "Specific product header", H_LINE},
    {RES_forecast, "forecast", "zorforecast", "fc", 0, CV_string, "-fc type", "Specific forecast product",
     H_LINE},
    {RES_state, "state", "zorstate", "st", 0, CV_string, "-st state", "Specific state to parse", H_LINE},
    {RES_plot_domain, "plot_domain", "zordomain", "pd", 0, CV_domain,
     "-pd region or [proj],clat,clon[,nx,ny][,dx,dy]", nullptr, H_PLOT_DOMAIN},
    {RES_grid_domain, "grid_domain", "zorgrddomain", "gd", 0, CV_domain,
     "-gd region or [proj],clat,clon[,nx,ny][,dx,dy]", nullptr, H_GRID_DOMAIN},
    {RES_region, "region", "zorregion", "re", 0, CV_region, "-re region or [proj],clat,clon[,nx,ny][,dx,dy]",
     nullptr, H_REGION},
    {RES_time, "time", "zortime", "ft", 0, CV_string, "-ft time", "Forecast time to be plotted or contoured",
     H_LINE},
    {RES_level, "level", "zorlevel", "le", 0, CV_string, "-le level", "Vertical level to be plotted or contoured",
     H_LINE},
    {RES_variable, "variable", "zorvar", "va", 0, CV_string, "-va var", "Variable to be plotted or contoured",
     H_LINE},
    {RES_stat_prior, "stat_prior", "zorprior", "pr", 0, CV_int, "-pr prior",
     "Priority of stations used in the plot", H_LINE},
    {RES_object_param, "object_param", "zorobject", "oa", 0, CV_string, "-oa smooth[,radinf,pass,conv,min]",
     nullptr, H_OBJECT},
    {RES_con_interval, "con_interval", "zorconint", "in", 0, CV_float, "-in intrvl", "Contour interval", H_LINE},
    {RES_plot_type, "plot_type", "zorplot", "pl", 0, CV_plot_type, "-pl type",
     "Plot type: cf,lcf,ln,dln,ndln,value,none", H_LINE},
    {RES_draw, "draw", "zordraw", "dr", 0, CV_draw, "-dr param[,...]", "Draw components: text,data,sum,map,none",
     H_LINE},
    {RES_parameter, "parameter", "zorparam", "pa", 0, CV_string, "-pa param[,...]", "Program parameters", H_LINE},
    {RES_table, "table", "zortable", "ta", 0, CV_bool, "-ta", "Prints a table", H_LINE},
    {RES_plot_scale, "plot_scale", "zorscale", "sc", 0, CV_float, "-sc scale", "Text and wind vector scale factor",
     H_LINE},
    {RES_con_base, "con_base", "zorconbase", "cb", 0, CV_float, "-cb base", "Color fill contour/vector base value",
     H_LINE},
    {RES_plot_format, "plot_format", "zorformat", "fm", 0, CV_string, "-fm format", "Numeric format", H_LINE},
    {RES_plot_param, "plot_param", "zorpltparam", "pp", 0, CV_string, "-pp param", "Plot parameters", H_LINE},
    {RES_label, "label", "zorlabel", "la", 0, CV_string, "-la label", "Plot labels", H_LINE},
    {RES_color_table, "color_table", "zorclrtbl", "ct", 0, CV_string, "-ct file", "Color table file name", H_LINE},
    {RES_background, "background", "zorback", "bg", 0, CV_string, "-bg clr", "Background color", H_LINE},
    {RES_color_text, "color_text", "zorclrtext", "cot", 0, CV_string, "-cot clr", "Text color", H_LINE},
    {RES_color_data, "color_data", "zorclrdata", "cod", 0, CV_string, "-cod clr", "Data plotting color", H_LINE},
    {RES_color_map, "color_map", "zorclrmap", "com", 0, CV_string, "-com clr", "line map color", H_LINE},
    {RES_color_grid, "color_grid", "zorclrgrid", "cogr", 0, CV_string, "-cogr clr", "grid color", H_LINE},
    {RES_color_line, "color_line", "zorclrln", "coln", 0, CV_string, "-coln clr", "Lat-lon line color", H_LINE},
    {RES_color_cmap, "color_cmap", "zorclrcmap", "cocm", 0, CV_string, "-cocm clr", "Fill map color", H_LINE},
    {RES_color_cont, "color_cont", "zorclrcont", "coco", 0, CV_string, "-coco clr", "Line contour color", H_LINE},
    {RES_color_label, "color_label", "zorclrlab", "cola", 0, CV_string, "-cola clr", "Line label color", H_LINE},
    {RES_color_clabel, "color_clabel", "zorclrclab", "cocl", 0, CV_string, "-cocl clr", "Fill label color",
     H_LINE},
    {RES_color_front, "color_front", "zorclrfront", "cofr", 0, CV_string, "-cofr hclr,lclr,cclr,wclr,oclr,tclr",
     "Front colors", H_LINE},
    {RES_color_watch, "color_watch", "zorclrwatch", "cowa", 0, CV_string, "-cowa sclr,tclr", "Watch box colors",
     H_LINE},
    {RES_color_fill, "color_fill", "zorclrfill", "cof", 0, CV_string, "-cof clr[,...]", "Fill contour colors",
     H_LINE},
    {RES_color_wind, "color_wind", "zorclrwind", "cowd", 0, CV_string, "-cowd clr", "Wind barb colors", H_LINE},
    {RES_color_cloud, "color_cloud", "zorclrcld", "cocd", 0, CV_string, "-cocd clr", "Cloud cover symbol colors",
     H_LINE},
    {RES_color_wx, "color_wx", "zorclrwx", "cowx", 0, CV_string, "-cowx clr", "Weather symbol colors", H_LINE},
    {RES_color_pop, "color_pop", "zorclrpop", "copp", 0, CV_string, "-copp clr",
     "Probablilty of precipitation color", H_LINE},
    {RES_color_sound, "color_sound", "zorclrsnd", "cosd", 0, CV_string, "-cosd tclr,tdclr", "Sounding colors",
     H_LINE},
    {RES_color_therm, "color_therm", "zorclrtherm", "coth", 0, CV_string, "-coth pclr,tclr,daclr,maclr,mrclr",
     "Thermodynamic diagram colors", H_LINE},
    {RES_color_thrmtxt, "color_thrmtxt", "zorclrthtxt", "cott", 0, CV_string,
     "-cott pclr,tclr,daclr,maclr,mrclr", "Thermodynamic diagram text colors", H_LINE},
    {RES_color_hodo, "color_hodo", "zorclrhodo", "coh", 0, CV_string, "-coh dclr,sclr,hclr", "Hodograph colors",
     H_LINE},
    {RES_color_hodtxt, "color_hodtxt", "zorclrhdtxt", "coht", 0, CV_string, "-coht dclr,sclr,hclr",
     "Hodograph text colors", H_LINE},
    {RES_font_list, "font_list", "zorfontlist", "fl", 0, CV_string, "-fl list", "List of fonts to use", H_LINE},
    {RES_window_num, "window_num", "zorwindownum", "wn", 0, CV_int, "-wn number", "VERAdid window number", H_LINE},
    {RES_device, "device", "zordevice", "de", 0, CV_device, "-de dev[,name]", "Output device: d,p,q,w,m", H_LINE},
    {RES_title, "title", "zortitle", "ti", 0, CV_string, "-ti title", "Window title", H_LINE},
    {RES_geometry, "geometry", "zorgeometry", "ge", 0, CV_string, "-ge wxh+x+y", "Window geometry", H_LINE},
    {RES_icon, "icon", "zoricon", "ic", 0, CV_bool, "-ic", "Open window iconified", H_LINE},
    {RES_command, "command", "zorcommand", nullptr, 10, CV_strings, "command", "Commands to be run", H_LINE},
    {RES_commands, "command", "zorcommand", "cd", 0, CV_string, "-cd cmd[;cmd]", "Commands to be run", H_LINE},
    {RES_filename, "filename", "zorfilename", nullptr, 1, CV_strcpy, "file", "Input file name", H_LINE},
    {RES_filenames, "filename", "zorfilename", nullptr, 10, CV_strings, "file [file...]", "Input file names",
     H_LINE},
    {RES_values, "value", "zorvalue", nullptr, 10, CV_strings, "val1 val2 ...", "Input values:", H_LINE},
};

// The row of a key; an unknown key's number is printed on stdout (and NULL
// returned).
// The first row of each key, found when the program is built: every
// start looks up each of its keys twice.
constexpr int kKeys = [] {
    int n = 0;
    for (const Row& r : rows) n = std::max(n, static_cast<int>(r.key) + 1);
    return n;
}();
constexpr std::array<short, kKeys> row_of = [] {
    std::array<short, kKeys> a{};
    a.fill(-1);
    for (size_t i = 0; i < std::size(rows); i++)
        if (rows[i].key >= 0 && a[rows[i].key] < 0) a[rows[i].key] = static_cast<short>(i);
    return a;
}();

const Row* find_row(res_type key) {
    const int k = static_cast<int>(key);
    if (k >= 0 && k < kKeys && row_of[k] >= 0) return &rows[row_of[k]];
    fprintf(stdout, "%d\n", static_cast<int>(key));
    fflush(stdout);
    return nullptr;
}

// A definition's option text, or NULL when it has a positional slot (the
// field then holds the slot number 1 to 10).
const char* option_text(const RES_defobj& d) {
    uintptr_t v = reinterpret_cast<uintptr_t>(d.cmd);
    return v > 10 ? d.cmd : nullptr;
}

int slot_of(const RES_defobj& d) {
    uintptr_t v = reinterpret_cast<uintptr_t>(d.cmd);
    return (v >= 1 && v <= 10) ? static_cast<int>(v) : 0;
}

bool has_name(const RES_defobj& d) { return d.def != nullptr && d.def[0] != '\0'; }

// Index of the first named definition of positional slot `slot`, -1 none.
int find_slot(const RES_defobj* table, int slot) {
    for (int k = 0; table[k].def != nullptr; k++)
        if (has_name(table[k]) && slot_of(table[k]) == slot) return k;
    return -1;
}

int count_keys(const res_type* list) {
    int n = 0;
    if (list != nullptr)
        while (list[n] != RES_null) n++;
    return n;
}

// An argument that is an option: '-' and a letter, or "--" and a letter
// (when double dashes count).
bool is_letter(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }
bool dash_letter(const char* a) { return a[0] == '-' && is_letter(a[1]); }

// The option name (cut to 49 characters) and value of argument i; the
// value may come from the next argument, which is then consumed (*next
// set). Returns false when the option has no value.
ZOR_START_PATH bool option_of(int argc, char** argv, int i, const char* text, std::string& name, std::string& value,
               bool* from_next) {
    *from_next = false;
    const char* eq = strchr(text, '=');
    if (eq != nullptr) {
        name.assign(text, static_cast<size_t>(eq - text));
        value = eq + 1;
    } else {
        name = text;
    }
    if (name.size() > RES_NAME_MAX) name.resize(RES_NAME_MAX);
    if (eq != nullptr) return true;
    if (i + 1 < argc && !dash_letter(argv[i + 1])) {
        value = argv[i + 1];
        *from_next = true;
        return true;
    }
    value.clear();
    return false;
}

// ---- loop window ----

// The loop window a decoding is connected to.
struct LoopWindow {
    int q = -1;     // queue (or socket marker) of the connected window
    int conn = -1;  // connection number the window gave; -1 none
};

// Reads one complete reply: status-0 messages up to one with another
// status, which is returned. With a definition (def >= 0), every status-0
// text that is not empty and begins with neither '!' nor a newline is a
// value: its last character (the newline) is dropped and the rest stored;
// *got tells whether one came.
int read_reply(const LoopWindow& w, RES_defobj* table, int def, bool* got) {
    char item[MQ_TEXT_MAX];
    if (got) *got = false;
    for (;;) {
        item[0] = '\0';
        int st = MQ_get(w.q, w.conn, item);
        if (st != 0) return st;
        if (def < 0 || item[0] == '\0' || item[0] == '!' || item[0] == '\n') continue;
        size_t n = strlen(item);
        item[n - 1] = '\0';
        RES_new(def, table[def].def, item, table[def].cvt);
        if (got) *got = true;
    }
}

void window_element(LoopWindow& w, const char* text, RES_defobj* table) {
    int num = atoi(text);
    int q = MQ_open(num);
    if (q == -1) {
        MESS_print(M_WARN, "VERadid window: %s not running or no message queue exists\n", text);
        return;
    }
    int conn = MQ_connect(q);
    if (conn < 0) {
        MESS_print(M_WARN, "VERadid window: %s unable to connect\n", text);
        return;
    }
    w.q = q;
    w.conn = conn;
    for (int i = 0; table[i].def != nullptr; i++) {
        if (!has_name(table[i])) continue;
        MQ_put(w.q, w.conn, "query res %s", table[i].def);
    }
    int sets = 0;
    for (int i = 0; table[i].def != nullptr; i++) {
        if (!has_name(table[i])) continue;
        bool got = false;
        int st = read_reply(w, table, i, &got);
        if (!got) {
            const char* old = RES_get(table[i].def);
            if (old != nullptr && old[0] != '\0') {
                // Formatted once: a '%' in the value reaches the window unchanged.
                MQ_put(w.q, w.conn, "set res %s %s", table[i].def, old);
                sets++;
            }
        }
        if (st == -3) MESS_print(M_WARN, "VERadid not running!\n");
    }
    for (int k = 0; k < sets; k++) read_reply(w, table, -1, nullptr);
}

}  // namespace

const char* RES_option_text(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Row& r : rows)
        if (r.option != nullptr && std::strcmp(r.name, name) == 0) return r.option;
    return nullptr;
}

ZOR_START_PATH int RES_enter(RES_defobj* obj, res_type key) {
    const Row* r = find_row(key);
    if (r == nullptr) {
        RES_fill_obj(obj, "", "", nullptr, CV_none, nullptr, nullptr);
        return 1;
    }
    const char* cmd = r->option != nullptr ? r->option : reinterpret_cast<const char*>(static_cast<uintptr_t>(r->slot));
    RES_fill_obj(obj, r->name, r->env, cmd, r->cvt, nullptr, nullptr);
    return 1;
}

ZOR_START_PATH int RES_help_item(res_type res) {
    const Row* r = find_row(res);
    if (r == nullptr) {
        return 1;
    }
    const char* b13 = "             ";
    const char* b15 = "               ";
    const char* b18 = "                  ";
    switch (r->help) {
        case H_LINE:
            MESS_print(M_PRINT, " %-10s  %s\n", r->help_opt, r->help_text);
            break;
        case H_MESSAGE:
            MESS_print(M_PRINT, " %-10s  Message level to be displayed:\n", r->help_opt);
            MESS_print(M_PRINT, "%snone,print,error,warn,mess,out1,*out2,out3,out4,debug\n", b15);
            break;
        case H_PLOT_DOMAIN:
        case H_GRID_DOMAIN:
        case H_REGION: {
            const char* second = r->help == H_PLOT_DOMAIN   ? "Output plot domain"
                                 : r->help == H_GRID_DOMAIN ? "Grid domain"
                                                            : "Region to be used for plotting and gridding";
            MESS_print(M_PRINT, " %-10s\n", r->help_opt);
            MESS_print(M_PRINT, "%s%s\n", b13, second);
            MESS_print(M_PRINT, "%sregion=predefined region:\n", b15);
            MESS_print(M_PRINT, "%sus,ne,at,se,mw,sp,nw,sw,etc\n", b18);
            MESS_print(M_PRINT, "%sproj=projection, clat=central latitude, clon=central longitude,\n", b15);
            MESS_print(M_PRINT, "%snx,ny=number of gridpoints and dx,dy=grid spacing\n", b15);
            if (r->help == H_REGION) MESS_print(M_PRINT, "%sus,ne,at,se,mw,sp,nw,sw,var\n", b15);
            break;
        }
        case H_OBJECT:
            MESS_print(M_PRINT, " %-10s\n", r->help_opt);
            MESS_print(M_PRINT, "%sObjective analysis parameters\n", b13);
            break;
    }
    return 1;
}

ZOR_START_PATH int RES_help_print(const char* name, res_type* res_key, res_type* res_pos) {
    if (name == nullptr) name = "";
    MESS_print(M_PRINT, "%s syntax (version:%s)\n", name, ZOR_version());
    MESS_print(M_PRINT, "   %s [options...]\n", name);
    MESS_print(M_PRINT, "Keyed options...\n");
    MESS_print(M_PRINT, " %-10s  Resource/defaults file name\n", "-df file");
    MESS_print(M_PRINT, " %-10s  Program name\n", "-na name");
    for (int i = 0; res_key != nullptr && res_key[i] != RES_null; i++) RES_help_item(res_key[i]);
    MESS_print(M_PRINT, "Positional options...\n");
    for (int i = 0; res_pos != nullptr && res_pos[i] != RES_null; i++) RES_help_item(res_pos[i]);
    return 1;
}

namespace {

// Pre-scan of the command line for the title and the defaults path.
void prescan_title_and_defaults(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (!dash_letter(argv[i])) continue;
        std::string name, value;
        bool from_next = false;
        bool has = option_of(argc, argv, i, argv[i] + 1, name, value, &from_next);
        if (from_next) i++;
        if (!has) continue;
        if (name.size() <= 4 && strncmp("name", name.c_str(), name.size()) == 0) {
            RES_new(ZOR_MISS, "name", value.c_str(), CV_string);
            DEF_name(RES_get("name"));
        } else if (name.compare(0, 7, "default") == 0 || name.compare(0, 2, "df") == 0) {
            RES_new(ZOR_MISS, "default", value.c_str(), CV_string);
        }
    }
}

// The resources of one defaults file: a line whose name matches table
// entries sets each of them, any other valid line a resource of its own.
// A file found only because it lies in the working folder (`working`) is
// one nobody chose, as in a folder of data unpacked from elsewhere: the
// store refuses its device command, and the rest of it is taken.
void read_defaults_file(const char* file, RES_defobj* def_table, bool working) {
    if (DEF_open(file) != 0) return;
    if (working) RES_reading_unchosen(DEF_file_name());
    char resrc[RES_NAME_MAX + 1];
    char value[RES_VALUE_MAX + 1];
    while (DEF_get(resrc, value) == 1) {
        bool matched = false;
        for (int i = 0; def_table[i].def != nullptr; i++) {
            if (!has_name(def_table[i])) continue;
            if (DEF_cmp(def_table[i].def, resrc)) {
                RES_new(i, def_table[i].def, value, def_table[i].cvt);
                MESS_print(M_DEBUG_D, "RESRC: %s=%s\n", resrc, value);
                matched = true;
            }
        }
        if (!matched && DEF_valid(resrc)) {
            char name[RES_NAME_MAX + 1];
            DEF_parse_name(resrc, name);
            RES_new(ZOR_MISS, name, value, CV_string);
        }
    }
    DEF_close();
    RES_reading_unchosen(nullptr);
}

// The defaults path: files, "+" tags and "#" loop windows.
ZOR_START_PATH void read_defaults_path(LoopWindow& w, RES_defobj* def_table) {
    const char* dp = RES_get("default");
    std::string path_copy = dp != nullptr ? dp : ".:/home/zor/etc:/usr/local/zor/etc";
    DEF_clr_tag();
    std::vector<size_t> starts;
    starts.push_back(0);
    for (size_t k = 0; k < path_copy.size(); k++)
        if (path_copy[k] == ':') {
            path_copy[k] = '\0';
            starts.push_back(k + 1);
        }
    for (size_t s : starts) {
        const char* el = path_copy.c_str() + s;
        if (el[0] == '+')
            DEF_tag(el + 1);
        else if (el[0] == '#')
            window_element(w, el + 1, def_table);
        else if (el[0] == '|') {
            // Elements are defaults files or directories holding one.
            MESS_print(M_ERROR, "Defaults path: a defaults file is never run as a command: %s\n", el);
            RES_refuse();
        } else {
            // The built-in path's "." is the folder the program starts in,
            // and so is an empty element of any path (its ".zordef").
            read_defaults_file(el, def_table, el[0] == '\0' || (dp == nullptr && std::strcmp(el, ".") == 0));
        }
    }
}

void read_environment(RES_defobj* def_table) {
    for (int i = 0; def_table[i].def != nullptr; i++) {
        if (!has_name(def_table[i])) continue;
        char value[RES_VALUE_MAX + 1];
        if (DEF_env(def_table[i].def, def_table[i].env, value) == 1)
            RES_new(i, def_table[i].def, value, def_table[i].cvt);
    }
}

// The table entry of an option name: by its option text, its resource
// name, then as an abbreviation of the resource name; -1 for none.
int find_option(const RES_defobj* def_table, const std::string& name) {
    for (int pass = 0; pass < 3; pass++) {
        for (int k = 0; def_table[k].def != nullptr; k++) {
            const char* opt = option_text(def_table[k]);
            if (!has_name(def_table[k]) || opt == nullptr) continue;
            bool hit = pass == 0   ? stricmp(name.c_str(), opt) == 0
                       : pass == 1 ? stricmp(name.c_str(), def_table[k].def) == 0
                                   : strnicmp(def_table[k].def, name.c_str(), (int)name.size()) == 0 &&
                                         strlen(def_table[k].def) >= name.size();
            if (hit) return k;
        }
    }
    return -1;
}

// One option of the command line, its name at text; *i moves past a value
// taken from the next argument.
void command_line_option(const LoopWindow& w, int argc, char** argv, int* i, const char* text,
                         RES_defobj* def_table) {
    std::string name, value;
    bool from_next = false;
    bool has = option_of(argc, argv, *i, text, name, value, &from_next);
    if (from_next) (*i)++;
    // The program's name and the defaults path were taken by the pre-scan;
    // without a value they are refused as every other option is.
    const bool prog_name = name.size() <= 4 && strnicmp("name", name.c_str(), (int)name.size()) == 0;
    if (prog_name || strnicmp(name.c_str(), "default", 7) == 0 || strnicmp(name.c_str(), "df", 2) == 0) {
        if (!has) {
            MESS_print(M_ERROR, "Option -%s (%s) needs a value, and none follows it\n", name.c_str(),
                       prog_name ? "name" : "default");
            RES_refuse();
        }
        return;
    }
    const int found = find_option(def_table, name);
    if (found < 0) {
        RES_note_unknown_option(name.c_str());
        RES_new(ZOR_MISS, name.c_str(), has ? value.c_str() : nullptr, CV_string);
        return;
    }
    const RES_defobj& d = def_table[found];
    const bool is_switch = d.cvt == CV_bool || d.cvt == CV_batch || d.cvt == CV_help;
    if (is_switch && from_next) {
        (*i)--;  // the argument is handled next on its own
        has = false;
    }
    // An option that takes a value and has none (the last word of the line,
    // or one followed by another option) is refused: taken as empty, it
    // would put the resource back to its default unseen. Only -cu takes
    // its hour at will.
    if (!has && !is_switch && d.cvt != CV_current) {
        MESS_print(M_ERROR, "Option -%s (%s) needs a value, and none follows it\n", name.c_str(), d.def);
        RES_refuse();
        return;
    }
    RES_new(found, d.def, has ? value.c_str() : nullptr, d.cvt);
    RES_note_command_line(d.def);
    if (w.conn >= 0) {
        MQ_put(w.q, w.conn, "set res %s %s", d.def, has ? value.c_str() : "");
        read_reply(w, def_table, -1, nullptr);
    }
}

// A positional argument, the posnum-th: into its slot, else the slot that
// gathers the rest.
void positional_argument(int posnum, const char* arg, RES_defobj* def_table) {
    RES_note_positional(arg);
    int take = find_slot(def_table, posnum);
    if (take < 0) take = find_slot(def_table, 10);
    if (take < 0) return;
    const RES_defobj& d = def_table[take];
    if (slot_of(d) == 10 && posnum > 1)
        RES_append(take, d.def, arg, d.cvt);
    else
        RES_new(take, d.def, arg, d.cvt);
}

void read_command_line(const LoopWindow& w, int argc, char** argv, RES_defobj* def_table) {
    int posnum = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--") == 0) continue;
        const char* text = nullptr;
        if (dash_letter(arg))
            text = arg + 1;
        else if (arg[0] == '-' && arg[1] == '-' && is_letter(arg[2]))
            text = arg + 2;
        if (text != nullptr)
            command_line_option(w, argc, argv, &i, text, def_table);
        else
            positional_argument(++posnum, arg, def_table);
    }
}

// A switch given a word it does not take ("-ic=maybe", "zormos.batch
// xyz"): told once, naming the switch; it is on, as the switch alone sets
// it. The converters read the words alike wherever the value comes from.
void tell_switch_word(const char* name, const char* data) {
    if (RES_switch_value(data) >= 0) return;
    const char* opt = RES_option_text(name);
    if (!RES_tell_once(std::string(name) + '\n' + data)) return;
    MESS_print(M_WARN, "Switch -%s (%s) takes no value but yes or no (on, off, true, false, 1, 0): \"%s\" is not "
               "taken; it is on, as -%s alone sets it\n", opt != nullptr ? opt : name, name, data,
               opt != nullptr ? opt : name);
}

// The converters of the table entries, in store order.
void run_converters(const RES_defobj* def_table) {
    int ndef = 0;
    while (def_table[ndef].def != nullptr) ndef++;
    int n = RES_count();
    for (int r = 0; r < n; r++) {
        const char* name = nullptr;
        const char* data = nullptr;
        int index = ZOR_MISS;
        DEF_convert cvt = CV_none;
        if (RES_record(r, &name, &data, &index, &cvt) != 0) break;
        if (index < 0 || index >= ndef) continue;
        const RES_defobj& d = def_table[index];
        if (d.cvt == CV_bool || d.cvt == CV_batch || d.cvt == CV_help) tell_switch_word(d.def, data);
        if (d.cvt == CV_strings && d.out != nullptr) {
            int c = 0;
            char** v = nullptr;
            parse_string(data, '\n', &c, &v);
            *reinterpret_cast<char***>(d.out) = v;
            if (d.num) *d.num = c;
        } else {
            RES_conv_data(data, d.out, d.cvt);
        }
    }
}

}  // namespace

ZOR_START_PATH int RES_decode(const char*, const char*, int argc, char** argv, RES_defobj* def_table) {
    if (def_table == nullptr) return 0;
    RES_setCL(argc, argv);
    DEF_prog();
    LoopWindow window;

    // 1. The environment variable zordefault.
    if (const char* zd = getenv("zordefault")) RES_new(ZOR_MISS, "default", zd, CV_string);
    // 2. The title and the defaults path from the command line.
    prescan_title_and_defaults(argc, argv);
    // 3. The defaults path: files, tags and loop windows.
    read_defaults_path(window, def_table);
    // 4. The environment.
    read_environment(def_table);
    // 5. The command line.
    read_command_line(window, argc, argv, def_table);

    // 6. The end: the window is told to quit, then the converters run in
    // store order.
    if (window.conn >= 0) {
        MQ_put(window.q, window.conn, "%s", "quit");
        read_reply(window, def_table, -1, nullptr);
    }
    run_converters(def_table);
    return 0;
}

ZOR_START_PATH int RES_init(int argc, char** argv, res_type* res_key, res_type* res_pos) {
    FLAG_reset(ZOR_MISS);
    int nkey = count_keys(res_key), npos = count_keys(res_pos);
    if (nkey + npos > RES_DEF_MAX) {
        MESS_print(M_ERROR, "RES_init: %d resource keys exceed the definition table (at most %d)\n", nkey + npos,
                   RES_DEF_MAX);
        return 0;
    }
    RES_defobj table[RES_DEF_MAX + 1];
    int n = 0;
    for (int i = 0; i < nkey; i++) RES_enter(&table[n++], res_key[i]);
    for (int i = 0; i < npos; i++) RES_enter(&table[n++], res_pos[i]);
    RES_fill_obj(&table[n], nullptr, nullptr, nullptr, CV_none, nullptr, nullptr);
    const int refused = RES_refused();
    RES_decode(argc > 0 ? argv[0] : "", "Zor", argc, argv, table);
    if (const char* tz = getenv("zortz")) DATE_set_TZ(tz);
    // A setting refused on the way (each with its message) fails the start.
    return RES_refused() == refused ? 1 : 0;
}
