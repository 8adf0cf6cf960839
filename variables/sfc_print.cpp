// Printing surface reports: the one-line table layouts by print type, the
// columns named by the resource `variable`, and the full report text.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/calc.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "variables/sfc_tool.h"
#include "variables/sfc_tool_internal.h"
#include "variables/var_tool.h"
#include "variables/wx_tool.h"

namespace {

// Columns of print type 6: a private copy of the variable table parsed from
// the resource `variable`, so that the table the plots walk stays theirs.
struct ColumnTable {
    // Set once the resource text has been parsed, even when it gave no columns, so the parse is
    // not repeated until SFC_print_reset.
    bool init = false;
    int num = 0;
    // Filled and replaced by memcpy, so VAR_data has to stay plain, trivially copyable data.
    VAR_data items[VAR_MAX] = {};
};
// Constant initialisation is enforced here, so the table is usable before any dynamic initialiser
// of the program has run.
constinit ColumnTable columns;

// One line of output, built piece by piece and printed whole.
class Line {
public:
    // The attribute counts the hidden object pointer as argument 1, which makes the format
    // argument 2 and the first value argument 3.
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        zor_vappendf(text_, fmt, ap);
        va_end(ap);
    }
    // For text that is already composed: it is appended as it is, so a percent sign in it is not
    // taken for a conversion.
    void text(const std::string& s) { text_ += s; }
    // Printing goes through "%s" for the same reason as text(). A line with nothing in it sends no
    // message at all, which is what an unknown print type comes down to. The text is cleared
    // afterwards, so the object can be filled again.
    void print(M_type level)
    {
        if (!text_.empty()) MESS_print(level, "%s", text_.c_str());
        text_.clear();
    }

private:
    std::string text_;
};

bool dash() { return SFC_get_miss_dash() != 0; }
// Missing is one exact marker value, not a range. Temperatures may be negative, so they have to be
// tested this way and not by sign; many amounts below are tested with >= 0 instead, which takes
// any negative value as missing.
bool reported(float v) { return v != ZOR_MISS_F; }
bool reported(int v) { return v != ZOR_MISS; }
// A missing value passes through unchanged, so it can still be recognised after the conversion.
// For example 50 F gives 273.15 + 5 * 18 / 9 = 283.15 K.
float to_kelvin(float f) { return f == ZOR_MISS_F ? ZOR_MISS_F : 273.15f + 5.0f * (f - 32.0f) / 9.0f; }
// Has no test for a missing value, unlike its counterpart above, so callers must check with
// reported() first.
float to_fahr(float k) { return 32.0f + 9.0f * (k - 273.15f) / 5.0f; }
float knots_to_ms(float v) { return v == ZOR_MISS_F ? ZOR_MISS_F : v * 0.5144f; }

// The weather letter code of a report's weather text.
std::string letter_code(const char* weather)
{
    char buf[WX_CODE_LEN] = "";
    // The first character tells the form: a digit starts a numeric WMO code, '!' marks METAR text,
    // anything else already is a letter code and is copied, cut to the buffer. The cast matters
    // because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(weather[0])))
        WX_wmo_weather(std::atoi(weather), buf);
    else if (weather[0] == '!')
        WX_metar_weather(weather, buf);
    else
        zor_strlcpy(buf, weather, WX_CODE_LEN);
    return buf;
}

std::string weather_words(const char* weather)
{
    char buf[WX_WORDS_LEN] = "";
    WX_weather_text(weather, buf);
    return buf;
}

// The count comes with the data, so it is held to the size of the layer arrays before a loop uses
// it; a negative count means no layers.
int layers(const SFC_report* r) { return std::clamp(r->num_cld, 0, SFC_NUM_CLD); }

// ---- print type 5 ----

void header5(Line& l)
{
    // The headings are aligned by hand with the field widths in line5, so a width changed there
    // has to be changed here too.
    l.add(" ID   Temp  Dew  Winds       Press   Clouds   Prec  Weather\n");
    l.add("        F    F   deg   knt     mb  100ft cov   in\n");
}

