// Units of GRIB parameters: the translation of centre 98's own parameter
// numbers and of edition 0's numbering into the standard variable codes
// (with their units and, for some surface fields, their level), the units
// of edition-1 variable codes, and the long unit names of a few codes.
#include <array>
#include <cstring>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"

namespace {

// A parameter translated to a variable code, its units and, where ltype is
// not -9999, its level type and level (level -9999: unchanged).
struct Translation {
    // Number as it comes in grd->var; find() compares it exactly, so the order of the rows does
    // not matter while each number occurs once.
    int param;
    int var;
    const char* units;
    // The level type and the level are tested apart in translate(): parameter 151 sets level type
    // 102 but keeps the level read from the product, while 167 sets both, 105 and 2.
    int ltype;
    int level;
};

// Different parameters may end in the same variable code and then differ by level only: 165
// becomes variable 33 at level type 105, level 10, while 131 becomes 33 and keeps its own level.
const Translation kCentre98[] = {
    {129, 6, "m^2/s^2", ZOR_MISS, ZOR_MISS}, {130, 11, "K", ZOR_MISS, ZOR_MISS},      {139, 11, "K", ZOR_MISS, ZOR_MISS},
    {131, 33, "m/s", ZOR_MISS, ZOR_MISS},    {132, 34, "m/s", ZOR_MISS, ZOR_MISS},    {134, 1, "Pa", ZOR_MISS, ZOR_MISS},
    {135, 39, "Pa/s", ZOR_MISS, ZOR_MISS},   {146, 122, "W/m^2", ZOR_MISS, ZOR_MISS}, {147, 121, "W/m^2", ZOR_MISS, ZOR_MISS},
    {151, 1, "Pa", 102, ZOR_MISS},        {157, 52, "%", ZOR_MISS, ZOR_MISS},      {164, 71, "%", 200, 0},
    {165, 33, "m/s", 105, 10},         {166, 34, "m/s", 105, 10},         {167, 11, "K", 105, 2},
    {168, 17, "K", 105, 2},            {172, 81, "", ZOR_MISS, ZOR_MISS},       {176, 111, "W/m^2", ZOR_MISS, ZOR_MISS},
    {177, 112, "W/m^2", ZOR_MISS, ZOR_MISS}, {180, 326, "N/m^2", ZOR_MISS, ZOR_MISS}, {181, 327, "N/m^2", ZOR_MISS, ZOR_MISS},
    {228, 61, "m", ZOR_MISS, ZOR_MISS},
};

// A factor in the units, as in "10 m" or ".1 g/kg", is only text copied to the record; no value is
// scaled here.
const Translation kEdition0[] = {
    {1, 1, "hPa", ZOR_MISS, ZOR_MISS},          {2, 7, "10 m", ZOR_MISS, ZOR_MISS},
    {3, 8, "10 m", ZOR_MISS, ZOR_MISS},         {4, 11, "C", ZOR_MISS, ZOR_MISS},
    {5, 15, "C", ZOR_MISS, ZOR_MISS},           {6, 16, "C", ZOR_MISS, ZOR_MISS},
    {8, 13, "C", ZOR_MISS, ZOR_MISS},           {10, 17, "C", ZOR_MISS, ZOR_MISS},
    {11, 18, "dC", ZOR_MISS, ZOR_MISS},         {12, 51, ".1 g/kg", ZOR_MISS, ZOR_MISS},
    {14, 53, ".1 g/kg", ZOR_MISS, ZOR_MISS},    {13, 52, "%", ZOR_MISS, ZOR_MISS},
    {15, 131, "dC", ZOR_MISS, ZOR_MISS},        {17, 132, "dC", ZOR_MISS, ZOR_MISS},
    {21, 32, "m/s", ZOR_MISS, ZOR_MISS},        {23, 33, "m/s", ZOR_MISS, ZOR_MISS},
    {24, 34, "m/s", ZOR_MISS, ZOR_MISS},        {29, 35, "10^5 m^2/s", ZOR_MISS, ZOR_MISS},
    {30, 43, "10^-5 /s", ZOR_MISS, ZOR_MISS},   {31, 41, "10^-5 /s", ZOR_MISS, ZOR_MISS},
    {40, 38, "mb/s", ZOR_MISS, ZOR_MISS},       {44, 136, "m/s/km", ZOR_MISS, ZOR_MISS},
    {47, 54, "mm", ZOR_MISS, ZOR_MISS},         {48, 63, "mm", ZOR_MISS, ZOR_MISS},
    {50, 61, "mm", ZOR_MISS, ZOR_MISS},         {55, 62, "mm", ZOR_MISS, ZOR_MISS},
    {51, 66, "cm", ZOR_MISS, ZOR_MISS},         {61, 80, ".1 C", ZOR_MISS, ZOR_MISS},
    {64, 100, ".5 m", ZOR_MISS, ZOR_MISS},      {75, 107, "10 deg", ZOR_MISS, ZOR_MISS},
    {76, 108, "s", ZOR_MISS, ZOR_MISS},
};

// Units of edition-1 codes: each entry lists its codes as ranges.
struct UnitCodes {
    const char* units;
    // Both ends are inclusive. Slots not written out are zero-filled, which supplies the end mark,
    // so code 0 cannot start a range.
    std::array<std::array<int, 2>, 13> ranges;  // {first, last}; {0, 0} ends
};

// Codes 491 and 571 are the ones GRIB_decode_PDB puts in place of octet values 212 (when octet 4
// is 129) and 177. Empty units mark a listed code without a unit, unlike the "-" of an unlisted
// one.
const UnitCodes kEdition1[] = {
    {"Pa", {{{1, 2}, {26, 26}, {55, 56}, {128, 130}}}},
    {"Pa/s", {{{3, 3}, {39, 39}}}},
    {"m^2/s^2", {{{6, 6}, {37, 37}, {190, 190}}}},
    {"m", {{{7, 9}, {20, 20}, {66, 66}, {83, 83}, {100, 100}, {221, 221}}}},
    {"Dobson", {{{10, 10}}}},
    {"K", {{{11, 17}, {80, 80}, {85, 85}, {133, 133}}}},
    {"dK", {{{18, 18}, {24, 25}, {131, 132}}}},
    {"K/m", {{{19, 19}}}},
    {"Dbz", {{{21, 21}}}},
    {"", {{{22, 23}, {28, 30}, {81, 81}, {91, 91}, {134, 134}, {140, 144}, {191, 192}, {209, 209}}}},
    {"gpm", {{{27, 27}, {222, 222}, {230, 230}}}},
    {"deg", {{{31, 31}, {47, 47}, {107, 107}, {571, 571}}}},
    {"m/s", {{{32, 34}, {40, 40}, {48, 49}, {196, 197}}}},
    {"m^2/s", {{{35, 36}}}},
    {"/s", {{{38, 38}, {41, 46}, {136, 136}}}},
    {"kg/kg", {{{50, 51}, {53, 53}, {76, 76}, {153, 154}}}},
    {"%", {{{52, 52}, {60, 60}, {71, 71}, {84, 84}, {193, 195}, {201, 201}, {207, 207}, {213, 213}}}},
    {"kg/m^2", {{{54, 54}, {57, 58}, {61, 63}, {65, 65}, {86, 86}, {90, 90}, {223, 223}}}},
    {"kg/m^2/s", {{{59, 59}, {214, 214}}}},
    {"kg/m^3", {{{77, 77}}}},
    {"s", {{{108, 108}}}},
    {"W/m^2",
     {{{111, 114}, {121, 122}, {145, 145}, {155, 155}, {160, 168}, {204, 205}, {211, 212}}}},
    {"N/m^2", {{{124, 125}, {147, 148}, {172, 172}, {226, 227}}}},
    {"kg/kg/s", {{{135, 135}}}},
    {"/s^2", {{{138, 138}}}},
    {"/s/m", {{{139, 139}}}},
    {"J/kg", {{{146, 146}, {156, 158}}}},
    {"m^2/s/kg", {{{149, 149}}}},
    {"km/s", {{{151, 151}}}},
    {"kg-m/m^2-s", {{{208, 208}}}},
    {"K/s", {{{216, 216}}}},
    {"dBZ", {{{491, 491}}}},
};

// The edition-1 units of every code 0 to 999, built once.
const std::array<const char*, 1000>& edition1_table() {
    static const std::array<const char*, 1000> table = [] {
        std::array<const char*, 1000> t{};
        // Filling first leaves no null pointer in the table, so a lookup can be copied as a string
        // without a check.
        t.fill("-");
        for (const UnitCodes& u : kEdition1)
            for (const auto& r : u.ranges) {
                if (r[0] == 0) break;
                // The index is not checked against the 1000 entries, so a range must end at 999 or
                // below. A code listed under two units would keep the later one.
                for (int c = r[0]; c <= r[1]; c++) t[c] = u.units;
            }
        return t;
    }();
    return table;
}

// The array size is deduced from the argument, so the tables need no end row; null means the
// parameter is not listed.
template <size_t N>
const Translation* find(const Translation (&table)[N], int param) {
    for (const Translation& t : table)
        if (t.param == param) return &t;
    return nullptr;
}

void translate(const Translation* t, GRD_report* grd) {
    // Variable, level type and level stay as read, and the units stay empty because GRIB_units
    // cleared them beforehand.
    if (t == nullptr) {
        MESS_print(M_WARN_C, "Invalid GRIB variable: %d\n", grd->var);
        return;
    }
    grd->var = t->var;
    zor_strlcpy(grd->units, t->units, sizeof grd->units);
    // GRIB_decode_PDB fills in the level type and level before it asks for units, so the values
    // set here replace those of the product.
    if (t->ltype != ZOR_MISS) grd->ltype = t->ltype;
    if (t->level != ZOR_MISS) grd->level = t->level;
}

}  // namespace

