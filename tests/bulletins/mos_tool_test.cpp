// MOS category decoders: categories per model and weather texts.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "bulletins/mos_read.h"
#include "bulletins/mos_tool.h"

namespace {

// Builds the starting point for the tests of MOS_report: the shared setup runs first, then each
// test fills only the slots it needs. A slot left alone must read as missing (-9999), since many
// expected texts depend on that.
MOS_report report(int model) {
    MOS_report r;
    std::memset(&r, 0, sizeof r);
    MOS_initialize(&r);
    // The model is set after MOS_initialize so that the initializer cannot overwrite it. The
    // decoders choose their category tables and rules by this field.
    r.model = model;
    r.num = 19;
    return r;
}

MOSM_report ext_report() {
    MOSM_report r;
    std::memset(&r, 0, sizeof r);
    MOSM_initialize(&r);
    return r;
}

// Each row gives one category and the ceiling it means in three tables. Category 5 tells them
// apart: 60 for model 1, 50 for MOS_NGM and 25 for MOS_GFS. MOS_ETA must agree with MOS_GFS, so
// both are checked against the same column.
TEST(MosTool, CeilingByModel) {
    struct Case {
        int cat;
        float m1, ngm, gfs;
    } cases[] = {
        {1, 1, 1, 1},         {2, 3, 3, 3},       {3, 7, 7, 7},         {4, 20, 20, 15},
        {5, 60, 50, 25},      {6, 100, 100, 50},  {7, 250, 250, 100},   {8, -9999, -9999, 250},
        {9, 500, 500, 500},   {0, -9999, -9999, -9999}, {-9999, -9999, -9999, -9999},
    };
    for (const Case& c : cases) {
        MOS_report m1 = report(1), ngm = report(MOS_NGM), gfs = report(MOS_GFS), eta = report(MOS_ETA);
        m1.hght[3] = ngm.hght[3] = gfs.hght[3] = eta.hght[3] = c.cat;
        EXPECT_EQ(MOS_cld_hght(&m1, 3), c.m1) << c.cat;
        EXPECT_EQ(MOS_cld_hght(&ngm, 3), c.ngm) << c.cat;
        EXPECT_EQ(MOS_cld_hght(&gfs, 3), c.gfs) << c.cat;
        EXPECT_EQ(MOS_cld_hght(&eta, 3), c.gfs) << c.cat;
    }
    MOS_report r = report(MOS_NGM);
    r.hght[0] = 5;
    r.cover[0] = 'C';
    EXPECT_EQ(MOS_cld_hght(&r, 0), -9999);  // clear sky has no ceiling
    // With the same category 5, only the cover changes, so the -9999 above comes from the clear
    // sky and not from the table.
    r.cover[0] = 'S';
    EXPECT_EQ(MOS_cld_hght(&r, 0), 50);
    // Slot 24 is the last column, so 25 and -1 lie just outside on either side and must give the
    // missing value.
    EXPECT_EQ(MOS_cld_hght(&r, 25), -9999);
    EXPECT_EQ(MOS_cld_hght(&r, -1), -9999);
}

// The scales differ in length as well as in values: visibility category 6 is 10 for model 1,
// missing for MOS_NGM and 6 for MOS_NAM. Amount category 6 is missing for model 1 but 3 for
// MOS_GFS.
TEST(MosTool, VisibilityAndAmountsByModel) {
    struct Vis {
        int cat;
        float m1, ngm, other;
    } vis[] = {
        {1, 0.25f, 0.25f, 0.125f}, {2, 0.75f, 0.75f, 0.375f}, {3, 2, 2, 0.75f},  {4, 4, 4, 2},
        {5, 6, 10, 4},             {6, 10, -9999, 6},         {7, -9999, -9999, 10}, {8, -9999, -9999, -9999},
    };
    for (const Vis& c : vis) {
        MOS_report m1 = report(1), ngm = report(MOS_NGM), nam = report(MOS_NAM);
        m1.vis[2] = ngm.vis[2] = nam.vis[2] = c.cat;
        // Fractions such as 0.12 and 0.37 in the tables below have no exact binary form, so these
        // comparisons allow a few units in the last place.
        EXPECT_FLOAT_EQ(MOS_vis(&m1, 2), c.m1) << c.cat;
        EXPECT_FLOAT_EQ(MOS_vis(&ngm, 2), c.ngm) << c.cat;
        EXPECT_FLOAT_EQ(MOS_vis(&nam, 2), c.other) << c.cat;
    }
    struct Amount {
        int cat;
        float m1, other;
    } amounts[] = {{1, 0.12f, 0.05f}, {2, 0.37f, 0.15f}, {3, 0.75f, 0.37f}, {4, 1.5f, 0.75f},
                   {5, 3, 1.5f},      {6, -9999, 3},     {0, -9999, -9999}, {-9999, -9999, -9999}};
    for (const Amount& c : amounts) {
        MOS_report m1 = report(1), gfs = report(MOS_GFS);
        // One category goes into both the 6-hour and the 12-hour field because the two decoders
        // must share the same amounts per model.
        m1.qpf6[4] = gfs.qpf6[4] = c.cat;
        m1.qpf12[6] = gfs.qpf12[6] = c.cat;
        EXPECT_FLOAT_EQ(MOS_quant_prec6(&m1, 4), c.m1) << c.cat;
        EXPECT_FLOAT_EQ(MOS_quant_prec6(&gfs, 4), c.other) << c.cat;
        EXPECT_FLOAT_EQ(MOS_quant_prec12(&m1, 6), c.m1) << c.cat;
        EXPECT_FLOAT_EQ(MOS_quant_prec12(&gfs, 6), c.other) << c.cat;
    }
}

TEST(MosTool, SnowCategoriesOnlyForModelsThatGiveThem) {
    struct Case {
        int model;
        float snow6, snow12;
    } cases[] = {
        {1, 2, 2}, {MOS_NGM, 2, 2}, {MOS_GFS, -9999, 2}, {MOS_GFSX, -9999, 2}, {MOS_AVN, -9999, -9999},
        {MOS_ETA, -9999, -9999},
    };
    for (const Case& c : cases) {
        MOS_report r = report(c.model);
        r.qsf6[6] = r.qsf12[6] = 2;
        // Category 0 must come back as missing, not as an amount of zero, even for the models that
        // do give snow.
        r.qsf6[7] = r.qsf12[7] = 0;
        EXPECT_EQ(MOS_snow6(&r, 6), c.snow6) << c.model;
        EXPECT_EQ(MOS_snow12(&r, 6), c.snow12) << c.model;
        EXPECT_EQ(MOS_snow6(&r, 7), -9999) << c.model;
        EXPECT_EQ(MOS_snow12(&r, 7), -9999) << c.model;
    }
}

// One column of a 6-hour weather case; the fields not named stay missing.
struct Wx6 {
    // pot goes into the tested slot and pot2 two slots later; ptype holds a character code or the
    // missing value.
    int pop, post, pot, pot2, qpf, ptype, t, ext_t, vis, obvis;
    const char* want;
};

// The rows fix the order of the decisions. A low pop rules out thunder and precipitation, even
// with pot at 50; after that thunder wins over the precipitation type. The strength depends on the
// type: amount 3 gives "R-" but "S" and "ZR", and amount 4 gives "R" but "S+" and "ZR+". A missing
// or unknown amount gives the light text.
TEST(MosTool, SixHourWeather) {
    const int M = -9999;
    const Wx6 cases[] = {
        {40, 10, 20, 35, M, M, M, M, M, M, "TRW-"},  // thunder two slots on
        {40, 25, 20, 20, 3, 'R', M, M, M, M, "TRW+"},
        {60, M, M, M, 3, 'R', M, M, M, M, "R-"},
        {60, M, M, M, 3, 'S', M, M, M, M, "S"},
        {60, M, M, M, 3, ' ', 30, M, M, M, "S"},  // no type, cold column
        {60, M, M, M, 3, ' ', M, 40, M, M, "R-"},
        {60, M, M, M, 3, ' ', 40, 31, M, M, "S"},
        {60, M, M, M, 1, 'Z', M, M, M, M, "ZR-"},
        {60, M, M, M, 3, 'Z', M, M, M, M, "ZR"},
        {60, M, M, M, 4, 'Z', M, M, M, M, "ZR+"},
        {60, M, M, M, 4, 'S', M, M, M, M, "S+"},
        {60, M, M, M, 4, 'R', M, M, M, M, "R"},
        {60, M, M, M, 5, 'R', M, M, M, M, "R+"},
        {60, M, M, M, M, 'R', M, M, M, M, "R-"},
        {60, M, M, M, 9, 'S', M, M, M, M, "S-"},
        // No probability (missing counts as at most 24): fog and haze only.
        {M, M, M, M, 5, 'R', M, M, 2, 'F', "F"},
        {M, M, M, M, 5, 'R', M, M, 4, 'F', ""},
        {24, M, M, M, 5, 'R', M, M, 4, 'H', "H"},
        {24, M, M, M, 5, 'R', M, M, 5, 'H', ""},
        {10, 50, 50, 50, 5, 'R', M, M, M, M, ""},
    };
    for (const Wx6& c : cases) {
        MOS_report r = report(MOS_GFS);
        const int i = 4;
        r.pop6[i] = c.pop;
        r.post6[i] = c.post;
        r.pot6[i] = c.pot;
        r.pot6[i + 2] = c.pot2;
        r.qpf6[i] = c.qpf;
        r.ptype[i] = c.ptype;
        r.t[i] = c.t;
        r.ext_t[i] = c.ext_t;
        r.vis[i] = c.vis;
        r.obvis[i] = c.obvis;
        // The buffer starts with other text so that an expected empty string proves the decoder
        // wrote to it.
        char wx[8] = "junk";
        EXPECT_EQ(MOS_weather6(&r, i, wx), 0);
        EXPECT_STREQ(wx, c.want) << "pop " << c.pop << " qpf " << c.qpf << " ptype " << c.ptype;
    }
    // The last column has no slot two further on.
    MOS_report r = report(MOS_GFS);
    r.pop6[24] = 60;
    r.qpf6[24] = 1;
    r.ptype[24] = 'R';
    char wx[8];
    MOS_weather6(&r, 24, wx);
    EXPECT_STREQ(wx, "R-");
}

// Each strength starts one amount category later than in the 6-hour texts: snow turns "S+" at 5
// instead of 4, and rain turns "R" at 5 and "R+" at 6.
TEST(MosTool, TwelveHourWeatherUsesItsOwnAmountSteps) {
    struct Case {
        int qpf;
        int ptype;
        const char* want;
    } cases[] = {
        {1, 'S', "S-"}, {3, 'S', "S-"}, {4, 'S', "S"}, {5, 'S', "S+"}, {6, 'S', "S+"},
        {3, 'R', "R-"}, {4, 'R', "R-"}, {5, 'R', "R"}, {6, 'R', "R+"}, {5, 'Z', "ZR+"},
    };
    for (const Case& c : cases) {
        MOS_report r = report(MOS_NGM);
        r.pop12[2] = 70;
        r.qpf12[2] = c.qpf;
        r.ptype[2] = c.ptype;
        char wx[8];
        MOS_weather12(&r, 2, wx);
        EXPECT_STREQ(wx, c.want) << c.qpf << " " << static_cast<char>(c.ptype);
    }
    MOS_report r = report(MOS_NGM);
    r.pop12[2] = 70;
    r.post12[2] = 21;
    char wx[8];
    MOS_weather12(&r, 2, wx);
    EXPECT_STREQ(wx, "TRW+");
    // The same report is reused, so post12 must drop before the thunder value two slots on can
    // show as "TRW-".
    r.post12[2] = 5;
    r.pot12[4] = 31;
    MOS_weather12(&r, 2, wx);
    EXPECT_STREQ(wx, "TRW-");
}

// Model 1 codes the type as a number: 1 gives "ZR", 2 "S" and 3 "R". Its 6-hour text takes thunder
// from pot12, in the column's own slot or two slots on, and its fog comes from the visibility
// category alone, where 2 gives "F" and 3 gives nothing.
TEST(MosTool, OldModelRules) {
    const int M = -9999;
    struct Case {
        int pop6, pot12, pot12b, qpf6, ptype, vis;
        const char* want;
    } cases[] = {
        {10, M, M, M, M, 2, "F"},  {10, M, M, M, M, 3, ""},   {50, 35, M, 1, 3, M, "TRW-"},
        {50, M, 35, 1, 3, M, "TRW-"}, {50, M, M, 1, 3, M, "R-"}, {50, M, M, 2, 2, M, "S"},
        {50, M, M, 3, 3, M, "R"},  {50, M, M, 4, 1, M, "ZR+"}, {50, M, M, 4, 3, M, "R+"},
    };
    for (const Case& c : cases) {
        MOS_report r = report(1);
        r.pop6[1] = c.pop6;
        r.pot12[1] = c.pot12;
        r.pot12[3] = c.pot12b;
        r.qpf6[1] = c.qpf6;
        r.ptype[1] = c.ptype;
        r.vis[1] = c.vis;
        r.post6[1] = 90;  // the old model has no "TRW+"
        char wx[8];
        MOS_weather6(&r, 1, wx);
        EXPECT_STREQ(wx, c.want) << c.pop6 << " " << c.qpf6;
    }
    MOS_report r = report(1);
    r.pop12[1] = 10;
    r.vis[1] = 1;
    char wx[8];
    MOS_weather12(&r, 1, wx);
    EXPECT_STREQ(wx, "F");
    r.pop12[1] = 50;
    r.pot12[3] = 40;  // only the column's own slot counts here
    r.qpf12[1] = 3;
    r.ptype[1] = 2;
    MOS_weather12(&r, 1, wx);
    EXPECT_STREQ(wx, "S");
}

// The first two rows sit on either side of an even chance over the two halves: 60 + 39 = 99 stays
// rain, while 60 + 40 = 100 becomes snow. If one half is missing the text is rain, however high
// the other is.
TEST(MosTool, ExtendedWeatherFromSnowProbability) {
    struct Case {
        int pop24, pos0, pos1;
        const char* want;
    } cases[] = {
        {30, 60, 39, "R-"}, {30, 60, 40, "S-"}, {29, 90, 90, ""}, {30, -9999, 90, "R-"}, {-9999, 90, 90, ""},
    };
    for (const Case& c : cases) {
        MOSM_report r = ext_report();
        r.pop24[3] = c.pop24;
        r.pos12[3][0] = c.pos0;
        r.pos12[3][1] = c.pos1;
        char wx[8] = "junk";
        EXPECT_EQ(MOSM_weather(&r, 3, wx), 0);
        EXPECT_STREQ(wx, c.want) << c.pop24 << " " << c.pos0 << " " << c.pos1;
    }
    MOSM_report r = ext_report();
    char wx[8] = "junk";
    MOSM_weather(&r, 9, wx);
    EXPECT_STREQ(wx, "");
}

// Slot values far outside any category (as a damaged or hand-made report
// may hold) give no weather or the plain texts, without any overflow.
TEST(MosTool, ExtremeSlotValuesGiveNoOverflow) {
    struct Case {
        int qpf;
        const char* want6;
        const char* want12;
    } cases[] = {
        {INT_MIN, "R-", "R-"},
        {INT_MAX, "R-", "R-"},
        {INT_MIN + 1, "R-", "R-"},
    };
    for (const Case& c : cases) {
        MOS_report r = report(MOS_GFS);
        r.pop6[2] = r.pop12[2] = 80;
        r.qpf6[2] = r.qpf12[2] = c.qpf;
        r.ptype[2] = 'R';
        char wx[8] = "junk";
        MOS_weather6(&r, 2, wx);
        EXPECT_STREQ(wx, c.want6) << c.qpf;
        MOS_weather12(&r, 2, wx);
        EXPECT_STREQ(wx, c.want12) << c.qpf;
    }
    // The two halves cannot simply be added as int here: INT_MAX + 1 does not fit, and a sum that
    // wrapped to a negative number would turn the expected "S-" into "R-".
    struct MCase {
        int pos0, pos1;
        const char* want;
    } mcases[] = {
        {INT_MAX, INT_MAX, "S-"},
        {INT_MIN, INT_MIN, "R-"},
        {INT_MAX, 1, "S-"},
    };
    for (const MCase& c : mcases) {
        MOSM_report m = ext_report();
        m.pop24[4] = 90;
        m.pos12[4][0] = c.pos0;
        m.pos12[4][1] = c.pos1;
        char wx[8] = "junk";
        MOSM_weather(&m, 4, wx);
        EXPECT_STREQ(wx, c.want) << c.pos0 << " " << c.pos1;
    }
}

// The 6-hour and 12-hour amounts are judged by their own probabilities: pop6 at 20 clears qpf6,
// while pop12 at 30 keeps qpf12. The type goes with the 6-hour value, so pop12 does not save it. A
// clear sky clears the ceiling category.
TEST(MosTool, InitialClearsMeaninglessValues) {
    MOS_report r = report(MOS_GFS);
    r.pop6[5] = 20;
    r.ptype[5] = 'R';
    r.qpf6[5] = 2;
    r.pop12[5] = 30;
    r.qpf12[5] = 3;
    r.cover[5] = 'C';
    r.hght[5] = 7;
    MOS_initial(&r, 5);
    EXPECT_EQ(r.ptype[5], -9999);
    EXPECT_EQ(r.qpf6[5], -9999);
    EXPECT_EQ(r.qpf12[5], 3);
    EXPECT_EQ(r.hght[5], -9999);
}

}  // namespace
