// The processor's vector features, read with the cpuid instruction where
// the program asks, so that no start-up code of the runtime reads them for
// every run.
#include "foundation/cpu.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace {

struct Features {
    bool avx2 = false;
    bool fma = false;
    bool avx512 = false;
    bool vbmi = false;
};

Features probe() {
    Features f;
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    // The wide registers are usable only where the system saves them
    // (XCR0): the 256-bit halves for AVX, the mask and upper registers too
    // for AVX-512.
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return f;
    const bool fma = (c & bit_FMA) != 0;
    unsigned xlo = 0, xhi = 0;
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((xlo & 0x6) != 0x6) return f;
    const bool zmm = (xlo & 0xe6) == 0xe6;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    f.avx2 = (b & bit_AVX2) != 0;
    f.fma = fma;
    f.avx512 = zmm && (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL);
    f.vbmi = f.avx512 && (c & bit_AVX512VBMI);
#endif
    return f;
}

const Features& features() {
    static const Features f = probe();
    return f;
}

}  // namespace

bool zor_cpu_avx2() { return features().avx2; }
bool zor_cpu_avx2_fma() { return features().avx2 && features().fma; }
bool zor_cpu_avx512() { return features().avx512; }
bool zor_cpu_avx512_vbmi() { return features().vbmi; }
