// Colour table files, colour names and attribute strings.
#include "graphics/colors.h"
#include "graphics/colors_internal.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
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

// Opens a colour table file under the resource file_path. A name from the
// list is a file: never a command pipe or a standard stream.
File open_table(const std::string& name) {
    char full[FILE_NAME_LEN];
    if (name.empty() || FILE_add_path(RES_get("file_path"), name.c_str(), full) == nullptr) return nullptr;
    if (FILE_is_stdio(full)) return nullptr;
    return File(FILE_open(full, "r"));
}

// Reads one line into line without its line break; a longer line is cut at
// kLineLen characters and the rest of it passed over (*cut set). False at
// the end of the file.
bool read_line(FILE* f, std::string& line, bool* cut) {
    line.clear();
    *cut = false;
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {
        if ((int)line.size() < kLineLen)
            line += (char)c;
        else
            *cut = true;
    }
    return c != EOF || !line.empty() || *cut;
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

void CLR_reset_module() {
    for (RGB& e : ct.table) e = RGB{};
    ct.num_colors = 0;
    ct.num_fill = 0;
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
    while (read_line(f, line, &cut)) {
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
    for (int fi = 0; fi < fc; fi++) {
        File f = open_table(fv[fi]);
        if (!f) continue;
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
    if (!any_open)
        MESS_print(M_WARN, "CLR_read_table: no colour table file opens: %s; the colours stay as they were\n",
                   list_text.c_str());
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
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        errno = 0;
        long v = std::strtol(name, nullptr, 10);
        if (errno == 0 && ((v >= 0 && v < ct.num_colors) || (v >= kFirstPrint && v <= kLastPrint))) return (int)v;
        // An index past the table names no colour: the workstation has none
        // defined there (or one of an earlier table), and the table's
        // lookups would give its last entry instead. Refused, with a word,
        // since the result -1 draws nothing.
        MESS_print(M_WARN, "CLR_get_ind: colour %s is not in the colour table of %d colours\n", name, ct.num_colors);
        return -1;
    }
    return -1;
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

// One item of an attribute string.
void parse_item(const char* item, Gattribs* a) {
    if (keyword(item, "co=")) {
        a->color = CLR_get_ind(item + 3);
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

int ATTRIB_parse(const char* str, Gattribs* attrib) {
    if (str == nullptr || str[0] == '\0' || attrib == nullptr) return 0;
    int n = 0;
    char** items = nullptr;
    if (parse_string(str, ':', &n, &items) != 0) return 0;
    int k = 0;
    if (items[0][0] != '\0' && std::strchr(items[0], '=') == nullptr) {
        attrib->color = CLR_get_ind(items[0]);
        k = 1;
    }
    for (; k < n; k++) parse_item(items[k], attrib);
    free_parsed_array(n, items);
    return 0;
}

int ATTRIB_get(const char* resrc, const char* def, Gattribs* attrib) {
    ATTRIB_parse(def, attrib);
    const char* value = resrc != nullptr ? RES_get(resrc) : nullptr;
    if (value == nullptr) return 0;
    // A private copy: parsing may look resources up again.
    std::string text = value;
    ATTRIB_parse(text.c_str(), attrib);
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