void line5(Line& l, const SFC_report* r)
{
    l.add("%5.10s ", r->id);
    if (reported(r->t)) l.add(" %3.0f ", r->t); else l.add(" --- ");
    if (reported(r->td)) l.add(" %3.0f ", r->td); else l.add(" --- ");
    // Speed is looked at once the direction is known. Without a direction the whole wind group
    // becomes dashes, even if a speed was reported.
    if (!reported(r->w_dir))
        l.add(" ---    -- ");
    else if (reported(r->w_spd))
        l.add(" %3.0f at %2.0f ", r->w_dir, r->w_spd);
    else
        l.add(" %3.0f at -- ", r->w_dir);
    if (reported(r->pmb)) l.add(" %6.1f ", r->pmb); else l.add(" ------ ");
    char cover;
    float height;
    // Reduces the layers of the report to a single cover and height, since this layout has room
    // for one cloud group.
    WX_set_cloud(r, &cover, &height);
    // Heights are held in feet and shown in hundreds: 2500 prints as 25.
    if (reported(height)) l.add(" %3.0f ", height / 100); else l.add(" --- ");
    // The cover may be a letter or a digit in eighths. Digits are grouped into words: 1 is few, 2
    // and 3 scattered, 4 to 6 broken, 7 and 8 overcast, 9 obscured. Lower-case letters are the
    // thin forms, shown with a leading minus.
    switch (cover) {
    case 'C': case '0': l.add(" CLR "); break;
    case 'F': case '1': l.add(" FEW "); break;
    case 'f': l.add("-FEW "); break;
    case 'S': case '2': case '3': l.add(" SCT "); break;
    case 's': l.add("-SCT "); break;
    case 'B': case '4': case '5': case '6': l.add(" BKN "); break;
    case 'b': l.add("-BKN "); break;
    case 'O': case '7': case '8': l.add(" OVC "); break;
    case 'o': l.add("-OVC "); break;
    case 'X': case '9': l.add("  X  "); break;
    case 'x': l.add(" -X  "); break;
    case ' ': l.add(dash() ? "   - " : "     "); break;
    default: break;
    }
    if (r->rain6 >= 0) l.add(" %4.2f ", r->rain6); else l.add(" ---- ");
    // A blank first character is the mark for no weather. The words have no fixed width, which
    // does no harm as this is the last column.
    if (r->weather[0] != ' ')
        l.text(weather_words(r->weather));
    else if (dash())
        l.add(" - ");
    l.add("\n");
}

// ---- print type 1 ----

void header1(Line& l)
{
    // Two heading lines, because line1 spreads a report over two lines: the measurements first,
    // then clouds, precipitation and snow.
    l.add("  ID Tp Time  Vis    PWx   SLPres   T  Td   WD-WS WG  Alt   PT  Max Min\n");
    l.add("     CHt CCv CHt CCv CHt CCv CHt CCv CHt CCv  L:M:H  Rn3  Rn6 Rn12 Rn24 SC\n");
}

void layer1(Line& l, float h, char c)
{
    // Stays null for a cover that is not one of the letters below; such a cover is printed as
    // eighths.
    const char* word = nullptr;
    switch (c) {
    case 'C': word = " CLR "; break;
    case 'F': word = " FEW "; break;
    case 'S': word = " SCT "; break;
    case 's': word = "-SCT "; break;
    case 'B': word = " BKN "; break;
    case 'b': word = "-BKN "; break;
    case 'O': word = " OVC "; break;
    case 'o': word = "-OVC "; break;
    case 'X': word = " X   "; break;
    case 'x': word = "-X   "; break;
    default: break;
    }
    // The branches keep to eight characters so that the layers line up. Height 2500 with cover 'B'
    // gives " 25 BKN ", with cover '5' it gives " 25 5/8 ". A negative height leaves the height
    // field blank.
    if (h >= 0) {
        if (c == ' ')
            l.add("    M   ");
        else if (word)
            l.add("%3.0f%s", h / 100, word);
        else
            l.add("%3.0f %1c/8 ", h / 100, c);
    } else {
        if (word)
            l.add("   %s", word);
        else
            l.add("    %1c/8 ", c);
    }
}

