// Labels of plotted items: the time and level part, the variable text with
// units and format, diagnostic lines of table entries, the short time and
// level words, and the label style read from plot_param.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "variables/plt_labl.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"
#include "variables/var_tool_internal.h"

namespace {

// Finished labels and words leave through this helper. The size passed is the capacity the
// caller's buffer must have: VAR_LABEL_LEN for labels, VAR_WORD_LEN for the short words.
void put(char* str, const std::string& s, int size) { VAR_copy_field(str, s.c_str(), size, nullptr); }

// The statistic word of a label with its blank ("avg "), empty for none.
std::string stat_word(int stat) {
    // A null result means the statistic has no word. It becomes an empty string without a blank,
    // so callers can append it unconditionally.
    const char* w = VAR_stat_word_of(stat);
    return w != nullptr ? std::string(w) + " " : std::string();
}

// The parts of a time code, and the length of its period. End hours of 800
// and above count days (800s) or months (900s) from the base of their
// hundred, so the period is the number of days or months.
struct TimeParts {
    // Start and end stay as they were coded, including any 800 or 900 offset, while period has the
    // offsets removed. VAR_time depends on this because it prints the coded end.
    int stat, end, start, period;
    const char* unit;
};

// Splits a time that is not a minute code by decimal digits: statistic above the millions, start
// in the next three digits, end in the last three. So 2012024 gives statistic 2, start 12, end 24
// and a period of 12 hours.
TimeParts time_parts(int time) {
    TimeParts t{};
    // Minute codes pack their parts differently, so they must be recognised before the decimal
    // split below.
    if (DATE_minute_code(time)) {
        DATE_minute_parts(time, &t.stat, &t.start, &t.end);
        t.unit = "minute";
        t.period = std::abs(t.end - t.start);
        return t;
    }
    t.stat = time / 1000000;
    t.end = time % 1000;
    t.start = (time % 1000000) / 1000;
    // The offsets are taken off copies, which leaves t.end and t.start as coded.
    int e = t.end, b = t.start;
    t.unit = "hour";
    // The 900 test has to come first, since an end of 903 would also pass the 800 test and be
    // counted as 103 days.
    if (e >= 900) {
        t.unit = "month";
        e -= 900;
        // A start below the base is used as it stands: start 900 and start 0 both give 3 months
        // for an end of 903.
        if (b >= 900) b -= 900;
    } else if (e >= 800) {
        t.unit = "day";
        e -= 800;
        if (b >= 800) b -= 800;
    }
    // From statistic 10 up, the end field itself is taken as the length and the start is ignored:
    // 12000006 has a period of 6. Below 10 the length is the distance between start and end,
    // whichever is larger.
    t.period = t.stat < 10 ? std::abs(e - b) : e;
    return t;
}

// One row serves both outputs: label for the long plot text, word for VAR_level. Rows are
// consulted only for types that have no case of their own in the switches, so a row for a type
// handled there would have no effect.
struct LevelName {
    int type;
    const char* label;
    const char* word;
};

// Named surfaces: label text and short word.
const LevelName kNamed[] = {
    {2, "Cloud base", "cld_bot"},
    {3, "Cloud top", "cld_top"},
    {4, "Frz level", "frz"},
    {5, "LCL", "lcl"},
    {6, "Max wind", "mwnd"},
    {7, "Tropopause", "trop"},
    {8, "Top", "top"},
    {102, "Sea level", "sl"},
    {200, "Whole atms", "whole"},
    {204, "Top frz level", "top_frz"},
    {206, "Grid cld bot lvl", "gscld_bot"},
    {207, "Grid cld top lvl", "gscld_top"},
    {209, "Bound lyr cld bot", "blcld_bot"},
    {210, "Bound lyr cld top", "blcld_top"},
    {211, "Bound lyr cld lyr", "blcld_lyr"},
    {212, "Low cld bot lvl", "lcld_bot"},
    {213, "Low cld top lvl", "lcld_top"},
    {214, "Low cld lyr", "lcld_lyr"},
    {215, "Cld ceiling", "cld_ceil"},
    {222, "Mid cld bot lvl", "mcld_bot"},
    {223, "Mid cld top lvl", "mcld_top"},
    {224, "Mid cld lyr", "mcld_lyr"},
    {232, "High cld bot lvl", "hcld_bot"},
    {233, "High cld top lvl", "hcld_top"},
    {234, "High cld lyr", "hcld_lyr"},
    {242, "Conv cld bot lvl", "conv_bot"},
    {243, "Conv cld top lvl", "conv_top"},
    {244, "Conv cld lyr", "conv_lyr"},
    {245, "Wet bulb zero lvl", "wbzero"},
    {246, "Max eq pot temp lvl", "maxepot"},
    {247, "Equilibrium lvl", "equilib"},
    {248, "Shal Conv cld bot lvl", "sccld_bot"},
    {249, "Shal Conv cld top lvl", "sccld_top"},
    {251, "Deep Conv cld bot lvl", "dccld_bot"},
    {252, "Deep Conv cld top lvl", "dccld_top"},
    {253, "Supercool liq wat bot", "sclw_bot"},
    {254, "Supercool liq wat top", "sclw_top"},
};

// Linear search by level type. The result points into the static table, so it stays valid and must
// not be freed; null means the type is not listed.
const LevelName* named(int type) {
    for (const auto& n : kNamed)
        if (n.type == type) return &n;
    return nullptr;
}

// The level text of a label; false for a level type without a text.
bool level_label(int ltype, int level, std::string& out) {
    // Layer types pack two bounds into one number, the lower three digits and the thousands. For
    // type 112, level 10000 gives lo 0 and hi 10, hence "0-10 cm BG".
    int lo = level % 1000, hi = level / 1000;
    // The caller appends this string even when the result is false, so it must not keep earlier
    // text.
    out.clear();
    switch (ltype) {
        case 0:
        case 9:
        case 10:
            // These types deliberately yield an empty text and still count as known, so no warning
            // follows.
            return true;
        case 1:
            // Levels above 2000 carry an offset that is removed: 2005 and 5 both read
            // "Surface[5]", and 0 reads "Surface".
            if (level > 2000)
                out = zor_format("Surface[%d]", level - 2000);
            else if (level >= 1)
                out = zor_format("Surface[%d]", level);
            else
                out = "Surface";
            return true;
        case 100: out = zor_format("%d mb", level); return true;
        case 101:
            if (level > 1000) {
                // Bounds are coded in tens of mb. Level 50100 gives l = 1000 and h = 500, so
                // "1000-500 mb"; 50200 gives l = 2000 and reads "sfc-500 mb"; 50210 reads
                // "sfc[100]-500 mb".
                int l = lo * 10, h = hi * 10;
                if (l == 1900 || l == 2000)
                    out = zor_format("sfc-%d mb", h);
                else if (l == 1950)
                    out = zor_format("trop-%d mb", h);
                else if (l <= 2000)
                    out = zor_format("%d-%d mb", l, h);
                else
                    out = zor_format("sfc[%d]-%d mb", l - 2000, h);
            } else if (level == 510) {
                out = "1000-500 mb";
            } else if (level == 508) {
                out = "850-500 mb";
            } else if (level == 599) {
                out = "SFC-500 mb";
            }
            // A level of 1000 or less outside the three listed codes leaves the text empty but is
            // still reported as known.
            return true;
        case 103: out = zor_format("%d m", level); return true;
        case 104:
            if (lo == 995)
                out = zor_format("trop+%d m", hi * 100);
            else if (lo == 996)
                out = zor_format("trop-%d m", hi * 100);
            else
                out = zor_format("%d-%d m", lo * 100, hi * 100);
            return true;
        case 105: out = zor_format("%d m AG", level); return true;
        case 106: out = zor_format("%d-%d m AG", lo * 100, hi * 100); return true;
        // A single sigma level is scaled by 10000, so 8500 reads 0.85. The layer form below scales
        // each bound by 100, so 100085 reads "0.85-1.00 sigma". The Eta cases follow the same pair
        // of scales.
        case 107: out = zor_format("%3.2f sigma", level / 10000.0); return true;
        case 108: out = zor_format("%3.2f-%3.2f sigma", lo / 100.0, hi / 100.0); return true;
        case 109: out = zor_format("%d lev", level); return true;
        case 111: out = zor_format("%d cm BG", level); return true;
        case 112: out = zor_format("%d-%d cm BG", lo, hi); return true;
        case 113: out = zor_format("%d K", level); return true;
        case 114: out = zor_format("%3.0f-%3.0f K", static_cast<double>(lo), static_cast<double>(hi)); return true;
        case 115: out = zor_format("%d mb AG", level); return true;
        case 116: out = zor_format("%d-%d mb AG", lo, hi); return true;
        case 117: out = zor_format("%d*10^-6 Km2/kgs", level); return true;
        case 119: out = zor_format("%3.2f Eta", level / 10000.0); return true;
        case 120: out = zor_format("%3.2f-%3.2f Eta", lo / 100.0, hi / 100.0); return true;
        default:
            break;
    }
    if (const LevelName* n = named(ltype)) {
        out = n->label;
        return true;
    }
    // Only a positive type that is missing from both the switch and the table is reported as
    // unknown; negative types pass with an empty text.
    return ltype <= 0;
}

// Builds the period part, then the level part. An unknown level type costs only a warning: the
// label goes on with whatever period text there is.
std::string datalevel(int time, int ltype, int level) {
    std::string s;
    TimeParts t = time_parts(time);
    // Statistics 0 and 1 add no time text, so such a label starts directly with the level.
    if (t.stat >= 2) {
        s = zor_format("%d %s ", t.period, t.unit);
        s += stat_word(t.stat);
    }
    std::string lev;
    if (!level_label(ltype, level, lev)) MESS_print(M_WARN, "VAR_make_datatype: no ltype: %d\n", ltype);
    s += lev;
    return s;
}

// Joins time and level, variable text and format as the label type permits. Type -2 leaves out
// time and level, -1 and 0 show them, and 1 also adds the format. A null or empty format adds
// nothing, not even the dash.
std::string label(int time, int ltype, int level, int variable, const char* units, const char* format) {
    int lt = PLT_get_label_type();
    std::string s;
    if (lt >= -1 && lt <= 1) {
        s = datalevel(time, ltype, level);
        // The blank is added only after real text, so a label without time and level does not
        // begin with one.
        if (!s.empty()) s += ' ';
    }
    char vstr[VAR_LABEL_LEN];
    VAR_str(vstr, variable, units);
    s += vstr;
    if (format != nullptr && format[0] != '\0' && lt > 0) {
        s += " - ";
        s += format;
    }
    return s;
}

}  // namespace

