// Grid calculator: function names and classification, the evaluator and its
// refusals, results against numpy, derived variables of the variable table,
// point fields, Coriolis and wind rotation.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grd_calc_internal.h"
#include "map/maptran.h"
#include "tests/common/grid_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using zor_test::empty_grid;

// One value serves two purposes: a missing point in a grid, and an empty place in an operand's
// constant list. It is stored and copied, not computed, so the tests compare it with == and no
// case can use -9999 as an ordinary number.
const float M = -9999.0f;

// ---- function names ----

TEST(GrdCalcNames, ClassificationFollowsTheTable) {
    const std::set<std::string> grid_funcs = {
        "copy",   "max",    "min",  "add",    "sum",    "avg",   "interp",  "sub",   "thick",  "mul",  "mod",
        "sqrt",   "pow",    "exp",  "log",    "log10",  "abs",   "div",     "sin",   "cos",    "tan",  "asin",
        "acos",   "atan",   "atan2", "dx",    "dy",     "dewp",  "rhum",    "wetblb", "show",  "wchill", "wchill2",
        "heat",   "theta",  "thetae", "vtemp", "thetav", "vapor", "shum",   "mixrat", "wspd",  "spd",  "mag",
        "wdir",   "dir",    "dot",  "cross",  "ugeos",  "vgeos", "uq",      "vq",    "lapl",   "conv", "diverg",
        "def1",   "def2",   "vconv", "rvort", "avort",  "adv"};
    const std::set<std::string> others = {"smooth", "lat",  "lon",  "projx", "projy", "grad", "vdiff",
                                          "pr_alt", "ewdir", "uwnd", "uwndg", "vwnd",  "vwndg"};
    // Two words may share a code: stream and strm both answer 23, so the code alone does not tell
    // which word was given.
    const std::map<std::string, int> plots = {{"wind", 20}, {"vect", 21}, {"stream", 23}, {"strm", 23}};
    // A set drops duplicates silently, so a name typed twice above would go unnoticed without
    // these sizes. With the four plot words they add up to 61 + 13 + 4 = 78.
    ASSERT_EQ(grid_funcs.size(), 61u);
    ASSERT_EQ(others.size(), 13u);

    // The table holds exactly these 78 names, once each.
    std::set<std::string> names;
    // The set swallows repeats, so the names are unique only if its size equals the row count;
    // both are checked below.
    for (int i = 0; i < GRD_calc_count; i++) names.insert(GRD_calc_table[i].name);
    EXPECT_EQ(GRD_calc_count, 78);
    EXPECT_EQ(names.size(), 78u);
    // A sum of exactly 1 puts each table name in one group and no other. As the group sizes also
    // total 78, no expected name can be absent from the table.
    for (const auto& n : names)
        EXPECT_TRUE(grid_funcs.count(n) + others.count(n) + plots.count(n) == 1) << n;

    for (const auto& n : grid_funcs) {
        EXPECT_EQ(GRD_is_math_func(n.c_str()), 10) << n;
        EXPECT_EQ(GRD_is_plot_func(n.c_str()), 0) << n;
    }
    // These rows answer 0 just as an unknown word does, so a 0 here does not mean that the
    // function is absent from the table.
    for (const auto& n : others) EXPECT_EQ(GRD_is_math_func(n.c_str()), 0) << n;
    for (const auto& [n, code] : plots) {
        EXPECT_EQ(GRD_is_math_func(n.c_str()), code) << n;
        EXPECT_EQ(GRD_is_plot_func(n.c_str()), 1) << n;
        EXPECT_EQ(GRD_is_vect_func(n.c_str()), 0) << n;
    }
    // Of all the table's names only grad and vdiff count as vector functions, and from the checks
    // above neither counts as a math function.
    for (const auto& n : names) EXPECT_EQ(GRD_is_vect_func(n.c_str()), n == "grad" || n == "vdiff" ? 1 : 0) << n;

    // The result part plays no role; case, other words and overlong parts
    // name no function.
    struct Word {
        // The limits in the words below: a result part of nine characters (add-abcdefghi) still
        // leaves add recognised, while one of ten (add-abcdefghij) makes the whole word name
        // nothing, for math and vector functions alike.
        const char* word;
        int math, vect, plot;
    } words[] = {
        {"thetae-thte", 10, 0, 0}, {"grad-hgrad", 0, 1, 0}, {"strm-x", 23, 0, 1},     {"Max", 0, 0, 0},
        {"maximum", 0, 0, 0},      {"", 0, 0, 0},          {"-add", 0, 0, 0},        {"addxxxxxxx", 0, 0, 0},
        {"add-abcdefghi", 10, 0, 0}, {"add-abcdefghij", 0, 0, 0}, {"grad-abcdefghij", 0, 0, 0},
    };
    for (const Word& w : words) {
        EXPECT_EQ(GRD_is_math_func(w.word), w.math) << w.word;
        EXPECT_EQ(GRD_is_vect_func(w.word), w.vect) << w.word;
        EXPECT_EQ(GRD_is_plot_func(w.word), w.plot) << w.word;
    }
    EXPECT_EQ(GRD_is_math_func(nullptr), 0);
}

