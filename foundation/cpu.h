// What the processor offers the vector loops, and the system saves for
// them: asked once, on first use.
#ifndef ZOR_CPU_H
#define ZOR_CPU_H

// 256-bit integer vectors (AVX2).
bool zor_cpu_avx2();
// AVX2 with fused multiply-add.
bool zor_cpu_avx2_fma();
// 512-bit vectors with byte, word and 128/256-bit forms (AVX-512 F, BW, VL).
bool zor_cpu_avx512();
// Those with the byte permutes (AVX-512 VBMI).
bool zor_cpu_avx512_vbmi();

#endif
