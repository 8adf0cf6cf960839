// GRIB edition 2: the data representation, bit map and data sections of a
// field, unpacked into the grid record's values (north row first, x
// fastest, -9999 missing).
//
// Section 5 says how the values are packed: simple packing (template 5.0),
// complex packing (5.2), complex packing with spatial differencing (5.3),
// JPEG 2000 code streams (5.40, 5.40000) and run lengths of level values
// (5.200). Section 6 gives the bit map of the points that have values, or
// keeps the one of an earlier field of the message. Section 7 is read into
// memory whole and unpacked in three steps:
//   1. the packed values, in the order they are stored, into floats;
//   2. those values onto the points of the grid in scanning order, the
//      points absent from the bit map missing;
//   3. the points into their places in the array by the scanning mode
//      (columns east to west, rows south to north, columns consecutive,
//      rows alternating), rows of a thinned grid interpolated to the full
//      row length.
// Every length the sections give is checked against what the section
// holds before it is used, so a damaged field is refused with a message
// instead of being filled with whatever follows it.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "grib/grib_unpack.h"
#include "grib/j2k_decode.h"

namespace {

using grib_unpack::bits_at;
using grib_unpack::unpack;

const char* const kDs = "GRIB_DS";

// Sign bit and magnitude in two octets.
int sm16(const GribSection& sec, int k) {
    const int m = static_cast<int>(sec.u16(k) & 0x7fffu);
    return (sec.u(k) & 0x80) != 0 ? -m : m;
}

// ---- section 5 ----

// Why a field is refused; empty while it is not.
using Fault = std::string;

// A field being unpacked (below).
struct Field;

// One row per data representation template: its number, the octets of
// section 5 it needs, the title the trace prints (none for run lengths),
// the reader of its section-5 octets and the unpacker of its data section.
// The rows are listed with the unpackers, below.
struct DrsTemplate {
    int number;
    int min_len;
    const char* title;
    void (*read)(const GribSection&, GribState&);
    Fault (*unpack)(Field&);
};
const DrsTemplate& drs_template(int number);

// Reference value, binary and decimal scale and bits per value, in octets
// 12 to 20 of every template but run lengths.
void scales(const GribSection& sec, GribState& s) {
    s.ref = GRIB_ieee_float_conv(const_cast<unsigned char*>(sec.v.data()) + 11);
    const int e = sm16(sec, 16);
    s.dec_scale = sm16(sec, 18);
    s.sfac = static_cast<float>(std::ldexp(1.0, e));
    s.dscale = static_cast<float>(std::pow(10.0, -s.dec_scale));
    s.num_bits = static_cast<int>(sec.u(20));
    s.data_type = static_cast<int>(sec.u(21));
}

void trace_scales(const GribState& s, int bits) {
    MESS_print(M_DEBUG_C, "DRS-PTS: %d REF: %f SFAC: %f DSCL: %f NGREF: %d DTYPE: %d\n",
               static_cast<int>(s.data_pnts), s.ref, s.sfac, s.dscale, bits, s.data_type);
}

// Template 5.0.
void read_simple(const GribSection& sec, GribState& s) {
    scales(sec, s);
    trace_scales(s, s.num_bits);
}

// Templates 5.2 and 5.3: the groups, and the missing value management.
void complex_fields(const GribSection& sec, GribState& s) {
    scales(sec, s);
    s.num_bits_gref = s.num_bits;
    s.split_method = static_cast<int>(sec.u(22));
    s.miss_type = static_cast<int>(sec.u(23));
    s.miss1 = s.miss_type != 0 ? GRIB_ieee_float_conv(const_cast<unsigned char*>(sec.v.data()) + 23) : 0;
    s.miss2 = s.miss_type > 1 ? GRIB_ieee_float_conv(const_cast<unsigned char*>(sec.v.data()) + 27) : 0;
    s.num_group = static_cast<long>(sec.u32(32));
    s.ref_gwidth = static_cast<int>(sec.u(36));
    s.num_bits_gwidth = static_cast<int>(sec.u(37));
    s.ref_glen = static_cast<long>(sec.u32(38));
    s.inc_glen = static_cast<int>(sec.u(42));
    s.last_glen = static_cast<long>(sec.u32(43));
    s.num_bits_glen = static_cast<int>(sec.u(47));
}

void trace_complex(const GribState& s) {
    trace_scales(s, s.num_bits_gref);
    MESS_print(M_DEBUG_C, "SPLIT: %d NGRP: %d - MTYPE: %d MISS: %f\n", s.split_method,
               static_cast<int>(s.num_group), s.miss_type, s.miss1);
    MESS_print(M_DEBUG_C, "NWDTH: %d NLEN: %d - ORD: %d SPAT: %d\n", s.num_bits_gwidth, s.num_bits_glen, s.order,
               s.spat_bytes);
}

// Template 5.2.
void read_complex(const GribSection& sec, GribState& s) {
    complex_fields(sec, s);
    trace_complex(s);
}

// Template 5.3: also the order of the spatial differencing and the width
// of its descriptors.
void read_spatial(const GribSection& sec, GribState& s) {
    complex_fields(sec, s);
    s.order = static_cast<int>(sec.u(48));
    s.spat_bytes = static_cast<int>(sec.u(49));
    trace_complex(s);
}

// Templates 5.40 and 5.40000.
void read_jpeg(const GribSection& sec, GribState& s) {
    scales(sec, s);
    s.bpval = s.num_bits;
}

// Template 5.200: bits per value, the largest level index and the level
// values.
void read_run_length(const GribSection& sec, GribState& s) {
    s.num_bits = static_cast<int>(sec.u(12));
    s.max_val = static_cast<int>(sec.u16(13));
    s.num_map = static_cast<int>(sec.u16(15));
    s.dec_scale = static_cast<int>(sec.u(17));
    s.dscale = static_cast<float>(std::pow(10.0, -s.dec_scale));
    s.ref = 0;
    s.sfac = 1;
    MESS_print(M_DEBUG_C, "Bits: %d\n", s.num_bits);
    MESS_print(M_DEBUG_C, "Scale: %d %f\n", s.dec_scale, s.dscale);
    if (sec.len() < 17 + 2 * s.num_map) {
        s.drs_fault = "run-length template of " + std::to_string(sec.len()) + " octets lists fewer than its " +
                      std::to_string(s.num_map) + " levels";
        return;
    }
    const double scale = std::pow(10.0, -s.dec_scale);
    s.map.resize(static_cast<size_t>(s.num_map));
    for (int i = 0; i < s.num_map; i++) {
        s.map[i] = static_cast<float>(sec.u16(18 + 2 * i) * scale);
        MESS_print(M_DEBUG_C, "  Level: %f\n", s.map[i]);
    }
}

// A template the decoder does not read: its values are refused with the
// data section.
void read_nothing(const GribSection&, GribState&) {}

}  // namespace