// The words the command forms offer (infix operators, file series,
// one-grid statistics) are rows of the function table that the evaluator
// and GRD_stats accept; a form given to a row that cannot serve it, or a
// word dropped from a form, shows here.
TEST(GrdCalcNames, CommandFormsAreRowsOfTheTable) {
    // These sets are compared whole with what the table yields, so giving a row a new form means
    // adding its word here as well.
    const std::map<unsigned, std::set<std::string>> expected = {
        {GRD_FORM_INFIX, {"add", "sub", "mul", "div", "mod"}},
        {GRD_FORM_SERIES, {"max", "min", "sum", "avg"}},
        {GRD_FORM_STAT, {"max", "min", "avg"}}};
    for (const auto& [form, words] : expected) {
        std::set<std::string> got;
        for (int i = 0; i < GRD_calc_count; i++) {
            const GRD_calc_func& f = GRD_calc_table[i];
            // forms is a bit mask and a row may serve several forms: max, for one, is both a
            // series and a statistic word.
            if ((f.forms & form) == 0) continue;
            got.insert(f.name);
            EXPECT_NE(f.impl, nullptr) << f.name;
            // An infix operator has one operand on each side, so the row must accept exactly two,
            // whatever else it accepts. Series and statistic words must instead belong to the
            // statistics family.
            if (form == GRD_FORM_INFIX) {
                EXPECT_TRUE(f.min_ops <= 2 && f.max_ops >= 2) << f.name;
            } else {
                EXPECT_EQ(f.family, GRD_FAM_STATS) << f.name;
            }
            // The lookup by form ignores case, unlike GRD_is_math_func, which answers 0 for "Max".
            // It must give back this very row, so the pointers are compared and not the names.
            std::string upper = f.name;
            for (char& c : upper) c = (char)std::toupper((unsigned char)c);
            EXPECT_EQ(GRD_calc_form_row(upper.c_str(), form), &f) << f.name;
        }
        EXPECT_EQ(got, words) << form;
    }
    // thick, pow and atan2 show that being a table function is not enough to be offered as an
    // infix word. maxmin is a statistic pair, not a row of its own in these two forms.
    for (const char* w : {"thick", "pow", "copy", "atan2", "maxmin", ""})
        EXPECT_EQ(GRD_calc_form_row(w, GRD_FORM_INFIX | GRD_FORM_SERIES), nullptr) << w;

    // Every statistic word, paired or not, is one GRD_stats computes.
    GRD_report g = empty_grid();
    // A grid of two points, 1 and 3, is enough for each statistic to have a value that is not
    // missing.
    g.domain.nx = 2;
    g.domain.ny = 1;
    float values[2] = {1, 3};
    g.grid = values;
    std::set<std::string> stat_words;
    for (int i = 0; i < GRD_calc_count; i++) {
        const GRD_calc_func& f = GRD_calc_table[i];
        if ((f.forms & GRD_FORM_STAT) == 0) continue;
        stat_words.insert(f.name);
        // A row can carry a second word for a paired statistic. This is how maxmin and avgnum join
        // the set although no row with the statistic form has those names.
        if (f.stat_pair != nullptr) stat_words.insert(f.stat_pair);
    }
    EXPECT_EQ(stat_words, (std::set<std::string>{"max", "min", "avg", "maxmin", "avgnum"}));
    for (const std::string& w : stat_words) {
        // There is room for two results because of the paired words; only the first is checked
        // against the missing value.
        float out[2];
        EXPECT_EQ(GRD_stats(w.c_str(), &g, out), 1) << w;
        EXPECT_NE(out[0], M) << w;
    }
    // The values are a local array that was never allocated, so the record gives up its pointer to
    // them before it goes out of use.
    g.grid = nullptr;
}

// ---- the evaluator ----

// An operand: a grid of the given values, or a constant.
struct Opd {
    // An empty vector is what marks the operand as a constant, so a grid without points cannot be
    // written this way. See build(), which tests for it.
    std::vector<float> grid;
    float value = M;
};
// G makes a grid operand and C a constant one; C(M) stands for a constant that is missing.
Opd G(std::vector<float> v) { return {std::move(v), M}; }
Opd C(float v) { return {{}, v}; }

// Fixture for the evaluator tests. It owns the records made through grid() and empty(), lays out
// operand lists for GRD_math, and clears both its own records and the shared grid slots after each
// test.
class Calc : public zor_test::GridTest {
  protected:
    std::deque<GRD_report> made;  // records stay where they are as it grows
    void TearDown() override {
        // The values of these records are released with free(), so only allocated memory may be
        // left in their grid pointer. A record that never got values holds null, which free()
        // accepts.
        for (auto& g : made) std::free(g.grid);
        // The slots are global and outlive the test, so a grid left in one would be seen by the
        // next test.
        for (int i = 0; i < GRD_MAX_GRIDS; i++) GRD_free(GRD_get_grid(i));
        GridTest::TearDown();
    }
    // Values run along a row first, then row by row. The pointer returned stays valid until
    // TearDown, however many records are made later.
    GRD_report* grid(int nx, int ny, const std::vector<float>& v, float dx = 1.0f) {
        made.push_back(make_grid(nx, ny, v, dx));
        return &made.back();
    }
    GRD_report* empty() {
        made.push_back(empty_grid());
        return &made.back();
    }

    // Operand list: output, then the operands (row grids of their values'
    // length), then the end mark.
    GRD_report* list[GRD_MATH_MAX + 2] = {};
    // Runs parallel to list: an operand sits at the same index in one or the other. For mul of 2
    // and a grid, list is out, null, grid, null and values is M, 2, M, M. A place with null and M
    // ends the operands.
    float values[GRD_MATH_MAX + 2] = {};
    void build(GRD_report* out, const std::vector<Opd>& ops) {
        // Both arrays last for the whole test, so all places are cleared first. Otherwise a call
        // with two operands after one with three would still see the old third.
        for (int i = 0; i < GRD_MATH_MAX + 2; i++) {
            list[i] = nullptr;
            values[i] = M;
        }
        list[0] = out;
        // Operand k goes to place k + 1, since place 0 belongs to the output.
        for (size_t k = 0; k < ops.size(); k++) {
            if (ops[k].grid.empty())
                values[k + 1] = ops[k].value;
            else
                list[k + 1] = grid((int)ops[k].grid.size(), 1, ops[k].grid);
        }
    }
    int math(const char* word, GRD_report* out, const std::vector<Opd>& ops) {
        build(out, ops);
        return GRD_math(word, list, values);
    }
};

// Missing points must match exactly. The tolerance is relative above 1 and absolute below: with
// 1e-5, a wanted 200 allows 0.002 and a wanted 0.5 allows 0.00001. A failed ASSERT leaves only
// this helper; the calling test goes on.
void expect_values(const GRD_report* g, const std::vector<float>& want, const std::string& what, double tol = 1e-5) {
    ASSERT_NE(g->grid, nullptr) << what;
    ASSERT_EQ((size_t)g->domain.nx * g->domain.ny, want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        if (want[i] == M)
            EXPECT_EQ(g->grid[i], M) << what << " point " << i;
        else
            EXPECT_NEAR(g->grid[i], want[i], tol * std::max(1.0, std::fabs((double)want[i]))) << what << " point " << i;
    }
}

