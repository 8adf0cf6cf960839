// The lookup files of the variable module and the variable menu:
// "variable.lup" (codes, abbreviations, descriptions), the program's var file
// (menu rows and aliases), "mod_name.lup" (model names) and "source.lup"
// (data-source names), all found in the directory of the resource file_path.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/start_path.h"
#include "foundation/tools.h"
#include "foundation/zmenu.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "variables/plt_labl.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

namespace {

constexpr int kMaxVars = 749;       // records of "variable.lup"
constexpr int kCodesLen = 29;       // codes word of "variable.lup"
constexpr int kMenuRows = 49;       // rows 1 .. 49 of the variable menu
constexpr int kMenuAbbr = 8;        // abbreviation shown in the menu
constexpr int kMenuName = 30;       // name of a menu row
constexpr int kCondLen = 199;       // display condition of a var file line
constexpr int kDefLen = VAR_DEF_LEN - 1;  // alias definition
constexpr int kAliasWord = 19;      // first word of a var file line for aliases
constexpr int kModLine = 80;        // line of "mod_name.lup"
constexpr int kModName = 39;        // model name
constexpr int kSourceName = 40;     // source name

// Leaves stdin and stdout open, so a handle that is one of the standard streams can be handed to
// close_file or a unique_ptr without ending the program's own input or output.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr && f != stdin && f != stdout) std::fclose(f);
    }
};

// "mod_name.lup" open, the last line found and the last model looked for
// in vain.
struct ModelLookup {
    FILE* file = nullptr;
    // ZOR_MISS means no line has been found yet, so the cached name may not be used.
    int model = ZOR_MISS;
    // Source of the cached line, or -1 when that line names no source and so fits every source.
    int source = ZOR_MISS;
    char name[kModName + 1] = "";
    int miss_model = ZOR_MISS;
    int miss_source = ZOR_MISS;
};

// The files of the variables and what is kept of them between calls.
struct VarFiles {
    // "variable.lup"
    std::vector<VAR_desc> var_list;
    // Set once "variable.lup" has been opened. A failed open leaves it unset on a first load, so
    // the next ensure_list tries again and warns again.
    bool var_list_loaded = false;

    // The var file, kept open between calls.
    FILE* var_file = nullptr;
    // Path of the open var file as built by open_lookup; empty while none is open.
    std::string var_file_name;

    // "mod_name.lup", kept open with a cache of the last line found and of
    // the last model looked for in vain (each read of a field asks again).
    ModelLookup mod;

    // The variable menu: row 0 fixed, rows 1 .. 49 from the var file, and
    // one more row that always ends the menu.
    MENU_item var_menu[kMenuRows + 2] = {};
    // Storage behind the name and abbr pointers of var_menu: row r of the menu points into row r
    // here, so these arrays must live as long as the menu does.
    char menu_names[kMenuRows + 1][kMenuName + 1] = {};
    char menu_abbrs[kMenuRows + 1][kMenuAbbr + 1] = {};
    bool menu_init = false;
};

ZOR_CONSTINIT VarFiles vf;

// Nulls the caller's handle as well, so that a second close does nothing and later null checks see
// that no file is open.
void close_file(FILE*& f) {
    FileCloser{}(f);
    f = nullptr;
}

// Reads one whole line without its line end (LF, CR LF or CR-only); false
// at end of file.
bool read_line(TextLines& lines, std::string& line) { return lines.next(line); }

// Removes trailing carriage returns, line feeds and blanks.
void trim_end(std::string& s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
}

// Splits off the next blank-separated word of s from pos.
std::string next_word(const std::string& s, size_t& pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) pos++;
    size_t start = pos;
    while (pos < s.size() && !std::isspace(static_cast<unsigned char>(s[pos]))) pos++;
    return s.substr(start, pos - start);
}

// Takes pos by value, so unlike next_word it does not move the caller's position. Gives an empty
// string when nothing but white space follows.
std::string rest_of(const std::string& s, size_t pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) pos++;
    return s.substr(pos);
}

