// Time of installing and analysing each real sounding beside the project:
// THERM_set_data plus THERM_calc (every index over all levels), in
// microseconds per sounding, the best mean of several rounds.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "tests/common/igra2.h"
#include "tests/common/test_util.h"
#include "tests/common/wyoming.h"
#include "upperair/thm_tool.h"

namespace {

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

double micros_per_analysis(Case& c, int reps) {
    int n = static_cast<int>(c.levels.size());
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < reps; r++) {
            THERM_set_data(c.psfc, c.levels.data(), n, c.levels.data(), n);
            THERM_calc();
        }
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
        if (us < best) best = us;
    }
    return best;
}

}  // namespace

int main() {
    ZOR_init();
    std::vector<Case> cases;
    for (const std::string& name : zor_test::wyoming_files()) {
        zor_test::WyomingSounding w;
        if (!zor_test::read_wyoming(zor_test::wyoming_dir() + name, &w)) {
            std::fprintf(stderr, "sounding_bench: cannot read %s\n", name.c_str());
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
        std::fprintf(stderr, "sounding_bench: cannot read %s\n", zor_test::igra2_derived_path().c_str());
    }
    if (cases.empty()) {
        std::fprintf(stderr, "sounding_bench: no soundings found under %s\n", ZOR_REALDATA);
        return 1;
    }
    std::printf("%-40s %7s %12s\n", "sounding", "levels", "us/analysis");
    for (Case& c : cases) {
        double us = micros_per_analysis(c, 200);
        std::printf("%-40s %7zu %12.1f\n", c.name.c_str(), c.levels.size(), us);
    }
    return 0;
}
