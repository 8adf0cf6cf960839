// The variable text parser: a comma-separated list of items, with
// functions name(...), groups name{...}, vectors name<...>, parameters [...]
// and aliases from the var file, flattened into the variable table. Nested
// items inherit time, level and plot type through the context stack.
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

namespace {

constexpr size_t kItemLen = 49;     // text of one item
constexpr size_t kBracketLen = 499; // text between a pair of brackets

// Where the reading of a variable text stands.
struct ParseState {
    int func_depth = 0;   // parentheses the text being read stands in
    int group_depth = 0;  // braces or angle brackets
    bool full_warned = false;
};

ParseState pst;

// Splits at ':'; inner empty parts stay, trailing empty parts are dropped.
std::vector<std::string> split_parts(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t c = s.find(':', start);
        parts.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

std::string join_parts(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); i++) {
        if (i > from) out += ':';
        out += parts[i];
    }
    return out;
}

// The entry the next item fills, or nullptr (with one warning) when the
// table is full.
VAR_data* next_entry() {
    int n = VAR_get_num();
    if (n < VAR_MAX) return VAR_get_var(n);
    if (!pst.full_warned) {
        MESS_print(M_WARN_C, "VAR_setup: more than %d variables, the rest is dropped\n", VAR_MAX);
        pst.full_warned = true;
    }
    return nullptr;
}

void count_if_named() {
    int n = VAR_get_num();
    if (n < VAR_MAX && VAR_get_var(n)->name[0] != '\0') VAR_set_num(n + 1);
}

void base_pop() {
    if (VAR_base_index() >= 0) VAR_base_set_index(VAR_base_index() - 1);
}

// Index of the bracket that closes the one at open, or npos. Pairs of the
// same kind nest; square brackets do not.
size_t find_close(const std::string& s, size_t open, char oc, char cc) {
    int level = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '\\') {
            i++;
            continue;
        }
        if (oc != cc && s[i] == oc && oc != '[') level++;
        if (s[i] == cc) {
            if (oc == '[') return i;
            if (--level == 0) return i;
        }
    }
    return std::string::npos;
}

// Units, plot type and format of a bracketed parameter list.
void apply_params(VAR_data* e, const std::string& text) {
    std::vector<std::string> parts = split_parts(text);
    size_t i = 0;
    if (i < parts.size()) {
        if (e->flag % 10 != VK_LAYOUT) VAR_dec_units(parts[i].c_str(), e);
        i++;
    }
    if (i < parts.size()) {
        int code = VAR_dec_type(parts[i].c_str());
        if (code >= 0) {
            int f11 = FLAG_get(FL_plot_type);
            if (f11 == ZOR_MISS || f11 == 99) e->type = code;
            i++;
        }
    }
    if (i < parts.size()) VAR_copy_field(e->format, join_parts(parts, i).c_str(), sizeof e->format, "format");
}

}  // namespace

void VAR_parse_reset() {
    pst = ParseState{};
}