TEST_F(Calc, FunctionsComputeEachPointWithMissingValues) {
    const float e = (float)std::exp(1.0);
    // Smoothing weights for the constant -4, which are exp(d * d / -4) at distance d: w1 is for
    // two points away, exp(-1), and w2 for three points away, exp(-2.25).
    const double w1 = std::exp(-1.0), w2 = std::exp(-2.25);
    // The four points have three, one, none and two values present. max and min skip missing ones
    // and sum counts them as nothing, giving 0 where all are missing; avg needs every operand, so
    // 5 and 4 beside a missing value average to missing.
    const std::vector<Opd> three = {G({1, M, M, 5}), G({3, 2, M, M}), G({2, M, M, 4})};
    // Some of the numbers: angles are in degrees, and atan2 takes y first, so (1, -1) gives 135.
    // interp is a + f * (b - a): 10 + 0.25 * (30 - 10) = 15. mod keeps the sign of the dividend,
    // -7 mod 3 = -1. For the first point of smooth the missing neighbour is left out of both sums:
    // (1 + 3 * 0.368 + 5 * 0.105) / 1.473, about 1.79.
    struct Case {
        const char* word;
        std::vector<Opd> ops;
        std::vector<float> want;
    } cases[] = {
        {"add", {G({1, 2, M, 4}), C(5)}, {6, 7, M, 9}},
        {"copy", {G({1, -2, M, 4})}, {1, -2, M, 4}},
        {"mul", {C(2), G({1, 2, M, 4})}, {2, 4, M, 8}},
        {"max", three, {3, 2, M, 5}},
        {"min", three, {1, 2, M, 4}},
        {"sum", three, {6, 2, 0, 9}},
        {"avg", three, {2, M, M, M}},
        {"log", {G({0, -1, e, M})}, {M, M, 1, M}},
        {"log10", {G({100, 0, 1, M})}, {2, M, 0, M}},
        {"sin", {G({90, 0, 30, M})}, {1, 0, 0.5f, M}},
        {"atan2", {G({1, 1, -1, M}), G({-1, 1, -1, 1})}, {135, 45, -135, M}},
        {"interp", {G({10, 10, M, 0}), C(0.25f), C(30)}, {15, 15, M, 7.5f}},
        {"mod", {G({7, -7, 1, M}), C(3)}, {1, -1, 1, M}},
        // Results that are not finite are stored as missing.
        {"div", {G({1, 1, 0, 5}), G({0, 2, 0, M})}, {M, 0.5f, M, M}},
        {"sqrt", {G({-4, 9, 0, M})}, {M, 3, 0, M}},
        {"exp", {G({1000, 0, -1000, M})}, {M, 1, 0, M}},
        {"pow", {G({10, 2, -8, 0}), G({100, 3, 0.5f, 2})}, {M, 8, M, 0}},
        {"asin", {G({1, 2, -0.5f, M})}, {90, M, -30, M}},
        // Beside the edge only the in-grid part of the window counts; a
        // missing neighbour adds nothing, a missing centre stays missing.
        {"smooth", {G({1, M, 3, 5}), C(-4)},
         {(float)((1 + 3 * w1 + 5 * w2) / (1 + w1 + w2)), M, (float)((3 + 5 * std::exp(-0.25) + std::exp(-1.0)) /
                                                                     (1 + std::exp(-0.25) + std::exp(-1.0))),
          (float)((5 + 3 * std::exp(-0.25) + w2) / (1 + std::exp(-0.25) + w2))}},
        {"lat", {G({1, M, 3, 4})}, {40, M, 40, 40}},
    };
    for (const Case& c : cases) {
        // A fresh record has no domain, so the nx of 4 checked below can only have come from the
        // operands.
        GRD_report* out = empty();
        ASSERT_EQ(math(c.word, out, c.ops), 1) << c.word;
        expect_values(out, c.want, c.word);
        EXPECT_EQ(out->source, 1) << c.word;
        EXPECT_EQ(out->domain.nx, 4) << c.word;
    }
}

TEST_F(Calc, OutputIdentityUnitsAndVariable) {
    // An output with a domain of its own keeps it and its units; "sub" takes
    // the units of operand 1 and rebuilds the description.
    GRD_report* out = grid(2, 1, {0, 0});
    std::strcpy(out->units, "K");
    GRD_report* a = grid(2, 1, {5, 7});
    std::strcpy(a->units, "dm");
    // Place 2 has no grid, so operand 2 is the constant 2 at the same index in vals: 5 - 2 = 3 and
    // 7 - 2 = 5.
    GRD_report* list2[] = {out, a, nullptr, nullptr};
    float vals[] = {M, M, 2, M};
    ASSERT_EQ(GRD_math("sub", list2, vals), 1);
    expect_values(out, {3, 5}, "sub");
    EXPECT_STREQ(out->units, "dm");
    EXPECT_NE(std::string(out->info).find("(dm)"), std::string::npos) << out->info;

    ASSERT_EQ(GRD_math("add", list2, vals), 1);
    EXPECT_STREQ(out->units, "dm");

    // The result part names the output's variable; the point fields end
    // with code 0 and their own labels.
    GRD_report* h = empty();
    ASSERT_EQ(math("copy-hght", h, {G({1, 2})}), 1);
    EXPECT_EQ(h->var, 7);
    GRD_report* lat = empty();
    ASSERT_EQ(math("lat", lat, {G({1, 2})}), 1);
    EXPECT_EQ(lat->var, 0);
    EXPECT_STREQ(lat->units, "deg");
    EXPECT_STREQ(lat->info, "Latitude (deg)");
}

