// Grid calculator thermodynamic and moisture functions: operand roles (dew
// point or relative humidity, speed or wind components, where the pressure
// comes from), unit conversions of the operands, refusals, and the results
// against the Wyoming archive's derived columns and Showalter indices and
// against Bolton's formulas and the 2001 wind-chill formula.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "foundation/calc.h"
#include "grid/grd_calc_internal.h"
#include "tests/common/grid_fixture.h"
#include "tests/common/wyoming.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const float M = -9999.0f;

// An operand: a grid or a constant.
struct Opd {
    GRD_report* grid;
    float value;
};
Opd G(GRD_report* g) { return {g, M}; }
Opd C(float v) { return {nullptr, v}; }

class Thermo : public zor_test::GridTest {
  protected:
    std::deque<GRD_report> made;
    void TearDown() override {
        for (auto& g : made) std::free(g.grid);
        GridTest::TearDown();
    }
    // A row of values of the variable abbr in units, at a surface level
    // unless told otherwise.
    GRD_report* field(const std::vector<float>& v, const char* abbr, const char* units, int ltype = 1,
                      int level = 0) {
        made.push_back(make_grid((int)v.size(), 1, v));
        GRD_report* g = &made.back();
        g->var = VAR_search_var_num(abbr);
        std::strcpy(g->units, units);
        g->ltype = ltype;
        g->level = level;
        GRD_make_datatype(g);
        return g;
    }
    GRD_report* empty() {
        made.push_back(zor_test::empty_grid());
        return &made.back();
    }
    // An output at a level of its own (the calculator keeps an output's level).
    GRD_report* at_level(int ltype, int level) {
        GRD_report* o = empty();
        o->ltype = ltype;
        o->level = level;
        return o;
    }
    // Runs word into a new output; NULL (with the message kept) when refused.
    GRD_report* run(const char* word, const std::vector<Opd>& ops, std::string* err = nullptr,
                    GRD_report* out = nullptr) {
        if (out == nullptr) out = empty();
        GRD_report* l[GRD_MATH_MAX + 2] = {out};
        float v[GRD_MATH_MAX + 2];
        std::fill(std::begin(v), std::end(v), M);
        for (size_t k = 0; k < ops.size(); k++) {
            l[k + 1] = ops[k].grid;
            v[k + 1] = ops[k].value;
        }
        CaptureStderr();
        const int r = GRD_math(word, l, v);
        const std::string e = GetCapturedStderr();
        if (err != nullptr) *err = e;
        return r == 1 ? out : nullptr;
    }
};

const std::string kInvalid = "GRD_math: Invalid grids\n";