void line1(Line& l, const SFC_report* r)
{
    const bool d = dash();
    // With dashes switched off, an empty identifier still goes through the format, which pads it
    // to the width of the column.
    if (!d || r->id[0]) l.add("%4.10s ", r->id); else l.add(" -   ");
    // The type is a set of bits: 1 is SA, 2 is SP, both together RS, neither "--". Bit 4 adds the
    // star, so type 5 (4 + 1) prints as "SA*".
    const bool sa = r->type & 1, sp = r->type & 2;
    l.add("%s", sa && sp ? "RS" : sa ? "SA" : sp ? "SP" : "--");
    l.add("%s", (r->type & 4) ? "*" : d ? "-" : " ");
    if (r->time >= 0) l.add("%4.4d ", r->time); else l.add(d ? "   - " : "     ");
    if (r->vis >= 0) l.add("%5.1f  ", r->vis); else l.add(d ? "    -  " : "       ");
    // The leading '!' is only the mark of METAR text, so it is skipped before the text is cut to
    // five characters.
    if (r->weather[0] != ' ')
        l.add("%5.5s ", r->weather[0] == '!' ? r->weather + 1 : r->weather);
    else
        l.add(d ? "    - " : "      ");
    if (r->pmb >= 0) l.add(" %6.1f ", r->pmb); else l.add(d ? "      - " : "        ");
    if (reported(r->t)) l.add("%3.0f ", r->t); else l.add(d ? "  - " : "    ");
    if (reported(r->td)) l.add("%3.0f ", r->td); else l.add(d ? "  - " : "    ");
    // Speed and gust hang on the direction: without one, a filler of the same eleven characters
    // replaces all three fields. Both formats of a choice must take the same arguments in the same
    // order.
    if (reported(r->w_dir)) {
        if (reported(r->w_spd))
            l.add(d ? " %3.0f %2.0f " : " %3.0f-%2.0f ", r->w_dir, r->w_spd);
        else
            l.add(d ? " %3.0f  - " : " %3.0f-   ", r->w_dir);
        if (r->w_gust >= 0) l.add("%2.0f ", r->w_gust); else l.add(d ? " - " : "   ");
    } else {
        l.add(d ? "   -  -  - " : "    -      ");
    }
    if (r->alt >= 0) l.add("%5.2f ", r->alt); else l.add(d ? "    - " : "      ");
    if (reported(r->ptend)) l.add("%4.1f  ", r->ptend); else l.add(d ? "    - " : "      ");
    // The plain maximum wins; the six-hour one stands in when it is missing. The minimum below is
    // chosen the same way.
    const float mx = reported(r->max_t) ? r->max_t : r->max6_t;
    const float mn = reported(r->min_t) ? r->min_t : r->min6_t;
    if (reported(mx)) l.add("%3.0f ", mx); else l.add(d ? "  - " : "    ");
    if (reported(mn)) l.add("%3.0f ", mn); else l.add(d ? "  - " : "    ");
    l.add("\n");

    l.add("    ");
    const int n = layers(r);
    // Runs over all layer slots and not just the reported ones, so that the columns after the
    // clouds keep their place.
    for (int i = 0; i < SFC_NUM_CLD; ++i) {
        if (i < n)
            layer1(l, r->cld_height[i], r->cld_cover[i]);
        else
            l.add(d ? " -   -  " : "        ");
    }
    l.add("  ");
    l.add("%c:%c:%c  ", r->cld_type[0], r->cld_type[1], r->cld_type[2]);
    if (r->rain3 >= 0) l.add("%4.2f ", r->rain3); else l.add("     ");
    if (r->rain6 >= 0) l.add("%4.2f ", r->rain6); else l.add(d ? "   - " : "     ");
    if (r->rain12 >= 0) l.add("%4.2f ", r->rain12); else l.add(d ? "   - " : "     ");
    if (r->rain24 >= 0) l.add("%4.2f ", r->rain24); else l.add(d ? "   - " : "     ");
    if (r->scover >= 0) l.add("%2.0f\n", r->scover); else l.add("  \n");
    // The precision caps how many characters are read from the comment. An empty comment adds no
    // third line.
    if (r->comment[0]) l.add("   COMMENT: %.*s\n", SFC_COMMENT_LEN, r->comment);
}

// ---- print type 4 ----

void line4(Line& l, const SFC_report* r)
{
    const bool d = dash();
    if (!d || r->id[0]) l.add("%-5.10s ", r->id); else l.add(" -    ");
    // This layout shows the first layer alone, taken straight from the arrays and not through
    // WX_set_cloud.
    if (layers(r) >= 1) {
        if (r->cld_height[0] >= 0)
            l.add(" %3.0f %c ", r->cld_height[0] / 100, r->cld_cover[0]);
        else
            l.add("     %c ", r->cld_cover[0]);
    } else {
        l.add("       ");
    }
    if (r->vis >= 0) l.add("%5.1f  ", r->vis); else l.add(d ? "    -  " : "       ");
    if (r->weather[0] != ' ') l.add("%4.20s", r->weather); else l.add(d ? "  - " : "    ");
    if (r->pmb >= 0) l.add(" %6.1f ", r->pmb); else l.add(d ? "      - " : "        ");
    if (reported(r->t)) l.add("%3.0f ", r->t); else l.add(d ? "  - " : "    ");
    if (reported(r->td)) l.add("%3.0f ", r->td); else l.add(d ? "  - " : "    ");
    if (reported(r->w_dir)) {
        l.add(d ? "%3.0f " : "%3.0f-", r->w_dir);
        if (reported(r->w_spd)) l.add("%2.0f ", r->w_spd); else l.add(d ? " - " : "   ");
        if (r->w_gust >= 0) l.add("%2.0f ", r->w_gust); else l.add(d ? "  - " : "   ");
    } else {
        l.add(d ? "   -  -  - " : "   -      ");
    }
    float ext = ZOR_MISS_F;
    // One column holds whichever extreme is found first in this order: maximum, minimum, then the
    // six-hour maximum and minimum. With no maximum and a minimum of 41 it shows 41, and nothing
    // in the line tells which kind it is.
    for (float v : {r->max_t, r->min_t, r->max6_t, r->min6_t}) {
        if (reported(v)) {
            ext = v;
            break;
        }
    }
    if (reported(ext)) l.add("%2.0f ", ext); else l.add(d ? "  - " : "    ");
    if (reported(r->ptend)) l.add("%4.1f", r->ptend); else l.add(d ? "  - " : "    ");
    if (r->rain6 >= 0) l.add(" %4.2f ", r->rain6); else l.add(d ? "    - " : "      ");
    if (r->rain24 >= 0) l.add("%4.2f ", r->rain24); else l.add(d ? "   - " : "     ");
    if (r->scover >= 0) l.add("%2.0f", r->scover); else l.add(d ? " -" : "  ");
    // Nothing follows this group on the line, so it can be left out without a filler.
    if (r->cld_type[0] != ' ') l.add(" %c:%c:%c", r->cld_type[0], r->cld_type[1], r->cld_type[2]);
    l.add("\n");
}

