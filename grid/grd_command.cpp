// The grid calculator command: a list of words naming grid files, an
// operation and an output. Slot 0 of the grid table receives the first grid
// and, as a rule, the result; slots 1 to 3 hold further operands. Every
// step's result is examined: a failure is reported and nothing is saved.
#include "foundation/start_path.h"
#include "grid/grd_command.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bulletins/cty_read.h"
#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "grid/grd_calc_internal.h"
#include "grid/grd_model.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool.h"
#include "grid/grd_tool_internal.h"
#include "map/maptran.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

const char* const WHO = "GRD_math_command";
// Operand entries a function may use: output, first operand and two more
// (the list's end mark follows).
const int MAX_ENTRIES = 4;

GRD_report* slot(int i) { return GRD_get_grid(i); }

// A slot about to take another grid gives back the values it held.
void clear_slot(int i) {
    GRD_report* g = slot(i);
    GRD_free(g);
    GRD_init(g);
}

bool has_values(const GRD_report* g) {
    return g != nullptr && g->grid != nullptr && g->domain.nx > 0 && g->domain.ny > 0;
}

bool same_size(const GRD_report* a, const GRD_report* b) {
    return a->domain.nx == b->domain.nx && a->domain.ny == b->domain.ny;
}

bool starts_eq(const char* w) { return w != nullptr && w[0] == '='; }

std::string lower(const char* s) {
    std::string r = s != nullptr ? s : "";
    for (char& ch : r) ch = (char)std::tolower((unsigned char)ch);
    return r;
}

// The number after the '#' of a constant word.
bool constant(const char* word, float* v) {
    const char* text = word + 1;
    char* end = nullptr;
    *v = std::strtof(text, &end);
    if (end == text || *end != '\0') {
        MESS_print(M_WARN_C, "%s: Invalid constant: %s\n", WHO, word);
        return false;
    }
    return true;
}

bool is_coriolis(const char* word) { return word[0] == '#' && stricmp(word + 1, "cor") == 0; }

// The request string given as the default of grid reading (the resource
// grid_num), put back before each file word so that a request given with
// one word does not carry over to the next.
ZOR_CONSTINIT std::string default_request;

// The request joined to a file word: from its first "+" (a request in
// the "+" form) or from a "#" after the name (a grid number, "#3"). A word
// that is itself a current-time text ("#...", "cu...", "la#N") keeps its
// own '#'. The index where the request starts, npos without one.
size_t request_start(const std::string& w) {
    const size_t plus = w.find('+');
    const bool current = (!w.empty() && w[0] == '#') || strnicmp(w.c_str(), "cu", 2) == 0 ||
                         strnicmp(w.c_str(), "la", 2) == 0;
    const size_t hash = current ? std::string::npos : w.find('#', 1);
    return std::min(plus, hash);
}

// A file word: the name selects a naming convention (held by namer) and is
// turned into a file name for the current time (resource current) or as a
// file name text; the request joined to the word goes to *request. The
// current naming convention stays as it is.
std::string resolve(FILE_namer& namer, const std::string& word, std::string* request) {
    const size_t cut = request_start(word);
    const std::string name = word.substr(0, cut);
    *request = cut == std::string::npos ? "" : word.substr(cut);
    char out[FILE_NAME_LEN] = "";
    const char* cur = RES_get("current");
    if (cur != nullptr && cur[0] != '\0')
        namer.set_current(cur, out);
    else
        namer.set_file(name.c_str(), out);
    return out;
}

// The naming-convention part of a file word (before its request).
std::string conv_word(const char* word) {
    std::string w = word != nullptr ? word : "";
    return w.substr(0, request_start(w));
}