TEST_F(Thermo, OperandRolesAndPressure) {
    // Dew point: RH 100 gives the temperature; a missing RH gives missing.
    GRD_report* t = field({280, 300, 290}, "t", "K");
    GRD_report* d = run("dewp", {G(t), G(field({100, 100, M}, "rhum", "%"))});
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->grid[0], 280, 0.05);
    EXPECT_NEAR(d->grid[1], 300, 0.05);
    EXPECT_EQ(d->grid[2], M);
    EXPECT_STREQ(d->units, "K");

    // An operand coded as a dew point is one; anything else is an RH.
    GRD_report* td = field({270, 285, 280}, "dewp", "K");
    GRD_report* rh = run("rhum", {G(t), G(td)});
    ASSERT_NE(rh, nullptr);
    GRD_report* via_rh = run("thetae", {G(t), G(rh)});
    GRD_report* via_td = run("thetae", {G(t), G(td)});
    ASSERT_NE(via_rh, nullptr);
    ASSERT_NE(via_td, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(via_rh->grid[i], via_td->grid[i], 0.1) << i;
        EXPECT_NEAR(via_td->grid[i], eq_pot_temp(t->grid[i], td->grid[i], 1000), 1e-3) << i;
    }

    // On an isobaric output the level is the pressure and a pressure
    // operand is ignored; elsewhere two operands mean 1000 mb and a third
    // is the pressure.
    GRD_report* t850 = field({280, 290, 300}, "t", "K", 100, 850);
    GRD_report* td850 = field({270, 280, 290}, "dewp", "K", 100, 850);
    GRD_report* p = field({500, 600, 700}, "pres", "mb");
    GRD_report* iso = run("thetae", {G(t850), G(td850), G(p)}, nullptr, at_level(100, 850));
    GRD_report* sfc3 = run("thetae", {G(t), G(td), G(p)});
    ASSERT_NE(iso, nullptr);
    ASSERT_NE(sfc3, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(iso->grid[i], eq_pot_temp(t850->grid[i], td850->grid[i], 850), 1e-3) << i;
        EXPECT_NEAR(sfc3->grid[i], eq_pot_temp(t->grid[i], td->grid[i], p->grid[i]), 1e-3) << i;
        EXPECT_NEAR(via_td->grid[i], eq_pot_temp(t->grid[i], td->grid[i], 1000), 1e-3) << i;
    }

    // Humidity of a dew point at isobaric 500; of a temperature, its RH and
    // a pressure grid in Pa (converted to mb) on a surface output.
    GRD_report* td500 = field({250, 260}, "dewp", "K", 100, 500);
    GRD_report* q = run("shum", {G(td500), G(field({300, 300}, "pres", "mb"))}, nullptr, at_level(100, 500));
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q->grid[0], spec_hum(250, 500), 1e-5);
    EXPECT_NEAR(q->grid[1], spec_hum(260, 500), 1e-5);
    EXPECT_STREQ(q->units, "gm/kg");
    GRD_report* pa = field({90000, M}, "pres", "Pa");
    GRD_report* w = run("mixrat", {G(field({290, 290}, "t", "K")), G(field({50, 50}, "rhum", "%")), G(pa)});
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->grid[0], mix_ratio(dew_temp(290, 50), 900), 1e-4);
    EXPECT_EQ(w->grid[1], M);
    EXPECT_STREQ(pa->units, "mb");

    // Pressure altitude: the standard surface is at 0; Pa converted first.
    GRD_report* alt = run("pr_alt", {G(field({1013.25f, 101325, 500}, "pres", "mb"))});
    GRD_report* alt_pa = run("pr_alt", {G(field({101325, 50000}, "pres", "Pa"))});
    ASSERT_NE(alt, nullptr);
    ASSERT_NE(alt_pa, nullptr);
    EXPECT_NEAR(alt->grid[0], 0, 1e-3);
    EXPECT_NEAR(alt_pa->grid[0], 0, 1e-3);
    EXPECT_NEAR(alt_pa->grid[1], alt->grid[2], 1e-2);
    EXPECT_STREQ(alt->units, "m");

    // Vapour pressure of one dew point grid: saturation at that dew point.
    GRD_report* e = run("vapor", {G(field({280}, "dewp", "K"))});
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->grid[0], vapor_pr(280), 1e-4);
}

TEST_F(Thermo, OperandsAreConvertedInPlace) {
    // Celsius operands become Kelvin in their own records and stay so.
    GRD_report* tc = field({20, 10}, "t", "C");
    GRD_report* tdc = field({10, 10}, "dewp", "C");
    GRD_report* rh = run("rhum", {G(tc), G(tdc)});
    ASSERT_NE(rh, nullptr);
    EXPECT_NEAR(rh->grid[0], rel_hum(293.15f, 283.15f), 1e-3);
    EXPECT_NEAR(rh->grid[1], 100, 1e-3);
    EXPECT_STREQ(rh->units, "%");
    for (GRD_report* g : {tc, tdc}) {
        EXPECT_STREQ(g->units, "K");
        EXPECT_NE(std::string(g->info).find("(K)"), std::string::npos) << g->info;
    }
    EXPECT_NEAR(tc->grid[0], 293.15, 1e-3);

    // The wet-bulb temperature converts its dew point and pressure operands
    // as the equivalent potential temperature does.
    GRD_report* wb = run("wetblb", {G(field({20}, "t", "C")), G(field({10}, "dewp", "C")),
                                    G(field({85000}, "pres", "Pa"))});
    ASSERT_NE(wb, nullptr);
    EXPECT_NEAR(wb->grid[0], wet_bulb(293.15f, 283.15f, 850), 0.01);

    // Wind speeds in knots become m/s before the wind chill.
    GRD_report* kt = field({20}, "wspd", "knt");
    GRD_report* wc = run("wchill", {G(field({263.15f}, "t", "K")), G(kt)});
    ASSERT_NE(wc, nullptr);
    EXPECT_STREQ(kt->units, "m/s");
    EXPECT_NEAR(wc->grid[0], wind_chill_temp(263.15f, 20 * 0.5144444f), 0.01);
}

