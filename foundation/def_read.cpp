// Defaults files. Each setting line names a resource by a pattern of the
// program name and the resource name ("plot.file_path", "*.file_path");
// sections are switched on and off by tags with DEF/UNDEF/IF/ELIF/ELSE/END.
// The environment lookup of a resource lives here too, since it uses the
// same program part.
#include "foundation/def_read.h"
#include "foundation/def_read_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

constexpr size_t PROG_MAX = 29;     // program name and title
constexpr size_t KEY_MAX = 39;      // matching key
constexpr size_t RESRC_MAX = 49;    // pattern handed out by DEF_get
constexpr size_t VALUE_MAX = 199;   // value handed out
constexpr size_t FILE_MAX = 79;     // defaults file name
constexpr size_t LINE_MAX_LEN = 249; // one line of a defaults file: a longer one is read in pieces
constexpr size_t TAG_NUM = 10;
constexpr size_t LEVEL_NUM = 10;
constexpr size_t ENV_PROG_MAX = 44;
constexpr size_t ENV_MAX = 19;

// The program the settings are for, and the defaults file being read with
// its tags and open IF sections.
struct Defaults {
    std::string prog_name = "Zor";
    std::string prog_title;
    FILE* def_file = nullptr;
    TextLines lines;        // the lines of def_file
    std::string rest;       // what follows the piece of a long line last handed out
    std::string file_name;  // the file DEF_open tried last
    std::vector<std::string> tags;
    std::vector<int> match;  // open IF levels: 0 none taken, 1 taken, 99 done
    int excess = 0;          // IF levels refused beyond LEVEL_NUM
    int matches = 1;         // the lines read now are in force
};

ZOR_CONSTINIT Defaults df;

ZOR_START_PATH std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

void copy_out(char* out, const std::string& s, size_t max) {
    std::string t = cut(s, max);
    std::memcpy(out, t.c_str(), t.size() + 1);
}

// Program part of keys and environment names: "prog", "title" or, for a
// title beginning with '+', "prog.title".
ZOR_START_PATH std::string program_part() {
    if (df.prog_title.empty()) return df.prog_name;
    if (df.prog_title[0] == '+') return df.prog_name + "." + df.prog_title.substr(1);
    return df.prog_title;
}

std::string make_key(const char* resrc) { return cut(program_part() + "." + (resrc ? resrc : ""), KEY_MAX); }

// '*' matches the text up to the first occurrence of the literal that
// follows it; no backtracking.
bool pattern_match(const std::string& key, const std::string& pat) {
    size_t k = 0;
    size_t p = 0;
    while (k < key.size() && p < pat.size()) {
        if (pat[p] == '*') {
            ++p;
            size_t end = pat.find('*', p);
            std::string lit = pat.substr(p, end == std::string::npos ? std::string::npos : end - p);
            size_t found = key.find(lit, k);
            if (found == std::string::npos) return false;
            k = found;
        }
        if (p >= pat.size() || k >= key.size()) return false;
        if (pat[p] != key[k]) return false;
        ++k;
        ++p;
    }
    return k == key.size() && p == pat.size();
}

bool is_tag(const std::string& word) {
    for (const std::string& t : df.tags)
        if (stricmp(t.c_str(), word.c_str()) == 0) return true;
    return false;
}

void recompute() {
    df.matches = df.excess == 0 ? 1 : 0;
    for (int m : df.match)
        if (m != 1) df.matches = 0;
}

// First two words of a line; a value beginning with '"' runs to the next
// quote or the end of the line.
int split_line(const std::string& line, std::string& name, std::string& value) {
    size_t i = 0;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < line.size() && blank(line[i])) ++i;
    size_t s = i;
    while (i < line.size() && !blank(line[i])) ++i;
    name = line.substr(s, i - s);
    if (name.empty()) return 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) {
        value.clear();
        return 1;
    }
    if (line[i] == '"') {
        size_t q = line.find('"', i + 1);
        value = line.substr(i + 1, q == std::string::npos ? std::string::npos : q - i - 1);
    } else {
        s = i;
        while (i < line.size() && !blank(line[i])) ++i;
        value = line.substr(s, i - s);
    }
    return 2;
}