// A literal name that a naming convention took as its own (a name that
// begins "grib" selects the convention "grib" and names another file) is
// read as it stands when written "./NAME": said after its read of the
// file `tried` failed, when a file of that name is there.
void hint_literal(const char* word, const std::string& tried) {
    const std::string name = conv_word(word);
    if (name.empty() || name.find('/') != std::string::npos || tried == name || tried == "./" + name) return;
    char full[FILE_NAME_LEN];
    if (FILE_add_path_once(RES_get("grid_path"), ("./" + name).c_str(), full) == nullptr || FILE_exist(full) != 1)
        return;
    MESS_print(M_WARN_C, "%s: %s is taken as a naming convention, which names %s; write ./%s to read the file of that "
               "name\n", WHO, name.c_str(), tried.c_str(), name.c_str());
}

// Reads the grid of a file word into g (header into info). The request
// joined to the word comes before the default request (resource grid_num).
bool read_word(const char* word, GRD_report* g, GRD_info* info) {
    std::string request;
    FILE_namer namer(conv_word(word).c_str());
    const std::string name = resolve(namer, word != nullptr ? word : "", &request);
    FILE_set_ext_info(default_request.c_str());
    int type = 0;
    if (GRD_read_file((name + request).c_str(), g, info, &type) == 1) return true;
    hint_literal(word, name);
    return false;
}

// Reads the grid of a file word by the date its name gives, under the
// naming convention the word selects; the request joined to the word, else
// the default request.
bool read_word_by_date(const char* word, GRD_report* g, GRD_info* info) {
    std::string request;
    FILE_namer namer(conv_word(word).c_str());
    resolve(namer, word != nullptr ? word : "", &request);
    Date d;
    namer.get_date(&d);
    if (request.empty()) request = default_request;
    int type = 0;
    if (GRD_read_file_named(namer, &d, request.c_str(), g, info, &type) == 1) return true;
    char tried[FILE_NAME_LEN] = "";
    namer.set_date(&d, tried);
    hint_literal(word, tried);
    return false;
}

struct Command {
    int num;
    const char* const* cmd;
    GRD_info info{};   // header of the first file read: the output's
    GRD_info info2{};  // headers of operand files read later

    const char* word(int i) const { return i >= 0 && i < num ? cmd[i] : nullptr; }
    int skip_eq(int i) const { return starts_eq(word(i)) ? i + 1 : i; }
};

// Saves result g under the output words from index out on (OUT, INFO,
// DATIM) with key "v" set to key.
bool output(Command& c, GRD_report* g, int out, const char* key) {
    const char* target = c.word(out) != nullptr && c.word(out)[0] != '\0' ? c.word(out) : "-";
    const int type = GRD_out_conv(2, nullptr);
    FILE_set_key('v', key);
    GRD_set_math_info(g, c.cmd, c.num, out + 1);
    char name[FILE_NAME_LEN] = "";
    FILE_expand(target, &c.info.date, name);
    return GRD_save_file(name, g, &c.info, type) == 1;
}

// A location word (or two): a station after "id", a latitude/longitude
// pair after "ll", or a pair of grid coordinates.
struct Location {
    enum Kind { STATION, LATLON, GRID } kind = GRID;
    std::string text;
};

// Reads the location at index i; the index after it, or -1 (reported).
int parse_location(const Command& c, int i, Location* loc) {
    const char* w = c.word(i);
    for (Location::Kind k : {Location::STATION, Location::LATLON}) {
        if (strnicmp(w, k == Location::STATION ? "id" : "ll", 2) != 0) continue;
        loc->kind = k;
        if (w[2] == '\0') {
            if (c.word(i + 1) == nullptr) {
                MESS_print(M_WARN_C, "%s: Location missing after %s\n", WHO, w);
                return -1;
            }
            loc->text = c.word(i + 1);
            return i + 2;
        }
        loc->text = std::strlen(w) > 3 ? w + 3 : "";
        if (loc->text.empty()) {
            MESS_print(M_WARN_C, "%s: Location missing in %s\n", WHO, w);
            return -1;
        }
        return i + 1;
    }
    loc->kind = Location::GRID;
    loc->text = w;
    return i + 1;
}

