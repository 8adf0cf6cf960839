// GRIB bit reading: packed unsigned values of any width up to 32 bits, the
// test that judges packed data corrupt by the jumps between successive
// values of a row, the bit-map reader, and the number formats of the
// sections (IBM and IEEE single precision, binary scale factors).
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
#include <immintrin.h>
// The vector paths round every value as the plain loop does: no product and
// sum fused into one multiply-add, which this compiler would make by
// default wherever the target has it.
#pragma clang fp contract(off)
#else
// The 512-bit intrinsics of some compilers start their results from an
// undefined vector, which the uninitialised-use warning takes for a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#endif

#include "foundation/cpu.h"
#include "foundation/mess.h"
#include "grib/grib.h"
#include "grib/grib_internal.h"
#include "grib/grib_unpack.h"

namespace {

[[gnu::always_inline]] inline void scale_body(const int32_t* x, size_t n, const grib_unpack::Scaling& sc,
                                              float* out) {
    if (sc.two_step) {
        const double ref = sc.ref, sfac = sc.sfac, dscale = sc.dscale;
        for (size_t i = 0; i < n; i++) out[i] = static_cast<float>((ref + static_cast<double>(x[i]) * sfac) * dscale);
    } else {
        const double a = sc.a, b = sc.b;
        for (size_t i = 0; i < n; i++) out[i] = static_cast<float>(a + static_cast<double>(x[i]) * b);
    }
}

void scale_any(const int32_t* x, size_t n, const grib_unpack::Scaling& sc, float* out) { scale_body(x, n, sc, out); }

// The least and greatest of n integers and 0.
[[gnu::always_inline]] inline void range_body(const int32_t* x, size_t n, int32_t* lo, int32_t* hi) {
    int32_t a = 0, b = 0;
    for (size_t i = 0; i < n; i++) {
        a = x[i] < a ? x[i] : a;
        b = x[i] > b ? x[i] : b;
    }
    *lo = a;
    *hi = b;
}

void range_any(const int32_t* x, size_t n, int32_t* lo, int32_t* hi) { range_body(x, n, lo, hi); }

// The value of the big-endian integer of kBytes octets (1 or 2) at p.
template <int kBytes>
[[gnu::always_inline]] inline uint32_t be_at(const unsigned char* p) {
    if constexpr (kBytes == 1)
        return p[0];
    else
        return (uint32_t{p[0]} << 8) | p[1];
}

// Whole-octet values scaled straight from the packed bytes, in one pass.
template <int kBytes>
[[gnu::always_inline]] inline void octets_body(const unsigned char* p, size_t n, const grib_unpack::Scaling& sc,
                                               float* out) {
    if (sc.two_step) {
        const double ref = sc.ref, sfac = sc.sfac, dscale = sc.dscale;
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<float>((ref + static_cast<double>(be_at<kBytes>(p + kBytes * i)) * sfac) * dscale);
    } else {
        const double a = sc.a, b = sc.b;
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<float>(a + static_cast<double>(be_at<kBytes>(p + kBytes * i)) * b);
    }
}

void octets_any(const unsigned char* p, size_t n, int bytes, const grib_unpack::Scaling& sc, float* out) {
    if (bytes == 1)
        octets_body<1>(p, n, sc, out);
    else
        octets_body<2>(p, n, sc, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Wider vectors where the processor has them; no fused multiply-add, so
// that every value rounds as in the plain loop.
__attribute__((target("avx2"))) void scale_avx2(const int32_t* x, size_t n, const grib_unpack::Scaling& sc,
                                                float* out) {
    scale_body(x, n, sc, out);
}
__attribute__((target("avx2"))) void range_avx2(const int32_t* x, size_t n, int32_t* lo, int32_t* hi) {
    range_body(x, n, lo, hi);
}
__attribute__((target("avx2"))) void octets_avx2(const unsigned char* p, size_t n, int bytes,
                                                 const grib_unpack::Scaling& sc, float* out) {
    if (bytes == 1)
        octets_body<1>(p, n, sc, out);
    else
        octets_body<2>(p, n, sc, out);
}
// Eight doubles to a vector where the processor has them; its fused
// multiply-add is kept out for the same rounding. The compilers ask for
// the full vector width each in its own words.
#if defined(__clang__)
#define ZOR_AVX512_TARGET(features) __attribute__((target(features), min_vector_width(512)))
#else
#define ZOR_AVX512_TARGET(features) \
    __attribute__((target(features ",prefer-vector-width=512"), optimize("fp-contract=off")))
#endif
#define ZOR_AVX512 ZOR_AVX512_TARGET("avx512f,avx512bw,avx512vl")
ZOR_AVX512 void scale_avx512(const int32_t* x, size_t n, const grib_unpack::Scaling& sc, float* out) {
    scale_body(x, n, sc, out);
}
ZOR_AVX512 void range_avx512(const int32_t* x, size_t n, int32_t* lo, int32_t* hi) { range_body(x, n, lo, hi); }
ZOR_AVX512 void octets_avx512(
    const unsigned char* p, size_t n, int bytes, const grib_unpack::Scaling& sc, float* out) {
    if (bytes == 1)
        octets_body<1>(p, n, sc, out);
    else
        octets_body<2>(p, n, sc, out);
}
bool has_avx512() {
    return zor_cpu_avx512();
}
bool has_avx2() {
    return zor_cpu_avx2();
}

// Groups of eight values of `bits` bits (1 to 25) from p, which starts a
// value on a byte boundary: a group fills `bits` whole bytes, so the
// eight values sit at the same byte offsets and shifts in every group.
// Each half of a group is read with one 16-byte load, its bytes moved into
// four big-endian words by one shuffle and the values shifted out. Only
// the groups whose loads end within `readable` bytes of p; their count
// of values.
__attribute__((target("avx2"))) size_t groups_avx2(const unsigned char* p, size_t n, int bits, size_t readable,
                                                   int32_t* x) {
    const size_t half = static_cast<size_t>(4 * bits) >> 3;  // byte offset of the second half
    alignas(32) unsigned char ctrl[32];
    alignas(32) int32_t shift[8];
    for (int k = 0; k < 8; k++) {
        const int bit = k * bits, off = (bit >> 3) - (k >= 4 ? static_cast<int>(half) : 0);
        for (int t = 0; t < 4; t++) ctrl[(k & 3) * 4 + t + (k >= 4 ? 16 : 0)] = static_cast<unsigned char>(off + 3 - t);
        shift[k] = bit & 7;
    }
    const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(ctrl));
    const __m256i sh = _mm256_load_si256(reinterpret_cast<const __m256i*>(shift));
    const __m128i down = _mm_cvtsi32_si128(32 - bits);
    size_t done = 0;
    for (const unsigned char* q = p; done + 8 <= n && static_cast<size_t>(q - p) + half + 16 <= readable;
         done += 8, q += bits) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + half));
        __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        v = _mm256_shuffle_epi8(v, c);
        v = _mm256_srl_epi32(_mm256_sllv_epi32(v, sh), down);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + done), v);
    }
    return done;
}

