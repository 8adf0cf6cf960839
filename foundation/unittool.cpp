// Unit conversion.
//
// A unit text may start with a numeric prefix that scales it: a power
// ("10^-3 kg"), a plain number ("100 Pa", "1e-10 K"), or a leading minus
// sign ("-K"). Two texts with the same name after their prefixes convert by
// the prefixes alone; other pairs are looked up in the rule file
// "units.lup" (groups of three words: input name, output name and
// "*scale+offset"). The last pair resolved through the file is cached, so a
// run of values in the same units (a grid, the stations of a plot) reads the
// file once.
#include "foundation/start_path.h"
#include "foundation/unittool.h"
#include "foundation/unittool_internal.h"
#include "foundation/reset_internal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"

namespace {

const char* const RULE_FILE = "units.lup";

struct Cache {
    bool valid = false;
    std::string in, out;  // the unit texts with blanks for underscores
    float ifac = 1.0f, ofac = 1.0f, scale = 1.0f, offset = 0.0f;
    bool related = true;  // false: no rule related the pair
};

// The last conversion looked up, and the rule file already reported
// missing.
struct Units {
    Cache cache;
    std::string warned_missing;
};

ZOR_CONSTINIT Units us;

// Length of a decimal number at s, as the C number reader would take it
// (leading white space, sign, digits, fraction, exponent); 0 when there is
// none. Words such as "in" or "nautical" are never taken for numbers.
size_t number_len(const char* s) {
    size_t i = 0;
    while (s[i] == ' ' || s[i] == '\t') i++;
    if (s[i] == '+' || s[i] == '-') i++;
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(s[i]))) i++, digits++;
    if (s[i] == '.') {
        i++;
        while (std::isdigit(static_cast<unsigned char>(s[i]))) i++, digits++;
    }
    if (digits == 0) return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') j++;
        if (std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (std::isdigit(static_cast<unsigned char>(s[j]))) j++;
            i = j;
        }
    }
    return i;
}

bool read_number(const char* s, float* v, size_t* used) {
    size_t n = number_len(s);
    if (n == 0) return false;
    std::string num(s, n);
    *v = std::strtof(num.c_str(), nullptr);
    *used = n;
    return true;
}

size_t skip_blanks(const char* s, size_t i) {
    while (std::isspace(static_cast<unsigned char>(s[i]))) i++;
    return i;
}

// Numeric prefix of a unit text.
struct Prefix {
    int kind = 0;  // 1 power, 2 number, 3 minus sign, 0 none
    float base = 0.0f, expo = 0.0f;
    float factor = 1.0f;
    size_t used = 0;  // characters taken by the prefix
    std::string name;
};

Prefix read_prefix(const std::string& text) {
    Prefix p;
    const char* s = text.c_str();
    float base, expo;
    size_t n1, n2;
    if (read_number(s, &base, &n1)) {
        if (s[n1] == '^' && read_number(s + n1 + 1, &expo, &n2)) {
            p.kind = 1;
            p.base = base;
            p.expo = expo;
            p.factor = std::pow(base, expo);
            p.used = skip_blanks(s, n1 + 1 + n2);
        } else {
            p.kind = 2;
            p.factor = base;
            p.used = skip_blanks(s, n1);
        }
    } else if (s[0] == '-') {
        p.kind = 3;
        p.factor = -1.0f;
        p.used = 1;
    }
    p.name = text.substr(p.used);
    return p;
}

void replace_all(std::string& s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
}

bool same(const std::string& a, const std::string& b) { return stricmp(a.c_str(), b.c_str()) == 0; }

float apply(float value, float ifac, float ofac, float scale, float offset) {
    float v = ifac * value;
    v = scale * v;
    v = offset + v;
    return v / ofac;
}