int GRIB_DRS(int grd_fd, GRD_report*) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr) return 0;
    GribSection sec;
    s.have_drs = false;
    if (!grib_read_section_body(sec, 11, "GRIB_DRS", "data representation")) return 0;
    s.have_drs = true;
    s.drs_fault.clear();
    s.data_pnts = static_cast<long>(sec.u32(6));
    s.drs_temp = static_cast<int>(sec.u16(10));
    s.order = -1;
    s.spat_bytes = 0;
    s.miss_type = 0;
    s.map.clear();
    const DrsTemplate& t = drs_template(s.drs_temp);
    if (sec.len() < t.min_len) {
        s.drs_fault = "data representation template 5." + std::to_string(s.drs_temp) + " of " +
                      std::to_string(sec.len()) + " octets is shorter than its " + std::to_string(t.min_len);
        return 1;
    }
    if (t.title != nullptr) MESS_print(M_DEBUG_C, "%s\n", t.title);
    t.read(sec, s);
    return 1;
}

int GRIB_BMS(int grd_fd) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr) return 0;
    s.bms_fault.clear();
    GribSection sec;
    if (!grib_read_section_body(sec, 6, "GRIB_BMS", "bit map")) {
        s.bms_fault = "the bit map section cannot be read";
        return 0;
    }
    const int ind = static_cast<int>(sec.u(6));
    if (ind == 254) {
        // The bit map of an earlier field of the message stays in force.
        if (!s.bmb_in_message) {
            s.bms_fault = "bit map indicator 254 without an earlier bit map in the message";
            return 0;
        }
        MESS_print(M_DEBUG_C, "BMS reuse: %d %d %d\n", ind, static_cast<int>(s.bmb.size()), s.have_bmb ? 1 : 0);
        return s.have_bmb ? 1 : 0;
    }
    s.have_bmb = false;
    s.bmb_in_message = false;
    std::vector<unsigned char>().swap(s.bmb);
    if (ind == 255) return 0;
    if (ind != 0) {
        s.bms_fault = "predefined bit map " + std::to_string(ind) + " is not included in the message";
        return 0;
    }
    const long len = sec.len() - 6;
    if (len <= 0) return 0;
    MESS_print(M_DEBUG_C, "BMS: %d %d %d\n", ind, static_cast<int>(len), sec.len());
    s.bmb.assign(sec.v.begin() + 6, sec.v.end());
    s.have_bmb = true;
    s.bmb_in_message = true;
    return 1;
}