// Groups of sixteen values of `bits` bits (1 to 25) from p, which starts a
// value on a byte boundary, scaled into out in the same pass: a group
// fills 2 * bits whole bytes, so its values sit at the same byte offsets
// and shifts in every group. One byte permutation puts the four bytes
// holding each value into a big-endian word, the values are shifted out
// and turned into doubles, scaled as the plain formula does (no fused
// multiply-add) and rounded to float. Only the groups whose bytes lie
// within `readable` bytes of p; their count of values.
#define ZOR_AVX512_VBMI ZOR_AVX512_TARGET("avx512f,avx512bw,avx512vl,avx512vbmi")
// Eight integers scaled as above and rounded to float.
ZOR_AVX512_VBMI inline __m256 scale8_avx512(__m256i x, bool two, __m512d m1, __m512d a1, __m512d m2) {
    __m512d v = _mm512_add_pd(a1, _mm512_mul_pd(_mm512_cvtepi32_pd(x), m1));
    if (two) v = _mm512_mul_pd(v, m2);
    return _mm512_cvtpd_ps(v);
}
ZOR_AVX512_VBMI size_t scaled_groups_avx512(const unsigned char* p, size_t n, int bits, size_t readable,
                                            const grib_unpack::Scaling& sc, float* out) {
    alignas(64) unsigned char ctrl[64];
    alignas(64) int32_t shift[16];
    for (int k = 0; k < 16; k++) {
        const int bit = k * bits;
        for (int t = 0; t < 4; t++) ctrl[k * 4 + t] = static_cast<unsigned char>((bit >> 3) + 3 - t);
        shift[k] = bit & 7;
    }
    const size_t need = static_cast<size_t>((15 * bits) >> 3) + 4;  // bytes a group's words reach
    const __mmask64 load = need >= 64 ? ~__mmask64{0} : (__mmask64{1} << need) - 1;
    const __m512i c = _mm512_load_si512(ctrl);
    const __m512i sh = _mm512_load_si512(shift);
    const __m128i down = _mm_cvtsi32_si128(32 - bits);
    const bool two = sc.two_step;
    const __m512d m1 = _mm512_set1_pd(two ? sc.sfac : sc.b), a1 = _mm512_set1_pd(two ? sc.ref : sc.a),
                  m2 = _mm512_set1_pd(sc.dscale);
    size_t done = 0;
    for (const unsigned char* q = p; done + 16 <= n && static_cast<size_t>(q - p) + need <= readable;
         done += 16, q += 2 * bits) {
        __m512i v = _mm512_permutexvar_epi8(c, _mm512_maskz_loadu_epi8(load, q));
        v = _mm512_srl_epi32(_mm512_sllv_epi32(v, sh), down);
        _mm256_storeu_ps(out + done, scale8_avx512(_mm512_castsi512_si256(v), two, m1, a1, m2));
        _mm256_storeu_ps(out + done + 8, scale8_avx512(_mm512_extracti64x4_epi64(v, 1), two, m1, a1, m2));
    }
    return done;
}
bool has_avx512_vbmi() {
    static const bool yes = zor_cpu_avx512_vbmi();
    return yes;
}
#endif

}  // namespace

