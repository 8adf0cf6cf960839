// Words of a variable text item turned into numbers: time words into
// time codes, variable words into names, codes and plot types, plot type
// words into codes and back, and level words into level types and levels.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "foundation/unittool.h"
#include "foundation/zstring.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

namespace {

struct TypeWord {
    const char* word;
    int code;
};

// Words read as plot types.
const TypeWord kTypeWords[] = {
    {"data", VT_DATA},     {"value", VT_VALUE},  {"text", VT_TEXT},   {"mark", VT_MARK},
    {"mk", VT_MARK},       {"plot", VT_PLOT},    {"cont", VT_CONT},   {"ln", VT_LCONT},
    {"dln", VT_DLN},       {"ndln", VT_NDLN},    {"cf", VT_FCONT},    {"lcf", VT_BCONT},
    {"gvalue", VT_GVALUE}, {"wind", VT_WIND},    {"vect", VT_VECT},   {"barb", VT_BARB},
    {"strm", VT_STRM},     {"track", VT_STRM},   {"cloud", VT_CLOUD}, {"wbarb", VT_WBARB},
    {"cbarb", VT_CBARB},   {"dbarb", VT_DBARB},  {"vbarb", VT_VBARB}, {"symb", VT_SYMB},
    {"wx", VT_SYMB},       {"line", VT_LINE},
};

// Words printed for plot types.
const TypeWord kTypeNames[] = {
    {"data", VT_DATA},     {"value", VT_VALUE}, {"text", VT_TEXT},   {"mark", VT_MARK},   {"int", VT_INT},
    {"map", VT_MAP},       {"frame", VT_FRAME}, {"panel", VT_PANEL}, {"grid", VT_GRID},   {"cont", VT_CONT},
    {"lcont", VT_LCONT},   {"dln", VT_DLN},     {"ndln", VT_NDLN},   {"fcont", VT_FCONT}, {"bcont", VT_BCONT},
    {"gvalue", VT_GVALUE}, {"wind", VT_WIND},   {"vect", VT_VECT},   {"barb", VT_BARB},   {"strm", VT_STRM},
    {"plot", VT_PLOT},     {"cloud", VT_CLOUD}, {"wbarb", VT_WBARB}, {"cbarb", VT_CBARB}, {"dbarb", VT_DBARB},
    {"vbarb", VT_VBARB},   {"symb", VT_SYMB},   {"line", VT_LINE},   {"const", VT_CONST},
};

// Words of the time statistics, read in time words and printed in labels.
const VAR_stat_word kStatWords[] = {
    {"rng", VS_RNG}, {"avg", VS_AVG},   {"acc", VS_ACC}, {"dif", VS_DIF},   {"max", VS_MAX},
    {"min", VS_MIN}, {"iavg", VS_IAVG}, {"var", VS_VAR}, {"uavg", VS_UAVG},
};

// Statistic numbers of time words; any other word is a range.
int stat_code(const std::string& w) {
    for (const auto& s : kStatWords)
        if (stricmp(w.c_str(), s.word) == 0) return s.code;
    return VS_RNG;
}

// Leading integer of s (digits only) at pos; false when there is none.
// Reads the digits at pos; a number too large for an int reads as
// INT_MAX, which no time code or level takes.
bool read_int(const std::string& s, size_t& pos, int& value) {
    size_t start = pos;
    long long v = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        if (v <= INT_MAX) v = v * 10 + (s[pos] - '0');
        pos++;
    }
    if (pos == start) return false;
    value = v > INT_MAX ? INT_MAX : static_cast<int>(v);
    return true;
}

int flag_or_miss(int slot) { return FLAG_get(slot); }

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Level keywords that stand alone.
const TypeWord kLevelWords[] = {
    {"none", 0},        {"snd", 0},         {"sfc", 1},         {"sf", 1},          {"frz", 4},
    {"lcl", 5},         {"sea", 1},         {"se", 1},          {"sl", 102},        {"mwnd", 6},
    {"trop", 7},        {"whole", 200},     {"top_frz", 204},   {"gcld_bot", 206},  {"gcld_top", 207},
    {"blcld_bot", 209}, {"blcld_top", 210}, {"blcld_lyr", 211}, {"lcld_bot", 212},  {"lcld_top", 213},
    {"lcld_lyr", 214},  {"cld_ceil", 215},  {"mcld_bot", 222},  {"mcld_top", 223},  {"mcld_lyr", 224},
    {"hcld_bot", 232},  {"hcld_top", 233},  {"hcld_lyr", 234},  {"conv_bot", 242},  {"conv_top", 243},
    {"conv_lyr", 244},  {"wbzero", 245},    {"maxepot", 246},   {"equilib", 247},   {"sconv_bot", 248},
    {"sconv_top", 249}, {"dconv_bot", 251}, {"dconv_top", 252}, {"sclw_bot", 253},  {"sclw_top", 254},
};

