// Present-weather, visibility and cloud code conversions.
#include "variables/wx_tool.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"

namespace {

// Letter codes of WMO present weather ww (code table 4677).
const char* const kWmoWeather[100] = {
    " ",   " ",    " ",     " ",     "K",   "H",      "D",   "D",    "D",    "D",     // 0-9
    "F",   "F",    "F",     " ",     " ",   " ",      " ",   "T",    " ",    " ",     // 10-19
    " ",   " ",    " ",     " ",     " ",   " ",      " ",   " ",    "F",    "T",     // 20-29
    "D",   "D",    "D",     "D",     "D",   "D",      "BS",  "BS",   "BS",   "BS",    // 30-39
    "F",   "F",    "F",     "F",     "F",   "F",      "F",   "F",    "F",    "F",     // 40-49
    "L-",  "L-",   "L",     "L",     "L+",  "L+",     "ZL-", "ZL",   "L-R",  "LR",    // 50-59
    "R-",  "R-",   "R",     "R",     "R+",  "R+",     "ZR-", "ZR",   "R-S",  "RS",    // 60-69
    "S-",  "S-",   "S",     "S",     "S+",  "S+",     "IC",  "SG",   "IC",   "IP",    // 70-79
    "RW-", "RW",   "RW+",   "RW-SW-", "RWSW", "SW-",  "SW",  "IPW",  "IPW",  "A",     // 80-89
    "A",   "R-",   "R",     "S-",    "S",   "TRW-",   "TRW", "TRW+", "TRWD", "TRW+A", // 90-99
};

// Letter codes of automatic-station present weather wawa (code table 4680).
const char* const kAutoWeather[100] = {
    " ",   " ",    " ",     " ",     "H",    "H",     " ",    " ",    " ",    " ",    // 0-9
    " ",   " ",    " ",     " ",     " ",    " ",     " ",    " ",    " ",    " ",    // 10-19
    " ",   " ",    " ",     " ",     " ",    " ",     " ",    " ",    "BS",   "BS",   // 20-29
    "F",   "F",    "F",     "F",     "F",    "F",     " ",    " ",    " ",    " ",    // 30-39
    "R",   "R-",   "R+",    "R-",    "R+",   "S-",    "S+",   "ZR-",  "ZR+",  " ",    // 40-49
    "L",   "L-",   "L",     "L+",    "ZL-",  "ZL",    "ZL+",  "L-",   "L",    " ",    // 50-59
    "R",   "R-",   "R",     "R+",    "ZR-",  "ZR",    "ZR+",  "R-S",  "RS",   " ",    // 60-69
    "S",   "S-",   "S",     "S+",    "IP-",  "IP",    "IP+",  " ",    " ",    " ",    // 70-79
    "RW",  "RW-",  "RW",    "RW+",   "RW+",  "SW-",   "SW",   "SW+",  " ",    " ",    // 80-89
    "TRW", "TRW-", "TRW-",  "TRW-A", "TRW-", "TRW+",  "TRW+A", " ",   " ",    " ",    // 90-99
};

// Copies at most WX_CODE_LEN bytes, so out must point to a buffer of that size; a null out is
// ignored.
void put_code(char* out, const std::string& code)
{
    if (out) zor_strlcpy(out, code.c_str(), WX_CODE_LEN);
}

// True when p starts with code. The comparison stops at the end of p, so a text shorter than code
// is not read past its terminator.
bool at(const char* p, const char* code) { return std::strncmp(p, code, std::strlen(code)) == 0; }

// The letter code of a weather text in any of its forms, at most `max`
// characters when the text is a letter code already.
std::string letter_code(const char* str, size_t max)
{
    // The first character decides the form: a digit means a WMO number, '!' a METAR group,
    // anything else a letter code taken as it stands. "61" becomes "R-" through the table, and
    // "!-SHRA" becomes "RW-". A null text gives an empty code.
    if (!str) return "";
    char buf[WX_CODE_LEN];
    // The cast is needed because isdigit is undefined for negative char values. atoi stops at the
    // first character that is no digit, so trailing text is ignored.
    if (std::isdigit(static_cast<unsigned char>(str[0]))) {
        WX_wmo_weather(std::atoi(str), buf);
        return buf;
    }
    if (str[0] == '!') {
        WX_metar_weather(str, buf);
        return buf;
    }
    std::string s(str);
    if (s.size() > max) s.resize(max);
    return s;
}

}  // namespace