bool pair(const std::string& text, float* a, float* b) {
    if (std::sscanf(text.c_str(), "%f,%f", a, b) == 2) return true;
    MESS_print(M_WARN_C, "%s: Not a pair of numbers: %s\n", WHO, text.c_str());
    return false;
}

// Latitude and longitude of a station or "ll" location.
bool lat_lon(const Location& loc, float* lat, float* lon) {
    if (loc.kind == Location::LATLON) return pair(loc.text, lat, lon);
    if (CTY_get_loc("sao.cty", loc.text.c_str(), lat, lon) == 1) return true;
    MESS_print(M_WARN_C, "%s: Station not found: %s\n", WHO, loc.text.c_str());
    return false;
}

// Grid coordinates of a location in g's domain; -9999 when it lies off
// the map. False (reported) when the location cannot be read.
bool grid_coords(GRD_report* g, const Location& loc, float* gx, float* gy) {
    if (loc.kind == Location::GRID) return pair(loc.text, gx, gy);
    float lat, lon;
    if (!lat_lon(loc, &lat, &lon)) return false;
    MapProjector grid(g->domain);
    float x, y;
    *gx = *gy = ZOR_MISS_F;
    if (grid.forward(lat, lon, &x, &y) == 1) grid.grid_inverse(x, y, gx, gy);
    return true;
}

// A value format with exactly one float conversion, else "%f".
std::string value_format() {
    const char* f = RES_get("plot_format");
    if (f == nullptr || f[0] == '\0') return "%f";
    int conversions = 0;
    bool ok = std::strlen(f) < 64;
    for (const char* p = f; ok && *p != '\0'; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        p++;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) p++;
        while (std::isdigit((unsigned char)*p)) p++;
        if (*p == '.') p++;
        while (std::isdigit((unsigned char)*p)) p++;
        ok = *p != '\0' && std::strchr("eEfgG", *p) != nullptr;
        conversions++;
    }
    if (ok && conversions == 1) return f;
    MESS_print(M_WARN_C, "%s: Invalid value format, \"%%f\" used: %s\n", WHO, f);
    return "%f";
}

void print_value(const std::string& fmt, float v) {
    char buf[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof buf, fmt.c_str(), (double)v);
#pragma GCC diagnostic pop
    MESS_print(M_PRINT, "%s\n", buf);
}

// ---- the command forms ----

bool is_operator(const char* w) { return GRD_calc_form_row(w, GRD_FORM_INFIX) != nullptr; }

int arithmetic(Command& c) {
    const std::string op = lower(c.word(1));
    const char* a = c.word(0);
    const char* b = c.word(2);
    GRD_report* g0 = slot(0);
    GRD_report* grids[GRD_MATH_MAX + 2] = {};
    float values[GRD_MATH_MAX + 2];
    for (float& v : values) v = ZOR_MISS_F;
    bool ok = true;
    if (a[0] == '#' && b[0] == '#') {
        MESS_print(M_WARN_C, "%s: %s needs a grid file operand, not two constants\n", WHO, op.c_str());
        return 0;
    }
    if (a[0] == '#' || b[0] == '#') {
        const bool first = a[0] == '#';
        const char* number = first ? a : b;
        clear_slot(0);
        if (!read_word(first ? b : a, g0, &c.info)) return 0;
        if (is_coriolis(number)) {
            // The parameter is the left operand when it comes first.
            std::string how = op;
            if (first && (op == "sub" || op == "div")) how += "-";
            if (op == "mod") {
                MESS_print(M_WARN_C, "%s: The Coriolis parameter takes add, sub, mul or div, not %s\n", WHO, op.c_str());
                return 0;
            }
            ok = GRD_coriolis(g0, how.c_str()) == 0;
        } else {
            float v;
            if (!constant(number, &v)) return 0;
            grids[0] = g0;
            if (first && op == "sub") {
                // The difference takes the grid's units, so the constant
                // cannot stand first: c - F is -(F - c), exactly.
                grids[1] = g0;
                values[2] = v;
                ok = GRD_math("sub", grids, values) == 1 && GRD_scale(g0, -1) == 0;
            } else {
                grids[first ? 2 : 1] = g0;
                values[first ? 1 : 2] = v;
                ok = GRD_math(op.c_str(), grids, values) == 1;
            }
        }
    } else {
        clear_slot(0);
        clear_slot(1);
        if (!read_word(a, g0, &c.info) || !read_word(b, slot(1), &c.info2)) return 0;
        grids[0] = grids[1] = g0;
        grids[2] = slot(1);
        ok = GRD_math(op.c_str(), grids, values) == 1;
    }
    if (!ok) {
        MESS_print(M_WARN_C, "%s: %s could not be computed\n", WHO, op.c_str());
        return 0;
    }
    return output(c, g0, 4, op.c_str()) ? 1 : 0;
}

