// Domain record and domain strings, region file and built-in
// regions.
#include "map/region.h"
#include "map/region_internal.h"
#include "foundation/reset_internal.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/tools.h"
#include "foundation/zmenu.h"
#include "foundation/zstring.h"
#include "map/maptran_proj.h"

// Item codes of the domain-string templates.
enum { I_PROJ = 1, I_PLON = 3, I_ID = 4, I_CLAT = 5, I_CLON = 6, I_NX = 7, I_NY = 8, I_DX = 9, I_DY = 10, I_REG = 11 };

namespace {
int base_prior = 3;
int loc_prior = 4;
// Region names nested inside the domain strings of regions (a region
// naming itself, a region file whose first entry names the file again)
// end here as an invalid domain.
constexpr int kMaxNest = 8;
int nest_depth = 0;

const int MENU_SIZE = 23;
MENU_item region_menu[MENU_SIZE];
char menu_abbr[MENU_SIZE][6];
char menu_name[MENU_SIZE][21];
bool menu_ready = false;
int loaded_regions = 0;
int prompt_switch = 1;
int menu_variant = 0;
// The region file lines already warned of: a file is read again for every
// region looked up, and a damaged line is told of once.
std::set<std::string> told_lines;
// The station lookups of the domain text being decoded: its templates are
// tried in turn, and a station item is looked up (and any failure told of)
// once per text.
struct IdLookup {
    std::string item;
    bool found;
    float lat, lon;
};
std::vector<IdLookup> id_lookups;
}  // namespace

void DOM_reset_module() {
    base_prior = 3;
    loc_prior = 4;
    nest_depth = 0;
    menu_ready = false;
    loaded_regions = 0;
    prompt_switch = 1;
    menu_variant = 0;
    told_lines.clear();
    id_lookups.clear();
}
ZOR_RESET_REGISTER(505, DOM_reset_module)

// ---- projection words ----

// The words and printed names of the projection codes are those of the map
// module's projection table.
int DOM_proj_str(const char* proj) { return MAP_proj_str(proj); }

static const char* proj_name(int proj) { return MAP_proj_name(proj); }

// ---- station priority threshold ----

int DOM_set_base_prior(float size) {
    if (size > 50)
        base_prior = 1;
    else if (size > 25)
        base_prior = 2;
    else if (size > 12.5f)
        base_prior = 3;
    else if (size > 6.25f)
        base_prior = 4;
    else if (size > 3)
        base_prior = 5;
    else
        base_prior = 6;
    const char* sp = RES_get("stat_prior");
    if (sp != nullptr) {
        if (sp[0] == '+' && sp[1] >= '0' && sp[1] <= '9')
            base_prior += sp[1] - '0';
        else if (sp[0] == '-' && sp[1] >= '0' && sp[1] <= '9')
            base_prior -= sp[1] - '0';
        else if (sp[0] >= '0' && sp[0] <= '9')
            base_prior = sp[0] - '0';
    }
    return 0;
}

int DOM_set_prior(int prior) {
    base_prior = prior;
    return 0;
}
int DOM_get_prior() { return base_prior; }
int DOM_set_loc_prior(int prior) {
    loc_prior = prior;
    return 0;
}
int DOM_get_loc_prior() { return loc_prior; }

// ---- built-in regions and region files ----

namespace {
struct BuiltIn {
    const char* abbr;
    const char* name;
    float clat, clon, spacing;
};
const BuiltIn builtin[] = {
    {"us", "Contiguous US", 39, -97, 2.3f},  {"ne", "New England", 42, -76, 0.9f},
    {"at", "Atlantic", 37, -82, 0.9f},        {"se", "Southeastern", 31, -88, 1.1f},
    {"mw", "Midwestern", 43, -93, 1.1f},      {"sp", "Southern Plains", 32.5f, -100, 1.2f},
    {"nw", "Northwestern", 44, -112, 1.0f},   {"sw", "Southwestern", 37, -112, 1.0f},
    {"var", "Variable", ZOR_MISS, ZOR_MISS, 1.2f},
};
}  // namespace

namespace {

// Asks for a position in degrees until the answer lies within +-limit;
// one beyond it is told, quoted as typed, and asked again.
float prompt_degrees(const char* prompt, float limit) {
    for (;;) {
        const float v = ZOR_promptf(prompt);
        if (std::fabs(v) <= limit) return v;
        MESS_print(M_WARN, "%.*s is outside -%g to %g degrees: answer with a position within them\n", 40,
                   ZOR_prompt_answer(), (double)limit, (double)limit);
    }
}

}  // namespace