// Turns a visibility code into miles at 1.6 km each. Up to 50 the code counts tenths of a
// kilometre, hence the division by 16: code 8 gives 0.5. From 51 to 80 it is kilometres plus 50:
// code 56 is 6 km, or 3.75. From 81 to 89 each step adds 5 km to 30: code 81 is 35 km, or 21.875.
// Codes above 89 give ZOR_MISS_F.
float WX_wmo_vis(int vis)
{
    if (vis <= 50) return static_cast<float>(vis) / 16.0f;
    if (vis <= 80) return static_cast<float>((vis - 50) / 1.6);
    if (vis <= 89) return static_cast<float>((30.0 + 5.0 * (vis - 80)) / 1.6);
    return ZOR_MISS_F;
}

// The code is an index into the ten heights, so 3 gives 700; anything outside 0 to 9 gives
// ZOR_MISS_F.
float WX_wmo_cld_base(int cb)
{
    static const float heights[10] = {100, 200, 400, 700, 1500, 3000, 4500, 6000, 7500, 12000};
    if (cb < 0 || cb > 9) return ZOR_MISS_F;
    return heights[cb];
}

namespace {

// What a two-letter group of a METAR weather text adds to the code.
enum class WxSlot { skip, descriptor, precip, obscuration };
// The slot tells which part of MetarWeather the code letters go to; a skip group is read past and
// adds nothing.
struct WxGroup {
    const char* pair;
    WxSlot slot;
    const char* code;
};
// The pairs are all different, so their order does not affect the match. The codes are string
// constants, which lets MetarWeather keep views of them. With the skip entries, "MIFG" gives just
// "F".
const WxGroup kWxGroups[] = {
    {"MI", WxSlot::skip, ""},         {"BC", WxSlot::skip, ""},
    {"DR", WxSlot::descriptor, "B"},  {"BL", WxSlot::descriptor, "B"},  {"TS", WxSlot::descriptor, "T"},
    {"SH", WxSlot::descriptor, "W"},  {"FZ", WxSlot::descriptor, "Z"},
    {"DZ", WxSlot::precip, "L"},      {"RA", WxSlot::precip, "R"},      {"SN", WxSlot::precip, "S"},
    {"SG", WxSlot::precip, "SG"},     {"GS", WxSlot::precip, "IP"},     {"PE", WxSlot::precip, "IP"},
    {"PL", WxSlot::precip, "IP"},     {"IC", WxSlot::precip, "IC"},
    {"FG", WxSlot::obscuration, "F"}, {"BR", WxSlot::obscuration, "H"}, {"HZ", WxSlot::obscuration, "H"},
    {"SA", WxSlot::obscuration, "D"}, {"DU", WxSlot::obscuration, "D"}, {"FU", WxSlot::obscuration, "K"},
};

// Null means that no known pair starts at p, which includes the end of the text; the reading loop
// stops on it.
const WxGroup* wx_group(const char* p)
{
    for (const WxGroup& g : kWxGroups)
        if (at(p, g.pair)) return &g;
    return nullptr;
}

// The parts of a METAR weather group as they are read.
struct MetarWeather {
    // Views do not own their text: the intensity points into the caller's string, so the parts
    // must not outlive it.
    std::string_view intensity, descriptor, precip, obscuration;

    // The code of the parts, at most five letters.
    std::string code() const
    {
        // The branch order settles what wins. Without precipitation an obscuration replaces
        // everything else, so "BLSA" gives "D", and a lone thunderstorm gives "T" without its
        // sign. The shower letter goes after the precipitation, "-SHRA" giving "RW-", while other
        // descriptors go before it, "+TSRA" giving "TR+" and "FZRA" giving "ZR". An obscuration
        // beside precipitation is dropped: "RABR" gives "R".
        std::string code;
        if (precip.empty() && !obscuration.empty())
            code = obscuration;
        else if (precip.empty() && descriptor == "T")
            code = "T";
        else if (descriptor == "W")
            code.append(precip).append(descriptor).append(intensity);
        else
            code.append(descriptor).append(precip).append(intensity);
        if (code.size() > 5) code.resize(5);
        return code;
    }
};

}  // namespace