int mosaic(Command& c) {
    int across = 0, down = 0;
    if (std::sscanf(c.word(1), "%dx%d", &across, &down) != 2 || across < 1 || down < 1 ||
        (long long)across * down > GRD_MAX_GRIDS * 1000LL) {
        MESS_print(M_WARN_C, "%s: Invalid mosaic size: %s\n", WHO, c.word(1));
        return 0;
    }
    const int pieces = across * down;
    GRD_report* g0 = slot(0);
    GRD_report* g1 = slot(1);
    bool made = false;
    int nxp = 0, nyp = 0;
    int i = 2, k = 0;
    for (; k < pieces && c.word(i) != nullptr && !starts_eq(c.word(i)); i++, k++) {
        clear_slot(1);
        if (!read_word(c.word(i), g1, &c.info)) continue;
        if (!made) {
            clear_slot(0);
            if (GRD_piece_setup(g0, across, down, g1) != 0) return 0;
            made = true;
            nxp = g1->domain.nx;
            nyp = g1->domain.ny;
        }
        // A piece of another size would land at the wrong place.
        if (g1->domain.nx != nxp || g1->domain.ny != nyp || GRD_piece_grid(g0, k % across, k / across, g1) != 0) {
            MESS_print(M_WARN_C, "%s: Piece %s (%d x %d) does not fit the mosaic of %d x %d points\n", WHO, c.word(i),
                       g1->domain.nx, g1->domain.ny, g0->domain.nx, g0->domain.ny);
            return 0;
        }
    }
    if (!made) {
        MESS_print(M_WARN_C, "%s: No piece of the mosaic could be read\n", WHO);
        return 0;
    }
    const int out = c.skip_eq(i);
    return output(c, g0, out, c.word(out) != nullptr ? c.word(out) : "-") ? 1 : 0;
}