// A definition of a var file line: line ends and every blank removed.
void clean_def(std::string& def) {
    std::string out;
    for (char c : def)
        if (c != '\r' && c != '\n' && c != ' ') out.push_back(c);
    def.swap(out);
}

// One logical line of a var file: abbreviation, name, display condition and
// definition with its continuation lines appended.
struct VarLine {
    std::string abbr, name, cond, def;
};

// Splits a line into three words and a remainder. Because the name is a single word, blanks in it
// are written as underscores. A line with fewer words still counts and leaves the missing parts
// empty. Returns false only at the end of the file, with vl then holding no usable line.
bool read_var_line(TextLines& f, VarLine& vl) {
    std::string line;
    while (read_line(f, line)) {
        size_t pos = 0;
        vl.abbr = next_word(line, pos);
        if (vl.abbr.empty()) continue;  // blank line
        vl.name = next_word(line, pos);
        vl.cond = next_word(line, pos);
        vl.def = rest_of(line, pos);
        clean_def(vl.def);
        // Continuation lines: each cleaned once as it is added, and what lies
        // past the longest definition dropped as it comes (only the last
        // character, which may continue the line, is kept), so that a file
        // of continued lines is read in linear time and bounded memory.
        std::string more;
        // Remembers that text was dropped, since the length alone may no longer show it once a
        // later backslash has been removed.
        bool cut = false;
        while (!vl.def.empty() && vl.def.back() == '\\' && read_line(f, more)) {
            // The backslash goes only after another line was read; as the last line of the file it
            // stays in the definition.
            vl.def.pop_back();
            std::string piece = rest_of(more, 0);
            clean_def(piece);
            vl.def += piece;
            if (vl.def.size() > static_cast<size_t>(kDefLen) + 1) {
                // Keeps the first kDefLen characters and the last one. If kDefLen were 10, a text
                // of 15 would lose the 4 characters from position 10 on and keep 11, so the loop
                // test still sees a closing backslash.
                vl.def.erase(kDefLen, vl.def.size() - kDefLen - 1);
                cut = true;
            }
        }
        if (cut || vl.def.size() > static_cast<size_t>(kDefLen)) {
            MESS_print(M_WARN_C, "Var file definition of %s cut to %d characters\n", vl.abbr.c_str(), kDefLen);
            // After a cut the text has at least kDefLen characters, even if the extra one was a
            // backslash since removed, so this shortens and never pads.
            vl.def.resize(kDefLen);
        }
        return true;
    }
    return false;
}

// Opens a lookup file of the file_path directory.
FILE* open_lookup(const char* file, std::string& path) {
    char filename[FILE_NAME_LEN];
    if (FILE_add_path(RES_get("file_path"), file, filename) == nullptr) {
        path = file;
        return nullptr;
    }
    path = filename;
    return FILE_open(filename, "r");
}

// Whether the text of one display condition holds for the context texts.
int cond_holds(const std::string& cond) {
    if (cond.compare(0, 3, "mo=") == 0) return VAR_menu_display(cond.c_str() + 3, VAR_get_model_str());
    if (cond.compare(0, 3, "ft=") == 0) return VAR_menu_display(cond.c_str() + 3, VAR_get_time_str());
    if (cond.compare(0, 3, "le=") == 0) return VAR_menu_display(cond.c_str() + 3, VAR_get_level_str());
    return 0;
}