int DOM_get_def_region(const char* region, Domain* domain) {
    if (domain == nullptr) return 0;
    domain->proj = 1;
    domain->nx = 25;
    domain->ny = 17;
    domain->dx = domain->dy = 1.2f;
    if (region == nullptr) return 0;
    for (const BuiltIn& b : builtin) {
        if (stricmp(region, b.abbr) != 0) continue;
        domain->dx = domain->dy = b.spacing;
        if (strcmp(b.abbr, "var") == 0) {
            // Batch mode has no terminal to ask for the centre.
            if (FLAG_batch()) {
                MESS_print(M_WARN, "The region var asks for its centre, which batch mode cannot answer\n");
                return 0;
            }
            domain->clat = prompt_degrees("Enter the central latitude: ", 90);
            domain->clon = prompt_degrees("Enter the central longitude: ", 360);
        } else {
            domain->clat = b.clat;
            domain->clon = b.clon;
        }
        domain->plon = domain->clon;
        DOM_set_base_prior((float)(domain->ny - 1) * domain->dy);
        FLAG_set(FL_region, 1);
        return 1;
    }
    return 0;
}

// Region file lookup: the file under the resource file_path. Region file
// names come from domain texts and region files: never a command.
static FILE* region_open(const char* file, char* full) {
    full[0] = '\0';
    if (file == nullptr) return nullptr;
    if (FILE_add_path(RES_get("file_path"), file, full) == nullptr) return nullptr;
    FILE* f = FILE_open(full, "r");
    if (f == nullptr) {
        MESS_print(M_DEBUG_D, "Unable to open region file: %s\n", full);
        return nullptr;
    }
    // A directory or an empty file holds no region: told of once, as the
    // file is opened again for every region looked up.
    if (const char* why = FILE_lookup_fault(f)) {
        if (told_lines.insert(std::string(full) + ":").second)
            MESS_print(M_WARN, "Region file %s %s\n", full, why);
        std::fclose(f);
        return nullptr;
    }
    return f;
}

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Region file lines hold at most this many characters and their fields at
// most kFieldLen.
constexpr int kLineLen = 500;
constexpr int kFieldLen = 79;
// The region menu shows abbreviations of at most this many characters.
constexpr int kMenuAbbrLen = 5;

enum class LineKind { End, Skip, Bare, Entry };

// One line of a region file: abbreviation, name, menu switch, domain
// string; a bare domain string has only the abbreviation field.
struct RegionLine {
    std::string abbr, name, domain;
    int sw = 0;
};

// Reads the next line of a region file (lines end in LF, CR LF or CR): End
// at the end of the file or at
// the first empty line, Skip for comments and for lines that are no region
// (with a warning naming the file and line), Bare for a single field (a
// bare domain string), Entry for a region.
LineKind next_line(TextLines& lines, const char* file, int* line_no, RegionLine* out) {
    std::string line;
    if (!lines.next(line)) return LineKind::End;
    const bool cut = (int)line.size() > kLineLen;
    if (cut) line.resize(kLineLen);
    ++*line_no;
    while (!line.empty() && (unsigned char)line.back() <= ' ') line.pop_back();
    if (line.empty()) return LineKind::End;
    if (line[0] == '#') return LineKind::Skip;
    auto bad = [&](const char* why) {
        if (told_lines.insert(std::string(file) + ":" + std::to_string(*line_no)).second)
            MESS_print(M_WARN, "Region file %s line %d: %s; line skipped\n", file, *line_no, why);
        return LineKind::Skip;
    };
    if (cut) return bad("longer than 500 characters");
    std::vector<std::string> fields;
    size_t i = 0;
    while (fields.size() < 4) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') j++;
        fields.push_back(line.substr(i, j - i));
        i = j;
    }
    for (const std::string& field : fields)
        if ((int)field.size() > kFieldLen) return bad("a field longer than 79 characters");
    if (fields.size() == 1) {
        out->abbr = out->domain = fields[0];
        out->name.clear();
        out->sw = 0;
        return LineKind::Bare;
    }
    if (fields.size() < 4) return bad("not an abbreviation, a name, a menu switch and a domain string");
    char* end = nullptr;
    errno = 0;
    long sw = strtol(fields[2].c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || sw < -1000000 || sw > 1000000) return bad("the menu switch is no integer");
    out->abbr = fields[0];
    out->name = fields[1];
    out->sw = (int)sw;
    out->domain = fields[3];
    return LineKind::Entry;
}

}  // namespace