// ---- print type 2 ----

void line2(Line& l, const SFC_report* r)
{
    const bool d = dash();
    // Filler for the four-character columns, those written with "%3.0f " and the like; wider
    // columns bring their own.
    const char* miss = d ? "  - " : "    ";
    if (!d || r->id[0]) l.add("%-6.6s ", r->id); else l.add("  -   ");
    if (reported(r->time)) l.add("%4.4d ", r->time); else l.add(d ? "   - " : "     ");
    if (reported(r->t)) l.add("%3.0f ", r->t); else l.add("%s", miss);
    if (reported(r->td)) l.add("%3.0f ", r->td); else l.add("%s", miss);
    float rh = ZOR_MISS_F;
    // Both temperatures must be present, and the formula takes Kelvin while the report holds
    // Fahrenheit.
    if (reported(r->t) && reported(r->td)) rh = rel_hum(to_kelvin(r->t), to_kelvin(r->td));
    if (reported(rh)) l.add("%3.0f ", rh); else l.add("%s", miss);
    if (reported(r->w_dir)) l.add("%3.0f ", r->w_dir); else l.add("%s", miss);
    if (reported(r->w_spd)) l.add("%3.0f ", r->w_spd); else l.add("%s", miss);
    if (reported(r->w_gust)) l.add("%3.0f ", r->w_gust); else l.add("%s", miss);
    // The last three digits of a value that has them (any other is
    // missing: data may hold anything).
    auto coded = [](float v) { return reported(v) && std::fabs(v) < 1e6f; };
    // Shows hundredths of an inch without the leading digit: 29.92 becomes 2992.2, is cut to 2992
    // and prints as 992. The cast truncates, so the small addition keeps a float stored slightly
    // below its decimal value from losing a unit. The limit in coded() keeps the product within
    // int, and a NaN fails it too.
    if (coded(r->alt))
        l.add("%03d ", static_cast<int>((static_cast<double>(r->alt) + 0.002) * 100) % 1000);
    else
        l.add("%s", miss);
    // The same scheme in tenths of a millibar: 1013.2 becomes 10132.2, is cut to 10132 and prints
    // as 132. Leading zeros are kept by the format, so 1000.5 prints as 005.
    if (coded(r->pmb))
        l.add("%03d ", static_cast<int>((static_cast<double>(r->pmb) + 0.02) * 10) % 1000);
    else
        l.add("%s", miss);
    // Below three miles a decimal is kept, since fractions matter there: 2.5 prints as 2.5, but 10
    // prints as 10.
    if (reported(r->vis)) l.add(r->vis >= 3 ? "%3.0f " : "%3.1f ", r->vis); else l.add("%s", miss);
    char cover;
    float height;
    WX_set_cloud(r, &cover, &height);
    if (reported(height)) l.add("%3.0f ", height / 100); else l.add("%s", miss);
    switch (cover) {
    case 'C': l.add(" CLR "); break;
    case 'F': l.add(" FEW "); break;
    case 'S': l.add(" SCT "); break;
    case 's': l.add("-SCT "); break;
    case 'B': l.add(" BKN "); break;
    case 'b': l.add("-BKN "); break;
    case 'O': l.add(" OVC "); break;
    case 'o': l.add("-OVC "); break;
    case 'X': case '9': l.add("  X  "); break;
    case 'x': l.add(" -X  "); break;
    default:
        // Unlike print type 5, digits are not turned into words here but shown as eighths. The 9
        // has been taken above as obscured and never gets this far.
        if (cover >= '0' && cover <= '8')
            l.add("%c/8 ", cover);
        else
            l.add(d ? "   - " : "     ");
        break;
    }
    if (r->weather[0] != ' ') {
        // The code can come back empty or blank for weather that was given, and with dashes on
        // that is shown as missing too.
        std::string code = letter_code(r->weather);
        if (d && (code.empty() || code[0] == ' '))
            l.add("-   ");
        else
            l.add("%-3.3s ", code.c_str());
    } else {
        l.add(d ? "-   " : "    ");
    }
    const float mx = reported(r->max_t) ? r->max_t : r->max6_t;
    const float mn = reported(r->min_t) ? r->min_t : r->min6_t;
    if (reported(mx)) l.add("%3.0f ", mx); else l.add("%s", miss);
    if (reported(mn)) l.add("%3.0f ", mn); else l.add("%s", miss);
    if (reported(r->rain6)) l.add("%4.2f ", r->rain6); else l.add(d ? "   - " : "     ");
    if (reported(r->rain24)) l.add("%4.2f ", r->rain24); else l.add(d ? "   - " : "     ");
    if (reported(r->scover)) l.add("%2.0f", r->scover); else l.add(d ? " -" : "  ");
    l.add("\n");
}

// ---- print type 6: columns from the resource `variable` ----