TEST_F(Thermo, WindChillFromSpeedOrComponents) {
    GRD_report* t = field({260, 260, 260}, "t", "K");
    for (const char* word : {"wchill", "wchill2"}) {
        auto formula = std::string(word) == "wchill" ? wind_chill_temp : wind_chill_temp2;
        GRD_report* by_speed = run(word, {G(t), G(field({5, 10, M}, "spd", "m/s"))});
        GRD_report* by_uv =
            run(word, {G(t), G(field({3, 6, 1}, "uwnd", "m/s")), G(field({4, 8, M}, "vwnd", "m/s"))});
        ASSERT_NE(by_speed, nullptr) << word;
        ASSERT_NE(by_uv, nullptr) << word;
        for (GRD_report* r : {by_speed, by_uv}) {
            EXPECT_NEAR(r->grid[0], formula(260, 5), 1e-3) << word;
            EXPECT_NEAR(r->grid[1], formula(260, 10), 1e-3) << word;
            EXPECT_EQ(r->grid[2], M) << word;
        }
    }
}

TEST_F(Thermo, ShowalterTakesTheDryAdiabatAboveFiveHundred) {
    // A very dry 850 mb parcel condenses only above 500 mb.
    const float t850 = 290, td850 = 230, t500 = 260;
    ASSERT_LT(lcl_pres(t850, td850, 850), 500);
    GRD_report* s = run("show", {G(field({t850}, "t", "K")), G(field({td850}, "dewp", "K")),
                                 G(field({t500}, "t", "K"))});
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->grid[0], t500 - temp_on_dryad(pot_temp(t850, 850), 500), 1e-3);
    EXPECT_STREQ(s->units, "dC");
}

TEST_F(Thermo, RefusedWithoutTheOperandsTheyRead) {
    GRD_report* t = field({280}, "t", "K");
    GRD_report* rh = field({50}, "rhum", "%");
    const struct {
        const char* word;
        std::vector<Opd> ops;
    } cases[] = {
        {"wetblb", {G(t)}},  {"thetae", {G(t)}},         {"vtemp", {G(t)}},  {"thetav", {G(t)}},
        {"wchill", {G(t)}},  {"wchill", {G(t), G(rh)}},  {"wchill2", {G(t), C(5)}},
        {"heat", {G(t)}},    {"shum", {G(t)}},           {"mixrat", {G(rh)}}, {"show", {G(t), G(rh)}},
        {"dewp", {C(280), C(50)}},
    };
    for (const auto& c : cases) {
        std::string err;
        GRD_report* out = empty();
        EXPECT_EQ(run(c.word, c.ops, &err, out), nullptr) << c.word;
        EXPECT_EQ(err, kInvalid) << c.word;
        EXPECT_EQ(out->grid, nullptr) << c.word;
    }
    // The variable-count functions run with the operands they need.
    std::string err;
    EXPECT_NE(run("theta", {G(t)}), nullptr);
    EXPECT_NE(run("shum", {G(field({270}, "dewp", "K"))}), nullptr);
    EXPECT_NE(run("mixrat", {G(t), G(rh)}, &err), nullptr);
    EXPECT_EQ(err, "");
}