int DOM_search_file(const char* file, const char* str, char* domstr) {
    char full[160];
    std::unique_ptr<FILE, FileCloser> f(region_open(file, full));
    if (!f) return 0;
    TextLines lines(f.get());
    int line_no = 0;
    RegionLine r;
    for (;;) {
        LineKind kind = next_line(lines, full, &line_no, &r);
        if (kind == LineKind::End) return 0;
        if (kind == LineKind::Skip) continue;
        if (kind == LineKind::Bare || str == nullptr || stricmp(str, r.abbr.c_str()) == 0) {
            zor_strlcpy(domstr, r.domain.c_str(), 80);
            return 1;
        }
    }
}

// ---- template matching ----

// Reads a float or int item; an empty item leaves the field missing.
static int read_float(const char* item, float* out) {
    if (item[0] == '\0') return 0;
    float v;
    if (sscanf(item, "%f", &v) != 1) return -1;
    *out = v;
    return 0;
}
// Numbers of points beyond a million fit no plot (and the most negative
// ints would overflow in the sizes worked out from them): no match. So is
// an item that is no whole number ("2.5", "12abc"): read as its first
// digits it would be another size. A whole number may be written with an
// exponent ("1e3").
static int read_int(const char* item, int* out) {
    if (item[0] == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const double v = strtod(item, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) end++;
    if (end == item || *end != '\0' || errno != 0 || !(v >= -1000000 && v <= 1000000) || v != std::floor(v))
        return -1;
    *out = (int)v;
    return 0;
}

static int decode_proj(const char* item, Domain* domain) {
    int code = DOM_proj_str(item);
    if (code == -1) {
        domain->proj = 1;
        return 1;
    }
    domain->proj = code;
    int fc = 0;
    char** fv = nullptr;
    if (parse_string(item, ':', &fc, &fv) != 0) return 0;
    if (fc == 2) {
        domain->plon = (float)atof(fv[1]);
    } else {
        int k = 1;
        if (fc >= 2 && strcmp(fv[1], "e") == 0) {
            domain->ellipse = 1;
            k++;
        }
        if (k < fc) domain->plat = (float)atof(fv[k++]);
        if (k < fc) domain->plon = (float)atof(fv[k++]);
        for (int p = 0; p < 4 && k < fc; p++, k++)
            if (fv[k][0] != '\0') domain->param[p] = (float)atof(fv[k]);
    }
    free_parsed_array(fc, fv);
    return 0;
}

// Station lookup of an id item in a city database ("id:station", or
// "id:file:station"); a station that cannot be found fails the item.
static int decode_id(const char* item, Domain* domain) {
    if (strnicmp(item, "id:", 3) != 0 || strlen(item) < 3) return 1;
    const char* rest = item + 3;
    const char* colon = strchr(rest, ':');
    char file[160] = "sao.cty";
    const char* station = rest;
    if (colon != nullptr) {
        int n = (int)(colon - rest);
        if (n > 159) n = 159;
        memcpy(file, rest, (size_t)n);
        file[n] = '\0';
        station = colon + 1;
    }
    // The name is data: it names a file to read, never a standard stream
    // to wait on (nor a command: the opener runs none).
    if (FILE_is_stdio(file)) {
        MESS_print(M_WARN, "DOM_decode: A city database named in a domain text is read from a file, never from a "
                           "standard stream: %s\n", file);
        return 1;
    }
    for (const IdLookup& l : id_lookups) {
        if (l.item != item) continue;
        if (!l.found) return 1;
        domain->clat = l.lat;
        domain->clon = l.lon;
        return 0;
    }
    float lat = ZOR_MISS, lon = ZOR_MISS;
    bool found = false;
    int num = 0;
    // A database that does not open is told of as it is opened; a station
    // it lacks is told of here.
    const int fd = CTY_open_file(file, &num);
    if (fd >= 0) {
        CTY_close(fd);
        found = CTY_get_loc(file, station, &lat, &lon) == 1;
        if (!found) {
            const char* res = RES_get("city_file");
            const char* name = res != nullptr && *res != '\0' ? res : file;
            char full[FILE_NAME_LEN];
            if (FILE_add_path(RES_get("file_path"), name, full) == nullptr) zor_strlcpy(full, name, sizeof full);
            MESS_print(M_WARN, "DOM_decode: The station %s is not in the city database %s\n", station, full);
        }
    }
    id_lookups.push_back({item, found, lat, lon});
    if (!found) return 1;
    domain->clat = lat;
    domain->clon = lon;
    return 0;
}

// Decodes the domain string of a region one level deeper; -1 when it does
// not decode or the regions nest too deeply.
static int decode_nested(const char* domstr, Domain* domain) {
    if (nest_depth >= kMaxNest) return -1;
    nest_depth++;
    int res = DOM_decode(domstr, domain);
    nest_depth--;
    return res;
}

static int decode_region(const char* item, Domain* domain) {
    if (strncmp(item, "id:", 3) == 0) return 1;
    if (nest_depth >= kMaxNest) return 1;
    int res = 0;
    // A region that no region file and no built-in region knows, or whose
    // domain string does not decode, is not a domain: the caller reports
    // it as invalid instead of plotting on a domain without a centre.
    bool found = true;
    char domstr[80];
    if (strnicmp(item, "fi:", 3) == 0 && strlen(item) > 3) {
        found = DOM_search_file(item + 3, nullptr, domstr) != 0;
        if (found) res = decode_nested(domstr, domain);
    } else if (const char* colon = strchr(item, ':')) {
        char file[160];
        int n = (int)(colon - item);
        if (n > 159) n = 159;
        memcpy(file, item, (size_t)n);
        file[n] = '\0';
        if (colon[1] != '\0') {
            found = DOM_search_file(file, colon + 1, domstr) != 0;
            if (found) res = decode_nested(domstr, domain);
        } else {
            // A file name and ':' alone load that file as the region menu.
            found = DOM_read_menu(file) != 0;
        }
    } else {
        if (DOM_search_file("zor.reg", item, domstr))
            res = decode_nested(domstr, domain);
        else
            found = DOM_get_def_region(item, domain) != 0;
    }
    if (!found || res == -1) return 1;
    FLAG_set(FL_region, res);
    return 0;
}

int DOM_set_params(int paramc, char** paramv, Domain* domain, int i1, int i2, int i3, int i4, int i5,
                   int i6, int i7, int i8) {
    int codes[9] = {i1, i2, i3, i4, i5, i6, i7, i8, 0};
    int len = 0;
    while (len < 8 && codes[len] != 0) len++;
    // Id substitution.
    for (int p = 0; p < len; p++) {
        if (codes[p] == I_CLAT && p < paramc && strnicmp(paramv[p], "id:", 3) == 0 &&
            strlen(paramv[p]) >= 3) {
            codes[p] = I_ID;
            if (p + 1 < len && codes[p + 1] == I_CLON) {
                for (int q = p + 1; q < 8; q++) codes[q] = codes[q + 1];
                codes[8] = 0;
                len--;
            }
        }
    }
    if (len != paramc) return -1;
    DOM_init(domain);
    if (stricmp(paramv[0], "miss") == 0 || stricmp(paramv[0], "none") == 0) return 0;
    int k = 0;
    for (; k < len; k++) {
        const char* item = paramv[k];
        int bad = 0;
        switch (codes[k]) {
            case I_PROJ: bad = decode_proj(item, domain); break;
            case I_PLON: bad = read_float(item, &domain->plon); break;
            case I_CLAT:
                bad = read_float(item, &domain->clat);
                break;
            case I_CLON: bad = read_float(item, &domain->clon); break;
            case I_DX: bad = read_float(item, &domain->dx); break;
            case I_DY: bad = read_float(item, &domain->dy); break;
            case I_NX: bad = read_int(item, &domain->nx); break;
            case I_NY: bad = read_int(item, &domain->ny); break;
            case I_ID: bad = decode_id(item, domain); break;
            case I_REG: bad = decode_region(item, domain); break;
            default: bad = 1; break;
        }
        if (bad) return codes[k];
    }
    if (k < paramc) return k - paramc;
    return 0;
}

namespace {

// What a domain template leaves out and is filled in after it matches.
enum DomFill : unsigned {
    FILL_NONE = 0,
    FILL_POLAR = 1,     // projection polar stereographic
    FILL_SIZE = 2,      // 25 by 17 points
    FILL_SQUARE = 4,    // dy the same as dx
    FILL_STEP = 8,      // spacing 1.2 both ways
    FILL_SHORT = 16,    // projection and centre only: the projection's short form
};

// The templates of domain strings, tried in this order.
struct DomForm {
    int slots[8];
    unsigned fill;
    const char* what;  // debug text
};

const DomForm DOM_FORMS[] = {
    {{I_PROJ, I_PLON, I_CLAT, I_CLON, I_NX, I_NY, I_DX, I_DY}, FILL_NONE, "proj,plon,clat,clon,nx,ny,dx,dy\n"},
    {{I_PROJ, I_CLAT, I_CLON, I_NX, I_NY, I_DX, I_DY}, FILL_NONE, "proj,clat,clon,nx,ny,dx,dy\n"},
    {{I_PROJ, I_PLON, I_CLAT, I_CLON, I_DX, I_DY}, FILL_SIZE, "proj,plon,clat,clon,dx,dy\n"},
    {{I_PROJ, I_CLAT, I_CLON, I_NX, I_NY, I_DX}, FILL_SQUARE, "proj,clat,clon,nx,ny,dx\n"},
    {{I_CLAT, I_CLON, I_NX, I_NY, I_DX, I_DY}, FILL_POLAR, "clat,clon,nx,ny,dx,dy\n"},
    {{I_PROJ, I_CLAT, I_CLON, I_DX, I_DY}, FILL_SIZE, "proj,clat,clon,dx,dy\n"},
    {{I_CLAT, I_CLON, I_NX, I_NY, I_DX}, FILL_POLAR | FILL_SQUARE, "clat,clon,nx,ny,dx\n"},
    {{I_PROJ, I_CLAT, I_CLON, I_DX}, FILL_SIZE | FILL_SQUARE, "proj,clat,clon,dx\n"},
    {{I_CLAT, I_CLON, I_NX, I_NY}, FILL_POLAR | FILL_STEP, "clat,clon,nx,ny\n"},
    {{I_CLAT, I_CLON, I_DX}, FILL_POLAR | FILL_SIZE | FILL_SQUARE, "clat,clon,dx\n"},
    {{I_PROJ, I_CLAT, I_CLON}, FILL_SHORT, "proj,clat,clon\n"},
    {{I_CLAT, I_CLON}, FILL_POLAR | FILL_SIZE | FILL_STEP, "clat,clon\n"},
    {{I_ID}, FILL_POLAR | FILL_SIZE | FILL_STEP, "id:###\n"},
};

// A domain of a projection and its centre only: a size domain reads its
// two sizes from the centre slots; a size that is no number of points
// (missing, not finite or far beyond any plot) makes the domain invalid.
// 1, or -1 invalid.
int short_form(Domain* domain) {
    auto is_size = [](float v) { return std::isfinite(v) && v >= 0 && v <= 1.0e6f; };
    const float step = MAP_proj_row(domain->proj).short_step;
    if (step == 0 && !(is_size(domain->clat) && is_size(domain->clon))) {
        DOM_init(domain);
        return -1;
    }
    if (step == 0) {
        domain->nx = (int)domain->clat;
        domain->ny = (int)domain->clon;
        domain->clat = domain->clon = ZOR_MISS;
    } else {
        domain->dx = domain->dy = step;
        domain->nx = 25;
        domain->ny = 17;
    }
    return 1;
}

// Whether a domain that fits a template can be a grid at all: every value
// a number, at least one point a side where the count is given, and a
// spacing that is not zero along a side of more than one point (a single
// row needs none). A size domain holds no grid.
bool decodable(const Domain& d) {
    if (d.proj == PROJ_SIZE) return true;
    const float values[] = {d.plat, d.plon, d.param[0], d.param[1], d.param[2], d.param[3], d.param[4],
                            d.clat, d.clon, d.dx,       d.dy};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    if ((d.nx != ZOR_MISS && d.nx < 1) || (d.ny != ZOR_MISS && d.ny < 1)) return false;
    return !((d.dx == 0 && d.nx > 1) || (d.dy == 0 && d.ny > 1));
}

// Why a decoded domain is not one a plot can be drawn on (nullptr when it
// is): at least 2 points a side and a spacing given both ways; on a map
// the grid rule of DOM_grid_fault (a diagram's extents may run either way).
const char* plot_fault(const Domain& d) {
    if (d.proj == PROJ_SIZE) return nullptr;
    if (!decodable(d)) return "a value that is no number";
    if (d.nx < 2 || d.ny < 2) return "fewer than 2 points a side";
    if (d.dx == ZOR_MISS || d.dy == ZOR_MISS) return "no spacing";
    if (d.dx == 0 || d.dy == 0) return "a spacing of 0";
    return MAP_proj_is_earth(d.proj) ? DOM_grid_fault(&d, 2) : nullptr;
}

// The first template the words fit, filled in: 1, 2 a region, -1 none.
int decode_forms(int pc, char** pv, Domain* domain) {
    auto dbg = [](const char* m) { MESS_print(M_DEBUG_C, "%2d %s", 0, m); };
    if (stricmp(pv[0], "size") == 0) {
        if (DOM_set_params(pc, pv, domain, I_PROJ, I_NX, I_NY, 0, 0, 0, 0, 0) != 0) return -1;
        dbg("proj,nx,ny\n");
        return 1;
    }
    for (const DomForm& f : DOM_FORMS) {
        const int* c = f.slots;
        if (DOM_set_params(pc, pv, domain, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]) != 0) continue;
        int res = 1;
        if (f.fill & FILL_POLAR) domain->proj = PROJ_POLAR;
        if (f.fill & FILL_SIZE) {
            domain->nx = 25;
            domain->ny = 17;
        }
        if (f.fill & FILL_SQUARE) domain->dy = domain->dx;
        if (f.fill & FILL_STEP) domain->dx = domain->dy = 1.2f;
        if (f.fill & FILL_SHORT) res = short_form(domain);
        dbg(f.what);
        if (res == 1 && !decodable(*domain)) {
            MESS_print(M_DEBUG_C, "DOM_decode: no spacing, no points or a value that is no number\n");
            return -1;
        }
        return res;
    }
    if (DOM_set_params(pc, pv, domain, I_REG, 0, 0, 0, 0, 0, 0, 0) != 0) return -1;
    dbg("reg:REG\n");
    return 2;
}

}  // namespace

