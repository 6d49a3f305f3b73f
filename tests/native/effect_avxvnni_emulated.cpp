// SPDX-License-Identifier: Apache-2.0
// The AVX-VNNI kernel (jni/effect_avxvnni.cpp) compiled a second time with
// its one AVX-VNNI instruction, vpdpbusd, replaced by an exact AVX2 form,
// so that the kernel tests check its steps on every colour, length and
// page end on CPUs without AVX-VNNI (this project's machines and qemu).
#include "effect_avxvnni_emulated.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {

// vpdpbusd: each 32-bit lane of `sum` plus the four products of its
// unsigned bytes in `u` by the signed bytes in `s`, wrapping, unsaturated.
// The bytes widened to 16 bits (u zero-, s sign-extended), pmaddwd adds the
// two products of each half lane exactly: no pair of them reaches pmaddwd's
// one overflowing case, -32768 * -32768 twice.
__attribute__((target("avx2"))) inline __m256i dotBytesAvx2(__m256i sum, __m256i u, __m256i s) {
  const __m256i evenU = _mm256_and_si256(u, _mm256_set1_epi16(0x00FF));
  const __m256i oddU = _mm256_srli_epi16(u, 8);
  const __m256i evenS = _mm256_srai_epi16(_mm256_slli_epi16(s, 8), 8);
  const __m256i oddS = _mm256_srai_epi16(s, 8);
  const __m256i products = _mm256_add_epi32(_mm256_madd_epi16(evenU, evenS), _mm256_madd_epi16(oddU, oddS));
  return _mm256_add_epi32(sum, products);
}

}  // namespace

#define KESTRUNE_AVXVNNI_EMULATED
#define KESTRUNE_AVXVNNI_TARGET "avx2,fma"
#define KESTRUNE_AVXVNNI_ROW effectRowAvxVnniEmulated
#define KESTRUNE_AVXVNNI_DOT dotBytesAvx2
#include "effect_avxvnni.cpp"

#endif