// Returns 0 in every case; the result is in wx_str, which is empty for a null text or weather in
// the vicinity. wx_str must hold WX_CODE_LEN bytes.
int WX_metar_weather(const char* wx, char* wx_str)
{
    if (!wx_str) return 0;
    wx_str[0] = '\0';
    if (!wx) return 0;
    const char* p = wx;
    if (*p == '!') ++p;

    // Views of constant texts and of wx itself.
    MetarWeather w;
    // Each turn reads a sign or one two-letter pair, and the first thing it does not know ends the
    // loop. For "!-SHRA" the turns set intensity "-", descriptor "W" and precipitation "R", and
    // then the terminator stops it.
    for (;;) {
        if (*p == '-' || *p == '+') {
            w.intensity = std::string_view(p, 1);
            ++p;
            continue;
        }
        if (at(p, "VC")) return 0;  // weather in the vicinity is not at the station
        const WxGroup* g = wx_group(p);
        if (g == nullptr) break;
        // So "RASN" gives "R": the first type is kept and the rest is left unread.
        if (g->slot == WxSlot::precip && !w.precip.empty()) break;  // a second precipitation type ends the group
        if (g->slot == WxSlot::descriptor) w.descriptor = g->code;
        if (g->slot == WxSlot::precip) w.precip = g->code;
        if (g->slot == WxSlot::obscuration) w.obscuration = g->code;
        // Both letters were matched by wx_group, so the step cannot pass the terminator.
        p += 2;
    }
    put_code(wx_str, w.code());
    return 0;
}

// Spells out a METAR group in words and returns the position after the last part read, or null
// when nothing was recognised. The parts are tried once each in a fixed order, so text in another
// order stays unread. wx_str may be null; otherwise it must hold WX_METAR_TEXT_LEN bytes.
const char* WX_metar_weather_text(const char* wx, char* wx_str)
{
    if (wx_str) wx_str[0] = '\0';
    if (!wx) return nullptr;
    const char* p = wx;
    if (*p == '!') ++p;
    if (*p == '_') ++p;

    // The trailer holds words that come last whatever is read after them: "-SHRA" gives "light
    // rain showers".
    std::string words, trailer;
    bool recognised = false, intensity = false;
    auto word = [&](const char* w) {
        if (!words.empty()) words += ' ';
        words += w;
    };
    // One test of the sequence: recognise `code` at the current position.
    auto take = [&](const char* code) {
        // A successful take moves p forward, so every later test looks at the text behind it.
        if (!at(p, code)) return false;
        p += std::strlen(code);
        recognised = true;
        return true;
    };

    // A sign counts as recognised by itself. It also suppresses the word "moderate", which is put
    // before each precipitation when there is no sign.
    if (take("-")) {
        word("light");
        intensity = true;
    } else if (take("+")) {
        word("heavy");
        intensity = true;
    }
    if (take("NSW")) trailer = "none significant";
    if (take("VC")) trailer = "in vicinty";
    if (take("MI")) word("shallow");
    if (take("BC")) word("patches");
    if (take("DR")) word("low drifting");
    if (take("BL")) word("blowing");
    // Must be tried before TS, which would otherwise take the first two letters and leave "RA" to
    // be read as rain. "TSRA" gives "moderate thunderstorms".
    if (take("TSRA")) {
        if (!intensity) word("moderate");
        word("thunderstorms");
    }
    if (take("TS")) word("thunder");
    // A trailer already set by an earlier part changes the wording, so "VCSH" gives "showers in
    // vicinity".
    if (take("SH")) trailer = trailer.empty() ? "showers" : "showers in vicinity";
    if (take("FZ")) word("freezing");
    static const char* const precip[][2] = {{"DZ", "drizzle"},       {"RA", "rain"},
                                            {"SN", "snow"},          {"SG", "snow grains"},
                                            {"GS", "small hail/pellets"}, {"PE", "ice pellets"},
                                            {"IC", "ice crystals"}};
    // One pass in table order: "RASN" gives "moderate rain moderate snow", but in "SNRA" the RA
    // row is already past when SN is taken, so the returned pointer stands at "RA".
    for (auto& pr : precip) {
        if (take(pr[0])) {
            if (!intensity) word("moderate");
            word(pr[1]);
        }
    }
    static const char* const obsc[][2] = {{"BR", "mist"}, {"FG", "fog"},  {"HZ", "haze"},
                                          {"SA", "sand"}, {"DU", "dust"}, {"FU", "smoke"}};
    for (auto& ob : obsc)
        if (take(ob[0])) word(ob[1]);
    if (!trailer.empty()) word(trailer.c_str());

    MESS_print(M_DEBUG, "WX: %s = %s\n", wx, words.c_str());
    if (wx_str) zor_strlcpy(wx_str, words.c_str(), WX_METAR_TEXT_LEN);
    return recognised ? p : nullptr;
}