int VAR_base_push() {
    int ind = VAR_base_index();
    if (ind >= VAR_BASE_MAX - 1) {
        MESS_print(M_WARN_C, "VAR_process: more than %d nested contexts\n", VAR_BASE_MAX - 1);
        return -1;
    }
    VAR_base* b = VAR_base_rec(ind + 1);
    int n = VAR_get_num();
    if (n < VAR_MAX) {
        const VAR_data* e = VAR_get_var(n);
        *b = VAR_base{e->type, e->time, e->tstat, e->ltype, e->level, e->lstat};
    } else {
        *b = VAR_base{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    }
    VAR_base_set_index(ind + 1);
    return 0;
}

int VAR_process_var(const char* str, int flag) {
    std::string item = str != nullptr ? str : "";
    MESS_print(M_DEBUG_C, "VAR_process_var:%d:%d:%s:\n", pst.func_depth, VAR_get_num(), item.c_str());
    VAR_data* e = next_entry();
    if (e == nullptr) return 0;
    std::vector<char> buf(item.begin(), item.end());
    buf.push_back('\0');
    strip_escape(buf.data());
    std::vector<std::string> parts = split_parts(buf.data());
    if (parts.empty()) return 0;

    // Layout items.
    static const struct {
        const char* word;
        int type;
    } layouts[] = {{"map", VT_MAP}, {"plot", VT_PLOT}, {"frame", VT_FRAME}, {"panel", VT_PANEL}};
    for (const auto& l : layouts) {
        if (stricmp(parts[0].c_str(), l.word) != 0) continue;
        VAR_copy_field(e->name, l.word, sizeof e->name, nullptr);
        e->type = l.type;
        e->flag = pst.func_depth * 10 + VK_LAYOUT;
        size_t i = 1;
        if (i < parts.size() && VAR_dec_type(parts[i].c_str()) >= 0) e->type = VAR_dec_type(parts[i++].c_str());
        if (i < parts.size()) VAR_copy_field(e->format, join_parts(parts, i).c_str(), sizeof e->format, "format");
        return 0;
    }

    // Time and level, given or from the context.
    size_t vi = 0;
    int t = e->time;
    int ts = 0;
    if (parts.size() >= 3 && (ts = VAR_dec_time(parts[0].c_str(), &t)) != 0) {
        e->time = t;
        e->tstat = ts;
        e->lstat = VAR_dec_level(parts[1].c_str(), &e->ltype, &e->level);
        vi = 2;
    } else {
        if (e->time == ZOR_MISS) e->tstat = VAR_dec_time("", &e->time);
        if (e->ltype == ZOR_MISS) e->lstat = VAR_dec_level("", &e->ltype, &e->level);
    }
    const std::string& word = parts[vi];
    MESS_print(M_DEBUG_C, "Variable %s\n", word.c_str());

    int ind = VAR_get_num();
    bool decode = true;
    if (!word.empty() && word[0] == '+') {
        if (flag == 1) e->flag = pst.func_depth * 10 + pst.group_depth;
        VAR_dec_var(word.c_str() + 1, e);
        decode = false;
    } else if (flag == 1 && word != e->name) {
        VAR_copy_field(e->name, word.c_str(), sizeof e->name, "name");
        int code = VAR_dec_type(word.c_str());
        if (code >= 0) e->type = code;
        std::vector<char> def(VAR_DEF_LEN, '\0');
        if (VAR_lookup(word.c_str(), def.data())) {
            if (VAR_base_push() == 0) {
                VAR_process(def.data());
                base_pop();
                decode = false;
            } else {
                MESS_print(M_WARN_C, "VAR_process_var: alias %s nested too deeply, taken as a variable\n", word.c_str());
            }
        }
    }
    if (decode) {
        if (flag == 1) e->flag = pst.func_depth * 10 + pst.group_depth;
        VAR_dec_var(word.c_str(), e);
    }

    // Units, plot type and format apply to this entry (for an alias, to the
    // first entry of its expansion).
    VAR_data* first = VAR_get_var(ind);
    size_t i = vi + 1;
    if (i < parts.size()) VAR_dec_units(parts[i++].c_str(), first);
    if (i < parts.size() && VAR_dec_type(parts[i].c_str()) >= 0) first->type = VAR_dec_type(parts[i++].c_str());
    if (i < parts.size()) VAR_copy_field(first->format, join_parts(parts, i).c_str(), sizeof first->format, "format");
    return 0;
}

namespace {

// One walk of VAR_process over a variable text: items between commas,
// function, group and vector brackets (read recursively) and parameter
// brackets.
struct ItemWalk {
    const std::string& s;
    size_t start = 0;
    int last = -1;  // entry that parameters apply to

    // The text from start to end, cut to an item's length.
    std::string pending(size_t end) const {
        std::string text = s.substr(start, end - start);
        if (text.size() > kItemLen) {
            MESS_print(M_WARN_C, "VAR_process: item cut to %d characters: %s\n", static_cast<int>(kItemLen),
                       text.c_str());
            text.resize(kItemLen);
        }
        return text;
    }

    void make_item(size_t end) {
        std::string text = pending(end);
        if (text.empty()) return;
        int ind = VAR_get_num();
        VAR_process_var(text.c_str(), 1);
        count_if_named();
        if (ind < VAR_MAX) last = ind;
    }

    // Goes on behind the bracket closing at close; false when it is not
    // closed (the walk ends).
    bool skip_to(size_t close, size_t* i) {
        if (close == std::string::npos) return false;
        *i = close;
        start = close + 1;
        return true;
    }

    // The contents of a bracket of entry e (kind, named name): read as
    // items of their own one level deeper.
    static void read_contents(int kind, const std::string& name, const std::string& contents) {
        if (kind == VK_FUNC)
            MESS_print(M_DEBUG_C, "Function %s ( %s )\n", name.c_str(), contents.c_str());
        else if (kind == VK_COMP)
            MESS_print(M_DEBUG_C, "Group %s { %s }\n", name.c_str(), contents.c_str());
        else
            MESS_print(M_DEBUG_C, "Vector %s < %s >\n", name.c_str(), contents.c_str());
        if (contents.size() > kBracketLen) {
            MESS_print(M_WARN_C, "VAR_process: contents of %s longer than %d characters, dropped\n", name.c_str(),
                       static_cast<int>(kBracketLen));
            return;
        }
        int& depth = kind == VK_FUNC ? pst.func_depth : pst.group_depth;
        depth++;
        VAR_process(contents.c_str());
        depth--;
    }

    // The partner entry of a function with two outputs, after entry e.
    static void add_partner(VAR_data* e, int ind) {
        VAR_data* partner = next_entry();
        if (partner == nullptr) return;
        std::memcpy(partner, e, sizeof *partner);
        partner->flag = pst.func_depth * 10 + VK_FUNC_VECT;
        VAR_set_num(ind + 2);
        MESS_print(M_DEBUG_C, "VECT FUNC: %s\n", e->name);
    }

    // A function '(', group '{' or vector '<' bracket at s[*i]; false when
    // the walk ends.
    bool bracket(size_t* i, char c) {
        char cc = c == '(' ? ')' : c == '{' ? '}' : '>';
        int kind = c == '(' ? VK_FUNC : c == '{' ? VK_COMP : VK_VECT;
        const char* unmatched = c == '(' ? "Unmatched ()\n" : c == '{' ? "Unmatched {}\n" : "Unmatched <>\n";
        std::string name = pending(*i);
        size_t close = find_close(s, *i, c, cc);
        std::string contents = close == std::string::npos ? std::string() : s.substr(*i + 1, close - *i - 1);
        if (name.empty()) {
            MESS_print(M_WARN_C, "VAR_process: no name before '%c', skipped\n", c);
            return skip_to(close, i);
        }
        if (kind != VK_FUNC && pst.group_depth >= 1) {
            MESS_print(M_WARN_C, "VAR_process: group or vector %s inside a group is not allowed\n", name.c_str());
            return skip_to(close, i);
        }
        if (VAR_base_index() >= VAR_BASE_MAX - 1) {
            MESS_print(M_WARN_C, "VAR_process: %s nested too deeply, skipped\n", name.c_str());
            return skip_to(close, i);
        }
        VAR_data* e = next_entry();
        if (e == nullptr) return false;
        int ind = VAR_get_num();
        e->flag = pst.func_depth * 10 + kind;
        VAR_process_var(name.c_str(), 0);
        if (e->name[0] == '\0') {
            // A name of empty parts only (such as "::") names nothing.
            MESS_print(M_WARN_C, "VAR_process: no name before '%c', skipped\n", c);
            VAR_data_init(e);
            return skip_to(close, i);
        }
        VAR_base_push();
        VAR_set_num(ind + 1);
        last = ind;
        if (kind == VK_FUNC && VAR_calc_two_outputs(e->name)) add_partner(e, ind);
        if (close == std::string::npos) {
            MESS_print(M_DEBUG_C, "%s", unmatched);
            base_pop();
            return false;
        }
        read_contents(kind, name, contents);
        base_pop();
        *i = close;
        start = close + 1;
        return true;
    }

    // A parameter bracket '[' at s[*i]: applied to the last entry at the
    // top level; false when it is not closed.
    bool parameters(size_t* i) {
        make_item(*i);
        size_t close = find_close(s, *i, '[', ']');
        if (close == std::string::npos) {
            MESS_print(M_DEBUG_C, "Unmatched []\n");
            return false;
        }
        std::vector<char> buf(s.begin() + *i + 1, s.begin() + close);
        buf.push_back('\0');
        strip_escape(buf.data());
        MESS_print(M_DEBUG_C, "Parameter [ %s ]\n", buf.data());
        if (pst.func_depth == 0) {
            if (last >= 0)
                apply_params(VAR_get_var(last), buf.data());
            else
                MESS_print(M_WARN_C, "VAR_process: parameters [%s] without an item, ignored\n", buf.data());
        }
        *i = close;
        start = close + 1;
        return true;
    }
};

}  // namespace

int VAR_process(const char* str) {
    std::string s = str != nullptr ? str : "";
    MESS_print(M_DEBUG_C, "VAR_process: %d|%d|%s|\n", VAR_get_num(), pst.func_depth, s.c_str());
    ItemWalk walk{s};
    for (size_t i = 0; i <= s.size(); i++) {
        char c = i < s.size() ? s[i] : '\0';
        if (c == '\\' && i + 1 < s.size()) {
            i++;
            continue;
        }
        if (c == ',' || c == '\0') {
            walk.make_item(i);
            walk.start = i + 1;
            continue;
        }
        if ((c == '(' || c == '{' || c == '<') && !walk.bracket(&i, c)) return 0;
        if (c == '[' && !walk.parameters(&i)) return 0;
    }
    return 0;
}

int VAR_setup(const char* filename, const char* var_str) {
    VAR_param_decode();
    VAR_init();
    VAR_parse_reset();

    // The parser works on its own copy: the caller's text stays as it is.
    std::string spec = var_str != nullptr ? var_str : "";
    std::string file;
    if (spec.compare(0, 3, "fi:") == 0) {
        size_t colon = spec.find(':', 3);
        if (colon == std::string::npos) {
            MESS_print(M_WARN_C, "VAR_setup: no ':' after the var file name: %s\n", spec.c_str());
            VAR_set_num(0);
            MESS_print(M_DEBUG_C, "Unable to determine variables\n");
            return 0;
        }
        file = spec.substr(3, colon - 3);
        spec = spec.substr(colon + 1);
    }
    if (filename != nullptr) VAR_open_file(filename);
    if (!file.empty()) VAR_open_file(file.c_str());

    VAR_set_num(0);
    for (int i = 0; i < VAR_BASE_MAX; i++)
        *VAR_base_rec(i) = VAR_base{ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    VAR_base_set_index(-1);
    VAR_base* g = VAR_base_rec(0);
    g->type = FLAG_get(FL_plot_type);
    g->tstat = VAR_dec_time("", &g->time);
    g->lstat = VAR_dec_level("", &g->ltype, &g->level);
    VAR_base_set_index(0);

    VAR_init();
    const int unanswered = VAR_calc_unanswered();
    VAR_process(spec.c_str());
    if (VAR_calc_unanswered() != unanswered) {
        // A word needed the calculator, which the library's start-up did
        // not register (the message is out): what the table would say of
        // it is not known, so no table is given.
        VAR_base_set_index(-1);
        pst.func_depth = pst.group_depth = 0;
        VAR_init();
        VAR_set_num(0);
        MESS_print(M_DEBUG_C, "Unable to determine variables\n");
        return 0;
    }

    for (int i = 0; i < VAR_get_num(); i++) {
        MESS_print(M_DEBUG_C, "Var: %d -- ", i);
        VAR_print(M_DEBUG_C, VAR_get_var(i));
    }
    VAR_base_set_index(-1);
    pst.func_depth = pst.group_depth = 0;
    if (VAR_get_num() > 0) return 1;
    MESS_print(M_DEBUG_C, "Unable to determine variables\n");
    return 0;
}