namespace {

// ---- packed bits ----

// The section's data after its five-octet header, followed by eight zero
// bytes so that any packed value can be read as one 64-bit load.
struct Packed {
    std::vector<unsigned char> buf;
    size_t len = 0;  // bytes of data
    const unsigned char* p() const { return buf.data(); }
    uint64_t bits() const { return static_cast<uint64_t>(len) * 8; }
};

// Values (R + X 2^E) 10^-D of the packed integers X, as floats; a value
// beyond the float range marks the field as out of range.
struct Scale {
    double a, b;  // R 10^-D and 2^E 10^-D
    bool range_error = false;
    explicit Scale(const GribState& s) {
        const double d = std::pow(10.0, -s.dec_scale);
        a = static_cast<double>(s.ref) * d;
        b = static_cast<double>(s.sfac) * d;
    }
    float operator()(double x) {
        const double v = a + x * b;
        if (!(std::fabs(v) <= FLT_MAX)) {
            range_error = true;
            return ZOR_MISS_F;
        }
        return static_cast<float>(v);
    }
    // True when every integer from 0 to top gives a float.
    bool fits(double top) const {
        return std::fabs(a) <= FLT_MAX && std::fabs(a + top * b) <= FLT_MAX && std::isfinite(b);
    }
};

Fault fault_of(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
Fault fault_of(const char* fmt, ...) {
    char text[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

// ---- 5.0 simple packing ----

// Why the data section cannot hold the values of simple packing; empty
// when it can.
Fault check_simple(const GribState& s, const Packed& d) {
    const long n = s.data_pnts;
    const int bits = s.num_bits;
    if (bits > 32) return fault_of("%d bits per value are more than 32", bits);
    if (static_cast<uint64_t>(n) * static_cast<uint64_t>(bits) > d.bits())
        return fault_of("the data section of %zu octets is shorter than %ld values of %d bits", d.len + 5, n, bits);
    return {};
}

// Packed values first to first + count - 1 into out: in one vector pass
// when every packed integer gives a float (`fits`), else one by one, a
// value beyond the float range marking the field in sc.
void simple_run(const GribState& s, const Packed& d, Scale& sc, bool fits, uint64_t first, size_t count,
                float* out) {
    const int bits = s.num_bits;
    const uint64_t pos = first * static_cast<uint64_t>(bits);
    if (fits && bits >= 1 && bits <= 31) {
        grib_unpack::unpack_scaled(d.p(), pos, count, bits, {false, 0, 0, 0, sc.a, sc.b}, out);
    } else if (fits) {
        const double a = sc.a, b = sc.b;
        unpack(d.p(), pos, count, bits,
               [&](size_t i, uint32_t x) { out[i] = static_cast<float>(a + static_cast<double>(x) * b); });
    } else {
        unpack(d.p(), pos, count, bits, [&](size_t i, uint32_t x) { out[i] = sc(x); });
    }
}

// ---- 5.2 and 5.3 complex packing ----

constexpr int64_t kNone = INT64_MIN;  // a missing value among the integers

// Octets of sign and magnitude.
int64_t signed_octets(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = (v << 8) | p[i];
    const uint64_t sign = uint64_t{1} << (8 * n - 1);
    return (v & sign) != 0 ? -static_cast<int64_t>(v & (sign - 1)) : static_cast<int64_t>(v);
}

uint64_t align8(uint64_t pos) { return (pos + 7) & ~uint64_t{7}; }

// The group descriptors of complex packing: each group's reference,
// width and length, and the bit position of the first group's values.
struct Groups {
    std::vector<uint32_t> ref, width, len;
    uint64_t pos = 0;
};

// The section-5 settings that complex packing can use; a fault when it
// cannot.
Fault check_complex(const GribState& s) {
    const long n = s.data_pnts;
    const uint64_t ng = static_cast<uint64_t>(s.num_group);
    if (s.order > 2) return fault_of("spatial differencing of order %d", s.order);
    if (s.order > 0 && (s.spat_bytes < 1 || s.spat_bytes > 4))
        return fault_of("spatial differencing descriptors of %d octets", s.spat_bytes);
    if (s.miss_type > 2) return fault_of("missing value management %d", s.miss_type);
    if (s.num_bits_gref > 32 || s.num_bits_gwidth > 32 || s.num_bits_glen > 32)
        return fault_of("group references, widths or lengths of more than 32 bits (%d, %d, %d)", s.num_bits_gref,
                        s.num_bits_gwidth, s.num_bits_glen);
    if (n > 0 && (ng == 0 || ng > static_cast<uint64_t>(n)))
        return fault_of("%llu groups for %ld values", static_cast<unsigned long long>(ng), n);
    return {};
}

// The three lists of group references, widths and lengths from bit pos,
// each from a byte boundary, checked against the n values and the data.
Fault read_groups(const GribState& s, const Packed& d, uint64_t pos, Groups& gr) {
    const long n = s.data_pnts;
    const uint64_t ng = static_cast<uint64_t>(s.num_group);
    const unsigned char* base = d.p();
    const uint64_t list_bits[3] = {ng * static_cast<uint64_t>(s.num_bits_gref),
                                   ng * static_cast<uint64_t>(s.num_bits_gwidth),
                                   ng * static_cast<uint64_t>(s.num_bits_glen)};
    uint64_t at[3];
    for (int i = 0; i < 3; i++) {
        at[i] = pos;
        pos = align8(pos + list_bits[i]);
    }
    if (pos > d.bits()) return fault_of("the data section is shorter than its %llu group descriptors",
                                        static_cast<unsigned long long>(ng));
    gr.ref.resize(ng);
    gr.width.resize(ng);
    gr.len.resize(ng);
    unpack(base, at[0], ng, s.num_bits_gref, [&](size_t i, uint32_t x) { gr.ref[i] = x; });
    bool wide = false;
    unpack(base, at[1], ng, s.num_bits_gwidth, [&](size_t i, uint32_t x) {
        const uint64_t w = uint64_t{x} + static_cast<uint64_t>(s.ref_gwidth);
        wide = wide || w > 32;
        gr.width[i] = static_cast<uint32_t>(std::min<uint64_t>(w, 33));
    });
    if (wide) return fault_of("group widths of more than 32 bits");
    uint64_t total = 0, value_bits = 0;
    bool long_group = false;
    unpack(base, at[2], ng, s.num_bits_glen, [&](size_t i, uint32_t x) {
        const uint64_t l = i + 1 == ng ? static_cast<uint64_t>(s.last_glen)
                                       : static_cast<uint64_t>(s.ref_glen) + uint64_t{x} * static_cast<uint64_t>(s.inc_glen);
        long_group = long_group || l > static_cast<uint64_t>(n);
        gr.len[i] = static_cast<uint32_t>(std::min<uint64_t>(l, static_cast<uint64_t>(n)));
        total += gr.len[i];
        value_bits += uint64_t{gr.len[i]} * gr.width[i];
    });
    if (long_group || total != static_cast<uint64_t>(n))
        return fault_of("group lengths add up to %s%llu, not to the %ld values", long_group ? "more than " : "",
                        static_cast<unsigned long long>(total), n);
    if (pos + value_bits > d.bits())
        return fault_of("the data section of %zu octets is shorter than its groups need", d.len + 5);
    gr.pos = pos;
    return {};
}

// The integers of every group into iv, missing values marked.
void group_integers(const GribState& s, const Packed& d, const Groups& gr, std::vector<int64_t>& iv) {
    const unsigned char* base = d.p();
    const int mt = s.miss_type;
    const uint64_t gref_all = (uint64_t{1} << s.num_bits_gref) - 1;
    uint64_t pos = gr.pos;
    size_t k = 0;
    for (size_t g = 0; g < gr.len.size(); g++) {
        const size_t l = gr.len[g];
        const int w = static_cast<int>(gr.width[g]);
        const int64_t r = gr.ref[g];
        int64_t* o = iv.data() + k;
        if (w == 0) {
            int64_t v = r;
            if (mt >= 1 && static_cast<uint64_t>(r) == gref_all) v = kNone;
            if (mt == 2 && static_cast<uint64_t>(r) + 1 == gref_all) v = kNone;
            std::fill(o, o + l, v);
        } else if (mt == 0) {
            unpack(base, pos, l, w, [&](size_t i, uint32_t x) { o[i] = int64_t{x} + r; });
        } else {
            const uint32_t all = static_cast<uint32_t>((uint64_t{1} << w) - 1);
            const uint32_t second = mt == 2 ? all - 1 : all;
            unpack(base, pos, l, w, [&](size_t i, uint32_t x) { o[i] = x == all || x == second ? kNone : x + r; });
        }
        pos += uint64_t{l} * static_cast<uint64_t>(w);
        k += l;
    }
}

// Spatial differencing of the given order undone over the values that are
// not missing; sums wrap rather than overflow on damaged data.
void undo_differences(int order, const int64_t first[2], int64_t minimum, std::vector<int64_t>& iv) {
    long kept = 0;
    uint64_t p1 = 0, p2 = 0;
    const uint64_t mn = static_cast<uint64_t>(minimum);
    for (int64_t& v : iv) {
        if (v == kNone) continue;
        uint64_t x;
        if (kept < order)
            x = static_cast<uint64_t>(first[kept]);
        else if (order == 1)
            x = static_cast<uint64_t>(v) + mn + p1;
        else
            x = static_cast<uint64_t>(v) + mn + 2 * p1 - p2;
        // (A sum that wraps onto the missing mark is moved off it.)
        v = static_cast<int64_t>(x);
        if (v == kNone) v++;
        p2 = p1;
        p1 = x;
        kept++;
    }
}

Fault complex(const GribState& s, const Packed& d, float* out) {
    const long n = s.data_pnts;
    Fault fault = check_complex(s);
    if (!fault.empty() || n == 0) return fault;
    // (The order stays -1 without spatial differencing.)
    const bool spatial = s.order > 0;

    // Extra descriptors: the first value(s) and the overall minimum.
    const unsigned char* base = d.p();
    int64_t first[2] = {0, 0}, minimum = 0;
    uint64_t pos = 0;
    if (spatial) {
        const int k = s.spat_bytes;
        if (static_cast<size_t>(k) * (s.order + 1) > d.len)
            return fault_of("the data section is shorter than its spatial differencing descriptors");
        first[0] = signed_octets(base, k);
        if (s.order == 2) first[1] = signed_octets(base + k, k);
        minimum = signed_octets(base + static_cast<size_t>(k) * s.order, k);
        pos = static_cast<uint64_t>(k) * (s.order + 1) * 8;
        MESS_print(M_DEBUG_C, "DS1 %d %d %d\n", static_cast<int>(first[0]), static_cast<int>(first[1]),
                   static_cast<int>(minimum));
    }
    Groups gr;
    fault = read_groups(s, d, pos, gr);
    if (!fault.empty()) return fault;
    // The integers' buffer is kept from one message to the next, as the
    // section's: memory taken anew and cleared costs more than the work.
    static std::vector<int64_t> iv;
    iv.resize(static_cast<size_t>(n));
    group_integers(s, d, gr, iv);
    if (spatial) undo_differences(s.order, first, minimum, iv);

    Scale sc(s);
    for (size_t i = 0; i < iv.size(); i++) out[i] = iv[i] == kNone ? ZOR_MISS_F : sc(static_cast<double>(iv[i]));
    return sc.range_error ? "values out of range" : Fault{};
}

// ---- 5.200 run lengths of level values ----

// The level values of the runs, level index 0 missing, until `need`
// values are written into out.
Fault run_length(const GribState& s, const Packed& d, long need, float* out) {
    const int bits = s.num_bits;
    MESS_print(M_DEBUG_D, "Template 7.200\n");
    if (bits < 1 || bits > 16) return fault_of("run lengths of %d bits per value", bits);
    const long mv = s.max_val;
    const uint64_t range = (uint64_t{1} << bits) - 1 > static_cast<uint64_t>(mv)
                               ? (uint64_t{1} << bits) - 1 - static_cast<uint64_t>(mv)
                               : 0;
    const uint64_t cap = static_cast<uint64_t>(need) + 1;  // runs are counted no further
    long written = 0;
    long level = -1;  // index of the run in progress
    uint64_t count = 0, mult = 1;
    Fault fault;
    auto flush = [&]() {
        if (level < 0) return;
        if (level > s.num_map) {
            if (fault.empty()) fault = fault_of("level index %ld beyond the %d levels", level, s.num_map);
            return;
        }
        const float v = level == 0 ? ZOR_MISS_F : s.map[static_cast<size_t>(level - 1)];
        const long n = static_cast<long>(std::min<uint64_t>(count, static_cast<uint64_t>(need - written)));
        std::fill(out + written, out + written + n, v);
        written += n;
    };
    const uint64_t nvals = d.bits() / static_cast<uint64_t>(bits);
    for (uint64_t i = 0; i < nvals; i++) {
        const long x = static_cast<long>(bits_at(d.p(), i * static_cast<uint64_t>(bits), bits));
        if (x <= mv) {
            flush();
            MESS_print(M_DEBUG_D, "cnt = %d new_val = %d val = %d\n", static_cast<int>(count), static_cast<int>(x),
                       static_cast<int>(level));
            level = x;
            count = 1;
            mult = 1;
        } else {
            count = std::min(cap, count + static_cast<uint64_t>(x - mv - 1) * mult);
            mult = std::min(cap, mult * range);
            MESS_print(M_DEBUG_D, "num = %d mult = %d new_val = %d\n", static_cast<int>(count),
                       static_cast<int>(mult), static_cast<int>(x));
        }
        if (written >= need) break;
    }
    flush();
    if (!fault.empty()) return fault;
    if (written < need) return fault_of("the runs cover %ld of the %ld points", written, need);
    return {};
}

// ---- grid points ----

// 1 when scan point i is present in the bit map.
inline int bit(const unsigned char* map, long i) { return (map[i >> 3] >> (7 - (i & 7))) & 1; }

long count_present(const unsigned char* map, long from, long to) {
    long c = 0;
    long i = from;
    for (; i < to && (i & 7) != 0; i++) c += bit(map, i);
    for (; i + 8 <= to; i += 8) c += __builtin_popcount(map[i >> 3]);
    for (; i < to; i++) c += bit(map, i);
    return c;
}

// The values onto the scan points from `from`, present points taking them
// in turn; pts is already missing everywhere.
void expand(const float* vals, const unsigned char* map, long from, long npts, float* pts) {
    long j = 0;
    long i = from;
    for (; i < npts && (i & 7) != 0; i++)
        if (bit(map, i)) pts[i] = vals[j++];
    for (; i + 8 <= npts; i += 8) {
        const unsigned b = map[i >> 3];
        if (b == 0xFF) {
            std::memcpy(pts + i, vals + j, 8 * sizeof(float));
            j += 8;
        } else if (b != 0) {
            for (int k = 0; k < 8; k++)
                if ((b >> (7 - k)) & 1) pts[i + k] = vals[j++];
        }
    }
    for (; i < npts; i++)
        if (bit(map, i)) pts[i] = vals[j++];
}

// True when the scan order is the array's own (rows from the north, west
// to east).
bool plain_order(const GribState& s) { return s.ydir == -1 && s.xdir == 1 && s.col_major == 0 && s.xalt == 0; }

// The array row that scan row j of a grid of ny rows fills, and whether
// its points run west to east there.
size_t array_row(const GribState& s, int j, int ny) { return static_cast<size_t>(s.ydir == -1 ? j : ny - 1 - j); }
bool row_forward(const GribState& s, int j) { return (s.xdir == 1) != (s.xalt != 0 && (j & 1) != 0); }

// Scan points into their places in the array.
void place(const GribState& s, const float* pts, int nx, int ny, float* g) {
    if (s.col_major == 0) {
        for (int j = 0; j < ny; j++) {
            const float* src = pts + static_cast<size_t>(j) * nx;
            float* dst = g + array_row(s, j, ny) * nx;
            if (row_forward(s, j))
                std::copy(src, src + nx, dst);
            else
                std::reverse_copy(src, src + nx, dst);
        }
        return;
    }
    // Points run along columns first.
    for (int j = 0; j < nx; j++) {
        const float* src = pts + static_cast<size_t>(j) * ny;
        const int col = s.xdir == 1 ? j : nx - 1 - j;
        const bool north_first = (s.ydir == -1) != (s.xalt != 0 && (j & 1) != 0);
        for (int k = 0; k < ny; k++) g[static_cast<size_t>(north_first ? k : ny - 1 - k) * nx + col] = src[k];
    }
}

// Rows of scan points already in the array in scan order, every point
// with a value, turned into their places: the same places as place() gives.
void place_in_place(const GribState& s, int nx, int ny, float* g) {
    for (int j = 0; j < ny; j++) {
        float* row = g + static_cast<size_t>(j) * nx;
        if (!row_forward(s, j)) std::reverse(row, row + nx);
    }
    if (s.ydir != -1)
        for (int j = 0; j < ny / 2; j++)
            std::swap_ranges(g + static_cast<size_t>(j) * nx, g + static_cast<size_t>(j + 1) * nx,
                             g + static_cast<size_t>(ny - 1 - j) * nx);
}

// Rows of a thinned grid, each of its own length in scan order,
// interpolated linearly to nx points.
void place_thinned(const GribState& s, const float* pts, int nx, int ny, float* g) {
    std::vector<float> row(static_cast<size_t>(nx));
    long b = 0;  // first point of the row
    for (int i = 0; i < ny; i++) {
        const int n = s.thin_rows[static_cast<size_t>(i)];
        const float* p = pts + b;
        MESS_print(M_DEBUG_D, "XX %d %d - %d\n", i, n, static_cast<int>(b));
        if (n <= 1) {
            std::fill(row.begin(), row.end(), n == 1 ? p[0] : ZOR_MISS_F);
        } else {
            float p0 = p[0], p1 = p[1];
            // The position along the row in steps of (n - 1)/(nx - 1), kept
            // as a whole numerator so that it meets each point exactly.
            const long den = nx - 1;
            long fnum = 0;
            int c = 2;
            for (int k = 0; k < nx; k++) {
                if (fnum >= den && c < n) {
                    p0 = p1;
                    p1 = p[c++];
                    fnum -= den;
                }
                const double f = static_cast<double>(fnum) / den;
                row[k] = p0 == ZOR_MISS_F || p1 == ZOR_MISS_F ? ZOR_MISS_F : static_cast<float>(f * p1 + (1 - f) * p0);
                fnum += n - 1;
            }
        }
        float* dst = g + array_row(s, i, ny) * nx;
        if (row_forward(s, i))
            std::copy(row.begin(), row.end(), dst);
        else
            std::reverse_copy(row.begin(), row.end(), dst);
        b += n;
    }
}

// ---- the data section ----

// A field being unpacked: its packed data, the points of its grid and
// where their values go. An unpacker asks for the room of its values once
// it knows at which scan point they begin.
struct Field {
    const GribState& s;
    const Packed& d;
    int nx, ny;
    long npts;                 // scan points
    const unsigned char* map;  // the bit map; null when every point has a value
    float* g;                  // the grid
    long from = 0;             // the scan point of the first value
    long present = 0;          // the points from there that take a value
    bool direct = false;       // the values go straight into g
    bool in_place = false;     // ... in scan order, turned into their places there
    float* pts = nullptr;      // the points in scan order
    float* vals = nullptr;     // the values in their packed order
    std::vector<float> pts_buf, vals_buf;

    Field(const GribState& st, const Packed& pd, int x, int y, long n, const unsigned char* m, float* grid)
        : s(st), d(pd), nx(x), ny(y), npts(n), map(m), g(grid) {}

    // Room for the values of the `present` points from scan point `first`
    // on. When `counted`, the number of packed values the section gives
    // must be that number of points.
    Fault start(long first, bool counted, float** out) {
        from = first;
        present = map != nullptr ? count_present(map, from, npts) : npts - from;
        if (counted && s.data_pnts != present)
            return fault_of("%ld packed values for the %ld points %s", s.data_pnts, present,
                            map != nullptr ? "present in the bit map" : "of the grid");
        // The points in scan order: the array itself when every point has
        // a value and the rows run along rows of the array (turned into
        // their places there afterwards where the order differs). Every
        // way fills every point of the array.
        direct = !s.thin && map == nullptr && from == 0 && s.col_major == 0;
        in_place = direct && !plain_order(s);
        pts = g;
        if (!direct) {
            pts_buf.assign(static_cast<size_t>(npts), ZOR_MISS_F);
            pts = pts_buf.data();
        }
        // The packed values in order: straight onto the points without a
        // bit map.
        if (map == nullptr) {
            vals = pts + from;
        } else {
            vals_buf.resize(static_cast<size_t>(present));
            vals = vals_buf.data();
        }
        *out = vals;
        return {};
    }

    // The values onto their points, and the points into their places.
    void finish() {
        if (map != nullptr) expand(vals, map, from, npts, pts);
        if (in_place) place_in_place(s, nx, ny, g);
        if (direct) return;
        if (s.thin)
            place_thinned(s, pts, nx, ny, g);
        else
            place(s, pts, nx, ny, g);
    }
};

Fault unpack_simple(Field& f) {
    float* out = nullptr;
    Fault fault = f.start(0, true, &out);
    if (fault.empty()) fault = check_simple(f.s, f.d);
    if (!fault.empty()) return fault;
    Scale sc(f.s);
    const bool fits = sc.fits(std::ldexp(1.0, f.s.num_bits) - 1);
    if (f.in_place) {
        // Every point has a value and the rows are the array's in another
        // order: each row is unpacked straight into its place and turned
        // there while it is in the cache, rather than the whole array
        // being moved after. The array is filled from its first row on,
        // so that its memory is written forwards whatever the scan order.
        for (int k = 0; k < f.ny; k++) {
            const int j = f.s.ydir == -1 ? k : f.ny - 1 - k;  // the scan row of array row k
            float* row = f.g + array_row(f.s, j, f.ny) * static_cast<size_t>(f.nx);
            simple_run(f.s, f.d, sc, fits, static_cast<uint64_t>(j) * static_cast<uint64_t>(f.nx),
                       static_cast<size_t>(f.nx), row);
            if (!row_forward(f.s, j)) std::reverse(row, row + f.nx);
        }
        f.in_place = false;
    } else {
        simple_run(f.s, f.d, sc, fits, 0, static_cast<size_t>(f.s.data_pnts), out);
    }
    return sc.range_error ? "values out of range" : Fault{};
}

Fault unpack_complex(Field& f) {
    float* out = nullptr;
    const Fault fault = f.start(0, true, &out);
    return fault.empty() ? complex(f.s, f.d, out) : fault;
}

// Run lengths fill the points however many runs the section counts.
Fault unpack_run_length(Field& f) {
    float* out = nullptr;
    const Fault fault = f.start(0, false, &out);
    return fault.empty() ? run_length(f.s, f.d, f.present, out) : fault;
}

// A JPEG 2000 code stream: its image may be placed at an offset on a
// regular grid; without bits or data the field is its reference value.
Fault unpack_jpeg(Field& f) {
    const GribState& s = f.s;
    const bool constant = s.num_bits == 0 || f.d.len == 0;
    J2kImage image;
    long from = 0;
    if (!constant) {
        if (!image.decode(f.d.p(), f.d.len, s.data_pnts)) {
            MESS_print(M_WARN, "jpc_decode error\n");
            return "the JPEG 2000 code stream cannot be decoded";
        }
        MESS_print(M_DEBUG_C, "JAS %d %d = %d %d = %d %d = %d\n", image.x0(), image.y0(), image.x0() + image.width(),
                   image.y0() + image.height(), image.width(), image.height(), static_cast<int>(s.data_pnts));
        if (static_cast<long>(image.width()) * image.height() != s.data_pnts)
            return fault_of("JPEG 2000 image of %d x %d samples for %ld values", image.width(), image.height(),
                            s.data_pnts);
        if (!s.thin) from = static_cast<long>(image.y0()) * f.nx + image.x0();
        if (from > f.npts) return fault_of("JPEG 2000 image placed at %d, %d beyond the grid", image.x0(), image.y0());
    }
    float* out = nullptr;
    const Fault fault = f.start(from, true, &out);
    if (!fault.empty()) return fault;
    Scale sc(s);
    if (constant) {
        const float c = sc(0);
        std::fill(out, out + f.present, c);
    } else {
        // A block of samples that all give floats is scaled in one vector
        // loop. The block is small enough to stay in the cache between
        // the look at its range and the scaling, so the samples are
        // fetched from memory once.
        constexpr size_t kBlock = 4096;
        const size_t n = static_cast<size_t>(f.present);
        for (size_t k = 0; k < n; k += kBlock) {
            const int32_t* smp = image.samples() + k;
            const size_t m = std::min(kBlock, n - k);
            int32_t lo = 0, hi = 0;
            grib_unpack::value_range(smp, m, &lo, &hi);
            if (sc.fits(lo) && sc.fits(hi))
                grib_unpack::scale_values(smp, m, {false, 0, 0, 0, sc.a, sc.b}, out + k);
            else
                for (size_t i = 0; i < m; i++) out[k + i] = sc(smp[i]);
        }
    }
    return sc.range_error ? "values out of range" : Fault{};
}

Fault unpack_nothing(Field& f) {
    float* out = nullptr;
    const Fault fault = f.start(0, true, &out);
    return fault.empty() ? fault_of("data representation template 5.%d is not decoded", f.s.drs_temp) : fault;
}

// ---- the templates ----

// The last row stands for every template the decoder does not unpack.
constexpr DrsTemplate kDrsTemplates[] = {
    {0, 21, "Grid point - simple packing", read_simple, unpack_simple},
    {2, 47, "Grid point - complex packing", read_complex, unpack_complex},
    {3, 49, "Grid point - complex packing and spatial differencing", read_spatial, unpack_complex},
    {40, 20, "JPEG2000 data compression", read_jpeg, unpack_jpeg},
    {40000, 20, "JPEG2000 data compression", read_jpeg, unpack_jpeg},
    {200, 17, nullptr, read_run_length, unpack_run_length},
    {-1, 0, nullptr, read_nothing, unpack_nothing},
};

const DrsTemplate& drs_template(int number) { return grib_template(kDrsTemplates, number); }

// Unpacks the field into g (nx times ny floats); a fault when it cannot.
Fault unpack_field(GribState& s, const Packed& d, int nx, int ny, float* g) {
    long npts = static_cast<long>(nx) * ny;
    if (s.thin) {
        npts = 0;
        for (int n : s.thin_rows) npts += n;
    }
    const unsigned char* map = s.have_bmb ? s.bmb.data() : nullptr;
    if (map != nullptr && static_cast<uint64_t>(s.bmb.size()) * 8 < static_cast<uint64_t>(npts))
        return fault_of("the bit map of %zu octets is shorter than the %ld points of the grid", s.bmb.size(), npts);
    Field f{s, d, nx, ny, npts, map, g};
    const Fault fault = drs_template(s.drs_temp).unpack(f);
    if (!fault.empty()) return fault;
    f.finish();
    return {};
}

}  // namespace

int GRIB_DS(int grd_fd, GRD_report* grd) {
    GribState& s = grib_state();
    if (grib_fetch(grd_fd) == nullptr || grd == nullptr) return 0;
    grd->domain = s.dv;
    s.bmoff = 0;
    auto refuse = [&](const char* reason) {
        grib_refuse(kDs, "%s", reason);
        std::free(grd->grid);
        grd->grid = nullptr;
        return 0;
    };
    if (!s.have_drs) return refuse("data section without a data representation section before it");
    if (!s.drs_fault.empty()) return refuse(s.drs_fault.c_str());
    if (!s.bms_fault.empty()) return refuse(s.bms_fault.c_str());
    const Domain& dom = s.dv;
    const int nx = dom.nx, ny = dom.ny;
    if (nx == ZOR_MISS || ny == ZOR_MISS || nx < 1 || ny < 1 || dom.proj == ZOR_MISS) {
        const std::string why = "no domain for grid template 3." + std::to_string(s.gdt);
        return refuse(why.c_str());
    }
    if (static_cast<long long>(nx) * ny > GRD_MAX_POINTS) {
        const std::string why = "grid of " + std::to_string(nx) + "x" + std::to_string(ny) + " points is too large";
        return refuse(why.c_str());
    }
    if (!std::isfinite(s.ref)) return refuse("reference value out of range");

    // The section's buffer is kept from one message to the next: memory
    // taken anew and cleared costs more than the unpacking.
    static Packed d;
    const long len = GRIB_get_slen() - 5L;
    try {
        if (d.buf.size() < static_cast<size_t>(len) + 8) d.buf.resize(static_cast<size_t>(len) + 8);
    } catch (const std::bad_alloc&) {
        return refuse("no memory for the data section");
    }
    d.len = static_cast<size_t>(len);
    std::memset(d.buf.data() + len, 0, 8);
    if (!grib_read_bytes(d.buf.data(), len, kDs, "data section")) {
        std::free(grd->grid);
        grd->grid = nullptr;
        return 0;
    }

    const size_t n = static_cast<size_t>(nx) * ny;
    float* g = grd->grid != nullptr ? static_cast<float*>(std::realloc(grd->grid, n * sizeof(float)))
                                    : static_cast<float*>(std::malloc(n * sizeof(float)));
    if (g == nullptr) return refuse("no memory for the values");
    grd->grid = g;
    Fault fault;
    try {
        fault = unpack_field(s, d, nx, ny, g);
    } catch (const std::bad_alloc&) {
        fault = "no memory to unpack the values";
    }
    if (!fault.empty()) return refuse(fault.c_str());
    return 1;
}