// "unit", "remap" and "cutoff": F read into slot 1, the result in slot 1
// (unit) or slot 0.
int reshape(Command& c, const std::string& what) {
    GRD_report* g0 = slot(0);
    GRD_report* g1 = slot(1);
    clear_slot(1);
    if (!read_word(c.word(1), g1, &c.info)) return 0;
    GRD_report* result = g0;
    int next;
    if (what == "unit") {
        const char* unit = c.word(2);
        if (unit == nullptr) {
            MESS_print(M_WARN_C, "%s: unit needs the units to convert to\n", WHO);
            return 0;
        }
        if (GRD_units(g1, unit) != 0) {
            MESS_print(M_WARN_C, "%s: %s cannot be converted to %s\n", WHO, g1->units, unit);
            return 0;
        }
        result = g1;
        next = 3;
    } else if (what == "remap") {
        Domain dom;
        if (c.word(2) == nullptr || DOM_decode(c.word(2), &dom) < 1) {
            MESS_print(M_WARN_C, "%s: remap needs a domain: %s\n", WHO, c.word(2) != nullptr ? c.word(2) : "");
            return 0;
        }
        clear_slot(0);
        if (GRD_remap(g0, &dom, g1) != 0) {
            MESS_print(M_WARN_C, "%s: The grid could not be remapped\n", WHO);
            return 0;
        }
        next = 3;
    } else {
        const char* how = c.word(2);
        float cut = 0, nval = 0;
        char* end1 = nullptr;
        char* end2 = nullptr;
        if (c.word(4) != nullptr) {
            cut = std::strtof(c.word(3), &end1);
            nval = std::strtof(c.word(4), &end2);
        }
        if (how == nullptr || (stricmp(how, "lower") != 0 && stricmp(how, "higher") != 0) || c.word(4) == nullptr ||
            end1 == c.word(3) || *end1 != '\0' || end2 == c.word(4) || *end2 != '\0') {
            MESS_print(M_WARN_C, "%s: cutoff needs lower or higher, the cut-off value and the new value\n", WHO);
            return 0;
        }
        clear_slot(0);
        if (GRD_cutoff(g0, lower(how).c_str(), cut, nval, g1) != 0) {
            MESS_print(M_WARN_C, "%s: The cut-off could not be applied\n", WHO);
            return 0;
        }
        next = 5;
    }
    const int out = c.skip_eq(next);
    return output(c, result, out, c.word(out) != nullptr ? c.word(out) : "-") ? 1 : 0;
}

int print_values(Command& c, GRD_report* g) {
    const std::string fmt = value_format();
    for (int i = 2; c.word(i) != nullptr;) {
        Location loc;
        i = parse_location(c, i, &loc);
        float gx, gy;
        if (i < 0 || !grid_coords(g, loc, &gx, &gy)) return 0;
        print_value(fmt, GRD_get_value(g, gx, gy));
    }
    return 1;
}

int print_location(Command& c, GRD_report* g) {
    if (c.word(2) == nullptr) return 1;
    Location loc;
    if (parse_location(c, 2, &loc) < 0) return 0;
    if (loc.kind != Location::GRID) {
        float gx, gy;
        if (!grid_coords(g, loc, &gx, &gy)) return 0;
        MESS_print(M_PRINT, "%f %f\n", gx, gy);
        return 1;
    }
    float gx, gy;
    if (!pair(loc.text, &gx, &gy)) return 0;
    MapProjector grid(g->domain);
    float x, y, lat = ZOR_MISS_F, lon = ZOR_MISS_F;
    if (grid.grid_forward(gx, gy, &x, &y) == 0) grid.inverse(x, y, &lat, &lon);
    MESS_print(M_PRINT, "%f %f\n", lat, lon);
    return 1;
}

int function(Command& c, const std::string& func) {
    if (GRD_is_vect_func(func.c_str()) == 1) {
        MESS_print(M_WARN_C, "%s: %s gives two grids; the command saves one\n", WHO, func.c_str());
        return 0;
    }
    GRD_report* g0 = slot(0);
    GRD_report* g1 = slot(1);
    // The first grid becomes operand 1; slot 0 gets values of its own.
    clear_slot(1);
    *g1 = *g0;
    g0->grid = nullptr;
    if (!GRD_alloc(g0)) return 0;
    GRD_report* grids[GRD_MATH_MAX + 2] = {g0, g1};
    float values[GRD_MATH_MAX + 2];
    for (float& v : values) v = ZOR_MISS_F;
    int next = 2, i = 2;
    for (; c.word(i) != nullptr && !starts_eq(c.word(i)); i++, next++) {
        if (next >= MAX_ENTRIES) {
            MESS_print(M_WARN_C, "%s: %s takes at most %d operands here\n", WHO, func.c_str(), MAX_ENTRIES - 1);
            GRD_free(g0);
            return 0;
        }
        const char* w = c.word(i);
        if (w[0] == '#') {
            if (!constant(w, &values[next])) {
                GRD_free(g0);
                return 0;
            }
        } else {
            clear_slot(next);
            if (!read_word(w, slot(next), &c.info2)) {
                GRD_free(g0);
                return 0;
            }
            grids[next] = slot(next);
        }
    }
    if (GRD_math(func.c_str(), grids, values) != 1) {
        MESS_print(M_WARN_C, "%s: %s could not be computed\n", WHO, func.c_str());
        GRD_free(g0);
        return 0;
    }
    return output(c, g0, c.skip_eq(i), func.c_str()) ? 1 : 0;
}

