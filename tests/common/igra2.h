// Test-side reader of the IGRA version 2 derived-parameter file beside the
// project (../shared/realdata/upperair): header lines of fixed columns
// ("#" and the station id, date, level count, then the derived parameters)
// each followed by its level lines of nineteen 7-character fields.
//
// Header columns used (1-based): YEAR 14-17, MONTH 19-20, DAY 22-23, HOUR
// 25-26, NUMLEV 32-36, PW 38-43 (mm x 100), LCLPRESS 86-91, LFCPRESS
// 98-103, LNBPRESS 110-115 (Pa), LI 122-127, SI 128-133, KI 134-139, TTI
// 140-145 (degrees), CAPE 146-151, CIN 152-157 (J/kg). Level fields used:
// PRESS (Pa), CALCGPH (m), TEMP (K x 10), VAPPRESS (mb x 1000), UWND and
// VWND (m/s x 10). Values of -8888 or less are missing.
#ifndef ZOR_TESTS_COMMON_IGRA2_H
#define ZOR_TESTS_COMMON_IGRA2_H

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "upperair.h"
#include "realdata.h"

namespace zor_test {

struct IgraDerived {
    int year = 0, month = 0, day = 0, hour = 0;
    int numlev = 0;  // as the header gives it
    // Header parameters as integers; -99999 missing.
    int pw = -99999, lclpress = -99999, lfcpress = -99999, lnbpress = -99999;
    int li = -99999, si = -99999, ki = -99999, tti = -99999, cape = -99999, cin = -99999;
    std::vector<UPA_level> levels;  // bottom up; empty when the file has none
};

// Integer of the 1-based columns a to b of a line; -99999 when blank.
inline int igra_field(const std::string& line, int a, int b) {
    if (static_cast<int>(line.size()) < a) return -99999;
    std::string f = line.substr(a - 1, b - a + 1);
    if (f.find_first_not_of(' ') == std::string::npos) return -99999;
    return std::atoi(f.c_str());
}

// Dew point (degrees Celsius) of a vapour pressure (mb) by the inverse of
// the Magnus form; -9999 for none.
inline float igra_dew_point(double e) {
    if (e <= 0) return -9999.0f;
    double l = std::log(e / 6.112);
    return static_cast<float>(243.5 * l / (17.67 - l));
}

inline std::string igra2_derived_path() {
    return zor_test::realdata() + "/upperair/igra2_USM00070026-drvd_partial.txt";
}

// Reads every record of the file; false when it cannot be read.
inline bool read_igra2_derived(const std::string& path, std::vector<IgraDerived>* out) {
    std::ifstream in(path);
    if (!in) return false;
    out->clear();
    std::string line;
    auto miss = [](int v) { return v <= -8888; };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            IgraDerived r;
            r.year = igra_field(line, 14, 17);
            r.month = igra_field(line, 19, 20);
            r.day = igra_field(line, 22, 23);
            r.hour = igra_field(line, 25, 26);
            r.numlev = igra_field(line, 32, 36);
            r.pw = igra_field(line, 38, 43);
            r.lclpress = igra_field(line, 86, 91);
            r.lfcpress = igra_field(line, 98, 103);
            r.lnbpress = igra_field(line, 110, 115);
            r.li = igra_field(line, 122, 127);
            r.si = igra_field(line, 128, 133);
            r.ki = igra_field(line, 134, 139);
            r.tti = igra_field(line, 140, 145);
            r.cape = igra_field(line, 146, 151);
            r.cin = igra_field(line, 152, 157);
            out->push_back(r);
            continue;
        }
        if (out->empty()) continue;
        int p = igra_field(line, 1, 7), h = igra_field(line, 17, 23), t = igra_field(line, 25, 31);
        int e = igra_field(line, 73, 79), u = igra_field(line, 113, 119), v = igra_field(line, 129, 135);
        if (miss(p)) continue;
        UPA_level l = {p / 100.0f, -9999.0f, -9999.0f, -9999.0f, -9999.0f, -9999.0f};
        if (!miss(h)) l.h = static_cast<float>(h);
        if (!miss(t)) l.t = t / 10.0f - 273.15f;
        if (!miss(e) && !miss(t)) l.td = igra_dew_point(e / 1000.0);
        if (!miss(u) && !miss(v)) {
            double uu = u / 10.0, vv = v / 10.0;
            double spd = std::hypot(uu, vv);
            double dir = spd < 0.01 ? 0 : std::atan2(-uu, -vv) * 180 / M_PI;
            if (dir < 0) dir += 360;
            l.dir = static_cast<float>(dir);
            l.spd = static_cast<float>(spd / 0.5144);
        }
        out->back().levels.push_back(l);
    }
    return true;
}

}  // namespace zor_test

#endif
