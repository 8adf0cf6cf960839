// The shared codes keep one name each in the production sources: message
// levels are written only as M_* names (no number, no file-local constant
// for a level), and the missing value only as ZOR_MISS (or its float form
// ZOR_MISS_F), never as a number or a constant of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Source {
    std::string path;  // relative to the source tree
    std::string text;  // comments, string and character literals blanked
    std::string raw;   // as written
};

// The text with comments and the insides of string and character literals
// replaced by blanks; line ends are kept so that offsets give line numbers.
std::string code_only(const std::string& s) {
    std::string out = s;
    size_t i = 0;
    const size_t n = s.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; k++)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        if (s.compare(i, 2, "//") == 0) {
            size_t e = s.find('\n', i);
            if (e == std::string::npos) e = n;
            blank(i, e);
            i = e;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t e = s.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (s[i] == '"' || s[i] == '\'') {
            // A quote right after a digit is a digit separator (1'000).
            if (s[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))) {
                i++;
                continue;
            }
            const char q = s[i];
            size_t e = i + 1;
            while (e < n && s[e] != q && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
            blank(i + 1, e);
            i = e + 1;
        } else {
            i++;
        }
    }
    return out;
}

// Production sources: every .cpp and .h of the tree except the tests, the
// benchmarks and build trees (folders holding a CMakeCache.txt).
std::vector<Source> production_sources() {
    std::vector<Source> out;
    const fs::path root = ZOR_SOURCE_DIR;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (it->is_directory()) {
            const std::string name = p.filename().string();
            if ((it.depth() == 0 && (name == "tests" || name == "bench")) || name[0] == '.' ||
                fs::exists(p / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back({fs::relative(p, root).string(), code_only(ss.str()), ss.str()});
    }
    return out;
}

const std::vector<Source>& sources() {
    static const std::vector<Source> all = production_sources();
    return all;
}

int line_of(const std::string& text, size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

std::string line_text(const std::string& text, size_t pos) {
    size_t b = text.rfind('\n', pos);
    b = b == std::string::npos ? 0 : b + 1;
    size_t e = text.find('\n', pos);
    std::string l = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    const size_t f = l.find_first_not_of(" \t");
    return f == std::string::npos ? "" : l.substr(f);
}

std::string where(const Source& s, size_t pos) {
    return s.path + ":" + std::to_string(line_of(s.text, pos)) + ": " + line_text(s.raw, pos);
}

// The lines around pos: `before` lines before its own and `after` after.
std::pair<size_t, size_t> lines_around(const std::string& t, size_t pos, int before, int after) {
    size_t b = pos;
    for (int i = 0; i <= before && b != std::string::npos; i++) b = b == 0 ? std::string::npos : t.rfind('\n', b - 1);
    b = b == std::string::npos ? 0 : b + 1;
    size_t e = pos;
    for (int i = 0; i <= after && e != std::string::npos; i++) e = t.find('\n', e + (i > 0 ? 1 : 0));
    return {b, e == std::string::npos ? t.size() : e};
}

// Matches of re near each place where key is written, in every production
// source (regular expressions over the whole tree are too slow): calls
// found(source, match, offset of the window) once per distinct match.
template <class F>
void search_near(const std::string& key, const std::regex& re, int before, int after, F found) {
    for (const Source& s : sources()) {
        std::set<size_t> seen;
        for (size_t at = s.text.find(key); at != std::string::npos; at = s.text.find(key, at + key.size())) {
            const auto [b, e] = lines_around(s.text, at, before, after);
            const std::string window = s.text.substr(b, e - b);
            for (auto m = std::sregex_iterator(window.begin(), window.end(), re); m != std::sregex_iterator(); ++m)
                if (seen.insert(b + static_cast<size_t>(m->position(0))).second) found(s, *m, b);
        }
    }
}

std::string listed(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& l : v) out += "  " + l + "\n";
    return out;
}

bool has_number(const std::string& expr) {
    static const std::regex number(R"((^|[^\w.])\.?\d)");
    return std::regex_search(expr, number);
}

// The arguments of the call whose '(' is at open; empty when it is not closed.
std::vector<std::string> call_args(const std::string& t, size_t open) {
    std::vector<std::string> args;
    std::string cur;
    int depth = 0;
    for (size_t i = open; i < t.size(); i++) {
        const char c = t[i];
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ > 0) cur += c;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                args.push_back(cur);
                return args;
            }
            cur += c;
        } else if (c == ',' && depth == 1) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return {};
}

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

TEST(SourceCodes, SourcesAreFound) {
    // The walk must see the sources that define the codes, or the other
    // checks would pass on nothing.
    std::set<std::string> paths;
    for (const Source& s : sources()) paths.insert(fs::path(s.path).generic_string());
    EXPECT_TRUE(paths.count("include/foundation.h"));
    EXPECT_TRUE(paths.count("foundation/mess.cpp"));
    EXPECT_GT(paths.size(), 100u);
    for (const std::string& p : paths) EXPECT_NE(p.rfind("tests/", 0), 0u) << p;
}