// A real number at the start of s: optional sign, digits, optional point and
// digits. Sets unit to the text behind it. False when no digit was read.
bool read_real(const std::string& s, float& value, std::string& unit) {
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) pos++;
    size_t digits = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) pos++, digits++;
    if (pos < s.size() && s[pos] == '.') {
        pos++;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) pos++, digits++;
    }
    if (digits == 0) {
        unit = s;
        return false;
    }
    value = std::strtof(s.substr(0, pos).c_str(), nullptr);
    unit = s.substr(pos);
    return true;
}

// Truncates toward zero. Values are kept within +-1e12 so that packing
// them in 64 bits cannot overflow; results beyond an int are refused later.
long long trunc_i(float v) {
    if (!(v == v)) return 0;
    if (v > 1e12f) return 1000000000000LL;
    if (v < -1e12f) return -1000000000000LL;
    return static_cast<long long>(v);
}

// 'sfc[N]': true with N (0 without a number).
bool sfc_bracket(const std::string& s, long long& n) {
    if (s.size() < 5 || strnicmp(s.c_str(), "sfc[", 4) != 0 || s.back() != ']') return false;
    n = trunc_i(std::strtof(s.substr(4, s.size() - 5).c_str(), nullptr));
    return true;
}

// One number or two joined by '-' behind a prefix letter.
bool prefix_numbers(const std::string& s, bool real, float& a, float& b, bool& two) {
    size_t dash = s.find('-');
    std::string first = s.substr(0, dash);
    auto is_num = [real](const std::string& t) {
        if (t.empty()) return false;
        int dots = 0;
        for (char c : t) {
            if (c == '.' && real) {
                if (++dots > 1) return false;
            } else if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        return true;
    };
    if (!is_num(first)) return false;
    a = std::strtof(first.c_str(), nullptr);
    two = dash != std::string::npos;
    if (two) {
        std::string second = s.substr(dash + 1);
        if (!is_num(second)) return false;
        b = std::strtof(second.c_str(), nullptr);
    }
    return true;
}

// A layer packed into one level: the second bound in the thousands and the
// first below them, each counted in steps of `unit` (10 mb for pressures,
// 100 m for heights, 1 for the other coordinates).
long long pack_layer(long long first, long long second, long long unit) {
    return (second / unit) * 1000 + first / unit;
}

// The vertical coordinates a level word names by a prefix letter: the
// level type of one level and of a layer, and the step a layer's bounds are
// packed in.
struct LevelCoord {
    char prefix;
    int single;
    int layer;
    long long unit;
};
const LevelCoord kLevelCoords[] = {
    {'p', 100, 101, 10},  // pressure, mb
    {'h', 103, 104, 100}, // height above sea level, m
    {'a', 105, 106, 100}, // height above ground, m
    {'k', 113, 114, 1},   // potential temperature, K
    {'s', 107, 108, 1},   // sigma
};

const LevelCoord* coord_of_prefix(char prefix) {
    for (const LevelCoord& c : kLevelCoords)
        if (c.prefix == prefix) return &c;
    return nullptr;
}

// Pressure layer: the smaller pressure (top) in the thousands.
long long pack_pressure(long long a, long long b) {
    long long lo = a < b ? a : b, hi = a < b ? b : a;
    return pack_layer(hi, lo, 10);
}

// A level word of the word table, or "miss".
bool named_level(const std::string& w, int& lt, long long& lv) {
    for (const auto& k : kLevelWords)
        if (stricmp(w.c_str(), k.word) == 0) {
            lt = k.code;
            lv = 0;
            return true;
        }
    if (stricmp(w.c_str(), "miss") == 0) {
        lt = ZOR_MISS;
        lv = ZOR_MISS;
        return true;
    }
    return false;
}

// A level after a prefix letter (lower case only) of a level coordinate:
// one value or a layer.
bool prefixed_level(const std::string& w, int& lt, long long& lv) {
    const LevelCoord* c = w.size() >= 2 ? coord_of_prefix(w[0]) : nullptr;
    if (c == nullptr || !std::isdigit(static_cast<unsigned char>(w[1]))) return false;
    float a = 0, b = 0;
    bool two = false;
    const bool sigma = c->prefix == 's';
    if (!prefix_numbers(w.substr(1), sigma, a, b, two)) return false;
    long long ia = trunc_i(a), ib = trunc_i(b);
    lt = two ? c->layer : c->single;
    if (sigma)  // sigma in hundredths in a layer, ten-thousandths alone
        lv = two ? pack_layer(trunc_i(a * 100.0f), trunc_i(b * 100.0f), c->unit) : trunc_i(a * 10000.0f);
    else if (c->prefix == 'p')
        lv = two ? pack_pressure(ia, ib) : ia;
    else
        lv = two ? pack_layer(ia, ib, c->unit) : ia;
    return true;
}

// The two parts of a layer word, their values (feet turned into metres)
// and units.
struct LayerParts {
    std::string p1, p2, u1, u2;
    char joint;
    float v1 = ZOR_MISS, v2 = ZOR_MISS;
    bool n1, n2;

    bool has(const char* u) const { return stricmp(u1.c_str(), u) == 0 || stricmp(u2.c_str(), u) == 0; }
    void feet(const char* u) {
        auto metres = [](float& v) {
            if (v != ZOR_MISS) v = static_cast<float>(trunc_i(v * 0.3048f));
        };
        if (stricmp(u1.c_str(), u) == 0) metres(v1);
        if (stricmp(u2.c_str(), u) == 0) metres(v2);
    }
    // The level type the units give; ZOR_MISS when none.
    int type() {
        int type = ZOR_MISS;
        if (has("ft")) {
            type = 104;
            feet("ft");
        }
        if (has("m")) type = 104;
        if (has("ft_ag")) {
            type = 106;
            feet("ft_ag");
        }
        if (has("m_ag")) type = 106;
        if (has("mb_ag")) type = 116;
        if (has("k")) type = 114;
        if (has("mb")) type = 101;
        if (has("sig")) type = 108;
        if (has("eta")) type = 120;
        if (type == ZOR_MISS && n1 && n2 && u1.empty() && u2.empty()) type = 101;
        return type;
    }
};

// A pressure layer, whose lower end may be a surface mark ("sfc", "sfc[N]",
// "maxt", "trop").
bool pressure_layer(const LayerParts& l, int& lt, long long& lv) {
    long long ia = trunc_i(l.v1), ib = trunc_i(l.v2);
    long long mark = ZOR_MISS, n = 0;
    if (stricmp(l.p1.c_str(), "sfc") == 0)
        mark = 190;
    else if (sfc_bracket(l.p1, n))
        mark = 200 + n / 10;
    else if (stricmp(l.p1.c_str(), "maxt") == 0)
        mark = 191;
    else if (stricmp(l.p1.c_str(), "trop") == 0)
        mark = 195;
    if (mark != ZOR_MISS) {
        if (!l.n2) return false;
        lt = 101;
        lv = pack_layer(0, ib, 10) + mark;
        return true;
    }
    if (!l.n1 || !l.n2) return false;
    lt = 101;
    lv = pack_pressure(ia, ib);
    return true;
}

// A layer of two parts joined by '-' or '+' (a leading sign is no joint);
// *is_layer: the word has that form.
bool layer_level(const std::string& w, int& lt, long long& lv, bool* is_layer) {
    size_t split = w.find_first_of("-+", 1);
    *is_layer = split != std::string::npos && split + 1 < w.size();
    if (!*is_layer) return false;
    LayerParts l;
    l.p1 = w.substr(0, split);
    l.p2 = w.substr(split + 1);
    l.joint = w[split];
    l.n1 = read_real(l.p1, l.v1, l.u1);
    l.n2 = read_real(l.p2, l.v2, l.u2);
    if (!l.n1) l.v1 = ZOR_MISS;
    if (!l.n2) l.v2 = ZOR_MISS;
    const int type = l.type();
    if (type == ZOR_MISS) return false;
    if (type == 101) return pressure_layer(l, lt, lv);
    long long ia = trunc_i(l.v1), ib = trunc_i(l.v2);
    if (type == 104 && stricmp(l.p1.c_str(), "trop") == 0) {
        if (!l.n2) return false;
        lt = 104;
        lv = pack_layer(0, ib, 100) + (l.joint == '+' ? 995 : 996);
        return true;
    }
    if (!l.n1 || !l.n2) return false;
    lt = type;
    if (type == 104 || type == 106)
        lv = pack_layer(ia, ib, 100);
    else if (type == 108 || type == 120)
        lv = pack_layer(trunc_i(l.v1 * 100.0f), trunc_i(l.v2 * 100.0f), 1);
    else
        lv = pack_layer(ia, ib, 1);
    return true;
}

// A single value with its unit, or a surface bracket "sfc[N]".
bool single_level(const std::string& w, int& lt, long long& lv) {
    long long n = 0;
    if (sfc_bracket(w, n)) {
        lt = 1;
        lv = n;
        return true;
    }
    float v = 0;
    std::string u;
    if (!read_real(w, v, u)) return false;
    struct UnitType {
        const char* unit;
        int type;
        float scale;
    };
    static const UnitType units[] = {{"ft", 103, 0.3048f}, {"ft_ag", 105, 0.3048f}, {"m", 103, 1},
                                     {"m_ag", 105, 1},     {"k", 113, 1},           {"mb", 100, 1},
                                     {"mb_ag", 115, 1},    {"sig", 107, 10000},     {"lev", 109, 1},
                                     {"pv", 117, 1},       {"eta", 119, 10000},     {"", 100, 1}};
    for (const auto& ut : units)
        if (stricmp(u.c_str(), ut.unit) == 0) {
            lt = ut.type;
            lv = trunc_i(v * ut.scale);
            return true;
        }
    return false;
}

// Decodes steps 3 to 6 of a level word; false when nothing reads it. The
// level is worked out in 64 bits; the caller checks that it fits an int.
bool decode_level_word(const std::string& w, int& lt, long long& lv) {
    if (named_level(w, lt, lv) || prefixed_level(w, lt, lv)) return true;
    if (w == "-") {
        lt = 9;
        lv = 0;
        return true;
    }
    bool is_layer = false;
    if (layer_level(w, lt, lv, &is_layer)) return true;
    if (is_layer) return false;
    return single_level(w, lt, lv);
}

}  // namespace