TEST_F(Calc, OutputThatIsOperandOneWorksInPlace) {
    GRD_report* g = grid(4, 1, {1, 2, M, 4});
    // The same record stands in place 0 and place 1, so the values are overwritten while they are
    // being read.
    GRD_report* l[] = {g, g, nullptr, nullptr};
    float v[] = {M, M, 5, M};
    ASSERT_EQ(GRD_math("add", l, v), 1);
    expect_values(g, {6, 7, M, 9}, "add in place");

    // Smoothing in place gives what it gives into another record.
    std::vector<float> field;
    // Points 3, 10, 17 and 24 are missing and the others vary irregularly, so that both edges and
    // gaps fall within the smoothing windows.
    for (int i = 0; i < 30; i++) field.push_back(i % 7 == 3 ? M : (float)(i * i % 11));
    GRD_report* a = grid(6, 5, field);
    GRD_report* b = grid(6, 5, field);
    GRD_report* sep = empty();
    GRD_report* l1[] = {sep, a, nullptr, nullptr};
    GRD_report* l2[] = {b, b, nullptr, nullptr};
    float c[] = {M, M, -4, M};
    ASSERT_EQ(GRD_math("smooth", l1, c), 1);
    ASSERT_EQ(GRD_math("smooth", l2, c), 1);
    // Compared for equality, not within a tolerance. If smoothing read neighbours it had already
    // replaced, the points after the first would differ from those written to a separate record.
    for (int i = 0; i < 30; i++) EXPECT_EQ(b->grid[i], sep->grid[i]) << i;
}

TEST_F(Calc, PlotOnlyFunctionsWriteNothing) {
    GRD_report* out = empty();
    // The whole record is compared as bytes, so a change to a field that the test does not name
    // shows as well.
    const GRD_report before = *out;
    for (const char* w : {"wind", "vect", "stream", "strm"}) {
        // The answer is still 1: a plot word is accepted as valid and merely computes nothing.
        EXPECT_EQ(math(w, out, {G({1}), G({2})}), 1) << w;
        EXPECT_EQ(std::memcmp(out, &before, sizeof before), 0) << w;
    }
}

TEST_F(Calc, RefusalsLeaveTheOutputAlone) {
    const std::string invalid = "GRD_math: Invalid grids\n";
    // For a word that is not available the message gives the function part alone, without the dash
    // and what follows. That is why the overlong result part in add-abcdefghij is reported as
    // plain add.
    struct Case {
        const char* word;
        std::vector<Opd> ops;
        std::string message;
    } cases[] = {
        {"foo", {G({1})}, "GRD_math: Math function not available: foo\n"},
        {"Add", {G({1}), G({2})}, "GRD_math: Math function not available: Add\n"},
        {"addxxxxxxx-1", {G({1}), G({2})}, "GRD_math: Math function not available: addxxxxxxx\n"},
        {"add-abcdefghij", {G({1}), G({2})}, "GRD_math: Math function not available: add\n"},
        {"add", {G({1})}, invalid},                        // one operand short
        {"add", {C(1), C(2)}, invalid},                    // nothing to give the output an identity
        {"add", {G({1, 2}), G({1, 2, 3})}, invalid},       // sizes differ
        {"add", {C(M), G({1})}, invalid},                  // a missing constant ends the list
        {"sum", {C(1), G({2})}, invalid},                  // units from a constant
        {"interp", {C(10), C(0.25f), G({30})}, invalid},
        {"sub", {C(10), G({3})}, invalid},
        {"lat", {C(1)}, invalid},                          // no record to copy
        {"smooth", {G({1, 2}), C(0)}, invalid},            // weights not finite
        {"smooth", {G({1, 2}), G({1, 2})}, invalid},       // a grid as the weight constant
    };
    for (const Case& c : cases) {
        // A new output for each case: the checks for no values, source 0 and nx -9999 mean
        // something only on a record that no earlier call has filled.
        GRD_report* out = empty();
        CaptureStderr();
        EXPECT_EQ(math(c.word, out, c.ops), 0) << c.word;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.word;
        EXPECT_EQ(out->grid, nullptr) << c.word;
        EXPECT_EQ(out->source, 0) << c.word;
        EXPECT_EQ(out->domain.nx, -9999) << c.word;
    }

    // An operand slot without data.
    GRD_report* out = empty();
    GRD_report* hollow = empty();
    // Place 1 has a record but neither values nor a constant, so it cannot serve as an operand
    // even though its pointer is set.
    GRD_report* l[] = {out, hollow, grid(1, 1, {2}), nullptr};
    float v[] = {M, M, M, M};
    CaptureStderr();
    EXPECT_EQ(GRD_math("add", l, v), 0);
    EXPECT_EQ(GetCapturedStderr(), invalid);
    EXPECT_EQ(out->grid, nullptr);

    // An output that cannot get its values keeps what it was.
    GRD_report* big = empty();
    // With a projection and size of its own the output needs no identity from an operand, so two
    // constants get past the check that refused them above. The call then fails on the memory:
    // 10000 * 10000 points are 400 MB of floats.
    big->domain.proj = 2;
    big->domain.nx = big->domain.ny = 10000;
    const GRD_report before = *big;
    CaptureStderr();
    EXPECT_EQ(math("add", big, {C(1), C(2)}), 0);
    EXPECT_EQ(GetCapturedStderr(), "GRD_alloc: No memory for grid field\n" + invalid);
    EXPECT_EQ(std::memcmp(big, &before, sizeof before), 0);
}

TEST_F(Calc, FunctionsNotYetBuiltAnswerNotAvailable) {
    for (int i = 0; i < GRD_calc_count; i++) {
        const GRD_calc_func& f = GRD_calc_table[i];
        // Only rows without an implementation are tried; if every row has one, the loop checks
        // nothing and the test passes.
        if (f.impl != nullptr) continue;
        GRD_report* out = empty();
        CaptureStderr();
        // Four operands are given so that the refusal comes from the function being unavailable
        // and not from a list that is too short.
        EXPECT_EQ(math(f.name, out, {G({1}), G({2}), G({3}), G({4})}), 0) << f.name;
        EXPECT_EQ(GetCapturedStderr(), std::string("GRD_math: Math function not available: ") + f.name + "\n");
        EXPECT_EQ(out->grid, nullptr) << f.name;
    }
}