// Reads the next blank-separated word of text from pos; empty at the end.
// pos is left on the character that ended the word.
std::string next_word(const std::string& text, size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) pos++;
    size_t b = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) pos++;
    return text.substr(b, pos - b);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr && f != stdin && f != stdout) fclose(f);
    }
};

// Whole rule file into text; false when it cannot be opened (path receives
// the name tried).
bool read_rules(std::string& text, std::string& path) {
    char name[FILE_NAME_LEN];
    const char* dir = RES_get("file_path");
    if (FILE_add_path(dir, RULE_FILE, name) == nullptr) {
        path = std::string(dir != nullptr ? dir : "") + RULE_FILE;
        return false;
    }
    path = name;
    std::unique_ptr<FILE, FileCloser> f(FILE_open(name, "r"));
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    return true;
}

// Scale and offset of a conversion word "*scale", "+offset", "-offset" or
// both ("*1.8-459.67").
void parse_rule(const std::string& word, float* scale, float* offset) {
    const char* p = word.c_str();
    float v;
    size_t n;
    if (*p == '*' && read_number(p + 1, &v, &n)) {
        *scale = v;
        p += 1 + n;
        MESS_print(M_DEBUG_C, "SC: %f %s\n", *scale, p);
    }
    if (*p == '+' && read_number(p + 1, &v, &n)) {
        *offset = v;
        p += 1 + n;
        MESS_print(M_DEBUG_C, "OF: %f %s\n", *offset, p);
    } else if (*p == '-' && read_number(p + 1, &v, &n)) {
        *offset = -v;
        p += 1 + n;
        MESS_print(M_DEBUG_C, "OF-: %f %s\n", *offset, p);
    }
}

// Looks the pair up in the rule text; true when a group matches.
bool find_rule(const std::string& text, const std::string& iname, const std::string& oname, float* scale,
               float* offset) {
    size_t pos = 0;
    for (;;) {
        std::string w1 = next_word(text, pos);
        if (w1.empty()) return false;
        if (w1[0] == '#') {
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') pos++;
            continue;
        }
        std::string w2 = next_word(text, pos);
        std::string w3 = next_word(text, pos);
        if (w3.empty()) return false;
        if (same(w1, iname) && same(w2, oname)) {
            parse_rule(w3, scale, offset);
            MESS_print(M_DEBUG_C, "%s %s %s %f %f\n", w1.c_str(), w2.c_str(), w3.c_str(), *scale, *offset);
            return true;
        }
    }
}

// Bounded copy into a caller's field of `size` bytes, with a warning when
// the text is cut.
void copy_field(char* dst, const std::string& src, size_t size, const char* what) {
    if (src.size() >= size)
        MESS_print(M_WARN_C, "%s too long, cut to %d characters: %s\n", what, static_cast<int>(size - 1), src.c_str());
    zor_strlcpy(dst, src.c_str(), static_cast<int>(size));
}

// Name and units of a "name (units)" label, as "%[^(](%[^)]" splits it,
// the name without its trailing blanks.
void split_label(const char* str, std::string& name, std::string& units) {
    name.clear();
    units.clear();
    if (str == nullptr || str[0] == '\0' || str[0] == '(') return;
    const char* open = std::strchr(str, '(');
    if (open == nullptr) {
        name = str;
    } else {
        name.assign(str, open - str);
        const char* close = std::strchr(open + 1, ')');
        units = close ? std::string(open + 1, close - open - 1) : std::string(open + 1);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
}

}  // namespace

void UNIT_reset_module() {
    us = Units{};
}

