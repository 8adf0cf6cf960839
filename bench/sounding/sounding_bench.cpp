// The sounding analysis on each real sounding beside the project, against
// numpy (bench/sounding/sounding_bench.py) computing the same nine indices
// from the same levels: precipitable water, the 1000-500 mb thickness, the
// 700-500 mb lapse rate, the total, vertical and cross totals, the K, SWEAT
// and energy indices. First both sides' indices are compared, then both
// are timed in turn on one processor, minimum and median of several
// rounds. The whole analysis (THERM_set_data plus THERM_calc, every index
// over all levels), which has no reference, is timed after, per sounding.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "driver/zor_init.h"
#include "tests/common/igra2.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_calc.h"

namespace {

constexpr int kIndices = 9;
constexpr int kRounds = 7;
constexpr int kReps = 200;
const char* const kNames[kIndices] = {"pw",    "thick 1000-500", "lapse 700-500", "tt",   "vt",
                                      "ct",    "k",              "sweat",         "ei"};

struct Case {
    std::string name;
    std::vector<UPA_level> levels;
    float psfc;
};

float surface_pressure(const std::vector<UPA_level>& s) {
    for (const UPA_level& l : s)
        if (l.t != -9999.0f) return l.p;
    return -9999.0f;
}

void indices(Case& c, float* out) {
    UPA_level* l = c.levels.data();
    const int n = static_cast<int>(c.levels.size());
    out[0] = precip_water(l, n);
    out[1] = thickness(l, n, 100, 1000, 500);
    out[2] = lapse_rate(l, n, 100, 700, 500);
    out[3] = total_totals(l, n);
    out[4] = vertical_totals(l, n);
    out[5] = cross_totals(l, n);
    out[6] = k_index(l, n);
    out[7] = sweat_index(l, n);
    out[8] = energy_index(l, n);
}

// Seconds of reps rounds of the nine indices of every sounding.
double time_indices(std::vector<Case>& cases, int reps) {
    float out[kIndices];
    volatile float sink = 0;
    auto t0 = bench::Clock::now();
    for (int r = 0; r < reps; r++)
        for (Case& c : cases) {
            indices(c, out);
            sink = sink + out[0];
        }
    return bench::seconds_since(t0);
}

double micros_per_analysis(Case& c, int reps) {
    int n = static_cast<int>(c.levels.size());
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
        auto t0 = bench::Clock::now();
        for (int r = 0; r < reps; r++) {
            THERM_set_data(c.psfc, c.levels.data(), n, c.levels.data(), n);
            THERM_calc();
        }
        best = std::min(best, bench::seconds_since(t0) * 1e6 / reps);
    }
    return best;
}

// Both sides agree to a hundredth of the value's size, at least 0.01 (the
// reference works in double precision).
bool agree(float ours, double theirs) {
    if (ours == -9999.0f || theirs == -9999.0) return ours == -9999.0f && theirs == -9999.0;
    return std::fabs(ours - theirs) <= std::max(0.01, 1e-3 * std::fabs(theirs));
}

}  // namespace

int main() {
    ZOR_init();
    std::vector<Case> cases;
    std::vector<std::string> missing;
    for (const std::string& name : zor_test::wyoming_files()) {
        zor_test::WyomingSounding w;
        if (!zor_test::read_wyoming(zor_test::wyoming_dir() + name, &w)) {
            missing.push_back(zor_test::wyoming_dir() + name);
            continue;
        }
        cases.push_back({name, w.levels, surface_pressure(w.levels)});
    }
    std::vector<zor_test::IgraDerived> records;
    if (zor_test::read_igra2_derived(zor_test::igra2_derived_path(), &records)) {
        for (const auto& r : records) {
            if (r.levels.empty()) continue;
            char name[64];
            std::snprintf(name, sizeof name, "igra2 USM00070026 %04d-%02d-%02d %02dZ", r.year, r.month, r.day, r.hour);
            cases.push_back({name, r.levels, r.levels[0].p});
        }
    } else {
        missing.push_back(zor_test::igra2_derived_path());
    }
    for (const std::string& m : missing) std::printf("sounding: not found, left out: %s\n", m.c_str());
    if (cases.empty()) {
        std::printf("sounding: not measured: no real soundings under %s (the real data beside the project)\n",
                    zor_test::realdata().c_str());
        return 0;
    }

    // The levels for the reference, and its indices compared with ours.
    char dir[] = "/tmp/zor_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string file = std::string(dir) + "/soundings.bin";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return 1;
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.levels.size());
        std::fwrite(&n, sizeof n, 1, f);
        std::fwrite(c.levels.data(), sizeof(UPA_level), c.levels.size(), f);
    }
    std::fclose(f);
    if (bench::pin() < 0) return 1;
    bench::Reference ref;
    if (!ref.start({"/usr/bin/python3", ZOR_SOURCE_DIR "/bench/sounding/sounding_bench.py", file})) return 1;
    std::istringstream check(ref.ask("check"));
    int status = 0, present = 0;
    std::printf("%-36s %-14s %12s %12s\n", "sounding", "index", "ours", "numpy");
    for (Case& c : cases) {
        float ours[kIndices];
        indices(c, ours);
        for (int k = 0; k < kIndices; k++) {
            double theirs = -1e30;
            check >> theirs;
            const bool ok = agree(ours[k], theirs);
            present += ours[k] != -9999.0f;
            if (!ok) status = 1;
            std::printf("%-36s %-14s %12.5g %12.5g%s\n", c.name.c_str(), kNames[k], ours[k], theirs,
                        ok ? "" : "  differ");
        }
    }
    std::printf("%d of %zu indices present; %s\n", present, cases.size() * kIndices,
                status == 0 ? "both sides agree" : "the sides differ: not timed");
    bench::Times ours, theirs;
    if (status == 0) {
        for (int r = 0; r < kRounds; r++) {
            ours.add(time_indices(cases, kReps));
            theirs.add(std::atof(ref.ask(bench::format("time %d", kReps)).c_str()));
        }
    }
    ref.ask("quit");
    if (!ref.finish()) status = 1;
    std::remove(file.c_str());
    rmdir(dir);
    if (status != 0) return status;

    const double per = 1e6 / (static_cast<double>(kReps) * cases.size());
    bench::header();
    bench::row(bench::format("sounding indices (%zu soundings)", cases.size()), ours, theirs, per,
               "us/sounding",
               "nine indices of every sounding (precipitable water, thickness, lapse rate, TT, VT, CT, K, "
               "SWEAT, energy index), the same levels on both sides; numpy interpolating in ln p");
    std::printf("\n%-40s %7s %12s\n", "whole analysis, no reference", "levels", "us/analysis");
    for (Case& c : cases)
        std::printf("%-40s %7zu %12.1f\n", c.name.c_str(), c.levels.size(), micros_per_analysis(c, kReps));
    return 0;
}