void close_file() {
    if (df.def_file != nullptr && df.def_file != stdin) std::fclose(df.def_file);
    df.def_file = nullptr;
    df.lines.attach(nullptr);
    df.rest.clear();
}

}  // namespace

void DEF_reset_module() {
    close_file();
    df = Defaults{};
}

ZOR_START_PATH int DEF_prog() {
    char name[32] = "";
    RES_get_progname(name);
    df.prog_name = cut(name, PROG_MAX);
    return 0;
}

int DEF_name(const char* name) {
    df.prog_title = cut(name ? name : "", PROG_MAX);
    return 0;
}

int DEF_title(const char* title) { return DEF_name(title); }

ZOR_START_PATH int DEF_clr_tag() {
    df.tags.clear();
    return 0;
}

int DEF_tag(const char* str) {
    if (str == nullptr) return -1;
    if (df.tags.size() >= TAG_NUM) return -1;
    df.tags.emplace_back(str);  // a copy: the caller's text may not last
    return 0;
}

ZOR_START_PATH int DEF_open(const char* filename) {
    std::string name = (filename == nullptr || filename[0] == '\0') ? ".zordef" : cut(filename, FILE_MAX);
    if (FILE_is_dir(name.c_str())) {
        if (name.back() != '/') name += '/';
        std::string chosen = name + "Zor.res";
        for (const char* cand : {"zor.cfg", ".zordef"}) {
            std::string f = name + cand;
            if (FILE_exist(f.c_str())) {
                chosen = f;
                break;
            }
        }
        name = chosen;
    }
    close_file();
    df.file_name = name;
    df.def_file = FILE_open(name.c_str(), "r");
    df.lines.attach(df.def_file);
    return df.def_file != nullptr ? 0 : -1;
}

const char* DEF_file_name() { return df.file_name.c_str(); }

int DEF_close() {
    close_file();
    return 0;
}

int DEF_get(char* resrc, char* value) {
    if (resrc == nullptr || df.def_file == nullptr) return -1;
    std::string buf;
    for (;;) {
        // Lines with any line end; a line longer than LINE_MAX_LEN is
        // taken in pieces of that many characters, each a line of its own.
        if (!df.rest.empty())
            buf.swap(df.rest);
        else if (!df.lines.next(buf))
            return -1;
        if (buf.size() > LINE_MAX_LEN) {
            df.rest.assign(buf, LINE_MAX_LEN);
            buf.resize(LINE_MAX_LEN);
        } else {
            df.rest.clear();
        }
        if (buf.empty() || buf[0] == '#' || string_is_blank(buf.c_str())) continue;

        std::string name, val;
        int words = split_line(buf, name, val);
        if (words == 0) continue;

        if (name == "DEF") {
            if (words == 2 && df.tags.size() < TAG_NUM) df.tags.push_back(val);
            continue;
        }
        if (name == "UNDEF") {
            if (words == 2) {
                for (auto it = df.tags.begin(); it != df.tags.end(); ++it) {
                    if (stricmp(it->c_str(), val.c_str()) == 0) {
                        df.tags.erase(it);
                        break;
                    }
                }
            }
            continue;
        }
        if (name == "IF") {
            if (words < 2) continue;
            if (df.excess > 0 || df.match.size() >= LEVEL_NUM) {
                MESS_print(M_WARN, "DEF_get: more than %d nested IF levels, section skipped\n",
                           static_cast<int>(LEVEL_NUM));
                ++df.excess;
            } else {
                df.match.push_back(is_tag(val) ? 1 : 0);
            }
            recompute();
            continue;
        }
        if (name == "ELSE" || name == "ELIF" || name == "END") {
            if (name == "ELIF" && words < 2) continue;
            if (df.excess > 0) {
                // Inside a refused level: only its END counts.
                if (name == "END") --df.excess;
                recompute();
                continue;
            }
            if (df.match.empty()) {
                if (name == "ELSE")
                    MESS_print(M_WARN, "DEF_get: else without an if\n");
                else if (name == "ELIF")
                    MESS_print(M_WARN, "DEF_get: elif without an if\n");
                else
                    MESS_print(M_WARN, "DEF_get: end without an if\n");
                continue;
            }
            int& top = df.match.back();
            if (name == "ELSE")
                top = (top == 0) ? 1 : 99;
            else if (name == "ELIF")
                top = (top == 0) ? (is_tag(val) ? 1 : 0) : 99;
            else
                df.match.pop_back();
            recompute();
            continue;
        }

        if (words < 2 || !df.matches) continue;

        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!name.empty() && name.back() == ':') name.pop_back();
        copy_out(resrc, name, RESRC_MAX);
        if (value != nullptr) copy_out(value, val, VALUE_MAX);
        return 1;
    }
}