// Only the first four letters of a value count, in either case. Values are applied in order, so
// the last matching one wins, and with no match the current label type is kept. VAR_setup calls
// this before it parses anything.
int VAR_param_decode() {
    int n = 0;
    char** v = nullptr;
    RES_getvals("plot_param", &n, &v);
    for (int i = 0; i < n; i++) {
        if (v[i] == nullptr) continue;
        if (strnicmp(v[i], "labm", 4) == 0)
            PLT_set_label_type(-2);
        else if (strnicmp(v[i], "labs", 4) == 0)
            PLT_set_label_type(-1);
        else if (strnicmp(v[i], "labn", 4) == 0)
            PLT_set_label_type(0);
        else if (strnicmp(v[i], "labc", 4) == 0)
            PLT_set_label_type(1);
    }
    // The values are compared in place, so the array can be released only after the loop.
    free_parsed_array(n, v);
    return 0;
}

int VAR_make_datalevel(int time, int ltype, int level, char* str) {
    if (str != nullptr) put(str, datalevel(time, ltype, level), VAR_LABEL_LEN);
    return 0;
}

// Passes no format, so the label never shows one, even under label type 1; the form variants below
// pass the entry's own format.
int VAR_make_datatype(int time, int ltype, int level, int variable, const char* units, char* str) {
    if (str != nullptr) put(str, label(time, ltype, level, variable, units, nullptr), VAR_LABEL_LEN);
    return 0;
}