namespace {
// The calculator's answers, registered by the grid layer.
struct CalcWords {
    VAR_calc_word math_code = nullptr;
    VAR_calc_word two_outputs = nullptr;
    int unanswered = 0;  // questions asked without the calculator
};

CalcWords calc;
}  // namespace

int VAR_set_calc_words(VAR_calc_word math_code, VAR_calc_word two_outputs) {
    calc.math_code = math_code;
    calc.two_outputs = two_outputs;
    return 0;
}

// Without the calculator's answers (the library was not started) no word
// is a calculator function, and each question says so.
int VAR_calc_math_code(const char* word) {
    if (calc.math_code == nullptr) {
        MESS_not_initialised("VAR_calc_math_code");
        calc.unanswered++;
        return 0;
    }
    return calc.math_code(word);
}

int VAR_calc_two_outputs(const char* word) {
    if (calc.two_outputs == nullptr) {
        MESS_not_initialised("VAR_calc_two_outputs");
        calc.unanswered++;
        return 0;
    }
    return calc.two_outputs(word);
}

int VAR_calc_unanswered() { return calc.unanswered; }

const char* VAR_stat_word_of(int stat) {
    for (const auto& s : kStatWords)
        if (s.code == stat) return s.word;
    return nullptr;
}

namespace {

// The time of an empty time word: the context's, else the forecast-hour
// flag, else 0.
int default_time(const VAR_base* ctx, int* time) {
    if (ctx != nullptr) {
        *time = ctx->time;
        return ctx->tstat;
    }
    int f6 = flag_or_miss(FL_fhour);
    if (f6 != ZOR_MISS) {
        *time = f6;
        return 1;
    }
    *time = 0;
    return 2;
}

// A time word "head[-N[stat]]" read: its head and, after '-', a number
// and a statistic (a period when both are there). Codes are worked out in
// 64 bits: a number too large for a time code gives a missing time with a
// warning instead of an overflow.
struct TimeWord {
    const char* str;
    int* time;
    std::string head;
    bool dashed = false;
    int num = 0;
    bool has_num = false;
    bool period = false;
    int stat = 0;

