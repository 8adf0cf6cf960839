// Test-side reader of the University of Wyoming sounding listings beside
// the project (../shared/realdata/upperair): the level table of 7-character
// columns (PRES HGHT TEMP DWPT RELH MIXR DRCT SKNT THTA THTE THTV, blanks
// missing) into UPA_level records with the archive's derived columns beside
// them, and the "name: value" lines of the station and index block.
#ifndef ZOR_TESTS_COMMON_WYOMING_H
#define ZOR_TESTS_COMMON_WYOMING_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "upperair.h"
#include "realdata.h"

namespace zor_test {

// The archive's own derived columns of one level; -9999 where blank.
struct WyomingDerived {
    float relh;  // %
    float mixr;  // g/kg
    float thta;  // K
    float thte;  // K
    float thtv;  // K
};

struct WyomingSounding {
    std::string title;                          // "72357 OUN Norman Observations at 00Z 04 May 1999"
    std::vector<UPA_level> levels;              // bottom up, -9999 where blank
    std::vector<WyomingDerived> derived;        // one per level
    std::map<std::string, std::string> info;    // "Station elevation" -> "345.0", ...
};

// The directory of the listings.
inline std::string wyoming_dir() { return zor_test::realdata() + "/upperair/"; }

// The three listings, by file name.
inline std::vector<std::string> wyoming_files() {
    return {"wyoming_72357_OUN_1999050400.txt", "wyoming_72349_1976030400.txt",
            "wyoming_82244_SBSN_2012010100.txt"};
}

// Column `col` (0-based) of a level line: -9999 when blank or past the end.
inline float wyoming_column(const std::string& line, int col) {
    size_t at = static_cast<size_t>(col) * 7;
    if (at >= line.size()) return -9999.0f;
    std::string field = line.substr(at, 7);
    if (field.find_first_not_of(' ') == std::string::npos) return -9999.0f;
    return std::strtof(field.c_str(), nullptr);
}

// Reads a listing; false when the file cannot be read or has no levels.
inline bool read_wyoming(const std::string& path, WyomingSounding* out) {
    std::ifstream in(path);
    if (!in) return false;
    *out = WyomingSounding();
    std::string line;
    int dashes = 0;
    bool in_info = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("-----", 0) == 0) {
            dashes++;
            continue;
        }
        if (dashes == 0) {
            if (out->title.empty()) out->title = line.substr(0, line.find_last_not_of(' ') + 1);
            continue;
        }
        if (line.find("Station information") != std::string::npos) {
            in_info = true;
            continue;
        }
        if (in_info) {
            size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            size_t b = line.find_first_not_of(' ');
            out->info[line.substr(b, colon - b)] = line.substr(colon + 2);
            continue;
        }
        if (dashes < 2) continue;  // column names and units
        UPA_level l;
        l.p = wyoming_column(line, 0);
        l.h = wyoming_column(line, 1);
        l.t = wyoming_column(line, 2);
        l.td = wyoming_column(line, 3);
        l.dir = wyoming_column(line, 6);
        l.spd = wyoming_column(line, 7);
        if (l.p == -9999.0f) continue;
        out->levels.push_back(l);
        out->derived.push_back({wyoming_column(line, 4), wyoming_column(line, 5), wyoming_column(line, 8),
                                wyoming_column(line, 9), wyoming_column(line, 10)});
    }
    return !out->levels.empty();
}

}  // namespace zor_test

#endif