// Parses the variable text into the private column table. The variable
// table of the program is saved around the parse and put back whole.
void load_columns(const char* spec)
{
    // The parse writes into the shared table, so its entries and its count are taken first. The
    // pointer may be null, and then there is nothing to save, copy or restore.
    VAR_data* table = VAR_get_vars();
    const int saved_num = VAR_get_num();
    // Static to keep a whole table off the stack; the function must therefore not run twice at the
    // same time.
    static VAR_data saved[VAR_MAX];
    if (table) std::memcpy(saved, table, sizeof saved);

    VAR_open_file(nullptr);
    VAR_setup(nullptr, spec);

    // The clamp bounds the copy that follows, whatever count the parse reports.
    columns.num = std::clamp(VAR_get_num(), 0, VAR_MAX);
    if (table) {
        // Copy out before restoring: the second memcpy overwrites the parsed entries. The copy
        // takes just the parsed columns, while the restore covers the full table.
        std::memcpy(columns.items, table, sizeof(VAR_data) * static_cast<size_t>(columns.num));
        std::memcpy(table, saved, sizeof saved);
    }
    // The parse changed the count as well, so it goes back along with the entries.
    VAR_set_num(saved_num);
    columns.init = true;
}

std::string value_text(float val, const char* iunits, const VAR_data& item)
{
    char buf[SFC_PRINT_STR_LEN];
    // The value arrives in iunits; the units and the format wanted for the column come from its
    // entry in the resource.
    SFC_set_print_str(val, iunits, item.units, item.format, buf);
    return buf;
}

const char* cover_word(char c, char* buf)
{
    switch (c) {
    case ' ': return "M";
    case 'C': return "CLR";
    case 'F': return "FEW";
    case 's': return "-SCT";
    case 'S': return "SCT";
    case 'b': return "-BKN";
    case 'B': return "BKN";
    case 'o': return "-OVC";
    case 'O': return "OVC";
    case 'x': return "-X";
    case 'X': return "X";
    default:
        // The result may point into buf, so the caller's buffer must hold at least 8 characters
        // and outlive the use of the result. Cover '5' gives "5/8".
        std::snprintf(buf, 8, "%1c/8", c);
        return buf;
    }
}

const char* flight_rule(const SFC_report* r)
{
    char cover;
    float height;
    WX_set_cloud(r, &cover, &height);
    // Broken and overcast skies make a ceiling, in letters or in eighths.
    const bool ceiling_cover = cover == 'B' || cover == 'O' || (cover >= '4' && cover <= '8');
    // Height counts as a ceiling under broken or overcast cover alone; a scattered or thin layer
    // leaves the ceiling missing, however low it is.
    const float ceiling = ceiling_cover ? height : ZOR_MISS_F;
    const bool have_ceiling = reported(ceiling);
    // The stricter rule is tested first for both ceiling and visibility, so the worse of the two
    // decides. A ceiling of 2000 feet with 2 miles gives IFR through the visibility; with 4 miles
    // it gives MVFR. A missing value takes no part in the decision.
    if (have_ceiling && ceiling < 1000) return "IFR";
    if (reported(r->vis) && r->vis < 3) return "IFR";
    if (have_ceiling && ceiling <= 3000) return "MVFR";
    if (reported(r->vis) && r->vis <= 5) return "MVFR";
    return "VFR";
}

float precip_for(const SFC_report* r, int time)
{
    // The period in hours sits in the thousands of the time value: 6000 gives 6 and 24000 gives
    // 24. Digits above the millions place are dropped by the remainder.
    const int n = time == ZOR_MISS ? ZOR_MISS : (time / 1000) % 1000;
    switch (n) {
    case 3: return r->rain3;
    case 6: return r->rain6;
    case 12: return r->rain12;
    case 24: return r->rain24;
    default:
        // No known period was asked for, so the longest one reported is used: 24 hours, then 12,
        // then 6.
        for (float v : {r->rain24, r->rain12, r->rain6})
            if (reported(v)) return v;
        return ZOR_MISS_F;
    }
}

// Values derived from a report for the columns of derived quantities.
struct Derived {
    float tk, tdk, ws, ps;  // temperature and dew point (K), wind (m/s), station pressure (mb)
};

// The height of the lowest cloud in hundreds of feet.
float cloud_height(const SFC_report* r)
{
    char cover;
    float height;
    WX_set_cloud(r, &cover, &height);
    // Scaled to match the "100ft" units under which the column table lists this value.
    return reported(height) ? height / 100 : ZOR_MISS_F;
}

// A column that prints one value in its units.
struct ValueColumn {
    // Compared with the column name without regard to case.
    const char* key;
    // The units get() returns its value in, not those printed; the conversion starts from here, so
    // the two must agree.
    const char* units;
    // A plain function pointer, so the lambdas behind it cannot capture anything and receive all
    // they need as arguments. The time is that of the column entry, not of the report.
    float (*get)(const SFC_report* r, const Derived& x, int time);
};