    TimeWord(const char* text, int* out) : str(text), time(out) {
        std::string w = text;
        size_t dash = w.find('-');
        head = w.substr(0, dash);
        dashed = dash != std::string::npos;
        std::string stat_word;
        if (dashed) {
            size_t pos = dash + 1;
            has_num = read_int(w, pos, num);
            if (has_num) stat_word = w.substr(pos);
        }
        period = has_num && !stat_word.empty();
        stat = period ? stat_code(stat_word) : 0;
    }

    long long period_code(long long end) const {
        return static_cast<long long>(stat) * 1000000 + (end - num) * 1000 + end;
    }
    // The period of `num` hours that ends at hour `end`. A period longer
    // than its end hour would start before the forecast's start, and its
    // start hour would wrap into the statistic ("time-24acc" at hour 12 as
    // a 976-hour average): a missing time with a warning.
    int store_period(long long end, int result) const {
        if (end - num < 0) {
            MESS_print(M_WARN_C, "VAR_dec_time: a %d-hour period cannot end at hour %lld: %s\n", num, end, str);
            *time = ZOR_MISS;
            return result;
        }
        return store(period_code(end), result);
    }
    int store(long long code, int result) const {
        if (code < INT_MIN || code > INT_MAX) {
            MESS_print(M_WARN_C, "VAR_dec_time: time out of range: %s\n", str);
            code = ZOR_MISS;
        }
        *time = static_cast<int>(code);
        return result;
    }
    // A forecast hour of its own, or the end or length of a period: the
    // code keeps an hour in three digits, so a larger one would be read
    // back as another time (h2147483647 as a statistic of hour 647).
    bool hours_fit(long long end) const {
        if (end >= 0 && end < 1000 && (!period || (num >= 0 && num < 1000))) return true;
        MESS_print(M_WARN_C, "VAR_dec_time: time out of range: %s\n", str);
        *time = ZOR_MISS;
        return false;
    }