// A number outside 0 to 99 gives a blank, the same as numbers in the table that have no letter
// code.
int WX_wmo_weather(int wx, char* wx_str)
{
    put_code(wx_str, (wx >= 0 && wx <= 99) ? kWmoWeather[wx] : " ");
    return 0;
}

// The arguments are in the opposite order to those of WX_wmo_weather: buffer first, then number.
int WX_wmo_auto_weather(char* wx_str, int wx)
{
    put_code(wx_str, (wx >= 0 && wx <= 99) ? kAutoWeather[wx] : " ");
    return 0;
}

// Gives one representative WMO number for a weather text in any form, or 0 when no case fits.
// Several numbers share a letter code, so a number need not come back unchanged: "60" becomes "R-"
// and returns 61.
int WX_weather_wmo(const char* str)
{
    std::string code = letter_code(str, 9);
    // The zero padding also keeps c0 valid for an empty code, which then falls to the default
    // case.
    code.resize(code.size() + 5, '\0');  // room to look at c1..c4
    const char c0 = code[0], c1 = code[1], c2 = code[2], c3 = code[3], c4 = code[4];
    switch (c0) {
    case 'K': return 4;
    case 'H': return 5;
    case 'F': return 44;
    case 'D': return 6;
    case 'G': return c1 == 'F' ? 12 : 0;
    // The longest forms are sorted out first: "TRW+A" gives 99, "TRW+" 97 and "TRW" 95. Without
    // the R, "T+" gives 97 and a plain "T" 17.
    case 'T':
        if (c1 == 'R') {
            if (c2 == 'W') return (c3 == '+' && c4 == 'A') ? 99 : c3 == '+' ? 97 : 95;
            return c2 == '+' ? 97 : 95;
        }
        return c1 == '+' ? 97 : 17;
    case 'R':
        if (c1 == 'W') return c2 == '-' ? 80 : 81;
        return c1 == '+' ? 65 : c1 == '-' ? 61 : 63;
    case 'S':
        if (c1 == 'W') return c2 == '-' ? 85 : 86;
        if (c1 == '+') return 75;
        if (c1 == '-') return 71;
        if (c1 == 'G' || c1 == 'P') return 77;
        return 73;
    case 'L': return c1 == '+' ? 55 : c1 == '-' ? 51 : 53;
    case 'Z': {
        // The base is the number without a minus sign, and the light form is one lower: "ZR" gives
        // 67 and "ZR-" 66.
        int base = c1 == 'R' ? 67 : c1 == 'L' ? 57 : 0;
        if (base == 0) return 0;
        return c2 == '-' ? base - 1 : base;
    }
    case 'B': return c1 == 'D' ? 7 : c1 == 'S' ? 38 : 0;
    case 'I': return c1 == 'P' ? 79 : c1 == 'C' ? 78 : c1 == 'F' ? 44 : 0;
    default: return 0;
    }
}

namespace {

// The words of a weather code and the letters of the code they take.
struct WeatherWords {
    // With no match the words stay empty and the count 0.
    std::string words;
    int used = 0;