int DOM_exact_text(const Domain* d, char* buf, size_t n) {
    if (d == nullptr || buf == nullptr || n == 0) return 0;
    buf[0] = '\0';
    const MapProjection* p = MAP_projection(d->proj);
    if (p == nullptr || p->words[0].word == nullptr || d->param[4] != ZOR_MISS || !decodable(*d)) return 0;
    // The projection word with every field: "e" for the ellipsoid, the
    // pole, four parameters (a missing value as its number); then the
    // centre, the sizes and the spacing. Nine significant digits give a
    // float back exactly.
    std::string t = p->words[0].word;
    if (d->ellipse) t += ":e";
    char num[32];
    for (float v : {d->plat, d->plon, d->param[0], d->param[1], d->param[2], d->param[3]}) {
        std::snprintf(num, sizeof num, ":%.9g", static_cast<double>(v));
        t += num;
    }
    // A word that cannot carry fields (one taken only bare) does not do.
    if (MAP_proj_str(t.c_str()) != d->proj) return 0;
    char rest[160];
    std::snprintf(rest, sizeof rest, ",%.9g,%.9g,%d,%d,%.9g,%.9g", static_cast<double>(d->clat),
                  static_cast<double>(d->clon), d->nx, d->ny, static_cast<double>(d->dx), static_cast<double>(d->dy));
    t += rest;
    if (t.size() + 1 > n) return 0;
    zor_strlcpy(buf, t.c_str(), static_cast<int>(n));
    return 1;
}