// Decides whether a var file line is shown. A first character of 1 or 0 settles it; otherwise
// commas separate alternatives and '&' joins conditions that must hold together.
// "mo=abc&le=5,ft=0" is shown if both the model fits abc and the level fits 5, or if the time fits
// 0.
int display_row(const std::string& cond) {
    if (cond.empty()) return 0;
    if (cond[0] == '1') return 1;
    if (cond[0] == '0') return 0;
    size_t start = 0;
    while (start <= cond.size()) {
        size_t end = cond.find(',', start);
        if (end == std::string::npos) end = cond.size();
        std::string alt = cond.substr(start, end - start);
        // An empty alternative, as left by a doubled or trailing comma, does not count as true.
        bool all = !alt.empty();
        size_t s2 = 0;
        // The test allows s2 to equal the length, so a trailing '&' yields one empty condition,
        // which fails the alternative.
        while (all && s2 <= alt.size()) {
            size_t e2 = alt.find('&', s2);
            if (e2 == std::string::npos) e2 = alt.size();
            if (!cond_holds(alt.substr(s2, e2 - s2))) all = false;
            s2 = e2 + 1;
        }
        if (all) return 1;
        start = end + 1;
    }
    return 0;
}

// One alternative of a display pattern against the whole text.
bool match_one(const char* p, const char* pend, const char* t) {
    while (p < pend) {
        char c = *p;
        if (c == '~') {
            // The negation mark takes no part in the match; VAR_menu_display turns the result
            // round.
            p++;
        } else if (c == '?' || c == '.') {
            if (*t == '\0') return false;
            p++;
            t++;
        } else if (c == '*') {
            p++;
            if (p >= pend) {
                t += std::strlen(t);
            } else {
                // Moves to the first place where the next pattern character occurs, or to the end
                // of the text when it does not occur. For "a*c" and "abc" the star passes over b,
                // then c is compared as usual.
                const char* hit = std::strchr(t, *p);
                t = hit ? hit : t + std::strlen(t);
            }
        } else if (c == '[') {
            const char* close = static_cast<const char*>(std::memchr(p + 1, ']', pend - p - 1));
            // A set without its closing bracket fits nothing, and a set needs one character of
            // text to consume.
            if (close == nullptr || *t == '\0') return false;
            bool in = false;
            for (const char* q = p + 1; q < close; q++) {
                // A range needs a character on both sides of the dash within the brackets. "[0-9]"
                // accepts '0' to '9', while the dash in "[a-]" stands for itself.
                if (q + 2 < close && q[1] == '-') {
                    if (*t >= q[0] && *t <= q[2]) in = true;
                    q += 2;
                } else if (*q == *t) {
                    in = true;
                }
            }
            if (!in) return false;
            t++;
            p = close + 1;
        } else {
            if (*t != c) return false;
            p++;
            t++;
        }
    }
    return *t == '\0';
}

// Runs once until VAR_file_reset clears the flag. Both VAR_read_menu and VAR_menu call it, so the
// fixed first row exists even when no var file was read.
void menu_setup() {
    if (vf.menu_init) return;
    vf.menu_init = true;
    vf.var_menu[0].name = "Return to previous menu";
    vf.var_menu[0].abbr = "back";
    vf.var_menu[0].index = 0;
    for (int& d : vf.var_menu[0].disp) d = 0;
    vf.var_menu[0].disp[0] = 1;
    // Goes one past the last usable row, to 50, so that the closing row is null as well.
    for (int r = 1; r <= kMenuRows + 1; r++) {
        vf.var_menu[r].name = nullptr;
        vf.var_menu[r].abbr = nullptr;
        vf.var_menu[r].index = 0;
        for (int& d : vf.var_menu[r].disp) d = 0;
    }
}

// Gives the index of the first entry whose leading code matches, or -1. Does not load the list;
// callers run ensure_list before it.
int find_var_code(int code) {
    for (size_t i = 0; i < vf.var_list.size(); i++)
        if (vf.var_list[i].ind[0] == code) return static_cast<int>(i);
    return -1;
}

void ensure_list() {
    if (!vf.var_list_loaded) VAR_read_varfile();
}

}  // namespace

// The files must be closed before the assignment, which overwrites the handles. Afterwards the
// list, the model cache and the menu are built anew on demand, and pointers from VAR_list_get are
// no longer valid.
void VAR_file_reset() {
    close_file(vf.var_file);
    close_file(vf.mod.file);
    vf = VarFiles{};
}

