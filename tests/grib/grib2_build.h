// Edition-2 GRIB messages built octet by octet for the decoder tests:
// sections with octets set where the test needs them, the grids and
// product definitions most tests share, and the indicator and end marker
// around them.
#ifndef ZOR_TESTS_GRIB_GRIB2_BUILD_H
#define ZOR_TESTS_GRIB_GRIB2_BUILD_H

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_util.h"

namespace zor_test::grib2 {

inline std::string be(uint64_t v, int n) {
    std::string b;
    for (int i = n - 1; i >= 0; i--) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// Sign bit and magnitude.
inline std::string sm(long v, int n) {
    uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
    if (v < 0) m |= uint64_t{1} << (8 * n - 1);
    return be(m, n);
}

// A section of `len` octets numbered `num`; octets 6 on are zero until set.
struct Sect {
    std::string s;
    Sect(int num, int len) : s(static_cast<size_t>(len), '\0') {
        s.replace(0, 4, be(static_cast<uint64_t>(len), 4));
        s[4] = static_cast<char>(num);
    }
    // Octets from k (counted from 1).
    Sect& at(int k, const std::string& bytes) {
        s.replace(static_cast<size_t>(k - 1), bytes.size(), bytes);
        return *this;
    }
    Sect& u(int k, uint64_t v, int n) { return at(k, be(v, n)); }
};

inline std::string identification(int centre = 7) {
    return Sect(1, 21).u(6, static_cast<uint64_t>(centre), 2).u(13, 2024, 2).u(15, 1, 1).u(16, 15, 1).u(17, 12, 1).s;
}

// Latitude/longitude grid; degrees in millionths. rows: thinned row
// lengths written `width` octets each.
inline std::string latlon(uint32_t ni, uint32_t nj, long la1, long lo1, long la2, long lo2, int scan,
                   const std::vector<int>& rows = {}, int width = 1) {
    Sect g(3, 72 + static_cast<int>(rows.size()) * width);
    g.u(13, 0, 2).u(31, ni, 4).u(35, nj, 4).at(47, sm(la1, 4)).at(51, sm(lo1, 4)).at(56, sm(la2, 4)).at(60, sm(lo2, 4));
    g.u(64, 0xFFFFFFFF, 4).u(68, 0xFFFFFFFF, 4).u(72, static_cast<uint64_t>(scan), 1);
    if (!rows.empty()) {
        g.u(11, static_cast<uint64_t>(width), 1).u(12, 1, 1);
        for (size_t i = 0; i < rows.size(); i++) g.u(73 + static_cast<int>(i) * width, static_cast<uint64_t>(rows[i]), width);
    }
    return g.s;
}

inline std::string lambert(uint32_t nx, uint32_t ny, long la1, long lo1, long lov, uint32_t dx, long latin1, long latin2,
                    int scan = 0x40) {
    Sect g(3, 81);
    g.u(13, 30, 2).u(31, nx, 4).u(35, ny, 4).at(39, sm(la1, 4)).at(43, sm(lo1, 4)).at(48, sm(latin1, 4));
    g.at(52, sm(lov, 4)).u(56, dx, 4).u(60, dx, 4).u(65, static_cast<uint64_t>(scan), 1);
    g.at(66, sm(latin1, 4)).at(70, sm(latin2, 4));
    return g.s;
}

// A product definition of template tmpl (octets 10 on as set by the
// caller): 850 hPa temperature at hour 12 until changed.
inline Sect product(int tmpl, int len = 34) {
    Sect p(4, len);
    p.u(8, static_cast<uint64_t>(tmpl), 2).u(14, 96, 1).u(18, 1, 1).u(19, 12, 4);
    p.u(23, 100, 1).u(24, 0, 1).u(25, 85000, 4).u(29, 255, 1).u(30, 0xFF, 1).u(31, 0xFFFFFFFF, 4);
    return p;
}

// The sections after the product: data representation, no bit map, data.
inline std::string data_sections() { return Sect(5, 21).s + Sect(6, 6).u(6, 255, 1).s + Sect(7, 5).s; }

inline std::string message(const std::string& sections, int discipline = 0) {
    const std::string body = sections + "7777";
    return "GRIB" + std::string(2, '\0') + static_cast<char>(discipline) + '\2' + be(body.size() + 16, 8) + body;
}

inline std::string field(const std::string& grid, const std::string& prod, int discipline = 0) {
    return message(identification() + grid + prod + data_sections(), discipline);
}

inline const std::string kGlobal = latlon(720, 361, 90000000, 0, -90000000, 359500000, 0);

// Offset and length of the last message of a GRIB file, as grib_ls lists
// them; both 0 when it lists none.
inline void last_message(const std::string& path, long* last, long* len) {
    std::string ls;
    zor_test::run_command("grib_ls -p offset,totalLength " + path + " 2>/dev/null", &ls);
    *last = *len = 0;
    std::istringstream in(ls);
    std::string line;
    while (std::getline(in, line)) {
        long a, b;
        char extra;
        if (std::sscanf(line.c_str(), " %ld %ld %c", &a, &b, &extra) == 2) *last = a, *len = b;
    }
}

}  // namespace zor_test::grib2

#endif