const char* DOM_grid_fault(const Domain* d, int least) {
    if (d == nullptr) return "no domain";
    if (d->nx == ZOR_MISS || d->ny == ZOR_MISS || d->nx < least || d->ny < least)
        return least > 1 ? "fewer than 2 points a side" : "no points";
    if (!std::isfinite(d->dx) || !std::isfinite(d->dy) || !(d->dx > 0) || !(d->dy > 0))
        return "a spacing of 0, below 0 or no number";
    const MapProjection& row = MAP_proj_row(d->proj);
    if (!row.earth) {
        // A diagram's mesh only needs extents that stay numbers.
        const double w = (double)d->dx * (d->nx - 1), h = (double)d->dy * (d->ny - 1);
        return w < FLT_MAX && h < FLT_MAX ? nullptr : "a spacing too large to hold";
    }
    // No mesh of the earth is spaced wider than one turn around it.
    const double turn = row.degrees ? 360.0 : 2 * MAP_PI * MAP_EARTH_R;
    if (d->dx > turn || d->dy > turn) return "a spacing wider than the earth";
    // The projection makes its map around the centre, or none at all (a
    // Mercator map centred at a pole).
    const MapProjector proj(*d);
    const MAP_limits& lim = proj.limits();
    if (lim.x_min == ZOR_MISS || !(lim.x_max >= lim.x_min) || !(lim.y_max >= lim.y_min) ||
        !std::isfinite(lim.x_max - lim.x_min) || !std::isfinite(lim.y_max - lim.y_min))
        return "no map of the projection around its centre";
    return nullptr;
}