size_t grib_unpack::unpack_groups(const unsigned char* p, size_t n, int bits, size_t readable, int32_t* x) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (bits >= 1 && bits <= 25 && has_avx2()) return groups_avx2(p, n, bits, readable, x);
#endif
    (void)p, (void)n, (void)bits, (void)readable, (void)x;
    return 0;
}

size_t grib_unpack::unpack_scaled_groups(const unsigned char* p, size_t n, int bits, size_t readable,
                                         const Scaling& sc, float* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (bits >= 1 && bits <= 25 && has_avx512_vbmi()) return scaled_groups_avx512(p, n, bits, readable, sc, out);
#endif
    (void)p, (void)n, (void)bits, (void)readable, (void)sc, (void)out;
    return 0;
}

void grib_unpack::scale_values(const int32_t* x, size_t n, const Scaling& sc, float* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx512()) return scale_avx512(x, n, sc, out);
    if (has_avx2()) return scale_avx2(x, n, sc, out);
#endif
    scale_any(x, n, sc, out);
}

void grib_unpack::value_range(const int32_t* x, size_t n, int32_t* lo, int32_t* hi) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx512()) return range_avx512(x, n, lo, hi);
    if (has_avx2()) return range_avx2(x, n, lo, hi);
#endif
    range_any(x, n, lo, hi);
}

void grib_unpack::scale_octets(const unsigned char* p, size_t n, int bytes, const Scaling& sc, float* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx512()) return octets_avx512(p, n, bytes, sc, out);
    if (has_avx2()) return octets_avx2(p, n, bytes, sc, out);
#endif
    octets_any(p, n, bytes, sc, out);
}