float UNIT_cvt(float value, const char* iunit, const char* ounit) {
    if (value == ZOR_MISS_F) return value;
    std::string icopy = iunit != nullptr ? iunit : "";
    std::string ocopy = ounit != nullptr ? ounit : "";
    replace_all(icopy, '_', ' ');
    replace_all(ocopy, '_', ' ');
    if (same(icopy, ocopy) || (!icopy.empty() && ocopy.empty())) return value;

    if (us.cache.valid && same(icopy, us.cache.in) && same(ocopy, us.cache.out)) {
        if (!us.cache.related) return ZOR_MISS_F;
        return apply(value, us.cache.ifac, us.cache.ofac, us.cache.scale, us.cache.offset);
    }

    Prefix ip = read_prefix(icopy);
    if (ip.kind == 1)
        MESS_print(M_DEBUG_C, "ISC^: %f^%f %f %s\n", ip.base, ip.expo, ip.factor, ip.name.c_str());
    else if (ip.kind == 2)
        MESS_print(M_DEBUG_C, "ISC: %f %s\n", ip.factor, ip.name.c_str());
    else if (ip.kind == 3)
        MESS_print(M_DEBUG_C, "ISC-: %f %s\n", ip.factor, ip.name.c_str());
    Prefix op = read_prefix(ocopy);
    if (op.kind == 1)
        MESS_print(M_DEBUG_C, "OSC^: %f^%f %f %s %d %d %s\n", op.base, op.expo, op.factor, ocopy.c_str(), 2,
                   static_cast<int>(op.used), op.name.c_str());
    else if (op.kind == 2)
        MESS_print(M_DEBUG_C, "OSC: %f %s\n", op.factor, op.name.c_str());
    else if (op.kind == 3)
        MESS_print(M_DEBUG_C, "OSC-: %f %s\n", op.factor, op.name.c_str());

    // A factor of zero (or one that overflowed) cannot be divided out.
    if (!std::isfinite(ip.factor) || !std::isfinite(op.factor) || op.factor == 0.0f) {
        MESS_print(M_WARN_C, "Invalid unit prefix: %s to %s\n", iunit ? iunit : "", ounit ? ounit : "");
        return ZOR_MISS_F;
    }

    replace_all(ip.name, ' ', '_');
    replace_all(op.name, ' ', '_');
    if (same(ip.name, op.name)) return ip.factor * value / op.factor;

    std::string text, path;
    if (!read_rules(text, path)) {
        MESS_print(M_DEBUG_D, "Unable to open units file: %s\n", path.c_str());
        if (path != us.warned_missing) {
            MESS_print(M_WARN_C, "Unable to open units file: %s\n", path.c_str());
            us.warned_missing = path;
        }
        return ZOR_MISS_F;
    }
    us.warned_missing.clear();

    float scale = 1.0f, offset = 0.0f;
    bool related = find_rule(text, ip.name, op.name, &scale, &offset);
    if (!related)
        MESS_print(M_WARN_C, "No conversion from %s to %s in %s\n", iunit ? iunit : "", ounit ? ounit : "",
                   path.c_str());

    us.cache.valid = true;
    us.cache.in = icopy;
    us.cache.out = ocopy;
    us.cache.ifac = ip.factor;
    us.cache.ofac = op.factor;
    us.cache.scale = scale;
    us.cache.offset = offset;
    us.cache.related = related;
    if (!related) return ZOR_MISS_F;
    return apply(value, ip.factor, op.factor, scale, offset);
}

int UNIT_converts(const char* iunit, const char* ounit) {
    std::string icopy = iunit != nullptr ? iunit : "";
    std::string ocopy = ounit != nullptr ? ounit : "";
    replace_all(icopy, '_', ' ');
    replace_all(ocopy, '_', ' ');
    if (same(icopy, ocopy) || ocopy.empty()) return 1;
    Prefix ip = read_prefix(icopy), op = read_prefix(ocopy);
    if (!std::isfinite(ip.factor) || !std::isfinite(op.factor) || op.factor == 0.0f) return 0;
    replace_all(ip.name, ' ', '_');
    replace_all(op.name, ' ', '_');
    if (same(ip.name, op.name)) return 1;
    std::string text, path;
    if (!read_rules(text, path)) return -1;
    float scale = 1.0f, offset = 0.0f;
    return find_rule(text, ip.name, op.name, &scale, &offset) ? 1 : 0;
}