// Access to the loaded list for the word decoders.
int VAR_list_size() {
    ensure_list();
    return static_cast<int>(vf.var_list.size());
}
// Neither loads the list nor checks i: call VAR_list_size first and stay below its result. The
// pointer holds until the list is read again or reset.
const VAR_desc* VAR_list_get(int i) { return &vf.var_list[i]; }

// Replaces the list with the contents of "variable.lup". Returns 1 when read, 0 when the file
// cannot be opened and -1 when memory runs out while adding an entry; the entries added before
// that stay.
int VAR_read_varfile() {
    vf.var_list.clear();
    std::string path;
    std::unique_ptr<FILE, FileCloser> f(open_lookup("variable.lup", path));
    if (!f) {
        MESS_print(M_WARN_C, "VAR_read_varfile: Unable to open file: %s\n", path.c_str());
        return 0;
    }
    vf.var_list_loaded = true;
    std::string line;
    int lineno = 0;
    TextLines lines(f.get());
    while (read_line(lines, line)) {
        lineno++;
        size_t pos = 0;
        std::string codes = next_word(line, pos);
        std::string abbr = next_word(line, pos);
        // Skips blank lines and lines with codes alone. Standing before the count check, it keeps
        // blank lines after the last permitted record from raising the warning.
        if (abbr.empty()) continue;
        if (static_cast<int>(vf.var_list.size()) >= kMaxVars) {
            MESS_print(M_WARN_C, "VAR_read_varfile: more than %d variables in %s, the rest is not read\n", kMaxVars,
                       path.c_str());
            break;
        }
        // Codes or an abbreviation that are too long drop the whole line, whereas a long
        // description is merely cut further down.
        if (codes.size() > static_cast<size_t>(kCodesLen) || abbr.size() >= sizeof(VAR_desc::abbr)) {
            MESS_print(M_WARN_C, "VAR_read_varfile: line %d of %s skipped: field too long\n", lineno, path.c_str());
            continue;
        }
        std::string desc = rest_of(line, pos);
        trim_end(desc);
        VAR_desc d{};
        // Codes the line does not give stay ZOR_MISS.
        for (int& c : d.ind) c = ZOR_MISS;
        const char* p = codes.c_str();
        // Reads numbers separated by commas, at most VAR_CODES of them, and stops at the first
        // thing that is neither. "33x,5" stores 33 alone, because x is not a comma.
        for (int k = 0; k < VAR_CODES && *p; k++) {
            char* end = nullptr;
            long v = std::strtol(p, &end, 10);
            if (end == p) break;
            d.ind[k] = static_cast<int>(v);
            p = end;
            if (*p != ',') break;
            p++;
        }
        VAR_copy_field(d.abbr, abbr.c_str(), sizeof d.abbr, nullptr);
        if (desc.size() >= sizeof d.name)
            MESS_print(M_WARN_C, "VAR_read_varfile: description of %s cut to %d characters\n", abbr.c_str(),
                       static_cast<int>(sizeof d.name) - 1);
        VAR_copy_field(d.name, desc.c_str(), sizeof d.name, nullptr);
        try {
            vf.var_list.push_back(d);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    return 1;
}

// Compares abbreviations without regard to case and returns the leading code of the first match. 0
// stands for both a null argument and an unknown abbreviation.
int VAR_search_var_num(const char* str) {
    if (str == nullptr) return 0;
    ensure_list();
    for (const auto& d : vf.var_list)
        if (stricmp(d.abbr, str) == 0) return d.ind[0];
    return 0;
}

// Writes the label of a variable into str, which must have room for VAR_LABEL_LEN characters. The
// label type chooses between abbreviation and description, and an unknown variable gets a label
// made from its code.
char* VAR_str(char* str, int variable, const char* units) {
    if (str == nullptr) return nullptr;
    ensure_list();
    // Only the last three digits select the variable: 2011 looks up 11 and, if that is unknown,
    // gives "v11".
    int code = variable % 1000;
    int i = find_var_code(code);
    if (i >= 0) {
        const VAR_desc& d = vf.var_list[i];
        std::snprintf(str, VAR_LABEL_LEN, "%s", PLT_get_label_type() < 0 ? d.abbr : d.name);
    } else {
        std::snprintf(str, VAR_LABEL_LEN, "v%d", code);
        MESS_print(M_DEBUG_C, "VAR_str: no var: %d\n", code);
    }
    if (units != nullptr && units[0] != '\0') {
        // snprintf left a terminated text, so len is below VAR_LABEL_LEN and the room passed on is
        // at least 1. Units that do not fit are cut.
        size_t len = std::strlen(str);
        std::snprintf(str + len, VAR_LABEL_LEN - len, " (%s)", units);
    }
    return str;
}

// Looks the variable up by its whole value, without the reduction to three digits made in VAR_str.
// An unknown one gives an empty string, not null. str needs VAR_ABBR_LEN characters.
char* VAR_abbr(char* str, int variable) {
    if (str == nullptr) return nullptr;
    ensure_list();
    str[0] = '\0';
    int i = find_var_code(variable);
    if (i >= 0)
        VAR_copy_field(str, vf.var_list[i].abbr, VAR_ABBR_LEN, nullptr);
    else
        MESS_print(M_DEBUG_C, "VAR_abbr: no var: %d\n", variable);
    return str;
}

namespace {

// The description of variable code `code`; empty when the list has none.
std::string description(int code) {
    const int i = find_var_code(code % 1000);
    return i >= 0 ? std::string(vf.var_list[i].name) : std::string();
}

// The vector a component's description names: "wind" of "u-component of
// wind", "Momentum flux" of "Momentum flux, u-component" (c is 'u' or
// 'v'); empty when the description names no component.
std::string component_of(const std::string& desc, char c) {
    const std::string pre = std::string(1, c) + "-component of ";
    const std::string post = std::string(", ") + c + "-component";
    // The strict comparison leaves at least one character for the name, so an empty result can
    // only mean that no component was found.
    if (desc.size() > pre.size() && strnicmp(desc.c_str(), pre.c_str(), pre.size()) == 0)
        return desc.substr(pre.size());
    if (desc.size() > post.size() && stricmp(desc.c_str() + desc.size() - post.size(), post.c_str()) == 0)
        return desc.substr(0, desc.size() - post.size());
    return "";
}

}  // namespace

// Takes the name both components share, else joins the two descriptions, else says "vector".
// "u-component of wind" and "v-component of wind" give "wind"; "Heat" and "Rain" give "vector of
// Heat and Rain".
char* VAR_vector_name(char* str, int ucode, int vcode) {
    if (str == nullptr) return nullptr;
    ensure_list();
    const std::string u = description(ucode), v = description(vcode);
    const std::string uname = component_of(u, 'u'), vname = component_of(v, 'v');
    std::string name = "vector";
    // Two descriptions that name no component both give empty strings, which compare equal, hence
    // the test of uname first.
    if (!uname.empty() && stricmp(uname.c_str(), vname.c_str()) == 0)
        name = uname;
    else if (!u.empty() && !v.empty())
        name = "vector of " + u + " and " + v;
    VAR_copy_field(str, name.c_str(), VAR_LABEL_LEN, nullptr);
    return str;
}

// Finds a model name in "mod_name.lup", asking the two caches before the file. Returns null if str
// is null or the file cannot be opened, and an empty string for a model not listed. str needs
// VAR_MODEL_LEN characters.
char* VAR_model(char* str, int rmod) {
    if (str == nullptr) return nullptr;
    int source = -1, model = rmod;
    // Values above 1000 carry the source in front of the model: 7084 is source 7, model 84. A
    // plain 84 keeps source -1, meaning none given.
    if (rmod > 1000) {
        source = rmod / 1000;
        model = rmod % 1000;
    }
    if (vf.mod.file == nullptr) {
        std::string path;
        FILE* f = open_lookup("mod_name.lup", path);
        if (f == nullptr) {
            MESS_print(M_WARN_C, "VAR_model: Unable to open file: %s\n", path.c_str());
            return nullptr;
        }
        // Starts with empty caches before the new handle is stored; the other way round the handle
        // would be lost.
        vf.mod = ModelLookup{};
        vf.mod.file = f;
    }
    if (vf.mod.model != ZOR_MISS && model == vf.mod.model && (vf.mod.source == -1 || vf.mod.source == source)) {
        VAR_copy_field(str, vf.mod.name, VAR_MODEL_LEN, nullptr);
        return str;
    }
    str[0] = '\0';
    if (model == vf.mod.miss_model && source == vf.mod.miss_source) return str;
    // Noted as a miss before the scan, so that each way out of the loop without a match leaves it
    // recorded. A match clears it again.
    vf.mod.miss_model = model;
    vf.mod.miss_source = source;
    // The handle stays open between calls and stands where the last scan ended.
    std::rewind(vf.mod.file);
    std::string line;
    TextLines lines(vf.mod.file);
    while (read_line(lines, line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (line.size() > static_cast<size_t>(kModLine)) {
            MESS_print(M_WARN_C, "VAR_model: line cut to %d characters: %.20s...\n", kModLine, line.c_str());
            line.resize(kModLine);
        }
        trim_end(line);
        // An empty line ends the table; lines after it are not read. Comment lines starting with
        // '#' have been passed over already.
        if (line.empty()) break;
        const char* p = line.c_str();
        char* end = nullptr;
        long first = std::strtol(p, &end, 10);
        if (end == p) continue;
        int lsrc = -1;
        long lmod = first;
        // "7:84 NAME" is model 84 of source 7; "84 NAME" has no source and fits model 84 of any
        // source. After a colon the first number is thus the source, and end moves behind the
        // second number, where the name begins.
        if (*end == ':') {
            const char* q = end + 1;
            char* end2 = nullptr;
            lmod = std::strtol(q, &end2, 10);
            if (end2 == q) continue;
            lsrc = static_cast<int>(first);
            end = end2;
        }
        if (lmod != model || !(lsrc == -1 || lsrc == source)) continue;
        std::string name = rest_of(line, static_cast<size_t>(end - p));
        trim_end(name);
        if (name.size() > static_cast<size_t>(kModName))
            MESS_print(M_WARN_C, "VAR_model: name of model %d cut to %d characters\n", model, kModName);
        VAR_copy_field(vf.mod.name, name.c_str(), sizeof vf.mod.name, nullptr);
        vf.mod.model = static_cast<int>(lmod);
        vf.mod.source = lsrc;
        vf.mod.miss_model = vf.mod.miss_source = ZOR_MISS;
        VAR_copy_field(str, vf.mod.name, VAR_MODEL_LEN, nullptr);
        break;
    }
    return str;
}

// Opens and scans "source.lup" on each call and keeps nothing. Returns null when str is null or
// the file cannot be opened, and an empty string when the number is not listed. str needs
// VAR_SOURCE_LEN characters.
char* VAR_source(char* str, int source) {
    if (str == nullptr) return nullptr;
    std::string path;
    std::unique_ptr<FILE, FileCloser> f(open_lookup("source.lup", path));
    if (!f) {
        MESS_print(M_WARN_C, "VAR_source: Unable to open file: %s\n", path.c_str());
        return nullptr;
    }
    str[0] = '\0';
    std::string line;
    TextLines lines(f.get());
    while (read_line(lines, line)) {
        const char* p = line.c_str();
        char* end = nullptr;
        long num = std::strtol(p, &end, 10);
        // strtol would accept leading blanks and a sign; the digit test admits only lines that
        // start with the number itself.
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p))) continue;
        if (num != source) continue;
        std::string name = rest_of(line, static_cast<size_t>(end - p));
        trim_end(name);
        if (name.size() > static_cast<size_t>(kSourceName)) {
            MESS_print(M_WARN_C, "VAR_source: name of source %d cut to %d characters\n", source, kSourceName);
            name.resize(kSourceName);
            // The cut may fall just behind a blank, so the end is trimmed a second time.
            trim_end(name);
        }
        VAR_copy_field(str, name.c_str(), VAR_SOURCE_LEN, nullptr);
        break;
    }
    return str;
}