int DOM_decode(const char* str, Domain* domain) {
    Domain dummy;
    if (domain == nullptr) domain = &dummy;
    DOM_init(domain);
    if (str == nullptr || *str == '\0' || stricmp(str, "miss") == 0) return ZOR_MISS;
    if (nest_depth == 0) id_lookups.clear();
    int pc = 0;
    char** pv = nullptr;
    if (parse_string(str, ',', &pc, &pv) != 0) {
        // Only separators: nothing fits.
        pc = 0;
    }
    MESS_print(M_DEBUG_C, "******** PARSING DOMAIN: %d %s\n", pc, str);
    const int res = pc > 0 ? decode_forms(pc, pv, domain) : -1;
    free_parsed_array(pc, pv);
    if (res == -1) {
        // Nothing of the templates that were tried stays behind; a region
        // nested inside another is reported once, by the outermost decode.
        DOM_init(domain);
        if (nest_depth == 0) MESS_print(M_WARN, "DOM_decode: Invalid plot domain\n");
    }
    FLAG_set(FL_region, res);
    FILE_set_key('r', str);
    // A domain without a height (invalid, or a size only) leaves the
    // threshold alone.
    if (domain->ny != ZOR_MISS && domain->dy != ZOR_MISS) DOM_set_base_prior((float)(domain->ny - 1) * domain->dy);
    return res;
}