int DEF_cmp(const char* resrc, const char* string) {
    if (resrc == nullptr || string == nullptr) return 0;
    return pattern_match(make_key(resrc), string) ? 1 : 0;
}

int DEF_parse_name(const char* str, char* ostr) {
    if (ostr == nullptr) return 1;
    std::string s = str ? str : "";
    size_t pos = s.find_last_of(".*");
    std::string name;
    if (pos != std::string::npos)
        name = s.substr(pos + 1);
    else if (!s.empty())
        name = s.substr(1);
    copy_out(ostr, name, RESRC_MAX);
    return 1;
}

int DEF_valid(const char* string) {
    if (string == nullptr) return 0;
    char name[RESRC_MAX + 1];
    DEF_parse_name(string, name);
    return pattern_match(make_key(name), string) ? 1 : 0;
}

namespace {

// An environment name of at most `max` characters made of pieces, cut
// where it reaches the limit; in place, as every resource of a start asks.
class EnvName {
public:
    explicit EnvName(size_t max) : max_(max) {}
    EnvName& add(const char* s, size_t n) {
        n = std::min(n, max_ - len_);
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = '\0';
        return *this;
    }
    EnvName& add(const char* s) { return add(s, std::strlen(s)); }
    EnvName& add(const std::string& s) { return add(s.data(), s.size()); }
    const char* c_str() const { return buf_; }

private:
    char buf_[ENV_PROG_MAX + 1] = "";
    size_t len_ = 0;
    size_t max_;
};
static_assert(ENV_MAX <= ENV_PROG_MAX);

// Some variable of the environment begins with "zor".
ZOR_START_PATH bool env_has_zor() {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if ((*e)[0] == 'z' && (*e)[1] == 'o' && (*e)[2] == 'r') return true;
    return false;
}

bool starts_zor(const char* s) { return std::strncmp(s, "zor", 3) == 0; }

}  // namespace

ZOR_START_PATH int DEF_env(const char* resrc, const char* env, char* value) {
    if (resrc == nullptr || value == nullptr) return 0;
    const bool has_var = env != nullptr && env[0] != '\0';
    // Most environments have no "zor" variable at all: one pass over them
    // tells, instead of a search for each name.
    const bool any_zor = env_has_zor();
    if (!any_zor && !(has_var && !starts_zor(env))) return 0;
    // The program's own name first, then the resource's variable, then the
    // resource's own name.
    EnvName own(ENV_PROG_MAX);
    own.add("zor").add(program_part()).add(".").add(resrc);
    EnvName var(ENV_MAX);
    if (has_var) var.add(env);
    EnvName plain(ENV_MAX);
    plain.add("zor").add(resrc);
    for (const EnvName* n : {&own, has_var ? &var : nullptr, &plain}) {
        if (n == nullptr || (!any_zor && starts_zor(n->c_str()))) continue;
        if (const char* v = std::getenv(n->c_str())) {
            copy_out(value, v, VALUE_MAX);
            return 1;
        }
    }
    return 0;
}

ZOR_RESET_REGISTER(103, DEF_reset_module)