// A function whose formula needs its operands in certain units refuses a
// grid without units (its values could be in any) or in units that do not
// convert, naming the function and the operand, instead of computing from
// values taken as what they may not be; the other operands may have been
// converted already, the grid without units is left as it was.
TEST_F(Thermo, RefusedWithoutTheUnitsTheyNeed) {
    const struct {
        const char* word;
        int bad;       // the operand without usable units
        const char* units;  // its units: "" none
        std::vector<const char*> vars;
    } cases[] = {
        {"rhum", 1, "", {"t", "dewp"}},        {"rhum", 2, "", {"t", "dewp"}},
        {"dewp", 1, "", {"t", "rhum"}},        {"thetae", 3, "", {"t", "dewp", "pres"}},
        {"wetblb", 2, "", {"t", "dewp", "pres"}}, {"theta", 1, "", {"t"}},
        {"show", 3, "", {"t", "dewp", "t"}},   {"heat", 2, "", {"t", "dewp"}},
        {"wchill", 2, "", {"t", "wspd"}},      {"vapor", 1, "", {"dewp"}},
        {"shum", 1, "", {"dewp"}},             {"pr_alt", 1, "", {"pres"}},
        {"spd", 1, "", {"uwnd", "vwnd"}},      {"wdir", 2, "", {"uwnd", "vwnd"}},
        {"uwnd", 2, "", {"wdir", "wspd"}},     {"ugeos", 1, "", {"hght"}},
        {"rhum", 1, "m/s", {"t", "dewp"}},     {"spd", 2, "F", {"uwnd", "vwnd"}},
    };
    const std::map<std::string, const char*> good = {{"t", "C"},       {"dewp", "C"},    {"pres", "mb"},
                                                     {"rhum", "%"},    {"wspd", "knt"},  {"uwnd", "m/s"},
                                                     {"vwnd", "m/s"},  {"wdir", "deg"},  {"hght", "m"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.bad) + " " + c.units);
        std::vector<Opd> ops;
        for (size_t k = 0; k < c.vars.size(); k++) {
            const bool bad = static_cast<int>(k) + 1 == c.bad;
            ops.push_back(G(field({10, 20}, c.vars[k], bad ? c.units : good.at(c.vars[k]))));
        }
        GRD_report* bad = ops[c.bad - 1].grid;
        std::string err;
        EXPECT_EQ(run(c.word, ops, &err), nullptr) << err;
        const std::string named = std::string("GRD_math: ") + c.word + ": grid operand " + std::to_string(c.bad) +
                                  " (" + bad->info + ")";
        EXPECT_NE(err.find(named), std::string::npos) << err;
        EXPECT_NE(err.find(c.units[0] == '\0' ? "has no units" : "which does not convert"), std::string::npos) << err;
        EXPECT_EQ(bad->grid[0], 10);
        EXPECT_STREQ(bad->units, c.units);
    }
}

// ---- independent references ----

// Saturation vapour pressure (mb) of Bolton (1980) over water, t in C, and
// its inverse.
double bolton_es(double tc) { return 6.112 * std::exp(17.67 * tc / (tc + 243.5)); }
double bolton_td(double e) {
    const double l = std::log(e / 6.112);
    return 243.5 * l / (17.67 - l);
}
// Equivalent potential temperature of Bolton's equation (43), t and td in K.
double bolton_thetae(double t, double td, double p) {
    const double e = bolton_es(td - 273.15);
    const double r = 622.0 * e / (p - e);  // g/kg
    const double tl = 1.0 / (1.0 / (td - 56.0) + std::log(t / td) / 800.0) + 56.0;
    return t * std::pow(1000.0 / p, 0.2854 * (1 - 0.28e-3 * r)) *
           std::exp((3.376 / tl - 0.00254) * r * (1 + 0.81e-3 * r));
}

TEST_F(Thermo, HumiditiesAgreeWithBolton) {
    const struct {
        int p;
        float tmin, tmax;
    } levels[] = {{1000, 250, 305}, {850, 245, 295}, {700, 240, 285}, {500, 230, 265}};
    for (const auto& lv : levels) {
        std::vector<float> ts, rhs;
        for (float t = lv.tmin; t <= lv.tmax; t += 5)
            for (float r = 20; r <= 100; r += 10) {
                ts.push_back(t);
                rhs.push_back(r);
            }
        GRD_report* t = field(ts, "t", "K", 100, lv.p);
        GRD_report* rh = field(rhs, "rhum", "%", 100, lv.p);
        GRD_report* td = run("dewp", {G(t), G(rh)}, nullptr, at_level(100, lv.p));
        GRD_report* te = run("thetae", {G(t), G(rh)}, nullptr, at_level(100, lv.p));
        ASSERT_NE(td, nullptr);
        ASSERT_NE(te, nullptr);
        std::vector<float> tds;
        for (size_t i = 0; i < ts.size(); i++) {
            const double want_td = bolton_td(rhs[i] / 100.0 * bolton_es(ts[i] - 273.15)) + 273.15;
            EXPECT_NEAR(td->grid[i], want_td, 0.1) << ts[i] << " K " << rhs[i] << " % at " << lv.p;
            EXPECT_NEAR(te->grid[i], bolton_thetae(ts[i], want_td, lv.p), 1.0) << ts[i] << " K " << rhs[i] << " %";
            tds.push_back((float)want_td);
        }
        GRD_report* back = run("rhum", {G(t), G(field(tds, "dewp", "K", 100, lv.p))}, nullptr, at_level(100, lv.p));
        ASSERT_NE(back, nullptr);
        for (size_t i = 0; i < ts.size(); i++) EXPECT_NEAR(back->grid[i], rhs[i], 1.0) << ts[i] << " K " << rhs[i];
    }
}