TEST_F(Calc, OperandCountsAndValues) {
    GRD_report* out = empty();
    GRD_report* g1 = grid(1, 1, {7});
    GRD_report* l[] = {out, g1, nullptr, nullptr, nullptr};
    // Place 3 is empty in both arrays, which ends the operands. The 9 behind it is not reached,
    // and the count below is 2.
    float v[] = {M, M, 3, M, 9};
    EXPECT_EQ(GRD_find_num_data(l, v), 2);
    float* ptr[4] = {};
    int nx = 0, ny = 0;
    // Setup gives the output its values and fills ptr: index 0 for the output and 1 up for the
    // operands. Operand 2 has no grid, so GRD_get_math_val takes its 3 from v.
    ASSERT_EQ(GRD_math_setup(ptr, &nx, &ny, 2, l, v, "add", "", ""), 1);
    EXPECT_EQ(nx, 1);
    EXPECT_EQ(ny, 1);
    EXPECT_EQ(ptr[0], out->grid);
    EXPECT_EQ(GRD_get_math_val(1, ptr, v), 7);
    EXPECT_EQ(GRD_get_math_val(2, ptr, v), 3);
    // Three operands asked for, two present: refused.
    GRD_report* o2 = empty();
    // The output is changed to an untouched record, because the first one already has values and
    // could not show that the refused call allocated none.
    l[0] = o2;
    EXPECT_EQ(GRD_math_setup(ptr, &nx, &ny, 3, l, v, "add", "", ""), 0);
    EXPECT_EQ(o2->grid, nullptr);
}

// ---- against numpy ----

std::vector<GRD_report> read_records(const std::string& path) {
    std::vector<GRD_report> out;
    int type = 0;
    const int fd = GRD_open(path.c_str(), 0, &type);
    // A file that cannot be opened gives an empty list, which the caller turns into a skipped
    // test.
    if (fd < 0) return out;
    GRD_info info{};
    GRD_getinfo(fd, &info);
    // Records are read by number until GRD_read reports a failure. num is a copy of k because it
    // is passed by address, and the loop's own counter must not depend on what the call leaves
    // there.
    for (int k = 0;; k++) {
        GRD_report g = empty_grid();
        int num = k;
        if (GRD_read(fd, &g, 0, &num) != 0) {
            // A failed read may have left values behind, and this record does not reach the list
            // whose owner would free them.
            std::free(g.grid);
            break;
        }
        // The record is copied with its pointer, so the values now belong to the caller, who must
        // free each grid.
        out.push_back(g);
    }
    GRD_close(fd);
    return out;
}

TEST_F(Calc, ResultsAgreeWithNumpy) {
    const std::string dir = ZOR_REFERENCE_DIR;
    std::vector<GRD_report> in = read_records(dir + "/inputs.grd");
    std::vector<GRD_report> want = read_records(dir + "/expected.grd");
    if (in.empty() || want.empty()) GTEST_SKIP() << "no numpy results in " << dir << " (run through ctest)";
    std::map<std::string, GRD_report*> named;
    // An input's info text is its name in the recipes below. The pointers into the vector hold
    // because it no longer grows.
    for (auto& g : in) named[g.info] = &g;
    // For these functions each point must equal numpy's result; the others are allowed a small
    // relative difference.
    const std::set<std::string> exact = {"copy", "add", "sub", "mul", "div", "max", "min"};
    int compared = 0;
    for (const GRD_report& w : want) {
        // The info text of an expected record is its recipe: the function, then the operands in
        // order, where # marks a constant. A text such as "add a #5" puts grid a in place 1 and
        // the value 5 in place 2.
        std::istringstream words(w.info);
        std::string func, tok;
        words >> func;
        GRD_report out = empty_grid();
        GRD_report* l[GRD_MATH_MAX + 2] = {&out};
        float v[GRD_MATH_MAX + 2];
        std::fill(std::begin(v), std::end(v), M);
        int k = 1;
        while (words >> tok) {
            if (tok[0] == '#')
                v[k++] = std::stof(tok.substr(1));
            else
                l[k++] = named.at(tok);
        }
        // Also checks the whole word, result part included, as the recipe gives it.
        ASSERT_EQ(GRD_math(func.c_str(), l, v), 1) << w.info;
        const size_t n = (size_t)w.domain.nx * w.domain.ny;
        ASSERT_EQ((size_t)out.domain.nx * out.domain.ny, n) << w.info;
        const double rel = func == "smooth" ? 1e-5 : 1e-6;
        int bad = 0;
        // Reporting stops after five bad points in a record, so one wrong function does not flood
        // the output.
        for (size_t i = 0; i < n && bad < 5; i++) {
            const float got = out.grid[i], ref = w.grid[i];
            bool ok;
            // If either side is missing the other must be too; a tolerance would make no sense
            // against -9999.
            if (ref == M || got == M || exact.count(func) != 0)
                ok = got == ref;
            else
                ok = std::fabs((double)got - ref) <= rel * std::max(1.0, std::fabs((double)ref));
            if (!ok) {
                ADD_FAILURE() << w.info << " point " << i << ": " << got << " numpy " << ref;
                bad++;
            }
        }
        // This output was not made through the fixture, so TearDown does not know of it.
        std::free(out.grid);
        compared++;
    }
    // Guards against a short reference file: without it the test would pass after comparing only a
    // few records.
    EXPECT_GE(compared, 25);
    for (auto& g : in) std::free(g.grid);
    for (auto& g : want) std::free(g.grid);
}

// ---- derived variables ----

class Derived : public Calc {
  protected:
    // Sets up the variable list tests: a spec is parsed into numbered variables, and grid slot i
    // belongs to variable i. start() prepares the slots, fill() gives values to the operands, and
    // GRD_calc_var() computes the functions.
    void SetUp() override {
        Calc::SetUp();
        VAR_set_def_type(VT_GRID);
    }
    // Grid slot ind gets the values (and the identity of a test grid).
    void fill(int ind, const std::vector<float>& v, int nx = 0) {
        // With nx left at 0 the values form a single row; otherwise they are cut into rows of nx,
        // so nine values with nx 3 give a 3 by 3 grid.
        GRD_report g = make_grid(nx > 0 ? nx : (int)v.size(), nx > 0 ? (int)v.size() / nx : 1, v);
        GRD_report* s = GRD_get_grid(ind);
        // The order matters: free the old grid, set the slot's variable again, copy time, level
        // and variable code into the new record, and only then store it. Copying later would read
        // the identity of the test grid instead.
        GRD_free(s);
        GRD_set_var(ind);
        g.time = s->time;
        g.ltype = s->ltype;
        g.level = s->level;
        g.var = s->var;
        GRD_set_grid(ind, &g);
    }
    void start(const char* spec) {
        ASSERT_EQ(VAR_setup(nullptr, spec), 1) << spec;
        GRD_init_grids();
        for (int i = 0; i < VAR_get_num(); i++) GRD_set_var(i);
    }
};

