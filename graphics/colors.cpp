// Colour table files, colour names and attribute strings.
#include "graphics/colors.h"
#include "graphics/colors_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/mess_list.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_text.h"
#include "graphics/gks_tool.h"

namespace {

// One entry of the colour table: components 0 to 1.
struct RGB {
    char name[CLR_NAME_LEN + 1];
    float red;
    float grn;
    float blu;
};

// The colour table read last.
struct ColorTable {
    RGB table[CLR_MAX_COLORS] = {};
    int num_colors = 0;  // entries in use: 0 to num_colors - 1
    int num_fill = 0;    // leading entries that are contour fill colours
};
constinit ColorTable ct;

// A readable colour worked out before: the colour asked for and the
// background (8-bit components), and the index that answered with the
// components it had then.
struct Readable {
    int ind;
    int asked[3];
    int back[3];
    int answer;
    int answer_rgb[3];
};
// The answers kept at most, and the answers.
constexpr size_t kReadableKept = 32;
struct ReadableCache {
    Readable kept[kReadableKept] = {};
    size_t num = 0;
    size_t next = 0;  // the slot replaced next once all are in use
};
constinit ReadableCache readable_cache;

// Colour table lines are read up to this many characters.
constexpr int kLineLen = 100;
// Names of entries below this index survive a reload unless a file
// defines them again.
constexpr int kKeptNames = 16;

struct PrintColor {
    const char* name;
    int ind;
};
const PrintColor print_colors[] = {{"pblk", 500},  {"pbblk", 501}, {"ptblk", 502},
                                   {"pwht", 503},  {"pbwht", 504}, {"ptwht", 505},
                                   {"pgry", 506},  {"pbgry", 507}, {"ptgry", 508}};
constexpr int kFirstPrint = 500;
constexpr int kLastPrint = 508;

// Defines a new colour on the open workstation, so that it can be drawn at
// once.
void define_on_workstation(int ind, float red, float grn, float blu) { GPH_set_color(ind, red, grn, blu); }

// The font number of a "fo=" font name: a number, or the short name of an
// entry of the kernel's font list (font 1 for a name the list lacks).
int font_index(const char* name) { return gget_font_index(name); }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a colour table file under the resource file_path into full (the
// name tried). A name from the list is a file: never a command pipe or a
// standard stream.
File open_table(const std::string& name, char* full) {
    full[0] = '\0';
    if (name.empty() || FILE_add_path(RES_get("file_path"), name.c_str(), full) == nullptr) return nullptr;
    if (FILE_is_stdio(full)) return nullptr;
    return File(FILE_open(full, "r"));
}

// Reads one line into line without its line end (LF, CR LF or CR); a longer
// line is cut at kLineLen characters (*cut set). False at the end of the
// file.
bool read_line(TextLines& lines, std::string& line, bool* cut) {
    if (!lines.next(line)) return false;
    *cut = line.size() > (size_t)kLineLen;
    if (*cut) line.resize(kLineLen);
    return true;
}

// Trailing carriage returns and blanks go.
void trim_end(std::string& s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// A component read from a file, kept within 0 to 1.
float clamp_component(float v, bool* clamped) {
    if (!(v >= 0)) {  // also NaN
        *clamped = true;
        return 0;
    }
    if (v > 1) {
        *clamped = true;
        return 1;
    }
    return v;
}

// Two hexadecimal digits.
bool hex_pair(const char* s, int* v) {
    if (!std::isxdigit(static_cast<unsigned char>(s[0])) || !std::isxdigit(static_cast<unsigned char>(s[1])))
        return false;
    char buf[3] = {s[0], s[1], '\0'};
    *v = (int)std::strtol(buf, nullptr, 16);
    return true;
}

// A colour index: decimal digits and nothing else ("12abc" and "1e30" are
// no index, and so no colour).
bool index_text(const char* s) {
    if (s == nullptr || s[0] == '\0') return false;
    for (; *s != '\0'; s++)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

// Three decimal digits, 0 to 255.
bool dec_triple(const char* s, int* v) {
    for (int i = 0; i < 3; i++)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    *v = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
    return *v <= 255;
}

void set_entry(int ind, const char* name, float red, float grn, float blu) {
    zor_strlcpy(ct.table[ind].name, name != nullptr ? name : "", sizeof ct.table[ind].name);
    ct.table[ind].red = red;
    ct.table[ind].grn = grn;
    ct.table[ind].blu = blu;
}

// Begins with a number: optional sign and a digit.
bool begins_number(const char* s) {
    while (*s == ' ' || *s == '\t') s++;
    if (*s == '-' || *s == '+') s++;
    return std::isdigit(static_cast<unsigned char>(*s)) != 0;
}

}  // namespace

namespace {
// The colour texts already refused: an attribute is parsed again for
// every plot and item, and the refusal is said once.
std::set<std::string> refused_colors;
// The colour texts refused for a resource: the same text met again in an
// attribute that names no resource (one made from the resource's value) is
// the same refusal.
std::set<std::string> refused_names;
// How many colour texts each resource (and "" for the others) has had
// refused: a list of any length is told for its first few only.
std::map<std::string, int> refused_count;

// Whether the refusal of one more colour text of `what` (a resource, or
// NULL) is told: the first kMessListTold are, the next says that the rest
// are not.
bool tell_refused(const char* what) {
    const int n = ++refused_count[what != nullptr ? what : ""];
    if (n == kMessListTold + 1) {
        const char* opt = what != nullptr ? RES_option_text(what) : nullptr;
        MESS_print(M_WARN, "More colours%s%s%s that name no colour are refused without a warning\n",
                   what != nullptr ? " of " : "", what != nullptr ? (opt != nullptr ? "-" : what) : "",
                   opt != nullptr ? opt : "");
    }
    return n <= kMessListTold;
}
}  // namespace

void CLR_reset_module() {
    for (RGB& e : ct.table) e = RGB{};
    ct.num_colors = 0;
    ct.num_fill = 0;
    readable_cache = ReadableCache{};
    refused_colors.clear();
    refused_names.clear();
    refused_count.clear();
}
ZOR_RESET_REGISTER(504, CLR_reset_module)

namespace {

// The colour of an entry's text after its index: a name and three
// components (kept between 0 and 1), or a name and #rrggbb; black without
// a name, after a warning, for anything else.
void parse_entry(const char* body, const char* file, int line_no, int entry, char* name, float* red, float* grn,
                 float* blu) {
    int n = std::sscanf(body, "%19s %f %f %f", name, red, grn, blu);
    bool clamped = false;
    if (n == 4) {
        *red = clamp_component(*red, &clamped);
        *grn = clamp_component(*grn, &clamped);
        *blu = clamp_component(*blu, &clamped);
    } else {
        char code[8] = "";
        n = std::sscanf(body, "%19s #%7s", name, code);
        int r = 0, g = 0, b = 0;
        if (n == 2 && hex_pair(code, &r) && hex_pair(code + 2, &g) && hex_pair(code + 4, &b)) {
            *red = (float)r / 255;
            *grn = (float)g / 255;
            *blu = (float)b / 255;
        } else {
            MESS_print(M_WARN, "CLR_read_table: %s line %d: not a colour, entry %d is black\n", file, line_no, entry);
            name[0] = '\0';
            *red = *grn = *blu = 0;
        }
    }
    if (clamped)
        MESS_print(M_WARN, "CLR_read_table: %s line %d: components lie between 0 and 1\n", file, line_no);
}

// Reads table file `file` (number fi of the list) into the entries from
// `first` on, raising *highest to the last entry it counts. The "end"
// line of the first file marks the end of the fill colours: its entry
// number, or -1 without one.
int read_table_file(FILE* f, const char* file, int fi, int first, int* highest) {
    int next = 0;
    int end_mark = -1;
    int line_no = 0;
    std::string line;
    bool cut = false;
    TextLines lines(f);
    while (read_line(lines, line, &cut)) {
        line_no++;
        if (first + next >= CLR_MAX_COLORS) continue;
        if (cut)
            MESS_print(M_WARN, "CLR_read_table: %s line %d: longer than %d characters, cut\n", file, line_no,
                       kLineLen);
        trim_end(line);
        // Raised before the line is looked at: a trailing comment or blank
        // line counts the entry that would come next.
        if (first + next > *highest) *highest = first + next;
        const char* text = line.c_str();
        if (text[0] == '#') continue;
        if (fi == 0 && stricmp(text, "end") == 0) {
            end_mark = next;
            continue;
        }
        int ind = next;
        const char* body = text;
        if (begins_number(text)) {
            char* after = nullptr;
            errno = 0;
            long v = std::strtol(text, &after, 10);
            body = after;
            ind = (errno != 0 || v < -CLR_MAX_COLORS || v > CLR_MAX_COLORS) ? -CLR_MAX_COLORS - 1 : (int)v;
        }
        if (first + ind < 0 || first + ind >= CLR_MAX_COLORS) continue;
        next = ind;
        char name[CLR_NAME_LEN + 1] = "";
        float red = 0, grn = 0, blu = 0;
        parse_entry(body, file, line_no, first + next, name, &red, &grn, &blu);
        set_entry(first + next, name, red, grn, blu);
        next++;
    }
    return end_mark;
}

}  // namespace

int CLR_read_table(const char* filename) {
    bool from_resource = false;
    const char* list = filename;
    if (list == nullptr || list[0] == '\0') {
        list = RES_get("color_table");
        from_resource = list != nullptr && list[0] != '\0';
        if (!from_resource) list = "zor.clr";
    }
    // A private copy: the resource text may change while the files are read.
    std::string list_text = list;
    int fc = 0;
    char** fv = nullptr;
    if (parse_string(list_text.c_str(), ',', &fc, &fv) != 0) fc = 0;

    bool any_open = false;
    int highest = -1;
    int reached = 0;  // entry count reached by the earlier files of the list
    // The files that open but hold no table: each named once, with why.
    std::vector<std::string> faults;
    for (int fi = 0; fi < fc; fi++) {
        char full[FILE_NAME_LEN];
        File f = open_table(fv[fi], full);
        if (!f) continue;
        if (const char* why = FILE_lookup_fault(f.get())) {
            faults.push_back(std::string(full) + " " + why);
            continue;
        }
        if (!any_open) {
            // Only a list that loads replaces the names of the upper entries.
            for (int i = kKeptNames; i < CLR_MAX_COLORS; i++) ct.table[i].name[0] = '\0';
            any_open = true;
        }
        const int end_mark = read_table_file(f.get(), fv[fi], fi, reached, &highest);
        ct.num_colors = highest + 1;
        reached = ct.num_colors;
        if (fi == 0 && from_resource) ct.num_fill = end_mark >= 0 ? end_mark : highest;
    }
    std::string told;
    for (const std::string& fault : faults) {
        if (any_open)
            MESS_print(M_WARN, "CLR_read_table: colour table %s: passed over\n", fault.c_str());
        else
            told += (told.empty() ? " (" : ", ") + fault;
    }
    if (!told.empty()) told += ")";
    if (!any_open)
        MESS_print(M_WARN, "CLR_read_table: no colour table file opens: %s%s%s; the colours stay as they were\n",
                   list_text.c_str(), told.c_str(), from_resource ? " (-ct)" : "");
    free_parsed_array(fc, fv);
    return any_open ? 0 : -1;
}

int CLR_clear_table() {
    ct.num_colors = 0;
    return 0;
}

int CLR_add(const char* name, float red, float grn, float blu) {
    if (ct.num_colors >= CLR_MAX_COLORS) return -1;
    int ind = ct.num_colors;
    set_entry(ind, name, red, grn, blu);
    define_on_workstation(ind, red, grn, blu);
    ct.num_colors++;
    return ind;
}

int CLR_get_ind(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    if (stricmp(name, "end") == 0) return -2;
    if (stricmp(name, "none") == 0 || stricmp(name, "off") == 0 || stricmp(name, "back") == 0) return -1;
    for (const PrintColor& p : print_colors)
        if (stricmp(name, p.name) == 0) return p.ind;
    for (int i = 0; i < ct.num_colors; i++)
        if (stricmp(name, ct.table[i].name) == 0) return i;
    size_t len = std::strlen(name);
    if (name[0] == '#' && len == 7) {
        int r, g, b;
        if (!hex_pair(name + 1, &r) || !hex_pair(name + 3, &g) || !hex_pair(name + 5, &b)) return -1;
        return CLR_add(name, (float)r / 255, (float)g / 255, (float)b / 255);
    }
    if (name[0] == '#' && len == 10) {
        int r, g, b;
        if (!dec_triple(name + 1, &r) || !dec_triple(name + 4, &g) || !dec_triple(name + 7, &b)) return -1;
        return CLR_add(name, (float)r / 255, (float)g / 255, (float)b / 255);
    }
    if (index_text(name)) {
        errno = 0;
        long v = std::strtol(name, nullptr, 10);
        if (errno == 0 && ((v >= 0 && v < ct.num_colors) || (v >= kFirstPrint && v <= kLastPrint))) return (int)v;
        // An index past the table names no colour: the workstation has none
        // defined there (or one of an earlier table), and the table's
        // lookups would give its last entry instead. Refused, with a word
        // (once), since the result -1 draws nothing.
        if (refused_colors.insert(std::string("\nindex\n") + name).second && tell_refused(nullptr))
            MESS_print(M_WARN, "CLR_get_ind: colour %s is not in the colour table of %d colours\n", name,
                       ct.num_colors);
        return -1;
    }
    return -1;
}

int CLR_get_ind_or(const char* name, int keep, const char* what) {
    // A resource's index past the table is told below, naming the resource,
    // not by the lookup.
    if (what != nullptr && index_text(name) && ct.num_colors > 0)
        refused_colors.insert(std::string("\nindex\n") + name);
    const int ind = CLR_get_ind(name);
    if (ind != -1 || name == nullptr || name[0] == '\0') return ind;
    if (stricmp(name, "none") == 0 || stricmp(name, "off") == 0 || stricmp(name, "back") == 0) return ind;
    // Before a colour table is loaded no name can be judged.
    if (ct.num_colors == 0) return ind;
    // An index past the table was refused by the lookup already, unless it
    // is a resource's: that is told here, naming it.
    const bool index = index_text(name) && what == nullptr;
    const std::string key = std::string(what != nullptr ? what : "") + '\n' + name;
    const bool told = what == nullptr && refused_names.count(name) != 0;
    if (!index && !told && refused_colors.insert(key).second) {
        if (what != nullptr) refused_names.insert(name);
        if (!tell_refused(what)) return keep;
        const char* who = what != nullptr ? what : "colour";
        // The option that sets the resource, for a colour of one.
        const char* opt = what != nullptr ? RES_option_text(what) : nullptr;
        const std::string option = opt != nullptr ? std::string(" (-") + opt + ")" : "";
        if (name[0] == '#' && ct.num_colors >= CLR_MAX_COLORS)
            MESS_print(M_WARN, "%s %s: the colour table is full (%d colours)%s; the colour is kept as it was\n", who,
                       name, CLR_MAX_COLORS, option.c_str());
        else if (index_text(name))
            MESS_print(M_WARN, "%s %s: no such colour%s: the colour table holds %d colours; the colour is kept as it "
                       "was\n", who, name, option.c_str(), ct.num_colors);
        else
            MESS_print(M_WARN, "%s %s: no such colour%s; the colour is kept as it was. Colours are the names of the "
                       "colour table (zor.clr, -ct), #rrggbb codes of six hexadecimal digits or colour indices\n",
                       who, name, option.c_str());
    }
    return keep;
}

const char* CLR_get_name(int ind) {
    if (ind < 0 || ct.num_colors == 0) return "";
    if (ind >= ct.num_colors) ind = ct.num_colors - 1;
    return ct.table[ind].name;
}

int CLR_get_rgb(int ind, float* red, float* grn, float* blu) {
    float r = 0, g = 0, b = 0;
    if (ind >= 0 && ct.num_colors > 0) {
        if (ind >= ct.num_colors) ind = ct.num_colors - 1;
        r = ct.table[ind].red;
        g = ct.table[ind].grn;
        b = ct.table[ind].blu;
    }
    if (red != nullptr) *red = r;
    if (grn != nullptr) *grn = g;
    if (blu != nullptr) *blu = b;
    return 0;
}

int CLR_get_num() { return ct.num_colors; }
int CLR_get_num_fill() { return ct.num_fill; }

// ---- attribute records ----

int ATTRIB_init(Gattribs* attrib) {
    if (attrib == nullptr) return 0;
    attrib->color = ZOR_MISS;
    attrib->width = ZOR_MISS_F;
    attrib->height = ZOR_MISS_F;
    attrib->expan = ZOR_MISS_F;
    attrib->style = ZOR_MISS;
    attrib->fill_pat = ZOR_MISS;
    attrib->font = ZOR_MISS;
    return 0;
}

namespace {

// Line style words, whole word, any case; else the number.
int parse_style(const char* s) {
    static const char* const words[] = {"sol", "dsh", "lsdsh", "llsdsh", "dot"};
    for (int i = 0; i < 5; i++)
        if (stricmp(s, words[i]) == 0) return i + 1;
    return std::atoi(s);
}

bool keyword(const char* item, const char* key) { return strnicmp(item, key, 3) == 0; }

// A width, height or expansion: multiples of the plot's own sizes, so that
// beyond this the drawing leaves every number range a device can take.
constexpr float kMaxSize = 1000;

// Sets *out to the size that `text` (within the attribute `item`) begins
// with; a number that is not finite or too large to draw is refused with a
// warning and leaves *out.
void size_of(const char* item, const char* text, float* out) {
    const float v = std::strtof(text, nullptr);
    if (!(v >= -kMaxSize && v <= kMaxSize)) {
        MESS_print(M_WARN, "ATTRIB_parse: A number from %g to %g expected, item ignored: %s\n",
                   static_cast<double>(-kMaxSize), static_cast<double>(kMaxSize), item);
        return;
    }
    *out = v;
}

// One item of an attribute string; `what` names the resource it comes
// from (NULL: a default or a caller's string).
void parse_item(const char* item, Gattribs* a, const char* what) {
    if (keyword(item, "co=")) {
        a->color = CLR_get_ind_or(item + 3, a->color, what);
    } else if (keyword(item, "wi=")) {
        size_of(item, item + 3, &a->width);
    } else if (keyword(item, "st=")) {
        a->style = parse_style(item + 3);
    } else if (keyword(item, "fo=")) {
        a->font = font_index(item + 3);
    } else if (keyword(item, "fi=") || keyword(item, "fp=")) {
        a->fill_pat = ATTR_parse_fill_pat(item + 3);
    } else if (keyword(item, "sc=") || keyword(item, "hi=")) {
        size_of(item, item + 3, &a->height);
    } else if (keyword(item, "te=")) {
        size_of(item, item + 3, &a->expan);
    } else {
        switch (item[0]) {
            case 'w': size_of(item, item + 1, &a->width); break;
            case 's': a->style = std::atoi(item + 1); break;
            case 't': a->font = std::atoi(item + 1); break;
            case 'f': a->fill_pat = item[1] == 'M' ? ZOR_MISS : std::atoi(item + 1); break;
            case 'h': size_of(item, item + 1, &a->height); break;
            case 'e': size_of(item, item + 1, &a->expan); break;
            default: break;  // not an attribute: ignored
        }
    }
}

}  // namespace

namespace {

// ATTRIB_parse, with the name of the resource the string comes from for
// the messages.
void parse_attrib(const char* str, Gattribs* attrib, const char* what) {
    if (str == nullptr || str[0] == '\0' || attrib == nullptr) return;
    int n = 0;
    char** items = nullptr;
    if (parse_string(str, ':', &n, &items) != 0) return;
    int k = 0;
    if (items[0][0] != '\0' && std::strchr(items[0], '=') == nullptr) {
        attrib->color = CLR_get_ind_or(items[0], attrib->color, what);
        k = 1;
    }
    for (; k < n; k++) parse_item(items[k], attrib, what);
    free_parsed_array(n, items);
}

}  // namespace

int ATTRIB_parse(const char* str, Gattribs* attrib) {
    parse_attrib(str, attrib, nullptr);
    return 0;
}

int ATTRIB_parse_of(const char* str, Gattribs* attrib, const char* resrc) {
    parse_attrib(str, attrib, resrc);
    return 0;
}

int ATTRIB_get(const char* resrc, const char* def, Gattribs* attrib) {
    parse_attrib(def, attrib, nullptr);
    const char* value = resrc != nullptr ? RES_get(resrc) : nullptr;
    if (value == nullptr) return 0;
    // A private copy: parsing may look resources up again.
    std::string text = value;
    parse_attrib(text.c_str(), attrib, resrc);
    return 1;
}

int ATTRIB_update(Gattribs* attr1, const Gattribs* attr2) {
    if (attr1 == nullptr || attr2 == nullptr) return 0;
    if (attr2->color != ZOR_MISS) attr1->color = attr2->color;
    if (attr2->width != ZOR_MISS_F) attr1->width = attr2->width;
    if (attr2->height != ZOR_MISS_F) attr1->height = attr2->height;
    if (attr2->expan != ZOR_MISS_F) attr1->expan = attr2->expan;
    if (attr2->style != ZOR_MISS) attr1->style = attr2->style;
    if (attr2->fill_pat != ZOR_MISS) attr1->fill_pat = attr2->fill_pat;
    if (attr2->font != ZOR_MISS) attr1->font = attr2->font;
    return 0;
}

int ATTRIB_print(const Gattribs* attrib) {
    if (attrib == nullptr) return 0;
    MESS_print(M_PRINT, "Color: %d\n", attrib->color);
    MESS_print(M_PRINT, "Style: %d\n", attrib->style);
    MESS_print(M_PRINT, "Height: %5.2f\n", attrib->height);
    MESS_print(M_PRINT, "Width: %5.2f\n", attrib->width);
    MESS_print(M_PRINT, "Expansion: %5.2f\n", attrib->expan);
    MESS_print(M_PRINT, "Fill: %d\n", attrib->fill_pat);
    MESS_print(M_PRINT, "Font: %d\n", attrib->font);
    return 0;
}

int ATTR_parse_fill_pat(const char* str) {
    if (str == nullptr) return ZOR_MISS;
    struct Pat {
        const char* word;
        const char* sign;
        int pat;
    };
    static const Pat pats[] = {{"sol", nullptr, 0}, {"st", nullptr, 1},  {"ost", nullptr, 2}, {"rst", nullptr, 3},
                               {"lst", nullptr, 4}, {"vln", "||", 5},    {"dlr", "\\\\", 6},  {"drl", "//", 7},
                               {"hln", "--", 8},    {"hat", "XX", 9},    {"clr", "0%", 10}};
    for (const Pat& p : pats)
        if (stricmp(str, p.word) == 0 || (p.sign != nullptr && stricmp(str, p.sign) == 0)) return p.pat;
    if (str[0] >= '1' && str[0] <= '9' && str[1] == '%' && str[2] == '\0') return 10 + (str[0] - '0');
    return std::atoi(str);
}

int ATTR_parse_marker(const char* str) {
    if (str == nullptr) return ZOR_MISS;
    struct Mark {
        const char* prefix;
        int type;
    };
    static const Mark marks[] = {{"pnt", 1},  {".", 1},    {"plus", 2}, {"+", 2},      {"star", 3}, {"*", 3},
                                 {"crcl", 4}, {"circle", 4}, {"o", 4},  {"x", 5},      {"sqr", 6},  {"square", 6},
                                 {"#", 6},    {"tri", 7},  {"^", 7},    {"itri", 9},   {"v", 9},    {"dot", 8}};
    for (const Mark& m : marks)
        if (strnicmp(str, m.prefix, (int)std::strlen(m.prefix)) == 0) return m.type;
    return std::atoi(str);
}

// ---- contrast ----

double CLR_luminance(float red, float grn, float blu) {
    const float c[3] = {red, grn, blu};
    double l[3];
    for (int k = 0; k < 3; k++) {
        double v = std::isfinite(c[k]) ? std::clamp(static_cast<double>(c[k]), 0.0, 1.0) : 0.0;
        l[k] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

double CLR_contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

namespace {

// The contrast a changed colour is made to reach: a little above the
// least one, so that components written with two decimals keep it.
constexpr double kReadableAim = CLR_MIN_CONTRAST + 0.2;
// Colours whose components differ by less than this are grays.
constexpr int kGraySpread = 16;

int byte_of(float v) { return static_cast<int>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255)); }

void bytes_of(int ind, int out[3]) {
    float r = 0, g = 0, b = 0;
    gget_color_rgb(ind, &r, &g, &b);
    out[0] = byte_of(r);
    out[1] = byte_of(g);
    out[2] = byte_of(b);
}

double luminance_of(const int c[3]) {
    return CLR_luminance(static_cast<float>(c[0]) / 255, static_cast<float>(c[1]) / 255, static_cast<float>(c[2]) / 255);
}

bool same(const int a[3], const int b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The table entry of exactly these components, else a new one named by
// them; -1 when the table is full.
int index_of(const int c[3]) {
    for (int i = 0; i < ct.num_colors; i++) {
        const RGB& e = ct.table[i];
        if (byte_of(e.red) == c[0] && byte_of(e.grn) == c[1] && byte_of(e.blu) == c[2]) {
            int k[3];
            bytes_of(i, k);
            if (same(k, c)) return i;
        }
    }
    // A new entry must not take an index that the kernel's colours already
    // use outside the table.
    if (ct.num_colors <= gget_max_colr()) return -1;
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", c[0], c[1], c[2]);
    return CLR_add(name, static_cast<float>(c[0]) / 255, static_cast<float>(c[1]) / 255,
                   static_cast<float>(c[2]) / 255);
}

// The components that draw `c` readably on background `back`.
void readable_components(const int c[3], const int back[3], int out[3]) {
    const double lb = luminance_of(back);
    // A light background darkens, a dark one lightens.
    const bool darken = CLR_contrast(lb, 0.0) >= CLR_contrast(lb, 1.0);
    const int spread = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
    if (spread >= kGraySpread) {
        // The hue kept, moved towards black or white in steps until the
        // contrast is reached.
        for (int step = 1; step <= 20; step++) {
            const double t = step / 20.0;
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<int>(std::lround(darken ? c[k] * (1 - t) : c[k] + (255 - c[k]) * t));
            if (CLR_contrast(luminance_of(out), lb) >= kReadableAim) return;
        }
    }
    const int v = darken ? 0 : 255;
    out[0] = out[1] = out[2] = v;
}

}  // namespace

int CLR_readable(int ind) {
    if (ind < 0 || ind >= CLR_MAX_COLORS) return ind;
    int asked[3], back[3];
    bytes_of(ind, asked);
    bytes_of(-1, back);
    ReadableCache& rc = readable_cache;
    auto keep = [&rc](const Readable& r) {
        if (rc.num < kReadableKept) {
            rc.kept[rc.num++] = r;
        } else {
            rc.kept[rc.next] = r;
            rc.next = (rc.next + 1) % kReadableKept;
        }
    };
    // Answers kept: the colour itself where it was readable as it is (the
    // luminances take powers, and every stroke's colour is asked for).
    for (size_t k = 0; k < rc.num; k++) {
        const Readable& r = rc.kept[k];
        if (r.ind != ind || !same(r.asked, asked) || !same(r.back, back)) continue;
        if (r.answer == ind) return ind;
        int now[3];
        bytes_of(r.answer, now);
        // An answer whose index took other components since is worked out anew.
        if (same(now, r.answer_rgb)) return r.answer;
    }
    if (CLR_contrast(luminance_of(asked), luminance_of(back)) >= CLR_MIN_CONTRAST) {
        keep(Readable{ind, {asked[0], asked[1], asked[2]}, {back[0], back[1], back[2]}, ind,
                      {asked[0], asked[1], asked[2]}});
        return ind;
    }
    int want[3];
    readable_components(asked, back, want);
    int answer = index_of(want);
    if (answer < 0) {
        // A full table: black or white, where the table has them.
        const int gray[3] = {0, 0, 0};
        readable_components(gray, back, want);
        answer = index_of(want);
    }
    if (answer < 0) {
        MESS_print(M_DEBUG, "CLR_readable: No room in the colour table for #%02x%02x%02x\n", want[0], want[1], want[2]);
        return ind;
    }
    keep(Readable{ind, {asked[0], asked[1], asked[2]}, {back[0], back[1], back[2]}, answer, {want[0], want[1], want[2]}});
    return answer;
}