const char* grib_units_ed1(int code) {
    // Ensemble codes built by GRIB_set_var keep the variable in their last three digits: a mean of
    // variable 11 is 19000011, which gives 11 and so "K". Probability codes carry a limit there
    // instead.
    const int c = code % 1000;
    // The remainder of a negative code is negative or zero in C++: -9999 gives -999, which must
    // not index the table.
    return c >= 0 ? edition1_table()[c] : "-";
}

// Rewrites the record in place, so a translated record must not be passed again: in edition 0,
// parameter 4 becomes 11, and a second call would take 11 as a parameter and make it 18. The
// result is 0 even for a null record or an unlisted parameter.
int GRIB_units(GRD_report* grd) {
    if (grd == nullptr) return 0;
    grd->units[0] = '\0';
    // Centre 98's numbers up to 128 skip this table: in edition 1 they get the common units below,
    // in edition 0 their units stay empty.
    if (grd->source == 98 && grd->var > 128) {
        translate(find(kCentre98, grd->var), grd);
    } else if (grd->version == 0 && grd->source != 98) {
        translate(find(kEdition0, grd->var), grd);
    } else if (grd->version == 1) {
        // Here the variable code is kept and only the units are filled in.
        zor_strlcpy(grd->units, grib_units_ed1(grd->var), sizeof grd->units);
    }
    return 0;
}

// The ids do not follow the edition-1 table: 13 is percent here but "K" there. An id not listed
// gives null, which the caller has to handle.
const char* GRIB_cdf_units(int var_id) {
    struct Name {
        int code;
        const char* name;
    };
    static const Name names[] = {
        {1, "hectopascals"},     {2, "geopotential dekameters"}, {4, "celsius"},
        {15, "celsius"},         {13, "percent"},                {23, "meters/second"},
        {24, "meters/second"},   {40, "millibars/second"},       {50, "kg/m2"},
        {61, "0.5 degC"},        {62, "degC"},                   {64, "0.5 meters"},
        {75, "10 degrees"},      {76, "seconds"},                {101, "pascals"},
        {102, "geopotential meters"}, {104, "kelvin"},           {140, "pascals/second"},
        {161, "degK"},           {164, "meters"},                {175, "degrees"},
    };
    for (const Name& n : names)
        if (n.code == var_id) return n.name;
    return nullptr;
}