    void set(const char* what, int letters)
    {
        words = what;
        used = letters;
    }
    // Words of a phenomenon with an optional intensity sign at `sign`.
    void graded(char sign, const char* what, int letters)
    {
        // The letters argument leaves out the sign, which is added only when present: "R-" gives
        // "light rain" and 2, "R" gives "moderate rain" and 1. Any other character, including the
        // zero padding, means moderate.
        if (sign == '+') {
            words = std::string("heavy ") + what;
            used = letters + 1;
        } else if (sign == '-') {
            words = std::string("light ") + what;
            used = letters + 1;
        } else {
            words = std::string("moderate ") + what;
            used = letters;
        }
    }
    // "T...": thunderstorms (with rain, with showers) or thunder.
    void thunder(char c1, char c2, char c3)
    {
        // RW is tested before R alone because the sign sits one place later: in "TRW+" it is c3,
        // in "TR+" it is c2.
        if (c1 == 'R' && c2 == 'W')
            graded(c3, "thunderstorm", 3);
        else if (c1 == 'R')
            graded(c2, "thunderstorm", 2);
        else if (c1 == '+' || c1 == '-')
            graded(c1, "thunder", 1);
        else
            set("thunder", 1);
    }
    // "S...": snow showers, grains, pellets or snow.
    void snow(char c1, char c2)
    {
        // A second letter other than W, G or P is handed to graded as a possible sign, so "S+"
        // gives "heavy snow".
        if (c1 == 'W')
            graded(c2, "snow showers", 2);
        else if (c1 == 'G')
            set("snow grains", 2);
        else if (c1 == 'P')
            set("snow pellets", 2);
        else
            graded(c1, "snow", 1);
    }
    // Two-letter codes of freezing, blowing and ice phenomena.
    void two_letters(char c0, char c1, char c2)
    {
        // The letter pairs tested exclude one another, so at most one of these lines sets the
        // words.
        if (c0 == 'Z' && c1 == 'R') graded(c2, "freezing rain", 2);
        if (c0 == 'Z' && c1 == 'L') graded(c2, "freezing drizzle", 2);
        if (c0 == 'B' && (c1 == 'D' || c1 == 'S')) set(c1 == 'D' ? "blowing dust" : "blowing snow", 2);
        if (c0 == 'I' && (c1 == 'P' || c1 == 'C' || c1 == 'F'))
            set(c1 == 'P' ? "ice pellets" : c1 == 'C' ? "ice crystals" : "ice fog", 2);
        if (c0 == 'G' && c1 == 'F') set("ground fog", 1);
    }
};

}  // namespace

// Writes the words to out_str, which may be null, and returns the number of code letters they
// cover. For a numeric or '!' text the count refers to the converted letter code, not the input:
// "61" is read as "R-" and returns 2.
int WX_weather_text(const char* str, char* out_str)
{
    std::string code = letter_code(str, 14);
    code.resize(code.size() + 4, '\0');
    const char c0 = code[0], c1 = code[1], c2 = code[2], c3 = code[3];
    WeatherWords w;
    switch (c0) {
    case 'A': w.set("hail", 1); break;
    case 'K': w.set("smoke", 1); break;
    case 'H': w.set("haze", 1); break;
    case 'F': w.set("fog", 1); break;
    case 'D': w.set("dust", 1); break;
    case 'T': w.thunder(c1, c2, c3); break;
    case 'R':
        if (c1 == 'W')
            w.graded(c2, "rain showers", 2);
        else
            w.graded(c1, "rain", 1);
        break;
    case 'S': w.snow(c1, c2); break;
    case 'L': w.graded(c1, "drizzle", 1); break;
    default: w.two_letters(c0, c1, c2); break;
    }
    if (out_str) zor_strlcpy(out_str, w.words.c_str(), WX_WORDS_LEN);
    return w.used;
}

// The points go clockwise from north in steps of 22.5 degrees, so the index gives the angle: "SW"
// is number 10, or 225. The match is exact and in capitals; other texts and null give ZOR_MISS_F.
float dir_decode(const char* dir)
{
    static const char* const points[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    if (!dir) return ZOR_MISS_F;
    for (int i = 0; i < 16; ++i)
        if (std::strcmp(dir, points[i]) == 0) return 22.5f * static_cast<float>(i);
    return ZOR_MISS_F;
}

// Only the first letter counts, so "S" and "SCT" both give "scattered". The results are string
// constants that the caller must not free; null or an unknown letter gives an empty text.
const char* print_cloud(const char* str)
{
    if (!str) return "";
    switch (str[0]) {
    case 'C': return "clear";
    case 'F': return "few";
    case 'S': return "scattered";
    case 'B': return "broken";
    case 'O': return "overcast";
    case 'X': return "obscured";
    default: return "";
    }
}