// Turns an expression over r, x and time into a table row. Most rows use just some of the three,
// hence the maybe_unused marks. A comma in the expression has to stand inside parentheses, or the
// preprocessor takes it as a further argument.
#define COLUMN(key, units, expr)                                                                  \
    {key, units,                                                                                  \
     []([[maybe_unused]] const SFC_report* r, [[maybe_unused]] const Derived& x,                  \
        [[maybe_unused]] int time) -> float { return expr; }}
// Searched from the top, first match wins. Report values are given in the units they are held in,
// while the derived ones use the Kelvin, m/s and millibar values of Derived. The dew point
// depression tests both inputs itself, because subtracting missing markers would give an
// ordinary-looking number.
const ValueColumn kValueColumns[] = {
    COLUMN("temp", "F", r->t),
    COLUMN("dewp", "F", r->td),
    COLUMN("dewd", "F", reported(r->t) && reported(r->td) ? r->t - r->td : ZOR_MISS_F),
    COLUMN("wdir", "deg", r->w_dir),
    COLUMN("wspd", "knt", r->w_spd),
    COLUMN("wgst", "knt", r->w_gust),
    COLUMN("alt", "in_Hg", r->alt),
    COLUMN("pres", "mb", r->pmb),
    COLUMN("vis", "mi", r->vis),
    COLUMN("cldcl", "100ft", cloud_height(r)),
    COLUMN("ptend", "mb", r->ptend),
    COLUMN("prec1", "in", r->rain1),
    COLUMN("prec3", "in", r->rain3),
    COLUMN("prec6", "in", r->rain6),
    COLUMN("prec12", "in", r->rain12),
    COLUMN("prec24", "in", r->rain24),
    COLUMN("prec", "in", precip_for(r, time)),
    COLUMN("extt", "F", reported(r->max_t) ? r->max_t : r->min_t),
    COLUMN("maxt", "F", r->max_t),
    COLUMN("maxt6", "F", r->max6_t),
    COLUMN("mint", "F", r->min_t),
    COLUMN("mint6", "F", r->min6_t),
    COLUMN("snwdp", "in", r->scover),
    COLUMN("solar", "min", r->solar),
    COLUMN("sst", "C", r->sst),
    COLUMN("wavper", "sec", r->wav_per),
    COLUMN("wavhgt", "m", r->wav_hgt),
    COLUMN("vpres", "mb", vapor_pr(x.tdk)),
    COLUMN("svpres", "mb", vapor_pr(x.tk)),
    COLUMN("wchilt", "K", wind_chill_temp(x.tk, x.ws)),
    COLUMN("wchill2", "K", wind_chill_temp2(x.tk, x.ws)),
    COLUMN("wchilf", "W/m^2", wind_chill(x.tk, x.ws)),
    COLUMN("heat", "K", heat_index(x.tk, x.tdk)),
    COLUMN("humit", "F", humiture(x.tk, x.tdk)),
    COLUMN("mrat", "g/kg", mix_ratio(x.tdk, x.ps)),
    COLUMN("smrat", "g/kg", mix_ratio(x.tk, x.ps)),
    COLUMN("shum", "g/kg", spec_hum(x.tdk, x.ps)),
    COLUMN("rhum", "%", rel_hum(x.tk, x.tdk)),
    COLUMN("wetblb", "K", wet_bulb(x.tk, x.tdk, x.ps)),
    COLUMN("thetaw", "K", wet_bulb_pot_temp(x.tk, x.tdk, x.ps)),
    COLUMN("thetae", "K", eq_pot_temp(x.tk, x.tdk, x.ps)),
    COLUMN("thetav", "K", virt_pot_temp(x.tk, x.tdk, x.ps)),
    COLUMN("theta", "K", pot_temp(x.tk, x.ps)),
    COLUMN("vtemp", "K", virt_temp(x.tk, x.tdk, x.ps)),
};
#undef COLUMN

// The columns that print text; false when key names none of them.
bool text_column(Line& l, const char* key, const SFC_report* r, bool d)
{
    auto is = [key](const char* k) { return stricmp(key, k) == 0; };
    // Room for cover_word to write an eighths text; its result is used while this is still in
    // scope.
    char buf[8];
    if (is("city") || is("id")) {
        if (d && !r->id[0]) l.add(" -     "); else l.add("%-6.6s ", r->id);
    } else if (is("otime")) {
        if (reported(r->time)) l.add("  %4.4d ", r->time); else l.add(d ? "     - " : "       ");
    } else if (is("wx")) {
        l.add("%6.6s ", r->weather);
    } else if (is("saowx")) {
        l.add("%6.6s ", letter_code(r->weather).c_str());
    } else if (is("txtwx")) {
        // Printed in full and not cut to six characters like its neighbours, so columns placed
        // after it shift with the length of the words. The remarks column behaves likewise.
        l.add("%s ", weather_words(r->weather).c_str());
    } else if (is("cldcv")) {
        char cover;
        float height;
        WX_set_cloud(r, &cover, &height);
        l.add("%6.6s ", cover_word(cover, buf));
    } else if (is("nlcld")) {
        // A zero byte is replaced by a blank: inside the line it would end the text early when it
        // is printed as a C string.
        l.add("%6c ", r->cld_low ? r->cld_low : ' ');
    } else if (is("lcld")) {
        l.add("%6c ", r->cld_type[0] ? r->cld_type[0] : ' ');
    } else if (is("mcld")) {
        l.add("%6c ", r->cld_type[1] ? r->cld_type[1] : ' ');
    } else if (is("hcld")) {
        l.add("%6c ", r->cld_type[2] ? r->cld_type[2] : ' ');
    } else if (is("fr")) {
        l.add("%6.6s ", flight_rule(r));
    } else if (is("rmk")) {
        l.add("%.*s ", SFC_COMMENT_LEN, r->comment);
    } else {
        return false;
    }
    return true;
}

