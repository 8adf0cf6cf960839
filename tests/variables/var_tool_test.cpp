// Tests of the variable table: word decoders, level and time codes, labels,
// lookup files, the variable menu and the variable text parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "variables/plt_labl.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"
#include "tests/common/test_util.h"

namespace fs = std::filesystem;

namespace {

// The path macros have to expand to string literals, since they are joined with the text after
// them at compile time. kTestVar is built from kData and so must stay below it: objects in one
// source file are initialised in order of definition.
const std::string kEtc = ZOR_SOURCE_DIR "/etc";
const std::string kData = ZOR_TEST_DATA "/variables";
const std::string kTestVar = kData + "/test.var";

// The variable table depends on flags, resources, the label type and the default plot type, all
// held outside the tests. SetUp gives each a known value after the general reset: flags missing,
// labels in full, entries drawn as values, lookup files from the shipped directory.
class Var : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
        PLT_set_label_type(0);
        VAR_set_def_type(VT_VALUE);
        RES_put("file_path", kEtc.c_str());
    }
    void TearDown() override {
        ZOR_reset_all();
        PLT_set_label_type(0);
        if (!tmp.empty()) fs::remove_all(tmp);
    }
    // The flags the parser cases below assume: hour 12, surface level.
    void worked_flags() {
        // With these two flags an entry that names no time or level gets hour 12 and level type 1.
        // The parser tests then expect tstat and lstat 1 for values taken from the flags and 2 for
        // values written in the text.
        FLAG_setl(FL_fhour, 12);
        FLAG_set(FL_level_type, 1);
    }
    // A scratch directory that becomes file_path, with the given files.
    void scratch(const std::vector<std::pair<std::string, std::string>>& files) {
        // The process number keeps test programs running at the same time out of each other's
        // directory. Each file is written through a temporary stream that closes at the end of its
        // statement, so the contents are on disk before the test reads them.
        tmp = fs::temp_directory_path() / ("var_test_" + std::to_string(::getpid()));
        fs::create_directories(tmp);
        for (const auto& [name, text] : files) std::ofstream(tmp / name) << text;
        RES_put("file_path", tmp.c_str());
    }
    // Stays empty unless scratch() ran. TearDown checks this before calling remove_all, so tests
    // that use the shipped files delete nothing.
    fs::path tmp;
};

// Wraps VAR_make_datatype for use in comparisons. That function is not given a buffer size, so the
// buffer must hold VAR_LABEL_LEN characters.
std::string label(int time, int ltype, int level, int var, const char* units) {
    char str[VAR_LABEL_LEN];
    VAR_make_datatype(time, ltype, level, var, units, str);
    return str;
}

}  // namespace

// ---- level words ----

TEST_F(Var, LevelWordsDecodeToTypeAndLevel) {
    // Layers pack two levels into one number. p1000-500 is 500/10 * 1000 + 1000/10 = 50100, and
    // the order of the two pressures does not matter. Heights use hundreds of metres:
    // 1000ft-2000ft is about 305 and 610 m, giving 6003. For h1000-3000 and h3000-1000 the order
    // is kept. The surface, tropopause and similar bounds have numbers of their own, such as 190
    // and 195.
    struct Case {
        const char* word;
        int ltype, level;
    } cases[] = {
        {"500", 100, 500},           {"500mb", 100, 500},          {"p850", 100, 850},
        {"p1000-500", 101, 50100},   {"p500-1000", 101, 50100},    {"1000-500", 101, 50100},
        {"sfc-500mb", 101, 50190},   {"sfc[30]-500mb", 101, 50203}, {"trop-100mb", 101, 10195},
        {"maxt-500mb", 101, 50191},  {"1000mb-2000m", 101, 100200}, {"h1000-3000", 104, 30010},
        {"h3000-1000", 104, 10030},  {"1000m-3000m", 104, 30010},  {"1000ft-2000ft", 104, 6003},
        {"trop+2000m", 104, 20995},  {"trop-2000m", 104, 20996},   {"2m_ag", 105, 2},
        {"10ft_ag", 105, 3},         {"a10-1000", 106, 10000},     {"s0.995", 107, 9950},
        {"0.5sig-0.9sig", 108, 90050}, {"k300-310", 114, 310300},  {"2pv", 117, 2},
        {"sfc[5]", 1, 5},            {"sfc", 1, 0},                {"sea", 1, 0},
        {"sl", 102, 0},              {"cld_ceil", 215, 0},         {"-", 9, 0},
        {"miss", -9999, -9999},
    };
    for (const auto& c : cases) {
        // 77 is not an expected result, so a word that left an output untouched would fail. Even
        // "miss" has to write both values. The return value 2 means that the level came from the
        // word itself and not from the flags.
        int lt = 77, lv = 77;
        EXPECT_EQ(VAR_dec_level(c.word, &lt, &lv), 2) << c.word;
        EXPECT_EQ(lt, c.ltype) << c.word;
        EXPECT_EQ(lv, c.level) << c.word;
    }
}

TEST_F(Var, UnreadableLevelWordGivesMissingLevelWithMessage) {
    for (const char* word : {"xyz", "sfc-500", "p"}) {
        // The outputs start with a usable level. After an unreadable word the type stays, but the
        // level must become missing, otherwise the caller would go on with 500 as if the word had
        // been understood. The warning has to quote the word.
        int lt = 100, lv = 500;
        testing::internal::CaptureStderr();
        EXPECT_EQ(VAR_dec_level(word, &lt, &lv), 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lv, -9999) << word;
        EXPECT_EQ(lt, 100) << word;
        EXPECT_NE(err.find(word), std::string::npos) << err;
    }
}

// Numbers too large for a level or time code give a missing value with a
// warning; they never overflow (the sanitizers of the test build catch it).
TEST_F(Var, OversizedNumbersGiveMissingCodes) {
    // The oversized number appears in single levels, as either end of a layer and inside the
    // brackets of sfc[...], because each of these forms converts its digits on its own path to the
    // packed code.
    for (const char* word : {"h1000-300000000000", "99999999999mb", "s99999999", "p99999999999-3",
                             "k3000000000-5", "sfc[99999999999]-500mb", "sfc-99999999999mb"}) {
        int lt = 100, lv = 500;
        testing::internal::CaptureStderr();
        EXPECT_EQ(VAR_dec_level(word, &lt, &lv), 2) << word;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(word), std::string::npos) << word;
        EXPECT_EQ(lv, -9999) << word;
    }
    // An hour of 1000 or more does not fit the time code's three digits:
    // h2147483647 would be read back as a statistic of hour 647.
    for (const char* word : {"12-99999999avg", "h12-99999999max", "d3000000000", "e999999999", "anal-99999999avg",
                             "h2147483647", "h99999999999999", "h1000", "d42", "42day", "h24-1000acc"}) {
        int t = 5;
        testing::internal::CaptureStderr();
        EXPECT_EQ(VAR_dec_time(word, &t), 2) << word;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(word), std::string::npos) << word;
        EXPECT_EQ(t, -9999) << word;
    }
    int lt, lv;
    // The encoder is also called with numbers, without a word that could be checked first. Two
    // levels still make it a layer, so the type becomes 101, and only the packed level is missing.
    VAR_enc_level(100, 3e10f, 5e10f, &lt, &lv);
    EXPECT_EQ(lt, 101);
    EXPECT_EQ(lv, -9999);
}