TEST_F(Derived, OperandsOfAFunctionWithAConstant) {
    start("t,add(t,#5)");
    // A function takes the slot before its operands, and a constant takes a slot too: 0 is t, 1 is
    // add, 2 is the operand t and 3 is #5. Slot 3 gets no grid.
    ASSERT_EQ(VAR_get_num(), 4);
    fill(0, {1, 2, M});
    fill(2, {1, 2, M});
    GRD_report* l[4] = {GRD_get_grid(1)};
    float v[4] = {M, M, M, M};
    // The lists are passed from index 1 on, which keeps index 0 for the output. The grid operand
    // lands in l[1] and the constant in v[2], each leaving the other array's place empty.
    EXPECT_EQ(GRD_find_param_grids(2, -1, 1, l + 1, v + 1), 4);
    EXPECT_EQ(l[1], GRD_get_grid(2));
    EXPECT_EQ(l[2], nullptr);
    EXPECT_EQ(l[3], nullptr);
    EXPECT_EQ(v[0], M);
    EXPECT_EQ(v[1], M);
    EXPECT_EQ(v[2], 5);
    EXPECT_EQ(v[3], M);

    // Valid at the operand's time, the result keeps the operand's date
    // label, which names the model the data came from.
    std::strcpy(GRD_get_grid(2)->datim, "24 hour NAM valid 12Z SUN 13 AUG 17");
    EXPECT_EQ(GRD_calc_var(), 1);
    expect_values(GRD_get_grid(1), {6, 7, M}, "add(t,#5)");
    EXPECT_STREQ(GRD_get_grid(1)->datim, "24 hour NAM valid 12Z SUN 13 AUG 17");
}

TEST_F(Derived, InnerFunctionsRunFirst) {
    start("mul(add(a,b),c)");
    // Slots: 0 is mul, 1 is add, 2 to 4 are a, b and c. Slot 0 needs the result of slot 1, so
    // computing in slot order would find an operand without values. The missing point of b passes
    // through both functions.
    ASSERT_EQ(VAR_get_num(), 5);
    fill(2, {1, 2, 3});
    fill(3, {10, M, 30});
    fill(4, {2, 2, -1});
    EXPECT_EQ(GRD_calc_var(), 1);
    expect_values(GRD_get_grid(1), {11, M, 33}, "inner add");
    expect_values(GRD_get_grid(0), {22, M, -33}, "outer mul");
}

TEST_F(Derived, EachFunctionStartsWithItsOwnConstants) {
    start("t,max(t,#100,#200),max(t)");
    // Slots: max is 1 with operands 2 to 4, and the second max is 5 with operand 6. Had the 200 of
    // the first call stayed in the list, the second would give 200 throughout instead of 1,
    // missing, 3.
    ASSERT_EQ(VAR_get_num(), 7);
    for (int i : {0, 2, 6}) fill(i, {1, M, 3});
    GRD_calc_var();
    expect_values(GRD_get_grid(1), {200, 200, 200}, "first max");
    expect_values(GRD_get_grid(5), {1, M, 3}, "second max");
}

TEST_F(Derived, FailedFunctionLeavesItsSlotEmpty) {
    start("t,add(t,u)");
    fill(0, {1, 2});
    fill(2, {1, 2});  // u (slot 3) has no grid
    CaptureStderr();
    GRD_calc_var();
    EXPECT_EQ(GetCapturedStderr(), "GRD_math: Invalid grids\n");
    EXPECT_EQ(GRD_get_grid(1)->source, 0);
    EXPECT_EQ(GRD_get_grid(1)->grid, nullptr);
    // Once u is there, a later walk computes it.
    fill(3, {5, 5});
    GRD_calc_var();
    expect_values(GRD_get_grid(1), {6, 7}, "add once u is there");
}

TEST_F(Derived, OperandListsStopAtTheirCapacity) {
    std::string spec = "max(t";
    for (int i = 0; i < 19; i++) spec += i == 12 ? ",u" : ",t";
    spec += ")";
    start(spec.c_str());
    // The max in slot 0 and its twenty operands in slots 1 to 20. All are parsed; the limit of 18
    // applies only when the operand list is gathered.
    ASSERT_EQ(VAR_get_num(), 21);
    for (int i = 1; i < 21; i++) fill(i, {1, 2});
    // Were this operand read, the maximum would be 100. A result of 1 and 2 shows that it was
    // dropped, and that the function still runs on the operands that fit.
    fill(20, {100, 100});  // the 20th operand, beyond the list
    CaptureStderr();
    GRD_calc_var();
    EXPECT_NE(GetCapturedStderr().find("more than 18 operands"), std::string::npos);
    expect_values(GRD_get_grid(0), {1, 2}, "max of the first 18");
}

TEST_F(Derived, VectorComponentsAndTwoGridFunctions) {
    start("wind<u,v>,grad(t)[m]");
    // Slots: 0 is the vector with its components in 1 and 2, then 3 and 4 hold the two results of
    // grad, and 5 its operand t.
    ASSERT_EQ(VAR_get_num(), 6);
    // Given to the vector itself, this code must turn up on its component in slot 1 once the
    // operands are gathered.
    GRD_get_grid(0)->var = 33;
    GRD_report* l[3] = {};
    EXPECT_EQ(GRD_find_param_grids(1, 2, 0, l, nullptr), 2);
    EXPECT_EQ(l[0], GRD_get_grid(1));
    EXPECT_EQ(l[1], GRD_get_grid(2));
    EXPECT_EQ(GRD_get_grid(1)->var, 33);

    // The gradient fills its slot and its partner's, or neither.
    fill(5, {1, 2, 4, 8, 16, 32, 64, 128, 256}, 3);
    std::strcpy(GRD_get_grid(5)->units, "m");
    CaptureStderr();
    GRD_calc_var();
    const std::string err = GetCapturedStderr();
    GRD_report* gx = GRD_get_grid(3);
    GRD_report* gy = GRD_get_grid(4);
    // Both states of the table are accepted: without an implementation both slots must stay empty,
    // with one both must be filled.
    if (GRD_calc_lookup("grad")->impl == nullptr) {
        EXPECT_EQ(err, "GRD_math: Math function not available: grad\n");
        EXPECT_TRUE(gx->source == 0 && gx->grid == nullptr);
        EXPECT_TRUE(gy->source == 0 && gy->grid == nullptr);
    } else {
        ASSERT_NE(gx->grid, nullptr);
        ASSERT_NE(gy->grid, nullptr);
        EXPECT_STREQ(gx->units, gy->units);
        EXPECT_NE(gx->datim[0], '\0');
        EXPECT_NE(gy->datim[0], '\0');
    }
}