void grib_bits_from_memory(const unsigned char* p, const unsigned char* end) {
    GribState& s = grib_state();
    s.mem = p;
    s.mem_end = end;
    s.overrun = false;
    s.temp_data = 0;
    s.data_bits = 0;
}

void grib_bits_from_stream() {
    GribState& s = grib_state();
    s.mem = nullptr;
    s.mem_end = nullptr;
}

void grib_set_bits(int bpval) {
    GribState& s = grib_state();
    s.bpval = bpval;
    s.bit_mask = bpval >= 64 ? ~uint64_t{0} : (uint64_t{1} << bpval) - 1;
    s.temp_data = 0;
    s.data_bits = 0;
}

void grib_new_row() {
    GribState& s = grib_state();
    for (int& v : s.valid_data) v = 0;
    s.bad_test = 0;
}

void grib_bad_test(GribState& s, int64_t value) {
    const int slot = s.bad_test % 20;
    s.valid_data[slot] = 0;
    if (s.bad_test > 0 && s.prev_val >= 0 && std::llabs(s.prev_val - value) > s.bad_limit) {
        s.valid_data[slot] = 1;
        int count = 0;
        for (int v : s.valid_data) count += v;
        if (count > s.bad_max) s.bad = 1;
        MESS_print(M_DEBUG_D, "BAD: %6d %6d %6d %2d %2d\n", static_cast<int>(s.bad_limit),
                   static_cast<int>(s.prev_val), static_cast<int>(value), count, s.bad);
    }
    s.bad_test++;
}

namespace {

// A double as a float; values beyond the float range become infinite
// (the callers refuse them) rather than an undefined conversion.
float to_float(double v) {
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

}  // namespace

int GRIB_bit_read(int grd_fd) {
    GribState& s = grib_state();
    FILE* f = nullptr;
    if (s.mem == nullptr) {
        GRIB_stream* gf = grib_fetch(grd_fd);
        if (gf == nullptr) return -1;
        f = gf->file;
    }
    return static_cast<int>(grib_read_bits(s, f));
}

int GRIB_BMB_read() {
    GribState& s = grib_state();
    if (!s.have_bmb) return 1;
    const long byte = s.bmoff / 8;
    const int bit = 7 - static_cast<int>(s.bmoff % 8);
    s.bmoff++;
    if (byte >= static_cast<long>(s.bmb.size())) {
        // The map ends before the grid: the point is taken as absent and the
        // product is refused by its decoder.
        s.bmb_overrun = true;
        return 0;
    }
    return (s.bmb[byte] >> bit) & 1;
}

float GRIB_flt_conv(unsigned char* pc) {
    if (pc == nullptr || pc[0] == 0) return 0;
    const double frac = pc[1] / 256.0 + pc[2] / 65536.0 + pc[3] / 16777216.0;
    const double v = std::ldexp(frac, 4 * ((pc[0] & 0x7f) - 64));
    return to_float((pc[0] & 0x80) != 0 ? -v : v);
}

float GRIB_scl_conv(unsigned char* pc) {
    if (pc == nullptr || (pc[0] == 0 && pc[1] == 0)) return 1;
    const int mag = ((pc[0] & 0x7f) << 8) | pc[1];
    return to_float(std::ldexp(1.0, (pc[0] & 0x80) != 0 ? -mag : mag));
}

float GRIB_ieee_float_conv(unsigned char* pc) {
    if (pc == nullptr || pc[0] == 0) return 0;
    const int exp = (((pc[0] & 0x7f) << 1) | (pc[1] >> 7)) - 127;
    const double frac = (((pc[1] & 0x7f) << 16) | (pc[2] << 8) | pc[3]) / 8388608.0 + 1;
    const double v = std::ldexp(frac, exp);
    return to_float((pc[0] & 0x80) != 0 ? -v : v);
}

int GRIB_set_max_bad(int val) {
    grib_state().bad_max = val;
    return 0;
}

int GRIB_get_max_bad() { return grib_state().bad_max; }