// The entry is read at once, so ind must refer to an existing table entry. Only the first variable
// number, var[0], goes into the label.
int VAR_make_var_datatype(int ind, char* str) {
    const VAR_data* v = VAR_get_var(ind);
    return VAR_make_datatype(v->time, v->ltype, v->level, v->var[0], v->units, str);
}

int VAR_make_var_form_datatype(int ind, char* str) { return VAR_make_vardata_form_datatype(VAR_get_var(ind), str); }

int VAR_make_vardata_form_datatype(const VAR_data* var, char* str) {
    if (var == nullptr || str == nullptr) return 0;
    put(str, label(var->time, var->ltype, var->level, var->var[0], var->units, var->format), VAR_LABEL_LEN);
    return 0;
}

// Same layout as label(), but the variable arrives as text and is not looked up by number. Null
// names or units print as empty, so missing units still leave "()".
int VAR_make_devtype(int time, int ltype, int level, const char* variable, const char* units, char* str) {
    if (str == nullptr) return 0;
    int lt = PLT_get_label_type();
    std::string s;
    if (lt >= -1 && lt <= 1) {
        s = datalevel(time, ltype, level);
        if (!s.empty()) s += ' ';
    }
    s += zor_format("%s (%s)", variable ? variable : "", units ? units : "");
    put(str, s, VAR_LABEL_LEN);
    return 0;
}

int VAR_print(M_type lev, const VAR_data* data) {
    if (data == nullptr) return 0;
    // The casts to long match the %ld conversions whatever integer type the fields have.
    MESS_print(lev, "V: %-10s U: %-10s FH: %7ld LT: %6d L: %7ld VN: %6d T: %5s F: %2d FM: %s\n", data->name,
               data->units, static_cast<long>(data->time), data->ltype, static_cast<long>(data->level),
               data->var[0], VAR_print_type(data->type), data->flag, data->format);
    return 0;
}