// Forms whose first word is neither an operator form nor piece, unit,
// remap or cutoff: F (the second word) is read by its date.
int other(Command& c) {
    const std::string w = lower(c.word(0));
    GRD_report* g0 = slot(0);
    clear_slot(0);
    if (!read_word_by_date(c.word(1), g0, &c.info)) return 0;
    if (c.word(2) == nullptr || starts_eq(c.word(2))) {
        if (w == "info") {
            GRD_print_info(M_PRINT_A, g0, 0);
            GRD_print_info(M_PRINT_B, g0, 1);
            GRD_print_info(M_PRINT_C, g0, 2);
            MESS_print(M_PRINT_D, "Domain: ");
            DOM_print(M_PRINT_D, &g0->domain);
            return 1;
        }
        if (w == "domain") {
            DOM_print(M_PRINT_D, &g0->domain);
            return 1;
        }
        float values[2];
        if (GRD_stats(w.c_str(), g0, values) == 1) {
            if (values[0] == ZOR_MISS_F)
                MESS_print(M_PRINT, "-- ");
            else
                MESS_print(M_PRINT, "%f ", values[0]);
            if (values[1] != ZOR_MISS_F) MESS_print(M_PRINT, "%f ", values[1]);
            MESS_print(M_PRINT, "\n");
            return 1;
        }
    }
    if (w == "val") return print_values(c, g0);
    if (w == "loc") return print_location(c, g0);
    const int used = GRD_math_file(w.c_str(), c.cmd + 2, c.num - 2);
    if (used > 0) return output(c, g0, c.skip_eq(2 + used), w.c_str()) ? 1 : 0;
    if (used == 0) return 0;
    return function(c, w);
}

// The value format of text grid files from the parameter words "grdfmt".
void take_format() {
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("parameter", &argc, &argv);
    for (int i = 0; i < argc; i++)
        if (argv[i] != nullptr && strnicmp(argv[i], "grdfmt", 6) == 0 && std::strlen(argv[i]) > 7)
            GRD_set_format(argv[i] + 7);
    free_parsed_array(argc, argv);
}

}  // namespace

int GRD_math_command(int num, const char* const* cmd) {
    take_format();
    // Every form names a first word and a file; the forms that need more
    // words check for them.
    if (cmd == nullptr || num < 2) {
        MESS_print(M_WARN_C, "%s: At least two words are needed\n", WHO);
        return 0;
    }
    for (int i = 0; i < num; i++)
        if (cmd[i] == nullptr) {
            MESS_print(M_WARN_C, "%s: Word %d is missing\n", WHO, i);
            return 0;
        }
    Command c{num, cmd};
    default_request = FILE_get_ext_info();
    const std::string w = lower(cmd[0]);
    int res;
    if (is_operator(cmd[1]) && num < 3) {
        MESS_print(M_WARN_C, "%s: %s needs a second operand\n", WHO, cmd[1]);
        res = 0;
    } else if (is_operator(cmd[1])) {
        res = arithmetic(c);
    } else if (w == "piece") {
        res = mosaic(c);
    } else if (w == "unit" || w == "remap" || w == "cutoff") {
        res = reshape(c, w);
    } else {
        res = other(c);
    }
    FILE_set_ext_info(default_request.c_str());
    return res;
}