    // "time[-N[stat]]": relative to the context's or the flag's hour.
    int relative(const VAR_base* ctx) const {
        long long t = 0;
        if (ctx != nullptr)
            t = ctx->time;
        else if (flag_or_miss(FL_fhour) != ZOR_MISS)
            t = flag_or_miss(FL_fhour);
        if (!dashed || !has_num) return store(t, 1);
        if (!period) return store(t % 1000 - num, 1);
        return store_period(t % 1000, 1);
    }

    // "hN", "dN" (days), "eN" (days and a half).
    int prefixed() const {
        size_t pos = 1;
        int n = 0;
        read_int(head, pos, n);
        long long v = n;
        if (head[0] == 'd') v *= 24;
        if (head[0] == 'e') v = v * 24 + 12;
        if (!hours_fit(v)) return 2;
        if (head[0] == 'h') return period ? store_period(v, 2) : store(v, 2);
        return store(v, 2);
    }

    // "N", "Nday"/"Nd", "N.5day"/"Ne".
    int numbered() const {
        size_t pos = 0;
        int n = 0;
        read_int(head, pos, n);
        long long v = n;
        std::string unit = head.substr(pos);
        if (stricmp(unit.c_str(), "day") == 0 || unit == "d")
            v *= 24;
        else if (stricmp(unit.c_str(), ".5day") == 0 || unit == "e")
            v = v * 24 + 12;
        else if (!period)
            return store(v, 2);  // a number of its own is a time code ("12024")
        if (!hours_fit(v)) return 2;
        return period ? store_period(v, 2) : store(v, 2);
    }
};

}  // namespace

int VAR_dec_time(const char* str, int* time) {
    if (time == nullptr) return 0;
    VAR_base* ctx = VAR_base_top();
    if (str == nullptr || str[0] == '\0') return default_time(ctx, time);
    const TimeWord w(str, time);
    const std::string& head = w.head;
    if (stricmp(head.c_str(), "time") == 0) return w.relative(ctx);
    if (stricmp(head.c_str(), "anal") == 0)
        return w.store(w.period ? static_cast<long long>(w.stat) * 1000000 + static_cast<long long>(w.num) * 1000 : 0,
                       2);
    if (stricmp(head.c_str(), "miss") == 0) return w.store(ZOR_MISS, 2);
    if (stricmp(head.c_str(), "init") == 0 || stricmp(head.c_str(), "in") == 0) return w.store(0, 2);
    if (head.size() >= 2 && std::isdigit(static_cast<unsigned char>(head[1])) &&
        (head[0] == 'h' || head[0] == 'd' || head[0] == 'e'))
        return w.prefixed();
    if (!head.empty() && std::isdigit(static_cast<unsigned char>(head[0]))) return w.numbered();
    return 0;
}