// ---- point fields, Coriolis and wind rotation ----

Domain lat_lon(float clat, float clon, float dx, float dy, int nx, int ny) {
    // A latitude/longitude domain around the given centre. With an odd ny the middle row lies on
    // clat, and the rows go from north to south.
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_LATLON;
    d.clat = clat;
    d.clon = d.plon = clon;
    d.dx = dx;
    d.dy = dy;
    d.nx = nx;
    d.ny = ny;
    return d;
}

class Point : public Calc {
  protected:
    // Kept so that expect_current() can tell whether a call that switches domains for its own work
    // has put this one back.
    Domain current;
    void SetUp() override {
        Calc::SetUp();
        // A current domain of another projection, which every call must
        // leave current.
        DOM_init(&current);
        current.proj = PROJ_LAMBERT;
        current.plat = 25;
        current.plon = -95;
        current.param[0] = 25;
        current.param[1] = 25;
        current.clat = 38;
        current.clon = -95;
        current.dx = current.dy = 1;
        current.nx = 61;
        current.ny = 41;
        MAP_domain(&current);
    }
    void expect_current() {
        Domain now;
        MAP_get_domain(&now);
        Domain want = current;
        // Setting a domain may change what is read back, so the wanted one goes through MAP_domain
        // and MAP_get_domain before the bytes are compared. The domain found at the start is then
        // set again, so the check itself changes nothing.
        MAP_domain(&want);
        MAP_get_domain(&want);
        MAP_domain(&now);
        EXPECT_EQ(std::memcmp(&now, &want, sizeof now), 0) << "the current map domain changed";
    }
    GRD_report* on(const Domain& d, float fill = 0) {
        GRD_report* g = grid(d.nx, d.ny, std::vector<float>((size_t)d.nx * d.ny, fill));
        // The grid is made with the size of d, so replacing the domain afterwards keeps nx * ny in
        // step with the values.
        g->domain = d;
        return g;
    }
};

TEST_F(Point, LatitudeLongitudeAndMapCoordinates) {
    // Of 21 rows one degree apart around 40, the first lies at 50 and the last at 30.
    GRD_report* g = on(lat_lon(40, -100, 1, 1, 3, 21));
    g->grid[1] = M;
    // The capital is deliberate: the name of a point field is accepted in either case.
    EXPECT_EQ(GRD_point_locate(g, "Lat"), 0);
    expect_current();
    for (int i = 0; i < 3; i++) {
        if (i != 1) {
            EXPECT_NEAR(g->grid[i], 50, 1e-4);
        }
        EXPECT_NEAR(g->grid[20 * 3 + i], 30, 1e-4);
    }
    EXPECT_EQ(g->grid[1], M);
    EXPECT_EQ(g->var, 0);

    // Nine columns five degrees apart around 170 run from 150 to 190. The last must come out as
    // 190 - 360 = -170.
    GRD_report* lon = on(lat_lon(0, 170, 5, 5, 9, 2));
    GRD_point_locate(lon, "lon");
    expect_current();
    for (int i = 0; i < 18; i++) EXPECT_TRUE(lon->grid[i] >= -180 && lon->grid[i] <= 180) << lon->grid[i];
    EXPECT_NEAR(lon->grid[0], 150, 1e-3);
    EXPECT_NEAR(lon->grid[8], -170, 1e-3);

    // Map x of a projected grid with even nx: exact half spacings around the
    // projected centre; a missing point in the middle of a row stays so.
    Domain ps;
    DOM_init(&ps);
    ps.proj = PROJ_POLAR;
    ps.clat = 45;
    ps.clon = ps.plon = -100;
    ps.dx = ps.dy = 1;
    // With four columns the centre falls between the second and the third, so the columns lie 1.5
    // and 0.5 spacings to either side.
    ps.nx = 4;
    ps.ny = 3;
    GRD_report* px = on(ps);
    px->grid[1] = M;
    GRD_point_locate(px, "projx");
    expect_current();
    Domain saved;
    MAP_get_domain(&saved);
    // The centre is projected with the grid's own domain, which has to be current for MAP_tran.
    // The earlier domain is set again right after.
    MAP_domain(&ps);
    float xc, yc;
    MAP_tran(45, -100, &xc, &yc);
    MAP_domain(&saved);
    const float want[] = {xc - 1.5f, xc - 0.5f, xc + 0.5f, xc + 1.5f};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 4; i++)
            if (!(j == 0 && i == 1)) {
                EXPECT_NEAR(px->grid[j * 4 + i], want[i], 1e-4) << i << "," << j;
            }
    EXPECT_EQ(px->grid[1], M);

    // The centre point of an odd-sized projected grid lies at the centre.
    ps.nx = ps.ny = 5;
    GRD_report* lat = on(ps);
    GRD_point_locate(lat, "lat");
    // In a 5 by 5 grid index 12 is the middle point, 2 the middle of the first row and 22 the
    // middle of the last.
    EXPECT_NEAR(lat->grid[12], 45, 1e-3);
    EXPECT_GT(lat->grid[2], lat->grid[22]);  // north row first

    // Other names change nothing.
    GRD_report* h = on(lat_lon(40, -100, 1, 1, 2, 2), 3);
    GRD_point_locate(h, "height");
    EXPECT_EQ(h->grid[0], 3);
    EXPECT_EQ(h->var, 7);
}