void column(Line& l, const VAR_data& item, const SFC_report* r)
{
    const bool d = dash();
    // Text columns are tried first and print themselves; a name they do not claim goes on to the
    // value table.
    if (text_column(l, item.name, r, d)) return;
    for (const ValueColumn& c : kValueColumns) {
        if (stricmp(item.name, c.key) != 0) continue;
        Derived x{to_kelvin(r->t), to_kelvin(r->td), knots_to_ms(r->w_spd), ZOR_MISS_F};
        // Station pressure needs both altimeter setting and elevation, and stays missing
        // otherwise. The factor turns inches of mercury into millibars: 29.92 gives about 1012.9,
        // which is then reduced to the station's height.
        if (reported(r->alt) && reported(r->elev)) x.ps = sfc_pr_alt(r->alt * 33.85399f, r->elev);
        // Cut and padded to six characters plus a blank, the width of the headings.
        l.add("%6.6s ", value_text(c.get(r, x, item.time), c.units, item).c_str());
        return;
    }
    // A name found in neither place still fills its seven characters, so the following columns
    // stay under their headings.
    l.add(d ? "     - " : "       ");
}

void print_columns(M_type level, const SFC_report* r)
{
    Line l;
    // No report means the heading is wanted: one line of names and one of units, in the same
    // widths as the values.
    if (!r) {
        for (int i = 0; i < columns.num; ++i) l.add("%6.6s ", columns.items[i].name);
        l.add("\n");
        for (int i = 0; i < columns.num; ++i) l.add("%6.6s ", columns.items[i].units);
        l.add("\n");
    } else {
        for (int i = 0; i < columns.num; ++i) column(l, columns.items[i], r);
        l.add("\n");
    }
    l.print(level);
}

// Formula inputs that are missing go in as -9999 and come back as -9999.
float wind_chill_f(const SFC_report* r)
{
    float wc = wind_chill_temp2(to_kelvin(r->t), knots_to_ms(r->w_spd));
    // The check has to precede the conversion, which would turn the missing marker into a number
    // no longer recognised as missing.
    return reported(wc) ? to_fahr(wc) : ZOR_MISS_F;
}

float heat_index_f(const SFC_report* r)
{
    float hi = heat_index(to_kelvin(r->t), to_kelvin(r->td));
    return reported(hi) ? to_fahr(hi) : ZOR_MISS_F;
}

}  // namespace

// Forgets the parsed columns, so the next SFC_print_line reads the resource again.
void SFC_print_reset() { columns = ColumnTable{}; }