// Makes another var file the current one for the lookup, menu and print functions. The old one is
// closed first, so after a failed open none is current and those functions find nothing.
int VAR_open_file(const char* file) {
    close_file(vf.var_file);
    vf.var_file_name.clear();
    std::string name;
    if (file == nullptr || file[0] == '\0') {
        const char* prog = RES_get_prog();
        std::string base = prog ? prog : "";
        size_t slash = base.rfind('/');
        // Drops the directory of the program name: "bin/plot" leads to "plot.var".
        if (slash != std::string::npos) base = base.substr(slash + 1);
        name = base + ".var";
    } else {
        name = file;
    }
    std::string path;
    vf.var_file = open_lookup(name.c_str(), path);
    if (vf.var_file == nullptr) {
        MESS_print(M_WARN_C, "VAR_open_file: Unable to open var file: %s\n", path.c_str());
        return 0;
    }
    vf.var_file_name = path;
    return 1;
}

// Gives the definition of an alias. The name must match exactly, including case, and str, with
// room for VAR_DEF_LEN characters, is written only on success.
int VAR_lookup(const char* name, char* str) {
    if (name == nullptr || name[0] == '\0' || vf.var_file == nullptr || str == nullptr) return 0;
    // The var file functions share one handle, so each starts by going back to the beginning.
    std::rewind(vf.var_file);
    VarLine vl;
    TextLines lines(vf.var_file);
    while (read_var_line(lines, vl)) {
        // First words longer than kAliasWord are not taken as aliases, though VAR_print_file still
        // lists them.
        if (vl.abbr.size() > static_cast<size_t>(kAliasWord)) continue;
        if (vl.abbr == name) {
            VAR_copy_field(str, vl.def.c_str(), VAR_DEF_LEN, nullptr);
            MESS_print(M_DEBUG_C, "VAR_lookup: %s\n", str);
            return 1;
        }
    }
    MESS_print(M_DEBUG_C, "VAR_lookup: not found\n");
    return 0;
}