TEST_F(Thermo, WindChillAgreesWithTheNwsFormula) {
    std::vector<float> ts, ws;
    for (float f = -40; f <= 50; f += 10)
        for (float mph = 5; mph <= 60; mph += 5) {
            ts.push_back((float)((f - 32) / 1.8 + 273.15));
            ws.push_back((float)(mph * 0.44704));
        }
    GRD_report* wc = run("wchill2", {G(field(ts, "t", "K")), G(field(ws, "wspd", "m/s"))});
    ASSERT_NE(wc, nullptr);
    for (size_t i = 0; i < ts.size(); i++) {
        const double f = (ts[i] - 273.15) * 1.8 + 32, v = std::pow(ws[i] / 0.44704, 0.16);
        const double want = (35.74 + 0.6215 * f - 35.75 * v + 0.4275 * f * v - 32) / 1.8 + 273.15;
        EXPECT_NEAR(wc->grid[i], want, 0.05) << f << " F " << ws[i] / 0.44704 << " mph";
    }
}

TEST_F(Thermo, WyomingSoundings) {
    using zor_test::WyomingSounding;
    std::vector<WyomingSounding> snd;
    for (const std::string& name : zor_test::wyoming_files()) {
        WyomingSounding s;
        if (!zor_test::read_wyoming(zor_test::wyoming_dir() + name, &s))
            GTEST_SKIP() << "no Wyoming soundings in " << zor_test::wyoming_dir();
        snd.push_back(s);
    }

    // Showalter index from grids of the 850 and 500 mb values.
    std::vector<float> t850, td850, t500, want;
    for (const WyomingSounding& s : snd) {
        for (const UPA_level& l : s.levels) {
            if (l.p == 850) {
                t850.push_back(l.t);
                td850.push_back(l.td);
            }
            if (l.p == 500) t500.push_back(l.t);
        }
        want.push_back(std::stof(s.info.at("Showalter index")));
    }
    ASSERT_EQ(t850.size(), 3u);
    ASSERT_EQ(t500.size(), 3u);
    GRD_report* show = run("show", {G(field(t850, "t", "C", 100, 850)), G(field(td850, "dewp", "C", 100, 850)),
                                    G(field(t500, "t", "C", 100, 500))});
    ASSERT_NE(show, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(show->grid[i], want[i], 0.2) << snd[i].title;

    // Every level with a temperature and a dew point: the derived columns,
    // from grids on a level that is not isobaric, with a pressure grid.
    std::vector<float> t, td, p;
    std::vector<zor_test::WyomingDerived> ref;
    for (const WyomingSounding& s : snd)
        for (size_t k = 0; k < s.levels.size(); k++) {
            const UPA_level& l = s.levels[k];
            if (l.t == M || l.td == M) continue;
            t.push_back(l.t);
            td.push_back(l.td);
            p.push_back(l.p);
            ref.push_back(s.derived[k]);
        }
    ASSERT_GT(t.size(), 100u);
    GRD_report* tg = field(t, "t", "C");
    GRD_report* tdg = field(td, "dewp", "C");
    GRD_report* pg = field(p, "pres", "mb");
    GRD_report* w = run("mixrat", {G(tdg), G(pg)});
    GRD_report* th = run("theta", {G(tg), G(pg)});
    GRD_report* te = run("thetae", {G(tg), G(tdg), G(pg)});
    GRD_report* tv = run("thetav", {G(tg), G(tdg), G(pg)});
    for (GRD_report* r : {w, th, te, tv}) ASSERT_NE(r, nullptr);
    for (size_t i = 0; i < t.size(); i++) {
        const std::string at = std::to_string(p[i]) + " mb";
        EXPECT_NEAR(w->grid[i], ref[i].mixr, 0.01 * ref[i].mixr + 0.005) << at;
        EXPECT_NEAR(te->grid[i], ref[i].thte, 0.6) << at;
        // Above 200 mb the exponent of the formulas (0.286 against the
        // archive's 0.2857) alone moves theta by more than 0.2 K.
        if (p[i] < 200) continue;
        EXPECT_NEAR(th->grid[i], ref[i].thta, 0.2) << at;
        EXPECT_NEAR(tv->grid[i], ref[i].thtv, 0.2) << at;
    }
}

}  // namespace