int SFC_print_report(const SFC_report* r)
{
    // The one failure; everything else returns 0. Unlike SFC_print_line, a null report does not
    // ask for a heading here.
    if (!r) return -1;
    Line l;
    l.add("Data for: %.*s\n", SFC_ID_LEN, r->id);
    if (reported(r->wmo)) l.add("WMO number: %ld\n", static_cast<long>(r->wmo));
    if (reported(r->lat)) l.add("LAT: %7.2f N  LON: %7.2f E\n", r->lat, r->lon);
    if (reported(r->elev)) l.add("Elevation: %7.0f m\n", r->elev);
    l.add("-----------------------------------\n");
    if (reported(r->time)) l.add("Report time:        %4.4d Z\n", r->time);
    // The Celsius value is worked out in place: 50 F gives 5 * 18 / 9 = 10.0 C.
    if (reported(r->t)) l.add("Temperature:         %3.0f F = %4.1f C\n", r->t, 5 * (r->t - 32) / 9);
    if (reported(r->td)) l.add("Dewpoint:            %3.0f F = %4.1f C\n", r->td, 5 * (r->td - 32) / 9);
    if (reported(r->w_dir)) {
        // Calm is tested before the general case, so a speed of zero does not show a meaningless
        // direction.
        if (r->w_spd == 0)
            l.add("Winds:               calm");
        else if (reported(r->w_spd))
            l.add("Winds:               %3.0f deg at %1.0f knt", r->w_dir, r->w_spd);
        else
            l.add("Winds:               %3.0f deg", r->w_dir);  // no speed reported
        if (reported(r->w_gust)) l.add(" Gusts: %1.0f knt\n", r->w_gust); else l.add("\n");
    }
    if (reported(r->alt)) l.add("Altimeter setting:    %5.2f in Hg\n", r->alt);
    if (reported(r->pmb)) l.add("Sea level pressure: %5.1f mb\n", r->pmb);
    const int n = layers(r);
    for (int i = 0; i < n; ++i) {
        l.add("%s", i == 0 ? "Clouds:" : "       ");
        // The blanks stand in for a missing height, so the cover word still follows on the same
        // line.
        if (reported(r->cld_height[i]))
            l.add("level %d: %6.0f feet ", i + 1, r->cld_height[i]);
        else
            l.add("                    ");
        switch (r->cld_cover[i]) {
        case 'C': case '0': l.add("clear\n"); break;
        case 'F': case '1': l.add("few\n"); break;
        case 's': l.add("thin scattered\n"); break;
        case 'S': case '2': case '3': l.add("scattered\n"); break;
        case 'b': l.add("thin broken\n"); break;
        case 'B': case '4': case '5': case '6': l.add("broken\n"); break;
        case 'o': l.add("thin overcast\n"); break;
        case 'O': case '7': case '8': l.add("overcast\n"); break;
        case 'x': l.add("partially obscured\n"); break;
        case 'X': case '9': l.add("obscured\n"); break;
        default: break;  // the line stays open
        }
    }
    if (reported(r->vis)) l.add("Visibility:           %5.2f miles\n", r->vis);
    if (r->weather[0] != ' ') l.add("Present weather:     %s\n", weather_words(r->weather).c_str());
    if (reported(r->ptend)) l.add("Pressure tendency:    %4.1f mb\n", r->ptend);
    if (r->rain6 >= 0) l.add("3/6 hour precip:       %4.2f in\n", r->rain6);
    if (r->rain24 >= 0) l.add("24 hour precip:        %4.2f in\n", r->rain24);
    if (reported(r->max_t)) l.add("Max temperature:     %3.0f F\n", r->max_t);
    if (reported(r->min_t)) l.add("Min temperature:     %3.0f F\n", r->min_t);
    if (reported(r->max6_t)) l.add(" 6 hr Max temp:      %3.0f F\n", r->max6_t);
    if (reported(r->min6_t)) l.add(" 6 hr Min temp:      %3.0f F\n", r->min6_t);
    if (r->scover >= 0) {
        // Snow depth is held in inches; the metric setting changes this line by the factor 2.54,
        // so 10 inches prints as 25 cm.
        if (SFC_get_metric())
            l.add("Snow cover:          %3.0f cm\n", r->scover * 2.54);
        else
            l.add("Snow cover:          %3.0f in.\n", r->scover);
    }
    if (reported(r->t) && reported(r->w_spd)) {
        float wc = wind_chill_f(r);
        // Shown below 30 F alone, as the heat index further down is shown above 75 F alone;
        // outside those ranges the line is left out.
        if (reported(wc) && wc < 30) l.add("Wind chill:           %4.1f F\n", wc);
    }
    if (reported(r->t) && reported(r->td)) {
        float hi = heat_index_f(r);
        if (reported(hi) && hi > 75) l.add("Heat index:           %4.1f F\n", hi);
    }
    if (r->cld_type[0] != ' ')
        l.add("Cloud types- Low:%c Medium:%c High:%c\n", r->cld_type[0], r->cld_type[1], r->cld_type[2]);
    if (r->comment[0]) l.add("Remarks: %.*s\n", SFC_COMMENT_LEN, r->comment);
    // The report goes out as one message at this fixed level, also when SFC_print_line was called
    // with another one.
    l.print(M_PRINT);
    return 0;
}

int SFC_print_line(M_type level, const SFC_report* report)
{
    // Tested first so that a level that is switched off costs neither a parse nor any formatting.
    if (!MESS_check(level)) return 0;
    // The columns are loaded on the first line printed, whatever the print type. Without the
    // resource the flag stays false and the lookup is repeated on the next call.
    if (!columns.init) {
        const char* spec = RES_get("variable");
        if (spec) load_columns(spec);
    }
    const int type = SFC_get_print();
    // Type 6 without loaded columns falls through to the switch, matches no case there and prints
    // nothing.
    if (columns.init && type == 6) {
        print_columns(level, report);
        return 0;
    }
    Line l;
    switch (type) {
    case 3:
        // The full report labels its own lines, so a request for a heading prints nothing.
        if (report) SFC_print_report(report);
        return 0;
    case 5:
        // Here and in the cases below, a null report asks for the heading of the layout.
        if (report) line5(l, report); else header5(l);
        break;
    case 1:
        if (report) line1(l, report); else header1(l);
        break;
    case 4:
        if (report) line4(l, report);
        else l.add(" ID   Cht Cv  Vis   PWx  SLPres   T  Td  WD-WS WG  Te  PT   Rn6 Rn24 SC L:M:H\n");
        break;
    case 2:
        if (report) line2(l, report);
        else l.add("ID     TIME   T  TD  RH DIR SPD GST ALT SLP VIS CIL  COV WX  MAX MIN  PR6 PR24 SC\n");
        break;
    default:
        break;
    }
    l.print(level);
    return 0;
}