TEST(SourceCodes, MissingValueIsWrittenOnlyAsItsName) {
    // The number itself, in any spelling, outside the one definition.
    const std::regex number(R"((^|[^\w.])(-\s*9999(\.0*)?([eE]0)?[fFlL]?)(?![\w.]))");
    const std::regex definition(R"(^\s*#\s*define\s+ZOR_MISS\s)");
    std::vector<std::string> hits;
    search_near("9999", number, 0, 0, [&](const Source& s, const std::smatch& m, size_t b) {
        const size_t at = b + static_cast<size_t>(m.position(2));
        if (!std::regex_search(line_text(s.text, at), definition)) hits.push_back(where(s, at));
    });
    EXPECT_TRUE(hits.empty()) << "the missing value as a number; write ZOR_MISS (ZOR_MISS_F for a float):\n"
                              << listed(hits);

    // A constant or macro of its own that only repeats the missing value.
    const std::regex alias(
        R"(\b(const|constexpr)\b[^;{}()]*?\b(\w+)\s*[={]\s*(static_cast\s*<\s*\w+\s*>\s*)?\(?\s*ZOR_MISS(_F)?\s*\)?\s*\}?\s*;)");
    const std::regex macro(R"(#\s*define\s+(\w+)\s+\(?\s*ZOR_MISS(_F)?\b)");
    std::vector<std::string> copies;
    for (const std::regex* re : {&alias, &macro})
        search_near("ZOR_MISS", *re, 1, 0, [&](const Source& s, const std::smatch& m, size_t b) {
            if (m[re == &alias ? 2 : 1] != "ZOR_MISS_F") copies.push_back(where(s, b + static_cast<size_t>(m.position(0))));
        });
    EXPECT_TRUE(copies.empty()) << "a local name for the missing value; use ZOR_MISS (ZOR_MISS_F):\n"
                                << listed(copies);
}

TEST(SourceCodes, MessageLevelsAreWrittenOnlyAsNames) {
    // Functions that take a level: every parameter of type M_type, found in
    // the declarations and definitions of the sources themselves.
    std::map<std::string, std::set<size_t>> level_params;
    const std::regex signature(R"(\b(\w+)\s*\(([^()]*\bM_type\b[^()]*)\))");
    const std::regex keyword(R"(sizeof|alignof|decltype|noexcept|static_assert)");
    const std::regex level_param(R"(^\s*(const\s+)?M_type(\s+\w+)?\s*(=.*)?$)");
    search_near("M_type", signature, 2, 2, [&](const Source&, const std::smatch& m, size_t) {
        if (std::regex_match(std::string(m[1]), keyword)) return;
        const std::vector<std::string> params = call_args(std::string("(").append(m[2].str()).append(")"), 0);
        for (size_t k = 0; k < params.size(); k++)
            if (std::regex_match(params[k], level_param)) level_params[m[1]].insert(k);
    });
    ASSERT_TRUE(level_params.count("MESS_print"));
    ASSERT_TRUE(level_params.count("MESS_set"));

    std::vector<std::string> hits;
    const std::regex constant(R"(\b(const|constexpr)\b[^;{}()]*?\b(\w+)\s*[={]([^;]*);|#\s*define\s+(\w+)[ \t]+([^\n]*))");
    const std::regex one_name(R"(^\(?\s*M_\w+\s*\)?$)");
    const std::regex word(R"([A-Za-z_]\w*)");
    auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const Source& s : sources()) {
        const std::string& t = s.text;
        // What a constant or macro of this file stands for ("" when the
        // name is none).
        std::map<std::string, std::string> constants;
        auto value_of = [&](const std::string& name) -> const std::string& {
            auto c = constants.find(name);
            if (c != constants.end()) return c->second;
            std::string& v = constants[name];
            for (size_t at = t.find(name); at != std::string::npos && v.empty(); at = t.find(name, at + 1)) {
                const auto [b, e] = lines_around(t, at, 0, 0);
                const std::string line = t.substr(b, e - b);
                for (auto m = std::sregex_iterator(line.begin(), line.end(), constant); m != std::sregex_iterator(); ++m)
                    if ((*m)[2] == name || (*m)[4] == name) v = trimmed((*m)[(*m)[2] == name ? 3 : 5]);
            }
            return v;
        };
        for (const auto& [name, positions] : level_params) {
            for (size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
                size_t open = at + name.size();
                if ((at > 0 && is_word(t[at - 1])) || (open < t.size() && is_word(t[open]))) continue;
                while (open < t.size() && (t[open] == ' ' || t[open] == '\t' || t[open] == '\n')) open++;
                if (open >= t.size() || t[open] != '(') continue;
                const std::vector<std::string> args = call_args(t, open);
                for (size_t k : positions) {
                    if (k >= args.size()) continue;
                    const std::string a = trimmed(args[k]);
                    // A number, or a name of the file standing for a number
                    // or for one of the level names.
                    const bool name = std::regex_match(a, word);
                    if (has_number(a) ||
                        (name && (has_number(value_of(a)) || std::regex_match(value_of(a), one_name))))
                        hits.push_back(where(s, at));
                }
            }
        }
    }
    EXPECT_GT(level_params.size(), 10u);
    EXPECT_TRUE(hits.empty()) << "a level written as a number or a local constant; write the M_* names:\n"
                              << listed(hits);
}

}  // namespace