int VAR_dec_type(const char* str) {
    if (str == nullptr) return -1;
    for (const auto& t : kTypeWords)
        if (stricmp(str, t.word) == 0) return t.code;
    return -1;
}

const char* VAR_print_type(int type) {
    for (const auto& t : kTypeNames)
        if (t.code == type) return t.word;
    return "----";
}

int VAR_dec_units(const char* str, VAR_data* data) {
    if (str == nullptr || str[0] == '\0' || data == nullptr) return 0;
    // Units are kept as the unit table spells them ("c" as "C"), so that
    // labels and files name them as the table does.
    char spelt[UNIT_LEN];
    if (std::strlen(str) < sizeof spelt) {
        UNIT_spell(str, spelt);
        str = spelt;
    }
    VAR_copy_field(data->units, str, sizeof data->units, "units");
    return 0;
}

int VAR_dec_format(const char* str, VAR_data* data) {
    if (data == nullptr) return 0;
    int res = 0;
    int code = VAR_dec_type(str);
    if (code >= 0) {
        data->type = code;
        res = 2;
    }
    int t = data->type;
    if (t != VT_PLOT && t != VT_WIND && t != VT_VECT && t != VT_STRM) {
        int f11 = FLAG_get(FL_plot_type);
        if (f11 != ZOR_MISS && f11 != 0 && f11 != 99) {
            data->type = VT_CONT;
            res = 1;
        }
    }
    return res;
}

namespace {

// The plot type of a variable entry, by the entry's kind, the variable's
// context and the plot type resource.
void entry_plot_type(const std::string& word, VAR_data* data) {
    int f11 = FLAG_get(FL_plot_type);
    int kind = data->flag % 10;
    bool f11_grid = in_range(f11, 10, 23);
    bool f11_cont = in_range(f11, 12, 17) || in_range(f11, 21, 23);
    int math = kind == VK_FUNC ? VAR_calc_math_code(word.c_str()) : 0;
    VAR_base* ctx = VAR_base_top();
    if (kind == VK_VECT) {
        data->type = f11_grid ? f11 : VT_GRID;
    } else if (kind == VK_FUNC && math != 0) {
        data->type = f11_grid ? f11 : math;
    } else if (ctx == nullptr || !in_range(ctx->type, 10, 23)) {
        if (f11_cont)
            data->type = f11;
        else if (data->type == ZOR_MISS)
            data->type = VAR_get_def_type();
    } else {
        data->type = f11_cont ? f11 : VT_GRID;
    }
}

// The name part of a variable word: behind the first '-' outside square
// brackets (ensemble members and thresholds carry signs inside them).
std::string name_part(const std::string& word) {
    size_t dash = std::string::npos;
    for (size_t i = 0, depth = 0; i < word.size(); i++) {
        if (word[i] == '[') depth++;
        if (word[i] == ']' && depth > 0) depth--;
        if (word[i] == '-' && depth == 0) {
            dash = i;
            break;
        }
    }
    return dash != std::string::npos && dash + 1 < word.size() ? word.substr(dash + 1) : word;
}

// An ensemble prefix of a variable name: the mean, the spread, a
// probability against a threshold or one member.
struct Ensemble {
    enum Kind { NONE, MEAN, DEV, PROB, MEMBER } kind = NONE;
    char member_kind = 'c', relation = '<';
    int member = 0;
    float threshold = 0;
};

// "ensprob[Rvalue]" at the start of name: the probability form, name cut
// behind it; false (nothing changed) when it is not one.
bool read_ens_prob(std::string& name, Ensemble* ens) {
    size_t close = name.find(']', 8);
    if (close == std::string::npos || close <= 9 || std::strchr("<>^", name[8]) == nullptr) return false;
    std::string val = name.substr(9, close - 9);
    char* end = nullptr;
    float v = std::strtof(val.c_str(), &end);
    if (end == val.c_str() || *end != '\0') return false;
    ens->kind = Ensemble::PROB;
    ens->relation = name[8];
    ens->threshold = v;
    name = name.substr(close + 1);
    return true;
}

// "ens[[c|-|+]N]" at the start of name: one member, name cut behind it.
bool read_ens_member(std::string& name, Ensemble* ens) {
    size_t close = name.find(']', 4);
    if (close == std::string::npos) return false;
    std::string inside = name.substr(4, close - 4);
    char k = 'c';
    if (!inside.empty() && (inside[0] == '-' || inside[0] == '+' || inside[0] == 'c')) {
        k = inside[0];
        inside = inside.substr(1);
    }
    size_t pos = 0;
    int m = 0;
    if (!read_int(inside, pos, m) || pos != inside.size()) return false;
    ens->kind = Ensemble::MEMBER;
    ens->member_kind = k;
    ens->member = m;
    name = name.substr(close + 1);
    return true;
}

// Reads an ensemble prefix off name.
Ensemble read_ensemble(std::string& name) {
    Ensemble ens;
    if (strnicmp(name.c_str(), "ensmean[]", 9) == 0) {
        ens.kind = Ensemble::MEAN;
        name = name.substr(9);
    } else if (strnicmp(name.c_str(), "ensdev[]", 8) == 0) {
        ens.kind = Ensemble::DEV;
        name = name.substr(8);
    } else if (strnicmp(name.c_str(), "ensprob[", 8) == 0) {
        read_ens_prob(name, &ens);
    } else if (strnicmp(name.c_str(), "ens[", 4) == 0) {
        read_ens_member(name, &ens);
    }
    return ens;
}

// The variable code of an ensemble form of variable code `code`.
long long ensemble_code(long long code, const Ensemble& ens) {
    switch (ens.kind) {
        case Ensemble::MEAN:
            return code + 19000000;
        case Ensemble::DEV:
            return code + 19001000;
        case Ensemble::MEMBER:
            // Every member form carries its member number, so that members
            // of one variable have distinct codes.
            if (ens.member_kind == '-') return code + 19320000LL + ens.member * 1000LL;
            if (ens.member_kind == '+') return code + 19340000LL + ens.member * 1000LL;
            return code + 19300000LL + ens.member * 1000LL;
        case Ensemble::PROB: {
            int p = float2int(ens.threshold);
            int rel = ens.relation == '<' ? 1 : ens.relation == '>' ? 2 : 3;
            long long basev = 1910000000LL + rel * 1000LL;
            if (ens.threshold < 0) {
                basev += 5000;
                p = -p;
            }
            return code * 10000 + basev + p;
        }
        default:
            return code;
    }
}

// The variable of the name in the variable list: by its number (the name
// taken over) or its abbreviation (the codes taken over).
void look_up_variable(const std::string& name, int number, VAR_data* data) {
    const char* abbr = name.c_str();
    if (*abbr == '+') abbr++;
    int n = VAR_list_size();
    for (int i = 0; i < n; i++) {
        const VAR_desc* d = VAR_list_get(i);
        if (number != 0 && d->ind[0] == number) {
            VAR_copy_field(data->name, d->name, sizeof data->name, nullptr);
            break;
        }
        if (stricmp(d->abbr, abbr) == 0) {
            for (int k = 0; k < VAR_CODES; k++) data->var[k] = d->ind[k];
            break;
        }
    }
}

}  // namespace