int VAR_print_all(M_type lev) {
    for (int i = 0; i < VAR_get_num(); i++) VAR_print(lev, VAR_get_var(i));
    return 0;
}

// Prints the entry as its plot label, so the output changes with the current label type, unlike
// the fixed columns of VAR_print.
int VAR_print_info(M_type lev, const VAR_data* data) {
    if (data == nullptr) return 0;
    char str[VAR_LABEL_LEN];
    VAR_make_datatype(data->time, data->ltype, data->level, data->var[0], data->units, str);
    MESS_print(lev, "%s\n", str);
    return 0;
}

// Statistics 0 and 1 give only the end, such as "24hr", or "init" when it is 0. Others add the
// period and statistic word, so 2012024 starts with "24hr-12". The buffer must hold VAR_WORD_LEN
// characters.
char* VAR_time(char* str, int time) {
    if (str == nullptr) return nullptr;
    TimeParts t = time_parts(time);
    // The word gives the end as it is coded, so its period is counted in the
    // same way (not in days or months as in labels): the word reads back to
    // the same start hour.
    int period = t.stat < 10 ? std::abs(t.end - t.start) : t.end;
    std::string s;
    if (t.stat < 2)
        s = t.end == 0 ? "init" : zor_format("%dhr", t.end);
    else
        s = zor_format("%dhr-%d", t.end, period) + stat_word(t.stat);
    put(str, s, VAR_WORD_LEN);
    return str;
}

// The short counterpart of level_label, with its own switch: a level type added to one must be
// added to the other, unless it is a plain kNamed row, which serves both.
char* VAR_level(char* str, int ltype, int level) {
    if (str == nullptr) return nullptr;
    int lo = level % 1000, hi = level / 1000;
    std::string s;
    switch (ltype) {
        case 0:
        case 9:
        case 10: break;
        case 1:
            if (level > 2000)
                s = zor_format("sfc[%d]", level - 2000);
            else if (level >= 1)
                s = zor_format("sfc[%d]", level);
            else
                s = "sfc";
            break;
        case 100: s = zor_format("%dmb", level); break;
        case 101:
            if (level > 1000) {
                int a = hi * 10, b = lo * 10;
                if (a == 1900 || a == 2000)
                    s = zor_format("sfc-%dmb", b);
                else if (a <= 2000)
                    s = zor_format("%d-%dmb", a, b);
                else
                    s = zor_format("sfc[%d]-%dmb", a - 2000, b);
            }
            break;
        case 103: s = zor_format("%dm", level); break;
        case 104: s = zor_format("%d-%dm", lo * 100, hi * 100); break;
        case 105: s = zor_format("%dm_ag", level); break;
        case 106: s = zor_format("%d-%dm_ag", lo * 100, hi * 100); break;
        case 107: s = zor_format("%3.2fsig", level / 10000.0); break;
        case 108: s = zor_format("%3.2f-%3.2fsig", lo / 100.0, hi / 100.0); break;
        case 109: s = zor_format("%dlev", level); break;
        case 111: s = zor_format("%dcm_bg", level); break;
        case 112: s = zor_format("%d-%dcm_bg", lo, hi); break;
        case 113: s = zor_format("%dK", level); break;
        case 114: s = zor_format("%3.0f-%3.0fK", static_cast<double>(lo), static_cast<double>(hi)); break;
        case 115: s = zor_format("%dmb_ag", level); break;
        case 116: s = zor_format("%d-%dmb_ag", lo, hi); break;
        case 117: s = zor_format("%d*10^-6Km2/kgs", level); break;
        case 119: s = zor_format("%3.2feta", level / 10000.0); break;
        case 120: s = zor_format("%3.2f-%3.2feta", lo / 100.0, hi / 100.0); break;
        default: {
            // Type 102 takes its word from the branch below, so changing the word in its table row
            // does not alter this output.
            const LevelName* n = ltype != 102 ? named(ltype) : nullptr;
            if (ltype == 102) {
                s = "sl";
            } else if (n != nullptr) {
                s = n->word;
            } else if (ltype > 0) {
                MESS_print(M_WARN, "VAR_make_datatype: no ltype: %d\n", ltype);
                // Returns before the copy, so for an unknown positive type str keeps what it held.
                // Types without a text, such as 0 or a negative one, reach the copy and give an
                // empty word.
                return str;
            }
            break;
        }
    }
    put(str, s, VAR_WORD_LEN);
    return str;
}
