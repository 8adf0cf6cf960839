// WMO station numbers and the short station ids made from them: one fixed
// table of number ranges, each with a one- or two-character id prefix.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "foundation/tools.h"

namespace {

// Both ends belong to the range. The length of prefix decides the id's layout: one character
// leaves room for the last four digits of the number, two characters for the last three.
struct WmoRange {
    int lo;
    int hi;
    const char* prefix;
};

// Closed ranges in ascending order; a number in none of them is its own id.
constexpr WmoRange kRanges[] = {
    {1000, 1499, "EN"}, {2000, 2699, "ES"}, {2800, 2999, "EF"}, {3000, 3949, "EG"}, {3950, 3999, "EI"},
    {4000, 4099, "BI"}, {4100, 4399, "BG"}, {6000, 6199, "EK"}, {6200, 6399, "EH"}, {6400, 6499, "EB"},
    {6500, 6599, "EL"}, {6600, 6799, "LS"}, {7000, 7999, "LF"}, {8000, 8499, "LE"}, {8500, 8579, "LP"},
    {10000, 10999, "ED"}, {11000, 11399, "LO"}, {11400, 11999, "LK"}, {12100, 12699, "EP"},
    {12700, 12999, "LH"}, {13000, 13599, "LY"}, {13600, 13699, "LA"}, {14000, 14299, "LJ"},
    {15000, 15499, "LR"}, {15500, 15999, "LB"}, {16000, 16599, "LI"}, {16600, 16999, "LG"},
    {17000, 17599, "LT"}, {17600, 17699, "LC"}, {20000, 29999, "U"}, {30000, 39999, "X"},
    {40000, 40099, "OS"}, {40100, 40149, "OL"}, {40150, 40199, "LL"}, {40250, 40349, "OJ"},
    {40350, 40499, "OE"}, {40500, 40599, "OK"}, {40600, 40699, "OR"}, {40700, 40899, "OI"},
    {40900, 40999, "OA"}, {41000, 41149, "OE"}, {41150, 41159, "OB"}, {41160, 41179, "OE"},
    {41180, 41239, "OT"}, {41240, 41319, "OM"}, {41320, 41409, "OY"}, {41410, 41499, "OD"},
    {41500, 41799, "OP"}, {41800, 41999, "VG"}, {42000, 42999, "VI"}, {43000, 43999, "VO"},
    {44000, 44399, "ZM"}, {44400, 44499, "VN"}, {45000, 45099, "VH"}, {46000, 46999, "RC"},
    {47000, 47079, "ZK"}, {47080, 47199, "RK"}, {47400, 47999, "RJ"}, {48000, 48199, "VB"},
    {48300, 48599, "VT"}, {48600, 48689, "WM"}, {48690, 48699, "WS"}, {48800, 48929, "VV"},
    {48930, 48959, "VL"}, {48960, 48999, "VD"}, {50000, 59999, "Z"}, {60000, 60049, "GC"},
    {60050, 60319, "GM"}, {60320, 60339, "GE"}, {60350, 60699, "DA"}, {60700, 60799, "DT"},
    {61000, 61099, "DR"}, {61100, 61299, "GA"}, {61400, 61499, "GQ"}, {61600, 61699, "GO"},
    {61700, 61749, "GB"}, {61750, 61799, "GG"}, {61800, 61849, "GU"}, {61850, 61899, "GF"},
    {62000, 62299, "HL"}, {62300, 62499, "HE"}, {62600, 62999, "HS"}, {63000, 63099, "HA"},
    {63100, 63149, "HF"}, {63150, 63299, "HC"}, {63300, 63499, "HA"}, {63600, 63979, "HK"},
    {63980, 63999, "FS"}, {64000, 64360, "FZ"}, {64380, 64389, "HR"}, {64390, 64399, "HB"},
    {64400, 64499, "FC"}, {64500, 64599, "FO"}, {64600, 64699, "FE"}, {64700, 64799, "FT"},
    {64800, 64849, "FG"}, {64850, 64999, "FK"}, {65000, 65299, "DN"}, {65300, 65349, "DB"},
    {65350, 65399, "DX"}, {65400, 65499, "DG"}, {65500, 65524, "DF"}, {65525, 65599, "DI"},
    {65600, 65699, "GL"}, {66000, 66999, "FN"}, {67000, 67199, "FM"}, {67200, 67399, "FQ"},
    {67400, 67753, "FL"}, {67755, 67789, "FV"}, {67790, 67799, "FW"}, {67800, 67999, "FV"},
    {68000, 68999, "FA"}, {69000, 69999, "KQ"}, {70000, 70999, "PA"}, {71000, 71999, "CY"},
    {72000, 72999, "K2"}, {74000, 74999, "K4"}, {76000, 76999, "MM"}, {78000, 78199, "MY"},
    {78200, 78379, "MU"}, {78380, 78384, "MW"}, {78385, 78399, "MK"}, {78400, 78449, "MT"},
    {78450, 78499, "MD"}, {78500, 78519, "MH"}, {78520, 78534, "TJ"}, {78535, 78550, "TI"},
    {78580, 78599, "MZ"}, {78600, 78649, "MG"}, {78650, 78699, "MS"}, {78700, 78729, "MH"},
    {78730, 78759, "MN"}, {78760, 78789, "MR"}, {78790, 78819, "MP"}, {78840, 78864, "TK"},
    {78865, 78889, "TN"}, {78890, 78899, "TF"}, {78900, 78919, "TD"}, {78920, 78939, "TF"},
    {78940, 78959, "TL"}, {78960, 78979, "TT"}, {78980, 78999, "TN"}, {80000, 80399, "SK"},
    {80400, 80999, "SV"}, {81000, 81199, "SY"}, {81200, 81399, "SM"}, {81400, 81599, "SO"},
    {82000, 82999, "SB"}, {83000, 83999, "SZ"}, {84000, 84299, "SE"}, {84300, 84999, "SP"},
    {85000, 85399, "SL"}, {85400, 85999, "SC"}, {86000, 86299, "SG"}, {86300, 86599, "SU"},
    {87000, 87999, "SA"}, {88000, 88999, "SF"}, {91000, 91199, "PH"}, {91250, 91259, "PK"},
    {91260, 91299, "PH"}, {91300, 91359, "PT"}, {91360, 91379, "PK"}, {91380, 91399, "PL"},
    {91400, 91449, "PT"}, {91450, 91499, "PL"}, {91500, 91549, "AG"}, {91550, 91569, "NV"},
    {91570, 91599, "NW"}, {91600, 91649, "NG"}, {91650, 91699, "NF"}, {91700, 91749, "N1"},
    {91750, 91759, "NL"}, {91760, 91769, "NS"}, {91770, 91799, "NF"}, {91800, 91849, "NC"},
    {91900, 91959, "NT"}, {92000, 92999, "AY"}, {93000, 93999, "NZ"}, {94100, 95999, "Y"},
    {96000, 96999, "WI"}, {97000, 97999, "WA"}, {98000, 98999, "RP"},
};

// Returns a pointer into the constant table, so the caller frees nothing. A new row must go in at
// its sorted place and overlap no neighbour, or the search can miss rows that are present.
const WmoRange* find_range(int wmo)
{
    // Binary search over the ascending, disjoint ranges.
    int lo = 0, hi = static_cast<int>(sizeof kRanges / sizeof kRanges[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // Each probe drops the half that cannot hold wmo. A number between two rows ends with lo
        // above hi: 5000 lies after 4399 and before 6000, so it falls out of the loop.
        if (wmo < kRanges[mid].lo)
            hi = mid - 1;
        else if (wmo > kRanges[mid].hi)
            lo = mid + 1;
        else
            return &kRanges[mid];
    }
    return nullptr;
}

// The thousand-block of a two-character prefix, or -1 for none.
int prefix_block(const char* prefix)
{
    // The first matching row wins, which suffices while all rows of a prefix share one
    // thousand-block. "OE" has rows in blocks 40 and 41, so id_to_wmo settles it before coming
    // here. One-character prefixes are skipped, since their ids carry the thousands digit
    // themselves.
    for (const WmoRange& r : kRanges)
        if (std::strlen(r.prefix) == 2 && std::strncmp(r.prefix, prefix, 2) == 0) return r.lo / 1000;
    return -1;
}

// Reads exactly n characters without looking for a terminator, so the caller must know the length
// first. The cast matters because isdigit is undefined for negative char values.
bool all_digits(const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Writes the id of wmo into a buffer of at least 7 bytes.
void format_id(char* id, int wmo)
{
    // Keeps the number to five digits at most; anything outside 0 to 99999 is written as ZOR_MISS
    // instead.
    if (wmo < 0 || wmo > 99999) wmo = ZOR_MISS;
    const WmoRange* r = find_range(wmo);
    // The three layouts, by example: 5000 is in no range and gives "05000", 24959 gives "U4959",
    // and 3772 gives "EG772". The zero padding keeps each of them five characters long, which
    // id_to_wmo requires.
    if (!r)
        std::snprintf(id, 7, "%5.5d", wmo);
    else if (r->prefix[1] == '\0')
        std::snprintf(id, 7, "%c%4.4d", r->prefix[0], wmo % 10000);
    else
        std::snprintf(id, 7, "%.2s%3.3d", r->prefix, wmo % 1000);
}

}  // namespace

// Fails only on a null id. A number outside the table still returns 0, with its own digits as the
// id.
int wmo_to_id(char* id, int wmo)
{
    if (!id) return -1;
    format_id(id, wmo);
    return 0;
}

// Works backwards from format_id: the prefix and digits suggest one candidate number, which is
// then formatted again and compared. A null wmo is allowed when only the return value is wanted.
int id_to_wmo(const char* id, int* wmo)
{
    int dummy;
    if (!wmo) wmo = &dummy;
    *wmo = 99999;
    if (!id) return -1;

    const size_t len = std::strlen(id);
    // The number is stored although the result is -1, so "03772" leaves 3772 in *wmo. Other
    // failures leave 99999 there.
    if (len == 5 && all_digits(id, 5)) {
        // A number, not an id.
        *wmo = (id[0] - '0') * 10000 + (id[1] - '0') * 1000 + (id[2] - '0') * 100 + (id[3] - '0') * 10 + (id[4] - '0');
        return -1;
    }
    // The length test comes first so that id + 2 is read only in a five-character text. The second
    // character is left open because it may be a digit, as in "K2403".
    if (len != 5 || !std::isalpha(static_cast<unsigned char>(id[0])) || !all_digits(id + 2, 3)) return -1;

    const int n = (id[2] - '0') * 100 + (id[3] - '0') * 10 + (id[4] - '0');
    const char c0 = id[0], c1 = id[1];
    const bool c1_digit = std::isdigit(static_cast<unsigned char>(c1)) != 0;
    int value = -1;
    // With these letters the second character is the thousands digit: "Y4100" gives 90000 + 4100 =
    // 94100. A letter in that place, as in "ZK", goes to the prefix table instead.
    if ((c0 == 'U' || c0 == 'X' || c0 == 'Y' || c0 == 'Z') && c1_digit) {
        const int four = (c1 - '0') * 1000 + n;
        value = (c0 == 'U' ? 20000 : c0 == 'X' ? 30000 : c0 == 'Y' ? 90000 : 50000) + four;
    } else if (c0 == 'O' && c1 == 'E') {
        // The "OE" rows in block 40 end in 350 to 499 and those in block 41 in 000 to 179, so the
        // last three digits tell them apart: "OE360" is 40360 and "OE160" is 41160.
        value = n >= 350 ? 40000 + n : 41000 + n;
    } else {
        const char prefix[3] = {c0, c1, '\0'};
        int block = prefix_block(prefix);
        // The block restores the digits that format_id dropped: "EG" has block 3, so "EG772"
        // becomes 3 * 1000 + 772 = 3772.
        if (block >= 0) value = block * 1000 + n;
    }
    if (value < 0) return -1;

    // Only an id that the number writes back exactly names that number;
    // anything else (unknown prefixes, lower case, ids outside the ranges)
    // maps to no station.
    char back[8];
    format_id(back, value);
    // "EG960" shows the need: it yields 3960, which lies in the "EI" range and is written back as
    // "EI960", so the id is refused and *wmo stays 99999.
    if (std::strcmp(back, id) != 0) return -1;
    *wmo = value;
    return 0;
}