// Fills the menu from row 1 with the lines whose condition holds at the time of the call, so it
// must run again after the model, time or level changes. Without a var file it returns 0 and
// leaves the rows as they were.
int VAR_read_menu() {
    menu_setup();
    if (vf.var_file == nullptr) return 0;
    std::rewind(vf.var_file);
    int row = 1;
    VarLine vl;
    TextLines lines(vf.var_file);
    while (read_var_line(lines, vl)) {
        if (row > kMenuRows) {
            // With the menu full, reading goes on just to learn whether a further line would have
            // been shown; hidden lines cause no warning.
            if (display_row(vl.cond)) {
                MESS_print(M_WARN_C, "VAR_read_menu: menu full, %s and later rows not shown\n", vl.abbr.c_str());
                break;
            }
            continue;
        }
        if (vl.abbr.size() > static_cast<size_t>(kMenuAbbr) || vl.name.size() > static_cast<size_t>(kMenuName))
            MESS_print(M_WARN_C, "VAR_read_menu: abbreviation or name of %s cut\n", vl.abbr.c_str());
        if (vl.cond.size() > static_cast<size_t>(kCondLen)) {
            MESS_print(M_WARN_C, "VAR_read_menu: display condition of %s cut to %d characters\n", vl.abbr.c_str(),
                       kCondLen);
            vl.cond.resize(kCondLen);
        }
        MENU_item& it = vf.var_menu[row];
        VAR_copy_field(vf.menu_abbrs[row], vl.abbr.c_str(), kMenuAbbr + 1, nullptr);
        std::string name = vl.name;
        trim_end(name);
        for (char& c : name)
            if (c == '_') c = ' ';
        VAR_copy_field(vf.menu_names[row], name.c_str(), kMenuName + 1, nullptr);
        it.name = vf.menu_names[row];
        it.abbr = vf.menu_abbrs[row];
        for (int& d : it.disp) d = 0;
        it.disp[0] = display_row(vl.cond);
        // The row advances only for a shown line, so a hidden one is overwritten by the next line
        // or by the closing row. Lines shown, hidden, shown fill rows 1 and 2.
        if (it.disp[0]) {
            it.index = 1;
            row++;
        }
    }
    // Ends the menu behind the last shown row and hides rows left from an earlier, longer reading.
    // row is at most 50, the last element of var_menu.
    vf.var_menu[row].name = nullptr;
    vf.var_menu[row].abbr = nullptr;
    for (int& d : vf.var_menu[row].disp) d = 0;
    return 1;
}

