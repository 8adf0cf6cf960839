// Present-weather conversions between WMO numbers, METAR groups and letter
// codes, their words, and the visibility, cloud-base and compass codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "variables/wx_tool.h"

namespace {

// The buffer is four bytes longer than WX_CODE_LEN and filled with '#', so leftover zero bytes
// cannot pass for the terminator: a length below WX_CODE_LEN means that the call ended the string
// itself, within its limit. The checks are EXPECT, as gtest's ASSERT needs a function returning
// void.
std::string wmo(int ww)
{
    char buf[WX_CODE_LEN + 4];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(WX_wmo_weather(ww, buf), 0);
    EXPECT_LT(std::strlen(buf), static_cast<size_t>(WX_CODE_LEN));
    return buf;
}

// The buffer comes first in this call and the number second, the reverse of WX_wmo_weather. It has
// exactly WX_CODE_LEN bytes, with no spare ones.
std::string autowx(int wawa)
{
    char buf[WX_CODE_LEN];
    EXPECT_EQ(WX_wmo_auto_weather(buf, wawa), 0);
    return buf;
}

// Holds the METAR conversion to at most five characters and a terminator, whatever WX_CODE_LEN is.
std::string metar(const char* group)
{
    char buf[WX_CODE_LEN + 4];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(WX_metar_weather(group, buf), 0);
    EXPECT_LT(std::strlen(buf), 6u);
    return buf;
}

// Numbers without a letter code, and numbers outside 0 to 99, give a single blank and still return
// 0, so a caller cannot tell them apart by the result. The longest code here is "RW-SW-" for 83,
// which needs seven bytes with its terminator.
TEST(WxTool, WmoNumbersToLetterCodes)
{
    struct { int ww; const char* code; } cases[] = {
        {0, " "},     {4, "K"},    {5, "H"},      {7, "D"},      {11, "F"},    {13, " "},    {17, "T"},
        {28, "F"},    {29, "T"},   {33, "D"},     {37, "BS"},    {45, "F"},    {51, "L-"},   {53, "L"},
        {55, "L+"},   {56, "ZL-"}, {57, "ZL"},    {58, "L-R"},   {59, "LR"},   {61, "R-"},   {63, "R"},
        {65, "R+"},   {66, "ZR-"}, {67, "ZR"},    {68, "R-S"},   {69, "RS"},   {71, "S-"},   {73, "S"},
        {75, "S+"},   {76, "IC"},  {77, "SG"},    {78, "IC"},    {79, "IP"},   {80, "RW-"},  {81, "RW"},
        {82, "RW+"},  {83, "RW-SW-"}, {84, "RWSW"}, {85, "SW-"}, {86, "SW"},   {87, "IPW"},  {89, "A"},
        {90, "A"},    {91, "R-"},  {92, "R"},     {93, "S-"},    {94, "S"},    {95, "TRW-"}, {96, "TRW"},
        {97, "TRW+"}, {98, "TRWD"}, {99, "TRW+A"}, {100, " "},   {-1, " "},    {-9999, " "}};
    for (auto& c : cases) EXPECT_EQ(wmo(c.ww), c.code) << c.ww;
}

// The automatic table is not the manual one: 4 is "H" here but "K" there, and 45 is "S-" here but
// "F" there. A number must go to the function of its own table.
TEST(WxTool, AutomaticStationNumbersToLetterCodes)
{
    struct { int wawa; const char* code; } cases[] = {
        {0, " "},    {4, "H"},     {10, " "},    {28, "BS"},  {30, "F"},     {36, " "},   {40, "R"},
        {42, "R+"},  {45, "S-"},   {47, "ZR-"},  {48, "ZR+"}, {50, "L"},     {53, "L+"},  {56, "ZL+"},
        {57, "L-"},  {59, " "},    {63, "R+"},   {66, "ZR+"}, {67, "R-S"},   {68, "RS"},  {70, "S"},
        {74, "IP-"}, {76, "IP+"},  {78, " "},    {81, "RW-"}, {83, "RW+"},   {87, "SW+"}, {88, " "},
        {90, "TRW"}, {92, "TRW-"}, {93, "TRW-A"}, {95, "TRW+"}, {96, "TRW+A"}, {99, " "}, {100, " "},
        {-1, " "}};
    for (auto& c : cases) EXPECT_EQ(autowx(c.wawa), c.code) << c.wawa;
    // Mixed rain and snow has the same code from either table.
    EXPECT_EQ(wmo(68), autowx(67));
    EXPECT_EQ(wmo(69), autowx(68));
}

// The sign moves from the front of the group to the end of the code, as "+SHPL" gives "IPW+", and
// a leading "!" changes nothing. Unknown and vicinity groups give an empty string, not the blank
// of the number tables. "RASN" keeps only its rain.
TEST(WxTool, MetarGroupsToLetterCodes)
{
    struct { const char* group; const char* code; } cases[] = {
        {"-SHRA", "RW-"}, {"!-SHRA", "RW-"}, {"+SN", "S+"},   {"FZDZ", "ZL"},   {"BLSN", "BS"},
        {"BLDU", "D"},    {"TSRA", "TR"},    {"+TSRA", "TR+"}, {"TS", "T"},     {"MIFG", "F"},
        {"!BCFG", "F"},   {"BR", "H"},       {"HZ", "H"},     {"FU", "K"},      {"RASN", "R"},
        {"VCSH", ""},     {"-VCSH", ""},     {"FZRA", "ZR"},  {"-SHSN", "SW-"}, {"GS", "IP"},
        {"+SHPL", "IPW+"}, {"SG", "SG"},     {"IC", "IC"},    {"XX", ""},       {"", ""}};
    for (auto& c : cases) EXPECT_EQ(metar(c.group), c.code) << c.group;
}

// Takes numbers, METAR groups and letter codes alike. The number "68" comes back as 61: its code
// is "R-S", and "R-" is 61. Text without a match gives 0, the same result as no weather.
TEST(WxTool, AnyFormToWmoNumber)
{
    struct { const char* text; int ww; } cases[] = {
        {"68", 61},     {"TRW+A", 99}, {"TRW+", 97}, {"TRW", 95},  {"TR+", 97},  {"TR", 95},
        {"T+", 97},     {"T", 17},     {"ZR-", 66},  {"ZR", 67},   {"ZL-", 56},  {"ZX", 0},
        {"A", 0},       {" ", 0},      {"", 0},      {"!+TSRA", 97}, {"!-SHRA", 80}, {"RW", 81},
        {"R+", 65},     {"R-", 61},    {"R", 63},    {"SW-", 85},  {"SW", 86},   {"S+", 75},
        {"S-", 71},     {"SG", 77},    {"SP", 77},   {"S", 73},    {"L+", 55},   {"L-", 51},
        {"L", 53},      {"K", 4},      {"H", 5},     {"F", 44},    {"D", 6},     {"GF", 12},
        {"G", 0},       {"BD", 7},     {"BS", 38},   {"B", 0},     {"IP", 79},   {"IC", 78},
        {"IF", 44},     {"I", 0},      {"ABCDEFGHIJKLMNOP", 0}};
    for (auto& c : cases) EXPECT_EQ(WX_weather_wmo(c.text), c.ww) << c.text;
    EXPECT_EQ(WX_weather_wmo(nullptr), 0);

    // Back and forth: the number that a code maps to gives a code that maps
    // to the same number again, for every WMO number.
    for (int ww = 0; ww <= 99; ++ww) {
        // The first number may differ from ww, so only n has to be stable. For 89 the code is "A",
        // which gives 0; 0 gives a blank, which gives 0 again.
        int n = WX_weather_wmo(wmo(ww).c_str());
        EXPECT_EQ(WX_weather_wmo(wmo(n).c_str()), n) << ww << " -> " << n;
    }
}

TEST(WxTool, LetterCodesToWords)
{
    // The last field is the returned count of characters used, 0 when nothing is recognised. It
    // counts in the letter code, not always in the text passed: "!+TSRA" returns 3, the length of
    // "TR+". Only for a letter code can it serve as an offset into the text.
    struct { const char* text; const char* words; int used; } cases[] = {
        {"A", "hail", 1},
        {"K", "smoke", 1},
        {"GF", "ground fog", 1},
        {"G", "", 0},
        {"T", "thunder", 1},
        {"T+", "heavy thunder", 2},
        {"TR-", "light thunderstorm", 3},
        {"TR", "moderate thunderstorm", 2},
        {"TRW+A", "heavy thunderstorm", 4},
        {"TRW", "moderate thunderstorm", 3},
        {"RW-", "light rain showers", 3},
        {"R", "moderate rain", 1},
        {"S+", "heavy snow", 2},
        {"SW", "moderate snow showers", 2},
        {"SG", "snow grains", 2},
        {"SP", "snow pellets", 2},
        {"L-R", "light drizzle", 2},
        {"ZL+", "heavy freezing drizzle", 3},
        {"ZL", "moderate freezing drizzle", 2},
        {"ZR-", "light freezing rain", 3},
        {"BS", "blowing snow", 2},
        {"BD", "blowing dust", 2},
        {"IF", "ice fog", 2},
        {"61", "light rain", 2},
        {"!+TSRA", "heavy thunderstorm", 3},
        {" ", "", 0},
        {"Q", "", 0},
    };
    for (auto& c : cases) {
        char buf[WX_WORDS_LEN + 4];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(WX_weather_text(c.text, buf), c.used) << c.text;
        EXPECT_STREQ(buf, c.words) << c.text;
    }
    // Every phenomenon of a code, one after another.
    char buf[WX_WORDS_LEN];
    const char* code = "RW-SW-";
    // Returns 3 for "RW-", so code + n points at "SW-" for the next call.
    int n = WX_weather_text(code, buf);
    EXPECT_STREQ(buf, "light rain showers");
    EXPECT_EQ(WX_weather_text(code + n, buf), 3);
    EXPECT_STREQ(buf, "light snow showers");
}

TEST(WxTool, MetarGroupsToWords)
{
    // The last field is the text left where reading stopped; a blank stops it, as in "BR RA".
    struct { const char* group; const char* words; const char* rest; } cases[] = {
        {"-SHRA", "light rain showers", ""},
        {"!_-SHRA", "light rain showers", ""},
        {"TSRA", "moderate thunderstorms", ""},
        {"FZRA", "freezing moderate rain", ""},
        {"VCFG", "fog in vicinty", ""},
        {"VCSH", "showers in vicinity", ""},
        {"RASN", "moderate rain moderate snow", ""},
        {"NSW", "none significant", ""},
        {"+BLSN", "heavy blowing snow", ""},
        {"SNRA", "moderate snow", "RA"},  // rain is tested before snow, so it is left
        {"BR RA", "mist", " RA"},
    };
    for (auto& c : cases) {
        char buf[WX_METAR_TEXT_LEN];
        const char* rest = WX_metar_weather_text(c.group, buf);
        EXPECT_STREQ(buf, c.words) << c.group;
        // ASSERT leaves the whole test at a null, so the rows and checks after it do not run.
        ASSERT_NE(rest, nullptr) << c.group;
        EXPECT_STREQ(rest, c.rest) << c.group;
    }
    char buf[WX_METAR_TEXT_LEN];
    // Null means that nothing was recognised; a group read to its end returns a pointer to an
    // empty string instead.
    EXPECT_EQ(WX_metar_weather_text("XX", buf), nullptr);
    EXPECT_STREQ(buf, "");

    // Every test at once stays inside WX_METAR_TEXT_LEN.
    const char* all = "-NSWVCMIBCDRBLTSRATSSHFZDZRASNSGGSPEICBRFGHZSADUFU";
    char big[WX_METAR_TEXT_LEN + 8];
    std::memset(big, '#', sizeof big);
    EXPECT_NE(WX_metar_weather_text(all, big), nullptr);
    EXPECT_LT(std::strlen(big), static_cast<size_t>(WX_METAR_TEXT_LEN));
    // The first byte past the promised length must keep its '#'. The length check alone would miss
    // a write beyond the terminator.
    EXPECT_EQ(big[WX_METAR_TEXT_LEN], '#');
}

TEST(WxTool, VisibilityCloudBaseCompassCover)
{
    // The scale has three steps: 0.0625 miles per code up to 50, 0.625 per code above 50 up to 80,
    // then 3.125 per code up to 89. So 60 is 10 * 0.625 = 6.25 and 81 is 18.75 + 3.125 = 21.875.
    // Negative codes follow the first step, while 90 and 99 are missing.
    struct { int code; float miles; } vis[] = {
        {0, 0.0f}, {10, 0.625f}, {50, 3.125f}, {60, 6.25f}, {80, 18.75f}, {81, 21.875f}, {89, 46.875f},
        {90, -9999.0f}, {99, -9999.0f}, {-5, -0.3125f}};
    for (auto& v : vis) EXPECT_FLOAT_EQ(WX_wmo_vis(v.code), v.miles) << v.code;

    float base[] = {100, 200, 400, 700, 1500, 3000, 4500, 6000, 7500, 12000};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(WX_wmo_cld_base(i), base[i]);
    EXPECT_EQ(WX_wmo_cld_base(10), -9999.0f);
    EXPECT_EQ(WX_wmo_cld_base(-1), -9999.0f);

    // Clockwise from north, so the index gives the angle: "SSW" is 9 * 22.5 = 202.5 degrees.
    const char* points[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(dir_decode(points[i]), 22.5f * i) << points[i];
    // The match is exact: lower case or a trailing blank gives the missing value, as null does.
    EXPECT_EQ(dir_decode("nnw"), -9999.0f);
    EXPECT_EQ(dir_decode("NNW "), -9999.0f);
    EXPECT_EQ(dir_decode(nullptr), -9999.0f);

    // Case matters here too. An unknown code must give an empty string rather than null, which
    // EXPECT_STREQ tells apart.
    struct { const char* code; const char* word; } covers[] = {
        {"C", "clear"}, {"F", "few"}, {"SCT", "scattered"}, {"B", "broken"}, {"O", "overcast"},
        {"X", "obscured"}, {"x", ""}, {"", ""}};
    for (auto& c : covers) EXPECT_STREQ(print_cloud(c.code), c.word) << c.code;
}

}  // namespace