// ---- printing and comparing ----

int DOM_print(M_type mess, Domain* domain) {
    if (domain == nullptr || !MESS_check(mess)) return 0;
    MESS_print(mess, "%s", proj_name(domain->proj));
    if (domain->ellipse) MESS_print(mess, ":e");
    float f[5] = {domain->plat, domain->plon, domain->param[0], domain->param[1], domain->param[2]};
    for (float v : f) {
        if (v != ZOR_MISS)
            MESS_print(mess, ":%3.3f", v);
        else
            MESS_print(mess, ":");
    }
    MESS_print(mess, ",%3.3f,%3.3f,%d,%d,%4.4f,%4.4f\n", domain->clat, domain->clon, domain->nx, domain->ny,
               domain->dx, domain->dy);
    return 0;
}

static bool pole_equal(float p1, float c1, float p2, float c2) {
    float a = p1 == ZOR_MISS ? c1 : p1;
    float b = p2 == ZOR_MISS ? c2 : p2;
    return a == b;
}

int DOM_comp_proj(Domain* d1, Domain* d2) {
    if (d1 == nullptr || d2 == nullptr) return 0;
    if (d1->proj != d2->proj) return 0;
    if (!pole_equal(d1->plat, d1->clat, d2->plat, d2->clat)) return 0;
    if (!pole_equal(d1->plon, d1->clon, d2->plon, d2->clon)) return 0;
    for (int i = 0; i < 5; i++)
        if (d1->param[i] != d2->param[i]) return 0;
    return d1->ellipse == d2->ellipse ? 1 : 0;
}

int DOM_comp(Domain* d1, Domain* d2) {
    if (d1 == nullptr || d2 == nullptr) return 0;
    if (d1->proj != d2->proj || d1->clat != d2->clat) return 0;
    if (!pole_equal(d1->plat, d1->clat, d2->plat, d2->clat)) return 0;
    if (d1->clon != d2->clon) return 0;
    if (!pole_equal(d1->plon, d1->clon, d2->plon, d2->clon)) return 0;
    if (d1->dx != d2->dx || d1->dy != d2->dy || d1->nx != d2->nx || d1->ny != d2->ny) return 0;
    for (int i = 0; i < 5; i++)
        if (d1->param[i] != d2->param[i]) return 0;
    return d1->ellipse == d2->ellipse ? 1 : 0;
}

float DOM_aspect(Domain* d) {
    if (d && d->nx > 1 && d->ny > 1) return (float)(d->nx - 1) / (float)(d->ny - 1);
    return 1;
}

// ---- region menu and plot domain choice ----

namespace {

void menu_builtin() {
    for (int i = 0; i < MENU_SIZE; i++) region_menu[i] = MENU_item{nullptr, nullptr, 0, {0}};
    region_menu[0] = MENU_item{"Return to previous menu", "back", 0, {1}};
    int i = 1;
    for (const BuiltIn& b : builtin) region_menu[i++] = MENU_item{b.name, b.abbr, 1, {1}};
    menu_ready = true;
}

void menu_init() {
    if (!menu_ready) menu_builtin();
}

}  // namespace

int DOM_set_prompt_region(int val) {
    prompt_switch = val;
    return 0;
}

int DOM_read_menu(const char* file) {
    menu_init();
    char full[160];
    std::unique_ptr<FILE, FileCloser> f(region_open(file, full));
    if (!f) return 0;
    TextLines lines(f.get());
    if (loaded_regions == 0)
        for (int i = 1; i < 20; i++) region_menu[i] = MENU_item{nullptr, nullptr, 0, {0}};
    int entry = 1;
    int line_no = 0;
    RegionLine r;
    while (entry < 20) {
        LineKind kind = next_line(lines, full, &line_no, &r);
        if (kind == LineKind::End) break;
        if (kind != LineKind::Entry || r.sw == 0) continue;  // a switch of 0: searchable, not shown
        if ((int)r.abbr.size() > kMenuAbbrLen) {
            MESS_print(M_WARN, "Region file %s line %d: abbreviation %s longer than %d characters, not shown\n", full,
                       line_no, r.abbr.c_str(), kMenuAbbrLen);
            continue;
        }
        zor_strlcpy(menu_abbr[entry], r.abbr.c_str(), sizeof menu_abbr[entry]);
        zor_strlcpy(menu_name[entry], r.name.c_str(), sizeof menu_name[entry]);
        fill_string(menu_name[entry], '_', ' ');
        region_menu[entry] = MENU_item{menu_name[entry], menu_abbr[entry], entry, {r.sw}};
        entry++;
    }
    region_menu[entry] = MENU_item{nullptr, nullptr, 0, {0}};
    loaded_regions = entry;
    return 1;
}