// Asks the user for a menu entry and leaves the answer in string. In batch mode nothing is asked:
// the first row read from the var file is taken, or "def" when there is none. Such an abbreviation
// has at most 8 characters, so string needs 9 for it.
int VAR_menu(const char* title, const char* prompt, char* string, int flag) {
    VAR_init();
    menu_setup();
    if (FLAG_batch()) {
        const char* abbr = vf.var_menu[1].name != nullptr ? vf.var_menu[1].abbr : "def";
        std::strcpy(string, abbr);
        return 1;
    }
    for (;;) {
        int res = MENU_process(title, vf.var_menu, 0, prompt, string, flag);
        // "list" is answered here by printing the var file and asking again, so callers do not
        // receive it as a choice.
        if (stricmp(string, "list") == 0) {
            VAR_print_file();
            continue;
        }
        return res;
    }
}

// Tests a text against patterns separated by '|' and returns 1 as soon as one holds. A leading '~'
// negates its own alternative only: "~abc" holds for "xyz". An empty pattern or text gives 0, even
// for a negated pattern.
int VAR_menu_display(const char* fstr, const char* ustr) {
    if (fstr == nullptr || ustr == nullptr || fstr[0] == '\0' || ustr[0] == '\0') return 0;
    const char* p = fstr;
    for (;;) {
        const char* end = std::strchr(p, '|');
        if (end == nullptr) end = p + std::strlen(p);
        bool neg = (*p == '~');
        bool m = match_one(p, end, ustr);
        if (neg ? !m : m) return 1;
        if (*end == '\0') return 0;
        p = end + 1;
    }
}