int GRD_set_math_info(GRD_report* grid, const char* const* cmd, int num, int ind) {
    if (grid == nullptr || cmd == nullptr || ind < 0) return 0;
    auto given = [&](int i) { return i < num && cmd[i] != nullptr && cmd[i][0] != '\0' && std::strcmp(cmd[i], "-") != 0; };
    if (given(ind)) {
        const char* w = cmd[ind];
        if (strnicmp(w, "v=", 2) == 0) {
            const int var = VAR_search_var_num(w + 2);
            if (var == 0) {
                MESS_print(M_WARN_C, "GRD_set_math_info: Unknown variable: %s\n", w + 2);
            } else {
                grid->var = var;
                FILE_set_key('v', w + 2);
                GRD_make_datatype(grid);
            }
        } else {
            GRD_fit_info(grid, w, "GRD_set_math_info");
        }
    }
    if (given(ind + 1)) {
        const char* d = cmd[ind + 1];
        if (std::strlen(d) >= sizeof grid->datim)
            MESS_print(M_WARN_C, "GRD_set_math_info: Date label longer than %d characters, cut: %s\n",
                       (int)sizeof grid->datim - 1, d);
        zor_strlcpy(grid->datim, d, sizeof grid->datim);
    }
    return 0;
}

int GRD_math_file(const char* str, const char* const* files, int num) {
    const std::string word = str != nullptr ? str : "";
    const size_t dash = word.find('-');
    const std::string func = lower(word.substr(0, dash).substr(0, GRD_FUNC_LEN).c_str());
    const std::string result = dash == std::string::npos ? "" : word.substr(dash + 1).substr(0, GRD_FUNC_LEN);
    const GRD_calc_func* row = GRD_calc_form_row(func.c_str(), GRD_FORM_SERIES);
    if (row == nullptr) return -1;
    const int how = row->op;

    GRD_report* g0 = slot(0);
    GRD_report* g1 = slot(1);
    GRD_report* grids[GRD_MATH_MAX + 2] = {g0};
    float values[GRD_MATH_MAX + 2];
    for (float& v : values) v = ZOR_MISS_F;
    float* ptr[GRD_MATH_MAX + 2] = {};
    int nx = 0, ny = 0;
    if (!has_values(g0) ||
        !GRD_math_setup(ptr, &nx, &ny, 0, grids, values, func.c_str(), result.c_str(), "")) {
        MESS_print(M_WARN_C, "GRD_math_file: No first grid for %s\n", word.c_str());
        return 0;
    }
    const size_t n = (size_t)g0->domain.nx * (size_t)g0->domain.ny;
    float* out = g0->grid;
    int used = 0;
    for (int i = 0; i < num && files != nullptr && files[i] != nullptr && !starts_eq(files[i]); i++) {
        clear_slot(1);
        if (!read_word(files[i], g1, GRD_module_info())) {
            MESS_print(M_WARN_C, "GRD_math_file: Series file not read, %s not computed: %s\n", word.c_str(), files[i]);
            return 0;
        }
        if (!has_values(g1) || !same_size(g0, g1)) {
            MESS_print(M_WARN_C, "GRD_math_file: Grid of %s has %d x %d points, not %d x %d\n", files[i], g1->domain.nx,
                       g1->domain.ny, g0->domain.nx, g0->domain.ny);
            return 0;
        }
        const float* in = g1->grid;
        for (size_t k = 0; k < n; k++) {
            if (out[k] == ZOR_MISS_F || in[k] == ZOR_MISS_F) {
                out[k] = ZOR_MISS_F;
            } else if (how == GRD_OP_MAX) {
                if (in[k] > out[k]) out[k] = in[k];
            } else if (how == GRD_OP_MIN) {
                if (in[k] < out[k]) out[k] = in[k];
            } else {
                out[k] += in[k];
            }
        }
        used++;
    }
    if (used == 0) {
        MESS_print(M_WARN_C, "GRD_math_file: No grid files to combine for %s\n", word.c_str());
        return 0;
    }
    if (how == GRD_OP_AVG) {
        const float count = (float)(used + 1);
        for (size_t k = 0; k < n; k++)
            if (out[k] != ZOR_MISS_F) out[k] /= count;
    }
    return used;
}
