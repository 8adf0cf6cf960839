#include "fuzz/grib_make.h"

#include <cstdint>

namespace fz {

namespace {

constexpr int kNi = 4, kNj = 3;

void u(std::string& s, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; i--) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Sign bit and magnitude, as GRIB writes signed numbers.
void sgn(std::string& s, long v, int width) {
    uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
    if (v < 0) m |= uint64_t{1} << (8 * width - 1);
    u(s, m, width);
}

std::string packed() {
    std::string d;
    for (int i = 0; i < kNi * kNj; i++) d += static_cast<char>(i);
    return d;
}

std::string edition1() {
    std::string pds;
    u(pds, 28, 3);
    u(pds, 2, 1);    // table version
    u(pds, 7, 1);    // centre
    u(pds, 96, 1);   // process
    u(pds, 255, 1);  // grid: described
    u(pds, 0x80, 1); // grid description, no bit map
    u(pds, 11, 1);   // temperature
    u(pds, 100, 1);  // isobaric
    u(pds, 500, 2);
    for (int v : {26, 12, 10, 0, 0}) u(pds, v, 1);  // year of century, month, day, hour, minute
    for (int v : {1, 0, 0, 0}) u(pds, v, 1);        // hours, P1, P2, time range
    u(pds, 0, 2);
    u(pds, 0, 1);
    u(pds, 21, 1);  // century
    u(pds, 0, 1);
    sgn(pds, 0, 2);  // decimal scale
    std::string gds;
    u(gds, 32, 3);
    u(gds, 0, 1);
    u(gds, 255, 1);
    u(gds, 0, 1);  // latitude/longitude
    u(gds, kNi, 2);
    u(gds, kNj, 2);
    sgn(gds, 32000, 3);
    sgn(gds, -100000, 3);
    u(gds, 0x80, 1);
    sgn(gds, 30000, 3);
    sgn(gds, -97000, 3);
    u(gds, 1000, 2);
    u(gds, 1000, 2);
    u(gds, 0, 1);  // west to east, north to south
    u(gds, 0, 4);
    std::string bds;
    const std::string data = packed();
    const int blen = 11 + static_cast<int>(data.size()) + 1;  // an even length
    u(bds, blen, 3);
    u(bds, 8, 1);  // simple packing, 8 unused bits at the end
    sgn(bds, 0, 2);
    u(bds, 0x42FA0000, 4);  // 250 as an IBM float
    u(bds, 8, 1);
    bds += data;
    bds += '\0';
    std::string msg = "GRIB";
    const size_t total = 8 + pds.size() + gds.size() + bds.size() + 4;
    u(msg, total, 3);
    u(msg, 1, 1);
    return msg + pds + gds + bds + "7777";
}

std::string section(int num, const std::string& body) {
    std::string s;
    u(s, 5 + body.size(), 4);
    u(s, num, 1);
    return s + body;
}

std::string edition2() {
    std::string s1;
    u(s1, 7, 2);
    u(s1, 0, 2);
    u(s1, 2, 1);
    u(s1, 1, 1);
    u(s1, 1, 1);
    u(s1, 2026, 2);
    for (int v : {12, 10, 0, 0, 0, 0, 1}) u(s1, v, 1);
    std::string s3;
    u(s3, 0, 1);
    u(s3, kNi * kNj, 4);
    u(s3, 0, 1);
    u(s3, 0, 1);
    u(s3, 0, 2);  // template 3.0
    u(s3, 6, 1);  // earth: sphere of 6371229 m
    for (int i = 0; i < 3; i++) {
        u(s3, 0, 1);
        u(s3, 0, 4);
    }
    u(s3, kNi, 4);
    u(s3, kNj, 4);
    u(s3, 0, 4);
    u(s3, 0xFFFFFFFF, 4);
    sgn(s3, 32000000, 4);
    sgn(s3, 260000000, 4);
    u(s3, 0x30, 1);
    sgn(s3, 30000000, 4);
    sgn(s3, 263000000, 4);
    u(s3, 1000000, 4);
    u(s3, 1000000, 4);
    u(s3, 0, 1);
    std::string s4;
    u(s4, 0, 2);
    u(s4, 0, 2);  // template 4.0
    for (int v : {0, 0, 2, 0, 96}) u(s4, v, 1);
    u(s4, 0, 2);
    u(s4, 0, 1);
    u(s4, 1, 1);  // hours
    u(s4, 0, 4);
    u(s4, 100, 1);
    u(s4, 0, 1);
    u(s4, 50000, 4);
    u(s4, 255, 1);
    u(s4, 0, 1);
    u(s4, 0, 4);
    std::string s5;
    u(s5, kNi * kNj, 4);
    u(s5, 0, 2);            // template 5.0
    u(s5, 0x437A0000, 4);   // 250 as an IEEE float
    sgn(s5, 0, 2);
    sgn(s5, 0, 2);
    u(s5, 8, 1);
    u(s5, 0, 1);
    std::string s6;
    u(s6, 255, 1);
    const std::string body = section(1, s1) + section(3, s3) + section(4, s4) + section(5, s5) + section(6, s6) +
                             section(7, packed());
    std::string msg = "GRIB";
    u(msg, 0, 2);
    u(msg, 0, 1);  // meteorological
    u(msg, 2, 1);
    u(msg, 16 + body.size() + 4, 8);
    return msg + body + "7777";
}

}  // namespace

std::string grib_product(int edition) { return edition == 2 ? edition2() : edition1(); }

std::vector<float> grib_values() {
    std::vector<float> v;
    for (int i = 0; i < kNi * kNj; i++) v.push_back(250.0f + static_cast<float>(i));
    return v;
}

}  // namespace fz