TEST_F(Point, CoriolisParameter) {
    // Twice the earth's rotation rate, 2 * 7.292, in units of 0.00001 per second: the Coriolis
    // parameter at the pole. It scales with the sine of the latitude, so it is 0 on the equator
    // and negative in the south.
    const double f90 = 14.584;
    // A dash at the end swaps the operands: sub is z - f and sub- is f - z; div- with z = 2 gives
    // 14.584 / 2 = 7.292 at the pole. Case does not matter, and an unknown word leaves the values
    // as they are while still returning 0.
    struct Case {
        const char* oper;
        float z;
        std::vector<float> want;  // rows at 90, 0, -90
    } cases[] = {
        {"add", 1, {(float)(1 + f90), 1, (float)(1 - f90)}},
        {"ADD", 0, {(float)f90, 0, (float)-f90}},
        {"sub", 1, {(float)(1 - f90), 1, (float)(1 + f90)}},
        {"sub-", 1, {(float)(f90 - 1), -1, (float)(-f90 - 1)}},
        {"mul", 2, {(float)(2 * f90), 0, (float)(-2 * f90)}},
        {"div", 1, {(float)(1 / f90), M, (float)(-1 / f90)}},  // not finite on the equator
        {"div-", 2, {(float)(f90 / 2), 0, (float)(-f90 / 2)}},
        {"bogus", 5, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        GRD_report* g = on(lat_lon(0, 0, 10, 90, 1, 3), c.z);
        EXPECT_EQ(GRD_coriolis(g, c.oper), 0);
        for (int j = 0; j < 3; j++) {
            if (c.want[j] == M)
                EXPECT_EQ(g->grid[j], M) << c.oper << " row " << j;
            else
                EXPECT_NEAR(g->grid[j], c.want[j], 1e-4) << c.oper << " row " << j;
        }
    }
    GRD_report* g = on(lat_lon(0, 0, 10, 90, 1, 3), 1);
    g->grid[0] = M;
    GRD_coriolis(g, "add");
    EXPECT_EQ(g->grid[0], M);

    // On a projected grid the latitude of each point: 7.292 at 30N.
    Domain ps;
    DOM_init(&ps);
    ps.proj = PROJ_POLAR;
    ps.clat = 30;
    ps.clon = ps.plon = -100;
    ps.dx = ps.dy = 1;
    ps.nx = ps.ny = 1;
    GRD_report* p = on(ps);
    GRD_coriolis(p, "add");
    expect_current();
    // The sine of 30 degrees is 0.5, so half of 14.584 is added to a grid of zeros.
    EXPECT_NEAR(p->grid[0], 7.292, 1e-3);
}

TEST_F(Point, PointsOffTheDiscHaveNoPosition) {
    // An orthographic grid whose corners lie beyond the earth's rim
    // (radius about 63.7 map units from the tangent point).
    Domain o;
    DOM_init(&o);
    o.proj = PROJ_ORTHO;
    o.clat = o.plat = 0;
    o.clon = o.plon = 0;
    // With this spacing the middles of the edges are 60 units from the centre, still on the disc,
    // while the corners are 60 * 1.414, about 84.9, and off it.
    o.dx = o.dy = 60;
    o.nx = o.ny = 3;
    for (const char* what : {"lat", "lon"}) {
        GRD_report* g = on(o, 1);
        GRD_point_locate(g, what);
        for (int k : {0, 2, 6, 8}) EXPECT_EQ(g->grid[k], M) << what << " corner " << k;
        EXPECT_NEAR(g->grid[4], 0, 1e-4) << what;
        EXPECT_NE(g->grid[1], M) << what;
    }
    GRD_report* c = on(o, 1);
    GRD_coriolis(c, "add");
    expect_current();
    // The corners held the value 1 before the call; without a latitude there is no parameter to
    // add, so they become missing rather than keep it.
    for (int k : {0, 2, 6, 8}) EXPECT_EQ(c->grid[k], M) << k;
    EXPECT_NEAR(c->grid[4], 1, 1e-4);
}

TEST_F(Point, WindsTurnOntoTheGridAxes) {
    // Latitude/longitude grids: winds unchanged, calm points become (0, -speed).
    GRD_report* u = on(lat_lon(40, -100, 1, 1, 4, 1));
    GRD_report* v = on(lat_lon(40, -100, 1, 1, 4, 1));
    // In order: two ordinary winds, a nearly calm one of speed 0.001, and a point with u missing.
    // At the last one nothing is turned, and v keeps its 5.
    const float u0[] = {3, -7, 0.001f, M}, v0[] = {4, 2, 0, 5};
    std::copy(u0, u0 + 4, u->grid);
    std::copy(v0, v0 + 4, v->grid);
    EXPECT_EQ(GRD_correct_UV(u, v), 0);
    expect_current();
    for (int i = 0; i < 2; i++) {
        EXPECT_NEAR(u->grid[i], u0[i], 1e-4);
        EXPECT_NEAR(v->grid[i], v0[i], 1e-4);
    }
    EXPECT_NEAR(u->grid[2], 0, 1e-6);
    EXPECT_NEAR(v->grid[2], -0.001, 1e-6);
    EXPECT_EQ(u->grid[3], M);
    EXPECT_EQ(v->grid[3], 5);

    // North polar stereographic with the meridian 100W down the page: at
    // 10W the pole lies in the -x direction, so a wind from true north
    // blows along +x.
    Domain ps;
    DOM_init(&ps);
    ps.proj = PROJ_POLAR;
    ps.plat = 90;
    ps.clat = 45;
    ps.clon = -10;
    ps.plon = -100;
    ps.dx = ps.dy = 1;
    ps.nx = ps.ny = 1;
    // A wind from true north with speed 10 has u = 0 and v = -10. The meridian 10W is 90 degrees
    // from 100W, so the wind turns by a right angle: all of its speed moves into u and v becomes
    // 0.
    GRD_report* pu = on(ps, 0);
    GRD_report* pv = on(ps, -10);
    EXPECT_EQ(GRD_correct_UV(pu, pv), 0);
    expect_current();
    EXPECT_NEAR(pu->grid[0], 10, 1e-3);
    EXPECT_NEAR(pv->grid[0], 0, 1e-3);

    // Grids of different sizes are refused.
    GRD_report* small = on(lat_lon(40, -100, 1, 1, 2, 1));
    CaptureStderr();
    // u has four points and small has two. A refusal answers -1 here, unlike GRD_math, where 0 is
    // the failure and 1 the success.
    EXPECT_EQ(GRD_correct_UV(u, small), -1);
    EXPECT_EQ(GetCapturedStderr(), "GRD_correct_UV: Invalid grids\n");
}

}  // namespace