// Lists every line of the var file, including those whose condition keeps them out of the menu.
// The result is -1 whether or not a file was open.
int VAR_print_file() {
    if (vf.var_file == nullptr) return -1;
    std::rewind(vf.var_file);
    MESS_print(M_PRINT, " Abbr    Description\n");
    VarLine vl;
    TextLines lines(vf.var_file);
    while (read_var_line(lines, vl)) MESS_print(M_PRINT, "%-8s %-50s\n", vl.abbr.c_str(), vl.name.c_str());
    return -1;
}

// Finds the name belonging to an abbreviation, ignoring case, unlike VAR_lookup. The name comes
// back as written in the file, underscores included; it needs VAR_MENU_NAME_LEN characters and is
// left alone when nothing matches.
int VAR_search_name_file(const char* str, char* name) {
    if (str == nullptr || name == nullptr || vf.var_file == nullptr) return 0;
    std::rewind(vf.var_file);
    VarLine vl;
    TextLines lines(vf.var_file);
    while (read_var_line(lines, vl)) {
        // Only the first 9 characters of the file's word are compared, so a longer str cannot
        // match.
        std::string abbr = vl.abbr.substr(0, 9);
        if (stricmp(abbr.c_str(), str) == 0) {
            VAR_copy_field(name, vl.name.c_str(), VAR_MENU_NAME_LEN, nullptr);
            return 1;
        }
    }
    return 0;
}