int DOM_print_file(const char* file) {
    char full[160];
    std::unique_ptr<FILE, FileCloser> f(region_open(file, full));
    if (!f) return 0;
    TextLines lines(f.get());
    MESS_print(M_PRINT, " Abbr    Description\n");
    int line_no = 0;
    RegionLine r;
    for (;;) {
        LineKind kind = next_line(lines, full, &line_no, &r);
        if (kind == LineKind::End) break;
        if (kind == LineKind::Skip) continue;
        MESS_print(M_PRINT, "%-8s %-50s\n", r.abbr.c_str(), r.name.c_str());
    }
    return 0;
}

const char* DOM_get_region_name(int region) {
    menu_init();
    if (region < 0 || region >= MENU_SIZE) return nullptr;
    for (int i = 0; i <= region; i++)
        if (region_menu[i].name == nullptr) return nullptr;
    return region_menu[region].name;
}

// DOM_decode of a plot domain: a domain that decodes but cannot be drawn
// on (a single row or column, no spacing, a negative or huge spacing on a
// map, a map the projection cannot make there) is invalid as a plot
// domain; the message says why.
static int decode_plot(const char* str, Domain* domain) {
    const int res = DOM_decode(str, domain);
    const char* fault = res < 1 ? nullptr : plot_fault(*domain);
    if (fault == nullptr) return res;
    DOM_init(domain);
    MESS_print(M_WARN, "DOM_decode: Invalid plot domain: %s\n", fault);
    FLAG_set(FL_region, -1);
    return -1;
}

int DOM_get_region(Domain* domain, int flag) {
    DOM_init(domain);
    const char* pd = RES_get("plot_domain");
    const char* re = RES_get("region");
    if ((flag == 1 || flag == 3 || flag == 4) && pd != nullptr) return decode_plot(pd, domain);
    if (re != nullptr) return decode_plot(re, domain);
    if (flag == 4) {
        menu_init();
        if (loaded_regions == 0) DOM_read_menu("zor.reg");
        if (region_menu[1].abbr != nullptr) return decode_plot(region_menu[1].abbr, domain);
    }
    return 0;
}

int DOM_get_grid_domain(Domain* domain) {
    DOM_init(domain);
    for (const char* name : {"grid_domain", "region", "plot_domain"}) {
        const char* v = RES_get(name);
        if (v != nullptr) return DOM_decode(v, domain);
    }
    return 0;
}

// A domain given beforehand (resource or batch default) must decode: the
// program cannot ask again.
static int decode_given(const char* str, Domain* domain) {
    // A private copy: decoding may look resources up again.
    std::string text = str != nullptr ? str : "";
    int res = decode_plot(str != nullptr ? text.c_str() : nullptr, domain);
    prompt_switch = 0;
    if (res == -1) {
        MESS_print(M_ERROR, "Invalid domain\n");
        ZOR_exit(43);
    }
    return res;
}

int DOM_prompt_region(Domain* domain, int flag) {
    if (prompt_switch == 0) return 0;
    const char* pd = RES_get("plot_domain");
    if (flag == 1 && pd != nullptr) {
        DOM_init(domain);
        int res = decode_given(pd, domain);
        if (res > 0) return res;
    }
    const char* re = RES_get("region");
    if (re != nullptr) {
        int res = decode_given(re, domain);
        if (res > 0) return res;
    }
    menu_init();
    if (loaded_regions == 0) DOM_read_menu("zor.reg");
    if (FLAG_batch()) return decode_given(region_menu[1].abbr, domain);
    for (int attempt = 0; attempt < 5; attempt++) {
        char answer[81] = "";
        int choice = MENU_process("\n        Region Menu\n", region_menu, menu_variant, "Enter the region: ", answer,
                                  MENU_EXIT | MENU_MAIN);
        if (stricmp(answer, "list") == 0) {
            DOM_print_file("zor.reg");
            continue;
        }
        if (choice == -1) ZOR_exit(0);
        if (choice == 0) return 0;
        int res = decode_plot(answer, domain);
        if (res != -1) return res;
        MESS_print(M_WARN, "Invalid domain\n");
    }
    return -1;
}
