#include "fuzz/grib_make.h"

#include <cstdint>
#include <initializer_list>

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

// One field of a section: its value, its width in octets, and whether it
// is written as sign and magnitude.
struct Field {
    long long v;
    int width;
    bool sign = false;
};

Field signed_field(long long v, int width) { return {v, width, true}; }

void put(std::string& s, std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
        if (f.sign)
            sgn(s, static_cast<long>(f.v), f.width);
        else
            u(s, static_cast<uint64_t>(f.v), f.width);
    }
}

std::string edition1() {
    std::string pds;
    put(pds, {{28, 3},
              {2, 1},     // table version
              {7, 1},     // centre
              {96, 1},    // process
              {255, 1},   // grid: described
              {0x80, 1},  // grid description, no bit map
              {11, 1},    // temperature
              {100, 1},   // isobaric
              {500, 2},
              {26, 1}, {12, 1}, {10, 1}, {0, 1}, {0, 1},  // year of century, month, day, hour, minute
              {1, 1}, {0, 1}, {0, 1}, {0, 1},             // hours, P1, P2, time range
              {0, 2}, {0, 1},
              {21, 1},  // century
              {0, 1}, signed_field(0, 2)});  // decimal scale
    std::string gds;
    put(gds, {{32, 3}, {0, 1}, {255, 1},
              {0, 1},  // latitude/longitude
              {kNi, 2}, {kNj, 2}, signed_field(32000, 3), signed_field(-100000, 3), {0x80, 1},
              signed_field(30000, 3), signed_field(-97000, 3), {1000, 2}, {1000, 2},
              {0, 1},  // west to east, north to south
              {0, 4}});
    std::string bds;
    const std::string data = packed();
    const int blen = 11 + static_cast<int>(data.size()) + 1;  // an even length
    put(bds, {{blen, 3},
              {8, 1},  // simple packing, 8 unused bits at the end
              signed_field(0, 2),
              {0x42FA0000, 4},  // 250 as an IBM float
              {8, 1}});
    bds += data;
    bds += '\0';
    std::string msg = "GRIB";
    const size_t total = 8 + pds.size() + gds.size() + bds.size() + 4;
    put(msg, {{static_cast<long long>(total), 3}, {1, 1}});
    return msg + pds + gds + bds + "7777";
}

std::string section(int num, const std::string& body) {
    std::string s;
    put(s, {{static_cast<long long>(5 + body.size()), 4}, {num, 1}});
    return s + body;
}

std::string edition2() {
    std::string s1;
    put(s1, {{7, 2}, {0, 2}, {2, 1}, {1, 1}, {1, 1}, {2026, 2}, {12, 1}, {10, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},
             {1, 1}});
    std::string s3;
    put(s3, {{0, 1}, {kNi * kNj, 4}, {0, 1}, {0, 1},
             {0, 2},  // template 3.0
             {6, 1},  // earth: sphere of 6371229 m
             {0, 1}, {0, 4}, {0, 1}, {0, 4}, {0, 1}, {0, 4},
             {kNi, 4}, {kNj, 4}, {0, 4}, {0xFFFFFFFF, 4}, signed_field(32000000, 4), signed_field(260000000, 4),
             {0x30, 1}, signed_field(30000000, 4), signed_field(263000000, 4), {1000000, 4}, {1000000, 4}, {0, 1}});
    std::string s4;
    put(s4, {{0, 2},
             {0, 2},  // template 4.0
             {0, 1}, {0, 1}, {2, 1}, {0, 1}, {96, 1}, {0, 2}, {0, 1},
             {1, 1},  // hours
             {0, 4}, {100, 1}, {0, 1}, {50000, 4}, {255, 1}, {0, 1}, {0, 4}});
    std::string s5;
    put(s5, {{kNi * kNj, 4},
             {0, 2},           // template 5.0
             {0x437A0000, 4},  // 250 as an IEEE float
             signed_field(0, 2), signed_field(0, 2), {8, 1}, {0, 1}});
    std::string s6;
    put(s6, {{255, 1}});
    const std::string body = section(1, s1) + section(3, s3) + section(4, s4) + section(5, s5) + section(6, s6) +
                             section(7, packed());
    std::string msg = "GRIB";
    put(msg, {{0, 2},
              {0, 1},  // meteorological
              {2, 1}, {static_cast<long long>(16 + body.size() + 4), 8}});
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