TEST_F(Var, EmptyAndLevelWordsFollowTheLevelFlags) {
    int lt = 5, lv = 6;
    // Without a level flag an empty word leaves both outputs alone and returns 2. The word "level"
    // asks for the flags explicitly, so it copies them even while they are missing and returns 1.
    // Once the flags are set, an empty word does the same.
    EXPECT_EQ(VAR_dec_level("", &lt, &lv), 2);  // no context, flag 7 unset
    EXPECT_EQ(lt, 5);
    EXPECT_EQ(lv, 6);
    EXPECT_EQ(VAR_dec_level("level", &lt, &lv), 1);
    EXPECT_EQ(lt, -9999);
    EXPECT_EQ(lv, -9999);
    FLAG_set(FL_level_type, 100);
    FLAG_set(FL_level, 850);
    EXPECT_EQ(VAR_dec_level("", &lt, &lv), 1);
    EXPECT_EQ(lt, 100);
    EXPECT_EQ(lv, 850);
}

TEST_F(Var, LevelsEncodeAndSplit) {
    int lt, lv;
    // A second level turns the single type into the layer type one higher: 100 to 101, 103 to 104,
    // 113 to 114. With -9999 as the second level the type stays. Type 114 packs its values
    // unscaled, so 300 and 310 become 310 * 1000 + 300.
    VAR_enc_level(100, 1000, 500, &lt, &lv);
    EXPECT_EQ(lt, 101);
    EXPECT_EQ(lv, 50100);
    VAR_enc_level(100, 850, -9999, &lt, &lv);
    EXPECT_EQ(lt, 100);
    EXPECT_EQ(lv, 850);
    VAR_enc_level(103, 1000, 3000, &lt, &lv);
    EXPECT_EQ(lt, 104);
    EXPECT_EQ(lv, 30010);
    VAR_enc_level(113, 300, 310, &lt, &lv);
    EXPECT_EQ(lt, 114);
    EXPECT_EQ(lv, 310300);

    float l1, l2;
    // Splitting undoes the scaling, but the order of the results depends on the type. For pressure
    // the low part comes first: 50100 gives 1000, then 500. For heights the high part does: 30010
    // gives 3000, then 1000. A single level returns the missing value as its second.
    VAR_get_level(101, 50100, &l1, &l2);
    EXPECT_EQ(l1, 1000);
    EXPECT_EQ(l2, 500);
    VAR_get_level(104, 30010, &l1, &l2);
    EXPECT_EQ(l1, 3000);
    EXPECT_EQ(l2, 1000);
    VAR_get_level(100, 500, &l1, &l2);
    EXPECT_EQ(l1, 500);
    EXPECT_EQ(l2, -9999);
}

// ---- time words and plot types ----

TEST_F(Var, TimeWordsDecodeToTimeCodes) {
    // A period is packed as statistic * 1000000 + start hour * 1000 + end hour. 12-6avg ends at 12
    // and starts at 6, and with 3 for avg that gives 3006012. An unknown statistic such as xyz is
    // coded 2, and a period without a statistic, 12-6, leaves the plain hour 12.
    struct Case {
        const char* word;
        int time, result;
    } cases[] = {
        {"12-6avg", 3006012, 2}, {"24-24acc", 4000024, 2}, {"h12-6max", 6006012, 2},
        {"12-6xyz", 2006012, 2}, {"12-6", 12, 2},           {"3day", 72, 2},
        {"1.5day", 36, 2},       {"2e", 60, 2},             {"h36", 36, 2},
        {"d2-1avg", 48, 2},      {"anal-12avg", 3012000, 2}, {"anal", 0, 2},
        {"miss", -9999, 2},      {"init", 0, 2},            {"in", 0, 2},
        {"h999", 999, 2},        {"d41", 984, 2},           {"h999-999acc", 4000999, 2},
        {"12024", 12024, 2},     {"41day", 984, 2},
    };
    for (const auto& c : cases) {
        int t = 555;
        EXPECT_EQ(VAR_dec_time(c.word, &t), c.result) << c.word;
        EXPECT_EQ(t, c.time) << c.word;
    }
    int t = 555;
    // A word that is no time at all returns 0 and leaves the time as it was, unlike an oversized
    // time, which returns 2 and sets it to missing.
    EXPECT_EQ(VAR_dec_time("xyz", &t), 0);
    EXPECT_EQ(t, 555);
}

TEST_F(Var, RelativeTimeWordsFollowTheForecastHour) {
    int t = 0;
    // With the forecast hour unset, relative words count from 0, so time-6 gives -6. With hour 24
    // the same word gives 18, and time-12avg runs from 12 to 24, packed as 3012024.
    EXPECT_EQ(VAR_dec_time("", &t), 2);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(VAR_dec_time("time-6", &t), 1);
    EXPECT_EQ(t, -6);
    FLAG_setl(FL_fhour, 24);
    EXPECT_EQ(VAR_dec_time("", &t), 1);
    EXPECT_EQ(t, 24);
    EXPECT_EQ(VAR_dec_time("time-6", &t), 1);
    EXPECT_EQ(t, 18);
    EXPECT_EQ(VAR_dec_time("time-12avg", &t), 1);
    EXPECT_EQ(t, 3012024);

    // A period longer than its end hour would start before the forecast
    // does (its start hour wrapping into the statistic): a missing time,
    // with a warning naming the word.
    FLAG_setl(FL_fhour, 12);
    // With hour 12 and a period of 24 the start would be -12, and packing it would give 4000000 -
    // 12000 + 12 = 3988012, which reads as statistic 3. The return value still tells whether the
    // end hour came from the flag (1) or from the word (2).
    const struct { const char* word; int result; } longer[] = {{"time-24acc", 1}, {"h12-24acc", 2}, {"12-13avg", 2}};
    for (const auto& c : longer) {
        t = 5;
        testing::internal::CaptureStderr();
        EXPECT_EQ(VAR_dec_time(c.word, &t), c.result) << c.word;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.word), std::string::npos) << c.word;
        EXPECT_EQ(t, -9999) << c.word;
    }
    EXPECT_EQ(VAR_dec_time("time-12acc", &t), 1);
    EXPECT_EQ(t, 4000012);  // as long as its end hour: exact
}