int UNIT_spell(const char* unit, char* out) {
    if (out == nullptr) return 0;
    const std::string text = unit != nullptr ? unit : "";
    std::string spelt = text;
    const Prefix p = read_prefix(text);
    std::string name = p.name;
    replace_all(name, '_', ' ');
    std::string rules, path;
    if (!name.empty() && read_rules(rules, path)) {
        // The first word of a rule (an input or output name) that names the
        // unit gives its letters; blanks and underscores stay the text's.
        size_t pos = 0;
        for (;;) {
            std::string w = next_word(rules, pos);
            if (w.empty()) break;
            if (w[0] == '#') {
                while (pos < rules.size() && rules[pos] != '\n' && rules[pos] != '\r') pos++;
                continue;
            }
            std::string w2 = next_word(rules, pos);
            next_word(rules, pos);
            bool found = false;
            for (std::string word : {w, w2}) {
                replace_all(word, '_', ' ');
                if (!same(word, name)) continue;
                for (size_t i = 0; i < word.size(); i++)
                    if (word[i] != ' ') spelt[p.used + i] = word[i];
                found = true;
                break;
            }
            if (found) break;
        }
    }
    copy_field(out, spelt, UNIT_LEN, "Unit text");
    return 0;
}

int UNIT_scale(const char* in, float scale, const char* mstr, char* out) {
    if (out == nullptr) return 0;
    std::string text = in != nullptr ? in : "";
    Prefix p = read_prefix(text);
    if (p.kind == 1)
        MESS_print(M_DEBUG_C, "SC-ISC^: %e^%f %f %s\n", p.base, p.expo, p.factor, p.name.c_str());
    else if (p.kind == 2)
        MESS_print(M_DEBUG_C, "SC-ISC: %e %s\n", p.factor, p.name.c_str());
    else if (p.kind == 3)
        MESS_print(M_DEBUG_C, "SC-ISC-: %e %s\n", p.factor, p.name.c_str());
    float product = p.factor * scale;
    const char* more = mstr != nullptr ? mstr : "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0e %s", product, p.name.c_str());
    std::string result = std::string(buf) + more;
    // Cut, the text would name another unit: it is refused whole.
    if (result.size() >= UNIT_LEN) {
        MESS_print(M_WARN_C, "Unit text too long (more than %d characters), not made: %s\n", UNIT_LEN - 1,
                   result.c_str());
        out[0] = '\0';
        return -1;
    }
    copy_field(out, result, UNIT_LEN, "Unit text");
    MESS_print(M_DEBUG_C, "SC: %s %e = %e = %s %s = %s\n", text.c_str(), product, scale, p.name.c_str(), more, out);
    return 0;
}

int UNIT_parse(const char* str, char* var, char* units) {
    if (var != nullptr) var[0] = '\0';
    if (units != nullptr) units[0] = '\0';
    std::string name, unit;
    split_label(str, name, unit);
    if (var != nullptr) copy_field(var, name, UNIT_NAME_LEN, "Label name");
    if (units != nullptr) copy_field(units, unit, UNIT_LEN, "Unit text");
    MESS_print(M_DEBUG_C, "%s = %s %s\n", str ? str : "", name.c_str(), unit.c_str());
    return 0;
}

int UNIT_change(char* str, const char* units) {
    if (str == nullptr) return 0;
    std::string name, old;
    split_label(str, name, old);
    char nbuf[UNIT_NAME_LEN];
    char ubuf[UNIT_LEN];
    copy_field(nbuf, name, UNIT_NAME_LEN, "Label name");
    copy_field(ubuf, units != nullptr ? units : "", UNIT_LEN, "Unit text");
    std::snprintf(str, UNIT_LABEL_LEN, "%s (%s)", nbuf, ubuf);
    return 0;
}

ZOR_RESET_REGISTER(110, UNIT_reset_module)