int VAR_dec_var(const char* str, VAR_data* data) {
    if (data == nullptr) return 0;
    std::string word = str != nullptr ? str : "";
    VAR_copy_field(data->name, word.c_str(), sizeof data->name, "name");
    if (!word.empty() && word[0] == '#') {
        data->type = VT_CONST;
        return 1;
    }
    entry_plot_type(word, data);
    if (word.empty()) return 0;

    // The name part: behind 'function-', then behind an ensemble prefix.
    std::string name = name_part(word);
    const Ensemble ens = read_ensemble(name);

    // A code is digits alone: a word that only begins with them ("1e99",
    // "4lftx") is a name, never the code of its first digits.
    int number = 0;
    if (ens.kind == Ensemble::NONE && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        size_t pos = 0;
        if (!read_int(name, pos, number) || pos != name.size()) number = 0;
    }
    data->var[0] = number;
    look_up_variable(name, number, data);

    const long long code = ensemble_code(data->var[0], ens);
    if (code > INT_MAX || code < INT_MIN) {
        MESS_print(M_WARN_C, "VAR_dec_var: code of %s out of range\n", word.c_str());
    } else {
        data->var[0] = static_cast<int>(code);
    }
    return data->var[0];
}

int VAR_dec_level(const char* str, int* ltype, int* level) {
    if (ltype == nullptr || level == nullptr) return 2;
    if (str == nullptr || str[0] == '\0') {
        VAR_base* ctx = VAR_base_top();
        if (ctx != nullptr) {
            *ltype = ctx->ltype;
            *level = ctx->level;
            return ctx->lstat;
        }
        if (FLAG_get(FL_level_type) != ZOR_MISS) {
            *ltype = FLAG_get(FL_level_type);
            *level = FLAG_get(FL_level);
            return 1;
        }
        return 2;
    }
    if (stricmp(str, "level") == 0) {
        *ltype = FLAG_get(FL_level_type);
        *level = FLAG_get(FL_level);
        return 1;
    }
    int lt = *ltype;
    long long lv = *level;
    if (decode_level_word(str, lt, lv) && lv >= INT_MIN && lv <= INT_MAX) {
        *ltype = lt;
        *level = static_cast<int>(lv);
        MESS_print(M_DEBUG_C, "Level: %s = %d %ld\n", str, *ltype, static_cast<long>(*level));
    } else {
        *level = ZOR_MISS;
        MESS_print(M_WARN_C, "VAR_dec_level: Unknown level: %s\n", str);
    }
    return 2;
}

