// SPDX-License-Identifier: Apache-2.0
// AVX-VNNI kernel, eight pixels per vector: the dot-product steps of the
// AVX-512 VNNI kernel on 256-bit registers, with the VEX-encoded vpdpbusd
// of the x86 client cores that have no AVX-512 (Alder Lake and later).
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// The kernel tests compile this file a second time with vpdpbusd replaced
// by an exact AVX2 form of it (tests/native/effect_avxvnni_emulated.cpp),
// so that these steps are checked on all colours on CPUs without AVX-VNNI.
#if !defined(KESTRUNE_AVXVNNI_EMULATED)
#define KESTRUNE_AVXVNNI_TARGET "avx2,fma,avxvnni"
#define KESTRUNE_AVXVNNI_ROW effectRowAvxVnni
#define KESTRUNE_AVXVNNI_DOT _mm256_dpbusd_avx_epi32
#endif

namespace kestrune {

// One byte up in each 32-bit lane of `sum`, by vpshufb with `byteUp`. In
// inline assembly: clang turns the shuffle into the shift it equals.
__attribute__((target(KESTRUNE_AVXVNNI_TARGET))) static inline __m256i shuffledUp(__m256i sum,
                                                                                  __m256i byteUp) {
  __asm__("vpshufb %2, %1, %0" : "=x"(sum) : "x"(sum), "x"(byteUp));
  return sum;
}

// S from three byte dot products on the base-256 digits of the weights
// (effect_row.h), Horner-style, leaving 255 * 10^6 - S - 64960. The sum
// moves one byte up in its lane between them by a byte shuffle, not a
// shift: Intel's client cores run 256-bit shifts on the two ports that also
// take the dot products and conversions, shuffles on a third.
__attribute__((target(KESTRUNE_AVXVNNI_TARGET))) static inline __m256i effectVectorAvxVnni(__m256i color) {
  const __m256i digitHigh =
      _mm256_set1_epi32(negatedDigitBytes(kByteDigitsB.high, kByteDigitsG.high, kByteDigitsR.high));
  const __m256i digitMiddle =
      _mm256_set1_epi32(negatedDigitBytes(kByteDigitsB.middle, kByteDigitsG.middle, kByteDigitsR.middle));
  const __m256i digitLow =
      _mm256_set1_epi32(negatedDigitBytes(kByteDigitsB.low, kByteDigitsG.low, kByteDigitsR.low));
  const __m256i byteUp = _mm256_setr_epi8(-1, 0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14,  //
                                          -1, 0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14);
  __m256i remainder = KESTRUNE_AVXVNNI_DOT(_mm256_set1_epi32(kByteDigitsBaseHigh), color, digitHigh);
  remainder = KESTRUNE_AVXVNNI_DOT(shuffledUp(remainder, byteUp), color, digitMiddle);
  remainder = KESTRUNE_AVXVNNI_DOT(shuffledUp(remainder, byteUp), color, digitLow);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __m256i roundedDown = _mm256_cmpeq_epi32(
      remainder, _mm256_set1_epi32(kRoundedDownRemainder - (kByteDigitsBaseUnits << kLevelShift)));
  const __m256i units = _mm256_add_epi32(_mm256_srai_epi32(remainder, kLevelShift), roundedDown);
  // units + 1015 >= -4, so truncation also clamps the negative ones to 0;
  // that the fused multiply-add truncates to floor((units + 1015) / 15625)
  // for every units the kernel meets is checked by the exhaustive colour
  // test.
  const float reciprocal = 1.0f / kLevelDivisor;
  const __m256 quotient = _mm256_fmadd_ps(_mm256_cvtepi32_ps(units), _mm256_set1_ps(reciprocal),
                                          _mm256_set1_ps(kByteDigitsBaseUnits * reciprocal));
  const __m256i level = _mm256_cvttps_epi32(quotient);
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                          0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
  return _mm256_or_si256(_mm256_shuffle_epi8(level, spread),
                         _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

__attribute__((target(KESTRUNE_AVXVNNI_TARGET))) void KESTRUNE_AVXVNNI_ROW(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(7);
  for (size_t i = 0; i < vectorEnd; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(at, effectVectorAvxVnni(_mm256_loadu_si256(at)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