TEST_F(Var, PlotTypeWordsAndNames) {
    // Upper case is accepted. The printed names are not all readable words: code 12 prints as
    // lcont, but decoding lcont gives -1, so printed names should not be fed back to VAR_dec_type.
    struct Case {
        const char* word;
        int code;
    } cases[] = {{"CF", 15}, {"ln", 12}, {"lcf", 16}, {"mk", 4}, {"track", 23}, {"wx", 36},
                 {"value", 2}, {"int", -1}, {"lcont", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(VAR_dec_type(c.word), c.code) << c.word;
    EXPECT_STREQ(VAR_print_type(12), "lcont");
    EXPECT_STREQ(VAR_print_type(15), "fcont");
    EXPECT_STREQ(VAR_print_type(40), "const");
    EXPECT_STREQ(VAR_print_type(9), "----");

    // A format word types the entry; a set plot_type makes it a contour
    // unless the entry is a plot, wind, vector or streamline item.
    struct FormatCase {
        int flag11;
        const char* word;
        // The result tells what set the type: 2 a type word, 1 the plot_type flag, 0 nothing. With
        // the flag at 12, "%3.0f" turns type 2 into the contour type 11 but leaves type 30 alone.
        // Flags that are unset or 99 change nothing, and a type word wins over the flag.
        int type_before, result, type_after;
    } formats[] = {
        {-9999, "barb", 2, 2, 22}, {-9999, "%3.0f", 2, 0, 2}, {12, "%3.0f", 2, 1, 11},
        {12, "wind", 2, 2, 20},    {0, "cf", 2, 2, 15},       {99, "%3.0f", 2, 0, 2},
        {12, "%3.0f", 30, 0, 30},
    };
    for (const auto& c : formats) {
        FLAG_set(FL_plot_type, c.flag11);
        VAR_data d;
        VAR_data_init(&d);
        d.type = c.type_before;
        EXPECT_EQ(VAR_dec_format(c.word, &d), c.result) << c.word << " " << c.flag11;
        EXPECT_EQ(d.type, c.type_after) << c.word << " " << c.flag11;
    }
}

// ---- variable words ----

TEST_F(Var, VariableWordsTakeCodesFromTheVariableList) {
    VAR_data d;
    VAR_data_init(&d);
    // The return value is the code from the variable list, also stored as var[0] of the entry. The
    // name keeps the word as written, and without a plot_type flag the type is the default that
    // SetUp chose.
    EXPECT_EQ(VAR_dec_var("t", &d), 11);
    EXPECT_STREQ(d.name, "t");
    EXPECT_EQ(d.type, VT_VALUE);

    VAR_data_init(&d);
    // A vector word fills several codes: its own, 332, and those of its components, 33 and 34. The
    // slot after them must hold the missing value, which marks the end of the list.
    EXPECT_EQ(VAR_dec_var("wind", &d), 332);
    EXPECT_EQ(d.var[1], 33);
    EXPECT_EQ(d.var[2], 34);
    EXPECT_EQ(d.var[3], -9999);

    VAR_data_init(&d);
    // A word made of digits only is taken as the code itself, and the entry then gets the
    // description from the variable list as its name instead of the digits.
    EXPECT_EQ(VAR_dec_var("11", &d), 11);
    EXPECT_STREQ(d.name, "Temperature");
    // A word that only begins with digits is a name, never the code of
    // its first digits (1e99 was the code 1, "Pressure").
    for (const auto& [word, code] : {std::pair{"1e99", 0}, {"12abc", 0}, {"4lftx", 132}}) {
        VAR_data_init(&d);
        EXPECT_EQ(VAR_dec_var(word, &d), code) << word;
        EXPECT_STREQ(d.name, word);
    }

    VAR_data_init(&d);
    // The part before the hyphen is ignored when the code is looked up, so the result is that of
    // t, but it stays in the name.
    EXPECT_EQ(VAR_dec_var("avg-t", &d), 11);
    EXPECT_STREQ(d.name, "avg-t");

    VAR_data_init(&d);
    EXPECT_EQ(VAR_dec_var("xyz", &d), 0);
    EXPECT_EQ(VAR_dec_var("", &d), 0);

    // A plot_type flag becomes the type of an ordinary variable, but a constant written with '#'
    // keeps VT_CONST whatever the flag says.
    FLAG_set(FL_plot_type, 21);
    VAR_data_init(&d);
    EXPECT_EQ(VAR_dec_var("#5", &d), 1);
    EXPECT_EQ(d.type, VT_CONST);
    VAR_data_init(&d);
    VAR_dec_var("t", &d);
    EXPECT_EQ(d.type, 21);
    FLAG_set(FL_plot_type, 2);
    VAR_data_init(&d);
    VAR_dec_var("t", &d);
    EXPECT_EQ(d.type, VT_VALUE);
}

TEST_F(Var, EnsembleFormsGiveDistinctCodes) {
    struct Case {
        const char* word;
        int code;
    } cases[] = {
        {"ensmean[]t", 19000011},   {"ensdev[]t", 19001011},     {"ens[-2]t", 19322011},
        {"ens[+1]t", 19341011},     {"ens[c3]t", 19303011},      {"ens[3]t", 19303011},
        {"ens[1]t", 19301011},      {"ens[12]t", 19312011},
        {"ensprob[>0.5]t", 1910112900}, {"ensprob[<-0.5]t", 1910116900},
    };
    for (const auto& c : cases) {
        VAR_data d;
        VAR_data_init(&d);
        EXPECT_EQ(VAR_dec_var(c.word, &d), c.code) << c.word;
    }
}

TEST_F(Var, LongWordsAreCutToTheirFields) {
    VAR_data d;
    VAR_data_init(&d);
    testing::internal::CaptureStderr();
    // The 26 letters do not fit either field: 19 are kept for a name and 14 for units. Cutting has
    // to leave the text terminated, or the string comparisons below would run on, and it has to be
    // announced.
    VAR_dec_var("abcdefghijklmnopqrstuvwxyz", &d);
    VAR_dec_units("ABCDEFGHIJKLMNOPQRSTUVWXYZ", &d);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(d.name, "abcdefghijklmnopqrs");
    EXPECT_STREQ(d.units, "ABCDEFGHIJKLMN");
    EXPECT_NE(err.find("cut"), std::string::npos);
}

// ---- labels ----

TEST_F(Var, LabelsOfTimeLevelAndVariable) {
    struct Case {
        int time, ltype, level, var;
        const char* units;
        const char* label;
    } cases[] = {
        {12, 100, 500, 11, "F", "500 mb Temperature (F)"},
        {3006012, 105, 2, 11, "F", "6 hour avg 2 m AG Temperature (F)"},
        {4000824, 1, 0, 61, "", "24 day acc Surface Total precipitation"},
        {4000903, 102, 0, 61, "", "3 month acc Sea level Total precipitation"},
        {13006012, 100, 500, 11, "", "12 hour iavg 500 mb Temperature"},
        // Times in minutes: a single one adds nothing, a period its length.
        {100000090, 100, 500, 11, "", "500 mb Temperature"},
        {103015030, 1, 0, 11, "", "15 minute avg Surface Temperature"},
        {1310201035, 1, 0, 11, "", "15 minute avg Surface Temperature"},
        {1609901080, 1, 0, 11, "", "90 minute max Surface Temperature"},
        {12, 101, 50190, 11, "", "sfc-500 mb Temperature"},
        {12, 101, 50100, 7, "", "1000-500 mb Geopotential height"},
        {12, 101, 50203, 11, "", "sfc[30]-500 mb Temperature"},
        {12, 101, 10195, 11, "", "trop-100 mb Temperature"},
        {12, 104, 20995, 11, "", "trop+2000 m Temperature"},
        {12, 104, 20996, 11, "", "trop-2000 m Temperature"},
        {12, 104, 30010, 11, "", "1000-3000 m Temperature"},
        {12, 108, 90050, 11, "", "0.50-0.90 sigma Temperature"},
        {12, 1, 2005, 11, "", "Surface[5] Temperature"},
        {12, 0, 0, 999, "", "v999"},
        {12, 100, 500, 19000011, "", "500 mb Temperature"},
    };
    for (const auto& c : cases) EXPECT_EQ(label(c.time, c.ltype, c.level, c.var, c.units), c.label);
}

TEST_F(Var, LabelTypesChooseTheLabelForm) {
    VAR_data d;
    VAR_data_init(&d);
    d.time = 12;
    d.ltype = 100;
    d.level = 500;
    d.var[0] = 11;
    std::strcpy(d.units, "F");
    std::strcpy(d.format, "ln");
    char str[VAR_LABEL_LEN];
    struct Case {
        int type;
        const char* label;
    } cases[] = {{-2, "t (F)"}, {-1, "500 mb t (F)"}, {0, "500 mb Temperature (F)"},
                 {1, "500 mb Temperature (F) - ln"}};
    for (const auto& c : cases) {
        PLT_set_label_type(c.type);
        VAR_make_vardata_form_datatype(&d, str);
        EXPECT_STREQ(str, c.label);
    }
    PLT_set_label_type(0);
    // VAR_make_devtype takes the name as text and prints the parentheses even around empty units.
    // VAR_make_datatype leaves them out in that case, as the next call shows.
    VAR_make_devtype(12, 100, 500, "Thing", "", str);
    EXPECT_STREQ(str, "500 mb Thing ()");

    testing::internal::CaptureStderr();
    // An unknown level type is no failure: the label is made without a level, and the number of
    // the type goes to standard error.
    EXPECT_EQ(label(12, 99, 0, 11, ""), "Temperature");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no ltype: 99"), std::string::npos);
}

TEST_F(Var, LabelWordsOfPlotParam) {
    RES_put("plot_param", "labcomp,labmin");
    VAR_param_decode();
    EXPECT_EQ(PLT_get_label_type(), -2);
    // Words of plot_param that are not label words are passed over, and upper case is accepted, so
    // LABSIMP takes effect here.
    RES_put("plot_param", "other,LABSIMP");
    VAR_param_decode();
    EXPECT_EQ(PLT_get_label_type(), -1);
}

TEST_F(Var, ShortLevelWordsReadBackToTheSameLevel) {
    struct Case {
        int ltype, level;
        const char* word;
    } cases[] = {{100, 500, "500mb"},      {101, 50190, "500-1900mb"}, {104, 30010, "1000-3000m"},
                 {105, 2, "2m_ag"},        {114, 310300, "300-310K"},  {1, 5, "sfc[5]"},
                 {102, 0, "sl"},           {108, 90050, "0.50-0.90sig"}, {215, 0, "cld_ceil"}};
    // What matters is that the codes survive the round trip, not that the word is the usual one.
    // Level 50190 is written as 500-1900mb, since 190 * 10 = 1900, and decoding that word gives
    // 50190 again.
    for (const auto& c : cases) {
        char word[VAR_WORD_LEN];
        EXPECT_STREQ(VAR_level(word, c.ltype, c.level), c.word);
        int lt = 0, lv = 0;
        VAR_dec_level(word, &lt, &lv);
        EXPECT_EQ(lt, c.ltype) << word;
        EXPECT_EQ(lv, c.level) << word;
    }
    char word[VAR_WORD_LEN];
    EXPECT_STREQ(VAR_time(word, 12), "12hr");
    EXPECT_STREQ(VAR_time(word, 0), "init");
    // Period words give the period in the hours of the coded end, so that
    // they read back to the same start; labels count days instead.
    struct TimeCase {
        int time;
        const char* word;
    } times[] = {{3006012, "12hr-6avg "}, {4000824, "824hr-824acc "}, {13006012, "12hr-12iavg "}};
    // The period is end minus start: 3006012 gives 12 - 6 = 6. Code 13 differs: 13006012 also has
    // 6 and 12 but prints a period of 12, as its label does. The blank after a period word belongs
    // to the result.
    for (const auto& c : times) EXPECT_STREQ(VAR_time(word, c.time), c.word);
}

// ---- lookup files ----

TEST_F(Var, VariableListLookups) {
    char str[VAR_LABEL_LEN];
    // The description of an ensemble code is found through its variable part, 011, but the
    // abbreviation lookup wants the exact code and returns an empty text. A name search ignores
    // case and gives 0 for an unknown word, so 0 cannot be used as a code.
    EXPECT_STREQ(VAR_str(str, 19000011, "F"), "Temperature (F)");
    EXPECT_STREQ(VAR_abbr(str, 19000011), "");
    EXPECT_STREQ(VAR_abbr(str, 11), "t");
    PLT_set_label_type(-1);
    EXPECT_STREQ(VAR_str(str, 11, "F"), "t (F)");
    EXPECT_EQ(VAR_search_var_num("DEWP"), 17);
    EXPECT_EQ(VAR_search_var_num("nothing"), 0);
}

TEST_F(Var, OverlongLookupLinesAreSkippedOrCut) {
    std::string long_desc(80, 'x');
    scratch({{"variable.lup", "11 t Temperature\n12 abcdefghijklm Too long an abbreviation\n"
                              "1,2,3,4,5,6,7,8,9,10,11,12,13,14 c Too long a code word\n"
                              "13 theta " + long_desc + "\n"}});
    testing::internal::CaptureStderr();
    // Bad lines do not make the read fail; it returns 1 and the good lines are usable. Code 12 was
    // on a skipped line, so it prints as v12 below.
    EXPECT_EQ(VAR_read_varfile(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    char str[VAR_LABEL_LEN];
    EXPECT_STREQ(VAR_str(str, 13, ""), std::string(49, 'x').c_str());
    EXPECT_EQ(VAR_search_var_num("c"), 0);
    EXPECT_STREQ(VAR_str(str, 12, ""), "v12");
}

TEST_F(Var, OverlongVarFileFieldsAreCutWithWarnings) {
    std::string name(40, 'n'), cond = "mo=" + std::string(250, '*'), def;
    for (int i = 0; i < 300; i++) def += "t,td";
    // Each field of the first row exceeds its limit in its own way: 12 letters of abbreviation, 40
    // of name, a condition of 253 and a definition of 1200. The short second row follows so that
    // there is still something to read after the long line.
    scratch({{"long.var", "abcdefghijkl " + name + " " + cond + " " + def + "\nshort Short 1 t\n"}});
    ASSERT_EQ(VAR_open_file("long.var"), 1);
    VAR_set_model_str("ngm");
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_read_menu(), 1);
    char def_out[VAR_DEF_LEN];
    // The lookup reads the file and needs the full abbreviation, whereas the menu holds a
    // shortened one: the batch answer further down is its first eight letters. The row name is cut
    // to 30.
    EXPECT_EQ(VAR_lookup("abcdefghijkl", def_out), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut"), std::string::npos) << err;
    EXPECT_EQ(std::strlen(def_out), static_cast<size_t>(VAR_DEF_LEN - 1));
    char answer[80];
    FLAG_set_batch(1);
    EXPECT_EQ(VAR_menu("Menu", "? ", answer, 3), 1);
    EXPECT_STREQ(answer, "abcdefgh");
    char row_name[VAR_MENU_NAME_LEN];
    EXPECT_EQ(VAR_search_name_file("abcdefghi", row_name), 1);
    EXPECT_EQ(std::string(row_name), std::string(30, 'n'));
}

// A definition continued over many lines: its pieces joined, blanks gone,
// cut at the longest definition with a warning; a continuation at the
// last line of the file keeps its mark; the entries after it read.
TEST_F(Var, DefinitionsContinuedOverManyLines) {
    // Each of the 20000 middle lines adds "td," to the definition once blanks, backslash and line
    // break are gone, about 60000 characters in all. `joined` builds the same text directly, so
    // its first VAR_DEF_LEN - 1 characters are the expected result.
    std::string text = "many Many 1 t,\\\n", joined = "t,";
    for (int i = 0; i < 20000; i++) {
        text += "   td , \\\n";
        joined += "td,";
    }
    // The entry after the long one proves that reading goes on behind the cut definition and does
    // not stop in the middle of it. The last line has a backslash but nothing to join, so the mark
    // stays in the text.
    text += "   p\nafter After 1 t,\\\n  td\nlast Last 1 t,\\";
    joined += "p";
    scratch({{"cont.var", text}});
    ASSERT_EQ(VAR_open_file("cont.var"), 1);
    char def[VAR_DEF_LEN];
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_lookup("many", def), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("definition of many cut to"), std::string::npos) << err;
    EXPECT_EQ(std::string(def), joined.substr(0, VAR_DEF_LEN - 1));
    EXPECT_EQ(VAR_lookup("after", def), 1);
    EXPECT_STREQ(def, "t,td");
    EXPECT_EQ(VAR_lookup("last", def), 1);
    EXPECT_STREQ(def, "t,\\");
}

TEST_F(Var, MissingVariableListIsReportedAndRetried) {
    // The scratch directory is empty, so the list cannot be loaded and labels fall back to v11.
    // The failure must not be remembered: once the file exists, the next call has to find it
    // without a reset.
    scratch({});
    char str[VAR_LABEL_LEN];
    testing::internal::CaptureStderr();
    EXPECT_STREQ(VAR_str(str, 11, ""), "v11");
    EXPECT_EQ(VAR_read_varfile(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VAR_read_varfile: Unable to open file: "), std::string::npos);
    std::ofstream(tmp / "variable.lup") << "11 t Temperature\n";
    EXPECT_STREQ(VAR_str(str, 11, ""), "Temperature");
}

TEST_F(Var, ModelNamesBySourceAndModel) {
    std::string long_name(100, 'n');
    // A model code is source * 1000 + model, so 7012 must pass over the line for 8:12 and take
    // 7:12. 9012 has no line of its own and falls back to the plain 12. Reading ends at the empty
    // line, which is why model 2 is not found.
    scratch({{"mod_name.lup", "# models\n8:12 Eight\n7:12 Seven\n12 Plain\n5 " + long_name + "\n\n2 After\n"}});
    char str[VAR_MODEL_LEN];
    EXPECT_STREQ(VAR_model(str, 7012), "Seven");
    EXPECT_STREQ(VAR_model(str, 8012), "Eight");
    EXPECT_STREQ(VAR_model(str, 12), "Plain");
    EXPECT_STREQ(VAR_model(str, 9012), "Plain");
    testing::internal::CaptureStderr();
    EXPECT_STREQ(VAR_model(str, 5), std::string(39, 'n').c_str());
    EXPECT_STREQ(VAR_model(str, 2), "");  // behind the empty line
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut"), std::string::npos);
}

TEST_F(Var, ModelFileThatStartsEmptyOrIsMissing) {
    scratch({});
    char str[VAR_MODEL_LEN];
    testing::internal::CaptureStderr();
    // A file that cannot be opened gives a null pointer, while a model that is not listed gives an
    // empty text. Callers have to tell the two apart before printing. A file whose first line is
    // empty counts as one without models.
    EXPECT_EQ(VAR_model(str, 12), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VAR_model: Unable to open file: "), std::string::npos);
    std::ofstream(tmp / "mod_name.lup") << "\n12 Plain\n";
    EXPECT_STREQ(VAR_model(str, 12), "");
}

TEST_F(Var, ShippedModelAndSourceNames) {
    char str[VAR_SOURCE_LEN];
    EXPECT_STREQ(VAR_model(str, 2), "NGM");
    EXPECT_STREQ(VAR_model(str, 12), "GFS");
    EXPECT_STREQ(VAR_model(str, 13), "GFSX");
    EXPECT_STREQ(VAR_source(str, 7), "NCEP");
    EXPECT_STREQ(VAR_source(str, 3), "");
}

TEST_F(Var, SourceNames) {
    // A line that does not start with a number is skipped, even if a number follows. Blanks and a
    // carriage return at the end are stripped, so files with either kind of line ending give the
    // same name. Long names are cut to 40 characters.
    scratch({{"source.lup", "x 9 skipped\n7 NCEP  \r\n98 " + std::string(60, 's') + "\n"}});
    char str[VAR_SOURCE_LEN];
    EXPECT_STREQ(VAR_source(str, 7), "NCEP");
    EXPECT_STREQ(VAR_source(str, 9), "");
    testing::internal::CaptureStderr();
    EXPECT_STREQ(VAR_source(str, 98), std::string(40, 's').c_str());
    testing::internal::GetCapturedStderr();
}

TEST_F(Var, DisplayPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        int match;
    } cases[] = {
        {"ngm|eta", "ngmx", 0}, {"ngm|eta", "eta", 1}, {"ng*", "ngm", 1},  {"*m", "ngm", 1},
        {"~ngm", "eta", 1},     {"~ngm", "ngm", 0},    {"[a-c]x", "bx", 1}, {"[a-c]x", "dx", 0},
        {"[abc", "a", 0},       {"??", "a", 0},        {"?.", "ab", 1},    {"", "a", 0},
        {"a", "", 0},           {"NGM", "ngm", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VAR_menu_display(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST_F(Var, VarFileNamesAndBatchMenuAnswers) {
    char answer[80];
    // In batch mode the menu answers without reading input: "def" while no file is open, and the
    // first row of the file, temp, once one is.
    FLAG_set_batch(1);
    EXPECT_EQ(VAR_menu("Menu", "? ", answer, 3), 1);
    EXPECT_STREQ(answer, "def");

    ASSERT_EQ(VAR_open_file(kTestVar.c_str()), 1);
    EXPECT_EQ(VAR_read_menu(), 1);
    EXPECT_EQ(VAR_menu("Menu", "? ", answer, 3), 1);
    EXPECT_STREQ(answer, "temp");

    char name[VAR_MENU_NAME_LEN];
    // The search for a row name ignores case, but VAR_lookup does not: PAIR finds the row here,
    // while Pair has no definition below.
    EXPECT_EQ(VAR_search_name_file("PAIR", name), 1);
    EXPECT_STREQ(name, "Two_items");
    EXPECT_EQ(VAR_search_name_file("none", name), 0);

    char def[VAR_DEF_LEN];
    EXPECT_EQ(VAR_lookup("pair", def), 1);
    EXPECT_STREQ(def, "t:F,td:K");
    EXPECT_EQ(VAR_lookup("Pair", def), 0);

    testing::internal::CaptureStderr();
    // A failed open also gives up the file that was open before, so pair, which was found a moment
    // ago, is no longer known.
    EXPECT_EQ(VAR_open_file("no_such.var"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VAR_open_file: Unable to open var file: "),
              std::string::npos);
    EXPECT_EQ(VAR_lookup("pair", def), 0);
}

// ---- the parser ----

struct Expect {
    // Zero means "not checked" for two fields. A type of 0 skips the type, and a time of 0 skips
    // time, level and both of their sources together. Name, flag and units are compared in each
    // case, so an empty `units` demands an empty text.
    const char* name;
    int flag = 0, type = 0;
    const char* units = "";
    int time = 0, tstat = 0, ltype = 0, level = 0, lstat = 0;
};

void expect_entry(int i, const Expect& e) {
    const VAR_data* v = VAR_get_var(i);
    EXPECT_STREQ(v->name, e.name) << "entry " << i;
    EXPECT_EQ(v->flag, e.flag) << "entry " << i;
    if (e.type != 0) {
        EXPECT_EQ(v->type, e.type) << "entry " << i;
    }
    EXPECT_STREQ(v->units, e.units) << "entry " << i;
    if (e.time != 0) {
        EXPECT_EQ(v->time, e.time) << "entry " << i;
        EXPECT_EQ(v->tstat, e.tstat) << "entry " << i;
        EXPECT_EQ(v->ltype, e.ltype) << "entry " << i;
        EXPECT_EQ(v->level, e.level) << "entry " << i;
        EXPECT_EQ(v->lstat, e.lstat) << "entry " << i;
    }
}

TEST_F(Var, ParsesFunctionsGroupsVectorsAndParameters) {
    worked_flags();
    ASSERT_EQ(VAR_setup(nullptr, "map,t[F:value],avg(t,td)[:ln],wind<u,v>,grad(t),12:500mb:hght:dm:cont"), 1);
    // One item can make several entries. A function is followed by its arguments and a vector by
    // its components, while grad(t) takes three: two for the two components of the result and one
    // for t. So six items give 12 entries. The last item states its time and level, hence tstat
    // and lstat 2.
    const Expect want[] = {
        {"map", 4, 6, ""},
        {"t", 0, 2, "F", 12, 1, 1, -9999, 1},
        {"avg", 2, 12, ""},
        {"t", 10, 10, ""},
        {"td", 10, 10, ""},
        {"wind", 6, 10, ""},
        {"u", 1, 10, ""},
        {"v", 1, 10, ""},
        {"grad", 2, 0, ""},
        {"grad", 8, 0, ""},
        {"t", 10, 0, ""},
        {"hght", 0, 11, "dm", 12, 2, 100, 500, 2},
    };
    ASSERT_EQ(VAR_get_num(), 12);
    for (int i = 0; i < 12; i++) expect_entry(i, want[i]);
    EXPECT_EQ(VAR_get_var(11)->var[0], 7);
    EXPECT_EQ(VAR_get_var(2)->var[0], 0);

    // What the plotting code asks of such a table.
    EXPECT_TRUE(VAR_is_FUNC_VECT(8) && VAR_is_FUNC_VECT(9));
    EXPECT_TRUE(VAR_is_FUNC(8) && !VAR_is_FUNC(9));
    EXPECT_TRUE(!VAR_is_PLOT(3) && VAR_is_SUBPLOT(3) && VAR_is_DATA(3));
    EXPECT_TRUE(!VAR_is_type_GRID(5) && !VAR_is_plot_GRID(5));
    EXPECT_TRUE(VAR_is_get_GRID(5) && VAR_is_plot_VECT(5) && VAR_is_type_CONT(5));
    EXPECT_TRUE(VAR_is_LABEL(0 + 1) && !VAR_is_LABEL(3) && VAR_is_type_MAP(0));
    EXPECT_TRUE(VAR_is_plot_GRID(11) && VAR_is_fit_GRID(11) && VAR_is_calc_GRID(2));
}

TEST_F(Var, ItemSeparatorsAndEscapes) {
    worked_flags();
    // An empty item between two commas is skipped, but blanks are part of a name: " td" does not
    // match td in the variable list and gets code 0.
    EXPECT_EQ(VAR_setup(nullptr, "t,,td"), 1);
    EXPECT_EQ(VAR_get_num(), 2);
    EXPECT_EQ(VAR_setup(nullptr, "t, td"), 1);
    ASSERT_EQ(VAR_get_num(), 2);
    EXPECT_STREQ(VAR_get_name(1), " td");
    EXPECT_EQ(VAR_get_var(1)->var[0], 0);
    // A backslash makes the next character part of the name and is itself removed. This works for
    // the comma between items and for the bracket that would close an argument list.
    EXPECT_EQ(VAR_setup(nullptr, "a\\,b"), 1);
    ASSERT_EQ(VAR_get_num(), 1);
    EXPECT_STREQ(VAR_get_name(0), "a,b");
    EXPECT_EQ(VAR_setup(nullptr, "avg(x\\))"), 1);
    ASSERT_EQ(VAR_get_num(), 2);
    EXPECT_STREQ(VAR_get_name(1), "x)");
    // With two fields the first is the variable and the second its units, even if the first looks
    // like a level. Time and level are recognised when they stand in front, as in 12:500mb:hght.
    EXPECT_EQ(VAR_setup(nullptr, "500mb:t"), 1);
    EXPECT_STREQ(VAR_get_name(0), "500mb");
    EXPECT_STREQ(VAR_get_units(0), "t");
    EXPECT_EQ(VAR_setup(nullptr, "avg(t[F])"), 1);
    EXPECT_STREQ(VAR_get_units(1), "");
    // Units, type and format follow the name in this order. The format is the last field and takes
    // the rest of the item, so a colon inside it is kept.
    EXPECT_EQ(VAR_setup(nullptr, "t:F:ln:%.1f:x"), 1);
    EXPECT_STREQ(VAR_get_format(0), "%.1f:x");
    EXPECT_EQ(VAR_get_type(0), 12);
}

TEST_F(Var, ParameterTypesYieldToThePlotTypeResource) {
    worked_flags();
    VAR_setup(nullptr, "t[:cont]");
    EXPECT_EQ(VAR_get_type(0), 11);
    // A type in square brackets is a suggestion that a set plot_type overrides, here with 2. A
    // type after colons is the user's own choice and stays 11. The value 99 counts as no choice,
    // so the bracket type applies again.
    FLAG_set(FL_plot_type, 2);
    VAR_setup(nullptr, "t[:cont]");
    EXPECT_EQ(VAR_get_type(0), 2);
    VAR_setup(nullptr, "t::cont");
    EXPECT_EQ(VAR_get_type(0), 11);
    FLAG_set(FL_plot_type, 99);
    VAR_setup(nullptr, "t[F:cf]");
    EXPECT_EQ(VAR_get_type(0), 15);
    EXPECT_STREQ(VAR_get_units(0), "F");
}

TEST_F(Var, EmptySpecificationsMakeNoEntries) {
    // The result 0 tells the caller that nothing was made, and a null text is treated like an
    // empty one. The count must also be 0, so that entries of an earlier call are not taken for
    // new ones.
    for (const char* spec : {"", ",", ",,"}) {
        EXPECT_EQ(VAR_setup(nullptr, spec), 0) << spec;
        EXPECT_EQ(VAR_get_num(), 0);
    }
    EXPECT_EQ(VAR_setup(nullptr, nullptr), 0);
}

TEST_F(Var, UnmatchedBracketKeepsTheEntriesMade) {
    worked_flags();
    // The message about brackets is printed at this level on standard output, so the level is
    // switched on first. The entry for the function or vector is made before its bracket is
    // examined; that is why avg and wind remain without arguments.
    MESS_set(1, 0x40000000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_setup(nullptr, "avg(t"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unmatched ()\n"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 1);
    EXPECT_STREQ(VAR_get_name(0), "avg");

    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_setup(nullptr, "t,wind<u,v"), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unmatched <>\n"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 2);

    testing::internal::CaptureStdout();
    EXPECT_EQ(VAR_setup(nullptr, "t[F,td"), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unmatched []\n"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 1);
}

TEST_F(Var, BracketsWithoutANameAreSkippedWithAMessage) {
    worked_flags();
    struct Case {
        // A bracket needs a name in front, and empty fields before it do not count as one. The
        // bracket is skipped with its contents and parsing goes on with td. In the last case the
        // bracket is not closed, so nothing is left.
        const char* spec;
        int entries;
    } cases[] = {{"(t),td", 1}, {"::(t),td", 1}, {"::{t},td", 1}, {"[F],td", 1}, {"(t", 0}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        VAR_setup(nullptr, c.spec);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("VAR_process: "), std::string::npos) << c.spec;
        ASSERT_EQ(VAR_get_num(), c.entries) << c.spec;
        if (c.entries == 1) {
            EXPECT_STREQ(VAR_get_name(0), "td") << c.spec;
        }
    }
}

TEST_F(Var, AliasesExpandInPlace) {
    worked_flags();
    ASSERT_EQ(VAR_open_file(kTestVar.c_str()), 1);
    ASSERT_EQ(VAR_setup(nullptr, "temp"), 1);
    ASSERT_EQ(VAR_get_num(), 1);
    expect_entry(0, {"t", 0, 2, "F", 12, 1, 1, -9999, 1});

    // Time and level written in front of an alias carry over to the entry it expands to, so t gets
    // 500 mb and sources 2 instead of the flag values.
    ASSERT_EQ(VAR_setup(nullptr, "12:500mb:temp"), 1);
    ASSERT_EQ(VAR_get_num(), 1);
    expect_entry(0, {"t", 0, 2, "F", 12, 2, 100, 500, 2});

    // A row that the menu does not offer can still be used by name. pair expands in the middle of
    // the list, and the items around it keep their order.
    ASSERT_EQ(VAR_setup(nullptr, "map,pair,hidden"), 1);
    ASSERT_EQ(VAR_get_num(), 4);
    expect_entry(1, {"t", 0, 2, "F"});
    expect_entry(2, {"td", 0, 2, "K"});
    expect_entry(3, {"t", 0, 2, ""});

    // The definition of self uses its own name. It must be expanded once and then be taken as a
    // variable, or the expansion would not end.
    ASSERT_EQ(VAR_setup(nullptr, "self"), 1);
    ASSERT_EQ(VAR_get_num(), 1);
    EXPECT_STREQ(VAR_get_name(0), "self");
    EXPECT_STREQ(VAR_get_units(0), "C");

    // A leading plus sign prevents the expansion. temp is then looked up in the variable list and
    // gives 11 under its own name.
    ASSERT_EQ(VAR_setup(nullptr, "+temp"), 1);
    EXPECT_STREQ(VAR_get_name(0), "temp");
    EXPECT_EQ(VAR_get_var(0)->var[0], 11);
}

TEST_F(Var, CallerTextIsNeverWritten) {
    worked_flags();
    std::string text = "fi:" + kTestVar + ":temp";
    // The text is copied into a buffer that may be written, so that a change made by the parser
    // would show in the comparison with `text`. The second part uses a string literal, where
    // writing is undefined behaviour and may stop the program.
    std::vector<char> spec(text.begin(), text.end());
    spec.push_back('\0');
    ASSERT_EQ(VAR_setup(nullptr, spec.data()), 1);
    EXPECT_EQ(text, spec.data());
    EXPECT_STREQ(VAR_get_units(0), "F");
    RES_put("file_path", kData.c_str());
    const char* literal = "fi:test.var:pair";
    ASSERT_EQ(VAR_setup(nullptr, literal), 1);
    EXPECT_EQ(VAR_get_num(), 2);
    EXPECT_STREQ(VAR_get_units(1), "K");

    testing::internal::CaptureStderr();
    // After fi: the file name must end with a colon, followed by the variables. Without it nothing
    // can be parsed, so the call warns and returns 0.
    EXPECT_EQ(VAR_setup(nullptr, "fi:test.var"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no ':'"), std::string::npos);
}

TEST_F(Var, CapacitiesAreEnforcedWithMessages) {
    worked_flags();
    // This makes 65 items. The table holds 60, and the surplus is dropped with a message. The call
    // still returns 1 because the entries made are valid.
    std::string many = "t";
    for (int i = 0; i < 64; i++) many += ",td";
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_setup(nullptr, many.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(VAR_get_num(), VAR_MAX);
    EXPECT_NE(err.find("more than 60"), std::string::npos);

    // Ten functions inside each other: nine contexts fit beside the global one.
    std::string deep = "t";
    for (int i = 0; i < 10; i++) deep = "avg(" + deep + ")";
    testing::internal::CaptureStderr();
    EXPECT_EQ(VAR_setup(nullptr, deep.c_str()), 1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nested too deeply"), std::string::npos);
    EXPECT_EQ(VAR_get_num(), 9);
    EXPECT_EQ(VAR_get_flag(8), 82);

    testing::internal::CaptureStderr();
    // Inside a group only plain variables are allowed. h{u} and wind<u,v> are skipped with their
    // contents, t stays as the single member, and td after the group is read as usual.
    EXPECT_EQ(VAR_setup(nullptr, "g{t,h{u},wind<u,v>},td"), 1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("inside a group"), std::string::npos);
    ASSERT_EQ(VAR_get_num(), 3);
    EXPECT_STREQ(VAR_get_name(0), "g");
    EXPECT_STREQ(VAR_get_name(1), "t");
    EXPECT_EQ(VAR_get_flag(1), 1);
    EXPECT_STREQ(VAR_get_name(2), "td");

    testing::internal::CaptureStderr();
    std::string format(150, 'f');
    EXPECT_EQ(VAR_setup(nullptr, ("t[F:cont:" + format + "]").c_str()), 1);
    EXPECT_EQ(std::strlen(VAR_get_format(0)), 100u);
    EXPECT_EQ(VAR_setup(nullptr, std::string(70, 'x').c_str()), 1);
    EXPECT_EQ(std::strlen(VAR_get_name(0)), 19u);
    testing::internal::GetCapturedStderr();
}

TEST_F(Var, AliasesReferringToEachOtherStop) {
    worked_flags();
    ASSERT_EQ(VAR_open_file(kTestVar.c_str()), 1);
    testing::internal::CaptureStderr();
    // loopa and loopb name each other, so no single definition shows the loop. The limit on
    // nesting ends it with a message, one entry is left for loopa, and the item after it is still
    // parsed.
    EXPECT_EQ(VAR_setup(nullptr, "loopa,t"), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nested too deeply"), std::string::npos);
    ASSERT_EQ(VAR_get_num(), 2);
    EXPECT_STREQ(VAR_get_name(1), "t");
}

TEST_F(Var, TableAccessKeepsEntriesOverReset) {
    worked_flags();
    VAR_setup(nullptr, "t");
    EXPECT_TRUE(VAR_is_type_PLOT(5));  // a cleared entry
    EXPECT_STREQ(VAR_get_level_key(0), "-9999");
    EXPECT_STREQ(VAR_get_time_key(0), "12");
    // The reset only sets the count to 0. The old entries stay readable by index, so code that
    // walks the table has to go by VAR_get_num and not by what an entry holds.
    VAR_reset();
    EXPECT_EQ(VAR_get_num(), 0);
    EXPECT_STREQ(VAR_get_name(0), "t");
    // An index outside the table reads a cleared entry, never other memory.
    EXPECT_STREQ(VAR_get_name(VAR_MAX), "");
    EXPECT_EQ(VAR_get_type(-1), -9999);
    // Setting a type outside the table must have no effect. If it were written to a shared blank
    // entry, the next read outside the table would return 11.
    VAR_set_type(VAR_MAX + 5, 11);
    EXPECT_EQ(VAR_get_type(VAR_MAX + 5), -9999);
    VAR_data copy;
    VAR_copy(&copy, VAR_get_var(0));
    EXPECT_EQ(copy.type, 0);
    EXPECT_EQ(copy.var[0], 11);
    testing::internal::CaptureStderr();
    VAR_set_model_str("a model text longer than nineteen");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut"), std::string::npos);
    EXPECT_EQ(std::strlen(VAR_get_model_str()), 19u);
}

// ---- the variable menu on standard input ----

TEST_F(Var, MenuOnStandardInputChoosesAndParses) {
    std::string tool = std::string(ZOR_BINARY_DIR) + "/tests/var_parse";
    if (!fs::exists(tool)) GTEST_SKIP() << "var_parse not built";
    // The input goes through the shell and printf, so the tests write \\n in C++ to have printf
    // make the line break, and a single quote or percent sign in it would be misread. Standard
    // error is joined in, so messages can be searched too.
    auto run = [&](const std::string& input, const std::string& args) {
        std::string cmd = "printf '" + input + "' | " + tool + " -p " + kEtc + " -t 12 " + args + " 2>&1";
        std::string out;
        zor_test::run_command(cmd, &out);
        return out;
    };
    // The model and time texts select the rows shown.
    std::string out = run("?\\n4\\n", "-f " + kTestVar + " -m ngm -s 12");
    EXPECT_NE(out.find("Variable Menu"), std::string::npos) << out;
    EXPECT_NE(out.find("back,temp,tdd,both,pair,self,loopa,loopb"), std::string::npos) << out;
    EXPECT_NE(out.find("variable: pair"), std::string::npos) << out;
    EXPECT_NE(out.find("entries: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("label: Surface Dew point temperature (K)"), std::string::npos) << out;

    out = run("?\\ntemp\\n", "-f " + kTestVar + " -m eta");
    EXPECT_NE(out.find("back,temp,both,pair,self,loopa,loopb"), std::string::npos) << out;
    EXPECT_NE(out.find("label: Surface Temperature (F)"), std::string::npos) << out;

    // The shipped menu of zormos: the colour-filled temperature analysis.
    out = run("tanal\\n", "-f zormos.var -m gfs");
    EXPECT_NE(out.find("Temperature analysis"), std::string::npos) << out;
    EXPECT_NE(out.find("T: fcont"), std::string::npos) << out;
    EXPECT_NE(out.find("label: Surface Temperature (F)"), std::string::npos) << out;

    // Rows of variables that a model's bulletins do not carry are hidden.
    out = run("?\\nback\\n", "-f zormos.var -m gfsx");
    EXPECT_NE(out.find("back,temp,dewp,tanal,tcont,pop12,popa,ptype,cldcv,maxt,mint,snow12\n"), std::string::npos)
        << out;
    out = run("?\\nback\\n", "-f zormos.var -m ngm_ua");
    EXPECT_NE(out.find("back,temp,tanal,tcont,winds\n"), std::string::npos) << out;

    // Going back is a valid answer that chooses no variable, so the tool must not print a table at
    // all.
    out = run("back\\n", "-f zormos.var");
    EXPECT_EQ(out.find("entries:"), std::string::npos) << out;
}

TEST_F(Var, ShippedMenuRowsAllParse) {
    ASSERT_EQ(VAR_open_file("zormos.var"), 1);
    // The file is read a second time here, apart from the menu code, so that rows hidden for some
    // models are tried as well. The abbreviation is the text up to the first blank.
    std::ifstream in(kEtc + "/zormos.var");
    std::string line;
    int rows = 0;
    worked_flags();
    while (std::getline(in, line)) {
        std::string abbr = line.substr(0, line.find(' '));
        if (abbr.empty()) continue;
        rows++;
        EXPECT_EQ(VAR_setup(nullptr, abbr.c_str()), 1) << abbr;
        // A code of 0 means that the word is not in the variable list, so this catches a menu row
        // whose definition contains a misspelt name even though the parser accepted it.
        for (int i = 0; i < VAR_get_num(); i++) EXPECT_GT(VAR_get_var(i)->var[0], 0) << abbr << " " << i;
    }
    // The lower limit makes the test fail if the file could not be read, since the loop would then
    // have checked nothing.
    EXPECT_GE(rows, 10);
    EXPECT_LE(rows, 49);  // the rows the menu holds
}