int VAR_enc_level(int coord, float l1, float l2, int* ltype, int* level) {
    if (ltype == nullptr || level == nullptr) return 0;
    long long a = trunc_i(l1);
    long long lv = a;
    *ltype = coord;
    if (l2 != ZOR_MISS) {
        long long b = trunc_i(l2);
        for (const LevelCoord& c : kLevelCoords)
            if (coord == c.single || coord == c.layer) {
                *ltype = c.layer;
                lv = pack_layer(a, b, c.unit);
            }
    }
    // A level that does not fit an int is missing.
    *level = lv >= INT_MIN && lv <= INT_MAX ? static_cast<int>(lv) : ZOR_MISS;
    return 0;
}

int VAR_get_level(int ltype, int level, float* l1, float* l2) {
    if (l1 == nullptr || l2 == nullptr) return 0;
    float scale = 0;
    switch (ltype) {
        case 101:
            scale = 10;
            break;
        case 104:
        case 106:
            scale = 100;
            break;
        case 114:
        case 116:
            scale = 1;
            break;
        default:
            *l1 = static_cast<float>(level);
            *l2 = ZOR_MISS;
            return 0;
    }
    float a = static_cast<float>(level % 1000) * scale;
    float b = static_cast<float>(level / 1000) * scale;
    *l1 = a > b ? a : b;
    *l2 = a > b ? b : a;
    return 0;
}

const char* VAR_time_rest(const char* str) {
    if (str == nullptr) return nullptr;
    if (str[0] == '\0') return str;
    const std::string w = str;
    const size_t dash = w.find('-');
    const std::string head = w.substr(0, dash);
    const size_t head_end = dash == std::string::npos ? w.size() : dash;
    // What follows the head: nothing; a number (a period's length, or for
    // "time" and "anal" hours back); or a number and a statistic word.
    size_t pos = head_end + 1;
    int num = 0;
    const bool has_num = dash != std::string::npos && read_int(w, pos, num);
    const bool has_stat = has_num && pos < w.size();
    auto rest_at = [&](size_t at) { return str + at; };
    const bool digit1 = head.size() >= 2 && std::isdigit(static_cast<unsigned char>(head[1]));
    if (stricmp(head.c_str(), "time") == 0 || stricmp(head.c_str(), "anal") == 0)
        return rest_at(dash == std::string::npos || has_num ? w.size() : head_end);
    if (stricmp(head.c_str(), "miss") == 0 || stricmp(head.c_str(), "init") == 0 || stricmp(head.c_str(), "in") == 0)
        return rest_at(head_end);
    size_t digits_end = 0;
    if (digit1 && (head[0] == 'h' || head[0] == 'd' || head[0] == 'e')) {
        digits_end = 1;
        while (digits_end < head.size() && std::isdigit(static_cast<unsigned char>(head[digits_end]))) digits_end++;
        if (digits_end < head.size()) return rest_at(digits_end);
        // Days and days and a half take no period.
        if (head[0] != 'h') return rest_at(head_end);
    } else if (!head.empty() && std::isdigit(static_cast<unsigned char>(head[0]))) {
        while (digits_end < head.size() && std::isdigit(static_cast<unsigned char>(head[digits_end]))) digits_end++;
        const std::string unit = head.substr(digits_end);
        if (!unit.empty() && stricmp(unit.c_str(), "day") != 0 && unit != "d" && stricmp(unit.c_str(), ".5day") != 0 &&
            unit != "e")
            return rest_at(digits_end);
    } else {
        return nullptr;
    }
    // A period needs its length and its statistic; anything less after
    // the head changes nothing.
    return rest_at(has_stat ? w.size() : head_end);
}
